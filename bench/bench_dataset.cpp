// Times the dataset on a large table against the bare engines: open, sort,
// filter and locate, and the memory an open takes. Every measurement of an open
// runs in a fresh child process (this program started again with --child), so
// its resident high-water mark belongs to that open alone. See README.md.
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "data/Global.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int DefaultRows = 500000;
constexpr int DefaultRuns = 5;
constexpr const char *PgDatabase = "bench_dataset";
constexpr const char *SqliteCatalog = "bench_dataset";
constexpr const char *Select = "SELECT * FROM big";

// Text column and values the sort, filter and locate work on.
constexpr const char *SortText = "Naziv ASC";
constexpr const char *TextColumn = "Naziv";
// As a prefix condition it can only pass rows whose Naziv begins with these letters. Naziv always
// starts with a surname from Surnames, so the count depends on how the filter treats case.
const char *const FilterPrefix = "živ";  // case differs from the data on purpose
// This condition is passed with the last FilterCondition member set to true, unlike the prefix
// one. The report prints it as a pattern with a leading %. Many surnames in Surnames end in these
// letters.
const char *const FilterAnywhere = "ović";

// ------------------------------------------------------------------ helpers

void say(const QString &s)
{
    // Diagnostics go to stderr so that stdout carries only the key/value lines a child prints for
    // the parent to parse.
    std::fputs(s.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// Everything written here reaches stdout. In a child, runChild parses each line as "key value", so
// progress messages must use say instead.
void out(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// A failing child ends with exit code 1. runChild treats any non-zero exit as failure, so the
// parent stops too.
[[noreturn]] void fail(const QString &s)
{
    say(QStringLiteral("bench_dataset: ") + s);
    std::exit(1);
}

double msSince(const QElapsedTimer &t)
{
    // Nanoseconds to fractional milliseconds, e.g. 1 234 567 ns gives 1.234567 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// kB figures of /proc/self/status.
qint64 procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    // The colon is part of the match, so the key must be whole. A line "VmRSS:   51234 kB" yields
    // 51234 after trimming and taking the text before the first space. The function returns -1
    // when the file can't be read or the key is absent.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k + ':'))
            return line.mid(k.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Stats {
    // Both values are milliseconds. They stay 0 for an empty series, e.g. when a child printed no
    // times for a key.
    double best = 0, median = 0;
};

// The vector is taken by value, so sorting leaves the caller's copy as it was.
Stats stats(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.best = v.front();
    const size_t m = v.size() / 2;
    // An odd count takes the middle element: {5,1,3} sorts to {1,3,5}, m=1, median 3. An even
    // count averages the two middle ones: {4,1,3,2} gives m=2 and (2+3)/2 = 2.5.
    s.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    return s;
}

// SplitMix64 with a fixed seed: the same rows on every machine and compiler,
// which the standard distributions do not promise.
class Rng {
public:
    // The seed is the whole state. The same seed always replays the same sequence of next()
    // values.
    explicit Rng(quint64 seed) : m_s(seed) {}
    quint64 next()
    {
        // The state advances by a fixed step before mixing, so each call mixes a different counter
        // value.
        quint64 z = (m_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Maps a draw to 0..n-1 by remainder; n must be above zero.
    int below(int n) { return int(next() % quint64(n)); }
    // True when below(100) lands in 0..percent-1, so chance(30) holds for 30 of the 100 possible
    // draws.
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 m_s;
};

// ------------------------------------------------------------------ the table

struct Column {
    // Gives the column name and its type text for each engine. fillTable joins the name with one
    // of the two types into CREATE TABLE.
    const char *name;
    const char *sqlite;
    const char *pg;
};

// The order here is the row layout: makeRow writes row[k] for column k, and fillTable binds row[k]
// to this column's placeholder. Reordering one without the other mismatches values and columns.
const Column Columns[] = {
    {"Id", "INTEGER PRIMARY KEY", "INTEGER PRIMARY KEY"},
    {"Sifra", "VARCHAR(20) NOT NULL", "VARCHAR(20) NOT NULL"},
    {"Naziv", "NVARCHAR(120) NOT NULL", "VARCHAR(120) NOT NULL"},
    {"Ime", "NVARCHAR(40)", "VARCHAR(40)"},
    {"Prezime", "NVARCHAR(50)", "VARCHAR(50)"},
    {"Mesto", "NVARCHAR(50)", "VARCHAR(50)"},
    {"Adresa", "NVARCHAR(100)", "VARCHAR(100)"},
    {"Pib", "CHAR(10)", "CHAR(10)"},
    {"Telefon", "VARCHAR(30)", "VARCHAR(30)"},
    {"Email", "VARCHAR(80)", "VARCHAR(80)"},
    {"Datum", "DATE NOT NULL", "DATE NOT NULL"},
    {"DatumValute", "DATE", "DATE"},
    {"Kolicina", "NUMERIC(18,3)", "NUMERIC(18,3)"},
    {"Cena", "NUMERIC(18,2)", "NUMERIC(18,2)"},
    {"Rabat", "NUMERIC(18,2)", "NUMERIC(18,2)"},
    {"Iznos", "NUMERIC(18,2)", "NUMERIC(18,2)"},
    {"Aktivan", "BOOLEAN", "BOOLEAN"},
    {"Magacin", "INTEGER", "INTEGER"},
    {"Broj", "BIGINT", "BIGINT"},
    {"Napomena", "NVARCHAR(200)", "VARCHAR(200)"},
};
constexpr int ColumnCount = int(sizeof(Columns) / sizeof(Columns[0]));
// Fixes the count at the 20 slots makeRow fills.
static_assert(ColumnCount == 20);

const char *const Surnames[] = {
    "Petrović", "Jovanović", "Nikolić", "Marković", "Đorđević", "Stojanović", "Ilić", "Stanković",
    "Pavlović", "Milošević", "Popović", "Todorović", "Živković", "Kovačević", "Ristić", "Đukić",
    "Šarić", "Čolić", "Ćirić", "Savić", "Lazić", "Mitić", "Obradović", "Božić", "Vasić", "Kostić",
    "Radovanović", "Tomić", "Janković", "Mladenović", "Šćepanović", "Žarković", "Čabrić", "Ćosić",
    "Đurić", "Nešić", "Lukić", "Stevanović", "Bogdanović", "Vučković", "Milenković", "Aćimović",
    "Šotra", "Žugić", "Čavić", "Dragićević", "Filipović", "Gajić", "Hadžić", "Ivković", "Knežević",
    "Mićić", "Ostojić", "Rakić", "Simić", "Urošević", "Vuković", "Zorić", "Šljivić", "Zdravković"};
const char *const FirstNames[] = {
    "Marko", "Milan", "Nikola", "Stefan", "Đorđe", "Nenad", "Dragan", "Zoran", "Miloš", "Dušan",
    "Vladimir", "Aleksandar", "Ivana", "Jelena", "Milica", "Ana", "Marija", "Snežana", "Dragana",
    "Tijana", "Žarko", "Živojin", "Čedomir", "Ljiljana", "Mirjana", "Đurđa", "Gordana", "Ksenija",
    "Radoš", "Srđan", "Božidar", "Jovana", "Nataša", "Slađana", "Vesna", "Biljana", "Dejan", "Goran",
    "Saša", "Ćirko"};
const char *const Activities[] = {
    "Trgovina", "Promet", "Commerce", "Export-Import", "Građevina", "Prevoz", "Mlekara", "Pekara",
    "Apoteka", "Auto servis", "Štamparija", "Knjižara", "Ugostiteljstvo", "Elektro", "Poljoprivreda",
    "Šumarstvo", "Čistoća", "Računovodstvo", "Inženjering", "Žitopromet"};
const char *const Forms[] = {"d.o.o.", "DOO", "a.d.", "PR", "STR", "SZR"};
const char *const Towns[] = {
    "Beograd", "Novi Sad", "Niš", "Kragujevac", "Subotica", "Zrenjanin", "Pančevo", "Čačak",
    "Kraljevo", "Novi Pazar", "Smederevo", "Leskovac", "Užice", "Vranje", "Šabac", "Valjevo",
    "Kruševac", "Sombor", "Požarevac", "Pirot", "Zaječar", "Kikinda", "Sremska Mitrovica", "Jagodina",
    "Vršac", "Bor", "Prokuplje", "Loznica", "Ćuprija", "Inđija", "Šid", "Bečej", "Žabalj", "Ivanjica",
    "Paraćin", "Knjaževac", "Negotin", "Aranđelovac", "Gornji Milanovac", "Čoka"};
// Picked by the town's index modulo the array size. With 40 towns and 20 entries, towns k and k+20
// get the same entry.
const int AreaCodes[] = {11, 21, 18, 34, 24, 23, 13, 32, 36, 20, 26, 16, 31, 17, 15, 14, 37, 25, 12, 10};
const char *const Streets[] = {
    "Kneza Miloša", "Bulevar kralja Aleksandra", "Njegoševa", "Cara Dušana", "Kralja Petra I",
    "Vojvode Stepe", "Žička", "Ćirila i Metodija", "Đure Jakšića", "Čika Ljubina", "Šumadijska",
    "Jovana Cvijića", "Svetog Save", "Nemanjina", "Kneginje Ljubice", "Gavrila Principa",
    "Karađorđeva", "Vuka Karadžića", "Užička", "Železnička", "Bulevar oslobođenja", "Šafarikova",
    "Trg slobode", "Zmaj Jovina", "Ivana Mažuranića"};
const char *const Notes[] = {
    "Isporuka četvrtkom", "Plaćanje avansno", "Hitno — pozvati pre isporuke", "Račun poslati e-poštom",
    "Popust za količinu", "Roba preuzeta u magacinu", "Reklamacija rešena", "Čeka odobrenje šefa prodaje",
    "Kupac zadovoljan", "Ugovor važi do kraja godine", "Đubrivo isporučiti na njivu", "Žiro račun promenjen"};

template <size_t N>
QStringList utf8List(const char *const (&a)[N])
{
    QStringList l;
    for (const char *s : a)
        l << QString::fromUtf8(s);
    return l;
}

// Mail addresses are ASCII: "Đorđević" becomes "djordjevic".
QString ascii(const QString &s)
{
    // The text is lowercased, then č and ć become c, š becomes s, ž becomes z, and đ becomes dj.
    // Other ASCII letters and digits are kept. Example: "Šćepanović" gives "scepanovic".
    QString r;
    for (QChar c : s.toLower()) {
        switch (c.unicode()) {
        case 0x010D:
        case 0x0107: r += QLatin1Char('c'); break;
        case 0x0161: r += QLatin1Char('s'); break;
        case 0x017E: r += QLatin1Char('z'); break;
        case 0x0111: r += QLatin1String("dj"); break;
        default:
            // Spaces, punctuation and any non-ASCII letter not listed above are dropped.
            if (c.isLetterOrNumber() && c.unicode() < 0x80)
                r += c;
        }
    }
    return r;
}

struct Vocabulary {
    // Each list keeps the order of its array. makeRow uses an index picked from surnames or
    // firstNames to read the matching ASCII form.
    QStringList surnames = utf8List(Surnames), firstNames = utf8List(FirstNames),
                activities = utf8List(Activities), forms = utf8List(Forms), towns = utf8List(Towns),
                streets = utf8List(Streets), notes = utf8List(Notes);
    QStringList surnamesAscii, firstNamesAscii;
    Vocabulary()
    {
        // Precomputing the ASCII forms keeps ascii() out of the per-row loop. surnamesAscii[i] is
        // always ascii(surnames[i]).
        for (const QString &s : surnames)
            surnamesAscii << ascii(s);
        for (const QString &s : firstNames)
            firstNamesAscii << ascii(s);
    }
};

template <typename T>
const T &pick(Rng &rng, const QList<T> &l, int *index = nullptr)
{
    const int i = rng.below(int(l.size()));
    if (index)
        *index = i;
    return l.at(i);
}

// Fills row[0..19] in Columns order. The random draws happen in a fixed order, so adding, removing
// or moving a draw changes this row and every later one, even with the fixed seed.
void makeRow(Rng &rng, const Vocabulary &v, int id, QVariant *row)
{
    int company = 0, first = 0, contact = 0, town = 0;
    const QString &companyName = pick(rng, v.surnames, &company);
    const QString &activity = pick(rng, v.activities);
    const QString &form = pick(rng, v.forms);
    const QString &townName = pick(rng, v.towns, &town);
    const bool townInName = rng.chance(50);
    const QString &firstName = pick(rng, v.firstNames, &first);
    const QString &contactName = pick(rng, v.surnames, &contact);

    row[0] = id;
    row[1] = QStringLiteral("PA-%1").arg(id, 6, 10, QLatin1Char('0'));
    // Gives either "Surname Activity Town Form" or "Surname Activity Form", e.g. "Petrović
    // Trgovina Niš d.o.o.".
    row[2] = townInName ? companyName + QLatin1Char(' ') + activity + QLatin1Char(' ') + townName + QLatin1Char(' ') + form
                        : companyName + QLatin1Char(' ') + activity + QLatin1Char(' ') + form;
    // About 5 percent of first names and contact surnames are NULL.
    row[3] = rng.chance(5) ? QVariant() : QVariant(firstName);
    row[4] = rng.chance(5) ? QVariant() : QVariant(contactName);
    row[5] = townName;
    const int number = 1 + rng.below(150);
    // Street, house number 1..150 and, for about 10 percent of rows, a letter suffix, e.g.
    // "Njegoševa 17a".
    row[6] = pick(rng, v.streets) + QLatin1Char(' ') + QString::number(number) + (rng.chance(10) ? QStringLiteral("a") : QString());
    // A nine-digit number from 100000000 to 999999999, stored as text in the CHAR(10) column.
    row[7] = QString::number(100000000 + rng.below(900000000));
    // The area code comes from the same town index as Mesto, e.g. code 11 with draws 345 and 6789
    // gives "011/345-6789". About 15 percent of phones are NULL.
    row[8] = rng.chance(15) ? QVariant()
                            : QVariant(QStringLiteral("0%1/%2-%3")
                                           .arg(AreaCodes[town % int(std::size(AreaCodes))])
                                           .arg(100 + rng.below(900))
                                           .arg(1000 + rng.below(9000)));
    row[9] = rng.chance(20) ? QVariant()
                            : QVariant(v.firstNamesAscii.at(first) + QLatin1Char('.') + v.surnamesAscii.at(contact)
                                       + QLatin1Char('@') + v.surnamesAscii.at(company) + QStringLiteral(".rs"));
    // The date lies between 0 and 1826 days after the fixed start date.
    const QDate date = QDate(2020, 1, 1).addDays(rng.below(1827));
    row[10] = date;
    static const int terms[] = {0, 8, 15, 30, 45, 60};
    // The due date adds one of the six terms to the same date; about 10 percent are NULL.
    row[11] = rng.chance(10) ? QVariant() : QVariant(date.addDays(terms[rng.below(6)]));
    // Read as units at a scale, like the discount below: quantity runs 0.001..500.000 and price
    // 1.00..20000.99.
    const Decimal quantity(1 + rng.below(500000), 3);
    const Decimal price(100 + rng.below(2000000), 2);
    // The product is brought to scale 2 before any discount is applied.
    Decimal amount = (quantity * price).rescaled(2);
    row[12] = QVariant::fromValue(quantity);
    row[13] = QVariant::fromValue(price);
    if (rng.chance(30)) {
        row[14] = QVariant();
    } else {
        const Decimal discount(qint64(rng.below(41)) * 50, 2); // 0,00 .. 20,00 %
        // The discount in hundredths becomes a factor at scale 4. For example, 12.50 has 1250
        // units, the factor is 8750 at scale 4 (0.8750), and the amount is multiplied by it and
        // rescaled to 2.
        amount = (amount * Decimal(10000 - discount.units(), 4)).rescaled(2);
        row[14] = QVariant::fromValue(discount);
    }
    // Iznos is written last, so it holds the amount after any discount. A NULL Rabat leaves it
    // undiscounted.
    row[15] = QVariant::fromValue(amount);
    row[16] = rng.chance(90);
    row[17] = 1 + rng.below(12);
    // Depends only on id, so it is unique per row.
    row[18] = qlonglong(2020000000LL + id);
    row[19] = rng.chance(70) ? QVariant() : QVariant(pick(rng, v.notes));
}

void fillTable(Connection &c, int rows, bool pg)
{
    QStringList names, defs;
    for (const Column &col : Columns) {
        names << QString::fromLatin1(col.name);
        defs << QString::fromLatin1(col.name) + QLatin1Char(' ') + QString::fromLatin1(pg ? col.pg : col.sqlite);
    }
    // The SQLite file was removed and the PostgreSQL database made afresh.
    c.exec(QStringLiteral("CREATE TABLE big (%1)").arg(defs.join(QStringLiteral(", "))));

    // Both engines match each parameter name against all earlier ones (SQLite when
    // binding, the rewrite to $n for PostgreSQL), so long statements cost the
    // square of their parameters: a 1000-row statement took about 2 s. Short
    // batches measured fastest: one row for SQLite, five for PostgreSQL.
    const int Batch = pg ? 5 : 1;
    // Key index r*20+k names row r, column k. In a PostgreSQL batch of five, row 2 column 3 is
    // v43.
    std::vector<QString> keys(size_t(Batch) * ColumnCount);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = QStringLiteral("v%1").arg(i);
    // Builds an INSERT for n rows with named placeholders. It is used once for full batches and
    // again only for a shorter last batch.
    auto insertFor = [&](int n) {
        QString s = QStringLiteral("INSERT INTO big (%1) VALUES ").arg(names.join(QStringLiteral(", ")));
        for (int r = 0; r < n; ++r) {
            s += r ? QStringLiteral(",(") : QStringLiteral("(");
            for (int k = 0; k < ColumnCount; ++k) {
                if (k)
                    s += QLatin1Char(',');
                s += QLatin1Char(':') + keys[size_t(r) * ColumnCount + size_t(k)];
            }
            s += QLatin1Char(')');
        }
        return s;
    };
    const QString full = insertFor(Batch);

    const Vocabulary vocab;
    Rng rng(0x56656E64726F6C69ull); // fixed: the same table every time
    // Reused for every row; makeRow overwrites all 20 slots each time.
    QVariant row[ColumnCount];
    Transaction tx(c);
    for (int start = 0; start < rows; start += Batch) {
        // With 12 rows and Batch 5, starts are 0, 5 and 10, and the last batch has n=2 and gets
        // its own statement.
        const int n = std::min(Batch, rows - start);
        // A fresh map per batch holds exactly the keys the statement names, so a short last batch
        // carries no extra parameters.
        QVariantMap params;
        for (int r = 0; r < n; ++r) {
            // Ids start at 1 and follow the insert order.
            makeRow(rng, vocab, start + r + 1, row);
            for (int k = 0; k < ColumnCount; ++k)
                params.insert(keys[size_t(r) * ColumnCount + size_t(k)], row[k]);
        }
        c.exec(n == Batch ? full : insertFor(n), params);
        // Prints when a batch crosses a multiple of 100000, even if the batch doesn't end on it.
        // Start 99999 with n=1 compares 1 with 0 and prints "100000 rows".
        if ((start + n) / 100000 != start / 100000)
            say(QStringLiteral("  %1 rows").arg(start + n));
    }
    tx.commit();
}

bool tableHasRows(const QString &cs, int rows)
{
    // True only when the table opens and its count equals rows. Any DbError, such as a missing
    // file, database or table, counts as false, and main then generates the table again.
    try {
        Connection c;
        c.open(cs);
        return c.scalar(QStringLiteral("SELECT count(*) FROM big")).toLongLong() == rows;
    } catch (const DbError &) {
        return false;
    }
}

QString sqliteConnectionString(const QString &dir)
{
    return QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(QLatin1String(SqliteCatalog), dir);
}

QString pgConnectionString(const QString &serverCs, const QString &catalog)
{
    // Keeps the server string's other settings and replaces only Initial Catalog.
    ConnectionString cs = ConnectionString::parse(serverCs);
    cs.set(QStringLiteral("Initial Catalog"), catalog);
    return cs.toString();
}

void generateSqlite(const QString &cs, int rows)
{
    const QString file = Connection::sqliteFile(ConnectionString::parse(cs));
    // The file and its journal are removed first, so the table is always made afresh.
    // CreateIfMissing then creates an empty file.
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    Connection c;
    c.open(cs, Connection::CreateIfMissing);
    fillTable(c, rows, false);
}

void generatePg(const QString &serverCs, int rows)
{
    {
        // The admin connection lives only in this block, so it is closed before the new database
        // is opened. WITH (FORCE) drops the database even while other sessions are connected to
        // it.
        Connection admin;
        admin.open(serverCs);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QLatin1String(PgDatabase)));
        // Using template0 lets the UTF8 encoding be chosen independently of the server's usual
        // default template.
        admin.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(QLatin1String(PgDatabase)));
    }
    Connection c;
    c.open(pgConnectionString(serverCs, QLatin1String(PgDatabase)));
    c.setCommandTimeout(0);
    fillTable(c, rows, true);
    // Hint bits and statistics now, so the first timed read does not write them.
    c.exec(QStringLiteral("VACUUM (ANALYZE) big"));
}

// ------------------------------------------------------------------ child modes

std::unique_ptr<Dataset> openBig(Connection &c)
{
    // The dataset is configured but not opened, so callers decide what the timer covers. Both
    // callers declare the Connection before the dataset, so it is destroyed after it.
    auto ds = std::make_unique<Dataset>(QStringLiteral("big"));
    ds->setConnection(&c);
    ds->setCommandText(QLatin1String(Select));
    ds->setReadOnly(true);
    return ds;
}

int childOpen(const QString &cs)
{
    Connection c;
    c.open(cs);
    c.setCommandTimeout(0);
    const std::unique_ptr<Dataset> ds = openBig(c);
    // Read after connecting and configuring, so the connection's memory is in the baseline.
    // Because the process is fresh, the high-water mark read after the open reflects the open's
    // peak.
    const qint64 rssBefore = procStatusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    ds->open();
    const double ms = msSince(t);
    const qint64 hwm = procStatusKb("VmHWM");
    const qint64 rssAfter = procStatusKb("VmRSS");
    // Each line is "key value"; the parent reads these keys back in measure.
    out(QStringLiteral("open_ms %1").arg(ms, 0, 'f', 3));
    out(QStringLiteral("rss_before_kb %1").arg(rssBefore));
    out(QStringLiteral("hwm_after_kb %1").arg(hwm));
    out(QStringLiteral("rss_after_kb %1").arg(rssAfter));
    out(QStringLiteral("store_bytes %1").arg(qulonglong(ds->store().memoryBytes())));
    // The parent compares this count with the requested rows and stops when they differ.
    out(QStringLiteral("rows %1").arg(ds->recordCount()));
    out(QStringLiteral("cols %1").arg(ds->fieldCount()));
    return 0;
}

QString joinMs(const std::vector<double> &v)
{
    // Space-separated times with three decimals, which numbers() turns back into doubles.
    QStringList l;
    for (double d : v)
        l << QString::number(d, 'f', 3);
    return l.join(QLatin1Char(' '));
}

int childOps(const QString &cs, int runs)
{
    Connection c;
    c.open(cs);
    c.setCommandTimeout(0);
    const std::unique_ptr<Dataset> ds = openBig(c);
    ds->open();
    const int total = ds->recordCount();

    // Every setSort sorts all rows again from storage order.
    std::vector<double> sortMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        ds->setSort(QLatin1String(SortText));
        sortMs.push_back(msSince(t));
    }
    out(QStringLiteral("sort_ms ") + joinMs(sortMs));

    auto filterRuns = [&](const FilterCondition &cond, const char *key) {
        // Turning the filter off and setting the condition happen before the timer starts, so each
        // sample times only the switch to filtered. passed keeps the row count from the last run.
        std::vector<double> ms;
        int passed = 0;
        for (int i = 0; i < runs; ++i) {
            ds->setFiltered(false);
            ds->setFilterConditions({cond});
            QElapsedTimer t;
            t.start();
            ds->setFiltered(true);
            ms.push_back(msSince(t));
            passed = ds->recordCount();
        }
        out(QStringLiteral("%1_ms ").arg(QLatin1String(key)) + joinMs(ms));
        out(QStringLiteral("%1_rows %2").arg(QLatin1String(key)).arg(passed));
    };
    filterRuns(FilterCondition{QLatin1String(TextColumn), FilterCondition::Like, QString::fromUtf8(FilterPrefix), false},
               "filter_prefix");
    filterRuns(FilterCondition{QLatin1String(TextColumn), FilterCondition::Like, QString::fromUtf8(FilterAnywhere), true},
               "filter_anywhere");
    // Clearing the filter lets locate search every row in the sorted order.
    ds->setFiltered(false);
    ds->setFilterConditions({});

    // A partial key taken from a row near the end of the sorted order, in other
    // case, so the scan is long and folds every value it meets.
    const int col = ds->fieldIndex(QLatin1String(TextColumn));
    // Reads the row three from the end in the current order, or row 0 when there are fewer than
    // three rows.
    const QString near = ds->valueAt(std::max(0, total - 3), col).toString();
    // Drops the last three characters, keeping at least one, and lowercases the rest. "Živković
    // Prevoz Niš DOO" gives "živković prevoz niš " with its trailing space.
    const QString key = near.left(std::max<qsizetype>(1, near.size() - 3)).toLower();
    std::vector<double> locateMs;
    int found = 0;
    for (int i = 0; i < runs; ++i) {
        // Every run starts from the first row, so each locate covers the same distance.
        ds->first();
        QElapsedTimer t;
        t.start();
        const bool ok = ds->locate(QLatin1String(TextColumn), key, LocateOptions{true, true, false});
        locateMs.push_back(msSince(t));
        // Records the current record number after a hit and 0 after a miss, from the last run.
        found = ok ? ds->recNo() : 0;
    }
    out(QStringLiteral("locate_ms ") + joinMs(locateMs));
    out(QStringLiteral("locate_pos %1").arg(found));
    out(QStringLiteral("locate_key ") + key);
    out(QStringLiteral("rows %1").arg(total));
    return 0;
}

// ------------------------------------------------------------------ parent

using Report = QMap<QString, QString>;

Report runChild(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1))
        fail(QStringLiteral("child did not run: ") + args.join(QLatin1Char(' ')));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("child failed: ") + args.join(QLatin1Char(' ')));
    Report r;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        // "sort_ms 12.000 11.500" becomes key "sort_ms" and value "12.000 11.500". Blank lines and
        // lines without a space after the key are skipped.
        const qsizetype sp = l.indexOf(QLatin1Char(' '));
        if (sp > 0)
            r.insert(l.left(sp), l.mid(sp + 1));
    }
    return r;
}

std::vector<double> numbers(const QString &s)
{
    // Text that is not a number becomes 0. A key missing from the report gives an empty string, an
    // empty vector, and Stats of zeros.
    std::vector<double> v;
    for (const QString &w : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        v.push_back(w.toDouble());
    return v;
}

struct BareRun {
    double ms = 0;
    // Stays -1 when /usr/bin/time is missing or its line is not found in stderr.
    qint64 maxRssKb = -1;
};

// The engine's own client reading the rows to /dev/null; /usr/bin/time adds its peak memory.
BareRun runBare(const QString &program, const QStringList &args)
{
    const QString timeTool = QStringLiteral("/usr/bin/time");
    // GNU time's %M is the peak resident size in kB. Without the tool, only the time is measured.
    const bool haveTime = QFileInfo(timeTool).isExecutable();
    QProcess p;
    // The rows are discarded, so writing them to a terminal or pipe doesn't enter the time.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    // The timer includes starting the client process, and the time tool when present.
    t.start();
    if (haveTime)
        p.start(timeTool, QStringList{QStringLiteral("-f"), QStringLiteral("BENCH_MAXRSS_KB %M"), program} + args);
    else
        p.start(program, args);
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1))
        fail(program + QStringLiteral(" did not run"));
    BareRun r;
    r.ms = msSince(t);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") + err);
    // The last occurrence is used because the client's own messages may come earlier on stderr.
    // The 16 is the length of "BENCH_MAXRSS_KB ".
    const qsizetype at = err.lastIndexOf(QLatin1String("BENCH_MAXRSS_KB "));
    if (at >= 0)
        r.maxRssKb = err.mid(at + 16).trimmed().toLongLong();
    return r;
}

struct EngineResult {
    QString name;
    QString bareName;
    Stats bare;
    qint64 bareMaxRssKb = -1;
    Stats open;
    double openPeakGrowthMb = 0; // largest over the runs
    // Taken from the last open run only.
    double storeMb = 0;
    Stats sort, filterPrefix, filterAnywhere, locate;
    int filterPrefixRows = 0, filterAnywhereRows = 0, locatePos = 0;
    QString locateKey;
};

EngineResult measure(const QString &name, const QString &cs, const QString &bareName, const QString &bareProgram,
                     const QStringList &bareArgs, int runs, int rows)
{
    EngineResult e;
    e.name = name;
    e.bareName = bareName;
    say(QStringLiteral("%1: %2 (one warm-up run, then %3)").arg(name, bareName).arg(runs));
    // This first result is discarded; the message above calls it the warm-up.
    runBare(bareProgram, bareArgs);
    std::vector<double> bareMs;
    for (int i = 0; i < runs; ++i) {
        const BareRun b = runBare(bareProgram, bareArgs);
        bareMs.push_back(b.ms);
        e.bareMaxRssKb = std::max(e.bareMaxRssKb, b.maxRssKb);
    }
    e.bare = stats(bareMs);

    say(QStringLiteral("%1: Dataset::open, %2 child processes").arg(name).arg(runs));
    std::vector<double> openMs;
    for (int i = 0; i < runs; ++i) {
        const Report r = runChild({QStringLiteral("--child"), QStringLiteral("open"), QStringLiteral("--cs"), cs});
        if (r.value(QStringLiteral("rows")).toInt() != rows)
            fail(QStringLiteral("%1: the open read %2 rows, not %3").arg(name, r.value(QStringLiteral("rows"))).arg(rows));
        openMs.push_back(r.value(QStringLiteral("open_ms")).toDouble());
        // Growth is the high-water mark minus the RSS before the open. For example, 900000 kB
        // minus 100000 kB gives 781.25 MB.
        const double growthMb = double(r.value(QStringLiteral("hwm_after_kb")).toLongLong()
                                       - r.value(QStringLiteral("rss_before_kb")).toLongLong()) / 1024.0;
        e.openPeakGrowthMb = std::max(e.openPeakGrowthMb, growthMb);
        e.storeMb = r.value(QStringLiteral("store_bytes")).toDouble() / (1024.0 * 1024.0);
    }
    e.open = stats(openMs);

    say(QStringLiteral("%1: sort, filter, locate, %2 runs each").arg(name).arg(runs));
    // Its runs come from the same option as every other measurement.
    const Report r = runChild({QStringLiteral("--child"), QStringLiteral("ops"), QStringLiteral("--cs"), cs,
                               QStringLiteral("--runs"), QString::number(runs)});
    e.sort = stats(numbers(r.value(QStringLiteral("sort_ms"))));
    e.filterPrefix = stats(numbers(r.value(QStringLiteral("filter_prefix_ms"))));
    e.filterAnywhere = stats(numbers(r.value(QStringLiteral("filter_anywhere_ms"))));
    e.locate = stats(numbers(r.value(QStringLiteral("locate_ms"))));
    e.filterPrefixRows = r.value(QStringLiteral("filter_prefix_rows")).toInt();
    e.filterAnywhereRows = r.value(QStringLiteral("filter_anywhere_rows")).toInt();
    e.locatePos = r.value(QStringLiteral("locate_pos")).toInt();
    e.locateKey = r.value(QStringLiteral("locate_key"));
    return e;
}

QString ms(double v)
{
    // 1234.5 prints as "1.23 s" and 87.04 as "87.0 ms".
    return v >= 1000 ? QStringLiteral("%1 s").arg(v / 1000, 0, 'f', 2) : QStringLiteral("%1 ms").arg(v, 0, 'f', 1);
}

QString pad(const QString &s, int w)
{
    // Longer text is not truncated, so it pushes the following columns to the right.
    return s.leftJustified(w, QLatin1Char(' '));
}

// Other builds and tests share the machine; the report says how busy it was.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The first three fields are the 1, 5 and 15 minute averages.
    return QString::fromLatin1(f.readAll().split(' ').mid(0, 3).join(' '));
}

int report(const std::vector<EngineResult> &engines, double fileMb, int rows, int runs, const QString &loadBefore)
{
    bool allMet = true;
    auto line = [](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                   const QString &f) {
        // Fixed widths for engine, measurement, best, median, target and result.
        out(pad(a, 11) + pad(b, 42) + pad(c, 10) + pad(d, 10) + pad(e, 26) + f);
    };
    out(QString());
    out(QStringLiteral("Vendrolis data layer benchmark, %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    out(QStringLiteral("%1 rows x %2 columns; %3 runs of each measurement; %4 cores; load average %5 before, %6 after")
            .arg(rows).arg(ColumnCount).arg(runs).arg(QThread::idealThreadCount()).arg(loadBefore, loadAverage()));
    out(QStringLiteral("SQLite file holding only the table: %1 MB").arg(fileMb, 0, 'f', 1));
    out(QStringLiteral("Targets are checked on the median; peak memory is the largest growth over the runs."));
    out(QString());
    line(QStringLiteral("engine"), QStringLiteral("measurement"), QStringLiteral("best"), QStringLiteral("median"),
         QStringLiteral("target"), QStringLiteral("result"));
    auto verdict = [&](bool ok) {
        // Every checked target passes through here, so one miss makes the whole report fail.
        allMet = allMet && ok;
        return ok ? QStringLiteral("met") : QStringLiteral("MISSED");
    };
    for (const EngineResult &e : engines) {
        line(e.name, e.bareName, ms(e.bare.best), ms(e.bare.median), QString(), QString());
        if (e.bareMaxRssKb >= 0)
            line(e.name, e.bareName + QStringLiteral(" peak RSS"), QString(),
                 QStringLiteral("%1 MB").arg(double(e.bareMaxRssKb) / 1024.0, 0, 'f', 1), QString(), QString());
        // The open is checked on its median against twice the bare client's median, e.g. bare 400
        // ms gives a limit of 800 ms.
        const double openLimit = 2 * e.bare.median;
        line(e.name, QStringLiteral("Dataset::open"), ms(e.open.best), ms(e.open.median),
             QStringLiteral("<= 2x bare = %1").arg(ms(openLimit)), verdict(e.open.median <= openLimit));
        // The limit comes from the SQLite file size for both engines, PostgreSQL included.
        const double memLimit = 2 * fileMb;
        line(e.name, QStringLiteral("open: peak RSS growth"), QString(),
             QStringLiteral("%1 MB").arg(e.openPeakGrowthMb, 0, 'f', 1),
             QStringLiteral("<= 2x file = %1 MB").arg(memLimit, 0, 'f', 1), verdict(e.openPeakGrowthMb <= memLimit));
        line(e.name, QStringLiteral("open: row store size"), QString(), QStringLiteral("%1 MB").arg(e.storeMb, 0, 'f', 1),
             QString(), QString());
        auto timed = [&](const QString &what, const Stats &s) {
            // Each operation passes when its median is under 500 ms; best is shown only for
            // information.
            line(e.name, what, ms(s.best), ms(s.median), QStringLiteral("< 500 ms"), verdict(s.median < 500));
        };
        timed(QStringLiteral("setSort(\"%1\")").arg(QLatin1String(SortText)), e.sort);
        timed(QStringLiteral("filter %1 LIKE '%2%' (%3 rows)")
                  .arg(QLatin1String(TextColumn), QString::fromUtf8(FilterPrefix)).arg(e.filterPrefixRows),
              e.filterPrefix);
        timed(QStringLiteral("filter %1 LIKE '%%2%' (%3 rows)")
                  .arg(QLatin1String(TextColumn), QString::fromUtf8(FilterAnywhere)).arg(e.filterAnywhereRows),
              e.filterAnywhere);
        timed(QStringLiteral("locate partial key (row %1)").arg(e.locatePos), e.locate);
    }
    out(QString());
    for (const EngineResult &e : engines)
        out(QStringLiteral("%1 locate key: \"%2\"").arg(e.name, e.locateKey));
    out(allMet ? QStringLiteral("All targets met.") : QStringLiteral("Some targets MISSED."));
    return allMet ? 0 : 2;
}

void usage()
{
    say(QStringLiteral(
        "usage: bench_dataset [--rows N] [--runs N] [--dir FOLDER] [--pg \"CONNECTION STRING\"] [--reuse]\n"
        "  --rows   rows of the generated table (default %1)\n"
        "  --runs   runs of every measurement (default %2)\n"
        "  --dir    folder for the SQLite file (default: a temporary folder, removed afterwards)\n"
        "  --pg     also PostgreSQL, e.g. \"Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;"
        "Data Source=/tmp/sock:5432\";\n"
        "           the database %3 on that server is dropped and created again\n"
        "  --reuse  keep a table from an earlier run when it has the same number of rows")
            .arg(DefaultRows).arg(DefaultRuns).arg(QLatin1String(PgDatabase)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vendrolis"));

    int rows = DefaultRows, runs = DefaultRuns;
    QString dir, pg, child, cs;
    bool reuse = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the next argument as this option's value. A missing value prints the usage and
        // exits with 1.
        auto value = [&]() {
            if (i + 1 >= args.size()) {
                usage();
                std::exit(1);
            }
            return args.at(++i);
        };
        if (a == QLatin1String("--rows"))
            rows = value().toInt();
        else if (a == QLatin1String("--runs"))
            runs = value().toInt();
        else if (a == QLatin1String("--dir"))
            dir = value();
        else if (a == QLatin1String("--pg"))
            pg = value();
        else if (a == QLatin1String("--reuse"))
            reuse = true;
        else if (a == QLatin1String("--child"))
            child = value();
        else if (a == QLatin1String("--cs"))
            cs = value();
        else {
            usage();
            // --help and -h exit with 0 after the usage; any unknown option exits with 1.
            return a == QLatin1String("--help") || a == QLatin1String("-h") ? 0 : 1;
        }
    }
    // At least 10 rows and one run are required.
    if (rows < 10 || runs < 1) {
        usage();
        return 1;
    }

    try {
        // Child modes return before any folder is made or table touched, so they work only on the
        // connection string from --cs.
        if (child == QLatin1String("open"))
            return childOpen(cs);
        if (child == QLatin1String("ops"))
            return childOps(cs, runs);
        if (!child.isEmpty())
            fail(QStringLiteral("unknown child mode ") + child);

        // Declared here, the temporary folder outlives report() and is removed when main leaves
        // this block. With --dir it is still created but not used.
        QTemporaryDir temp;
        if (dir.isEmpty()) {
            if (!temp.isValid())
                fail(QStringLiteral("no temporary folder"));
            dir = temp.path();
        }
        // Made absolute and created, so the file path in the connection string doesn't depend on
        // the current folder.
        dir = QDir(dir).absolutePath();
        QDir().mkpath(dir);
        AppFolder = dir + QLatin1Char('/');

        const QString sqliteCs = sqliteConnectionString(dir);
        // This is the same path that generateSqlite removes and recreates.
        const QString sqliteFile = Connection::sqliteFile(ConnectionString::parse(sqliteCs));
        if (reuse && tableHasRows(sqliteCs, rows)) {
            say(QStringLiteral("SQLite: reusing %1").arg(sqliteFile));
        } else {
            say(QStringLiteral("SQLite: generating %1 rows into %2").arg(rows).arg(sqliteFile));
            generateSqlite(sqliteCs, rows);
        }
        // Measured after generating or reusing; this size is the basis of each engine's memory
        // limit.
        const double fileMb = double(QFileInfo(sqliteFile).size()) / (1024.0 * 1024.0);

        std::vector<EngineResult> results;
        const QString loadBefore = loadAverage();
        // The sqlite3 client gets the file and the same SELECT as the dataset.
        results.push_back(measure(QStringLiteral("SQLite"), sqliteCs, QStringLiteral("sqlite3 CLI"),
                                  QStringLiteral("sqlite3"), {sqliteFile, QLatin1String(Select)}, runs, rows));

        if (!pg.isEmpty()) {
            const QString pgCs = pgConnectionString(pg, QLatin1String(PgDatabase));
            if (reuse && tableHasRows(pgCs, rows)) {
                say(QStringLiteral("PostgreSQL: reusing database %1").arg(QLatin1String(PgDatabase)));
            } else {
                say(QStringLiteral("PostgreSQL: generating %1 rows into database %2").arg(rows).arg(QLatin1String(PgDatabase)));
                generatePg(pg, rows);
            }
            // Host, port and user go to psql only when present; the database is always PgDatabase.
            const ConnectionString parsed = ConnectionString::parse(pg);
            QString host;
            int port = -1;
            ConnectionString::splitHostPort(parsed.dataSource(), &host, &port);
            QStringList psqlArgs;
            if (!host.isEmpty())
                psqlArgs << QStringLiteral("-h") << host;
            if (port > 0)
                psqlArgs << QStringLiteral("-p") << QString::number(port);
            if (!parsed.user().isEmpty())
                psqlArgs << QStringLiteral("-U") << parsed.user();
            psqlArgs << QStringLiteral("-d") << QLatin1String(PgDatabase) << QStringLiteral("-c") << QLatin1String(Select);
            results.push_back(measure(QStringLiteral("PostgreSQL"), pgCs, QStringLiteral("psql"), QStringLiteral("psql"),
                                      psqlArgs, runs, rows));
        }
        // The report's 0 or 2 becomes the program's exit code.
        return report(results, fileMb, rows, runs, loadBefore);
    } catch (const DbError &e) {
        fail(e.message());
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
}
