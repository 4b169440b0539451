/*
 * Dialog that sets one second-rebate percentage on every item of the invoice given by oznaka and
 * broj. OK runs btnOKClick, which first checks the input. A zero asks before it clears second
 * rebates that are already there. The percentage and key then go to sp_HRabatUpdate, and the
 * dialog is accepted only after that call.
 */
#include "f_HRabat.h"

#include "data/DataModules.h"
#include "data/Decimal.h"
#include "data/DbError.h"
#include "data/Format.h"
#include "data/Global.h"
#include "data/Routines.h"
#include "framework/YUDlg.h"

#include <QHBoxLayout>
#include <QLabel>

TfHRabat::TfHRabat(QWidget *parent, int oznaka, int broj) : TcSystem(parent), m_oznaka(oznaka), m_broj(broj)
{
    setObjectName(QStringLiteral("fHRabat"));
    setWindowTitle(QStringLiteral("Izmena hrabata nad celom fakturom"));
    btnOK->setText(QStringLiteral("&Uredu"));
    btnCancel->setText(QStringLiteral("&Odustani"));
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("&H. rabat:"), this);
    row->addWidget(caption);
    // The percentage is edited with two decimal places.
    edtHRabatProc = new NumberEdit(this, 2, QStringLiteral(",0.00;-,0.00"));
    edtHRabatProc->setObjectName(QStringLiteral("edtHRabatProc"));
    caption->setBuddy(edtHRabatProc);
    row->addWidget(edtHRabatProc, 1);
    row->addWidget(new QLabel(QStringLiteral("%"), this));
    content->addLayout(row);
    // OK closes only once the rebate is written: a failure keeps the dialog open.
    disconnect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOKClick(); }); });
    disconnect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCancel, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnCancelClick(); }); });
    FormCreate();
}

void TfHRabat::FormShow()
{
    // Focus is set after the base FormShow, so the base class cannot move it afterwards.
    TcSystem::FormShow();
    // The digits typed go into the percentage, replacing its 0.
    edtHRabatProc->setFocus(Qt::OtherFocusReason);
    edtHRabatProc->selectAll();
}

void TfHRabat::btnOKClick()
{
    // A field that cannot be left, or an input that fails its check, stops here with nothing
    // written.
    if (!FieldFocus::leaveFocused(this) || !FieldFocus::checkInputs(this))
        return;
    const Decimal value = edtHRabatProc->value();
    // Removing every item's second rebate is asked first.
    if (value.isZero()
        && RowExists(QStringLiteral("Rbr"), QStringLiteral("_FaktStav"),
                     SqlCondition::equals(QStringLiteral("Oznaka"), m_oznaka) && SqlCondition::equals(QStringLiteral("Broj"), m_broj)
                         && SqlCondition(QStringLiteral("HRabat <> 0")))
        && YUMessageDlg(QStringLiteral("Drugi rabat (HRabat) biće uklonjen sa svih stavki fakture. Da li ste sigurni?"),
                        MsgDlgType::Confirmation, mbYes | mbNo)
               != mrYes) {
        edtHRabatProc->setFocus(Qt::OtherFocusReason);
        edtHRabatProc->selectAll();
        return;
    }
    withProcedure(dmPodaci ? dmPodaci->spHRabatUpdate : nullptr, QStringLiteral("sp_HRabatUpdate"), SharedConnection,
                  [&](StoredProc &p) {
                      // The percentage goes to the procedure as a double.
                      p.setParameter(QStringLiteral("@HRabat"), value.toDouble());
                      p.setParameter(QStringLiteral("@Oznaka"), m_oznaka);
                      p.setParameter(QStringLiteral("@Broj"), m_broj);
                      p.execProc();
                  });
    // accept follows the procedure call, so the dialog closes only once that call has returned.
    accept();
}

void TfHRabat::btnCancelClick()
{
    reject();
}
