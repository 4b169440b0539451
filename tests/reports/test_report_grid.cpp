// The report grid over the demo company's invoice items: grouping by dragging
// titles, group and footer sums against the database's own sums, the layout file,
// the options pane, loss rows, refresh, search and keys.
#include "ReportFixture.h"

#include "data/Collation.h"
#include "data/Format.h"
#include "data/IniFile.h"
#include "data/RowStore.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTextStream>
#include <map>

using namespace rg;

namespace {

// Where collect puts failing log messages; null outside a test, so collect then only passes
// messages on.
QStringList *complaints = nullptr;
// The handler replaced by collect; messages that are not collected go to it.
QtMessageHandler previousHandler = nullptr;

// Catches every message of warning level or above that contains "FAIL", as the model tester logs
// in Warning mode; all other messages go on to the previous handler.
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (complaints && type != QtDebugMsg && msg.contains(QLatin1String("FAIL")))
        complaints->append(msg);
    else if (previousHandler)
        previousHandler(type, ctx, msg);
}

std::string str(const QString &s)
{
    return s.toStdString();
}

class ReportGridTest : public ScreenTest {
protected:
    void SetUp() override
    {
        demo = true;
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The list is set before the handler is installed, so no caught message finds complaints
        // null.
        complaints = &checkerFailures;
        previousHandler = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        // The report is destroyed while collect is still installed, so what its destruction logs
        // is still checked.
        report.reset();
        qInstallMessageHandler(previousHandler);
        complaints = nullptr;
        ScreenTest::TearDown();
    }

    // Makes the default report unless the test already built one, for example with other SQL, then
    // shows it. EXPECT rather than ASSERT lets the caller go on and report more.
    TestReport &open()
    {
        if (!report)
            report = std::make_unique<TestReport>();
        EXPECT_TRUE(showActive(report.get()));
        return *report;
    }
    ReportGrid *grid() { return report->cxGrid1; }
    ReportModel *model() { return report->cxGrid1->model(); }
    int col(const char *field) { return model()->columnOfField(QString::fromLatin1(field)); }

    // Exact totals in cents, from the database.
    std::map<QString, std::pair<qint64, qint64>> sqlSumsBy(const QString &groupExpr)
    {
        RowStore rs;
        conn().exec(QStringLiteral("SELECT %1 AS G, SUM(CAST(ROUND(s.Kolicina * 100) AS INTEGER)) AS K, "
                                   "SUM(CAST(ROUND(s.Rabat * 100) AS INTEGER)) AS R "
                                   "FROM _FaktStav s JOIN _Fakt f ON f.Oznaka = s.Oznaka AND f.Broj = s.Broj "
                                   "JOIN _Partner p ON p.Sifra = f.Partner JOIN _Artikli a ON a.Sifra = s.SifArt GROUP BY %1")
                        .arg(groupExpr),
                    {}, &rs);
        // Keyed by the group value as text; a constant groupExpr such as "1" gives one entry with
        // the grand totals.
        std::map<QString, std::pair<qint64, qint64>> out;
        for (int r = 0; r < rs.rowCount(); ++r)
            out[rs.text(r, 0)] = {rs.integer(r, 1), rs.integer(r, 2)};
        return out;
    }
    // Cents from a model sum, such as 12.3 giving 1230. A missing sum becomes the smallest qint64,
    // which no real total equals, so an absent sum fails the comparison.
    static qint64 cents(const std::optional<Decimal> &d)
    {
        return d ? d->rescaled(2).units() : std::numeric_limits<qint64>::min();
    }

    std::unique_ptr<TestReport> report;
    QStringList checkerFailures;
};

TEST_P(ReportGridTest, DraggingTitlesGroupsInLevelsWithSumsThatAgreeWithTheDatabase)
{
    open();
    // The tester checks the model's signals and structure for the whole test; in Warning mode it
    // logs, and collect turns those logs into checkerFailures, checked at the end.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const int items = report->ads.recordCount();
    // More than 20 items, so the groups hold several rows each.
    ASSERT_GT(items, 20);
    EXPECT_EQ(model()->rowCount(), items);

    dragTitleToPanel(grid(), col("NazivPartnera"));
    ASSERT_EQ(grid()->grouping().size(), 1);
    EXPECT_EQ(grid()->grouping()[0].column, col("NazivPartnera"));
    EXPECT_TRUE(grid()->header()->isSectionHidden(col("NazivPartnera"))); // the grouped title leaves the header
    ASSERT_EQ(grid()->groupPanel()->chips().size(), 1);
    EXPECT_TRUE(grid()->groupPanel()->chips()[0]->text().startsWith(QStringLiteral("Naziv partnera")));

    const auto byPartner = sqlSumsBy(QStringLiteral("p.Naziv"));
    // One group for each distinct partner name in the database.
    ASSERT_EQ(model()->rowCount(), int(byPartner.size()));
    QString previous;
    int detail = 0;
    for (int r = 0; r < model()->rowCount(); ++r) {
        const QModelIndex g = model()->index(r, 0);
        ASSERT_TRUE(model()->isGroup(g));
        const QString value = model()->groupValueText(g);
        if (r > 0) {
            // Strictly less under the collation: groups run in ascending order with no name twice.
            EXPECT_LT(Collation::compare(previous.toUtf8().toStdString(), value.toUtf8().toStdString()), 0) << str(value);
        }
        previous = value;
        ASSERT_TRUE(byPartner.count(value)) << str(value);
        EXPECT_EQ(cents(model()->groupSum(g, col("Kolicina"))), byPartner.at(value).first) << str(value);
        EXPECT_EQ(cents(model()->groupSum(g, col("Rabat"))), byPartner.at(value).second) << str(value);
        EXPECT_EQ(model()->rowCount(g), model()->groupRowCount(g));
        EXPECT_TRUE(model()->groupText(g).startsWith(QStringLiteral("Naziv partnera: ") + value));
        // A group's text ends with its row count, such as "(4)".
        EXPECT_TRUE(model()->groupText(g).endsWith(QStringLiteral("(%1)").arg(model()->rowCount(g))));
        for (int k = 0; k < model()->rowCount(g); ++k) {
            // The child's view row, to read its cell in the partner column.
            const int row = model()->viewRowOf(model()->index(k, 0, g));
            EXPECT_EQ(model()->cellText(row, col("NazivPartnera")), value);
            ++detail;
        }
    }
    // Every item lies in exactly one group.
    EXPECT_EQ(detail, items);

    // A second level, dragged to the right of the first chip.
    dragTitleToPanel(grid(), col("NazivArtikla"));
    ASSERT_EQ(grid()->grouping().size(), 2);
    EXPECT_EQ(grid()->grouping()[1].column, col("NazivArtikla"));
    // The key joins partner and article with '|', built the same way from the model below.
    const auto byPair = sqlSumsBy(QStringLiteral("p.Naziv || '|' || a.Naziv"));
    int pairs = 0;
    for (int r = 0; r < model()->rowCount(); ++r) {
        const QModelIndex g = model()->index(r, 0);
        qint64 kol = 0;
        for (int k = 0; k < model()->rowCount(g); ++k) {
            const QModelIndex a = model()->index(k, 0, g);
            ASSERT_TRUE(model()->isGroup(a));
            EXPECT_EQ(a.data(ReportModel::GroupLevelRole).toInt(), 1);
            const QString key = model()->groupValueText(g) + QLatin1Char('|') + model()->groupValueText(a);
            ASSERT_TRUE(byPair.count(key)) << str(key);
            EXPECT_EQ(cents(model()->groupSum(a, col("Kolicina"))), byPair.at(key).first) << str(key);
            EXPECT_EQ(cents(model()->groupSum(a, col("Rabat"))), byPair.at(key).second) << str(key);
            kol += cents(model()->groupSum(a, col("Kolicina")));
            ++pairs;
        }
        // An outer group's sum equals the sum of its inner groups' sums.
        EXPECT_EQ(kol, cents(model()->groupSum(g, col("Kolicina")))); // a level's sum is its children's
    }
    EXPECT_EQ(pairs, int(byPair.size()));

    // The partner chip dragged back onto the titles: grouped by article alone, the partner title back.
    dragChipToTitles(grid(), 0);
    ASSERT_EQ(grid()->grouping().size(), 1);
    EXPECT_EQ(grid()->grouping()[0].column, col("NazivArtikla"));
    EXPECT_FALSE(grid()->header()->isSectionHidden(col("NazivPartnera")));
    EXPECT_EQ(model()->rowCount(), int(sqlSumsBy(QStringLiteral("a.Naziv")).size()));

    // A chip clicked turns the groups' order round.
    const QString firstBefore = model()->groupValueText(model()->index(0, 0));
    QLabel *chip = grid()->groupPanel()->chips()[0];
    // A press and release with no move between them: a click, not a drag.
    mouse(chip, QEvent::MouseButtonPress, chip->rect().center(), Qt::LeftButton, Qt::LeftButton);
    mouse(chip, QEvent::MouseButtonRelease, chip->rect().center(), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(grid()->grouping()[0].descending);
    // Reversed: the group that was first is now last.
    EXPECT_EQ(model()->groupValueText(model()->index(model()->rowCount() - 1, 0)), firstBefore);

    // Sorting inside groups, then closing the dataset, under the checker.
    clickTitle(grid(), col("Kolicina"));
    report->ads.close();
    // Closing the dataset empties the model; the tester checks how the rows are removed.
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(checkerFailures, QStringList());
}

TEST_P(ReportGridTest, TitleOutsideThePanelOrAClickDoesNotGroup)
{
    open();
    // Let go on the rows, not on the panel: nothing is grouped and nothing moved.
    const int before = grid()->header()->visualIndex(col("Mesto"));
    // Let go over the middle of the rows' viewport, away from the panel.
    drag(grid()->header()->viewport(), titleCenter(grid(), col("Mesto")),
         grid()->view()->viewport()->mapToGlobal(grid()->view()->viewport()->rect().center()));
    EXPECT_TRUE(grid()->grouping().isEmpty());
    EXPECT_EQ(grid()->header()->visualIndex(col("Mesto")), before);
    // The drag must not also count as a title click, which would have sorted.
    EXPECT_TRUE(grid()->sortOrder().isEmpty()); // the carried title did not count as a click

    // Without the panel the same drag to where it would be does nothing.
    grid()->setGroupPanelVisible(false);
    // 20 pixels above the header, where the panel would be; with the panel hidden, this drop must
    // not group.
    drag(grid()->header()->viewport(), titleCenter(grid(), col("Mesto")), grid()->header()->mapToGlobal(QPoint(20, -20)));
    EXPECT_TRUE(grid()->grouping().isEmpty());
}

TEST_P(ReportGridTest, FooterSumsAreTheDatabaseSumsToTheCent)
{
    // One item made a loss of a cent, so a sum crosses into the negative format too.
    conn().exec(QStringLiteral("UPDATE _FaktStav SET Rabat = -12345678.91 WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1"));
    open();
    // A constant group expression gives one row of grand totals.
    const auto all = sqlSumsBy(QStringLiteral("1"));
    ASSERT_EQ(all.size(), 1u);
    const auto [kol, rabat] = all.begin()->second;
    EXPECT_EQ(cents(model()->sum(col("Kolicina"))), kol);
    EXPECT_EQ(cents(model()->sum(col("Rabat"))), rabat);
    // A column with no declared sum has no sum at all, not zero.
    EXPECT_FALSE(model()->sum(col("Cena")).has_value()); // no sum declared
    // ",0.00;-,0.00" has a positive section and a negative one, each with thousands grouping and
    // two decimals.
    EXPECT_EQ(model()->footerText(col("Kolicina")), Format::number(Decimal(kol, 2), QStringLiteral(",0.00;-,0.00")));
    EXPECT_EQ(model()->footerText(col("Rabat")), Format::number(Decimal(rabat, 2), QStringLiteral(",0.00;-,0.00")));
    EXPECT_TRUE(model()->footerText(col("Rabat")).startsWith(QLatin1Char('-')));
    // The total is in the millions, so grouping must appear; in these formats '.' groups thousands
    // and ',' marks decimals.
    EXPECT_TRUE(model()->footerText(col("Rabat")).contains(QLatin1Char('.'))); // thousands

    // The footer follows a filter: only what is shown is summed.
    report->ads.setFilterConditions({{QStringLiteral("NazivPartnera"), FilterCondition::Like, QStringLiteral("a"), true}});
    report->ads.setFiltered(true);
    RowStore rs;
    conn().exec(QStringLiteral("SELECT SUM(CAST(ROUND(s.Kolicina * 100) AS INTEGER)) FROM _FaktStav s "
                               "JOIN _Fakt f ON f.Oznaka = s.Oznaka AND f.Broj = s.Broj JOIN _Partner p ON p.Sifra = f.Partner "
                               "WHERE lower(p.Naziv) LIKE '%a%'"),
                {}, &rs);
    // Only the filtered rows count toward the footer.
    EXPECT_EQ(cents(model()->sum(col("Kolicina"))), rs.integer(0, 0));
}

TEST_P(ReportGridTest, CellsShowTheReportFormatsAndStyles)
{
    // Sets values that show each format: a price over a thousand, a plain HRabat and a one-cent
    // negative discount.
    conn().exec(QStringLiteral("UPDATE _FaktStav SET Cena = 1234.5, HRabat = 12.5, Rabat = -0.01 WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1"));
    open();
    ASSERT_TRUE(report->ads.locate(QStringLiteral("OznakaFakture;BrojFakture;RbrStav"), {2, 1, 1}, LocateOptions{false, false}));
    // recNo counts from 1 and view rows from 0.
    const int row = report->ads.recNo() - 1;
    struct Case {
        const char *field;
        const char *text;
    } cases[] = {
        {"Cena", "1.234,50"},   // the report format
        {"Rabat", "-0,01"},     // its negative section
        {"HRabat", "12,5"},     // shown as it is
        {"BrojFakture", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(model()->cellText(row, col(c.field))), c.text) << c.field;
    const QModelIndex cena = model()->indexOfViewRow(row, col("Cena"));
    EXPECT_EQ(cena.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    // Content and title take the column's style (cxStyle3: blue; cxStyle1: bold green).
    const QModelIndex other = model()->indexOfViewRow(report->ads.recNo() == 1 ? 1 : 0, col("Cena"));
    EXPECT_EQ(other.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_TRUE(model()->headerData(col("Rabat"), Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model()->headerData(col("Rabat"), Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGreen));
}

TEST_P(ReportGridTest, LossRowsArePaintedPurpleBelowZeroOnly)
{
    // One cent below zero makes a loss; the zero discount on invoice 2/2 is the boundary that must
    // not.
    conn().exec(QStringLiteral("UPDATE _FaktStav SET Rabat = -0.01 WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1"));
    conn().exec(QStringLiteral("UPDATE _FaktStav SET Rabat = 0 WHERE Oznaka = 2 AND Broj = 2"));
    open();
    const QColor purple(152, 6, 200);
    struct Case {
        int broj, rbr;
        bool loss;
    } cases[] = {{1, 1, true}, {2, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.broj);
        ASSERT_TRUE(report->ads.locate(QStringLiteral("OznakaFakture;BrojFakture;RbrStav"), {2, c.broj, c.rbr}, LocateOptions{false, false}));
        const int row = report->ads.recNo() - 1;
        EXPECT_EQ(model()->isLoss(row), c.loss);
        const QModelIndex cell = model()->indexOfViewRow(row, col("Mesto"));
        const QVariant bg = cell.data(Qt::BackgroundRole);
        // Mesto has no style of its own, so its background shows only the loss color.
        EXPECT_EQ(bg.isValid() && bg.value<QBrush>().color() == purple, c.loss);
        // The loss look replaces the column's own (the green of the margin column).
        const QModelIndex rabat = model()->indexOfViewRow(row, col("Rabat"));
        // On a loss row the Rabat column's own foreground is absent; on other rows it is there.
        EXPECT_EQ(rabat.data(Qt::ForegroundRole).isValid(), !c.loss);
        // What the screen shows: a pixel of the row, off the focused row and its text.
        grid()->focusViewRow(row == 0 ? 1 : 0);
        QApplication::processEvents();
        QTreeView *v = grid()->view();
        v->scrollTo(cell);
        QApplication::processEvents();
        const QRect r = v->visualRect(cell);
        const QImage shot = v->viewport()->grab().toImage();
        // Sampled two pixels in from the cell's right edge, on its middle line.
        const QColor px = shot.pixelColor(r.right() - 2, r.center().y());
        EXPECT_EQ(px == purple, c.loss) << px.name().toStdString();
    }
}

TEST_P(ReportGridTest, LayoutComesBackAsItWasLeftAndOnlyTheReportFolderIsWritten)
{
    const QString file = AppFolder + QStringLiteral("Izvestaji/fTestIzvestaj.ini");
    open();
    // Showing the report writes nothing to the layout file.
    EXPECT_FALSE(QFile::exists(file)); // opening writes nothing
    EXPECT_EQ(report->layoutFile(), file);

    QHeaderView *h = grid()->header();
    h->resizeSection(col("Mesto"), 211);
    h->moveSection(h->visualIndex(col("Cena")), 0);
    grid()->setColumnVisible(col("DatFakture"), false);
    clickTitle(grid(), col("Kolicina"));
    // A second click on the same title turns it to descending; Shift adds BrojFakture as a second
    // key.
    clickTitle(grid(), col("Kolicina")); // descending
    clickTitle(grid(), col("BrojFakture"), Qt::ShiftModifier);
    dragTitleToPanel(grid(), col("NazivPartnera"));
    const QList<int> order = grid()->columnsInViewOrder();
    const auto sort = grid()->sortOrder();
    ASSERT_EQ(sort.size(), 2);
    EXPECT_TRUE(sort[0].descending);
    // Closing stores the layout and closes the dataset.
    report->close();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(report->ads.isActive());

    // A new instance of the form: the layout is read on show.
    report = std::make_unique<TestReport>();
    open();
    EXPECT_EQ(grid()->header()->sectionSize(col("Mesto")), 211);
    EXPECT_EQ(grid()->columnsInViewOrder(), order);
    EXPECT_EQ(grid()->header()->visualIndex(col("Cena")), 0);
    EXPECT_FALSE(grid()->isColumnVisible(col("DatFakture")));
    EXPECT_TRUE(grid()->header()->isSectionHidden(col("DatFakture")));
    EXPECT_TRUE(grid()->sortOrder() == sort);
    ASSERT_EQ(grid()->grouping().size(), 1);
    EXPECT_EQ(grid()->grouping()[0].column, col("NazivPartnera"));
    // The restored sort also reaches the dataset as its sort text.
    EXPECT_EQ(report->ads.sort(), QStringLiteral("Kolicina DESC, BrojFakture ASC"));
    // The same instance hidden and shown again keeps the same layout.
    report->close();
    EXPECT_TRUE(showActive(report.get()));
    EXPECT_EQ(grid()->columnsInViewOrder(), order);
    EXPECT_EQ(grid()->grouping().size(), 1);
}

TEST_P(ReportGridTest, ALayoutThatCannotBeStoredIsSilentlyNotStored)
{
    // "Izvestaji" is a file: the folder cannot be made.
    QFile blocker(AppFolder + QStringLiteral("Izvestaji"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    report->close();
    // Storing fails without any message.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFileInfo(AppFolder + QStringLiteral("Izvestaji")).isFile());
}

TEST_P(ReportGridTest, DamagedOrForeignLayoutFilesAreIgnoredWhereTheyAreWrong)
{
    const QString file = AppFolder + QStringLiteral("Izvestaji/fTestIzvestaj.ini");
    QDir().mkpath(AppFolder + QStringLiteral("Izvestaji"));
    struct Case {
        const char *name;
        QByteArray content;
        std::function<void(TestReport &)> check;
    } cases[] = {
        {"binary junk", QByteArray("\x00\x01\xff\xfe[[[==\n\x89PNG", 12),
         [this](TestReport &r) {
             EXPECT_EQ(r.cxGrid1->columnsInViewOrder().size(), 9);
             EXPECT_TRUE(r.cxGrid1->grouping().isEmpty());
             EXPECT_TRUE(r.loaded());
         }},
        {"numbers that are not numbers",
         "[cxGrid1DBTableView1:Mesto]\nWidth=široko\nPosition=x\nVisible=1\n[cxGrid1DBTableView1:Cena]\nWidth=150\nSortOrder=dva\n",
         [this](TestReport &r) {
             EXPECT_EQ(r.cxGrid1->header()->sectionSize(col("Cena")), 150); // the good value is taken
             EXPECT_EQ(r.cxGrid1->header()->visualIndex(col("Mesto")), 3);
             EXPECT_TRUE(r.cxGrid1->sortOrder().isEmpty());
         }},
        {"a field the report lacks, and one it has without a column",
         "[cxGrid1DBTableView1:NemaTogPolja]\nWidth=50\nVisible=1\n[cxGrid1DBTableView1:RbrStav]\nWidth=44\nVisible=1\nPosition=0\n",
         [this](TestReport &r) {
             EXPECT_EQ(col("NemaTogPolja"), -1);
             ASSERT_GE(col("RbrStav"), 0);
             EXPECT_EQ(r.cxGrid1->header()->visualIndex(col("RbrStav")), 0);
             EXPECT_EQ(r.cxGrid1->header()->sectionSize(col("RbrStav")), 44);
             EXPECT_EQ(r.cxGrid1->model()->cellText(0, col("RbrStav")), r.ads.displayTextAt(0, r.ads.fieldIndex(QStringLiteral("RbrStav"))));
         }},
        {"groups out of range and a group by a missing field",
         "[cxGrid1DBTableView1:Mesto]\nGroupIndex=7\n[cxGrid1DBTableView1:Nista]\nGroupIndex=0\n",
         [this](TestReport &r) {
             ASSERT_EQ(r.cxGrid1->grouping().size(), 1);
             EXPECT_EQ(r.cxGrid1->grouping()[0].column, col("Mesto"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file);
        // Truncate rewrites the file each round, so what an earlier report left on close does not
        // carry over.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        report = std::make_unique<TestReport>();
        open();
        c.check(*report);
        EXPECT_TRUE(messages.isEmpty()) << str(messageTexts().join(QLatin1Char('|')));
        report.reset();
    }
}

TEST_P(ReportGridTest, OptionsPaneListsColumnsByCaptionAndSwitchesThemTogether)
{
    open();
    // The pane starts hidden; the arrow in the caption points to where it would open.
    EXPECT_TRUE(report->Panel1->isHidden());
    EXPECT_EQ(report->aOpcije->text(), QStringLiteral("Opcije ->"));
    grid()->header()->moveSection(grid()->header()->visualIndex(col("Mesto")), 0);
    report->aOpcije->trigger();
    EXPECT_FALSE(report->Panel1->isHidden());
    EXPECT_EQ(report->aOpcije->text(), QStringLiteral("Opcije <-"));
    QListWidget *list = report->CheckListBox1;
    ASSERT_EQ(list->count(), 9);
    // Mesto moved to the front is listed first, so the list follows the titles' order.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Mesto")); // in the titles' order
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);

    // Unchecking one "Rabat vr." hides both columns of that caption.
    QListWidgetItem *rabat = list->findItems(QStringLiteral("Rabat vr."), Qt::MatchExactly).first();
    rabat->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(grid()->isColumnVisible(col("Rabat")));
    EXPECT_FALSE(grid()->isColumnVisible(col("HRabat")));
    EXPECT_TRUE(grid()->header()->isSectionHidden(col("HRabat")));
    for (QListWidgetItem *i : list->findItems(QStringLiteral("Rabat vr."), Qt::MatchExactly))
        EXPECT_EQ(i->checkState(), Qt::Unchecked);
    EXPECT_TRUE(grid()->isColumnVisible(col("Mesto")));

    // Kept over a close, listed unchecked at the next opening.
    report->close();
    report = std::make_unique<TestReport>();
    open();
    EXPECT_FALSE(grid()->isColumnVisible(col("HRabat")));
    report->aOpcije->trigger();
    int unchecked = 0;
    for (int i = 0; i < report->CheckListBox1->count(); ++i)
        unchecked += report->CheckListBox1->item(i)->checkState() == Qt::Unchecked;
    // Two entries are unchecked after reopening: one for Rabat and one for HRabat.
    EXPECT_EQ(unchecked, 2);
    // The same action closes the pane again and turns the arrow back.
    report->aOpcije->trigger();
    EXPECT_TRUE(report->Panel1->isHidden());
    EXPECT_EQ(report->aOpcije->text(), QStringLiteral("Opcije ->"));
}

TEST_P(ReportGridTest, RefreshComesBackToTheKeyedRowKeepingFilterGroupingAndOrder)
{
    open();
    dragTitleToPanel(grid(), col("NazivPartnera"));
    clickTitle(grid(), col("Kolicina"));
    report->ads.setFilterConditions({{QStringLiteral("Mesto"), FilterCondition::Like, QStringLiteral("N"), false}});
    report->ads.setFiltered(true);
    const int filtered = report->ads.recordCount();
    ASSERT_GT(filtered, 3);
    // A row deep in the list.
    const int target = model()->detailAt(model()->detailCount() - 2);
    ASSERT_TRUE(grid()->focusViewRow(target));
    const QString oz = report->ads.fieldByName(QStringLiteral("OznakaFakture")).asString();
    const QString br = report->ads.fieldByName(QStringLiteral("BrojFakture")).asString();
    const QString rb = report->ads.fieldByName(QStringLiteral("RbrStav")).asString();

    // Rows come and go meanwhile, so the row's place changes.
    conn().exec(QStringLiteral("DELETE FROM _FaktStav WHERE Oznaka = 2 AND Broj = (SELECT MIN(Broj) FROM _Fakt WHERE Oznaka = 2) "
                               "AND NOT (Oznaka = :o AND Broj = :b)"),
                {{QStringLiteral("o"), oz}, {QStringLiteral("b"), br}});
    QTest::keyClick(report.get(), Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_TRUE(report->loaded());
    EXPECT_EQ(report->ads.fieldByName(QStringLiteral("OznakaFakture")).asString(), oz);
    EXPECT_EQ(report->ads.fieldByName(QStringLiteral("BrojFakture")).asString(), br);
    EXPECT_EQ(report->ads.fieldByName(QStringLiteral("RbrStav")).asString(), rb);
    // The focused row is the dataset's current record.
    EXPECT_EQ(grid()->focusedViewRow(), report->ads.recNo() - 1);
    EXPECT_TRUE(report->ads.isFiltered());
    EXPECT_EQ(grid()->grouping().size(), 1);
    EXPECT_EQ(report->ads.sort(), QStringLiteral("Kolicina ASC"));
    const QModelIndex cur = grid()->view()->currentIndex();
    EXPECT_TRUE(grid()->view()->isExpanded(cur.parent())); // its group opened to show it

    // The row gone: the first row.
    conn().exec(QStringLiteral("DELETE FROM _FaktStav WHERE Oznaka = :o AND Broj = :b AND Rbr = :r"),
                {{QStringLiteral("o"), oz}, {QStringLiteral("b"), br}, {QStringLiteral("r"), rb}});
    report->aRefresh->trigger();
    EXPECT_EQ(grid()->view()->currentIndex(), model()->index(0, grid()->view()->currentIndex().column()));

    // Empty after a refresh: nothing to go back to, no complaint.
    report->ads.setFilterConditions({{QStringLiteral("Mesto"), FilterCondition::Equals, QStringLiteral("nema"), false}});
    report->aRefresh->trigger();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(ReportGridTest, AReportThatFailsToLoadSaysSoInsteadOfShowingNoRows)
{
    // The query names a table that does not exist, so loading fails.
    report = std::make_unique<TestReport>(QStringLiteral("SELECT * FROM _NemaTakveTabele"));
    open();
    EXPECT_FALSE(report->loaded());
    EXPECT_TRUE(report->lblGreska->isVisible());
    EXPECT_TRUE(report->lblGreska->text().startsWith(QStringLiteral("Izveštaj nije učitan: "))) << str(report->lblGreska->text());
    // Some reason text follows the prefix.
    EXPECT_GT(report->lblGreska->text().size(), QStringLiteral("Izveštaj nije učitan: ").size());
    EXPECT_EQ(model()->rowCount(), 0);
    // A load that works again clears the message.
    report->ads.setCommandText(InvoiceItemsSql);
    report->aRefresh->trigger();
    EXPECT_TRUE(report->loaded());
    EXPECT_FALSE(report->lblGreska->isVisible());
    EXPECT_GT(model()->rowCount(), 0);
}

TEST_P(ReportGridTest, TypingSearchesTheFocusedColumnAndKeysOpenAndCloseGroups)
{
    open();
    // Sorted by partner, names sharing their first letters lie together, so a typed prefix has one
    // place to go.
    clickTitle(grid(), col("NazivPartnera"));
    QTreeView *v = grid()->view();
    v->setFocus();
    grid()->focusFirst();
    v->setCurrentIndex(v->currentIndex().siblingAtColumn(col("NazivPartnera")));
    // The name of a partner somewhere below the first, typed a letter at a time.
    const QString first = model()->cellText(model()->detailAt(0), col("NazivPartnera"));
    QString wanted;
    for (int p = 0; p < model()->detailCount(); ++p) {
        const QString t = model()->cellText(model()->detailAt(p), col("NazivPartnera"));
        if (t.left(2).toLower() != first.left(2).toLower()) {
            wanted = t;
            break;
        }
    }
    ASSERT_FALSE(wanted.isEmpty());
    for (QChar c : wanted.left(3).toLower())
        QTest::sendKeyEvent(QTest::Press, v, Qt::Key(0), c, Qt::NoModifier); // lower case finds upper case
    EXPECT_EQ(grid()->searchText(), wanted.left(3).toLower());
    EXPECT_TRUE(model()->cellText(grid()->focusedViewRow(), col("NazivPartnera")).startsWith(wanted.left(3), Qt::CaseInsensitive));
    const int found = grid()->focusedViewRow();
    // Adding "ž" would match no row, so the character is refused and the search text and focus
    // stay.
    QTest::sendKeyEvent(QTest::Press, v, Qt::Key(0), QStringLiteral("ž"), Qt::NoModifier); // matches nothing: refused
    EXPECT_EQ(grid()->searchText(), wanted.left(3).toLower());
    EXPECT_EQ(grid()->focusedViewRow(), found);
    QTest::keyClick(v, Qt::Key_Backspace);
    EXPECT_EQ(grid()->searchText(), wanted.left(2).toLower());
    // Moving with an arrow ends the search.
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_TRUE(grid()->searchText().isEmpty());

    // Groups by keys.
    grid()->groupBy(col("Mesto"));
    v->setCurrentIndex(model()->index(0, 0));
    const QModelIndex g = model()->index(0, 0);
    // New groups start closed.
    EXPECT_FALSE(v->isExpanded(g));
    QTest::keyClick(v, Qt::Key_Plus);
    EXPECT_TRUE(v->isExpanded(g));
    QTest::keyClick(v, Qt::Key_Minus);
    EXPECT_FALSE(v->isExpanded(g));
    QTest::keyClick(v, Qt::Key_Right);
    EXPECT_TRUE(v->isExpanded(g));
    QTest::keyClick(v, Qt::Key_Left);
    EXPECT_FALSE(v->isExpanded(g));
    // And by the mouse on its box.
    const QRect r = v->visualRect(g);
    // Half the indentation into the first shown column, on the group row's middle line: where the
    // tree draws the open/close box.
    const int x = grid()->header()->sectionViewportPosition(grid()->shownColumns().first()) + v->indentation() / 2;
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, r.center().y()));
    EXPECT_TRUE(v->isExpanded(g));
}

TEST_P(ReportGridTest, TheButtonRowCarriesTheBaseActionsThenTheReportsOwn)
{
    // A report's own button and parameters go after the base's.
    QAction extra(QStringLiteral("Otvori fakture [F1]"));
    extra.setObjectName(QStringLiteral("aFakture"));
    report = std::make_unique<TestReport>();
    // Added before the form is shown, so it goes after the base buttons.
    report->addButton(&extra, QStringLiteral("bFakture"));
    QWidget *params = report->parameterPanel();
    EXPECT_EQ(params->objectName(), QStringLiteral("Panel3"));
    // A second call returns the same panel, not a new one.
    EXPECT_EQ(report->parameterPanel(), params);
    open();
    struct Case {
        QAction *action;
        const char *caption, *hint;
        QKeySequence key;
    } cases[] = {
        {report->aExcel, "Excel", "Prebacivanje u excel", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {report->aOpcije, "Opcije ->", "Otvaranje dodatnih opcija", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {report->aRefresh, "&Osveži", "Osvezavanje tabele", QKeySequence(Qt::Key_F5)},
        {report->aKal, "&Kalkulator", "Uklucuje kalkulator", QKeySequence(Qt::Key_F3)},
        {report->aKraj, "Izlaz", nullptr, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(str(c.action->text()), c.caption);
        if (c.hint) {
            EXPECT_EQ(str(c.action->toolTip()), c.hint);
        }
        EXPECT_EQ(c.action->shortcut(), c.key) << c.caption;
    }
    QStringList order;
    QList<QPushButton *> buttons = report->fcButtonGroup1->findChildren<QPushButton *>();
    // Sorted by x, so the buttons are listed left to right.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    for (QPushButton *b : buttons)
        order << b->text();
    EXPECT_EQ(str(order.join(QLatin1Char('|'))), "Excel|Opcije ->|&Osveži|&Kalkulator|Izlaz|Otvori fakture [F1]");
    EXPECT_LT(params->y(), grid()->y()); // the parameters above the rows
    // Read-only: no key or click edits a cell.
    EXPECT_EQ(grid()->view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Izlaz hides the form; the same form shows again.
    report->aKraj->trigger();
    EXPECT_FALSE(report->isVisible());
    EXPECT_TRUE(showActive(report.get()));
    // Showing the form again reopens its dataset.
    EXPECT_TRUE(report->ads.isActive());
}

TEST_P(ReportGridTest, TitleClicksSortAndShiftAddsALevel)
{
    open();
    struct Step {
        const char *field;
        Qt::KeyboardModifiers mods;
        const char *sort;
    } steps[] = {
        {"Mesto", Qt::NoModifier, "Mesto ASC"},
        {"Mesto", Qt::NoModifier, "Mesto DESC"},
        {"Kolicina", Qt::ShiftModifier, "Mesto DESC, Kolicina ASC"},
        {"Kolicina", Qt::ShiftModifier, "Mesto DESC, Kolicina DESC"},
        {"Mesto", Qt::ControlModifier, "Kolicina DESC"},
        {"Cena", Qt::NoModifier, "Cena ASC"},
    };
    for (const Step &s : steps) {
        clickTitle(grid(), col(s.field), s.mods);
        EXPECT_EQ(str(report->ads.sort()), s.sort) << s.field;
    }
    // The rows follow: the shown prices never fall.
    for (int p = 1; p < model()->detailCount(); ++p) {
        const int a = model()->detailAt(p - 1), b = model()->detailAt(p);
        EXPECT_LE(report->ads.store().decimal(report->ads.storageRow(a), report->ads.fieldIndex(QStringLiteral("Cena"))),
                  report->ads.store().decimal(report->ads.storageRow(b), report->ads.fieldIndex(QStringLiteral("Cena"))));
    }
}

TEST_P(ReportGridTest, KeysSortGroupAndSwitchTheFocusedColumn)
{
    open();
    QTreeView *v = grid()->view();
    v->setFocus();
    grid()->focusFirst();
    // To "Mesto" with the arrows, as the titles stand.
    while (grid()->focusedColumn() != col("Mesto"))
        key(Qt::Key_Right);
    // Ctrl+R sorts by the focused column, ascending first and descending on the second press.
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(grid()->sortOrder() == (QList<ReportGrid::SortItem>{{col("Mesto"), false}}));
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(grid()->sortOrder() == (QList<ReportGrid::SortItem>{{col("Mesto"), true}}));

    // Grouped by the focused column, then by the next one focused; ungrouped from
    // a row (the innermost level) and from a group row (its own level).
    key(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(grid()->grouping().size(), 1);
    EXPECT_EQ(grid()->grouping()[0].column, col("Mesto"));
    EXPECT_TRUE(grid()->grouping()[0].descending) << "the column's order goes with it";
    EXPECT_TRUE(grid()->header()->isSectionHidden(col("Mesto")));
    EXPECT_TRUE(v->hasFocus());
    // Group row 0 in the partner column; Right opens it and Down goes to its first detail row.
    v->setCurrentIndex(model()->index(0, col("NazivPartnera")));
    key(Qt::Key_Right); // the group opens
    key(Qt::Key_Down);  // its first row
    ASSERT_FALSE(model()->isGroup(v->currentIndex()));
    v->setCurrentIndex(v->currentIndex().siblingAtColumn(col("NazivPartnera")));
    key(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(grid()->grouping().size(), 2);
    EXPECT_EQ(grid()->grouping()[1].column, col("NazivPartnera"));
    // A top-level group row: Ctrl+Shift+G removes its level, Mesto, and leaves the partner.
    v->setCurrentIndex(model()->index(0, 0));
    ASSERT_TRUE(model()->isGroup(v->currentIndex()));
    key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(grid()->grouping().size(), 1);
    EXPECT_EQ(grid()->grouping()[0].column, col("NazivPartnera")) << "the outer group row's level went";
    key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(grid()->grouping().isEmpty());
    EXPECT_FALSE(grid()->header()->isSectionHidden(col("Mesto")));

    // The column list: Ctrl+O opens it at the focused column, Space switches that
    // column, Ctrl+O again closes it and gives the keys back to the rows.
    grid()->focusFirst();
    v->setCurrentIndex(v->currentIndex().siblingAtColumn(col("Mesto")));
    // Ctrl+O opens the column list with the focused column current and gives it focus.
    key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(report->Panel1->isHidden());
    ASSERT_TRUE(report->CheckListBox1->hasFocus());
    EXPECT_EQ(report->CheckListBox1->currentItem()->text(), QStringLiteral("Mesto"));
    key(Qt::Key_Space);
    EXPECT_FALSE(grid()->isColumnVisible(col("Mesto")));
    key(Qt::Key_Space);
    EXPECT_TRUE(grid()->isColumnVisible(col("Mesto")));
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(report->Panel1->isHidden());
    EXPECT_TRUE(v->hasFocus());

    // The menu shows the commands on the focused column with their keys.
    key(Qt::Key_Menu);
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            items << a->text().remove(QLatin1Char('&')) + QLatin1Char('\t') + a->shortcut().toString();
    menu->close();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Sortiraj po koloni „Mesto“\tCtrl+R"),
                                  QStringLiteral("Grupiši po koloni „Mesto“\tCtrl+G"),
                                  QStringLiteral("Ukloni grupisanje\tCtrl+Shift+G"), QStringLiteral("Excel\tCtrl+E"),
                                  QStringLiteral("Opcije ->\tCtrl+O"), QStringLiteral("Osveži\tF5")}));
}

TEST_P(ReportGridTest, WithoutTheGroupPanelNoKeyGroups)
{
    open();
    grid()->setGroupPanelVisible(false);
    grid()->view()->setFocus();
    grid()->focusFirst();
    // With the panel hidden, Ctrl+G groups nothing.
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(grid()->grouping().isEmpty());
}

TEST_P(ReportGridTest, HiddenAndGroupedColumnsComeBackAtTheirLastWidth)
{
    const QString file = AppFolder + QStringLiteral("Izvestaji/fTestIzvestaj.ini");
    open();
    QHeaderView *h = grid()->header();
    h->resizeSection(col("Mesto"), 173);
    h->resizeSection(col("NazivArtikla"), 191);
    // Hidden in the options pane, grouped by dragging its title.
    report->aOpcije->trigger();
    // Mesto is hidden from the pane and NazivArtikla is grouped, so both sections leave the
    // header.
    report->CheckListBox1->findItems(QStringLiteral("Mesto"), Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
    dragTitleToPanel(grid(), col("NazivArtikla"));
    ASSERT_TRUE(h->isSectionHidden(col("Mesto")));
    ASSERT_TRUE(h->isSectionHidden(col("NazivArtikla")));
    report->close();
    {
        // Hidden and grouped columns are still stored with their last widths.
        IniFile ini(file);
        ini.load();
        EXPECT_EQ(ini.value(QStringLiteral("cxGrid1DBTableView1:Mesto"), QStringLiteral("Width")), QStringLiteral("173"));
        EXPECT_EQ(ini.value(QStringLiteral("cxGrid1DBTableView1:NazivArtikla"), QStringLiteral("Width")), QStringLiteral("191"));
    }
    report = std::make_unique<TestReport>();
    open();
    h = grid()->header();
    // Shown or ungrouped again, each column comes back at its stored width.
    grid()->setColumnVisible(col("Mesto"), true);
    EXPECT_EQ(h->sectionSize(col("Mesto")), 173);
    grid()->ungroup(col("NazivArtikla"));
    EXPECT_EQ(h->sectionSize(col("NazivArtikla")), 191);

    // A layout an older version wrote with width 0: the column keeps its own.
    report.reset();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Width=0 is not taken as a width: Mesto falls back to the header's default size and
    // NazivArtikla to the 160 its declaration gives.
    f.write("[cxGrid1DBTableView1:Mesto]\nWidth=0\nVisible=0\n[cxGrid1DBTableView1:NazivArtikla]\nWidth=0\nGroupIndex=0\n");
    f.close();
    report = std::make_unique<TestReport>();
    open();
    h = grid()->header();
    grid()->setColumnVisible(col("Mesto"), true);
    grid()->ungroup(col("NazivArtikla"));
    EXPECT_EQ(h->sectionSize(col("Mesto")), h->defaultSectionSize());
    EXPECT_EQ(h->sectionSize(col("NazivArtikla")), 160) << "the width the report gives";
}

TEST_P(ReportGridTest, AtFirstUseEveryColumnShowsItsTitleItsSumAndItsValuesWhole)
{
    open();
    const ReportModel *m = model();
    ASSERT_GT(m->detailCount(), 0);
    QHeaderView *h = grid()->header();
    for (int c = 0; c < m->columnCount(); ++c) {
        SCOPED_TRACE(str(m->captionOf(c)));
        // Columns with a declared width keep exactly that width.
        if (m->columns()[c].width > 0) {
            EXPECT_EQ(h->sectionSize(c), m->columns()[c].width);
            continue;
        }
        // Every other column is wider than its title, than each cell's text in that cell's font,
        // and than its bold footer when it has a sum.
        const int w = h->sectionSize(c);
        const QFontMetrics title(m->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>());
        EXPECT_GT(w, title.horizontalAdvance(m->captionOf(c)));
        for (int i = 0; i < m->detailCount(); ++i) {
            const int row = m->detailAt(i);
            const QFontMetrics cell(m->data(m->indexOfViewRow(row, c), Qt::FontRole).value<QFont>());
            ASSERT_GT(w, cell.horizontalAdvance(m->cellText(row, c))) << str(m->cellText(row, c));
        }
        if (m->hasSum(c)) {
            QFont bold = m->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>();
            bold.setBold(true);
            EXPECT_GT(w, QFontMetrics(bold).horizontalAdvance(m->footerText(c)));
        }
    }
    // Grouped, the first column also holds the rows' indentation: it widens by it,
    // and narrows again when the grouping goes; what is kept is its own width.
    const int date = col("DatFakture");
    ASSERT_EQ(grid()->shownColumns().first(), date);
    const int own = h->sectionSize(date);
    const int indent = grid()->view()->indentation();
    // Grouped, the first shown column grows by (levels + 1) indentations while columnWidth keeps
    // its own width. Example: own 80 and indent 20 give 120 with one level and 140 with two.
    grid()->groupBy(col("NazivPartnera"));
    EXPECT_EQ(h->sectionSize(date), own + 2 * indent);
    EXPECT_EQ(grid()->columnWidth(date), own);
    grid()->groupBy(col("Mesto"));
    EXPECT_EQ(h->sectionSize(date), own + 3 * indent);
    grid()->setGrouping({});
    EXPECT_EQ(h->sectionSize(date), own);
    // Widths the user sets afterwards are what comes back, not a new fit.
    h->resizeSection(col("DatFakture"), 55);
    report->close();
    report = std::make_unique<TestReport>();
    open();
    EXPECT_EQ(grid()->header()->sectionSize(col("DatFakture")), 55);
}

} // namespace

// Instantiated for SQLite only, like the export tests.
VENDROLIS_ONE_ENGINE(ReportGridTest);
