/*
 * Builds a modal card for one article. It has a row of action buttons, a header copied from the
 * source report's focused row, and two tabs of receipt and sale grids fed by stored procedures.
 * SourceView supplies both the article code and the rows that First, Last, Next and Previous walk.
 * Each step refocuses that report's row, reopens the receipt, lot and sale lists with the new
 * code, and refills the header and the quantity totals. Focus entering a grid decides whether F1
 * opens a receipt or an invoice, and which grid's focused row it reads. On the lot tab, each
 * change of the focused lot reopens the sales list with that lot's key.
 */
#include "f_IzvKarticaArtikla.h"

#include "c_CxGrid.h"

#include "data/DataModules.h"
#include "data/Format.h"
#include "framework/ShapedButtons.h"

#include <QEvent>
#include <algorithm>
#include <QGridLayout>
#include <QGroupBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Passed as the caller to the receipt and invoice screens that F1 opens.
const QString Caller = QStringLiteral("fIzvKarticaArtikla");

// Shared by dbgUlaz and dgUlazRok, so both receipt lists show the same columns; Kolicina must stay
// among them for quantity() to find the receipt total.
QList<ReportColumn> inputColumns()
{
    return reportColumns({
        {"Rbr"}, {"IntDok", "Int. dok."}, {"DatFakture", "Dat. fakture"}, {"DatValute", "Dat. valute"},
        {"SifraPartnera", "Šifra partnera"}, {"NazivPartnera", "Naziv partnera"}, {"Pib"}, {"Adresa"}, {"Mesto"},
        {"HRabat"}, {"Kolicina", "Količina", 0, true}, {"DevCena", "Dev. cena"}, {"DevVrednost", "Dev. vrednost", 0, true},
        {"FaktCena", "Fakt. cena"}, {"FaktVrednost", "Fakt. vrednost", 0, true}, {"Rabat"}, {"RabatProc"},
        {"ZavTros", "Zav. troš."}, {"Marza", "Marža"}, {"RokTrajanja", "Rok trajanja"}, {"ProdCena", "Prod. cena"},
        {"NCena", nullptr, 4}, {"NVrednost", nullptr, 6, true}, {"KontaktOsoba", "Kontakt osoba"}, {"Odeljenje"},
        {"DatKalkul", "Dat. kalkul"}, {"SifDev", "Šif. dev."}, {"Analiza"}, {"Napomena"}, {"Tarifa"},
        {"NazivTarife", "Naziv tarife"}, {"NazivPosla", "Naziv posla"}, {"NazivVrsteDok", "Naziv vrste dok."},
        {"NazivMagacina", "Naziv magacina"}, {"KupljenoPoKursu", "Kupljeno po kursu", 0, false, true},
    });
}

// Shared by dbgIzlaz and dgIzlazRok; here too the Kolicina column feeds quantity(), giving the
// issued total and the balance.
QList<ReportColumn> outputColumns()
{
    return reportColumns({
        {"Rbr"}, {"IntDok", "Int. dok"}, {"DatFakture", "Dat. fakture"}, {"DatValute", "Dat. valute"},
        {"SifraPartnera", "Šifra partnera"}, {"NazivPartnera", "Naziv partnera"}, {"Pib"}, {"Adresa"}, {"Mesto"},
        {"HRabatPoj"}, {"HRabatVr"}, {"HRabat"}, {"Kolicina", "Količina", 0, true}, {"ProcPDV"}, {"Porez"},
        {"Cena", "PCena", 3}, {"RabatPoj"}, {"Rabat"}, {"RabatProc"}, {"Vrednost", "PVrednost", 2, true},
        {"UkupnoSaPDV", nullptr, 0, true}, {"NazivPosla", "Naziv posla"}, {"NazivRadnika", "Naziv radnika"},
        {"KontaktOsoba", "Kontakt osoba"}, {"Odeljenje"}, {"Napomena"}, {"NazivVrsteDokumenta", "Naziv vrste dok."},
        {"NazivMagacina", "Naziv magacina"}, {"Tarifa"}, {"NazivTarife", "Naziv tarife"},
    });
}

// The header: its captions and the fields they show, in the designed order.
const struct {
    const char *caption;
    // Also the key in headerTexts and the suffix of the value label's object name, e.g.
    // "dbtNazivArtikla".
    const char *field;
} HeaderFields[] = {
    {"Naziv artikla:", "NazivArtikla"}, {"Analiza:", "Analiza"},         {"Inv. broj:", "InvBroj"},
    {"Jed. mere:", "JedMere"},          {"Naziv grupe1:", "NazivGrupe1"}, {"Naziv grupe2:", "NazivGrupe2"},
    {"Naziv grupe3:", "NazivGrupe3"},   {"Naziv posla:", "NazivPosla"},   {"Kat. broj:", "KatBroj"},
    {"Pakovanje:", "Pakovanje"},        {"Šif. art.:", "SifArt"},
};

// The first footer sum of a list, its quantity; 0 without rows.
Decimal quantity(const ReportGrid *g)
{
    // The column is -1 when the grid has no Kolicina field, and then no sum is asked for; an empty
    // optional from either path falls back to a default Decimal.
    const int c = g->columnOfField(QStringLiteral("Kolicina"));
    const std::optional<Decimal> v = c >= 0 ? g->model()->sum(c) : std::nullopt;
    return v ? *v : Decimal();
}

// "1234,5": no thousands, as many decimals as it has.
QString plain(const Decimal &d)
{
    return Format::plainNumber(d.toDouble());
}
} // namespace

TfIzvKarticaArtikla::TfIzvKarticaArtikla(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("fIzvKarticaArtikla"));
    setWindowTitle(QStringLiteral("Kartica artikla"));
    resize(1100, 760);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Each action made here is added to the card with a window shortcut context, so F5, F6, F1 and
    // Ctrl+E work from whichever grid has focus; its trigger calls the given member-function
    // pointer on this card.
    auto action = [this](const char *name, const QString &caption, QKeySequence key, void (TfIzvKarticaArtikla::*run)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] { guarded(this, [this, run] { (this->*run)(); }); });
        return a;
    };
    aFirst = action("aFirst", QStringLiteral("&Prvi artikal"), {}, &TfIzvKarticaArtikla::aFirstExecute);
    aLast = action("aLast", QStringLiteral("P&oslednji artikal"), {}, &TfIzvKarticaArtikla::aLastExecute);
    aNext = action("aNext", QStringLiteral("Sle&deći artikal [F6]"), QKeySequence(Qt::Key_F6), &TfIzvKarticaArtikla::aNextExecute);
    aPrevious = action("aPrevious", QStringLiteral("Pre&thodni artikal [F5]"), QKeySequence(Qt::Key_F5),
                       &TfIzvKarticaArtikla::aPreviousExecute);
    // Kalkulator and Izlaz are wired directly, without shortcuts; Izlaz rejects the dialog, which
    // ends exec() in ShowArticleCard.
    aKal = new QAction(QStringLiteral("&Kalkulator"), this);
    aKal->setObjectName(QStringLiteral("aKal"));
    connect(aKal, &QAction::triggered, this, [] { startCalculator(); });
    aExit = new QAction(QStringLiteral("Izlaz"), this);
    aExit->setObjectName(QStringLiteral("aExit"));
    connect(aExit, &QAction::triggered, this, &QDialog::reject);
    aFakture = action("aFakture", QStringLiteral("Otvori fakture [F1]"), QKeySequence(Qt::Key_F1), &TfIzvKarticaArtikla::aFaktureExecute);
    aExcel = action("aExcel", QStringLiteral("Excel"), QKeySequence(Qt::CTRL | Qt::Key_E), &TfIzvKarticaArtikla::aExcelExecute);

    fcButtonGroup1 = new QWidget(this);
    fcButtonGroup1->setObjectName(QStringLiteral("fcButtonGroup1"));
    fcButtonGroup1->setFont(launcherFont(13));
    fcButtonGroup1->setStyleSheet(shapedButtonStyleSheet());
    fcButtonGroup1->setFixedHeight(73);
    auto *row = new QHBoxLayout(fcButtonGroup1);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(1);
    // One shaped button per action, in this order; the button name swaps the leading "a" for "b",
    // so aNext becomes bNext.
    for (QAction *a : {aFirst, aLast, aNext, aPrevious, aKal, aExit, aFakture, aExcel}) {
        QPushButton *b = makeShapedButton(a, fcButtonGroup1, QStringLiteral("b") + a->objectName().mid(1));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        row->addWidget(b);
    }
    row->addStretch(1);
    outer->addWidget(fcButtonGroup1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *head = new QGridLayout(Panel1);
    head->setContentsMargins(8, 6, 8, 6);
    head->setHorizontalSpacing(8);
    // Fields fill four rows top to bottom, then move to the next caption/value column pair. For
    // example, i = 9 ("Pakovanje") lands at row 1, caption in column 4 and value in column 5, so
    // the eleven fields use columns 0 to 5.
    int i = 0;
    for (const auto &h : HeaderFields) {
        const QString field = QString::fromLatin1(h.field);
        auto *caption = new QLabel(QString::fromUtf8(h.caption), Panel1);
        auto *text = new QLabel(Panel1);
        text->setObjectName(QStringLiteral("dbt") + field);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
        headerTexts.insert(field, text);
        head->addWidget(caption, i % 4, (i / 4) * 2, Qt::AlignRight);
        head->addWidget(text, i % 4, (i / 4) * 2 + 1);
        ++i;
    }
    // The three totals sit in columns 6 and 7, beside the field block; load() replaces their
    // initial "0".
    int r = 0;
    for (auto [label, caption, name] : {std::tuple{&lUlaz, "Količina ulaza:", "lUlaz"}, {&lIzlaz, "Količina izlaza:", "lIzlaz"},
                                        {&lStanje, "Stanje:", "lStanje"}}) {
        head->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), r, 6, Qt::AlignRight);
        *label = new QLabel(QStringLiteral("0"), Panel1);
        (*label)->setObjectName(QString::fromLatin1(name));
        (*label)->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: #000080; }"));
        head->addWidget(*label, r++, 7);
    }
    // Columns 5 and 8 absorb extra width, so the field block and the totals block keep their
    // natural widths.
    head->setColumnStretch(5, 1);
    head->setColumnStretch(8, 1);

    auto *split = skyBlueSplitter(Qt::Vertical, 6, this, QStringLiteral("Splitter1"));
    split->addWidget(Panel1);
    PageControl3 = new QTabWidget(split);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    split->addWidget(PageControl3);
    split->setStretchFactor(1, 1);
    // The header pane starts at 136 pixels and the tabs get the rest; stretch factor 1 gives the
    // tabs any later growth.
    split->setSizes({136, 560});
    outer->addWidget(split, 1);

    tsSpisakDok = new QWidget;
    tsSpisakDok->setObjectName(QStringLiteral("tsSpisakDok"));
    tsIzlaziPoUlazu = new QWidget;
    tsIzlaziPoUlazu->setObjectName(QStringLiteral("tsIzlaziPoUlazu"));
    PageControl3->addTab(tsSpisakDok, QStringLiteral("Spisak dokumenata"));
    PageControl3->addTab(tsIzlaziPoUlazu, QStringLiteral("Izlazi po ulazu"));
    PageControl3->setTabToolTip(1, QStringLiteral("Prikaz stavki izlaznih dokumenata koji su vezani za određeni ulazni dokument"));

    // The lot tab reads receipts through its own read-only StoredProc, calling the same procedure
    // as the first tab on the same connection.
    m_ulazRok = new StoredProc(QStringLiteral("spIzvKarticaArtiklaUlazRok"), this);
    m_ulazRok->setProcedureName(QStringLiteral("sp_IzvKarticaArtiklaUlaz"));
    m_ulazRok->setConnection(&dmPodaci->acConnect);
    m_ulazRok->setReadOnly(true);

    // Both tabs are built alike: a vertical splitter with an "Ulaz" group above an "Izlaz" group,
    // each holding one grid. The pointer members are filled through the addresses in the tuples.
    for (auto [tab, top, bottom] : {std::tuple{tsSpisakDok, &dbgUlaz, &dbgIzlaz}, {tsIzlaziPoUlazu, &dgUlazRok, &dgIzlazRok}}) {
        auto *v = new QVBoxLayout(tab);
        v->setContentsMargins(0, 0, 0, 0);
        auto *s = skyBlueSplitter(Qt::Vertical, 6, tab, QString());
        v->addWidget(s);
        const bool first = tab == tsSpisakDok;
        auto *in = new QGroupBox(QStringLiteral("Ulaz"), s);
        auto *out = new QGroupBox(QStringLiteral("Izlaz"), s);
        *top = grid(first ? "dbgUlaz" : "dgUlazRok", first ? QStringLiteral("dbgUlazDBTableView1") : QStringLiteral("dbgUlazRokDBTableView1"), in);
        *bottom = grid(first ? "dbgIzlaz" : "dgIzlazRok", first ? QStringLiteral("dbgIzlazDBTableView1") : QStringLiteral("dbgIzlazRokDBTableView1"), out);
        s->addWidget(in);
        s->addWidget(out);
    }
    dbgUlaz->setDataset(dmPodaci->spIzvKarticaArtiklaUlaz);
    dgUlazRok->setDataset(m_ulazRok);
    dbgIzlaz->setDataset(dmPodaci->spIzvKarticaArtiklaIzlaz);
    dgIzlazRok->setDataset(dmPodaci->spIzvKarticaArtiklaIzlazRok);
    // All four grids key rows by Oznaka, Broj and Rbr, the same three fields the lot handler sends
    // as the lot's key.
    for (ReportGrid *g : {dbgUlaz, dgUlazRok}) {
        g->setColumns(inputColumns());
        g->setKeyFields({QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("Rbr")});
    }
    for (ReportGrid *g : {dbgIzlaz, dgIzlazRok}) {
        g->setColumns(outputColumns());
        g->setKeyFields({QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("Rbr")});
    }
    for (ReportGrid *g : {dbgUlaz, dbgIzlaz, dgUlazRok, dgIzlazRok})
        g->setMenuActions({aFakture}, {aExcel});
    // These defaults give F1 a grid to read before any grid has taken focus.
    m_lastInput = dbgUlaz;
    m_lastOutput = dbgIzlaz;
    // Only the lot grid's focus drives a reload; moving in the other grids changes nothing else on
    // the card.
    connect(dgUlazRok, &ReportGrid::focusedRowChanged, this,
            [this] { guarded(this, [this] { dbgUlazRokDBTableView1FocusedRecordChanged(); }); });
}

TfIzvKarticaArtikla::~TfIzvKarticaArtikla()
{
    // Cut first, so that closing the lot dataset below cannot reach the handler that reopens
    // dgIzlazRok while the card is being destroyed.
    dgUlazRok->disconnect(this);
    // Each grid's dataset is left closed, as FormClose also does.
    for (ReportGrid *g : {dbgUlaz, dbgIzlaz, dgUlazRok, dgIzlazRok})
        if (Dataset *ds = g->dataset())
            ds->close();
}

// Adds a ReportGrid that fills parent through a fresh layout. The view's event filter is this
// card, which is how a FocusIn on a grid reaches eventFilter.
ReportGrid *TfIzvKarticaArtikla::grid(const char *name, const QString &view, QWidget *parent)
{
    auto *v = new QVBoxLayout(parent);
    v->setContentsMargins(2, 2, 2, 2);
    auto *g = new ReportGrid(parent, view);
    g->setObjectName(QString::fromLatin1(name));
    g->setRecordIndicator(true);
    g->setFooterVisible(true);
    g->setKeepFocusedRowHighlighted(true);
    g->view()->installEventFilter(this);
    v->addWidget(g);
    return g;
}

bool TfIzvKarticaArtikla::eventFilter(QObject *o, QEvent *e)
{
    // A grid view gaining focus makes its side current: receipts for the two upper grids, sales
    // for the two lower, which changes F1's caption and target. The null checks cover focus
    // arriving while the constructor is still filling the pointers.
    if (e->type() == QEvent::FocusIn) {
        for (ReportGrid *g : {dbgUlaz, dgUlazRok})
            if (g && o == g->view())
                dbgUlazEnter(g);
        for (ReportGrid *g : {dbgIzlaz, dgIzlazRok})
            if (g && o == g->view())
                dbgIzlazEnter(g);
    }
    // The event is never consumed here; it always goes on to the base filter.
    return TcMain::eventFilter(o, e);
}

// Records the grid as well as the side, so F1 reads whichever receipt grid, list or lot, was
// entered last.
void TfIzvKarticaArtikla::dbgUlazEnter(ReportGrid *grid)
{
    aFakture->setText(QStringLiteral("Otvori ulazne fakture [F1]"));
    m_input = true;
    m_lastInput = grid;
}

void TfIzvKarticaArtikla::dbgIzlazEnter(ReportGrid *grid)
{
    aFakture->setText(QStringLiteral("Otvori izlazne fakture [F1]"));
    m_input = false;
    m_lastOutput = grid;
}

void TfIzvKarticaArtikla::FormShow()
{
    TcMain::FormShow();
    // The card maximises and loads its data before the saved grid layouts are applied.
    setWindowState(windowState() | Qt::WindowMaximized);
    load();
    LoadReportLayout(dbgUlaz, dbgUlaz->viewName());
    LoadReportLayout(dbgIzlaz, dbgIzlaz->viewName());
    LoadReportLayout(dgUlazRok, dgUlazRok->viewName());
    LoadReportLayout(dgIzlazRok, dgIzlazRok->viewName());
    dbgUlaz->view()->setFocus();
    // Called directly so that the receipt side is current from the start, without depending on a
    // FocusIn reaching the filter.
    dbgUlazEnter(dbgUlaz);
    // The header follows the report's focused row, whoever moves it.
    if (SourceView && !m_follow)
        m_follow = connect(SourceView.data(), &ReportGrid::focusedRowChanged, this, [this] { showHeader(); });
    // Fills the header once now; later focus changes arrive through m_follow.
    showHeader();
}

void TfIzvKarticaArtikla::FormClose()
{
    TcMain::FormClose();
    // Each grid's layout is saved under its view name, the same name FormShow loads it by.
    for (ReportGrid *g : {dbgUlaz, dbgIzlaz, dgUlazRok, dgIzlazRok}) {
        if (Dataset *ds = g->dataset())
            ds->close();
        SaveReportLayout(g, g->viewName());
    }
    // Reset so the next FormShow connects again; otherwise the !m_follow test there would skip the
    // connection.
    disconnect(m_follow);
    m_follow = {};
}

void TfIzvKarticaArtikla::showHeader()
{
    // With no source or no focused row, every header label is cleared.
    const int row = SourceView ? SourceView->focusedViewRow() : -1;
    for (auto it = headerTexts.cbegin(); it != headerTexts.cend(); ++it) {
        // A field the report lacks shows nothing.
        const int col = SourceView ? SourceView->columnOfField(it.key()) : -1;
        it.value()->setText(col >= 0 && row >= 0 ? SourceView->model()->cellText(row, col) : QString());
    }
}

void TfIzvKarticaArtikla::load()
{
    WaitCursor wait;
    bool ok = false;
    // A missing source, or a SifArt that does not parse as an integer, leaves m_article at 0, and
    // the lists are opened for that code.
    const int article = SourceView ? FocusedText(SourceView, QStringLiteral("SifArt")).toInt(&ok) : 0;
    m_article = ok ? article : 0;
    // Only the three lists keyed by the article alone are reopened here.
    for (Dataset *ds : {dbgUlaz->dataset(), dgUlazRok->dataset(), dbgIzlaz->dataset()}) {
        ds->close();
        ds->setParameter(QStringLiteral("@SifraArtikla"), m_article);
        ds->open();
    }
    // The balance is receipts minus sales, taken from the footer sums: 120 in and 45,5 out show
    // 74,5.
    const Decimal in = quantity(dbgUlaz), out = quantity(dbgIzlaz);
    lUlaz->setText(plain(in));
    lIzlaz->setText(plain(out));
    lStanje->setText(plain(in - out));
    // The lot tab's sales followed its focused lot as the lots were read again.
}

void TfIzvKarticaArtikla::dbgUlazRokDBTableView1FocusedRecordChanged()
{
    // The lot's key comes from the focused lot row, each field's text read as an integer.
    Dataset *ds = dgIzlazRok->dataset();
    // Without a lot (none focused, or the article has none) the list is empty.
    const auto number = [this](const char *field) { return FocusedText(dgUlazRok, QString::fromLatin1(field)).toInt(); };
    // The sales dataset is closed before its parameters change, then reopened with all four.
    ds->close();
    ds->setParameter(QStringLiteral("@SifraArtikla"), number("SifraArtikla"));
    ds->setParameter(QStringLiteral("@KalkOznaka"), number("Oznaka"));
    ds->setParameter(QStringLiteral("@KalkBroj"), number("Broj"));
    ds->setParameter(QStringLiteral("@KalkRbr"), number("Rbr"));
    ds->open();
}

void TfIzvKarticaArtikla::stepTo(int position)
{
    // Moves the report's focus to the row at that place in display order, clamped to the rows
    // there are, then reloads. For example, with 5 rows and the last one focused, Next asks for 5,
    // stays on 4, and the card still reloads.
    ReportModel *m = SourceView ? SourceView->model() : nullptr;
    // With no source or no detail rows, the focus is left as it is and load() runs for whatever is
    // focused, or for article 0.
    if (m && m->detailCount() > 0) {
        position = std::clamp(position, 0, m->detailCount() - 1);
        SourceView->focusViewRow(m->detailAt(position));
    }
    load();
    showHeader();
}

namespace {
// The focused row's place among the rows as the report shows them; -1 when none.
int focusedPosition(const ReportGrid *g)
{
    // Maps the focused view row to its place among the report's rows in display order.
    const int row = g ? g->focusedViewRow() : -1;
    return row >= 0 ? g->model()->positionOfViewRow(row) : -1;
}
} // namespace

void TfIzvKarticaArtikla::aNextExecute()
{
    // With no focused row the position is -1, so Next goes to the first row.
    stepTo(focusedPosition(SourceView) + 1);
}

void TfIzvKarticaArtikla::aPreviousExecute()
{
    // Never below 0: with the first row focused, or none, Previous lands on the first row.
    stepTo(std::max(focusedPosition(SourceView) - 1, 0));
}

void TfIzvKarticaArtikla::aFirstExecute()
{
    stepTo(0);
}

void TfIzvKarticaArtikla::aLastExecute()
{
    // An empty report gives -1, and stepTo then leaves the focus untouched.
    stepTo(SourceView ? SourceView->model()->detailCount() - 1 : 0);
}

void TfIzvKarticaArtikla::aFaktureExecute()
{
    // Opens the receipt or the invoice for the Broj and Oznaka of the focused row in the grid last
    // entered on that side.
    if (m_input)
        OpenReceiptScreen(this, Caller, FocusedText(m_lastInput, QStringLiteral("Broj")), FocusedText(m_lastInput, QStringLiteral("Oznaka")));
    else
        OpenInvoiceScreen(this, Caller, FocusedText(m_lastOutput, QStringLiteral("Broj")), FocusedText(m_lastOutput, QStringLiteral("Oznaka")));
}

void TfIzvKarticaArtikla::aExcelExecute()
{
    // Exports the first tab's grid of the current side, whichever tab's grid was entered.
    ReportGrid *g = m_input ? dbgUlaz : dbgIzlaz;
    ExportReportGrid(this, g, g->viewName(), windowTitle());
}

void ShowArticleCard(ReportGrid *source, QWidget *parent)
{
    // A stack object: exec() runs the modal loop and the card is destroyed on return. SourceView
    // is set before exec so the card has its source when it is shown.
    TfIzvKarticaArtikla card(parent);
    card.SourceView = source;
    card.exec();
}
