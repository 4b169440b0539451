// Times the report grid over a large list of invoice items as a user drives it:
// opening the report, grouping by partner (and then by article), the footer sums,
// sorting by a title click, and the workbook export. Each step includes the repaint
// it causes. See README.md.
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "framework/Guard.h"
#include "reports/c_CxGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds a table of invoice items in a fresh SQLite database, binds it through a Dataset to the
// report form's grid, and times each user step with measure. measure runs a reset callback and
// flushes events, then times the action together with the event flush that repaints. The steps run
// in a fixed order because each relies on what the previous one left: whether the dataset is open,
// its sort, whether the grid is attached, and the grid's grouping. With --shot it saves one
// picture of the grouped report and times nothing. The exit code is 2 when a step with a target
// has a median at or above it.
void say(const QString &s)
{
    // The flush makes each step's line appear at once, while the later, long steps are still
    // running.
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Invoice items shaped like the item list's rows: 5000 partners, 2000 articles,
// money columns at the list's scales. Made by the engine itself from a row counter
// (fixed formulas, the same rows on every machine).
void generate(Connection &c, int rows)
{
    // The INSERT in the next statement names no columns, so its select list must follow this
    // column order exactly.
    c.exec(QStringLiteral("CREATE TABLE stavke (DatFakture DATE, OznakaFakture INTEGER, BrojFakture INTEGER, RbrStav INTEGER, "
                          "SifPart INTEGER, NazivPartnera NVARCHAR(70), Mesto NVARCHAR(50), SifArt INTEGER, "
                          "NazivArtikla NVARCHAR(50), Kolicina NUMERIC(18,2), Cena NUMERIC(18,2), Rabat NUMERIC(18,2), "
                          "NVrednost NUMERIC(32,4), PVrednost NUMERIC(32,4), Osnovica NUMERIC(32,4), MarzaVr NUMERIC(32,4), "
                          "Ukupno NUMERIC(32,4))"));
    // A recursive CTE counts i from 1 to :rows and derives each value from i alone. Partner p =
    // (i*7919) % 5000 is in 0..4999 and article a = (i*104729) % 2000 is in 0..1999. Quantity q is
    // in 1..40, the price is cena/100 with cena in 100..9099, and the date moves one day per 300
    // rows. For i = 1: p 2919, a 729, q 32, Cena 1.07, invoice 1, item 2. Every fiftieth row has
    // 100 taken from MarzaVr, and q*cena*0.17/100 stays under 62, so those margins are always
    // negative.
    c.exec(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows), "
               "r AS (SELECT i, (i * 7919) % 5000 AS p, (i * 104729) % 2000 AS a, 1 + (i * 31) % 40 AS q, "
               "100 + (i * 7) % 9000 AS cena FROM n) "
               "INSERT INTO stavke SELECT date('2020-01-01', '+' || (i / 300) || ' days'), 2, 1 + i / 4, 1 + i % 4, p, "
               "CASE p % 6 WHEN 0 THEN 'Đorđević' WHEN 1 THEN 'Šćepanović' WHEN 2 THEN 'Čolić' WHEN 3 THEN 'Žarković' "
               "WHEN 4 THEN 'Ćirić' ELSE 'Jovanović' END || ' trgovina ' || p || ' d.o.o.', "
               "CASE p % 5 WHEN 0 THEN 'Čačak' WHEN 1 THEN 'Užice' WHEN 2 THEN 'Niš' WHEN 3 THEN 'Inđija' ELSE 'Novi Sad' END, "
               "a, 'Artikal ' || a, q, cena / 100.0, (i % 3) * 0.5, q * cena * 0.8 / 100.0, q * cena / 100.0, "
               "q * cena * 0.97 / 100.0, q * cena * 0.17 / 100.0 - (CASE WHEN i % 50 = 0 THEN 100 ELSE 0 END), "
               "q * cena * 0.97 * 1.2 / 100.0 FROM r"),
           {{QStringLiteral("rows"), rows}});
}

// One timed step. best is the fastest run and median the middle of the sorted runs. target is the
// limit in ms that the median must stay under; 0 means the step is only reported.
struct Result {
    QString step;
    double best, median;
    double target; // 0: none
};

// Runs before and act runs times. before and the first event flush stay outside the clock, so the
// reset and its repaint are not counted. Needs runs of at least one, because front() and the
// middle index read the sorted list. With five runs the median is the third fastest. With an even
// count it is the upper of the two middle values, e.g. index 2 of four.
Result measure(const QString &step, int runs, double targetMs, const std::function<void()> &before,
               const std::function<void()> &act)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        before();
        // Lets the reset's own repaint and queued work finish before the clock starts.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        act();
        QApplication::processEvents(); // the repaint the step causes
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    Result res{step, ms.front(), ms[ms.size() / 2], targetMs};
    // Prints e.g. "group by partner (5000 groups): best 310.4 ms, median 322.0 ms (target < 500
    // ms: met)". "met" needs the median to be strictly under the target.
    say(QStringLiteral("%1: best %2 ms, median %3 ms%4")
            .arg(step)
            .arg(res.best, 0, 'f', 1)
            .arg(res.median, 0, 'f', 1)
            .arg(targetMs > 0 ? QStringLiteral(" (target < %1 ms: %2)").arg(targetMs).arg(res.median < targetMs ? QStringLiteral("met")
                                                                                                           : QStringLiteral("MISSED"))
                              : QString()));
    return res;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen only when unset, so the benchmark runs without a display but keeps a platform the
    // caller chose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Defaults are half a million rows and five runs per step. An unknown argument, or a flag
    // without its value, is skipped. A non-number given for --rows or --runs becomes 0.
    int rows = 500000, runs = 5;
    QString dirArg, shot;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dirArg = args[++i];
        else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
    }
    // Made even when --dir is given. Its folder is removed when main returns, so the default
    // database does not outlive the run.
    QTemporaryDir tmp;
    const QString dir = dirArg.isEmpty() ? tmp.path() : dirArg;
    const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_report_grid;Data Source=%1").arg(dir);
    // Deletes a database file a previous run left in the same folder, so CREATE TABLE in generate
    // starts on an empty file.
    QFile::remove(Connection::sqliteFile(ConnectionString::parse(cs)));
    Connection c;
    c.open(cs, Connection::CreateIfMissing);
    {
        QElapsedTimer t;
        t.start();
        generate(c, rows);
        say(QStringLiteral("generated %1 rows in %2 s").arg(rows).arg(t.elapsed() / 1000.0, 0, 'f', 1));
    }

    Dataset ds(QStringLiteral("spIzvSpisakFaktura"));
    ds.setConnection(&c);
    ds.setCommandText(QStringLiteral("SELECT * FROM stavke"));
    AppFolder = dir + QLatin1Char('/');
    // The report form as a user sees it, its grid measured.
    TcCxGrid form;
    form.setObjectName(QStringLiteral("fBenchIzvestaj"));
    form.setWindowTitle(QStringLiteral("Spisak faktura"));
    form.resize(1400, 900);
    ReportGrid &grid = *form.cxGrid1;
    // Column indices follow the order built here: 0 to 7 are the plain fields, 8 (Kolicina)
    // through 14 (Ukupno) carry footer sums, and 15 is Cena. The style and caption lines below
    // rely on this order.
    QList<ReportColumn> cols;
    for (const char *f : {"DatFakture", "BrojFakture", "RbrStav", "SifPart", "NazivPartnera", "Mesto", "SifArt", "NazivArtikla"})
        cols << ReportColumn{.field = QString::fromLatin1(f)};
    for (const char *f : {"Kolicina", "NVrednost", "PVrednost", "Rabat", "Osnovica", "MarzaVr", "Ukupno"})
        cols << ReportColumn{.field = QString::fromLatin1(f), .sum = true};
    cols << ReportColumn{.field = QStringLiteral("Cena"), .style = 3};
    cols[9].style = 6;  // NVrednost: purchase value
    cols[10].style = 2; // PVrednost: selling value
    cols[13].style = 1; // MarzaVr: margin value
    cols[4].caption = QStringLiteral("Naziv partnera");
    cols[7].caption = QStringLiteral("Naziv artikla");
    grid.setColumns(cols);
    // The refresh step finds its row again by these fields; OznakaFakture is not among the shown
    // columns.
    grid.setKeyFields({QStringLiteral("OznakaFakture"), QStringLiteral("BrojFakture"), QStringLiteral("RbrStav")});
    // MarzaVr is the column in which generate leaves every fiftieth row negative.
    grid.setLossField(QStringLiteral("MarzaVr"));
    grid.setGroupPanelVisible(true);
    grid.setFooterVisible(true);
    grid.setDataset(&ds);
    form.show();
    QApplication::processEvents();
    // Picture mode makes one grouped view, saves it to the --shot path and exits without timing: 0
    // if the image was written, 1 if not.
    if (!shot.isEmpty()) {
        // A picture of the report grouped by partner, two groups open.
        ds.open();
        form.setWindowState(Qt::WindowMaximized);
        grid.groupBy(grid.columnOfField(QStringLiteral("NazivPartnera")));
        // Opens the first and third partner groups and selects the second row inside the first
        // group.
        grid.view()->expand(grid.model()->index(0, 0));
        grid.view()->expand(grid.model()->index(2, 0));
        grid.view()->setCurrentIndex(grid.model()->index(1, 0, grid.model()->index(0, 0)));
        grid.view()->scrollToTop();
        // Several event passes let the expansion, the layout and the maximised window settle
        // before the grab.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        return form.grab().save(shot) ? 0 : 1;
    }

    // Grid column numbers, looked up once for the steps that group and sort by them.
    const int partner = grid.columnOfField(QStringLiteral("NazivPartnera"));
    const int article = grid.columnOfField(QStringLiteral("NazivArtikla"));
    const int kolicina = grid.columnOfField(QStringLiteral("Kolicina"));
    QList<Result> results;
    // The reset detaches the grid, so this step times only the query and the loading of rows.
    results << measure(QStringLiteral("Dataset::open alone (SELECT * FROM stavke)"), runs, 0, [&] { ds.close(); grid.setDataset(nullptr); },
                       [&] { ds.open(); });
    // The sort steps need an open dataset. The grid stays detached, so they time only the
    // dataset's own sort.
    ds.open();
    results << measure(QStringLiteral("Dataset::setSort alone, Kolicina"), runs, 0, [&] { ds.setSort(QString()); },
                       [&] { ds.setSort(QStringLiteral("Kolicina ASC")); });
    results << measure(QStringLiteral("Dataset::setSort alone, NazivPartnera"), runs, 0, [&] { ds.setSort(QString()); },
                       [&] { ds.setSort(QStringLiteral("NazivPartnera ASC")); });
    // Restores an unsorted, closed dataset and reattaches the grid, so every following step
    // includes the grid's work.
    ds.setSort(QString());
    ds.close();
    grid.setDataset(&ds);
    results << measure(QStringLiteral("report open: query, rows, sums, paint"), runs, 0, [&] { ds.close(); }, [&] { ds.open(); });
    // The row count and two footer sums are printed as a check. With the fixed formulas they
    // depend only on --rows.
    say(QStringLiteral("rows %1, footer Kolicina %2, MarzaVr %3").arg(ds.recordCount()).arg(grid.model()->footerText(kolicina), grid.model()->footerText(grid.columnOfField(QStringLiteral("MarzaVr")))));
    // No reset: rebuilds the footer and the row order over rows that are already loaded.
    results << measure(QStringLiteral("footer and row order rebuilt (no grouping)"), runs, 0, [] {}, [&] { grid.model()->rebuild(); });
    // The reset clears any grouping, so each run builds the partner groups starting from none.
    results << measure(QStringLiteral("group by partner (5000 groups)"), runs, 500, [&] { grid.setGrouping({}); },
                       [&] { grid.groupBy(partner); });
    // Top-level rows of the grouped model, that is, the number of partner groups.
    say(QStringLiteral("groups: %1").arg(grid.model()->rowCount()));
    // Each run resets to grouping by partner alone, so groupBy adds article as the second level.
    results << measure(QStringLiteral("second level: article under partner"), runs, 500, [&] { grid.setGrouping({{partner, false}}); },
                       [&] { grid.groupBy(article); });
    // Sorting runs inside the two-level grouping left by the previous step; the reset clears the
    // sort order each time.
    results << measure(QStringLiteral("title click sorts by Kolicina, grouped"), runs, 500, [&] { grid.setSortOrder({}); },
                       [&] { grid.titleClicked(kolicina, Qt::NoModifier); });
    // The next sort is timed on a flat list.
    grid.setGrouping({});
    results << measure(QStringLiteral("title click sorts by partner name, ungrouped"), runs, 500, [&] { grid.setSortOrder({}); },
                       [&] { grid.titleClicked(partner, Qt::NoModifier); });
    // The reset regroups and focuses the middle row, so requery has a row to find again by the key
    // fields.
    results << measure(QStringLiteral("refresh (requery, back to the row by key), grouped by partner"), runs, 0,
                       [&] { grid.setGrouping({{partner, false}}); grid.focusViewRow(ds.recordCount() / 2); },
                       [&] { ds.requery(); });
    grid.setGrouping({{partner, false}});
    const QString xlsx = dir + QStringLiteral("/izvoz.xlsx");
    // One run only; it writes the whole grouped grid to a workbook in the database's folder.
    results << measure(QStringLiteral("workbook export, grouped by partner"), 1, 0, [] {}, [&] { grid.exportTo(xlsx, QStringLiteral("Izvoz")); });
    say(QStringLiteral("workbook size %1 MB").arg(QFile(xlsx).size() / 1e6, 0, 'f', 1));
    // Only steps with a non-zero target can fail the run. The exit code is 2 when one missed its
    // target, 0 otherwise.
    bool ok = true;
    for (const Result &r : results)
        if (r.target > 0 && r.median >= r.target)
            ok = false;
    return ok ? 0 : 2;
}
