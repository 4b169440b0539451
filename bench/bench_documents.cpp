// Times the document procedures and list queries on the generated company,
// each against the same statement run bare through the engine. See README.md.
#include "GeneratedCompany.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Procedures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Progress and error lines go to stderr, so stdout carries only the final report and its table.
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

// Parses the connection string, replaces its Initial Catalog and writes it back, so one server
// string given on the command line can reach a separate benchmark database.
QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// Fields 0 to 2 of /proc/loadavg are the 1, 5 and 15 minute averages; "?" when the file cannot be
// opened, for instance on a system without /proc.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

struct Stats {
    double best = 0, median = 0;
};

// Takes the vector by value, so sorting does not reorder the caller's samples. Empty input gives
// zeros. Example: {5, 1, 3, 2} sorts to {1, 2, 3, 5}; best is 1, m is 2, the count is even, so the
// median is (2 + 3) / 2 = 2.5.
Stats stats(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.best = v.front();
    const size_t m = v.size() / 2;
    s.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    return s;
}

QString ms(double v)
{
    return v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2) : QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 2 : 1);
}

// CPU time, which a busy machine does not stretch as it stretches the clock: this
// thread's (SQLite runs in it) plus the PostgreSQL server process's serving the
// connection (its /proc schedstat; the server runs on this machine).
struct CpuClock {
    QString backendStat; // empty for SQLite
    // Returns milliseconds. The first field of a process's schedstat is its time on the CPU in
    // nanoseconds, hence the division by 1e6. When the file cannot be opened, only this thread's
    // time counts.
    double now() const
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        double ms = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        if (!backendStat.isEmpty()) {
            QFile f(backendStat);
            if (f.open(QIODevice::ReadOnly))
                ms += QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0).toDouble() / 1e6;
        }
        return ms;
    }
};

struct Sample {
    double wall = 0, cpu = 0;
};

// Both clocks are read once around all repeat calls and the totals are divided by repeat. Example:
// repeat 50 taking 100 ms of wall time gives 2 ms per call.
Sample timed(const CpuClock &clock, const std::function<void()> &f, int repeat = 1)
{
    const double cpu0 = clock.now();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i)
        f();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    return {wall / repeat, (clock.now() - cpu0) / repeat};
}

// Uses a default CpuClock with no backend path and keeps only the wall time; used to time
// generating the company.
double timed(const std::function<void()> &f)
{
    return timed(CpuClock(), f).wall;
}

// The statement a catalogue entry runs, into a RowStore and nothing more: for a
// query its SQL through Connection::exec, for code its code.
void bare(Connection &c, const QString &name, const QVariantMap &params, RowStore &rows)
{
    // ProcedureCatalog::find and findParam are dereferenced without checks, so the name and every
    // key must be in the catalogue. mid(1) strips the first character of each key, so "@TipPosla"
    // becomes the placeholder name "TipPosla". Each value first passes through the procedure's
    // checkedValue.
    const Procedure *p = ProcedureCatalog::find(name);
    QVariantMap plain;
    for (auto it = params.begin(); it != params.end(); ++it)
        plain.insert(it.key().mid(1), p->checkedValue(*p->findParam(it.key()), it.value()));
    // Entries with a run function are code and get the plain map directly. The rest execute their
    // SQL, with the declared column types only when the procedure has any.
    if (p->run)
        p->run(c, plain, rows);
    else
        c.exec(p->sql, plain, &rows, p->types.isEmpty() ? nullptr : &p->types);
}

// One row of the measurement table.
struct Measure {
    QString what;
    QString name;
    QVariantMap params;
    // When not empty it is given to setIndexFieldNames, so the dataset's timing includes ordering
    // on these fields.
    QString order;  // the dataset's index fields, as the data module sets them
    int repeat = 1; // calls per timed run, for the short ones
    double limitMs = 0; // an absolute target besides the ratio, 0 for none
};

// One row of the report. A measurement with no bare comparison keeps a zeroed bare Stats, and main
// treats a bare median of 0 as "no bare column".
struct Line {
    QString engine, what;
    int rows = 0;
    Stats dataset, bare, datasetCpu;
    double limitMs = 0;
    bool met = true;
};

// `settings` are "name=value" pairs set on a PostgreSQL session first ("jit=off").
std::vector<Line> measure(const QString &engine, const QString &cs, const GeneratedCompany &company, int runs,
                          const QStringList &settings)
{
    Connection c;
    c.open(cs);
    c.setCommandTimeout(0);
    // Session settings apply only to PostgreSQL. set_config with false as its third argument lasts
    // the whole session, not one transaction. section 0 is the text before the first '=' and
    // section 1 onward is everything after it: "jit=off" gives n "jit" and v "off".
    for (const QString &setting : settings)
        if (c.engine() == Engine::PostgreSQL)
            c.exec(QStringLiteral("SELECT set_config(:n, :v, false)"),
                   {{QStringLiteral("n"), setting.section(QLatin1Char('='), 0, 0)}, {QStringLiteral("v"), setting.section(QLatin1Char('='), 1)}});
    CpuClock clock;
    // The server process serving this connection is found by pg_backend_pid. Its schedstat is read
    // by CpuClock, which only works when the server runs on this machine.
    if (c.engine() == Engine::PostgreSQL)
        clock.backendStat = QStringLiteral("/proc/%1/schedstat").arg(c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
    // Example: with 1000 lots and 10 lots per receipt, lot 500 gives @Broj 500 / 10 + 1 = 51 and
    // @Rbr 500 % 10 + 1 = 1.
    const int lot = company.lots() / 2; // a lot in the middle, of business line 1
    const QVariantMap oneLot{{QStringLiteral("@Oznaka"), 1},
                             {QStringLiteral("@Broj"), lot / company.lotsPerReceipt + 1},
                             {QStringLiteral("@Rbr"), lot % company.lotsPerReceipt + 1},
                             {QStringLiteral("@TipPosla"), 1},
                             {QStringLiteral("@Kolicina"), 4},
                             {QStringLiteral("@PrethKol"), 0},
                             {QStringLiteral("@IzracunajKolicinu"), true}};
    // Fields in order: label, procedure, parameters, index order, calls per timed run and absolute
    // limit. sp_Kolicina repeats 50 times and the one-invoice entries 20 times. The lists have
    // 1000 ms limits and sp_NaStanju has a 500 ms limit.
    const Measure measures[] = {
        {QStringLiteral("sp_NaStanju, business line 1"), QStringLiteral("sp_NaStanju"), {{QStringLiteral("@TipPosla"), 1}}, QString(), 1, 500},
        {QStringLiteral("sp_Kolicina, one lot"), QStringLiteral("sp_Kolicina"), oneLot, QString(), 50, 0},
        {QStringLiteral("KalkulLista, business line 1"), QStringLiteral("KalkulLista"), {{QStringLiteral("@TipPosla"), 1}},
         QStringLiteral("Broj;Oznaka"), 1, 1000},
        {QStringLiteral("FaktLista, business line 1"), QStringLiteral("FaktLista"), {{QStringLiteral("@TipPosla"), 1}},
         QStringLiteral("Oznaka;Broj"), 1, 1000},
        {QStringLiteral("FaktStavLista, one invoice"), QStringLiteral("FaktStavLista"),
         {{QStringLiteral("@Oznaka"), 2}, {QStringLiteral("@Broj"), company.invoices / 2 + 1}}, QStringLiteral("Oznaka;Broj;Rbr"), 20, 0},
        {QStringLiteral("sp_StampaFaktStav, one invoice"), QStringLiteral("sp_StampaFaktStav"),
         {{QStringLiteral("@Oznaka"), 2}, {QStringLiteral("@Broj"), company.invoices / 2 + 1}}, QString(), 20, 0},
    };
    std::vector<Line> lines;
    for (const Measure &m : measures) {
        // One dataset per measurement, with its parameters set once. Each timed call closes and
        // reopens it.
        StoredProc proc(QStringLiteral("bench"));
        proc.setConnection(&c);
        proc.setProcedureName(m.name);
        for (auto it = m.params.begin(); it != m.params.end(); ++it)
            proc.setParameter(it.key(), it.value());
        if (!m.order.isEmpty())
            proc.setIndexFieldNames(m.order);
        std::vector<double> ds, bs, cpu;
        int rows = 0, bareRows = 0;
        // One untimed round warms the caches of both.
        for (int run = -1; run < runs; ++run) {
            RowStore rs;
            // The store is reset inside the lambda, so with repeat > 1 each call starts empty and
            // rowCount reflects a single call.
            const Sample b = timed(clock, [&] { rs = RowStore(); bare(c, m.name, m.params, rs); }, m.repeat);
            bareRows = rs.rowCount();
            // close before open makes every call execute the procedure again rather than keep the
            // open result.
            const Sample d = timed(clock, [&] { proc.close(); proc.open(); }, m.repeat);
            rows = proc.recordCount();
            if (run >= 0) {
                bs.push_back(b.wall);
                ds.push_back(d.wall);
                cpu.push_back(d.cpu);
            }
        }
        // Both paths must return the same, non-zero number of rows. Otherwise the DbError ends
        // every measurement and main exits with 1.
        if (rows != bareRows || rows == 0)
            throw DbError(DbError::Other, QStringLiteral("%1: %2 rows through the dataset, %3 bare").arg(m.what).arg(rows).arg(bareRows));
        Line l{engine, m.what, rows, stats(ds), stats(bs), stats(cpu), m.limitMs};
        // Example: a bare median of 10 ms allows a dataset median up to 15 ms. With limitMs 1000
        // it must also stay below 1000 ms.
        l.met = l.dataset.median <= 1.5 * l.bare.median && (m.limitMs <= 0 || l.dataset.median < m.limitMs);
        lines.push_back(l);
        say(QStringLiteral("  %1 %2: %3 (bare %4)").arg(engine, m.what, ms(l.dataset.median), ms(l.bare.median)));
    }

    // Saving an item refreshes its invoice's row of the list.
    {
        // The list is opened once before the loop. Each run adds an item untimed, then times only
        // the refresh of its invoice's row.
        StoredProc list(QStringLiteral("adsFakt"));
        list.setConnection(&c);
        list.setProcedureName(QStringLiteral("FaktLista"));
        list.setParameter(QStringLiteral("@TipPosla"), 1);
        list.setIndexFieldNames(QStringLiteral("Oznaka;Broj"));
        list.open();
        std::vector<double> rs, cpu;
        for (int run = 0; run < runs; ++run) {
            // 1 + k * 5 + 1 is always 5k + 2, so the remainder by 5 is 2. Example with 1000
            // invoices and run 1: 7919 % 1000 = 919, 919 / 5 * 5 = 915, so broj is 917.
            const int broj = 1 + (run * 7919 % company.invoices) / 5 * 5 + 1; // never a multiple of 5: line 1
            const QVariantMap key{{QStringLiteral("b"), broj}};
            const int rbr = c.scalar(QStringLiteral("SELECT MAX(Rbr) + 1 FROM _FaktStav WHERE Oznaka = 2 AND Broj = :b"), key).toInt();
            // Copies the article and sale price of receipt item (1, 1, 1) into the new item of
            // invoice (2, broj), with quantity 1, and links the item back to that receipt item
            // through KalkOznaka, KalkBroj and KalkRbr.
            c.exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, "
                                  "KalkBroj, KalkRbr) SELECT 2, :b, :r, SifArt, 1, ProdCena, 0, 0, 18, Oznaka, Broj, Rbr "
                                  "FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 1 AND Rbr = 1"),
                   {{QStringLiteral("b"), broj}, {QStringLiteral("r"), rbr}});
            const Sample t = timed(clock, [&] {
                // The key is (Oznaka, Broj) in the list's index order. Any result other than
                // Updated throws and ends the benchmark.
                if (list.refreshRow({2, broj}) != RowRefresh::Updated)
                    throw DbError(DbError::Other, QStringLiteral("invoice %1 was not refreshed").arg(broj));
            });
            rs.push_back(t.wall);
            cpu.push_back(t.cpu);
        }
        // Reported as one row, with no bare comparison, against a 100 ms target only.
        Line l{engine, QStringLiteral("FaktLista refreshRow after an item"), 1, stats(rs), Stats(), stats(cpu), 100};
        l.met = l.dataset.median < 100;
        lines.push_back(l);
    }

    // The lot chooser narrowing as the user types: the in-memory filter on its name.
    {
        // Opened once, so only the in-memory filtering is timed, not the procedure.
        StoredProc lots(QStringLiteral("spNaStanju"));
        lots.setConnection(&c);
        lots.setProcedureName(QStringLiteral("sp_NaStanju"));
        lots.setParameter(QStringLiteral("@TipPosla"), 1);
        lots.open();
        std::vector<double> fs, cpu;
        // Four growing prefixes per run, giving runs × 4 samples.
        const QStringList typed = {QStringLiteral("č"), QStringLiteral("ča"), QStringLiteral("čaj"), QStringLiteral("čaj o")};
        for (int run = 0; run < runs; ++run)
            for (const QString &t : typed) {
                const Sample s = timed(clock, [&] {
                    lots.setFilterConditions({FilterCondition{QStringLiteral("Naziv"), FilterCondition::Like, t, true}});
                    lots.setFiltered(true);
                });
                fs.push_back(s.wall);
                cpu.push_back(s.cpu);
            }
        // recordCount here is what the last prefix, "čaj o", leaves.
        Line l{engine, QStringLiteral("sp_NaStanju filtered as a name is typed"), lots.recordCount(), stats(fs), Stats(), stats(cpu), 100};
        l.met = l.dataset.median < 100;
        lines.push_back(l);
    }
    return lines;
}

void usage()
{
    say(QStringLiteral("usage: bench_documents [--runs N] [--dir FOLDER] [--pg CONNECTION] [--reuse] [--pg-setting name=value]..."));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vendrolis"));
    int runs = 7;
    QString dir, pg;
    QStringList pgSettings;
    bool reuse = false;
    const QStringList args = QCoreApplication::arguments();
    // value() consumes the next argument. When none is left it prints the usage and exits with 1.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto value = [&]() {
            if (i + 1 >= args.size()) {
                usage();
                std::exit(1);
            }
            return args.at(++i);
        };
        if (a == QLatin1String("--runs"))
            runs = value().toInt();
        else if (a == QLatin1String("--dir"))
            dir = value();
        else if (a == QLatin1String("--pg"))
            pg = value();
        else if (a == QLatin1String("--reuse"))
            reuse = true;
        else if (a == QLatin1String("--pg-setting"))
            pgSettings << value();
        else {
            // Any unknown argument stops the program after the usage: --help and -h exit with 0,
            // anything else with 1.
            usage();
            return a == QLatin1String("--help") || a == QLatin1String("-h") ? 0 : 1;
        }
    }
    // At least one timed run is needed for the medians.
    if (runs < 1) {
        usage();
        return 1;
    }
    try {
        // The temporary folder exists until the try block ends. It is used only when --dir is not
        // given.
        QTemporaryDir temp;
        if (dir.isEmpty())
            dir = temp.path();
        dir = QDir(dir).absolutePath();
        QDir().mkpath(dir);
        // AppFolder is set to the chosen folder with a trailing '/'.
        AppFolder = dir + QLatin1Char('/');
        // The load is read before and after the measurements, and both are printed, so a busy
        // machine shows in the report.
        const QString load0 = loadAverage();
        QList<QPair<QString, QString>> engines{
            {QStringLiteral("SQLite"), QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_documents;Data Source=%1").arg(dir)}};
        if (!pg.isEmpty())
            engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QStringLiteral("bench_documents"))};

        const GeneratedCompany company;
        std::vector<Line> lines;
        for (const auto &e : engines) {
            // With --reuse, a company already present on that engine is kept. Otherwise it is
            // generated again, timed by wall clock only.
            if (!reuse || !company.isPresent(e.second)) {
                say(QStringLiteral("%1: generating the company").arg(e.first));
                const double t = timed([&] { company.create(e.second); });
                say(QStringLiteral("%1: generated in %2").arg(e.first, ms(t)));
            }
            say(QStringLiteral("%1: %2 runs").arg(e.first).arg(runs));
            for (const Line &l : measure(e.first, e.second, company, runs, pgSettings))
                lines.push_back(l);
        }

        out(QStringLiteral("\nVendrolis document procedures benchmark, %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        out(QStringLiteral("%1 lots, %2 invoices, %3 items; %4 runs; load average %5 before, %6 after%7\n")
                .arg(company.lots())
                .arg(company.invoices)
                .arg(company.items())
                .arg(runs)
                .arg(load0, loadAverage(),
                     pgSettings.isEmpty() ? QString() : QStringLiteral("; PostgreSQL session: ") + pgSettings.join(QStringLiteral(", "))));
        out(QStringLiteral("| engine | measurement | rows | dataset best | dataset median | bare median | ratio | CPU median | target | result |"));
        out(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|"));
        bool met = true;
        // One missed line makes met false. The exit code is then 2; a DbError gives 1.
        for (const Line &l : lines) {
            met = met && l.met;
            // Lines with no bare comparison leave the bare median and ratio columns blank and list
            // only their absolute target.
            const bool hasBare = l.bare.median > 0;
            QStringList target;
            if (hasBare)
                target << QStringLiteral("≤ 1.5× bare");
            if (l.limitMs > 0)
                target << QStringLiteral("< %1").arg(ms(l.limitMs));
            out(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 |")
                    .arg(l.engine, l.what)
                    .arg(l.rows)
                    .arg(ms(l.dataset.best), ms(l.dataset.median), hasBare ? ms(l.bare.median) : QString(),
                         hasBare ? QStringLiteral("%1").arg(l.dataset.median / l.bare.median, 0, 'f', 2) : QString(),
                         ms(l.datasetCpu.median), target.join(QStringLiteral(", ")),
                         l.met ? QStringLiteral("met") : QStringLiteral("MISSED")));
        }
        out(met ? QStringLiteral("\nTargets met.") : QStringLiteral("\nA target was missed."));
        return met ? 0 : 2;
    } catch (const DbError &e) {
        say(QStringLiteral("bench_documents: ") + e.message() + QLatin1Char('\n') + e.sql());
        return 1;
    }
}
