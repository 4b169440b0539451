/*
 * Provides the article catalogue browse screen and its edit dialog, both tied to the business line
 * chosen at login. On each show, the browse screen narrows the shared articles dataset to that
 * line's code. On close it drops the narrowing, but only if the dataset is no longer active. The
 * dialog binds its edits and lookup frames to the same dataset and stamps the line's code onto
 * each saved row. BusinessLineCodeByName turns the global line name into its code, and both
 * classes call it at the moment they need the code instead of keeping it.
 */
#include "f_Artikli.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Routines.h"

// Asks _Poslovi for Sifra where Naziv equals BusinessLineName. If no row matches, code stays an
// invalid QVariant.
QVariant BusinessLineCodeByName()
{
    QVariant code;
    FindValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), QStringLiteral("_Poslovi"), code,
              SqlCondition::equals(QStringLiteral("Naziv"), BusinessLineName));
    return code;
}

TfArtikli::TfArtikli(QWidget *parent) : TcData(parent)
{
    setObjectName(QStringLiteral("fArtikli"));
    setWindowTitle(QStringLiteral("Katalog artikala"));
    resize(980, 560);
    // Without a data module the grid gets no dataset, and FormShow then skips both the narrowing
    // and the open.
    frmMain->setDataset(dmPodaci ? dmPodaci->adsArtikli : nullptr);
    frmMain->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 60},
                         {QStringLiteral("Naziv"), QStringLiteral("Naziv"), 220},
                         {QStringLiteral("Pakovanje"), QStringLiteral("Pakovanje"), 90},
                         {QStringLiteral("KatBroj"), QStringLiteral("Kat. br."), 80},
                         {QStringLiteral("InvBroj"), QStringLiteral("InvBroj"), 110},
                         {QStringLiteral("JedMere"), QStringLiteral("Jed. mere"), 60},
                         {QStringLiteral("Grupa1"), QStringLiteral("Grupa1"), 55},
                         {QStringLiteral("NazivGrupe1"), QStringLiteral("Naziv grupe1"), 120},
                         {QStringLiteral("Grupa2"), QStringLiteral("Grupa2"), 55},
                         {QStringLiteral("NazivGrupe2"), QStringLiteral("Naziv grupe2"), 120},
                         {QStringLiteral("Grupa3"), QStringLiteral("Grupa3"), 55},
                         {QStringLiteral("NazivGrupe3"), QStringLiteral("Naziv grupe3"), 120},
                         {QStringLiteral("Grupa4"), QStringLiteral("Grupa4"), 55},
                         {QStringLiteral("NazivGrupe4"), QStringLiteral("Naziv grupe4"), 120},
                         {QStringLiteral("Tarifa"), QStringLiteral("Tarifa"), 55},
                         {QStringLiteral("NazivTarife"), QStringLiteral("Naziv tarife"), 120},
                         {QStringLiteral("Posao"), QStringLiteral("Posao"), 50},
                         {QStringLiteral("Analiza"), QStringLiteral("Analiza"), 90}});
    frmMain->DataDialog = new TfArtikliDijalog(frmMain);
    // FormCreate runs last, after the dataset, columns and dialog are in place.
    FormCreate();
}

void TfArtikli::FormShow()
{
    if (Dataset *ds = frmMain->dataset()) {
        // Only this line's articles; a line _Poslovi does not know lists none.
        ds->setConditions({ColumnEquals{QStringLiteral("Posao"), BusinessLineCodeByName()}});
        ds->open();
    }
    TcData::FormShow();
}

void TfArtikli::FormClose()
{
    // The base close runs first, so the isActive check sees the dataset as the framework leaves
    // it.
    TcData::FormClose();
    // Closed with the screen, the articles are all lines' again for whoever opens
    // them next; a chooser leaves them open, narrowed, for its caller.
    Dataset *ds = frmMain->dataset();
    // A missing dataset is skipped. An open one keeps its narrowing.
    if (ds && !ds->isActive())
        ds->setConditions({});
}

TfArtikliDijalog::TfArtikliDijalog(TfrmGrid *owner) : TcDataDialog(owner)
{
    setObjectName(QStringLiteral("fArtikliDijalog"));
    resize(600, 460);
    // Codes are global across the lines: the largest of all plus one.
    setNumbering({QStringLiteral("_Artikli"), QStringLiteral("Sifra"), {}});
    Dataset *ds = dataset();
    dbedtNaziv = boundEdit(QStringLiteral("Naziv"));
    setTag(dbedtNaziv, TagFocusAlways);
    dbedtKatBroj = boundEdit(QStringLiteral("KatBroj"));
    dbedtPakovanje = boundEdit(QStringLiteral("Pakovanje"));
    dbedtJedMere = boundEdit(QStringLiteral("JedMere"));
    dbedtAnaliza = boundEdit(QStringLiteral("Analiza"));
    dbedtInvBroj = boundEdit(QStringLiteral("InvBroj"));
    // Every lookup frame is built the same way. It is placed on TabSheet1, shows Sifra and Naziv
    // from the given table, opens its catalogue screen by class name, lists from the given dataset
    // and writes into field of the dialog's dataset.
    auto lookup = [&](TfrmLookUp *&frame, const QString &name, const QString &field, const QString &catalogue,
                      const QString &table, Dataset *list) {
        frame = new TfrmLookUp(TabSheet1, name);
        SetLookUp(frame, QStringLiteral("Sifra"), QStringLiteral("Naziv"), catalogue, table);
        frame->setListSource(list);
        frame->bind(ds, field);
    };
    // Checked once so that, without a data module, each lookup gets a null list instead of
    // dereferencing a null pointer.
    const bool dm = dmPodaci != nullptr;
    lookup(frmGrupa1, QStringLiteral("frmGrupa1"), QStringLiteral("Grupa1"), QStringLiteral("TfGrupa1"), QStringLiteral("_Grupa1"),
           dm ? dmPodaci->adsGrupa1 : nullptr);
    lookup(frmGrupa2, QStringLiteral("frmGrupa2"), QStringLiteral("Grupa2"), QStringLiteral("TfGrupa2"), QStringLiteral("_Grupa2"),
           dm ? dmPodaci->adsGrupa2 : nullptr);
    lookup(frmGrupa3, QStringLiteral("frmGrupa3"), QStringLiteral("Grupa3"), QStringLiteral("TfGrupa3"), QStringLiteral("_Grupa3"),
           dm ? dmPodaci->adsGrupa3 : nullptr);
    lookup(frmGrupa4, QStringLiteral("frmGrupa4"), QStringLiteral("Grupa4"), QStringLiteral("TfGrupa4"), QStringLiteral("_Grupa4"),
           dm ? dmPodaci->adsGrupa4 : nullptr);
    lookup(frmTarife, QStringLiteral("frmTarife"), QStringLiteral("Tarifa"), QStringLiteral("TfTarife"), QStringLiteral("_Tarife"),
           dm ? dmPodaci->adsTarife : nullptr);
    // The label stays empty here. FormShow fills it, so it shows the line name current at each
    // showing.
    lPoslovanje = new QLabel(TabSheet1);
    lPoslovanje->setObjectName(QStringLiteral("lPoslovanje"));

    // Rows appear on the form in the order of these calls.
    addRow(QStringLiteral("Naziv:"), dbedtNaziv);
    addRow(QStringLiteral("Kat. broj:"), dbedtKatBroj);
    addRow(QStringLiteral("Pakovanje:"), dbedtPakovanje);
    addRow(QStringLiteral("Jed. mere:"), dbedtJedMere);
    addRow(QStringLiteral("Analiza:"), dbedtAnaliza);
    addRow(QStringLiteral("Inv. broj:"), dbedtInvBroj);
    addRow(QStringLiteral("Grupa1:"), frmGrupa1);
    addRow(QStringLiteral("Grupa2:"), frmGrupa2);
    addRow(QStringLiteral("Grupa3:"), frmGrupa3);
    addRow(QStringLiteral("Grupa4:"), frmGrupa4);
    addRow(QStringLiteral("Tarife:"), frmTarife);
    addRow(QStringLiteral("Artikli za tip poslovanja:"), lPoslovanje);
    FormCreate();
}

void TfArtikliDijalog::FormShow()
{
    lPoslovanje->setText(BusinessLineName);
    TcDataDialog::FormShow();
}

void TfArtikliDijalog::aSaveExecute()
{
    // Typed edits are moved into the record first, then Posao is stamped, and only then does the
    // base save run. Every saved article therefore carries the current line's code, or null when
    // _Poslovi has no line of that name.
    updateRecord();
    Dataset *ds = dataset();
    ds->fieldByName(QStringLiteral("Posao")).setValue(BusinessLineCodeByName());
    TcDataDialog::aSaveExecute();
}
