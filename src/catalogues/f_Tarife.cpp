/*
 * Shows tax tariffs in the upper grid and, below, a detail grid of dated rates linked by Sifra,
 * each grid with its own dialog. The tariff dialog numbers Sifra within _Tarife and edits the
 * name. The rate dialog keeps the day in a separate date edit, filled on show. On save it writes
 * the day into VaziOd only after checking that a day is set and that, for a new row or a changed
 * day, this tariff has no rate on it yet.
 */
#include "f_Tarife.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"
#include "framework/YUDlg.h"

#include <QSplitter>

TfTarife::TfTarife(QWidget *parent) : TcData(parent)
{
    setObjectName(QStringLiteral("fTarife"));
    setWindowTitle(QStringLiteral("Katalog tarifa"));
    resize(560, 560);
    frmMain->setDataset(dmPodaci ? dmPodaci->adsTarife : nullptr);
    frmMain->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 70},
                         {QStringLiteral("Naziv"), QStringLiteral("Naziv"), 300}});
    // The rates follow the current tariff through Sifra; each pair maps a master field to a detail
    // field.
    frmTarifeDatum = addDetailGrid(QStringLiteral("frmTarifeDatum"), dmPodaci ? dmPodaci->adsTarifeDatum : nullptr,
                                   {{QStringLiteral("Sifra"), QStringLiteral("Sifra")}});
    frmTarifeDatum->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 70},
                                {QStringLiteral("VaziOd"), QStringLiteral("Važi od"), 100},
                                {QStringLiteral("Procenat"), QStringLiteral("Procenat"), 100}});
    // Initial heights of the tariff pane and the rate pane.
    Splitter1->setSizes({260, 240});
    frmMain->DataDialog = new TfTarifeDijalog(frmMain);
    frmTarifeDatum->DataDialog = new TfTarifeDatumDijalog(frmTarifeDatum);
    FormCreate();
}

void TfTarife::FormShow()
{
    // Opens the tariffs before the base show; a null dataset is skipped.
    if (Dataset *ds = frmMain->dataset())
        ds->open();
    TcData::FormShow();
}

TfTarifeDijalog::TfTarifeDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fTarifeDijalog"));
    resize(460, 170);
    setNumbering({QStringLiteral("_Tarife"), QStringLiteral("Sifra"), {}});
    dbedtNaziv = boundEdit(QStringLiteral("Naziv"));
    setTag(dbedtNaziv, TagFocusAlways);
    addRow(QStringLiteral("Naziv:"), dbedtNaziv);
    FormCreate();
}

TfTarifeDatumDijalog::TfTarifeDatumDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fTarifeDatumDijalog"));
    resize(420, 190);
    dtpVaziOd = new NullableDateEdit(TabSheet1);
    dtpVaziOd->setObjectName(QStringLiteral("dtpVaziOd"));
    dtpVaziOd->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dbedtProcenat = boundEdit(QStringLiteral("Procenat"));
    setTag(dbedtProcenat, TagFocusAlways);
    addRow(QStringLiteral("Važi od:"), dtpVaziOd);
    addRow(QStringLiteral("Procenat:"), dbedtProcenat);
    FormCreate();
}

void TfTarifeDatumDijalog::FormShow()
{
    TcDataDialog::FormShow();
    Dataset *ds = dataset();
    // A new rate starts at today, while an existing one shows its stored day. This runs after the
    // base show.
    dtpVaziOd->setDate(inserting() || !ds ? QDate::currentDate() : ds->fieldByName(QStringLiteral("VaziOd")).asDate());
}

void TfTarifeDatumDijalog::aSaveExecute()
{
    // Moves the bound edits' values into the row before any field is read or checked.
    updateRecord();
    const QDate day = dtpVaziOd->date();
    if (!day.isValid()) {
        YUMessageDlg(QStringLiteral("Molim vas, unesite datum."), MsgDlgType::Warning, mbOK);
        dtpVaziOd->lineEdit()->setFocus();
        return;
    }
    Dataset *ds = dataset();
    // A new row stands under its tariff (the master's row) from the start. A rate
    // moved to another day is checked too, so the key's refusal never reaches the
    // user in the engine's words.
    const QVariant tariff = ds->fieldByName(QStringLiteral("Sifra")).value();
    // Moving a rate from one day to another runs the check. Keeping its day skips it, so the row
    // never counts itself as a duplicate.
    const bool newDay = inserting() || ds->fieldByName(QStringLiteral("VaziOd")).asDate() != day;
    if (newDay
        && RowExists(QStringLiteral("VaziOd"), QStringLiteral("_TarifeDatum"),
                     SqlCondition::equals(QStringLiteral("Sifra"), tariff) && SqlCondition::equals(QStringLiteral("VaziOd"), day))) {
        YUMessageDlg(QStringLiteral("Tarifa sa tim datumom vec postoji"), MsgDlgType::Warning, mbOK);
        dtpVaziOd->lineEdit()->setFocus();
        return;
    }
    // The day is written only after both checks pass. A refusal leaves VaziOd untouched and the
    // dialog open on the date.
    ds->fieldByName(QStringLiteral("VaziOd")).setValue(day);
    TcDataDialog::aSaveExecute();
}
