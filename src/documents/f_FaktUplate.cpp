/*
 * Shows and edits the payments of one invoice, fixed by the oznaka and broj given to the
 * constructor. TfFaktUplate opens the payment list with those two values as parameters and heads
 * it with a label giving the invoice's standing. After each written row it requeries the list and
 * refreshes that label. TfFaktUplateDijalog edits one payment, numbers it within the invoice, and
 * writes the invoice key and the date into the row just before the base save. Both classes keep
 * their own copy of the key, so the dialog never reads it from the list.
 */
#include "f_FaktUplate.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Format.h"
#include "data/Invoices.h"
#include "data/Routines.h"

#include <QVBoxLayout>

namespace {
// Picks the rows of one invoice; the dialog's numbering counts Rbr within these rows only.
SqlCondition invoiceRows(int oznaka, int broj)
{
    return SqlCondition::equals(QStringLiteral("Oznaka"), oznaka) && SqlCondition::equals(QStringLiteral("Broj"), broj);
}
} // namespace

TfFaktUplate::TfFaktUplate(QWidget *parent, int oznaka, int broj) : TcData(parent), m_oznaka(oznaka), m_broj(broj)
{
    setObjectName(QStringLiteral("fFaktUplate"));
    setWindowTitle(QStringLiteral("Uplate"));
    resize(640, 420);
    lFaktura = new QLabel(this);
    lFaktura->setObjectName(QStringLiteral("lFaktura"));
    QFont bold = lFaktura->font();
    bold.setBold(true);
    lFaktura->setFont(bold);
    // The cast assumes the base form's layout is a QVBoxLayout; index 0 puts the invoice label
    // above everything that layout already holds.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, lFaktura);
    // With no data module the grid gets no dataset, and FormShow and rowWritten then leave the
    // list alone.
    frmMain->setDataset(dmPodaci ? dmPodaci->adsFaktUplate : nullptr);
    // Oznaka and Broj are the query's parameters, so they are the same on every row; only those
    // two columns carry the false flag.
    frmMain->setColumns({{QStringLiteral("Oznaka"), QString(), 50, false},
                         {QStringLiteral("Broj"), QString(), 50, false},
                         {QStringLiteral("Rbr"), QString(), 50},
                         {QStringLiteral("Iznos"), QString(), 110},
                         {QStringLiteral("DatUpl"), QStringLiteral("Dat. upl."), 90},
                         {QStringLiteral("Opis"), QString(), 220},
                         {QStringLiteral("Dug"), QStringLiteral("Preostali dug"), 110}});
    // The dialog gets the same key and writes it into every payment it saves.
    frmMain->DataDialog = new TfFaktUplateDijalog(frmMain, oznaka, broj);
    FormCreate();
}

void TfFaktUplate::FormShow()
{
    // The list is closed before its parameters change, so reopening reads this invoice's rows.
    if (Dataset *ds = frmMain->dataset()) {
        ds->close();
        ds->setParameter(QStringLiteral("@Oznaka"), m_oznaka);
        ds->setParameter(QStringLiteral("@Broj"), m_broj);
        ds->open();
    }
    // The standing is read after the list, each time the form is shown.
    showStanding();
    TcData::FormShow();
}

void TfFaktUplate::showStanding()
{
    const Invoices::Standing st = Invoices::standing(m_oznaka, m_broj);
    // No matching invoice empties the label rather than keeping an earlier invoice's text.
    if (!st.found) {
        lFaktura->clear();
        return;
    }
    // For example, oznaka 3 and broj 17 give "(3/17)"; the three amounts go through
    // Format::amount.
    lFaktura->setText(QStringLiteral("Faktura %1 (%2/%3), %4 — iznos sa PDV: %5, uplaćeno: %6, preostali dug: %7")
                          .arg(st.intDok, QString::number(m_oznaka), QString::number(m_broj), st.partner,
                               Format::amount(st.total), Format::amount(st.paid), Format::amount(st.owed)));
}

void TfFaktUplate::rowWritten(TfrmGrid *frame)
{
    TcData::rowWritten(frame);
    // A payment changed or gone changes what every later one left owing.
    if (Dataset *ds = frmMain->dataset(); ds && ds->isActive() && !ds->isEditing()) {
        // The current Rbr is taken before the requery moves the cursor; an empty list gives a null
        // value, and then there is no locate.
        const QVariant rbr = ds->isEmpty() ? QVariant() : ds->fieldByName(QStringLiteral("Rbr")).value();
        // The requery reads Dug again for every row, not just the one written.
        ds->requery();
        if (!rbr.isNull())
            ds->locate(QStringLiteral("Rbr"), rbr, LocateOptions{false, false, false});
    }
    showStanding();
}

TfFaktUplateDijalog::TfFaktUplateDijalog(TfrmGrid *owner, int oznaka, int broj)
    : TcDataDialog(owner), m_oznaka(oznaka), m_broj(broj)
{
    setObjectName(QStringLiteral("fFaktUplateDijalog"));
    resize(420, 200);
    dbedtIznos = new DbEdit(TabSheet1);
    dbedtIznos->setObjectName(QStringLiteral("dbedtIznos"));
    dbedtIznos->bind(dataset(), QStringLiteral("Iznos"));
    setTag(dbedtIznos, TagFocusAlways);
    // The date edit is not bound: PrepareRow fills it and aSaveExecute writes it to DatUpl.
    dtpDatUplate = new NullableDateEdit(TabSheet1);
    dtpDatUplate->setObjectName(QStringLiteral("dtpDatUplate"));
    dbedtOpis = new DbEdit(TabSheet1);
    dbedtOpis->setObjectName(QStringLiteral("dbedtOpis"));
    dbedtOpis->bind(dataset(), QStringLiteral("Opis"));
    addRow(QStringLiteral("Iznos:"), dbedtIznos);
    addRow(QStringLiteral("Datum uplate:"), dtpDatUplate);
    addRow(QStringLiteral("Opis:"), dbedtOpis);
    setTabOrder(dbedtIznos, dtpDatUplate->lineEdit());
    setTabOrder(dtpDatUplate->lineEdit(), dbedtOpis);
    // The payments of each invoice are numbered 1, 2, 3 ...
    setNumbering({QStringLiteral("_FaktUplate"), QStringLiteral("Rbr"), [this] { return invoiceRows(m_oznaka, m_broj); }});
    FormCreate();
}

void TfFaktUplateDijalog::PrepareRow()
{
    // Today for every new payment (continuous entry too), the stored date otherwise.
    Dataset *ds = dataset();
    // With no dataset there is no stored date, so today is used then as well.
    if (inserting() || !ds)
        dtpDatUplate->setDate(QDate::currentDate());
    else
        dtpDatUplate->setDate(ds->fieldByName(QStringLiteral("DatUpl")).asDate());
}

void TfFaktUplateDijalog::aSaveExecute()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    // Moves what the bound edits hold into the row; if the row is then not in edit, nothing is
    // written.
    updateRecord();
    if (!ds->isEditing())
        return;
    // The key is written on every save, whether the payment is new or edited.
    ds->fieldByName(QStringLiteral("Oznaka")).setValue(m_oznaka);
    ds->fieldByName(QStringLiteral("Broj")).setValue(m_broj);
    const QDate d = dtpDatUplate->date();
    // An empty or invalid date is stored as null.
    ds->fieldByName(QStringLiteral("DatUpl")).setValue(d.isValid() ? QVariant(d) : QVariant());
    TcDataDialog::aSaveExecute();
}

