// The report windows over the demo company: their columns against their
// procedures' results, styles and loss rows, month and date bounds, reloads on
// change, the currency switch, the invoice hand-over of F1, the payments' date,
// and the article card walked through a report's rows.
#include "ReportFixture.h"

#include "data/DataModules.h"
#include "data/Format.h"
#include "framework/Screens.h"
#include "framework/SpreadsheetExport.h"
#include "framework/frm_LookUp.h"
#include "reports/f_IzvGrupPo.h"
#include "reports/f_IzvKarticaArtikla.h"
#include "reports/f_IzvSpisakFaktura.h"
#include "reports/f_Izvestaj.h"
#include "reports/f_Uplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

namespace {

// Converts a QString to std::string, because gtest's SCOPED_TRACE and the `<<` messages after an
// EXPECT print std::string.
std::string str(const QString &s)
{
    return s.toStdString();
}

// A document screen standing in for the real one: notes what was handed over to
// it and closes as soon as it shows.
struct HandOver {
    // The screen field is the factory name the fake was made for. The caller field is the global
    // CallerFormName as it stood at construction. The broj and oznaka fields are the keys that
    // screen would have read from the invoice or receipt globals.
    QString screen, caller, broj, oznaka;
};
// Shared by every test in the file. SetUp clears it, and the F1 tests clear it again just before a
// key press, so its size counts only the screens that press opened.
QList<HandOver> opened;

class FakeDocumentScreen : public TcMain {
public:
    // Everything is recorded in the constructor, before the screen shows. "TfFakt" reads
    // InvoiceToOpenBroj and InvoiceToOpenOznaka; any other name, here only "TfKalkul", reads the
    // receipt pair.
    FakeDocumentScreen(const QString &screen, QWidget *parent) : TcMain(parent)
    {
        setObjectName(screen);
        const bool invoice = screen == QStringLiteral("TfFakt");
        opened << HandOver{screen, CallerFormName, invoice ? InvoiceToOpenBroj : ReceiptToOpenBroj,
                           invoice ? InvoiceToOpenOznaka : ReceiptToOpenOznaka};
    }

protected:
    // The base handler runs first so the screen is really shown. The reject is queued on a zero
    // timer, so the screen closes on the next pass of the event loop after showing finishes and
    // the test is not left waiting on it.
    void showEvent(QShowEvent *e) override
    {
        TcMain::showEvent(e);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
};

// A loss of one para and a sale at cost, in June, on a lot bought at 100.00.
const char *const LossRows[] = {
    "INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatKalkul, Magacin, TipPosla) VALUES "
    "(1, 9001, 1, 'UL-9001', '2026-06-10', '2026-06-10', 1, 1)",
    "INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, ZavTros, Marza, ProdCena) VALUES "
    "(1, 9001, 1, 1, 10, 0, 100, 0, 0, 0, 100)",
    "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, Magacin, TipPosla, Radnik) VALUES "
    "(2, 9001, 1, 'R-9001', '2026-06-15', '2026-06-15', 1, 1, 1)",
    "INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, KalkBroj, KalkRbr) VALUES "
    "(2, 9001, 1, 1, 1, 99.99, 0, 0, 20, 1, 9001, 1), (2, 9001, 2, 1, 1, 100, 0, 0, 20, 1, 9001, 1)",
};

class ReportScreens : public ScreenTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp is called, so that call already runs with the demo flag on.
        demo = true;
        ScreenTest::SetUp();
        // On a failed or skipped base setup nothing is swapped, so TearDown's restore loop finds
        // `saved` empty and registers nothing.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Each real factory is kept under its name, and TearDown registers it again under the same
        // name once the test is done.
        for (const char *name : {"TfFakt", "TfKalkul"}) {
            const QString n = QString::fromLatin1(name);
            saved.insert(n, Screens::factory(n));
            // The lambda captures n by value, because the loop's n ends with each pass while the
            // factory is called later.
            Screens::add(n, [n](QWidget *parent) -> TcMain * { return new FakeDocumentScreen(n, parent); });
        }
        // Both are globals shared with the code under test, so values left by an earlier test
        // would show up in this test's hand-overs.
        opened.clear();
        CallerFormName.clear();
        // Signed in for the wholesale line; the demo company has retail documents too.
        BusinessLineCode = 1;
        BusinessLineName = QStringLiteral("Veleprodaja");
    }
    // Undoes the sign-in and the screen swaps, so a later fixture starts with no business line and
    // with the real document screens.
    void TearDown() override
    {
        BusinessLineCode = 0;
        BusinessLineName.clear();
        forms.clear(); // before the data modules they show
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            Screens::add(it.key(), it.value());
        ScreenTest::TearDown();
    }

    // Creates a report window owned by `forms`, which TearDown empties before the base TearDown. A
    // failed show is only an EXPECT, so the test still gets the pointer and reports its later
    // checks.
    template <typename T>
    T *show()
    {
        auto *f = new T;
        forms.emplace_back(f);
        EXPECT_TRUE(showActive(f));
        return f;
    }
    // Every detail row's text in a column, in the order shown.
    static QStringList shown(const ReportGrid *g, const QString &field)
    {
        QStringList out;
        const ReportModel *m = g->model();
        const int c = m->columnOfField(field);
        for (int i = 0; i < m->detailCount(); ++i)
            out << m->cellText(m->detailAt(i), c);
        return out;
    }
    // Reads the raw dataset value for a view row rather than the formatted cell text, so the key
    // comparisons below are numeric.
    static int intAt(const ReportGrid *g, int viewRow, const QString &field)
    {
        const Dataset *ds = g->dataset();
        return ds->valueAt(viewRow, ds->fieldIndex(field)).toInt();
    }
    static double numberAt(const ReportGrid *g, int viewRow, const QString &field)
    {
        const Dataset *ds = g->dataset();
        const QVariant v = ds->valueAt(viewRow, ds->fieldIndex(field));
        return v.canConvert<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
    }
    // A code typed into a month or currency picker and left, as a person does.
    static void pick(TfrmIzvestajLookUp *f, const QString &code)
    {
        f->dbLookField->setFocus();
        // Clears and types by real key presses, then Tabs out. The picker checks the code only
        // when it is left, and processEvents lets the reactions queued by leaving run before the
        // caller checks anything.
        clearByKeys(f->dbLookField);
        type(f->dbLookField, code);
        QTest::keyClick(f->dbLookField, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Does not leave the edit, so a test can check what happens on typing alone before it calls
    // leave.
    static void typeDate(ReportDateEdit *d, const QString &text)
    {
        d->lineEdit()->setFocus();
        clearByKeys(d->lineEdit());
        type(d->lineEdit(), text);
    }
    // Typed over the whole text, as a person selects it and types.
    static void typeOver(ReportDateEdit *d, const QString &text)
    {
        // Ctrl+A selects the existing text so the typed text replaces it, unlike typeDate, which
        // clears it key by key first.
        d->lineEdit()->setFocus();
        QTest::keyClick(d->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        type(d->lineEdit(), text);
    }
    // Tab moves focus out of the widget. Several reports reload, or refuse a date, only at that
    // moment.
    static void leave(QWidget *w)
    {
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The business line of a document, by its table.
    int lineOf(const char *table, int oznaka, int broj)
    {
        return conn()
            .scalar(QStringLiteral("SELECT TipPosla FROM %1 WHERE Oznaka = :o AND Broj = :b").arg(QLatin1String(table)),
                    {{QStringLiteral("o"), oznaka}, {QStringLiteral("b"), broj}})
            .toInt();
    }
    // The first row of a report whose invoice is of the line `line` (or not, with `other`).
    int invoiceRowOfLine(const ReportGrid *g, const QString &broj, const QString &oznaka, int line, bool other = false)
    {
        for (int i = 0; i < g->dataset()->recordCount(); ++i)
            if ((lineOf("_Fakt", intAt(g, i, oznaka), intAt(g, i, broj)) == line) != other)
                return i;
        return -1;
    }
    // Called before the report is shown, so its first load already includes invoice 9001. Item 1,
    // sold at 99.99 from a lot costed at 100, gives a margin of -0,01. Item 2, sold at 100, gives
    // 0,00.
    void addLossRows()
    {
        for (const char *sql : LossRows)
            conn().exec(QString::fromUtf8(sql));
    }

    // Declared before `saved`; TearDown empties it explicitly, before the data modules are torn
    // down.
    std::vector<std::unique_ptr<TcMain>> forms;
    // The real factories of TfFakt and TfKalkul, put back in TearDown.
    QHash<QString, Screens::Factory> saved;
};

// ---------------------------------------------------------------- columns

struct ReportCase {
    // The name under which the menu keeps the report; menu.report looks the window up by it.
    const char *screen;
    // Expected window title, compared after UTF-8 decoding.
    const char *caption;
    std::vector<const char *> noColumn; // result fields the grid does not show
};

// Checks each report window reached from the menu: its title, that it loaded rows, that grid
// columns and result fields match, and that closing it saves its layout.
TEST_P(ReportScreens, EveryReportOpensFromTheMenuWithAColumnForEachFieldItShows)
{
    // The order matters: the case at index i is opened with the key F1 + i, so the first is F1 and
    // the tenth is F10.
    const ReportCase cases[] = {
        {"TfUplateGrupPoPart", "Uplate grupisane po partnerima", {}},
        {"TfUplatePoStavkamaDok", "Uplate po stavkama dokumenata", {}},
        {"TfIzvSpisakFaktura", "Spisak faktura", {}},
        {"TfIzvSpisakZaglavljaFaktura", "Zaglavlja faktura", {"OznakaFakture", "KontaktOsoba", "Odeljenje", "NazivRadnika"}},
        {"TfIzvGrupPoKorIArt", "Grupisano po korisnicima i artiklima", {}},
        {"TfIzvGrupPoKor", "Grupisano po korisnicima", {}},
        {"TfIzvGrupPoArt", "Grupisano po artiklima po izlaznim količinama", {}},
        {"TfIzvGrupPoArtPoUlKol", "Grupisano po artiklima po ulaznim količinama", {}},
        {"TfIzvGrupPoArtPoStanju", "Grupisano po artiklima po stanju", {}},
        {"TfIzvGrupPoArtPoRokuTrajanja", "Grupisano po artiklima po roku trajanja",
         {"Grupa1", "Grupa2", "Grupa3", "Grupa4", "Tarifa", "Posao"}},
    };
    TfIzvestaji menu;
    ASSERT_TRUE(showActive(&menu));
    // Qt's F-key codes are consecutive, so Key_F1 + i gives F1 through F10 for the ten cases.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const ReportCase &c = cases[i];
        SCOPED_TRACE(c.screen);
        // The previously opened report may hold the focus, so the menu is made active again before
        // each key press.
        ASSERT_TRUE(activate(&menu));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_F1 + i));
        QApplication::processEvents();
        // The report is looked up by name after the key press rather than taken from the key
        // handler, so the lookup also proves the key opened that report.
        auto *r = qobject_cast<TcCxGrid *>(menu.report(QString::fromLatin1(c.screen)));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->isVisible());
        EXPECT_EQ(r->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(r->loaded()) << str(r->lblGreska->text());
        Dataset *ds = r->dataset();
        ASSERT_TRUE(ds && ds->isActive());
        EXPECT_GT(ds->recordCount(), 0);
        // Each column names a field of the result; each field but those without a
        // column has one.
        QStringList fields;
        for (int f = 0; f < ds->fieldCount(); ++f)
            fields << ds->field(f).fieldName();
        // The reverse check: every grid column must map to a field of the result, where an index
        // below zero means it has no field.
        for (int col = 0; col < r->cxGrid1->columnCount(); ++col)
            EXPECT_GE(r->cxGrid1->model()->fieldIndexOf(col), 0) << str(r->cxGrid1->model()->columns()[col].field);
        for (const QString &f : fields) {
            // Field names are compared without regard to case, so "grupa1" in the result would
            // still match "Grupa1" in noColumn.
            const bool hidden = std::any_of(c.noColumn.begin(), c.noColumn.end(),
                                            [&](const char *n) { return f.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; });
            EXPECT_EQ(r->cxGrid1->columnOfField(f) >= 0, !hidden) << str(f);
        }
        // Closing the report is what writes its layout file, checked on the next line.
        r->close();
        EXPECT_TRUE(QFile::exists(r->layoutFile()));
    }
    // The ten reports together must not have raised a single message.
    EXPECT_TRUE(messageTexts().isEmpty()) << str(messageTexts().join(QLatin1Char('|')));
}

// Checks the item list's captions, cell styles, footer sums and column order, and that of the two
// rows added by addLossRows only the loss is coloured.
TEST_P(ReportScreens, ItemListStylesSumsAndLossRows)
{
    addLossRows();
    auto *r = show<TfIzvSpisakFaktura>();
    ReportGrid *g = r->cxGrid1;
    ReportModel *m = g->model();
    // Expected caption, style number and footer sum for each of these fields.
    const struct {
        const char *field, *caption;
        int style;
        bool sum;
    } columns[] = {
        {"Kolicina", "Količina", 0, true}, {"NCena", "NCena", 4, false},      {"NVrednost", "NVrednost", 6, true},
        {"PCena", "PCena", 3, false},      {"PVrednost", "PVrednost", 2, true}, {"Rabat", "Rabat vr.", 0, true},
        {"MarzaPoj", "Marza poj.", 7, false}, {"MarzaVr", "Marza vr", 1, true}, {"MarzaProc", "Marza %", 8, false},
        {"Ukupno", "Ukupno", 0, true},     {"SifDev", "Šifra devize", 0, false},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(c.field);
        const int col = g->columnOfField(QString::fromLatin1(c.field));
        ASSERT_GE(col, 0);
        EXPECT_EQ(m->captionOf(col), QString::fromUtf8(c.caption));
        EXPECT_EQ(m->columns()[col].style, c.style);
        EXPECT_EQ(m->hasSum(col), c.sum);
    }
    // The view order is checked at both ends only: the invoice date comes first and the note last.
    EXPECT_EQ(g->columnsInViewOrder().first(), g->columnOfField(QStringLiteral("DatFakture")));
    EXPECT_EQ(g->columnsInViewOrder().last(), g->columnOfField(QStringLiteral("Napomena")));
    EXPECT_TRUE(g->groupPanelVisible());

    // The loss of one para is purple, the sale at cost is not.
    Dataset *ds = r->dataset();
    int seen = 0;
    // Only rows of invoice 9001 from addLossRows are checked. The dataset index is passed as the
    // view row, which matches while the grid is neither sorted nor grouped.
    for (int row = 0; row < ds->recordCount(); ++row) {
        if (intAt(g, row, QStringLiteral("BrojFakture")) != 9001)
            continue;
        const int rbr = intAt(g, row, QStringLiteral("RbrStav"));
        const QModelIndex cell = m->indexOfViewRow(row, g->columnOfField(QStringLiteral("NazivArtikla")));
        const QVariant bg = m->data(cell, Qt::BackgroundRole);
        // The expected margins follow from LossRows: 99.99 - 100 = -0,01 for item 1 and 100 - 100
        // = 0,00 for item 2.
        EXPECT_EQ(m->cellText(row, g->columnOfField(QStringLiteral("MarzaVr"))), rbr == 1 ? QStringLiteral("-0,01") : QStringLiteral("0,00"));
        if (rbr == 1)
            EXPECT_EQ(bg.value<QBrush>().color(), QColor(152, 6, 200));
        else
            EXPECT_FALSE(bg.isValid());
        ++seen;
    }
    // Both added items must be present, so the colour checks actually ran.
    EXPECT_EQ(seen, 2);
}

// ---------------------------------------------------------------- bounds

TEST_P(ReportScreens, ItemListMonthsBoundTheRowsOnlyWhenAskedFor)
{
    // Checks that the month pickers bound the item list only after Button2 is pressed, that bad
    // month codes are refused, and that showing the window again drops the months.
    auto *r = show<TfIzvSpisakFaktura>();
    ReportGrid *g = r->cxGrid1;
    // Row count with no bound, the reference for the bounded cases and for the final reload.
    const int all = r->dataset()->recordCount();
    const struct {
        const char *od, *doo;
        int lo, hi; // expected month range; lo > hi: no rows
    } cases[] = {{"2", "4", 2, 4}, {"11", "", 11, 12}, {"", "1", 1, 1}, {"5", "3", 5, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.od) + ".." + c.doo);
        const int before = r->dataset()->recordCount();
        pick(r->frmOdMeseca, QString::fromLatin1(c.od));
        pick(r->frmDoMeseca, QString::fromLatin1(c.doo));
        EXPECT_EQ(r->dataset()->recordCount(), before); // nothing until the button
        QTest::mouseClick(r->Button2, Qt::LeftButton);
        const QStringList months = shown(g, QStringLiteral("BrojMeseca"));
        if (c.lo > c.hi) {
            EXPECT_TRUE(months.isEmpty());
            continue;
        }
        EXPECT_FALSE(months.isEmpty());
        // A bounded result must be a strict subset; with the demo data every case here leaves some
        // months out.
        EXPECT_LT(months.size(), all);
        for (const QString &mo : months)
            EXPECT_TRUE(mo.toInt() >= c.lo && mo.toInt() <= c.hi) << str(mo);
    }
    // A month code that is no month is refused by the picker and never sent.
    messages.clear();
    // A month name is not a month code. The picker gives exactly one message and keeps no code.
    pick(r->frmOdMeseca, QStringLiteral("mart"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(r->frmOdMeseca->code().isEmpty());
    // A number that is no month, the button pressed while still in the picker.
    for (const QString &notAMonth : {QStringLiteral("13"), QStringLiteral("0")}) {
        messages.clear();
        pick(r->frmDoMeseca, notAMonth);
        const int before = r->dataset()->recordCount();
        r->Button2->click();
        EXPECT_EQ(messages.size(), 1) << str(notAMonth);
        EXPECT_TRUE(r->frmDoMeseca->code().isEmpty()) << str(notAMonth);
        EXPECT_EQ(r->dataset()->recordCount(), before) << str(notAMonth);
    }
    // The lower picker is already empty after the refused "mart", so emptying the upper one too
    // and pressing the button brings back the full count.
    pick(r->frmDoMeseca, QString());
    QTest::mouseClick(r->Button2, Qt::LeftButton);
    EXPECT_TRUE(r->loaded());
    EXPECT_EQ(r->dataset()->recordCount(), all);

    // Shown again: the months are emptied and every item is back, in dinars.
    pick(r->frmOdMeseca, QStringLiteral("3"));
    pick(r->frmDoMeseca, QStringLiteral("3"));
    QTest::mouseClick(r->Button2, Qt::LeftButton);
    // Closing and showing again resets the month pickers, so the count returns to `all` even
    // though March was the last range sent.
    r->close();
    ASSERT_TRUE(showActive(r));
    EXPECT_TRUE(r->frmOdMeseca->code().isEmpty());
    EXPECT_TRUE(r->frmOdMeseca->cbLookBox->currentText().isEmpty());
    EXPECT_EQ(r->dataset()->recordCount(), all);
}

// Checks that the header list applies a from-date only when the edit is left, refuses impossible
// dates by name, combines dates with months, and keeps the date when shown again.
TEST_P(ReportScreens, HeaderListDatesReloadOnLeavingAndImpossibleDatesAreNeverSent)
{
    auto *r = show<TfIzvSpisakZaglavljaFaktura>();
    ReportGrid *g = r->cxGrid1;
    const int all = r->dataset()->recordCount();
    // Parses the shown date texts back into dates, so the bound is checked against dates rather
    // than strings.
    const auto dates = [&] {
        QList<QDate> out;
        for (const QString &t : shown(g, QStringLiteral("DatFakture")))
            out << Format::parseDate(t);
        return out;
    };
    typeDate(r->dedOdDatuma, QStringLiteral("01.06.2026"));
    EXPECT_EQ(r->dataset()->recordCount(), all); // the header list waits for the edit to be left
    leave(r->dedOdDatuma->lineEdit());
    const QList<QDate> after = dates();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_LT(after.size(), all);
    for (const QDate &d : after)
        EXPECT_GE(d, QDate(2026, 6, 1));
    // Row count with only the June bound, used to show that later refusals and re-showing keep
    // that bound.
    const int fromJune = after.size();

    // An impossible date is refused by name, the last one held shows again; the bound stays.
    typeDate(r->dedOdDatuma, QStringLiteral("31.02.2024"));
    messages.clear();
    leave(r->dedOdDatuma->lineEdit());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("\"31.02.2024\" nije ispravan datum. Molim vas, unesite datum u polje "
                                                         "\"Od datuma\" kao dd.mm.gggg.")});
    // After a refusal the edit shows the last accepted date again, not the refused text.
    EXPECT_EQ(r->dedOdDatuma->lineEdit()->text(), QStringLiteral("01.06.2026"));
    EXPECT_EQ(r->dataset()->recordCount(), fromJune);
    EXPECT_TRUE(r->loaded());

    // Months and dates together; shown again, the months are gone and the dates stay.
    pick(r->frmOdMeseca, QStringLiteral("7"));
    pick(r->frmDoMeseca, QStringLiteral("7"));
    QTest::mouseClick(r->Button2, Qt::LeftButton);
    // Both bounds apply together: the from-date of 1 June and the July months leave only July
    // rows.
    for (const QDate &d : dates())
        EXPECT_EQ(d.month(), 7);
    r->close();
    ASSERT_TRUE(showActive(r));
    EXPECT_TRUE(r->frmOdMeseca->code().isEmpty());
    EXPECT_EQ(r->dedOdDatuma->lineEdit()->text(), QStringLiteral("01.06.2026"));
    EXPECT_EQ(r->dataset()->recordCount(), fromJune);

    // An emptied edit takes the bound away.
    typeDate(r->dedOdDatuma, QString());
    leave(r->dedOdDatuma->lineEdit());
    EXPECT_EQ(r->dataset()->recordCount(), all);
}

// Runs the same checks on both customer summaries, which share TcIzvPoKorisnicima. Their dates
// reload on each whole date typed, while months wait for Button2.
TEST_P(ReportScreens, CustomerSummariesReloadAtEachNewDateAndMonthsWaitForTheButton)
{
    for (int which = 0; which < 2; ++which) {
        // Both shown types are cast to their common base so one body serves either.
        TcIzvPoKorisnicima *r = which == 0 ? static_cast<TcIzvPoKorisnicima *>(show<TfIzvGrupPoKor>())
                                           : static_cast<TcIzvPoKorisnicima *>(show<TfIzvGrupPoKorIArt>());
        SCOPED_TRACE(str(r->objectName()));
        // Compares footer texts as strings, so any change in the summed sales value shows up as a
        // different string.
        const auto total = [&] {
            return r->cxGrid1->model()->footerText(r->cxGrid1->columnOfField(QStringLiteral("PVrednostSuma")));
        };
        // Footer of the unbounded summary, the value expected back once every bound is removed.
        const QString all = total();
        // A whole date reloads before the edit is left.
        typeDate(r->dedDoDatuma, QStringLiteral("31.03.2026"));
        const QString toMarch = total();
        EXPECT_NE(toMarch, all);
        // Half a date is not a date: nothing is sent.
        typeDate(r->dedOdDatuma, QStringLiteral("01.0"));
        EXPECT_EQ(total(), toMarch);
        leave(r->dedOdDatuma->lineEdit());
        // Leaving a half-typed date empties the edit but does not reload, so the total stays
        // bounded by the to-date alone.
        EXPECT_TRUE(r->dedOdDatuma->lineEdit()->text().isEmpty());
        EXPECT_EQ(total(), toMarch);
        // Months change nothing until the button.
        pick(r->frmOdMeseca, QStringLiteral("2"));
        pick(r->frmDoMeseca, QStringLiteral("2"));
        EXPECT_EQ(total(), toMarch);
        QTest::mouseClick(r->Button2, Qt::LeftButton);
        // Months and the to-date together; expected to differ from the to-date alone.
        const QString februaryTo = total();
        EXPECT_NE(februaryTo, toMarch);
        // Shown again: months emptied, the date kept, loaded with what it shows.
        r->close();
        ASSERT_TRUE(showActive(r));
        EXPECT_TRUE(r->frmOdMeseca->code().isEmpty());
        // After showing again the window has reloaded with the kept to-date and no months, so the
        // total equals toMarch rather than februaryTo.
        EXPECT_EQ(total(), toMarch);
        // An emptied date counts as a whole value, so it reloads at once without leaving the edit.
        typeDate(r->dedDoDatuma, QString());
        EXPECT_EQ(total(), all);
        EXPECT_TRUE(r->loaded());
    }
}

// ---------------------------------------------------------------- currency

TEST_P(ReportScreens, CurrencySwitchKeepsTheRowAndTheMonthsLastSent)
{
    auto *r = show<TfIzvSpisakFaktura>();
    ReportGrid *g = r->cxGrid1;
    EXPECT_FALSE(r->bDinCena->isChecked()); // up after showing, although in dinars

    // Button1 with no currency chosen shows one message and puts the focus in the currency picker.
    QTest::mouseClick(r->Button1, Qt::LeftButton);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Molim vas odaberite šifru devize")});
    EXPECT_EQ(QApplication::focusWidget(), r->frmIzvestajLookUp1->dbLookField);

    // A row in the middle, then euros.
    const int middle = r->dataset()->recordCount() / 2;
    ASSERT_TRUE(g->focusViewRow(middle));
    // The row is identified by invoice kind, number and item number together, read from the
    // focused row's text.
    const QString key = FocusedText(g, QStringLiteral("OznakaFakture")) + QLatin1Char('/') + FocusedText(g, QStringLiteral("BrojFakture"))
                        + QLatin1Char('/') + FocusedText(g, QStringLiteral("RbrStav"));
    const double dinars = numberAt(g, g->focusedViewRow(), QStringLiteral("Ukupno"));
    r->aDinCena->trigger();
    // Triggering the dinar action checks the button. Loading a currency with Button1 then unchecks
    // it again.
    EXPECT_TRUE(r->bDinCena->isChecked());
    pick(r->frmIzvestajLookUp1, QStringLiteral("EUR"));
    QTest::mouseClick(r->Button1, Qt::LeftButton);
    EXPECT_FALSE(r->bDinCena->isChecked());
    EXPECT_EQ(FocusedText(g, QStringLiteral("OznakaFakture")) + QLatin1Char('/') + FocusedText(g, QStringLiteral("BrojFakture"))
                  + QLatin1Char('/') + FocusedText(g, QStringLiteral("RbrStav")),
              key);
    const double rate = numberAt(g, g->focusedViewRow(), QStringLiteral("ProdatoPoKursu"));
    ASSERT_GT(rate, 1.0);
    // The euro amount must be the dinar amount divided by the row's rate. For instance, 1170.00
    // dinars at a rate of 117.00 gives 10.00, with a tolerance of one cent.
    EXPECT_NEAR(numberAt(g, g->focusedViewRow(), QStringLiteral("Ukupno")), dinars / rate, 0.01);

    // Back in dinars: the picker is emptied, the months stay those last sent.
    pick(r->frmOdMeseca, QStringLiteral("2"));
    pick(r->frmDoMeseca, QStringLiteral("4"));
    QTest::mouseClick(r->Button2, Qt::LeftButton);
    const int twoToFour = r->dataset()->recordCount();
    // The pickers are emptied without pressing Button2, so the dinar reload that follows still
    // uses months 2 to 4, as the equal count below shows.
    pick(r->frmOdMeseca, QString());
    pick(r->frmDoMeseca, QString());
    QTest::mouseClick(r->bDinCena, Qt::LeftButton);
    EXPECT_TRUE(r->bDinCena->isChecked());
    EXPECT_TRUE(r->frmIzvestajLookUp1->code().isEmpty());
    EXPECT_EQ(r->dataset()->recordCount(), twoToFour);
    // A null @SifDev parameter is how the dataset is seen to be back in dinars.
    EXPECT_TRUE(r->dataset()->parameter(QStringLiteral("@SifDev")).isNull());
    // Shown again: in dinars, the button up.
    r->close();
    ASSERT_TRUE(showActive(r));
    EXPECT_FALSE(r->bDinCena->isChecked());
    // Showing again drops the months, so the count grows beyond the months 2 to 4 count.
    EXPECT_GT(r->dataset()->recordCount(), twoToFour);
}

// A currency without a rate on some invoice days: the item list says which
// days and keeps what it showed, instead of blank amounts under sums of 0,00.
TEST_P(ReportScreens, ACurrencyWithoutARateOnSomeDaysSaysWhichAndKeepsTheReport)
{
    // The currency exists but has no rates at all, so every invoice day lacks one.
    conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('AUD', 'Australijski dolar')"));
    auto *r = show<TfIzvSpisakFaktura>();
    const int rows = r->dataset()->recordCount();
    ASSERT_GT(rows, 0);
    RowStore days;
    // Every distinct invoice day that has items, earliest first; the warning is expected to start
    // with the earliest.
    conn().exec(QStringLiteral("SELECT DISTINCT f.DatFakture FROM _Fakt f JOIN _FaktStav s ON s.Oznaka = f.Oznaka AND s.Broj = f.Broj "
                               "ORDER BY f.DatFakture"),
                {}, &days);
    // More than ten days are needed because the text lists days and then adds " i još N dana."
    // with N = days - 10; for example, 14 days gives " i još 4 dana.".
    ASSERT_GT(days.rowCount(), 10);
    const QString first = days.date(0, 0).toString(QStringLiteral("dd.MM.yyyy"));

    pick(r->frmIzvestajLookUp1, QStringLiteral("AUD"));
    QTest::mouseClick(r->Button1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.value(0).type, MsgDlgType::Warning);
    const QString text = messages.value(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Za valutu AUD nema kursa na dan fakture: ") + first + QLatin1Char(','))) << str(text);
    EXPECT_TRUE(text.contains(QStringLiteral(" i još %1 dana.").arg(days.rowCount() - 10))) << str(text);
    EXPECT_TRUE(r->dataset()->parameter(QStringLiteral("@SifDev")).isNull()) << "the report stays in dinars";
    // The rows shown before the switch stay, with the same count.
    EXPECT_EQ(r->dataset()->recordCount(), rows);

    // Reloading with the currency chosen says the same in place of the rows.
    messages.clear();
    // With AUD still chosen in the picker, Button2 fails the load and shows the reason in
    // lblGreska instead of a message.
    QTest::mouseClick(r->Button2, Qt::LeftButton);
    EXPECT_FALSE(r->loaded());
    EXPECT_TRUE(r->lblGreska->text().startsWith(QStringLiteral("Izveštaj nije učitan: Za valutu AUD nema kursa"))) << str(r->lblGreska->text());

    // Rates as the download writes them (the bank's only) for every day: the amounts follow.
    conn().exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, JedMere, NBS) VALUES ('AUD', '2020-01-01', 1, 70.125)"));
    messages.clear();
    QTest::mouseClick(r->Button1, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << str(messageTexts().join(QLatin1Char('|')));
    EXPECT_TRUE(r->loaded());
    EXPECT_EQ(r->dataset()->recordCount(), rows);
    EXPECT_EQ(numberAt(r->cxGrid1, 0, QStringLiteral("ProdatoPoKursu")), 70.125);
}

// ---------------------------------------------------------------- F1

TEST_P(ReportScreens, OpenInvoiceHandsOverTheFocusedRow)
{
    auto *items = show<TfIzvSpisakFaktura>();
    auto *headers = show<TfIzvSpisakZaglavljaFaktura>();
    auto *payments = show<TfUplatePoStavkamaDok>();
    const struct {
        TcCxGrid *r;
        const char *caller, *broj, *oznaka;
    } cases[] = {{items, "fIzvSpisakFaktura", "BrojFakture", "OznakaFakture"},
                 {headers, "fIzvSpisakZaglavljaFaktura", "BrojFakture", "OznakaFakture"},
                 {payments, "fUplatePoStavkamaDok", "Broj", "Oznaka"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caller);
        ASSERT_TRUE(activate(c.r));
        // A wholesale invoice is chosen, so the business-line check lets F1 open it.
        const int row = invoiceRowOfLine(c.r->cxGrid1, QString::fromLatin1(c.broj), QString::fromLatin1(c.oznaka), 1);
        ASSERT_GE(row, 0);
        ASSERT_TRUE(c.r->cxGrid1->focusViewRow(row));
        // The grid's view gets the focus so the F1 press goes to it.
        c.r->cxGrid1->view()->setFocus();
        opened.clear();
        key(Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].screen, QStringLiteral("TfFakt"));
        EXPECT_EQ(opened[0].caller, QString::fromLatin1(c.caller));
        // The keys reach the screen as the number's text, compared here with the dataset value of
        // the same row.
        EXPECT_EQ(opened[0].broj, QString::number(intAt(c.r->cxGrid1, row, QString::fromLatin1(c.broj))));
        EXPECT_EQ(opened[0].oznaka, QString::number(intAt(c.r->cxGrid1, row, QString::fromLatin1(c.oznaka))));
    }
    EXPECT_TRUE(messages.isEmpty()) << str(messageTexts().join(QLatin1Char('|')));
    // The payments' context menu: the same action, the only one on the row, then
    // the grid's own. Shift+F10 opens it on the focused row and Enter opens its invoice.
    {
        // This `items` holds the menu's actions and hides the report pointer of the same name
        // inside this block.
        const QList<QAction *> items = payments->pmFakt->actions();
        ASSERT_GE(items.size(), 2);
        EXPECT_EQ(items[0], payments->aFaktura);
        EXPECT_TRUE(items[1]->isSeparator());
        ASSERT_TRUE(activate(payments));
        const int row = invoiceRowOfLine(payments->cxGrid1, QStringLiteral("Broj"), QStringLiteral("Oznaka"), 1);
        ASSERT_TRUE(payments->cxGrid1->focusViewRow(row));
        payments->cxGrid1->view()->setFocus();
        key(Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), payments->pmFakt);
        opened.clear();
        // Down highlights the first item and Return triggers it, as a keyboard user would.
        QTest::keyClick(payments->pmFakt, Qt::Key_Down); // the first item
        QTest::keyClick(payments->pmFakt, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].broj, QString::number(intAt(payments->cxGrid1, row, QStringLiteral("Broj"))));
        EXPECT_EQ(opened[0].oznaka, QString::number(intAt(payments->cxGrid1, row, QStringLiteral("Oznaka"))));
    }
    // On an empty report the screen opens without a row to go to.
    pick(items->frmOdMeseca, QStringLiteral("5"));
    pick(items->frmDoMeseca, QStringLiteral("3"));
    QTest::mouseClick(items->Button2, Qt::LeftButton);
    ASSERT_EQ(items->dataset()->recordCount(), 0);
    opened.clear();
    // The action is triggered directly, since there is no row to press F1 on. The screen still
    // opens, with empty keys.
    items->aFakture->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].broj.isEmpty());
    EXPECT_TRUE(opened[0].oznaka.isEmpty());
}

// Checks that F1 refuses an invoice of another business line or one deleted since loading, both by
// a message, and that on a group row it opens the group's first invoice.
TEST_P(ReportScreens, F1OpensOnlyADocumentOfThisLineAndAGroupRowOpensItsFirst)
{
    auto *items = show<TfIzvSpisakFaktura>();
    ReportGrid *g = items->cxGrid1;
    const QString broj = QStringLiteral("BrojFakture"), oznaka = QStringLiteral("OznakaFakture");

    // Another line's invoice: a message naming it and its line, nothing opened.
    const int retail = invoiceRowOfLine(g, broj, oznaka, 1, true);
    ASSERT_GE(retail, 0);
    ASSERT_EQ(lineOf("_Fakt", intAt(g, retail, oznaka), intAt(g, retail, broj)), 2);
    ASSERT_TRUE(g->focusViewRow(retail));
    g->view()->setFocus();
    key(Qt::Key_F1);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.last(), QStringLiteral("Faktura broj %1 (vrsta dokumenta %2) pripada poslu „Maloprodaja“, a program je "
                                              "prijavljen za posao „Veleprodaja“.\nDokument se može otvoriti posle prijave za taj posao.")
                                   .arg(intAt(g, retail, broj))
                                   .arg(intAt(g, retail, oznaka)));

    // An invoice deleted since the report was read: said so, nothing opened.
    const int wholesale = invoiceRowOfLine(g, broj, oznaka, 1);
    ASSERT_GE(wholesale, 0);
    const int o = intAt(g, wholesale, oznaka), b = intAt(g, wholesale, broj);
    // Payments, items and then the header are deleted, so the report still shows a row whose
    // invoice no longer exists.
    conn().exec(QStringLiteral("DELETE FROM _FaktUplate WHERE Oznaka = :o AND Broj = :b"), {{QStringLiteral("o"), o}, {QStringLiteral("b"), b}});
    conn().exec(QStringLiteral("DELETE FROM _FaktStav WHERE Oznaka = :o AND Broj = :b"), {{QStringLiteral("o"), o}, {QStringLiteral("b"), b}});
    conn().exec(QStringLiteral("DELETE FROM _Fakt WHERE Oznaka = :o AND Broj = :b"), {{QStringLiteral("o"), o}, {QStringLiteral("b"), b}});
    // No refresh yet, so the report still shows the deleted invoice's row.
    ASSERT_TRUE(g->focusViewRow(wholesale));
    key(Qt::Key_F1);
    EXPECT_TRUE(opened.isEmpty());
    // Messages accumulate; the second is the one for the deleted invoice.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last(), QStringLiteral("Faktura broj %1 (vrsta dokumenta %2) više ne postoji. Osvežite izveštaj (F5).").arg(b).arg(o));

    // Grouped by partner: F1 on a group row opens the group's first invoice, by its key.
    items->aRefresh->trigger();
    g->groupBy(g->columnOfField(QStringLiteral("NazivPartnera")));
    const ReportModel *m = g->model();
    QModelIndex group;
    // Takes the first top-level group whose first child row is a wholesale invoice, so F1 on that
    // group is allowed to open it.
    for (int i = 0; i < m->rowCount() && !group.isValid(); ++i) {
        const QModelIndex gi = m->index(i, 0);
        QModelIndex first = m->index(0, 0, gi);
        const int row = m->viewRowOf(first);
        if (lineOf("_Fakt", intAt(g, row, oznaka), intAt(g, row, broj)) == 1)
            group = gi;
    }
    ASSERT_TRUE(group.isValid());
    const int first = m->viewRowOf(m->index(0, 0, group));
    // The current index is the group row itself, not a detail row; the next check confirms it.
    g->view()->setCurrentIndex(group);
    ASSERT_TRUE(m->isGroup(g->view()->currentIndex()));
    key(Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].broj, QString::number(intAt(g, first, broj)));
    EXPECT_EQ(opened[0].oznaka, QString::number(intAt(g, first, oznaka)));
    // Still two messages: opening from the group row raised none.
    EXPECT_EQ(messages.size(), 2);
}

// ---------------------------------------------------------------- payments

TEST_P(ReportScreens, PaymentsFollowTheDueDateAndSumTheirAmounts)
{
    // Runs on both payment reports through their common base TcUplate: footers match their sums,
    // and the due-date edit bounds and reloads.
    for (int which = 0; which < 2; ++which) {
        TcUplate *r = which == 0 ? static_cast<TcUplate *>(show<TfUplateGrupPoPart>()) : static_cast<TcUplate *>(show<TfUplatePoStavkamaDok>());
        SCOPED_TRACE(str(r->objectName()));
        ReportGrid *g = r->cxGrid1;
        // The footer text is compared with Format::amount of the model's own sum, so footer
        // formatting and summing are checked together.
        const auto footer = [&](const char *f) { return g->model()->footerText(g->columnOfField(QString::fromLatin1(f))); };
        const auto sum = [&](const char *f) { return *g->model()->sum(g->columnOfField(QString::fromLatin1(f))); };
        EXPECT_TRUE(r->dtpDatum->lineEdit()->text().isEmpty());
        const QString all = footer("IznosFakture");
        for (const char *f : {"IznosUplate", "IznosFakture", "IznosDug"})
            EXPECT_EQ(footer(f), Format::amount(sum(f))) << f;
        // A whole date reloads at once; the due dates bound the invoices.
        typeDate(r->dtpDatum, QStringLiteral("30.06.2026"));
        // The typed date stays in the edit after the immediate reload.
        EXPECT_EQ(r->dtpDatum->lineEdit()->text(), QStringLiteral("30.06.2026"));
        const QString toJune = footer("IznosFakture");
        EXPECT_NE(toJune, all);
        // A day the month does not have, typed over the date, is never sent: the
        // edit goes back to the last date.
        typeOver(r->dtpDatum, QStringLiteral("31.02.2026"));
        messages.clear();
        leave(r->dtpDatum->lineEdit());
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("\"31.02.2026\" nije ispravan datum. Molim vas, unesite datum u polje "
                                                             "\"Na datum valute\" kao dd.mm.gggg.")});
        EXPECT_EQ(r->dtpDatum->lineEdit()->text(), QStringLiteral("30.06.2026"));
        EXPECT_EQ(footer("IznosFakture"), toJune);
        // Only the per-item report, the second one, has a DatValute column to check against the
        // bound.
        if (which == 1) {
            for (const QString &t : shown(g, QStringLiteral("DatValute")))
                EXPECT_LE(Format::parseDate(t), QDate(2026, 6, 30)) << str(t);
        }
        // Emptying the date reloads at once and brings back the unbounded total.
        typeDate(r->dtpDatum, QString());
        EXPECT_EQ(footer("IznosFakture"), all);
        EXPECT_TRUE(r->loaded());
    }
}

// Checks that a failing load reports itself in the window's label with no message box, while a
// failing currency switch ends in one message and leaves no override cursor.
TEST_P(ReportScreens, AFailedLoadSaysSoWhileTheCurrencySwitchLeavesItToTheProgram)
{
    auto *payments = show<TfUplatePoStavkamaDok>();
    auto *items = show<TfIzvSpisakFaktura>();
    // Renaming the tables makes every query that uses them fail while the windows stay open.
    conn().exec(QStringLiteral("ALTER TABLE _FaktUplate RENAME TO _FaktUplateStare"));
    conn().exec(QStringLiteral("ALTER TABLE _ValutaDatum RENAME TO _ValutaDatumStare"));
    const auto restore = [&] {
        conn().exec(QStringLiteral("ALTER TABLE _FaktUplateStare RENAME TO _FaktUplate"));
        conn().exec(QStringLiteral("ALTER TABLE _ValutaDatumStare RENAME TO _ValutaDatum"));
    };
    // The guard renames the tables back even if an ASSERT below ends the test early.
    auto back = qScopeGuard(restore);

    // A date typed: the load fails, and the window says why in place of the rows.
    ASSERT_TRUE(activate(payments));
    typeDate(payments->dtpDatum, QStringLiteral("30.06.2026"));
    EXPECT_FALSE(payments->loaded());
    EXPECT_TRUE(payments->lblGreska->text().startsWith(QStringLiteral("Izveštaj nije učitan: "))) << str(payments->lblGreska->text());
    // A failed load leaves the grid empty rather than showing stale rows.
    EXPECT_EQ(payments->cxGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(messages.isEmpty());

    // The currency switch is not a load: its failure reaches the program's handler.
    ASSERT_TRUE(activate(items));
    pick(items->frmIzvestajLookUp1, QStringLiteral("EUR"));
    QTest::mouseClick(items->Button1, Qt::LeftButton);
    EXPECT_EQ(messages.size(), 1);
    // After the failure no override cursor remains set on the application.
    EXPECT_FALSE(QApplication::overrideCursor());

    // Back again, the next load clears the message.
    back.dismiss();
    // The guard is dismissed first so the tables are not renamed a second time when it would have
    // run at scope end.
    restore();
    ASSERT_TRUE(activate(payments));
    typeDate(payments->dtpDatum, QString());
    EXPECT_TRUE(payments->loaded());
    // The next successful load hides the error label again.
    EXPECT_FALSE(payments->lblGreska->isVisible());
    EXPECT_GT(payments->cxGrid1->model()->rowCount(), 0);
}

// ---------------------------------------------------------------- the article card

TEST_P(ReportScreens, CardWalksTheRowsInTheOrderTheReportShows)
{
    auto *r = show<TfIzvGrupPoArt>();
    ReportGrid *g = r->cxGrid1;
    // Shown by name, last first: the card steps in that order.
    rg::clickTitle(g, g->columnOfField(QStringLiteral("NazivArtikla")));
    rg::clickTitle(g, g->columnOfField(QStringLiteral("NazivArtikla")));
    const QStringList names = shown(g, QStringLiteral("NazivArtikla"));
    ASSERT_GT(names.size(), 3);
    // Starts at the second shown row, so both directions can be stepped at once.
    ASSERT_TRUE(g->focusViewRow(g->model()->detailAt(1)));

    QStringList seen;
    bool ran = false;
    {
        // The handler runs when the modal card named fIzvKarticaArtikla appears, inside the F1
        // press below, and must close it.
        OnModal card(
            [&](QWidget *w) {
                auto *c = qobject_cast<TfIzvKarticaArtikla *>(w);
                ASSERT_NE(c, nullptr);
                ran = true;
                const auto check = [&](int position) {
                    SCOPED_TRACE(position);
                    const int row = g->model()->detailAt(position);
                    EXPECT_EQ(g->focusedViewRow(), row);
                    EXPECT_EQ(c->headerTexts.value(QStringLiteral("NazivArtikla"))->text(), names[position]);
                    EXPECT_EQ(c->article(), intAt(g, row, QStringLiteral("SifArt")));
                    // The card's quantities agree with the report's row.
                    EXPECT_EQ(c->lUlaz->text(), Format::plainNumber(numberAt(g, row, QStringLiteral("KolicinaUlaza"))));
                    EXPECT_EQ(c->lIzlaz->text(), Format::plainNumber(numberAt(g, row, QStringLiteral("KolicinaIzlaza"))));
                    EXPECT_EQ(c->lStanje->text(), Format::plainNumber(numberAt(g, row, QStringLiteral("Stanje"))));
                    seen << c->headerTexts.value(QStringLiteral("NazivArtikla"))->text();
                };
                // Trace: start at 1, F6 to 2, F5 twice to 0, F5 stays at 0, last, F6 stays at
                // last, first back to 0. That makes seven checks, so `seen` ends at 7.
                check(1);
                key(Qt::Key_F6);
                check(2);
                key(Qt::Key_F5);
                key(Qt::Key_F5);
                check(0);
                key(Qt::Key_F5); // not before the first
                check(0);
                c->aLast->trigger();
                check(names.size() - 1);
                key(Qt::Key_F6); // nor past the last
                check(names.size() - 1);
                c->aFirst->trigger();
                check(0);
                // The card opens on the document-list tab, where F1 offers the incoming invoices.
                EXPECT_EQ(c->PageControl3->currentWidget(), c->tsSpisakDok);
                EXPECT_EQ(c->aFakture->text(), QStringLiteral("Otvori ulazne fakture [F1]"));
                key(Qt::Key_Escape);
            },
            named(QStringLiteral("fIzvKarticaArtikla")));
        g->view()->setFocus();
        key(Qt::Key_F1);
    }
    // Confirms the handler really ran, so the checks inside it were not skipped.
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen.size(), 7);
    // Closed, the card's four grids have kept their layouts.
    for (const char *f : {"dbgUlazDBTableView1", "dbgIzlazDBTableView1", "dbgUlazRokDBTableView1", "dbgIzlazRokDBTableView1"})
        EXPECT_TRUE(QFile::exists(ReportLayoutFile(QString::fromLatin1(f)))) << f;
}

// Checks that on the article card F1 opens the receipt or invoice of the grid entered last, and
// that the lot tab's sales are those of the report's lot.
TEST_P(ReportScreens, CardOpensTheDocumentOfTheGridEnteredLast)
{
    auto *r = show<TfIzvGrupPoArtPoRokuTrajanja>();
    ReportGrid *g = r->cxGrid1;
    // A lot that gave to at least two sales, so the lot tab's second sale differs from the first tab's.
    int row = -1;
    // The chosen row has some sales but less sold than received, so the lot still has stock.
    for (int i = 0; i < r->dataset()->recordCount() && row < 0; ++i)
        if (numberAt(g, i, QStringLiteral("Izlaz")) > 0 && numberAt(g, i, QStringLiteral("Ulaz")) > numberAt(g, i, QStringLiteral("Izlaz")))
            row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(g->focusViewRow(row));
    // SourceView is set before the card is shown, so it reads the article from the report's
    // focused row.
    TfIzvKarticaArtikla c(r);
    c.SourceView = g;
    ASSERT_TRUE(showActive(&c));
    // The grid names its groups otherwise: those header texts stay empty.
    EXPECT_TRUE(c.headerTexts.value(QStringLiteral("NazivGrupe1"))->text().isEmpty());
    EXPECT_EQ(c.headerTexts.value(QStringLiteral("SifArt"))->text(), QString::number(intAt(g, row, QStringLiteral("SifArt"))));

    // The lot tab: its sales follow the focused lot.
    c.PageControl3->setCurrentWidget(c.tsIzlaziPoUlazu);
    ReportGrid *lots = c.dgUlazRok;
    ReportGrid *sales = c.dgIzlazRok;
    // Finds the lot tab's row whose receipt kind, number and item number match the report row's
    // calculation keys.
    const int lotRow = [&] {
        for (int i = 0; i < lots->dataset()->recordCount(); ++i)
            if (intAt(lots, i, QStringLiteral("Oznaka")) == intAt(g, row, QStringLiteral("OznakaKalkulacije"))
                && intAt(lots, i, QStringLiteral("Broj")) == intAt(g, row, QStringLiteral("BrojKalkulacije"))
                && intAt(lots, i, QStringLiteral("Rbr")) == intAt(g, row, QStringLiteral("RbrKalkulacije")))
                return i;
        return -1;
    }();
    ASSERT_GE(lotRow, 0);
    lots->view()->setFocus();
    ASSERT_TRUE(lots->focusViewRow(lotRow));
    // The lot's sales add up to the report's outgoing quantity for that lot.
    EXPECT_EQ(sales->model()->sum(sales->columnOfField(QStringLiteral("Kolicina")))->toDouble(),
              numberAt(g, row, QStringLiteral("Izlaz")));
    // Every sale listed for the lot is an invoice item whose calculation reference points back to
    // that same lot.
    for (int i = 0; i < sales->dataset()->recordCount(); ++i) {
        RowStore rs;
        conn().exec(QStringLiteral("SELECT KalkOznaka, KalkBroj, KalkRbr FROM _FaktStav WHERE Oznaka = :o AND Broj = :b AND Rbr = :r"),
                    {{QStringLiteral("o"), intAt(sales, i, QStringLiteral("Oznaka"))},
                     {QStringLiteral("b"), intAt(sales, i, QStringLiteral("Broj"))},
                     {QStringLiteral("r"), intAt(sales, i, QStringLiteral("Rbr"))}},
                    &rs);
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.text(0, 0) + QLatin1Char('/') + rs.text(0, 1) + QLatin1Char('/') + rs.text(0, 2),
                  QStringLiteral("%1/%2/%3").arg(intAt(g, row, QStringLiteral("OznakaKalkulacije"))).arg(intAt(g, row, QStringLiteral("BrojKalkulacije"))).arg(intAt(g, row, QStringLiteral("RbrKalkulacije"))));
    }

    // F1 from each grid: the receipt or invoice of that grid's focused row.
    const struct {
        ReportGrid *grid;
        int rowToFocus;
        const char *screen, *caption;
    } cases[] = {{c.dgUlazRok, lotRow, "TfKalkul", "Otvori ulazne fakture [F1]"},
                 {c.dgIzlazRok, sales->dataset()->recordCount() - 1, "TfFakt", "Otvori izlazne fakture [F1]"},
                 {c.dbgIzlaz, 0, "TfFakt", "Otvori izlazne fakture [F1]"},
                 {c.dbgUlaz, 0, "TfKalkul", "Otvori ulazne fakture [F1]"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(str(k.grid->objectName()));
        ASSERT_TRUE(activate(&c)); // back from the screen opened before
        // The tab holding the grid is brought forward first, so the grid can take the focus.
        c.PageControl3->setCurrentWidget(k.grid == c.dbgUlaz || k.grid == c.dbgIzlaz ? c.tsSpisakDok : c.tsIzlaziPoUlazu);
        k.grid->view()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(k.grid->focusViewRow(k.rowToFocus));
        // The caption is checked after the focus moves, so it follows the grid entered last.
        EXPECT_EQ(c.aFakture->text(), QString::fromLatin1(k.caption));
        opened.clear();
        key(Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].screen, QString::fromLatin1(k.screen));
        EXPECT_EQ(opened[0].caller, QStringLiteral("fIzvKarticaArtikla"));
        // The keys handed over must be those of the row focused in that grid.
        EXPECT_EQ(opened[0].broj, QString::number(intAt(k.grid, k.rowToFocus, QStringLiteral("Broj"))));
        EXPECT_EQ(opened[0].oznaka, QString::number(intAt(k.grid, k.rowToFocus, QStringLiteral("Oznaka"))));
    }
    c.close();
}

// Checks that the card's export writes the list of the side that has the focus, with that side's
// columns, and reads the written workbook back to verify it.
TEST_P(ReportScreens, CardExportsTheListOfItsSide)
{
    QTemporaryDir dir;
    QString written;
    // The opener only records the written path and opens nothing.
    SetSpreadsheetOpener([&](const QString &path) {
        written = path;
        return true;
    });
    int asked = 0;
    // Each export asks for a new name, kartica1.xlsx and then kartica2.xlsx, so the second export
    // does not overwrite the first.
    SetReportSaveDialog([&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("kartica%1.xlsx").arg(++asked)); });
    // Puts back an opener that does nothing and an empty save dialog, even if an ASSERT ends the
    // test early.
    const auto restore = qScopeGuard([] {
        SetSpreadsheetOpener([](const QString &) { return true; });
        SetReportSaveDialog({});
    });
    auto *r = show<TfIzvGrupPoArt>();
    ASSERT_TRUE(r->cxGrid1->focusViewRow(0));
    TfIzvKarticaArtikla c(r);
    c.SourceView = r->cxGrid1;
    ASSERT_TRUE(showActive(&c));
    // Runs Python with openpyxl on the workbook and prints [max_row, [first row's values]] as
    // JSON, read back as a QJsonArray.
    const auto firstRow = [](const QString &path) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                "print(json.dumps([ws.max_row,[c.value for c in ws[1]]]))"),
                 path});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    };
    // The side with the focus decides which list the one shared export action writes.
    for (ReportGrid *side : {c.dbgUlaz, c.dbgIzlaz}) {
        SCOPED_TRACE(str(side->objectName()));
        side->view()->setFocus();
        QApplication::processEvents();
        c.aExcel->trigger();
        ASSERT_FALSE(written.isEmpty());
        const QJsonArray out = firstRow(written);
        QStringList titles;
        for (const QJsonValue &v : out.at(1).toArray())
            titles << v.toString();
        EXPECT_EQ(titles.first(), QStringLiteral("Rbr"));
        // The currency value column belongs only to the incoming side, and PVrednost only to the
        // outgoing side.
        EXPECT_EQ(titles.contains(QStringLiteral("Dev. vrednost")), side == c.dbgUlaz);
        EXPECT_EQ(titles.contains(QStringLiteral("PVrednost")), side == c.dbgIzlaz);
        // The titles, each row, and the footer.
        EXPECT_EQ(out.at(0).toInt(), side->dataset()->recordCount() + 2);
    }
    c.close();
}

// TEST_P tests run only once instantiated; this macro is given the fixture for that.
VENDROLIS_BOTH_ENGINES(ReportScreens);

// ---------------------------------------------------------------- an empty company

class EmptyReports : public ScreenTest {};

// Checks that the card opened from an empty report shows article 0 with zero quantities and empty
// lists, and that F6 does not move.
TEST_P(EmptyReports, CardFromAnEmptyReportShowsArticleZero)
{
    TfIzvGrupPoArtPoUlKol r;
    ASSERT_TRUE(showActive(&r));
    ASSERT_EQ(r.dataset()->recordCount(), 0);
    bool ran = false;
    {
        OnModal card([&](QWidget *w) {
            auto *c = qobject_cast<TfIzvKarticaArtikla *>(w);
            ASSERT_NE(c, nullptr);
            ran = true;
            // With no focused row there is no article, so the card uses 0.
            EXPECT_EQ(c->article(), 0);
            for (QLabel *l : {c->lUlaz, c->lIzlaz, c->lStanje})
                EXPECT_EQ(l->text(), QStringLiteral("0"));
            EXPECT_EQ(c->dbgUlaz->dataset()->recordCount(), 0);
            EXPECT_EQ(c->dbgIzlaz->dataset()->recordCount(), 0);
            // There is no row to step to, so the article stays 0.
            key(Qt::Key_F6);
            EXPECT_EQ(c->article(), 0);
            // Closes the modal card so the trigger below returns.
            c->reject();
        });
        r.aKarticaArtikla->trigger();
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(messageTexts().isEmpty());
    r.close();
}

VENDROLIS_ONE_ENGINE(EmptyReports);

} // namespace
