#include "f_HRabat.h"

#include "data/DataModules.h"
#include "data/Decimal.h"
#include "data/DbError.h"
#include "data/Format.h"
#include "data/Global.h"

#include <QHBoxLayout>
#include <QLabel>

TfHRabat::TfHRabat(QWidget *parent, int oznaka, int broj) : TcSystem(parent), m_oznaka(oznaka), m_broj(broj)
{
    setObjectName(QStringLiteral("fHRabat"));
    setWindowTitle(QStringLiteral("Izmena hrabata nad celom fakturom"));
    btnOK->setText(QStringLiteral("&Uredu"));
    btnCancel->setText(QStringLiteral("&Odustani"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("H. rabat:"), this));
    edtHRabatProc = new QLineEdit(this);
    edtHRabatProc->setObjectName(QStringLiteral("edtHRabatProc"));
    edtHRabatProc->setAlignment(Qt::AlignRight);
    edtHRabatProc->setText(Format::number(0.0, QStringLiteral(",0.00;-,0.00")));
    row->addWidget(edtHRabatProc, 1);
    row->addWidget(new QLabel(QStringLiteral("%"), this));
    content->addLayout(row);
    // OK closes only once the rebate is written: a failure keeps the dialog open.
    disconnect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOKClick(); }); });
    disconnect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancel, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnCancelClick(); }); });
    // Left, the edit shows its value as the program writes amounts.
    connect(edtHRabatProc, &QLineEdit::editingFinished, this, [this] {
        if (const auto d = Decimal::parseUser(edtHRabatProc->text(), 2))
            edtHRabatProc->setText(Format::number(*d, QStringLiteral(",0.00;-,0.00")));
    });
    FormCreate();
}

void TfHRabat::btnOKClick()
{
    const QString text = edtHRabatProc->text().trimmed();
    const auto value = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parseUser(text, 2);
    if (!value)
        throw DbError(DbError::Other, QStringLiteral("'%1' nije ispravan broj").arg(text));
    withProcedure(dmPodaci ? dmPodaci->spHRabatUpdate : nullptr, QStringLiteral("sp_HRabatUpdate"), SharedConnection,
                  [&](StoredProc &p) {
                      p.setParameter(QStringLiteral("@HRabat"), value->toDouble());
                      p.setParameter(QStringLiteral("@Oznaka"), m_oznaka);
                      p.setParameter(QStringLiteral("@Broj"), m_broj);
                      p.execProc();
                  });
    accept();
}

void TfHRabat::btnCancelClick()
{
    reject();
}
