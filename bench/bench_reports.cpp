// Times every report procedure on the generated company, opened as the report
// screens open it (a StoredProc), against the same statement with the same
// parameters run bare through the engine's own library. See README.md.
#include "BareEngines.h"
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

constexpr int DefaultRuns = 3;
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

QString ms(double v)
{
    return v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2)
                     : QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 3 : 1);
}

QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// ------------------------------------------------------------------ measuring

struct Case {
    QString procedure;
    QVariantMap params;
    QString shown; // the parameters as the table shows them
};

struct Result {
    QString engine;
    Case c;
    int rows = 0;
    double ours = 0, bare = 0;
    double ratio() const { return ours / std::max(bare, 0.001); }
};

std::vector<Case> cases(Connection &c)
{
    // The article sold most often, and the lot of it sold most often.
    const QVariant article =
        c.scalar(QStringLiteral("SELECT SifArt FROM _FaktStav GROUP BY SifArt ORDER BY COUNT(*) DESC, SifArt LIMIT 1"));
    RowStore lot;
    c.exec(QStringLiteral("SELECT KalkOznaka, KalkBroj, KalkRbr FROM _FaktStav WHERE SifArt = :a "
                          "GROUP BY KalkOznaka, KalkBroj, KalkRbr ORDER BY COUNT(*) DESC, KalkBroj LIMIT 1"),
           {{QStringLiteral("a"), article}}, &lot);
    const QVariantMap card{{QStringLiteral("SifraArtikla"), article.toInt()}};
    QVariantMap oneLot = card;
    oneLot.insert(QStringLiteral("KalkOznaka"), int(lot.integer(0, 0)));
    oneLot.insert(QStringLiteral("KalkBroj"), int(lot.integer(0, 1)));
    oneLot.insert(QStringLiteral("KalkRbr"), int(lot.integer(0, 2)));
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
        const int reps = std::max(1, int(SampleMs / std::max(w.ms(), 0.01)));
        if (raw() != r.rows)
            fail(QStringLiteral("%1 %2: %3 rows, the bare engine another count").arg(engine, k.procedure).arg(r.rows));
        std::vector<double> oursMs, rawMs;
        for (int run = 0; run < runs; ++run) {
            // The two take turns, so a busy moment of the machine falls on both.
            Stopwatch t(cpu);
            for (int i = 0; i < reps; ++i)
                ours();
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
    c.exec(QStringLiteral("SELECT Sifra FROM _Artikli ORDER BY Sifra LIMIT %1").arg(CardSteps), {}, &articles);
    StoredProc in, outputs;
    in.setConnection(&c);
    in.setProcedureName(QStringLiteral("sp_IzvKarticaArtiklaUlaz"));
    outputs.setConnection(&c);
    outputs.setProcedureName(QStringLiteral("sp_IzvKarticaArtiklaIzlaz"));
    std::vector<double> steps;
    for (int i = 0; i < articles.rowCount(); ++i) {
        Stopwatch t(false); // what the user waits for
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
            usage();
            return a == QLatin1String("--help") || a == QLatin1String("-h") ? 0 : 1;
        }
    }
    if (runs < 1) {
        usage();
        return 1;
    }

    try {
        QTemporaryDir temp;
        if (dir.isEmpty())
            dir = temp.path();
        dir = QDir(dir).absolutePath();
        QDir().mkpath(dir);
        AppFolder = dir + QLatin1Char('/');
        const QString load0 = loadAverage();
        const GeneratedCompany company;

        QList<QPair<QString, QString>> engines{
            {QStringLiteral("SQLite"), QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(QLatin1String(Catalog), dir)}};
        if (!pg.isEmpty())
            engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QLatin1String(Catalog))};

        std::vector<Result> results;
        std::vector<std::pair<QString, double>> steps;
        for (const auto &e : engines) {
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
                BareSqlite bare(Connection::sqliteFile(ConnectionString::parse(e.second)));
                r = measure(e.first, c, bare, runs, true, only);
            } else {
                BarePg bare(e.second);
                r = measure(e.first, c, bare, runs, false, only);
            }
            results.insert(results.end(), r.begin(), r.end());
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
            const bool ok = step < CardStepTargetMs;
            met = met && ok;
            out(QStringLiteral("%1: article card, next article (both lists): median %2 over %3 articles, < %4 ms: %5")
                    .arg(engine, ms(step))
                    .arg(CardSteps)
                    .arg(CardStepTargetMs)
                    .arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED")));
        }
        out(met ? QStringLiteral("\nTargets met.") : QStringLiteral("\nTarget missed."));
        return met ? 0 : 2;
    } catch (const DbError &e) {
        fail(e.message() + QStringLiteral("\n") + e.sql());
    }
}
