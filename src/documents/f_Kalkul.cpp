/*
 * The goods-receipt screen: a master grid lists the receipts of the business line, and a detail
 * grid lists the chosen receipt's items, linked on Oznaka and Broj. Each grid has its own edit
 * dialog. FormShow reopens the receipts for BusinessLineCode and, unless the caller is fUI, moves
 * to the receipt named in ReceiptToOpenBroj and ReceiptToOpenOznaka. When the items are read for a
 * different receipt, the last item becomes current. Closing or destroying the form resets the data
 * module's article list.
 */
#include "f_Kalkul.h"

#include "f_KalkulDijalog.h"
#include "f_KalkulStavkeDijalog.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Routines.h"
#include "framework/DocumentPrint.h"

#include <QVBoxLayout>

TfKalkul::TfKalkul(QWidget *parent) : TcData(parent)
{
    setObjectName(QStringLiteral("fKalkul"));
    setWindowTitle(QStringLiteral("Ulazni dokumenti (kalkulacije)"));
    resize(1000, 720);

    lTipPosla = new QLabel(this);
    lTipPosla->setObjectName(QStringLiteral("lTipPosla"));
    lTipPosla->setAlignment(Qt::AlignCenter);
    lTipPosla->setFixedHeight(27);
    QFont bannerFont = lTipPosla->font();
    bannerFont.setBold(true);
    bannerFont.setPixelSize(20);
    lTipPosla->setFont(bannerFont);
    lTipPosla->setStyleSheet(QStringLiteral("color: red;"));
    // The cast assumes the base form's layout is a QVBoxLayout; index 0 puts the banner above the
    // grids.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, lTipPosla);

    // One more button on the bar: printing.
    btnStampa = addBarButton(aPrint, QStringLiteral("fcButtonGroup1fcShapeBtn13"));
    // The print action is enabled here, and its handler runs inside guarded.
    aPrint->setEnabled(true);
    connect(aPrint, &QAction::triggered, this, [this] { guarded(this, [this] { aPrintExecute(); }); });

    // With no data module both datasets are null, and the item-reload handler below is not
    // connected.
    Dataset *receipts = dmPodaci ? dmPodaci->adsKalkul : nullptr;
    Dataset *items = dmPodaci ? dmPodaci->adsKalkulStavke : nullptr;
    frmMain->setDataset(receipts);
    frmMain->setColumns({{QStringLiteral("DatFakture"), QStringLiteral("Dat. fak."), 80},
                         {QStringLiteral("DatKalkul"), QStringLiteral("Dat. kal."), 80},
                         {QStringLiteral("Broj"), QString(), 60},
                         {QStringLiteral("IntDok"), QStringLiteral("Int. dok."), 100},
                         {QStringLiteral("NazivPartnera"), QStringLiteral("Naziv partnera"), 200},
                         {QStringLiteral("KontaktOsoba"), QStringLiteral("Kontakt osoba"), 140},
                         {QStringLiteral("Odeljenje"), QString(), 100},
                         {QStringLiteral("DatValute"), QStringLiteral("Dat. val."), 80},
                         {QStringLiteral("Napomena"), QString(), 150},
                         {QStringLiteral("Oznaka"), QString(), 50},
                         {QStringLiteral("Partner"), QString(), 60},
                         {QStringLiteral("SifDev"), QString(), 50},
                         {QStringLiteral("Magacin"), QString(), 60},
                         {QStringLiteral("NazivValute"), QString(), 100},
                         {QStringLiteral("NazivDokumenta"), QString(), 120}});
    // The items' Oznaka and Broj are linked to the receipt's Oznaka and Broj, so the detail grid
    // follows the current receipt.
    frmKalkulStavke = addDetailGrid(QStringLiteral("frmKalkulStavke"), items,
                                    {{QStringLiteral("Oznaka"), QStringLiteral("Oznaka")}, {QStringLiteral("Broj"), QStringLiteral("Broj")}});
    frmKalkulStavke->setColumns({{QStringLiteral("Rbr"), QString(), 40},
                                 {QStringLiteral("NazivArtikla"), QStringLiteral("Naziv art."), 220},
                                 {QStringLiteral("Kolicina"), QStringLiteral("Količina"), 80},
                                 {QStringLiteral("RokTrajanja"), QStringLiteral("Rok trajanja"), 85},
                                 {QStringLiteral("DevCena"), QStringLiteral("Dev. cena"), 80},
                                 {QStringLiteral("FaktCena"), QStringLiteral("Fakt. cena"), 80},
                                 {QStringLiteral("Rabat"), QString(), 70},
                                 {QStringLiteral("InvBroj"), QStringLiteral("Inv. broj"), 80},
                                 {QStringLiteral("KatBroj"), QStringLiteral("Kat. broj"), 80},
                                 {QStringLiteral("Marza"), QStringLiteral("Marža"), 70},
                                 {QStringLiteral("ProdCena"), QStringLiteral("Prod cena"), 80},
                                 {QStringLiteral("ZavTros"), QStringLiteral("Zav. troš."), 70},
                                 {QStringLiteral("Oznaka"), QString(), 40, false},
                                 {QStringLiteral("Broj"), QString(), 40, false},
                                 {QStringLiteral("SifArt"), QString(), 60}});
    if (items) {
        // The items of a receipt come up with the last one current.
        connect(items, &Dataset::dataReset, this, [this, items] {
            Dataset *m = frmMain->dataset();
            // Acts only when both datasets are open, neither is in edit, and the receipts have a
            // current row; otherwise the item cursor stays where it is.
            if (!items->isActive() || items->isEditing() || !m || !m->isActive() || m->isEditing() || m->loadedCurrentRow() < 0)
                return;
            const QVariantList key{m->fieldByName(QStringLiteral("Oznaka")).value(), m->fieldByName(QStringLiteral("Broj")).value()};
            // When the items are read again for the same receipt, the current item stays where it
            // is. Only a switch to a different receipt moves the cursor to its last item.
            if (key == m_itemsOf)
                return;
            m_itemsOf = key;
            // An empty item list gets no move.
            if (items->loadedRecordCount() > 0)
                items->last();
        });
    }
    kalkulDijalog = new TfKalkulDijalog(frmMain);
    frmMain->DataDialog = kalkulDijalog;
    stavkeDijalog = new TfKalkulStavkeDijalog(frmKalkulStavke);
    frmKalkulStavke->DataDialog = stavkeDijalog;
    FormCreate();
}

TfKalkul::~TfKalkul()
{
    // The article list is also reset here, so this happens when the form is destroyed as well as
    // when it is closed.
    closeArticles();
}

void TfKalkul::closeArticles()
{
    // The article list the item dialog narrowed to the business line goes back to every line's.
    if (!dmPodaci)
        return;
    // Closed before its conditions are cleared, so the next open reads articles of every line.
    dmPodaci->adsArtikli->close();
    dmPodaci->adsArtikli->setConditions({});
}

void TfKalkul::FormShow()
{
    QVariant company;
    LookupValue(QStringLiteral("regName"), QStringLiteral("regName"), QStringLiteral("_regi"), company);
    // Company name from _regi, trimmed, then the business line name, for example "Firma -
    // Veleprodaja".
    lTipPosla->setText(company.toString().trimmed() + QStringLiteral(" - ") + BusinessLineName);
    // Cleared so that the first item read after showing moves to the last item, even if the
    // receipt is the same one as before.
    m_itemsOf.clear();
    if (Dataset *receipts = frmMain->dataset()) {
        receipts->close();
        receipts->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
        receipts->open();
        // Opened for one receipt (from a report): stand on it.
        if (!receipts->isEmpty() && CallerFormName != QLatin1String("fUI")) {
            bool brojOk = false, oznakaOk = false;
            // Both numbers must parse after trimming (" 12 " gives 12); if either fails, there is
            // no locate.
            const int broj = ReceiptToOpenBroj.trimmed().toInt(&brojOk);
            const int oznaka = ReceiptToOpenOznaka.trimmed().toInt(&oznakaOk);
            if (brojOk && oznakaOk)
                receipts->locate(QStringLiteral("Broj;Oznaka"), {broj, oznaka}, LocateOptions{false, false, false});
        }
    }
    TcData::FormShow();
    // Maximised after the base FormShow has run.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfKalkul::FormClose()
{
    TcData::FormClose();
    closeArticles();
}

void TfKalkul::aPrintExecute()
{
    Dataset *receipts = frmMain->dataset();
    Dataset *items = frmKalkulStavke->dataset();
    // Nothing is printed unless both grids have a dataset; both datasets are passed with their
    // current positions.
    if (receipts && items)
        printReceipt(*receipts, *items, this);
}
