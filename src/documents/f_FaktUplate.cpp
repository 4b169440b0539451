#include "f_FaktUplate.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"

namespace {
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
    frmMain->setDataset(dmPodaci ? dmPodaci->adsFaktUplate : nullptr);
    frmMain->setColumns({{QStringLiteral("Oznaka"), QString(), 50, false},
                         {QStringLiteral("Broj"), QString(), 50, false},
                         {QStringLiteral("Rbr"), QString(), 50},
                         {QStringLiteral("Iznos"), QString(), 110},
                         {QStringLiteral("DatUpl"), QStringLiteral("Dat. upl."), 90},
                         {QStringLiteral("Opis"), QString(), 220}});
    frmMain->DataDialog = new TfFaktUplateDijalog(frmMain, oznaka, broj);
    FormCreate();
}

void TfFaktUplate::FormShow()
{
    if (Dataset *ds = frmMain->dataset()) {
        ds->close();
        ds->setParameter(QStringLiteral("@Oznaka"), m_oznaka);
        ds->setParameter(QStringLiteral("@Broj"), m_broj);
        ds->open();
    }
    TcData::FormShow();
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
    FormCreate();
}

void TfFaktUplateDijalog::PrepareRow()
{
    // Today for every new payment (continuous entry too), the stored date otherwise.
    Dataset *ds = dataset();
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
    updateRecord();
    if (!ds->isEditing())
        return;
    if (inserting())
        ds->fieldByName(QStringLiteral("Rbr"))
            .setValue(GetNextKey(QStringLiteral("_FaktUplate"), QStringLiteral("Rbr"), invoiceRows(m_oznaka, m_broj)));
    ds->fieldByName(QStringLiteral("Oznaka")).setValue(m_oznaka);
    ds->fieldByName(QStringLiteral("Broj")).setValue(m_broj);
    const QDate d = dtpDatUplate->date();
    ds->fieldByName(QStringLiteral("DatUpl")).setValue(d.isValid() ? QVariant(d) : QVariant());
    TcDataDialog::aSaveExecute();
}

void TfFaktUplateDijalog::postRow(Dataset &ds)
{
    if (ds.state() == DatasetState::Insert)
        PostNumbered(ds, QStringLiteral("_FaktUplate"), QStringLiteral("Rbr"), invoiceRows(m_oznaka, m_broj));
    else
        ds.post();
}
