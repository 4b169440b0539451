// Times the refresh of one row of an invoice list after an item is saved,
// against a full requery of the list and against the bare engine running the
// same statements. The list is a named query shaped like the invoice list of
// the output documents: 50 000 headers of _Fakt with sums and averages over
// 500 000 items of _FaktStav. See README.md.
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/Procedures.h"
#include "data/Global.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// There are ten items per invoice, so the default list covers 500 000 items. TargetMs is the bound
// on the median refreshRow time.
constexpr int DefaultInvoices = 50000;
constexpr int ItemsPerInvoice = 10;
constexpr int DefaultRuns = 7;
constexpr double TargetMs = 100.0;
constexpr const char *Catalog = "bench_refresh";
// The name under which registerList files the list query, and which the StoredProc in measure
// opens.
constexpr const char *ListName = "BenchFaktLista";

// The invoice list: headers with the names of partner, warehouse and worker, and
// per-invoice aggregates over the items, the payments and the items' lots.
const char *const ListSql =
    "SELECT _Fakt.*, _Partner.Naziv AS NazivPartnera, _Magacin.Naziv AS NazivMagacina, _Radnici.Naziv AS NazivRadnika, "
    "(SELECT AVG(s.Cena) FROM _FaktStav s WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumCena, "
    "(SELECT SUM(s.Kolicina) FROM _FaktStav s WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumKolicina, "
    "(SELECT SUM(s.Kolicina * s.Cena) FROM _FaktStav s WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumVrednost, "
    "(SELECT SUM(s.Rabat) FROM _FaktStav s WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumRabat, "
    "(SELECT SUM(s.Cena * s.Kolicina - s.Rabat - s.Cena * s.Kolicina * s.HRabat / 100.0) FROM _FaktStav s "
    "  WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumOsnovica, "
    "(SELECT COALESCE(SUM(u.Iznos), 0) FROM _FaktUplate u WHERE u.Oznaka = _Fakt.Oznaka AND u.Broj = _Fakt.Broj) AS SumUplate, "
    "(SELECT SUM(COALESCE(s.Cena * s.Kolicina * s.HRabat, 0) / 100.0) FROM _FaktStav s "
    "  WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumaHRabatVr, "
    "(SELECT SUM(s.Cena * s.Kolicina - s.Rabat - s.Cena * s.Kolicina * s.HRabat / 100.0 "
    "            - (k.FaktCena - k.Rabat + k.ZavTros) * s.Kolicina) "
    "  FROM _FaktStav s INNER JOIN _KalkulStav k ON s.KalkOznaka = k.Oznaka AND s.KalkBroj = k.Broj AND s.KalkRbr = k.Rbr "
    "  WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumMarza "
    "FROM _Fakt LEFT OUTER JOIN _Partner ON _Fakt.Partner = _Partner.Sifra "
    "LEFT OUTER JOIN _Magacin ON _Fakt.Magacin = _Magacin.Sifra "
    "LEFT OUTER JOIN _Radnici ON _Fakt.Radnik = _Radnici.Sifra "
    "WHERE _Fakt.TipPosla = CAST(:TipPosla AS INTEGER)";

// Registers ListSql as a named query with its integer @TipPosla parameter, two-decimal columns for
// the computed sums and the key Oznaka;Broj. refreshRow locates and narrows rows by that key.
void registerList()
{
    ProcedureCatalog::add(Procedure::query(QLatin1String(ListName), QLatin1String(ListSql))
                              .param(QStringLiteral("@TipPosla"), FieldType::Integer)
                              .column(QStringLiteral("SumCena"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumKolicina"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumVrednost"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumRabat"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumOsnovica"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumUplate"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumaHRabatVr"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("SumMarza"), FieldType::Decimal, 18, 2)
                              .key(QStringLiteral("Oznaka;Broj")));
}

// Progress and errors go to standard error and the report goes to standard output, so the report
// can be redirected on its own.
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

// Prints the message with the program's prefix and ends the process with exit code 1.
[[noreturn]] void fail(const QString &s)
{
    say(QStringLiteral("bench_refresh: ") + s);
    std::exit(1);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Stats {
    double best = 0, median = 0;
};

// Returns zeros for no samples. Otherwise best is the smallest value and median is the middle one,
// or the mean of the two middle ones. For example, seven runs give the fourth smallest.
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

double number(const QVariant &v)
{
    return v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
}

// Values from 1000 up are shown in seconds with two decimals, e.g. 1234.5 gives "1.23 s". Smaller
// ones are shown in milliseconds with one decimal, e.g. 98.76 gives "98.8 ms".
QString ms(double v)
{
    return v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2) : QStringLiteral("%1 ms").arg(v, 0, 'f', 1);
}

// ------------------------------------------------------------------ data

// "WITH RECURSIVE n(i) ..." rows 1..count, the same on both engines.
QString numbers(const QString &name, int count)
{
    // For example, numbers("n", 3) yields "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i
    // < 3)", whose rows are 1, 2 and 3.
    return QStringLiteral("%1(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM %1 WHERE i < %2)").arg(name).arg(count);
}

// Everything is computed by the engine from the row numbers, so both engines hold
// the same figures and generation takes seconds, not minutes.
void fill(Connection &c, int invoices)
{
    // Each engine gets its own date arithmetic. Both give the start date plus i % 1800 days, so
    // dates repeat every 1800 rows.
    const bool pg = c.engine() == Engine::PostgreSQL;
    const QString date = pg ? QStringLiteral("DATE '2020-01-01' + (i % 1800)")
                            : QStringLiteral("date('2020-01-01', '+' || (i % 1800) || ' days')");
    // Every insert goes in one transaction, and ANALYZE runs only after the commit.
    Transaction tx(c);
    auto run = [&](const QString &sql) { c.exec(sql); };
    // 1000 partners, 10 warehouses, 20 workers and 2000 articles, the ranges the invoice and item
    // formulas below draw from.
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 1000)
        + QStringLiteral(" INSERT INTO _Partner (Sifra, Naziv, Mesto) SELECT i, 'Partner ' || i, 'Mesto ' || (i % 40) FROM n"));
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 10)
        + QStringLiteral(" INSERT INTO _Magacin (Sifra, Naziv) SELECT i, 'Mag ' || i FROM n"));
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 20)
        + QStringLiteral(" INSERT INTO _Radnici (Sifra, Naziv) SELECT i, 'Radnik ' || i FROM n"));
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 2000)
        + QStringLiteral(" INSERT INTO _Artikli (Sifra, Naziv, Posao) SELECT i, 'Artikal ' || i, 1 FROM n"));
    // 100 receipts of 20 lots: article a is lot (1, (a-1)/20+1, (a-1)%20+1).
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 100)
        + QStringLiteral(" INSERT INTO _Kalkul (Oznaka, Broj, Partner, TipPosla) SELECT 1, i, i, 1 FROM n"));
    // Article i is lot row (i − 1) % 20 + 1 of receipt (i − 1) / 20 + 1. For example, article 45
    // is receipt 3, row 5.
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 2000)
        + QStringLiteral(" INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena, Rabat, ZavTros) "
                         "SELECT 1, (i - 1) / 20 + 1, (i - 1) % 20 + 1, i, 100000, 10 + (i % 50), i % 3, 1 FROM n"));
    say(QStringLiteral("  invoices"));
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), invoices)
        + QStringLiteral(" INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, Magacin, TipPosla, Radnik) "
                         "SELECT 2, i, i % 1000 + 1, 'F-' || i, %1, %1, i % 10 + 1, 1, i % 20 + 1 FROM n")
            .arg(date));
    say(QStringLiteral("  items"));
    // The cross join gives ten items per invoice. The lot columns come from the same value as the
    // article, so each item joins its article's lot. For example, n = 1, r = 1 gives v = 8,
    // article 9 and lot (1, 1, 9), which matches article 9's receipt 1, row 9.
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), invoices) + QStringLiteral(", ")
        + numbers(QStringLiteral("r"), ItemsPerInvoice)
        + QStringLiteral(" INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                         "KalkOznaka, KalkBroj, KalkRbr) "
                         "SELECT 2, n.i, r.i, (n.i * 7 + r.i) % 2000 + 1, 1 + (n.i + r.i) % 20, 12 + ((n.i * 7 + r.i) % 400) * 0.25, "
                         "r.i % 3, (n.i % 4) * 2.5, 20, 1, ((n.i * 7 + r.i) % 2000) / 20 + 1, ((n.i * 7 + r.i) % 2000) % 20 + 1 "
                         "FROM n, r"));
    say(QStringLiteral("  payments"));
    // Only even invoice numbers (2, 4, … up to 2·(invoices/2)) get a payment, so half the list
    // sums to 0 through COALESCE.
    run(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), invoices / 2)
        + QStringLiteral(" INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos, DatUpl) SELECT 2, i * 2, 1, 100 + i % 900, %1 FROM n")
            .arg(date));
    tx.commit();
    c.exec(QStringLiteral("ANALYZE"));
}

QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// True when _Fakt holds exactly invoices rows and _FaktStav at least ten per invoice. The "at
// least" allows for the items each measured run adds. Any DbError, such as a missing database,
// counts as not filled.
bool filled(const QString &cs, int invoices)
{
    try {
        Connection c;
        c.open(cs);
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt")).toLongLong() == invoices
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav")).toLongLong() >= qlonglong(invoices) * ItemsPerInvoice;
    } catch (const DbError &) {
        return false;
    }
}

void generate(const QString &cs, int invoices)
{
    DatabaseSetup::Options o;
    o.replace = true;
    DatabaseSetup::create(cs, o);
    Connection c;
    c.open(cs);
    c.setCommandTimeout(0);
    fill(c, invoices);
}

// ------------------------------------------------------------------ measuring

struct Result {
    QString engine;
    int rows = 0;
    Stats open, refresh, bareRow, requery, bareList;
};

// The statement refreshRow runs: the list narrowed to one invoice.
QString narrowed()
{
    // The wrapped list still carries :TipPosla, so whoever runs this statement binds it along with
    // the keys :k0 and :k1.
    return QStringLiteral("SELECT * FROM (\n") + QLatin1String(ListSql)
           + QStringLiteral("\n) vnd_rows WHERE vnd_rows.Oznaka = :k0 AND vnd_rows.Broj = :k1");
}

// Opens the registered list once, so open has a single sample and its best equals its median. Each
// run then adds an item, refreshes that invoice's row, checks it and times the alternatives.
Result measure(const QString &engine, const QString &cs, int invoices, int runs)
{
    Connection c;
    c.open(cs);
    c.setCommandTimeout(0);
    Result res;
    res.engine = engine;
    StoredProc list(QStringLiteral("spFaktLista"));
    list.setConnection(&c);
    list.setProcedureName(QLatin1String(ListName));
    list.setParameter(QStringLiteral("@TipPosla"), 1);
    list.setIndexFieldNames(QStringLiteral("Oznaka;Broj"));

    std::vector<double> open, refresh, bareRow, requery, bareList;
    QElapsedTimer t;
    t.start();
    list.open();
    open.push_back(msSince(t));
    res.rows = list.recordCount();
    const int kol = list.fieldIndex(QStringLiteral("SumKolicina"));

    // Items saved into invoices spread over the list, the current row elsewhere.
    list.setRecNo(res.rows / 2);
    for (int run = 0; run < runs; ++run) {
        // 7919 spreads the invoices across the list. For example, with 50 000 invoices, runs 0, 1
        // and 2 pick 1, 7920 and 15 839.
        const int broj = 1 + (run * 7919) % invoices;
        const QVariantMap key{{QStringLiteral("k0"), 2}, {QStringLiteral("k1"), broj}};
        // The next free row number of the invoice, so the inserted item never collides with an
        // existing Rbr.
        const int rbr = c.scalar(QStringLiteral("SELECT MAX(Rbr) + 1 FROM _FaktStav WHERE Oznaka = 2 AND Broj = :k1"), key).toInt();
        c.exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                              "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, :k1, :r, 1, 3, 10.5, 0, 0, 20, 1, 1, 1)"),
               {{QStringLiteral("k1"), broj}, {QStringLiteral("r"), rbr}});

        t.restart();
        // Any outcome other than Updated ends the benchmark, so only real single-row refreshes are
        // timed.
        if (list.refreshRow({2, broj}) != RowRefresh::Updated)
            fail(QStringLiteral("invoice %1 was not refreshed").arg(broj));
        refresh.push_back(msSince(t));

        // The list now holds what the database says.
        const double expected =
            number(c.scalar(QStringLiteral("SELECT SUM(Kolicina) FROM _FaktStav WHERE Oznaka = 2 AND Broj = :k1"), key));
        int at = -1;
        for (int i = 0; i < list.loadedRecordCount() && at < 0; ++i)
            if (list.valueAt(i, list.fieldIndex(QStringLiteral("Broj"))).toInt() == broj)
                at = i;
        if (at < 0 || number(list.valueAt(at, kol)) != expected)
            fail(QStringLiteral("invoice %1 shows a wrong sum after its refresh").arg(broj));

        RowStore rs;
        QVariantMap p = key;
        p.insert(QStringLiteral("TipPosla"), 1);
        t.restart();
        // The narrowed statement runs straight on the connection into a RowStore, timing the
        // engine without the dataset. It must return exactly the one invoice.
        c.exec(narrowed(), p, &rs);
        bareRow.push_back(msSince(t));
        if (rs.rowCount() != 1)
            fail(QStringLiteral("the narrowed statement gave %1 rows").arg(rs.rowCount()));

        t.restart();
        list.requery();
        requery.push_back(msSince(t));

        RowStore all;
        t.restart();
        // The whole list runs on the bare engine, as a floor for the requery time above.
        c.exec(QLatin1String(ListSql), {{QStringLiteral("TipPosla"), 1}}, &all);
        bareList.push_back(msSince(t));
        say(QStringLiteral("  %1 run %2: refreshRow %3, requery %4").arg(engine).arg(run + 1).arg(ms(refresh.back()), ms(requery.back())));
    }
    res.open = stats(open);
    res.refresh = stats(refresh);
    res.bareRow = stats(bareRow);
    res.requery = stats(requery);
    res.bareList = stats(bareList);
    return res;
}

void usage()
{
    say(QStringLiteral("usage: bench_refresh [--invoices N] [--runs N] [--dir FOLDER] [--pg CONNECTION] [--reuse]"));
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vendrolis"));
    int invoices = DefaultInvoices, runs = DefaultRuns;
    QString dir, pg;
    bool reuse = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the argument after an option. If it is missing, usage is printed and the process
        // exits with code 1.
        auto value = [&]() {
            if (i + 1 >= args.size()) {
                usage();
                std::exit(1);
            }
            return args.at(++i);
        };
        if (a == QLatin1String("--invoices"))
            invoices = value().toInt();
        else if (a == QLatin1String("--runs"))
            runs = value().toInt();
        else if (a == QLatin1String("--dir"))
            dir = value();
        else if (a == QLatin1String("--pg"))
            pg = value();
        else if (a == QLatin1String("--reuse"))
            reuse = true;
        else {
            usage();
            // --help and -h exit with 0 after the usage line. Any other unknown argument exits
            // with 1.
            return a == QLatin1String("--help") || a == QLatin1String("-h") ? 0 : 1;
        }
    }
    // Fewer than ten invoices or no runs is refused.
    if (invoices < 10 || runs < 1) {
        usage();
        return 1;
    }

    try {
        // Registered before any StoredProc names it.
        registerList();
        QTemporaryDir temp;
        if (dir.isEmpty())
            dir = temp.path();
        dir = QDir(dir).absolutePath();
        QDir().mkpath(dir);
        AppFolder = dir + QLatin1Char('/');
        const QString load0 = loadAverage();

        QList<QPair<QString, QString>> engines{
            {QStringLiteral("SQLite"),
             QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(QLatin1String(Catalog), dir)}};
        if (!pg.isEmpty())
            engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QLatin1String(Catalog))};

        std::vector<Result> results;
        for (const auto &e : engines) {
            // With --reuse, an engine is regenerated only when filled finds its data short.
            if (!reuse || !filled(e.second, invoices)) {
                say(QStringLiteral("%1: generating %2 invoices with %3 items").arg(e.first).arg(invoices).arg(invoices * ItemsPerInvoice));
                generate(e.second, invoices);
            }
            say(QStringLiteral("%1: %2 runs").arg(e.first).arg(runs));
            results.push_back(measure(e.first, e.second, invoices, runs));
        }

        out(QStringLiteral("\nVendrolis single-row refresh benchmark, %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        out(QStringLiteral("%1 invoices, %2 items; the list holds one business line; %3 runs; load average %4 before, %5 after")
                .arg(invoices)
                .arg(invoices * ItemsPerInvoice)
                .arg(runs)
                .arg(load0, loadAverage()));
        out(QStringLiteral("Each run saves one item, refreshes its invoice's row, then requeries the whole list.\n"));
        out(QStringLiteral("%1 %2 %3 %4 %5").arg(QStringLiteral("engine"), -10).arg(QStringLiteral("measurement"), -38)
                .arg(QStringLiteral("best"), -10).arg(QStringLiteral("median"), -10).arg(QStringLiteral("target / result")));
        bool met = true;
        for (const Result &r : results) {
            auto line = [&](const QString &what, const Stats &s, const QString &tail = QString()) {
                out(QStringLiteral("%1 %2 %3 %4 %5").arg(r.engine, -10).arg(what, -38).arg(ms(s.best), -10).arg(ms(s.median), -10).arg(tail));
            };
            // The target is a median refreshRow under 100 ms on every engine measured. Any miss
            // gives exit code 2.
            const bool ok = r.refresh.median < TargetMs;
            met = met && ok;
            line(QStringLiteral("open the list (%1 rows)").arg(r.rows), r.open);
            line(QStringLiteral("refreshRow"), r.refresh, QStringLiteral("< %1 ms: %2").arg(TargetMs).arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED")));
            line(QStringLiteral("  bare engine, narrowed statement"), r.bareRow);
            // Shows how many times slower requery is than refreshRow. The divisor is kept at 0.001
            // or more so a zero refresh median cannot divide by zero.
            line(QStringLiteral("requery"), r.requery,
                 QStringLiteral("%1x refreshRow").arg(r.requery.median / std::max(r.refresh.median, 0.001), 0, 'f', 0));
            line(QStringLiteral("  bare engine, whole list"), r.bareList);
        }
        out(met ? QStringLiteral("\nTarget met.") : QStringLiteral("\nTarget missed."));
        return met ? 0 : 2;
    } catch (const DbError &e) {
        // Prints the database message with its statement and exits with code 1.
        fail(e.message() + QStringLiteral("\n") + e.sql());
    }
}
