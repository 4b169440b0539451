// Times two report windows as a user meets them on the generated company: the
// invoice item list opening (procedure, grid and first paint) against its bare
// statement, and the article card's next article (F6: both lists, the header and
// the repaint). See README.md.
#include "BareEngines.h"
#include "GeneratedCompany.h"

#include "data/Connection.h"
#include "data/DataModules.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Procedures.h"
#include "reports/f_IzvGrupPo.h"
#include "reports/f_IzvKarticaArtikla.h"
#include "reports/f_IzvSpisakFaktura.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace {

// For each engine, opens the invoice item list window as the menu would and times it against the
// same statement run bare. It then steps the article card through the per-article summary and
// times each step. Each engine gets fresh global data modules before measure and loses them after.
// Progress goes to stderr through say, and the final table goes to stdout through out. The exit
// code is 0 when every engine meets both the ratio target and the card step target, 2 otherwise.
constexpr int DefaultRuns = 3;
// The opened window may take at most 1.5 times the bare statement's median. E.g. 360 ms against
// 240 ms gives 1.50 and still passes.
constexpr double TargetRatio = 1.5;
constexpr double CardStepTargetMs = 300.0;
constexpr int CardSteps = 20;
constexpr const char *Catalog = "bench_reports"; // the company bench_reports makes

void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void out(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Seconds with two decimals from 1000 ms up, otherwise milliseconds with one: 2500 gives "2.50 s"
// and 87.3 gives "87.3 ms".
QString ms(double v)
{
    return v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2) : QStringLiteral("%1 ms").arg(v, 0, 'f', 1);
}

// Only Initial Catalog is replaced, so the server and login given with --pg are kept while the
// benchmark uses its own database.
QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// One engine's line in the table: the rows the window shows, the medians of window opening and
// bare statement, and the median card step, all in ms.
struct Figures {
    QString engine;
    int rows = 0;
    double screen = 0, bare = 0, step = 0;
};

// Bare must offer setStatement, called once, and run, which returns the row count. The loop makes
// runs + 1 passes and drops pass 0 as warm-up, so --runs 3 opens four windows and keeps three.
template <typename Bare>
Figures measure(const QString &engine, Bare &bare, int runs, bool cpu)
{
    Figures f{engine};
    const Procedure *p = ProcedureCatalog::find(QStringLiteral("sp_IzvSpisakFaktura"));
    bare.setStatement(p->sql);
    std::vector<double> screen, raw;
    for (int run = 0; run <= runs; ++run) {
        // A window made and shown as the menu does the first time: the load runs
        // in its showing handler; the first paint follows.
        Stopwatch t(cpu);
        auto *w = new TfIzvSpisakFaktura;
        w->show();
        QApplication::processEvents();
        // Covers making the window, its load while showing and the first paint; closing and
        // deleting it are left outside.
        const double s = t.ms();
        f.rows = w->dataset()->recordCount();
        w->close();
        delete w;
        t.start();
        // The clock restarts for the bare statement and uses the same kind of clock as the window.
        const int n = bare.run({});
        const double b = t.ms();
        // A differing row count means the two sides did not run the same query, so their times
        // would not compare.
        if (n != f.rows)
            fail(QStringLiteral("%1: the window shows %2 rows, the bare engine %3").arg(engine).arg(f.rows).arg(n));
        if (run == 0)
            continue; // warming up
        screen.push_back(s);
        raw.push_back(b);
        say(QStringLiteral("  %1 item list: %2 against %3").arg(engine, ms(s), ms(b)));
    }
    f.screen = median(screen);
    f.bare = median(raw);

    // The card over the per-article summary, stepped with F6 from its first row.
    TfIzvGrupPoArt summary;
    summary.show();
    QApplication::processEvents();
    // The card starts from the summary's first row, which it reaches through SourceView.
    summary.cxGrid1->focusFirst();
    TfIzvKarticaArtikla card;
    card.SourceView = summary.cxGrid1;
    card.show();
    QApplication::processEvents();
    std::vector<double> steps;
    for (int i = 0; i < CardSteps; ++i) {
        Stopwatch t(false); // what the user waits for
        card.aNextExecute();
        QApplication::processEvents();
        steps.push_back(t.ms());
    }
    // Median of the 20 F6 steps, taken on the wall clock for every engine.
    f.step = median(steps);
    card.close();
    summary.close();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendrolis"));
    CompanyBenchOptions opt;
    opt.runs = DefaultRuns;
    if (!opt.read(QApplication::arguments())) {
        say(QStringLiteral("usage: bench_report_screens [--runs N] [--dir FOLDER] [--pg CONNECTION] [--reuse]"));
        return 1;
    }
    const int runs = opt.runs;
    const bool reuse = opt.reuse;
    QString dir = opt.dir;
    const QString pg = opt.pg;
    try {
        QTemporaryDir temp;
        dir = QDir(dir.isEmpty() ? temp.path() : dir).absolutePath();
        QDir().mkpath(dir);
        AppFolder = dir + QLatin1Char('/');
        const GeneratedCompany company;
        QList<QPair<QString, QString>> engines{
            {QStringLiteral("SQLite"), QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(QLatin1String(Catalog), dir)}};
        if (!pg.isEmpty())
            engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QLatin1String(Catalog))};

        std::vector<Figures> results;
        for (const auto &e : engines) {
            // The company is generated unless --reuse is given and it already exists on this
            // engine.
            if (!reuse || !company.isPresent(e.second)) {
                say(QStringLiteral("%1: generating the company (%2 items)").arg(e.first).arg(company.items()));
                company.create(e.second);
            }
            // The data modules are made after the login string names this engine and are deleted
            // and nulled after its measures, so the next engine starts with new ones.
            LoginConnectionString = e.second;
            dmPodaci = new TdmPodaci;
            dmPodaci->DataModuleCreate();
            dmPodaciZajednicke = new TdmPodaciZajednicke;
            dmPodaciZajednicke->DataModuleCreate();
            dmPodaci->acConnect.setCommandTimeout(0);
            // SQLite is timed in this thread's CPU time, with the bare side reading the same
            // database file; PostgreSQL is timed on the wall clock.
            const bool sqlite = dmPodaci->acConnect.engine() == Engine::SQLite;
            say(QStringLiteral("%1: %2 runs").arg(e.first).arg(runs));
            if (sqlite) {
                BareSqlite bare(Connection::sqliteFile(ConnectionString::parse(e.second)));
                results.push_back(measure(e.first, bare, runs, true));
            } else {
                BarePg bare(e.second);
                results.push_back(measure(e.first, bare, runs, false));
            }
            delete dmPodaciZajednicke;
            dmPodaciZajednicke = nullptr;
            delete dmPodaci;
            dmPodaci = nullptr;
        }

        out(QStringLiteral("\nVendrolis report windows benchmark, %1; %2 runs, medians").arg(QDateTime::currentDateTime().toString(Qt::ISODate)).arg(runs));
        out(QStringLiteral("SQLite: this thread's CPU time (the window and the engine work in it); PostgreSQL: wall clock.\n"));
        out(QStringLiteral("| engine | rows | item list window opened | bare statement | ratio | ≤ %1× | card, next article | < %2 ms |")
                .arg(TargetRatio)
                .arg(CardStepTargetMs));
        out(QStringLiteral("|---|---|---|---|---|---|---|---|"));
        bool met = true;
        for (const Figures &f : results) {
            // max guards a zero bare time: 0 ms counts as 0.001 ms, so the ratio stays finite.
            const double ratio = f.screen / std::max(f.bare, 0.001);
            const bool ok = ratio <= TargetRatio, stepOk = f.step < CardStepTargetMs;
            // One missed target on any engine marks the whole run as missed.
            met = met && ok && stepOk;
            out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                    .arg(f.engine)
                    .arg(f.rows)
                    .arg(ms(f.screen), ms(f.bare))
                    .arg(ratio, 0, 'f', 2)
                    .arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED"), ms(f.step),
                         stepOk ? QStringLiteral("met") : QStringLiteral("MISSED")));
        }
        out(met ? QStringLiteral("\nTargets met.") : QStringLiteral("\nTarget missed."));
        return met ? 0 : 2;
    } catch (const DbError &e) {
        fail(e.message() + QStringLiteral("\n") + e.sql());
    }
}
