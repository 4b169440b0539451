/*
 * Two report windows over stored procedures of dmPodaci, both on the shared TcCxGrid frame: one
 * shows a row per invoice item, the other a row per invoice with summed amounts. Each builds its
 * actions, parameter pickers and columns in the constructor and ends it with FormCreate. FormShow
 * resets the pickers and loads through loadStep, which fills the procedure's parameters inside
 * loadReport. F1 opens the invoice keyed by the focused row's BrojFakture and OznakaFakture. The
 * item list can also reload in a chosen currency, or back in dinars, without going through
 * loadStep.
 */
#include "f_IzvSpisakFaktura.h"

#include "data/DataModules.h"
#include "data/DbError.h"
#include "data/Invoices.h"
#include "framework/YUDlg.h"
#include "framework/frm_LookUp.h"

namespace {
// Shared by both lists: footer sums are turned on, and the loss field is MarzaVr per item or
// MarzaVrSuma per invoice.
void setCommonLook(ReportGrid *g, const QString &lossField)
{
    g->setFooterVisible(true);
    g->setLossField(lossField);
}
} // namespace

// ---- the item list

TfIzvSpisakFaktura::TfIzvSpisakFaktura(QWidget *parent) : TcCxGrid(parent)
{
    setObjectName(QStringLiteral("fIzvSpisakFaktura"));
    setWindowTitle(QStringLiteral("Spisak faktura"));
    setMaximisedAtFirst();

    aDinCena = makeAction("aDinCena", QStringLiteral("Prikaži u dinarima"), QString(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // Checkable so that its button shows whether dinars were chosen by the user; FormShow and
    // aDevCenaExecute uncheck it.
    aDinCena->setCheckable(true);
    aFakture = makeAction("aFakture", QStringLiteral("Otvori fakture [F1]"), QString(), QKeySequence(Qt::Key_F1));
    aDevCena = makeAction("aDevCena", QStringLiteral("Prikaži u devizama"), QString());
    bDinCena = addButton(aDinCena, QStringLiteral("bDinCena"));
    addButton(aFakture, QStringLiteral("bFakture"));
    addRowAction(aFakture);
    connect(aDinCena, &QAction::triggered, this, [this] { guarded(this, [this] { aDinCenaExecute(); }); });
    connect(aDevCena, &QAction::triggered, this, [this] { guarded(this, [this] { aDevCenaExecute(); }); });
    connect(aFakture, &QAction::triggered, this, [this] { guarded(this, [this] { aFaktureExecute(); }); });

    addMonthPickers();
    frmIzvestajLookUp1 = new TfrmIzvestajLookUp(parameterPanel(), QStringLiteral("frmIzvestajLookUp1"));
    addParameter(QStringLiteral("Valuta:"), frmIzvestajLookUp1, 0, 1);
    // Button1 has no action of its own: it takes aDevCena's caption, and a click triggers that
    // action.
    Button1 = new QPushButton(aDevCena->text(), parameterPanel());
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, aDevCena, &QAction::trigger);
    addParameter(QString(), Button1, 1, 1);

    setDataset(dmPodaci->spIzvSpisakFaktura);
    setColumns(reportColumns({
        {"DatFakture", "Dat. fakture"}, {"BrojMeseca", "Broj meseca"}, {"NazivMeseca", "Naziv meseca"},
        {"BrojFakture", "Broj fakture"}, {"SifPart", "Šif. part."}, {"NazivPartnera", "Naziv partnera"}, {"Mesto"},
        {"SifArt", "Šifra artikla"}, {"NazivArtikla", "Naziv artikla"}, {"NazivGrupe1", "Naziv grupe1"},
        {"NazivGrupe2", "Naziv grupe2"}, {"NazivGrupe3", "Naziv grupe3"}, {"NazivGrupe4", "Naziv grupe4"},
        {"Kolicina", "Količina", 0, true}, {"NCena", nullptr, 4}, {"NVrednost", nullptr, 6, true},
        {"PCena", nullptr, 3}, {"PVrednost", nullptr, 2, true}, {"RabatPoj", "Rabat poj."},
        {"Rabat", "Rabat vr.", 0, true}, {"RabatProc", "Rabat %"}, {"HRabatPoj", "HRabat poj."},
        {"HRabatVr", "HRabat vr.", 0, true}, {"HRabat", "HRabat %"}, {"Osnovica", nullptr, 0, true},
        {"MarzaPoj", "Marza poj.", 7}, {"MarzaVr", "Marza vr", 1, true}, {"ProcPDV", "Proc. PDV"},
        {"Ukupno", nullptr, 0, true}, {"MarzaProc", "Marza %", 8}, {"DevCena"}, {"SifDev", "Šifra devize"},
        {"KupljenoPoKursu", "Kupljeno po kursu"}, {"ProdatoPoKursu", "Prodato po kursu"}, {"TipDokumenta"},
        {"InvBroj", "Inv. broj"}, {"KatBroj", "Kat. broj"}, {"Adresa"}, {"JedMere", "Jed. mere"},
        {"KontaktOsoba", "Kontakt osoba"}, {"Pakovanje"}, {"NazivRegiona3", "Naziv regiona3"},
        {"NazivRegiona2", "Naziv regiona2"}, {"NazivRegiona1", "Naziv regiona1"}, {"Pib"}, {"IntDok"},
        {"NazivPosla", "Naziv posla"}, {"NazivVrsteDokumenta", "Naziv vr. dok."}, {"Odeljenje"},
        {"DatValute", "Dat. valute"}, {"NazivMagacina", "Naziv magacina"}, {"RbrStav"},
        {"NazivRadnika", "Naziv radnika"}, {"OznakaFakture", "Oznaka fakture"}, {"Analiza"}, {"Napomena"},
    }));
    // Oznaka, invoice number and item number together identify one item row.
    cxGrid1->setKeyFields({QStringLiteral("OznakaFakture"), QStringLiteral("BrojFakture"), QStringLiteral("RbrStav")});
    setCommonLook(cxGrid1, QStringLiteral("MarzaVr"));
    cxGrid1->setGroupPanelVisible(true);
    cxGrid1->setRecordIndicator(true);
    cxGrid1->setKeepFocusedRowHighlighted(true);
    // Called once the lookup and the grid exist, since FormCreate sets up the lookup.
    FormCreate();
}

StoredProc *TfIzvSpisakFaktura::sp() const
{
    return dmPodaci->spIzvSpisakFaktura;
}

void TfIzvSpisakFaktura::FormCreate()
{
    // The currency lookup works by SifDev code and shows Naziv; its list comes from adsValuta,
    // which FormShow opens if it is not active.
    SetLookUp(frmIzvestajLookUp1, QStringLiteral("SifDev"), QStringLiteral("Naziv"), QStringLiteral("TfValuta"), QStringLiteral("_Valuta"));
    frmIzvestajLookUp1->setListSource(dmPodaci->adsValuta);
    TcCxGrid::FormCreate();
}

void TfIzvSpisakFaktura::FormShow()
{
    // Every showing starts in dinars over all months, "Prikaži u dinarima" up.
    frmIzvestajLookUp1->setCode(QString());
    aDinCena->setChecked(false);
    clearMonthPickers();
    if (!dmPodaci->adsValuta->isActive())
        dmPodaci->adsValuta->open();
    // Loads before the base FormShow, with the parameters just reset.
    loadStep();
    TcCxGrid::FormShow();
}

void TfIzvSpisakFaktura::loadStep()
{
    loadReport([this] {
        // Closed first, so a DbError thrown below leaves the procedure closed rather than showing
        // stale rows.
        sp()->close();
        const QString dev = frmIzvestajLookUp1->code();
        // Amounts that cannot be converted are not shown as blanks: the report says why.
        if (!dev.isEmpty()) {
            // Asks for the dates between the two month bounds that have no rate for dev.
            const QList<QDate> missing = Invoices::datesWithoutRate(dev, monthBound(frmOdMeseca), monthBound(frmDoMeseca));
            if (!missing.isEmpty())
                throw DbError(DbError::Other, Invoices::missingRateText(dev, missing));
        }
        // An empty code goes as a null parameter, which is how dinars are requested, e.g. after
        // aDinCenaExecute has cleared the lookup.
        sp()->setParameter(QStringLiteral("@SifDev"), dev.isEmpty() ? QVariant() : QVariant(dev));
        sp()->setParameter(QStringLiteral("@OdMeseca"), monthBound(frmOdMeseca));
        sp()->setParameter(QStringLiteral("@DoMeseca"), monthBound(frmDoMeseca));
        sp()->open();
    });
}

void TfIzvSpisakFaktura::aDevCenaExecute()
{
    const QString dev = frmIzvestajLookUp1->code();
    // Unlike loadStep, a missing code or rate shows a warning and refocuses the lookup instead of
    // throwing, and the current rows stay loaded.
    if (dev.isEmpty()) {
        YUMessageDlg(QStringLiteral("Molim vas odaberite šifru devize"), MsgDlgType::Warning, mbOK);
        frmIzvestajLookUp1->dbLookField->setFocus();
        return;
    }
    // A day without a rate would leave its amounts blank under sums of 0,00: say
    // which days, and keep the report as it is.
    const QList<QDate> missing = Invoices::datesWithoutRate(dev, monthBound(frmOdMeseca), monthBound(frmDoMeseca));
    if (!missing.isEmpty()) {
        YUMessageDlg(Invoices::missingRateText(dev, missing), MsgDlgType::Warning, mbOK);
        frmIzvestajLookUp1->dbLookField->setFocus();
        return;
    }
    // A failure here is not the report's to explain: it reaches the program's handler.
    // The grid comes back to the row it showed by the report's row key.
    WaitCursor wait;
    sp()->close();
    sp()->setParameter(QStringLiteral("@SifDev"), dev);
    sp()->setParameter(QStringLiteral("@OdMeseca"), monthBound(frmOdMeseca));
    sp()->setParameter(QStringLiteral("@DoMeseca"), monthBound(frmDoMeseca));
    // Reopened directly with the currency and the current month bounds, not through loadReport.
    sp()->open();
    // After a successful open, dinars are no longer the user's choice, and lblGreska is hidden.
    aDinCena->setChecked(false);
    lblGreska->hide();
}

void TfIzvSpisakFaktura::aDinCenaExecute()
{
    WaitCursor wait;
    // Clears the currency so the lookup agrees with the dinar rows, then reopens with a null
    // @SifDev.
    frmIzvestajLookUp1->setCode(QString());
    sp()->close();
    // The months stay those last sent.
    sp()->setParameter(QStringLiteral("@SifDev"), QVariant());
    sp()->open();
    // Checked only here, marking dinars as the user's choice rather than the FormShow default.
    aDinCena->setChecked(true);
    lblGreska->hide();
}

void TfIzvSpisakFaktura::aFaktureExecute()
{
    // Both values come from the focused item row; the item number is not needed to open the
    // invoice.
    openInvoice(FocusedText(cxGrid1, QStringLiteral("BrojFakture")), FocusedText(cxGrid1, QStringLiteral("OznakaFakture")));
}

// ---- the header list

TfIzvSpisakZaglavljaFaktura::TfIzvSpisakZaglavljaFaktura(QWidget *parent) : TcCxGrid(parent)
{
    setObjectName(QStringLiteral("fIzvSpisakZaglavljaFaktura"));
    setWindowTitle(QStringLiteral("Zaglavlja faktura"));
    setMaximisedAtFirst();
    aFakture = makeAction("aFakture", QStringLiteral("Otvori fakture [F1]"), QString(), QKeySequence(Qt::Key_F1));
    addButton(aFakture, QStringLiteral("bFakture"));
    addRowAction(aFakture);
    connect(aFakture, &QAction::triggered, this, [this] { guarded(this, [this] { aFaktureExecute(); }); });
    addMonthPickers();
    // Adds the date range that loadStep sends as @OdDatuma and @DoDatuma alongside the months.
    addDateRange(false);

    setDataset(dmPodaci->spIzvSpisakZaglavljaFaktura);
    setColumns(reportColumns({
        {"SifPart", "Šif. part."}, {"NazivPartnera", "Naziv partnera"}, {"Mesto"}, {"Adresa"},
        {"NazivRegiona1", "Naziv regiona1"}, {"NazivRegiona2", "Naziv regiona2"}, {"NazivRegiona3", "Naziv regiona3"},
        {"KolicinaSuma", "Količina suma", 0, true}, {"NCenaSuma", "Prosečna ncena", 4},
        {"NVrednostSuma", "NVrednost suma", 6, true}, {"PCenaSuma", "Prosečna pcena", 3},
        {"PVrednostSuma", "PVrednost suma", 2, true}, {"HRabatProc", "HRabat %"},
        {"HRabatVrSuma", "HRabat vr. suma", 0, true}, {"RabatProc", "Rabat %"}, {"RabatSuma", "Rabat vr. suma", 0, true},
        {"OsnovicaSuma", "Osnovica suma", 0, true}, {"MarzaProc", "Marža %", 8},
        {"MarzaVrSuma", "Marža vr. suma", 1, true}, {"MarzaPojSuma", "Prosečna marža poj.", 7},
        {"UkupnoSuma", "Ukupno suma", 0, true}, {"NazivPosla", "Naziv posla"}, {"BrojFakture"}, {"IntDok"},
        {"BrojMeseca", "Broj meseca"}, {"NazivMeseca", "Naziv meseca"}, {"DatFakture", "Dat. fakture"},
        {"DatValute"}, {"SifDev", "Šifra devize"}, {"Kurs", "Kupljeno po kursu"},
        {"NazivVrsteDokumenta", "Naziv vrste dokumenta"}, {"TipDokumenta", "Tip dokumenta"},
    }));
    // Only two key fields, because a row here is a whole invoice.
    cxGrid1->setKeyFields({QStringLiteral("OznakaFakture"), QStringLiteral("BrojFakture")});
    setCommonLook(cxGrid1, QStringLiteral("MarzaVrSuma"));
    FormCreate();
}

void TfIzvSpisakZaglavljaFaktura::FormShow()
{
    // The dates stay; the months are emptied, and the list loads with what it shows.
    clearMonthPickers();
    loadStep();
    TcCxGrid::FormShow();
}

void TfIzvSpisakZaglavljaFaktura::loadStep()
{
    StoredProc *sp = dmPodaci->spIzvSpisakZaglavljaFaktura;
    // The procedure pointer is captured by value into the load body.
    loadReport([this, sp] {
        sp->close();
        // Both the dates and the months are sent, so the procedure gets all four bounds.
        sp->setParameter(QStringLiteral("@OdDatuma"), dedOdDatuma->parameter());
        sp->setParameter(QStringLiteral("@DoDatuma"), dedDoDatuma->parameter());
        sp->setParameter(QStringLiteral("@OdMeseca"), monthBound(frmOdMeseca));
        sp->setParameter(QStringLiteral("@DoMeseca"), monthBound(frmDoMeseca));
        sp->open();
    });
}

void TfIzvSpisakZaglavljaFaktura::aFaktureExecute()
{
    openInvoice(FocusedText(cxGrid1, QStringLiteral("BrojFakture")), FocusedText(cxGrid1, QStringLiteral("OznakaFakture")));
}
