// The grid frame on a real catalogue screen: title clicks that sort, the search
// bar, the column filter, the status panels, the wheel and the export.
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"
#include "framework/SpreadsheetExport.h"
#include "framework/c_Data.h"
#include "data/Global.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QWheelEvent>


namespace {

// Each test starts with the Region1 catalogue form open over eleven inserted regions. The f and ds
// pointers give the tests access to its grid frame and dataset.
class GridFrame : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // When the base set-up failed or skipped, the fixture returns at once. No rows are
        // inserted and no form is created, and TearDown copes with the null form.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Each row serves a case. The two "Banat" rows (2 and 11) tie on the name. "abeceda" and
        // "Abrašević" test case-insensitivity and non-ASCII text, and "O'Neil" tests the
        // apostrophe. "100% pamuk" against "1000 pamuka" shows whether % is taken literally.
        const QList<QPair<int, QString>> rows = {
            {1, QStringLiteral("Srem")},        {2, QStringLiteral("Banat")},       {3, QStringLiteral("Okanjsko")},
            {4, QStringLiteral("Kanal")},       {5, QStringLiteral("abeceda")},     {6, QStringLiteral("Abrašević")},
            {7, QStringLiteral("O'Neil")},      {8, QStringLiteral("100% pamuk")},  {9, QStringLiteral("1000 pamuka")},
            {10, QStringLiteral("Subaba")},     {11, QStringLiteral("Banat")},
        };
        for (const auto &r : rows)
            conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                        {{QStringLiteral("s"), r.first}, {QStringLiteral("n"), r.second}});
        // The form is created only after the inserts, so the dataset it opens already holds all
        // eleven rows.
        form = std::make_unique<TfRegion1>();
        showActive(form.get());
        f = form->frmMain;
        // ds is the dataset from the global data module, not from the form, so it stays valid when
        // a test closes and recreates the form. f must be refreshed after any recreation.
        ds = dmPodaci->adsRegion1;
    }
    void TearDown() override
    {
        // The form is closed before it is destroyed. It is null when SetUp returned early.
        if (form)
            form->close();
        form.reset();
        ScreenTest::TearDown();
    }

    // As the tests use them, panel 1 is the record counter, 2 the search field and text, 3 the
    // sort, and 4 the filter expression.
    QString panel(int i) const { return f->panelText(i); }
    // The form's filter button, pressed with the mouse.
    void pressFilterButton()
    {
        QTest::mouseClick(form->filterButton, Qt::LeftButton);
        // Delivers queued events, so the click's effects are in place before the test asserts on
        // them.
        QApplication::processEvents();
    }

    std::unique_ptr<TfRegion1> form;
    TfrmGrid *f = nullptr;
    Dataset *ds = nullptr;
    HangGuard guard;
};

// A plain title click on Naziv gives DESC first, then toggles. After each click the row with code
// 4 stays current. In descending order "Subaba" comes first, and "100% pamuk" comes last because
// digits sort before letters.
TEST_P(GridFrame, TitleClicksFlipTheDirectionAndKeepTheCurrentRow)
{
    ASSERT_TRUE(ds->isActive());
    ASSERT_TRUE(ds->locate(QStringLiteral("Sifra"), 4));
    const char *expected[] = {"Naziv DESC", "Naziv ASC", "Naziv DESC"};
    for (const char *sort : expected) {
        clickTitle(f, QStringLiteral("Naziv"));
        EXPECT_EQ(ds->sort(), QLatin1String(sort));
        EXPECT_EQ(panel(3), QStringLiteral("Sort: ") + QLatin1String(sort));
        EXPECT_EQ(current(ds, QStringLiteral("Sifra")), QStringLiteral("4")) << "the row before the click stays current";
    }
    const QStringList names = columnValues(ds, QStringLiteral("Naziv"));
    EXPECT_EQ(names.first(), QStringLiteral("Subaba"));
    EXPECT_EQ(names.last(), QStringLiteral("100% pamuk"));
    EXPECT_EQ(messageTexts(), QStringList());
}

TEST_P(GridFrame, ShiftClicksBuildAMultiColumnOrder)
{
    // Shift before any plain click: nothing to add to, the order stays.
    const QString before = ds->sort();
    const QStringList orderBefore = columnValues(ds, QStringLiteral("Sifra"));
    const QString panelBefore = panel(3);
    // A shift-click before any plain click has no order to extend. The sort, the row order and the
    // panel text must all stay as they were.
    clickTitle(f, QStringLiteral("Naziv"), Qt::ShiftModifier);
    EXPECT_EQ(ds->sort(), before);
    EXPECT_EQ(columnValues(ds, QStringLiteral("Sifra")), orderBefore);
    EXPECT_EQ(panel(3), panelBefore);

    clickTitle(f, QStringLiteral("Naziv"));
    clickTitle(f, QStringLiteral("Sifra"), Qt::ShiftModifier);
    // A plain click sets Naziv DESC, then a shift-click on Sifra appends Sifra ASC as the second
    // key.
    EXPECT_EQ(panel(3), QStringLiteral("Sort: Naziv DESC, Sifra ASC"));
    // The two "Banat" rows tie on the name and follow the code upwards.
    QStringList codes = columnValues(ds, QStringLiteral("Sifra"));
    // Codes are compared as text values from the column, so this checks that row 2 comes before
    // row 11 within the "Banat" tie.
    EXPECT_LT(codes.indexOf(QStringLiteral("2")), codes.indexOf(QStringLiteral("11")));
    EXPECT_EQ(columnValues(ds, QStringLiteral("Naziv")).first(), QStringLiteral("Subaba"));

    clickTitle(f, QStringLiteral("Naziv"), Qt::ShiftModifier);
    // A shift-click on a column already in the order flips only its direction and keeps Sifra as
    // the second key.
    EXPECT_EQ(panel(3), QStringLiteral("Sort: Naziv ASC, Sifra ASC"));
    EXPECT_EQ(columnValues(ds, QStringLiteral("Naziv")).first(), QStringLiteral("100% pamuk"));
    codes = columnValues(ds, QStringLiteral("Sifra"));
    // In ascending name order, the two "Banat" rows sit next to each other, with 11 directly after
    // 2.
    EXPECT_EQ(codes.indexOf(QStringLiteral("11")), codes.indexOf(QStringLiteral("2")) + 1);
}

// What cannot depend on the database: title colours, the counter, cursors, the wheel.
class GridFrameGui : public GridFrame {};

// GridFrameGui adds nothing to GridFrame; it exists so these tests can be instantiated on their
// own. The title shows four states: search is red, multi-search yellowish, filter black and
// multi-filter green, all bold. An inactive title has no foreground colour at all.
TEST_P(GridFrameGui, TitleDecorationsTellTheStatesApart)
{
    const int naziv = columnOf(f, QStringLiteral("Naziv")), sifra = columnOf(f, QStringLiteral("Sifra"));
    auto color = [&](int c) { return f->model()->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(); };
    auto bold = [&](int c) { return f->model()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(); };

    clickTitle(f, QStringLiteral("Naziv"));
    const QColor search = color(naziv);
    EXPECT_EQ(search, QColor(Qt::red));
    EXPECT_TRUE(bold(naziv));
    EXPECT_TRUE(f->Panel1->isVisible());
    EXPECT_TRUE(f->edPretraga->hasFocus());
    EXPECT_EQ(f->TntLabel1->text(), QStringLiteral("Naziv"));

    // A plain click in search mode moves the red title; the old one goes plain.
    clickTitle(f, QStringLiteral("Sifra"));
    EXPECT_EQ(color(sifra), QColor(Qt::red));
    // An invalid colour means the header returns no foreground for that column, so it falls back
    // to the default look.
    EXPECT_FALSE(color(naziv).isValid());
    EXPECT_FALSE(bold(naziv));

    clickTitle(f, QStringLiteral("Naziv"), Qt::ShiftModifier);
    const QColor multiSearch = color(naziv);
    EXPECT_TRUE(bold(naziv));

    pressFilterButton();
    ASSERT_TRUE(f->FilterMode);
    clickTitle(f, QStringLiteral("Naziv"));
    const QColor filter = color(naziv);
    EXPECT_TRUE(bold(naziv));
    clickTitle(f, QStringLiteral("Sifra"), Qt::ShiftModifier);
    const QColor multiFilter = color(sifra);
    EXPECT_TRUE(bold(sifra));

    // All four colours must be valid and pairwise different, so no two states look alike.
    const QList<QColor> states{search, multiSearch, filter, multiFilter};
    for (int i = 0; i < states.size(); ++i) {
        EXPECT_TRUE(states[i].isValid()) << "state " << i;
        for (int j = i + 1; j < states.size(); ++j)
            EXPECT_NE(states[i], states[j]) << "states " << i << " and " << j << " look the same";
    }
    EXPECT_EQ(filter, QColor(Qt::black));
    EXPECT_EQ(multiFilter.green() > multiFilter.red() && multiFilter.green() > multiFilter.blue(), true) << "green";
    // These thresholds define "yellow" loosely: strong red and green, weak blue.
    EXPECT_TRUE(multiSearch.red() > 150 && multiSearch.green() > 120 && multiSearch.blue() < 80) << "yellow";
}

// Two clicks on Sifra leave the rows in ascending code order. The following Naziv click switches
// to search on Naziv and sorts it DESC.
TEST_P(GridFrame, IncrementalSearchFindsByStartOrAnywhereAndChangesNothingElse)
{
    clickTitle(f, QStringLiteral("Sifra"));
    clickTitle(f, QStringLiteral("Sifra")); // ascending by code
    clickTitle(f, QStringLiteral("Naziv"));
    ASSERT_TRUE(f->edPretraga->hasFocus());
    const QString sort = ds->sort();
    ASSERT_EQ(sort, QStringLiteral("Naziv DESC"));

    type(f->edPretraga, QStringLiteral("ka"));
    // In search mode, "ka" moves to the first row whose name starts with ka, ignoring case. Here
    // that is "Kanal".
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Kanal")) << "begins with ka, in any case";
    EXPECT_TRUE(f->Found);
    EXPECT_EQ(panel(1), QStringLiteral("Slog: %1 od 11").arg(ds->recNo()));
    EXPECT_EQ(panel(2), QStringLiteral("Polje: Naziv= ka"));

    QTest::mouseClick(f->cbPretPoDeluReci, Qt::LeftButton);
    // With partial-word search on, the search text gets a leading %. In descending order
    // "Okanjsko" comes before "Kanal", so it is the first name that contains ka.
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Okanjsko")) << "contains ka, first in the order";
    EXPECT_EQ(f->SearchText, QStringLiteral("%ka"));

    // An empty box leaves the row where it is.
    clearByKeys(f->edPretraga);
    // Clearing the box keeps the current row but resets Found.
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Okanjsko"));
    EXPECT_FALSE(f->Found);

    // Text that no row has: no move, nothing found.
    type(f->edPretraga, QStringLiteral("zzz"));
    // Text that no row contains leaves the current row where it is and Found false.
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Okanjsko"));
    EXPECT_FALSE(f->Found);

    clearByKeys(f->edPretraga);
    type(f->edPretraga, QStringLiteral("o'n"));
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("O'Neil"));
    clearByKeys(f->edPretraga);
    // A search text with a non-ASCII letter must still find its row.
    type(f->edPretraga, QStringLiteral("šev"));
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Abrašević"));

    // Search only moves the current row. The sort, the filter, the row count, the filter mode and
    // panel 4 are all left as they were.
    EXPECT_EQ(ds->sort(), sort);
    EXPECT_FALSE(ds->isFiltered());
    EXPECT_EQ(ds->recordCount(), 11);
    EXPECT_FALSE(f->FilterMode);
    EXPECT_EQ(panel(4), QString());
    EXPECT_EQ(messageTexts(), QStringList());
}

// One filter scenario: whether partial-word matching is on, panel 4's text after typing "ab" for
// Naziv with the rows left, and panel 4's text after also typing 5 for Sifra.
struct FilterCase {
    bool anywhere;
    const char *afterName;   // panel 4 after typing ab for Naziv
    int rowsAfterName;
    const char *afterCode;   // and 5 for Sifra
};

TEST_P(GridFrame, FilterExpressionsForTextAndNumberColumns)
{
    // A word-start filter on "ab" keeps "abeceda" and "Abrašević" (2 rows). A filter anywhere in
    // the name also keeps "Subaba" (3 rows). The number column adds an unquoted equality with AND,
    // which leaves only "abeceda".
    const FilterCase cases[] = {
        {false, "Naziv LIKE 'ab%'", 2, "Naziv LIKE 'ab%' AND Sifra=5"},
        {true, "Naziv LIKE '%ab%'", 3, "Naziv LIKE '%ab%' AND Sifra=5"},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.anywhere ? "partial word" : "word start");
        // Every case on a fresh screen.
        form->close();
        // The form is recreated so the partial-word checkbox and the filter from the previous case
        // do not carry over. ds needs no refresh because it comes from the data module.
        form = std::make_unique<TfRegion1>();
        showActive(form.get());
        f = form->frmMain;

        clickTitle(f, QStringLiteral("Naziv"));
        if (c.anywhere)
            QTest::mouseClick(f->cbPretPoDeluReci, Qt::LeftButton);
        pressFilterButton();
        ASSERT_TRUE(f->FilterMode);
        // In filter mode, the form's filter button switches its default action to removing the
        // filter.
        EXPECT_EQ(form->filterButton->defaultAction(), form->aSkiniFilter);
        QTest::mouseClick(f->edPretraga, Qt::LeftButton);
        type(f->edPretraga, QStringLiteral("ab"));
        EXPECT_EQ(panel(4), QLatin1String(c.afterName));
        EXPECT_EQ(ds->recordCount(), c.rowsAfterName);
        for (const QString &n : columnValues(ds, QStringLiteral("Naziv")))
            EXPECT_TRUE(c.anywhere ? n.contains(QLatin1String("ab"), Qt::CaseInsensitive)
                                   : n.startsWith(QLatin1String("ab"), Qt::CaseInsensitive))
                << n.toStdString();

        clickTitle(f, QStringLiteral("Sifra"));
        EXPECT_TRUE(f->edPretraga->hasFocus());
        // Each column keeps its own filter value, so switching to Sifra shows an empty box.
        // Switching back to Naziv shows "ab" again.
        EXPECT_EQ(f->edPretraga->text(), QString()) << "no value for Sifra yet";
        type(f->edPretraga, QStringLiteral("5"));
        EXPECT_EQ(panel(4), QLatin1String(c.afterCode));
        EXPECT_EQ(columnValues(ds, QStringLiteral("Naziv")), QStringList{QStringLiteral("abeceda")});

        // Back on Naziv the box shows its value again.
        clickTitle(f, QStringLiteral("Naziv"));
        EXPECT_EQ(f->edPretraga->text(), QStringLiteral("ab"));
        EXPECT_EQ(messageTexts(), QStringList());
    }
}

TEST_P(GridFrame, ClearingFilterColumnsDropsTheirConditions)
{
    clickTitle(f, QStringLiteral("Naziv"));
    pressFilterButton();
    QTest::mouseClick(f->edPretraga, Qt::LeftButton);
    type(f->edPretraga, QStringLiteral("ab"));
    clickTitle(f, QStringLiteral("Sifra"));
    type(f->edPretraga, QStringLiteral("10"));
    EXPECT_EQ(panel(4), QStringLiteral("Naziv LIKE 'ab%' AND Sifra=10"));
    // Region 10 is "Subaba", which does not start with ab, so the two conditions together match
    // nothing.
    EXPECT_EQ(ds->recordCount(), 0) << "Subaba does not begin with ab";

    clickTitle(f, QStringLiteral("Naziv"));
    clearByKeys(f->edPretraga);
    // Emptying one column's box removes only that column's condition. Emptying the last one
    // removes the filter altogether.
    EXPECT_EQ(panel(4), QStringLiteral("Sifra=10"));
    EXPECT_EQ(columnValues(ds, QStringLiteral("Naziv")), QStringList{QStringLiteral("Subaba")});

    clickTitle(f, QStringLiteral("Sifra"));
    EXPECT_EQ(f->edPretraga->text(), QStringLiteral("10"));
    clearByKeys(f->edPretraga);
    EXPECT_EQ(panel(4), QString());
    EXPECT_EQ(ds->recordCount(), 11);
    EXPECT_FALSE(ds->isFiltered());
}

TEST_P(GridFrame, F11InTheFrameRemovesTheFilter)
{
    clickTitle(f, QStringLiteral("Naziv"));
    pressFilterButton();
    QTest::mouseClick(f->edPretraga, Qt::LeftButton);
    type(f->edPretraga, QStringLiteral("b"));
    // 'b%' matches the two "Banat" rows, codes 2 and 11.
    ASSERT_EQ(ds->recordCount(), 2);
    f->dbGrid->setFocus();
    // F11, pressed with the grid focused, clears the filter, panel 4 and FilterText.
    key(Qt::Key_F11);
    EXPECT_EQ(ds->recordCount(), 11);
    EXPECT_FALSE(ds->isFiltered());
    EXPECT_EQ(panel(4), QString());
    EXPECT_EQ(f->FilterText, QString());
}

TEST_P(GridFrame, AfterHidingTheSearchBarTheFilterActionWaitsForATitle)
{
    clickTitle(f, QStringLiteral("Naziv"));
    pressFilterButton();
    QTest::mouseClick(f->edPretraga, Qt::LeftButton);
    type(f->edPretraga, QStringLiteral("b"));
    ASSERT_EQ(ds->recordCount(), 2);
    // After one press sets the filter, the next press removes it, and the button's default action
    // switches back to setting the filter.
    pressFilterButton(); // now "Skini filter"
    ASSERT_EQ(ds->recordCount(), 11);
    EXPECT_EQ(form->filterButton->defaultAction(), form->aPostaviFilter);

    QTest::mouseClick(f->Button1, Qt::LeftButton); // "Isključi pretragu"
    EXPECT_FALSE(f->Panel1->isVisible());
    pressFilterButton();
    // With the search bar hidden and no active title, neither the filter button nor F12 may filter
    // anything.
    EXPECT_EQ(ds->recordCount(), 11) << "the filter action did something without a title";
    EXPECT_EQ(panel(4), QString());
    f->dbGrid->setFocus();
    key(Qt::Key_F12);
    EXPECT_EQ(ds->recordCount(), 11);

    clickTitle(f, QStringLiteral("Naziv"));
    EXPECT_TRUE(f->Panel1->isVisible());
    EXPECT_EQ(f->edPretraga->text(), QStringLiteral("b"));
    pressFilterButton();
    // Whether the first press sets the filter or just switches the action is not pinned down. A
    // second press is made only when the action still reads "set filter", so the filter ends up
    // applied either way.
    if (form->filterButton->defaultAction() == form->aPostaviFilter)
        pressFilterButton();
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(panel(4), QStringLiteral("Naziv LIKE 'b%'"));
}

// Each case types into an emptied box under a word-start filter. The apostrophe must not break the
// expression, and "100%" must not match "1000 pamuka". A lone "%" asks for names starting with a
// percent sign, of which there are none.
TEST_P(GridFrame, ApostropheAndPercentInAFilterAreMatchedLiterally)
{
    const struct {
        const char *typed;
        QStringList rows;
    } cases[] = {
        {"O'", {QStringLiteral("O'Neil")}},
        {"100%", {QStringLiteral("100% pamuk")}},
        {"%", {}},
    };
    clickTitle(f, QStringLiteral("Naziv"));
    pressFilterButton();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(f->edPretraga, Qt::LeftButton);
        clearByKeys(f->edPretraga);
        type(f->edPretraga, QString::fromLatin1(c.typed));
        EXPECT_EQ(columnValues(ds, QStringLiteral("Naziv")), c.rows);
    }
    // The test requires that no message appears for any of these values.
    EXPECT_EQ(messageTexts(), QStringList()) << "a filter value is no syntax error";
}

TEST_P(GridFrameGui, RecordCounterFollowsTheKeys)
{
    f->dbGrid->setFocus();
    EXPECT_EQ(panel(1), QStringLiteral("Slog: 1 od 11"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // Rows follow code order here, so two Down keys from the first row land on record 3 with code
    // 3.
    EXPECT_EQ(panel(1), QStringLiteral("Slog: 3 od 11"));
    EXPECT_EQ(current(ds, QStringLiteral("Sifra")), QStringLiteral("3"));
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(panel(1), QStringLiteral("Slog: 11 od 11"));
    form->aFirst->trigger();
    QApplication::processEvents();
    EXPECT_EQ(panel(1), QStringLiteral("Slog: 1 od 11"));
}

TEST_P(GridFrameGui, HandCursorOverTitlesOnly)
{
    QHeaderView *h = f->dbGrid->horizontalHeader();
    QTest::mouseMove(h->viewport(), QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    // Hovering over a title shows a pointing hand, while the cells keep the arrow.
    EXPECT_EQ(h->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(f->dbGrid->viewport(), QPoint(20, 10));
    EXPECT_EQ(f->dbGrid->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_P(GridFrameGui, WheelScrollsTheViewButNotTheCurrentRow)
{
    // Adds codes 12 through 300, making 300 rows in all. The aRefresh trigger is needed for the
    // open dataset to load the new rows.
    for (int i = 12; i <= 300; ++i)
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                    {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Red %1").arg(i)}});
    form->aRefresh->trigger();
    ASSERT_EQ(ds->recordCount(), 300);
    form->aFirst->trigger();
    QApplication::processEvents();
    QScrollBar *bar = f->dbGrid->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QWidget *vp = f->dbGrid->viewport();
    const QPoint at(vp->width() / 2, vp->height() / 2);
    for (int i = 0; i < 3; ++i) {
        // An angle delta of -120 is one standard wheel notch downwards. Three notches must scroll
        // the view but leave record 1 current.
        QWheelEvent wheel(at, vp->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &wheel);
    }
    QApplication::processEvents();
    EXPECT_GT(bar->value(), 0) << "the view did not scroll";
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(panel(1), QStringLiteral("Slog: 1 od 300"));
}

TEST_P(GridFrame, ExportWritesASheetNamedAfterTheCompany)
{
    CompanyName = QStringLiteral("Trgovina Ćirić");
    QString written;
    // The opener is replaced by a capture, so no spreadsheet program starts, and the written path
    // is recorded.
    SetSpreadsheetOpener([&](const QString &path) {
        written = path;
        return true;
    });
    form->aExcelData->trigger();
    // The opener is reset before any ASSERT, so an early return cannot leave the lambda installed
    // with a reference to the local variable "written".
    SetSpreadsheetOpener({});
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Tabela je snimljena u datoteku:\n") + written});
    QProcess p;
    // openpyxl reads the saved workbook back. ensure_ascii=False keeps the "Ć" in the sheet name
    // as is in the JSON output.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys,openpyxl\nwb=openpyxl.load_workbook(sys.argv[1])\n"
                            "print(json.dumps({'sheets':wb.sheetnames,'rows':wb[wb.sheetnames[0]].max_row},ensure_ascii=False))"),
             written});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(o.value(QStringLiteral("sheets")).toArray().at(0).toString(), QStringLiteral("Trgovina Ćirić"));
    // The company name becomes the first sheet's name. That sheet holds 12 rows: the title row
    // plus one per region.
    EXPECT_EQ(o.value(QStringLiteral("rows")).toInt(), 12) << "a title row and eleven regions";
    QFile::remove(written);
}

TEST_P(GridFrame, ColumnOfAnUnfilterableTypeSaysSo)
{
    form->close();
    auto vrdok = std::make_unique<TfVrDok>();
    showActive(vrdok.get());
    TfrmGrid *g = vrdok->frmMain;
    clickTitle(g, QStringLiteral("Naziv"));
    QTest::mouseClick(vrdok->filterButton, Qt::LeftButton);
    ASSERT_TRUE(g->FilterMode);
    clickTitle(g, QStringLiteral("Ulaz"));
    ASSERT_EQ(messages.size(), 1);
    // In filter mode, clicking the Ulaz title raises exactly one System message, and the
    // document-type dataset keeps its 2 rows.
    EXPECT_EQ(messages[0].kind, QStringLiteral("System"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Filter"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Na ovom polju se ne može postaviti filter"));
    EXPECT_EQ(dmPodaci->adsVrDok->recordCount(), 2);
    vrdok->close();
}

// A browse form over a dataset with a column computed on the client.
class CalculatedForm : public TcData {
public:
    // Columns and the calculated field are set up before FormCreate runs. An empty caption is
    // passed for Naziv.
    explicit CalculatedForm(Connection *c)
    {
        setObjectName(QStringLiteral("fRacunato"));
        data.setConnection(c);
        data.setCommandText(QStringLiteral("select * from _Region1"));
        data.setIndexFieldNames(QStringLiteral("Sifra"));
        data.addCalculatedField(QStringLiteral("Duzina"), FieldType::Integer, [](const Dataset &d, int row) {
            // Duzina is the length of the row's Naziv in characters, so "Srem" gives 4. It is
            // computed on the client and has no column in the table.
            return QVariant(d.store().text(row, d.fieldIndex(QStringLiteral("Naziv"))).size());
        });
        frmMain->setDataset(&data);
        frmMain->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 60},
                             {QStringLiteral("Naziv"), QString(), 200},
                             {QStringLiteral("Duzina"), QStringLiteral("Dužina"), 60}});
        FormCreate();
    }
    void FormShow() override
    {
        // The dataset is opened before the base FormShow, so it is already active when that runs.
        data.open();
        TcData::FormShow();
    }
    Dataset data;
};

TEST_P(GridFrame, TitleOfACalculatedColumnWarnsAndSearchesNothing)
{
    form->close();
    // The form lives on the stack and is closed at the end of the test.
    CalculatedForm calc(&dmPodaci->acConnect);
    showActive(&calc);
    TfrmGrid *g = calc.frmMain;
    ASSERT_TRUE(calc.data.isActive());
    clickTitle(g, QStringLiteral("Naziv"));
    ASSERT_TRUE(g->SearchActive);
    const QString sort = calc.data.sort();
    clickTitle(g, QStringLiteral("Duzina"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Po ovom polju se ne može vršiti pretraga !"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Upozorenje"));
    // Clicking the calculated column's title warns, turns search off and leaves the sort
    // unchanged.
    EXPECT_FALSE(g->SearchActive);
    EXPECT_EQ(calc.data.sort(), sort);
    calc.close();
}

// GridFrame runs under both engines, while GridFrameGui's tests are instantiated only through the
// GUI-only macro.
VENDROLIS_BOTH_ENGINES(GridFrame);
VENDROLIS_GUI_ONLY(GridFrameGui);

} // namespace
