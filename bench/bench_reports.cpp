// Times every report procedure on the generated company, opened as the report
// screens open it (a StoredProc), against the same statement with the same
// parameters run bare through the engine's own library. See README.md.
#include "GeneratedCompany.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Procedures.h"
#include "data/SqlText.h"
#include "data/SqliteStatement.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Generates the company on SQLite, and on PostgreSQL when --pg is given, or reuses an existing
// one. For each case from cases it opens the procedure through StoredProc and runs the same
// statement, with converted parameters, through BareSqlite or BarePg. The two sides take turns
// within each run and report per-call medians; short calls are repeated so one sample lasts about
// SampleMs. After the procedures, cardStep times both article card lists for each article. The
// exit code is 0 with every target met, 2 with one missed, and 1 on bad arguments or a database
// error.
constexpr int DefaultRuns = 3;
// A case passes when the StoredProc median is at most 1.5 times the bare median.
constexpr double TargetRatio = 1.5;
constexpr double CardStepTargetMs = 300.0;
constexpr int CardSteps = 20;
constexpr const char *Catalog = "bench_reports";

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

// Ends the program with exit code 1 after printing, so a run with a row mismatch or a database
// error writes no table.
[[noreturn]] void fail(const QString &s)
{
    say(QStringLiteral("bench_reports: ") + s);
    std::exit(1);
}

// SQLite runs inside this process, so its cost is this thread's CPU time, which
// other programs on a shared machine do not stretch; PostgreSQL works in the
// server's process, so there the wall clock is the measure.
class Stopwatch {
public:
    // The clock runs from construction; start restarts only the kind chosen here.
    explicit Stopwatch(bool cpu) : m_cpu(cpu) { start(); }
    void start()
    {
        if (m_cpu)
            m_cpuStart = cpuNs();
        else
            m_wall.start();
    }
    // Elapsed ms: in CPU mode the thread's CPU nanoseconds since start, otherwise the
    // QElapsedTimer's.
    double ms() const { return (m_cpu ? cpuNs() - m_cpuStart : double(m_wall.nsecsElapsed())) / 1e6; }

private:
    static double cpuNs()
    {
        timespec ts{};
        // E.g. tv_sec 2 and tv_nsec 500 give 2000000500 ns.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    bool m_cpu;
    double m_cpuStart = 0;
    QElapsedTimer m_wall;
};

// Sorts a copy. Returns the middle value for an odd count, the mean of the two middle values for
// an even count, and 0 for none. {3, 1, 2, 4} sorts to 1 2 3 4, m = 2, giving (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.empty() ? 0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Short times get three decimals: 4.2 shows as "4.200 ms", 87.3 as "87.3 ms" and 2500 as "2.50 s".
QString ms(double v)
{
    return v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2)
                     : QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 3 : 1);
}

// Only Initial Catalog changes, so the server and login of --pg are kept while the benchmark uses
// its own database.
QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// The first three fields of /proc/loadavg, which are the 1, 5 and 15 minute load averages; "?"
// where the file cannot be opened.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// ------------------------------------------------------------------ the bare engines

// The statement through sqlite3 itself: the program's two SQL functions, the
// parameters bound by name, every value of every row read in its own type.
class BareSqlite {
public:
    // Opened read-only; the bare side only reads the database that the StoredProc side uses.
    explicit BareSqlite(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot open %1").arg(file));
        registerSqliteFunctions(m_db);
    }
    ~BareSqlite() { sqlite3_close(m_db); }

    // The statement as the engine takes it; the rewriting is not timed.
    void setStatement(const QString &sql) { m_text = SqlText::forEngine(sql, Engine::SQLite).toUtf8(); }

    // Prepares the statement on every call, so preparation is part of the timed work. It then
    // binds the parameters by name, steps through every row and returns how many there were.
    int run(const QVariantMap &params)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, m_text.constData(), int(m_text.size()), &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        std::vector<QByteArray> keep;
        // SQLITE_STATIC makes sqlite3 use the bytes without copying them, so keep holds each text
        // until after the finalize. Reserving the parameter count means the vector never grows
        // while bound pointers are in use.
        keep.reserve(size_t(sqlite3_bind_parameter_count(st)));
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            // Parameter positions count from 1. The name's first character, its prefix sign, is
            // dropped before the lookup in params.
            const QVariant v = SqlText::parameterValue(params, QString::fromUtf8(sqlite3_bind_parameter_name(st, i) + 1));
            if (v.isNull())
                sqlite3_bind_null(st, i);
            else if (v.typeId() == QMetaType::Int)
                sqlite3_bind_int64(st, i, v.toLongLong());
            else {
                // Dates are bound as ISO text; every other non-integer value is bound as its
                // string form.
                keep.push_back(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8() : v.toString().toUtf8());
                sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            }
        }
        int rows = 0;
        qint64 touched = 0;
        // Each column is read in the type sqlite3 reports for it in this row; NULLs and blobs add
        // nothing.
        const int nc = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < nc; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: touched += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: touched += qint64(sqlite3_column_double(st, c)); break;
                // Text adds its length plus one, and the text itself is fetched so its bytes are
                // produced.
                case SQLITE_TEXT: touched += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        // The totals gather in m_sink across calls, so the reading has a result beyond the loop.
        m_sink += touched;
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
    QByteArray m_text;
    qint64 m_sink = 0;
};

// The statement through libpq: positional parameters as text, the whole result
// read at once, every value touched.
class BarePg {
public:
    // Builds a libpq keyword string from the program's connection string. Database and user are
    // always included, host and port only when given, and the password only when non-empty.
    explicit BarePg(const QString &connectionString)
    {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        QString host;
        int port = 0;
        ConnectionString::splitHostPort(cs.dataSource(), &host, &port);
        QString info = QStringLiteral("dbname='%1' user='%2'").arg(cs.catalog(), cs.user());
        if (!host.isEmpty())
            info += QStringLiteral(" host='%1'").arg(host);
        if (port > 0)
            info += QStringLiteral(" port=%1").arg(port);
        if (!cs.password().isEmpty())
            info += QStringLiteral(" password='%1'").arg(cs.password());
        m_pg = PQconnectdb(info.toUtf8().constData());
        if (PQstatus(m_pg) != CONNECTION_OK)
            fail(QString::fromUtf8(PQerrorMessage(m_pg)));
        // ISO date style, matching the ISO form in which the SQLite side binds dates; the SET's
        // result is freed at once.
        PQclear(PQexec(m_pg, "SET DateStyle TO ISO"));
    }
    ~BarePg() { PQfinish(m_pg); }

    // The statement with positional parameters; the rewriting is not timed.
    void setStatement(const QString &sql) { m_text = SqlText::toPositional(sql, &m_order).toUtf8(); }

    // Builds text values in m_order's order, runs the statement in one round trip with text
    // results, and returns the row count.
    int run(const QVariantMap &params)
    {
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QString &name : m_order) {
            const QVariant v = SqlText::parameterValue(params, name);
            // A null QVariant becomes a null QByteArray. That turns into a null pointer further
            // on, which is how libpq sends SQL NULL.
            values.push_back(v.isNull() ? QByteArray()
                                        : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                                         : v.toString().toUtf8());
        }
        // Pointers are taken only after values has stopped growing, so none points into a moved
        // element.
        for (size_t i = 0; i < values.size(); ++i)
            pointers.push_back(values[i].isNull() ? nullptr : values[i].constData());
        // Null types let the server infer each parameter's type; result format 0 asks for text.
        PGresult *res = PQexecParams(m_pg, m_text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(res)));
        const int rows = PQntuples(res), nc = PQnfields(res);
        qint64 touched = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < nc; ++c)
                touched += PQgetisnull(res, r, c) ? 0 : PQgetlength(res, r, c) + PQgetvalue(res, r, c)[0];
        PQclear(res);
        m_sink += touched;
        return rows;
    }

private:
    PGconn *m_pg = nullptr;
    QByteArray m_text;
    QStringList m_order;
    qint64 m_sink = 0;
};

// ------------------------------------------------------------------ measuring

struct Case {
    QString procedure;
    // Parameter values as a user would give them; measure converts them for the bare side.
    QVariantMap params;
    QString shown; // the parameters as the table shows them
};

struct Result {
    QString engine;
    Case c;
    // Row count from the untimed StoredProc call; the bare side must return the same count.
    int rows = 0;
    double ours = 0, bare = 0;
    // A bare time of 0 ms counts as 0.001 ms, so the ratio stays finite.
    double ratio() const { return ours / std::max(bare, 0.001); }
};

// Builds 17 cases. The card cases use the article with the most invoice items, ties going to the
// lowest code. The lot case uses that article's lot with the most items, ties going to the lowest
// KalkBroj.
std::vector<Case> cases(Connection &c)
{
    // The article sold most often, and the lot of it sold most often.
    const QVariant article =
        c.scalar(QStringLiteral("SELECT SifArt FROM _FaktStav GROUP BY SifArt ORDER BY COUNT(*) DESC, SifArt LIMIT 1"));
    RowStore lot;
    c.exec(QStringLiteral("SELECT KalkOznaka, KalkBroj, KalkRbr FROM _FaktStav WHERE SifArt = :a "
                          "GROUP BY KalkOznaka, KalkBroj, KalkRbr ORDER BY COUNT(*) DESC, KalkBroj LIMIT 1"),
           {{QStringLiteral("a"), article}}, &lot);
    // card holds only the article; oneLot copies it and adds the lot's three keys.
    const QVariantMap card{{QStringLiteral("SifraArtikla"), article.toInt()}};
    QVariantMap oneLot = card;
    oneLot.insert(QStringLiteral("KalkOznaka"), int(lot.integer(0, 0)));
    oneLot.insert(QStringLiteral("KalkBroj"), int(lot.integer(0, 1)));
    oneLot.insert(QStringLiteral("KalkRbr"), int(lot.integer(0, 2)));
    // Text for the table's parameters column, e.g. "@SifraArtikla=17".
    const QString art = QStringLiteral("@SifraArtikla=%1").arg(article.toInt());
    return {
        {QStringLiteral("sp_IzvSpisakFaktura"), {}, QString()},
        {QStringLiteral("sp_IzvSpisakFaktura"), {{QStringLiteral("SifDev"), QStringLiteral("eur")}}, QStringLiteral("@SifDev=eur")},
        {QStringLiteral("sp_IzvSpisakFaktura"), {{QStringLiteral("OdMeseca"), 2}, {QStringLiteral("DoMeseca"), 4}},
         QStringLiteral("@OdMeseca=2 @DoMeseca=4")},
        {QStringLiteral("sp_IzvSpisakZaglavljaFaktura"), {}, QString()},
        {QStringLiteral("sp_IzvSpisakZaglavljaFaktura"),
         {{QStringLiteral("OdDatuma"), QDate(2023, 1, 1)}, {QStringLiteral("DoDatuma"), QDate(2023, 12, 31)}},
         QStringLiteral("@OdDatuma=2023-01-01 @DoDatuma=2023-12-31")},
        {QStringLiteral("sp_IzvGrupPoKor"), {}, QString()},
        {QStringLiteral("sp_IzvGrupPoKorIArt"), {}, QString()},
        {QStringLiteral("sp_IzvGrupPoArt"), {{QStringLiteral("PoKolicinama"), 3}}, QStringLiteral("@PoKolicinama=3")},
        {QStringLiteral("sp_IzvGrupPoArtPoUlKol"), {}, QString()},
        {QStringLiteral("sp_IzvGrupPoArtPoStanju"), {}, QString()},
        {QStringLiteral("sp_IzvGrupPoArtPoRokuTrajanja"), {}, QString()},
        {QStringLiteral("sp_Uplate"), {}, QString()},
        {QStringLiteral("sp_Uplate"), {{QStringLiteral("Datum"), QDate(2023, 6, 30)}}, QStringLiteral("@Datum=2023-06-30")},
        {QStringLiteral("sp_UplateGrupPoPart"), {}, QString()},
        {QStringLiteral("sp_IzvKarticaArtiklaUlaz"), card, art},
        {QStringLiteral("sp_IzvKarticaArtiklaIzlaz"), card, art},
        {QStringLiteral("sp_IzvKarticaArtiklaIzlazRok"), oneLot,
         art + QStringLiteral(" and its lot %1/%2/%3").arg(lot.integer(0, 0)).arg(lot.integer(0, 1)).arg(lot.integer(0, 2))},
    };
}

// A call shorter than this is repeated within one sample, so the clock's grain
// and the statement's preparation do not decide the ratio alone.
constexpr double SampleMs = 100.0;

// Covers every case, or only the one named by --only, compared case-insensitively. Times
// StoredProc against Bare and returns one Result per case, in the order of cases.
template <typename Bare>
std::vector<Result> measure(const QString &engine, Connection &c, Bare &bare, int runs, bool cpu, const QString &only)
{
    std::vector<Result> results;
    for (const Case &k : cases(c)) {
        if (!only.isEmpty() && k.procedure.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        const Procedure *p = ProcedureCatalog::find(k.procedure);
        QVariantMap values; // as the catalogue hands them to the engine
        for (auto it = k.params.begin(); it != k.params.end(); ++it)
            values.insert(it.key(), p->checkedValue(*p->findParam(it.key()), it.value()));
        Result r{engine, k};
        // As a report uses its data module's dataset: close, parameters, open.
        StoredProc proc;
        proc.setConnection(&c);
        proc.setProcedureName(k.procedure);
        // The StoredProc side closes, sets each parameter, opens and counts the rows, as a report
        // reopens its dataset.
        const auto ours = [&] {
            proc.close();
            for (auto it = k.params.begin(); it != k.params.end(); ++it)
                proc.setParameter(it.key(), it.value());
            proc.open();
            return proc.recordCount();
        };
        bare.setStatement(p->sql);
        const auto raw = [&] { return bare.run(values); };

        // One untimed call of each warms the caches and tells how many calls a sample needs.
        Stopwatch w(cpu);
        r.rows = ours();
        // The repeat count comes from the first StoredProc call alone. 8 ms gives int(100 / 8) =
        // 12 calls; 250 ms gives 0, which becomes 1. A call under 0.01 ms is taken as 0.01 ms,
        // capping the count at 10000.
        const int reps = std::max(1, int(SampleMs / std::max(w.ms(), 0.01)));
        // The bare call runs once untimed too. A different count means the two sides disagree, and
        // the program stops.
        if (raw() != r.rows)
            fail(QStringLiteral("%1 %2: %3 rows, the bare engine another count").arg(engine, k.procedure).arg(r.rows));
        std::vector<double> oursMs, rawMs;
        for (int run = 0; run < runs; ++run) {
            // The two take turns, so a busy moment of the machine falls on both.
            Stopwatch t(cpu);
            for (int i = 0; i < reps; ++i)
                ours();
            // Dividing by reps makes each figure the time of a single call.
            oursMs.push_back(t.ms() / reps);
            proc.close(); // its rows go before the bare engine's turn
            t.start();
            for (int i = 0; i < reps; ++i)
                raw();
            rawMs.push_back(t.ms() / reps);
        }
        r.ours = median(oursMs);
        r.bare = median(rawMs);
        say(QStringLiteral("  %1 %2 %3: %4 rows, %5 against %6").arg(engine, k.procedure, k.shown).arg(r.rows).arg(ms(r.ours), ms(r.bare)));
        results.push_back(r);
    }
    return results;
}

// The article card stepping through the per-article summary: both lists of the
// next article, as F6 loads them.
double cardStep(Connection &c)
{
    RowStore articles;
    // The first 20 articles by code. With fewer articles fewer steps are taken, and with none the
    // median is 0.
    c.exec(QStringLiteral("SELECT Sifra FROM _Artikli ORDER BY Sifra LIMIT %1").arg(CardSteps), {}, &articles);
    StoredProc in, outputs;
    in.setConnection(&c);
    in.setProcedureName(QStringLiteral("sp_IzvKarticaArtiklaUlaz"));
    outputs.setConnection(&c);
    outputs.setProcedureName(QStringLiteral("sp_IzvKarticaArtiklaIzlaz"));
    std::vector<double> steps;
    for (int i = 0; i < articles.rowCount(); ++i) {
        Stopwatch t(false); // what the user waits for
        // Both lists are reloaded on each step, the input list before the output list.
        for (StoredProc *p : {&in, &outputs}) {
            p->close();
            p->setParameter(QStringLiteral("@SifraArtikla"), articles.integer(i, 0));
            p->open();
        }
        steps.push_back(t.ms());
    }
    return median(steps);
}

void usage()
{
    // Printed on stderr, both for bad arguments and for --help.
    say(QStringLiteral("usage: bench_reports [--runs N] [--dir FOLDER] [--pg CONNECTION] [--reuse] [--only PROCEDURE]"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vendrolis"));
    int runs = DefaultRuns;
    QString dir, pg, only;
    bool reuse = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the flag's value. A flag at the end without one prints usage and exits with 1.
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
        else if (a == QLatin1String("--only"))
            only = value();
        else {
            // An unknown argument also prints usage; --help and -h exit with 0, anything else with
            // 1.
            usage();
            return a == QLatin1String("--help") || a == QLatin1String("-h") ? 0 : 1;
        }
    }
    // Zero or negative runs leave no samples to take medians of; a non-number also gives 0 through
    // toInt.
    if (runs < 1) {
        usage();
        return 1;
    }

    try {
        // Exists even with --dir and is removed with its contents when main ends.
        QTemporaryDir temp;
        if (dir.isEmpty())
            dir = temp.path();
        dir = QDir(dir).absolutePath();
        QDir().mkpath(dir);
        AppFolder = dir + QLatin1Char('/');
        // Load average taken before generation and measuring, printed beside the one taken after,
        // so a busy machine shows in the report.
        const QString load0 = loadAverage();
        const GeneratedCompany company;

        QList<QPair<QString, QString>> engines{
            {QStringLiteral("SQLite"), QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(QLatin1String(Catalog), dir)}};
        if (!pg.isEmpty())
            engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QLatin1String(Catalog))};

        std::vector<Result> results;
        std::vector<std::pair<QString, double>> steps;
        for (const auto &e : engines) {
            // Regenerated on each run unless --reuse finds the company already present.
            if (!reuse || !company.isPresent(e.second)) {
                say(QStringLiteral("%1: generating the company (%2 items)").arg(e.first).arg(company.items()));
                company.create(e.second);
            }
            Connection c;
            c.open(e.second);
            c.setCommandTimeout(0);
            say(QStringLiteral("%1: %2 runs").arg(e.first).arg(runs));
            std::vector<Result> r;
            if (c.engine() == Engine::SQLite) {
                // The bare SQLite side opens the same database file that the connection uses.
                BareSqlite bare(Connection::sqliteFile(ConnectionString::parse(e.second)));
                r = measure(e.first, c, bare, runs, true, only);
            } else {
                BarePg bare(e.second);
                r = measure(e.first, c, bare, runs, false, only);
            }
            results.insert(results.end(), r.begin(), r.end());
            // The card step runs after the procedures, on the same connection.
            steps.emplace_back(e.first, cardStep(c));
        }

        out(QStringLiteral("\nVendrolis report procedures benchmark, %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        out(QStringLiteral("%1 lots, %2 invoices, %3 items; %4 runs, medians; load average %5 before, %6 after\n")
                .arg(company.lots())
                .arg(company.invoices)
                .arg(company.items())
                .arg(runs)
                .arg(load0, loadAverage()));
        out(QStringLiteral("SQLite: this thread's CPU time; PostgreSQL: wall clock. A call under %1 ms is repeated within a sample.\n").arg(SampleMs));
        out(QStringLiteral("| engine | procedure | parameters | rows | StoredProc::open | bare engine | ratio | ≤ %1× |").arg(TargetRatio));
        out(QStringLiteral("|---|---|---|---|---|---|---|---|"));
        bool met = true;
        for (const Result &r : results) {
            // Each case passes at a ratio of at most 1.5; e.g. 15 ms against 10 ms gives 1.50 and
            // passes.
            const bool ok = r.ratio() <= TargetRatio;
            met = met && ok;
            out(QStringLiteral("| %1 | `%2` | %3 | %4 | %5 | %6 | %7 | %8 |")
                    .arg(r.engine, r.c.procedure, r.c.shown)
                    .arg(r.rows)
                    .arg(ms(r.ours), ms(r.bare))
                    .arg(r.ratio(), 0, 'f', 2)
                    .arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED")));
        }
        out(QString());
        for (const auto &[engine, step] : steps) {
            // The card step needs a median strictly under 300 ms.
            const bool ok = step < CardStepTargetMs;
            met = met && ok;
            out(QStringLiteral("%1: article card, next article (both lists): median %2 over %3 articles, < %4 ms: %5")
                    .arg(engine, ms(step))
                    .arg(CardSteps)
                    .arg(CardStepTargetMs)
                    .arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED")));
        }
        out(met ? QStringLiteral("\nTargets met.") : QStringLiteral("\nTarget missed."));
        // 0 when all cases and card steps passed, 2 otherwise; database errors end with 1 through
        // fail.
        return met ? 0 : 2;
    } catch (const DbError &e) {
        fail(e.message() + QStringLiteral("\n") + e.sql());
    }
}
