/*
 * The article and customer summary reports. Each is a TcCxGrid given a stored procedure from
 * dmPodaci, its columns and the key fields of a row. The two customer reports share
 * TcIzvPoKorisnicima. It puts month pickers and a date range on the parameter panel, and its
 * loadStep closes the procedure, passes the four bounds and reopens it under loadReport. The four
 * article reports share TcIzvPoArtiklima, which adds the "Kartica artikla" action on the focused
 * row. Each concrete report's constructor sets dataset, columns and keys before it ends with
 * FormCreate.
 */
#include "f_IzvGrupPo.h"

#include "f_IzvKarticaArtikla.h"

#include "data/DataModules.h"

// ---- per customer

TcIzvPoKorisnicima::TcIzvPoKorisnicima(QWidget *parent, StoredProc *sp) : TcCxGrid(parent), m_sp(sp)
{
    setMaximisedAtFirst();
    // The month pickers come with "Prikaži po mesecima", whose press runs loadStep, the override
    // below.
    addMonthPickers();
    // true: each new date in either edit reloads the report at once, not only on leaving the edit.
    addDateRange(true);
    // The same procedure is kept in m_sp, which loadStep closes, fills and reopens, so grid and
    // load always work on one dataset.
    setDataset(sp);
    cxGrid1->setFooterVisible(true);
    // Both customer reports list MarzaVrSuma, the margin total that marks loss rows.
    cxGrid1->setLossField(QStringLiteral("MarzaVrSuma"));
}

void TcIzvPoKorisnicima::FormShow()
{
    // The dates stay; the months are emptied, and the report loads with what it shows.
    clearMonthPickers();
    loadStep();
    TcCxGrid::FormShow();
}

// Called on each show and by the month button; loadReport's result is not used, because a failure
// already shows its reason in place of the rows.
void TcIzvPoKorisnicima::loadStep()
{
    loadReport([this] {
        // Closed before the parameters change, so the next open runs with all four new values.
        m_sp->close();
        m_sp->setParameter(QStringLiteral("@OdDatuma"), dedOdDatuma->parameter());
        m_sp->setParameter(QStringLiteral("@DoDatuma"), dedDoDatuma->parameter());
        // An emptied picker gives a null bound, so right after clearMonthPickers in FormShow both
        // month parameters go as null.
        m_sp->setParameter(QStringLiteral("@OdMeseca"), monthBound(frmOdMeseca));
        m_sp->setParameter(QStringLiteral("@DoMeseca"), monthBound(frmDoMeseca));
        m_sp->open();
    });
}

// The base constructor builds the pickers and date range and binds spIzvGrupPoKor as the dataset;
// only naming, columns and keys are left here.
TfIzvGrupPoKor::TfIzvGrupPoKor(QWidget *parent) : TcIzvPoKorisnicima(parent, dmPodaci->spIzvGrupPoKor)
{
    setObjectName(QStringLiteral("fIzvGrupPoKor"));
    setWindowTitle(QStringLiteral("Grupisano po korisnicima"));
    // ColumnSpec fields go in order: field, caption, style, footer sum, unformatted.
    // {"KolicinaSuma", "Količina suma", 0, true} is summed in the footer with style 0;
    // {"NCenaSuma", "Prosečna ncena", 4} has style 4 and no sum; {"Mesto"} has no caption, so it
    // shows its field name.
    setColumns(reportColumns({
        {"SifPart", "Šif. part."}, {"NazivPartnera", "Naziv partnera"}, {"Mesto"}, {"Adresa"},
        {"NazivRegiona1", "Naziv regiona1"}, {"NazivRegiona2", "Naziv regiona2"}, {"NazivRegiona3", "Naziv regiona3"},
        {"KolicinaSuma", "Količina suma", 0, true}, {"NCenaSuma", "Prosečna ncena", 4},
        {"NVrednostSuma", "NVrednost suma", 6, true}, {"PCenaSuma", "Prosečna pcena", 3},
        {"PVrednostSuma", "PVrednost suma", 2, true}, {"HRabatProc", "HRabat %"},
        {"HRabatVrSuma", "HRabat vr. suma", 0, true}, {"RabatProc", "Rabat %"}, {"RabatSuma", "Rabat vr. suma", 0, true},
        {"OsnovicaSuma", "Osnovica suma", 0, true}, {"MarzaProc", "Marža %", 8},
        {"MarzaVrSuma", "Marža vr. suma", 1, true}, {"MarzaPojSuma", "Prosečna marža poj.", 7},
        {"UkupnoSuma", "Ukupno suma", 0, true}, {"NazivPosla", "Naziv posla"},
    }));
    // The key is the pair of partner code and NazivPosla.
    cxGrid1->setKeyFields({QStringLiteral("SifPart"), QStringLiteral("NazivPosla")});
    FormCreate();
}

// The same parameters and load as the per-customer report, over spIzvGrupPoKorIArt, with article
// and article group columns added.
TfIzvGrupPoKorIArt::TfIzvGrupPoKorIArt(QWidget *parent) : TcIzvPoKorisnicima(parent, dmPodaci->spIzvGrupPoKorIArt)
{
    setObjectName(QStringLiteral("fIzvGrupPoKorIArt"));
    setWindowTitle(QStringLiteral("Grupisano po korisnicima i artiklima"));
    setColumns(reportColumns({
        {"SifArt", "Šifra artikla"}, {"NazivArtikla", "Naziv artikla"}, {"NazivGrupe1", "Naziv grupe1"},
        {"NazivGrupe2", "Naziv grupe2"}, {"NazivGrupe3", "Naziv grupe3"}, {"SifPart", "Šif. part."},
        {"NazivPartnera", "Naziv partnera"}, {"Mesto"}, {"Adresa"}, {"NazivRegiona1", "Naziv regiona1"},
        {"NazivRegiona2", "Naziv regiona2"}, {"NazivRegiona3", "Naziv regiona3"}, {"NCenaSuma", "Prosečna ncena", 4},
        {"NVrednostSuma", "NVrednost suma", 6, true}, {"PCenaSuma", "Prosečna pcena", 3},
        {"PVrednostSuma", "PVrednost suma", 2, true}, {"OsnovicaSuma", "Osnovica suma", 0, true},
        {"HRabatProc", "HRabat %"}, {"HRabatVrSuma", "HRabat vr. suma", 0, true}, {"RabatProc", "Rabat %"},
        {"RabatSuma", "Rabat vr. suma", 0, true}, {"MarzaVrSuma", "Marža vr. suma", 1, true},
        {"MarzaProc", "Marža %", 8}, {"MarzaPojSuma", "Prosečna marža poj.", 7}, {"UkupnoSuma", "Ukupno suma", 0, true},
        {"NazivPosla", "Naziv posla"}, {"KolicinaSuma", "Količina suma", 0, true}, {"Analiza"},
        {"NazivGrupe4", "Naziv grupe4"},
    }));
    // SifArt is added to the per-customer key, since these rows also split by article.
    cxGrid1->setKeyFields({QStringLiteral("SifPart"), QStringLiteral("NazivPosla"), QStringLiteral("SifArt")});
    FormCreate();
}

// ---- per article

TcIzvPoArtiklima::TcIzvPoArtiklima(QWidget *parent, bool cardKey) : TcCxGrid(parent)
{
    // The parameterless article reports set no load step; only TfIzvGrupPoArt loads its procedure
    // itself, in FormShow.
    setMaximisedAtFirst();
    // Where F1 is not the card's, Ctrl+K is (shown on the button's hint and in the menu).
    aKarticaArtikla = makeAction("aKarticaArtikla", cardKey ? QStringLiteral("Kartica artikla [F1]") : QStringLiteral("Kartica artikla"),
                                 QString(), cardKey ? QKeySequence(Qt::Key_F1) : QKeySequence(Qt::CTRL | Qt::Key_K));
    // One action serves both the button and the first context-menu entry, so its key, caption and
    // handler stay the same in both places.
    addButton(aKarticaArtikla, QStringLiteral("bKarticaArtikla"));
    addRowAction(aKarticaArtikla);
    // Every trigger, whether button, key or menu, passes through guarded before
    // aKarticaArtiklaExecute runs.
    connect(aKarticaArtikla, &QAction::triggered, this, [this] { guarded(this, [this] { aKarticaArtiklaExecute(); }); });
    cxGrid1->setFooterVisible(true);
}

void TcIzvPoArtiklima::aKarticaArtiklaExecute()
{
    // The grid itself is handed over, not just the focused row's code, so the card can move
    // through this grid's rows.
    ShowArticleCard(cxGrid1, this);
}

// cardKey true: F1 opens the card, and the caption reads "Kartica artikla [F1]".
TfIzvGrupPoArt::TfIzvGrupPoArt(QWidget *parent) : TcIzvPoArtiklima(parent, true)
{
    setObjectName(QStringLiteral("fIzvGrupPoArt"));
    setWindowTitle(QStringLiteral("Grupisano po artiklima po izlaznim količinama"));
    setDataset(dmPodaci->spIzvGrupPoArt);
    setColumns(reportColumns({
        {"SifArt", "Šif. art."}, {"NazivArtikla", "Naziv artikla"}, {"NazivGrupe1", "Naziv grupe1"},
        {"NazivGrupe2", "Naziv grupe2"}, {"NazivGrupe3", "Naziv grupe3"}, {"NazivGrupe4"},
        {"KolicinaUlaza", "Količina ulaza", 0, true}, {"Stanje", nullptr, 0, true},
        {"KolicinaIzlaza", "Količina izlaza", 0, true}, {"NCenaSuma", "Prosečna ncena", 4},
        {"NVrednostSuma", "NVrednost suma", 6, true}, {"MarzaPojSuma", "Prosečna marža. poj.", 7},
        {"MarzaProc", "Marza %", 8}, {"MarzaVrSuma", "Marža vr. suma", 1, true}, {"PCenaSuma", "Prosečna pcena", 3},
        {"PVrednostSuma", "PVrednost suma", 2, true}, {"HRabatProc", "HRabat %"},
        {"HRabatVrSuma", "HRabat vr suma", 0, true}, {"RabatProc", "Rabat %"}, {"RabatSuma", "Rabat vr. suma", 0, true},
        {"OsnovicaSuma", "Osnovica suma", 0, true}, {"InvBroj", "Inv. broj"}, {"UkupnoSuma", "Ukupno suma", 0, true},
        {"KatBroj", "Kat. broj"}, {"JedMere", "Jed. mere"}, {"Analiza"}, {"Pakovanje"}, {"NazivPosla", "Naziv posla"},
    }));
    cxGrid1->setKeyFields({QStringLiteral("SifArt")});
    // Loss rows are marked by the MarzaVrSuma column, as in the customer reports.
    cxGrid1->setLossField(QStringLiteral("MarzaVrSuma"));
    cxGrid1->setRecordIndicator(true);
    cxGrid1->setKeepFocusedRowHighlighted(true);
    FormCreate();
}

// This report has no parameter controls; each show reloads it with fixed parameters before the
// base show.
void TfIzvGrupPoArt::FormShow()
{
    StoredProc *sp = dmPodaci->spIzvGrupPoArt;
    // The lambda captures only the procedure pointer, which is the same one passed to setDataset
    // in the constructor.
    loadReport([sp] {
        sp->close();
        // Null date bounds are passed, and @PoKolicinama takes a fixed 3.
        sp->setParameter(QStringLiteral("@OdDatuma"), QVariant());
        sp->setParameter(QStringLiteral("@DoDatuma"), QVariant());
        sp->setParameter(QStringLiteral("@PoKolicinama"), 3);
        sp->open();
    });
    TcCxGrid::FormShow();
}

// cardKey false: Ctrl+K opens the card instead of F1, and the caption has no key in it.
TfIzvGrupPoArtPoUlKol::TfIzvGrupPoArtPoUlKol(QWidget *parent) : TcIzvPoArtiklima(parent, false)
{
    setObjectName(QStringLiteral("fIzvGrupPoArtPoUlKol"));
    setWindowTitle(QStringLiteral("Grupisano po artiklima po ulaznim količinama"));
    setDataset(dmPodaci->spIzvGrupPoArtPoUlKol);
    // {"KolicinaUlaza", "Suma količine", 0, true, true} is summed in the footer and shown
    // unformatted; the same field is plain "Količina ulaza" in TfIzvGrupPoArt.
    setColumns(reportColumns({
        {"SifArt", "Šif. art."}, {"NazivArtikla", "Naziv artikla"}, {"NazivGrupe1", "Naziv grupe1"},
        {"NazivGrupe2", "Naziv grupe2"}, {"NazivGrupe3", "Naziv grupe3"}, {"NazivGrupe4", "Naziv grupe4"},
        {"Pakovanje"}, {"Analiza"}, {"JedMere", "Jed. mere"}, {"InvBroj", "Inv. broj"}, {"KatBroj", "Kat. broj"},
        {"NazivPosla", "Naziv posla"}, {"SumaProdCen", "Prosečna prod. cena"}, {"SumaZavTros", "Suma zav. troš.", 0, true},
        {"SumaFaktCene", "Prosečna fakt. cena"}, {"SumaRabata", "Prosečan rabat"}, {"SumaDevCene", "Prosečna dev. cena"},
        {"KolicinaUlaza", "Suma količine", 0, true, true}, {"SumaProdVrednosti", "Suma prod. vrednosti", 0, true},
        {"SumaRabataVrednosti", "Suma rabata vrednosti", 0, true}, {"SumaFaktVrednosti", "Suma fakt. vrednosti", 0, true},
        {"SumaDevVrednosti", "Suma dev. vrednosti", 0, true}, {"SumaNvrednosti", "Suma NVrednosti", 6, true},
        {"SumaNCene", "Prosečna ncena", 4}, {"ProsekZavTros", "Prosek zav. troš."},
    }));
    cxGrid1->setKeyFields({QStringLiteral("SifArt")});
    FormCreate();
}

TfIzvGrupPoArtPoStanju::TfIzvGrupPoArtPoStanju(QWidget *parent) : TcIzvPoArtiklima(parent, false)
{
    setObjectName(QStringLiteral("fIzvGrupPoArtPoStanju"));
    setWindowTitle(QStringLiteral("Grupisano po artiklima po stanju"));
    setDataset(dmPodaci->spIzvGrupPoArtPoStanju);
    setColumns(reportColumns({
        {"SifArt", "Šif. art."}, {"NazivArtikla", "Naziv artikla"}, {"NazivGrupe1", "Naziv grupe1"},
        {"NazivGrupe2", "Naziv grupe2"}, {"NazivGrupe3", "Naziv grupe3"}, {"NazivGrupe4", "Naziv grupe4"},
        {"Pakovanje"}, {"Analiza"}, {"JedMere", "Jed. mere"}, {"InvBroj", "Inv. broj"}, {"KatBroj", "Kat. broj"},
        {"NazivPosla", "Naziv posla"}, {"NazivMagacina", "Naziv magacina"}, {"SumaProdCen", "Prosečna prod. cena"},
        {"SumaZavTros", "Suma zav. troš.", 0, true}, {"SumaFaktCene", "Prosečna fakt. cena"},
        {"SumaRabata", "Prosečan rabat"}, {"SumaDevCene", "Prosečna dev. cena"}, {"Stanje", "Suma količine", 0, true, true},
        {"SumaProdVrednosti", "Suma prod. vrednosti", 0, true}, {"SumaRabataVrednosti", "Suma rabata vrednosti", 0, true},
        {"SumaFaktVrednosti", "Suma fakt. vrednosti", 0, true}, {"SumaDevVrednosti", "Suma dev. vrednosti", 0, true},
        {"SumaNvrednosti", "Suma NVrednosti", 6, true}, {"SumaNCene", "Prosečna ncena", 4},
        {"ProsekZavTros", "Prosek zav. troš."},
    }));
    // NazivMagacina joins SifArt in the key, matching the warehouse column this report has and the
    // others lack.
    cxGrid1->setKeyFields({QStringLiteral("SifArt"), QStringLiteral("NazivMagacina")});
    FormCreate();
}

// cardKey true, so F1 opens the article card here as in TfIzvGrupPoArt.
TfIzvGrupPoArtPoRokuTrajanja::TfIzvGrupPoArtPoRokuTrajanja(QWidget *parent) : TcIzvPoArtiklima(parent, true)
{
    setObjectName(QStringLiteral("fIzvGrupPoArtPoRokuTrajanja"));
    setWindowTitle(QStringLiteral("Grupisano po artiklima po roku trajanja"));
    setDataset(dmPodaci->spIzvGrupPoArtPoRokuTrajanja);
    // Ulaz, Stanje and Izlaz are all summed and unformatted; Stanje has no caption, so it shows
    // its field name.
    setColumns(reportColumns({
        {"OznakaKalkulacije", "Oznaka kalkulacije"}, {"BrojKalkulacije", "Broj kalkulacije"},
        {"RbrKalkulacije", "Rbr stavke kalkulacije"}, {"SifArt", "Šif. art."}, {"NazivArtikla", "Naziv artikla"},
        {"RokTrajanja", "Rok trajanja"}, {"Ulaz", "Količina ulaza", 0, true, true}, {"Stanje", nullptr, 0, true, true},
        {"Izlaz", "Količina izlaza", 0, true, true}, {"NazivPosla", "Naziv posla"}, {"Grupa1Naziv", "Naziv grupe1"},
        {"Grupa2Naziv", "Naziv grupe2"}, {"Grupa3Naziv", "Naziv grupe3"}, {"Grupa4Naziv", "Naziv grupe4"},
        {"KatBroj", "Kat. broj"}, {"InvBroj", "Inv. broj"}, {"JedMere", "Jed. mere"}, {"Analiza"}, {"Pakovanje"},
    }));
    // A row is keyed by the calculation's mark, number and item number, not by article, because
    // one article can appear on many calculation items.
    cxGrid1->setKeyFields({QStringLiteral("OznakaKalkulacije"), QStringLiteral("BrojKalkulacije"), QStringLiteral("RbrKalkulacije")});
    cxGrid1->setRecordIndicator(true);
    cxGrid1->setKeepFocusedRowHighlighted(true);
    FormCreate();
}
