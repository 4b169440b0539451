// The administrator's tool vendrolis-db run as a user runs it, and the list of
// databases the login offers.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "common/ToolRun.h"
#include "common/UblCheck.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/EInvoice.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The tables the schema declares, read from the schema itself.
QStringList schemaTables()
{
    // The schema is read from the source tree. A file that cannot be opened gives an empty list,
    // which the size check in expectEveryTable then fails.
    QFile f(QStringLiteral(VENDROLIS_SOURCE_DIR "/database/sqlite/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Only the word after an upper-case "CREATE TABLE" is captured. The match is case-sensitive,
    // so statements written otherwise are not counted.
    static const QRegularExpression re(QStringLiteral("CREATE TABLE\\s+(\\w+)"));
    for (auto it = re.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

void expectEveryTable(Connection &c)
{
    const QStringList tables = schemaTables();
    // The floor of 20 keeps a pattern that finds few or no tables from letting the loop pass with
    // nothing checked.
    ASSERT_GE(tables.size(), 20);
    // EXPECT rather than ASSERT, so every missing table is reported in one run.
    for (const QString &t : tables)
        EXPECT_TRUE(c.schema().tableExists(t)) << t.toStdString();
}

TEST(VendrolisDbTool, CreatesReplacesAndNeverOverwritesAnEmbeddedDatabase)
{
    QTemporaryDir dir;
    // For the embedded engine, Data Source is the folder and Initial Catalog the name, so the
    // database lives as Firma.sqlite in the temporary folder.
    const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=%1").arg(dir.path());
    const QString file = dir.filePath(QStringLiteral("Firma.sqlite"));

    ToolRun r = tool({QStringLiteral("create"), QStringLiteral("--demo"), cs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(file));
    {
        Connection c;
        c.open(cs);
        expectEveryTable(c);
        EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 0);
        EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt")).toInt(), 0);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Meseci")).toInt(), 12);
        // A marker row added after creation. Later checks use it to show that a refused create
        // left the data alone and that a replace wiped it.
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (9999, 'znak')"));
    }
    // Size and modification time are kept. The short sleep lets any rewrite carry a later time
    // than the one recorded.
    const QFileInfo before(file);
    const qint64 size = before.size();
    const QDateTime mtime = before.lastModified();
    QThread::msleep(20);

    // Again without --replace: refused, the file untouched.
    for (const QStringList &args : {QStringList{QStringLiteral("create"), cs}, QStringList{QStringLiteral("create"), QStringLiteral("--demo"), cs}}) {
        r = tool(args);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("postoji"))) << r.err.toStdString();
    }
    const QFileInfo after(file);
    EXPECT_EQ(after.size(), size);
    EXPECT_EQ(after.lastModified(), mtime);
    {
        Connection c;
        c.open(cs);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 9999")).toString(), QStringLiteral("znak"));
    }

    // With --replace: a new, empty company.
    r = tool({QStringLiteral("create"), QStringLiteral("--replace"), cs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    Connection c;
    c.open(cs);
    expectEveryTable(c);
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 9999")).isNull());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Meseci")).toInt(), 12);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _regi")).toInt(), 1);
}

// Kills `create --demo` at moments spread over its run. Each time the name holds
// either nothing (and a create then makes the whole company) or the whole company.
void killCreatesAtEveryStage(const QString &cs, const std::function<bool()> &exists, const std::function<void()> &remove)
{
    // True only when the schema is at the latest version and the demo invoices and all 12 month
    // rows are present, that is, when create got to its end.
    const auto whole = [&] {
        Connection c;
        c.open(cs);
        return SchemaUpgrade::version(c) == SchemaUpgrade::latestVersion()
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt")).toInt() > 0
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Meseci")).toInt() == 12;
    };
    // An uninterrupted run is timed first, so the kill points scale with the machine's speed.
    QElapsedTimer timer;
    timer.start();
    ToolRun r = tool({QStringLiteral("create"), QStringLiteral("--demo"), cs});
    const qint64 full = timer.elapsed();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(whole());
    constexpr int stages = 5;
    for (int stage = 0; stage < stages; ++stage) {
        // With full = 1000 ms and five stages, the kills come after 20, 220, 420, 620 and 820 ms.
        // The extra 20 ms gives the process time to start even at stage 0.
        const qint64 after = full * stage / stages + 20;
        SCOPED_TRACE(QStringLiteral("killed after %1 of %2 ms").arg(after).arg(full).toStdString());
        // Each stage starts with no database under the name, so whatever exists afterwards comes
        // from the killed run.
        remove();
        QProcess p;
        p.start(QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"), {QStringLiteral("create"), QStringLiteral("--demo"), cs});
        ASSERT_TRUE(p.waitForStarted());
        // The wait returns early if the tool finishes first. The kill then finds nothing to stop,
        // and the database must be whole.
        p.waitForFinished(int(after));
        p.kill();
        p.waitForFinished();
        // Anything left under the name must be whole. Otherwise a fresh create must succeed, which
        // shows the killed run left nothing in its way.
        if (exists()) {
            EXPECT_TRUE(whole()) << "a half-built database under the name";
            continue;
        }
        r = tool({QStringLiteral("create"), QStringLiteral("--demo"), cs});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(exists() && whole());
    }
}

TEST(VendrolisDbTool, AKilledCreateLeavesNothingOrTheWholeEmbeddedDatabase)
{
    QTemporaryDir dir;
    const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=%1").arg(dir.path());
    const QString file = dir.filePath(QStringLiteral("Firma.sqlite"));
    // The -wal and -shm files go with the database file, so no write-ahead leftovers of a killed
    // run reach the next stage.
    killCreatesAtEveryStage(cs, [&] { return QFileInfo::exists(file); }, [&] {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
    });
    // The login lists the database and nothing half-built.
    EXPECT_EQ(DatabaseSetup::databases(cs), QStringList{QStringLiteral("Firma")});
}

TEST(VendrolisDbTool, UsageErrorsExitTwoAndTouchNothing)
{
    QTemporaryDir dir;
    const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=%1").arg(dir.path());
    // Covers no arguments, an unknown command, a missing connection string, an unknown flag, an
    // extra or misplaced argument, call without a procedure, and a parameter lacking its @ or its
    // =.
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("help")},
        {QStringLiteral("drop"), cs},
        {QStringLiteral("create")},
        {QStringLiteral("create"), QStringLiteral("--demo")},
        {QStringLiteral("create"), QStringLiteral("--force"), cs},
        {QStringLiteral("create"), cs, cs},
        {cs, QStringLiteral("create")},
        {QStringLiteral("call"), cs},
        {QStringLiteral("call"), cs, QStringLiteral("FaktLista"), QStringLiteral("TipPosla=1")},
        {QStringLiteral("call"), cs, QStringLiteral("FaktLista"), QStringLiteral("@TipPosla")},
    };
    for (const QStringList &args : cases) {
        const ToolRun r = tool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        // Each usage error prints the usage text for both commands.
        EXPECT_TRUE(r.err.contains(QStringLiteral("vendrolis-db create"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("vendrolis-db call"))) << r.err.toStdString();
    }
    // An empty folder shows that no usage error created a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A well-formed call that cannot be carried out is a failure, not a usage error.
    const ToolRun r = tool({QStringLiteral("create"), QStringLiteral("Provider=QODBC;Initial Catalog=x")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
}

TEST(DatabaseList, EmbeddedFolderListsItsDatabaseFiles)
{
    QTemporaryDir dir;
    // Only regular files ending in .sqlite count. The text file, the journal and a folder named
    // like a database are left out.
    for (const char *name : {"Prva.sqlite", "druga.sqlite", "beleske.txt", "Treca.sqlite-journal"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("folder.sqlite"));
    QStringList names = DatabaseSetup::databases(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(dir.path()));
    // Sorting ignores case, so druga comes before Prva, while QStringList::sort puts the capital
    // first, as the next check shows.
    EXPECT_EQ(names, (QStringList{QStringLiteral("druga"), QStringLiteral("Prva")})) << "in alphabetical order, whatever the case";
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "Prva,druga");
    QTemporaryDir empty;
    EXPECT_TRUE(DatabaseSetup::databases(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(empty.path())).isEmpty());
}

// ------------------------------------------------------------------ call

// The rows as Python's csv module reads them (strict: a malformed quote is an error),
// so the output is checked by a consumer other than our own code.
std::vector<std::vector<std::string>> csvRows(const QString &text)
{
    QProcess py;
    // The script decodes stdin as UTF-8, parses it strictly, requires each record to end in CRLF
    // and prints the rows as JSON. Any assertion or parse error gives a non-zero exit.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"), QStringLiteral("import csv, io, json, sys\n"
                                                   "data = sys.stdin.buffer.read().decode('utf-8')\n"
                                                   "rows = list(csv.reader(io.StringIO(data, newline=''), strict=True))\n"
                                                   "assert data == '' or data.endswith('\\r\\n'), 'records end with CRLF'\n"
                                                   "print(json.dumps(rows))\n")});
    py.write(text.toUtf8());
    // Closing the write channel gives the script end-of-file, without which its read never
    // returns.
    py.closeWriteChannel();
    std::vector<std::vector<std::string>> out;
    // On a timeout or a Python error the rows come back empty, so the caller's comparison fails as
    // well.
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
        ADD_FAILURE() << "python3 could not read the CSV: " << py.readAllStandardError().toStdString();
        return out;
    }
    for (const QJsonValue &row : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        std::vector<std::string> cells;
        for (const QJsonValue &cell : row.toArray())
            cells.push_back(cell.toString().toStdString());
        out.push_back(cells);
    }
    return out;
}

using Csv = std::vector<std::vector<std::string>>;

// A per-engine test whose database is filled with the shared document fixture before each test.
class VendrolisDbCallTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // If the base setup failed or skipped, there is no connection to fill.
        if (HasFatalFailure() || IsSkipped())
            return;
        fillDocumentFixture(conn());
    }
    ToolRun call(const QString &name, const QStringList &params = {})
    {
        // Parameters follow the procedure name, each as @Name=value.
        return tool(QStringList{QStringLiteral("call"), db().connectionString(), name} + params);
    }
};

TEST_P(VendrolisDbCallTest, RowsPrintAsCsvWithAHeaderOfColumnNames)
{
    // A note holding a comma and a newline, so the CSV must quote it and keep the newline inside
    // one field.
    conn().exec(QStringLiteral("UPDATE _Fakt SET Napomena = :n WHERE Oznaka = 2 AND Broj = 1"),
                {{QStringLiteral("n"), QStringLiteral("Isporuka do 12h,\npa ostatak")}});
    // Each case names the columns it checks in its first row, in the output's order;
    // `whole` cases check every column.
    struct Case {
        const char *name;
        QStringList params;
        // True compares every column and row exactly. False compares only the columns named in the
        // expected header.
        bool whole;
        Csv expected;
    } cases[] = {
        // Decimals with a point, a missing value as an empty field, texts quoted where they must be.
        {"FaktLista", {QStringLiteral("@TipPosla=1")}, true,
         {{"Oznaka", "Broj", "Partner", "IntDok", "KontaktOsoba", "Odeljenje", "DatFakture", "DatValute", "Napomena", "Magacin",
           "TipPosla", "Radnik", "NazivPartnera", "NazivMagacina", "NazivRadnika", "SumCena", "SumKolicina", "SumVrednost", "SumRabat",
           "SumOsnovica", "SumUplate", "SumaHRabatVr", "SumMarza", "SumUkupno", "SumDug"},
          {"2", "1", "2", "R-15", "Marko", "", "2024-03-15", "2024-04-10", "Isporuka do 12h,\npa ostatak", "1", "1", "1",
           "Kupac O'Brien", "Magacin 01", "Ana Anić", "44.17", "14.00", "639.98", "29.00", "599.98", "150.00", "11.00", "155.98",
           "688.38", "538.38"},
          {"2", "2", "2", "R-16", "", "", "2024-03-16", "2024-03-16", "", "1", "1", "1", "Kupac O'Brien", "Magacin 01", "Ana Anić", "",
           "", "", "", "", "0.00", "", "", "", "0.00"},
          {"2", "4", "2", "R-17", "", "", "2024-03-18", "2024-03-20", "", "1", "1", "", "Kupac O'Brien", "Magacin 01", "", "46.67",
           "3.50", "271.67", "0.00", "271.67", "0.00", "0.00", "88.17", "320.57", "320.57"}}},
        {"FaktUplateLista", {QStringLiteral("@Oznaka=2"), QStringLiteral("@Broj=1")}, true,
         {{"Oznaka", "Broj", "Rbr", "Iznos", "DatUpl", "Opis", "Dug"},
          {"2", "1", "1", "100.00", "2024-03-20", "Prva", "588.38"},
          {"2", "1", "2", "50.00", "2024-04-01", "Druga, \"poslednja\"", "538.38"}}},
        // Booleans as 1 and 0; the name without the version suffix or case.
        {"SP_NASTANJU;1", {QStringLiteral("@TipPosla=2"), QStringLiteral("@SifArt=3")}, false,
         {{"Sifra", "Naziv", "Ulaz", "Oznaka", "Broj", "Rbr", "Kolicina", "Kurs"},
          {"3", "Sok", "1", "1", "3", "1", "5.00", ""},
          {"3", "Sok", "1", "1", "3", "2", "1.00", ""}}},
        {"sp_Kolicina", {QStringLiteral("@Oznaka=1"), QStringLiteral("@Broj=1"), QStringLiteral("@Rbr=1"), QStringLiteral("@Kolicina=12"),
                         QStringLiteral("@PrethKol=4"), QStringLiteral("@IzracunajKolicinu=1")},
         false, {{"Oznaka", "Broj", "Rbr", "Kolicina"}, {"1", "1", "1", "-2.00"}}}, // 12 of a lot of 10
        // A rate at its three places; a date as the program writes it.
        {"sp_Valuta", {QStringLiteral("@SifDev=EUR"), QStringLiteral("@datum=05.03.2024")}, true,
         {{"SifDev", "VaziOd", "Iznos", "JedMere"}, {"EUR", "2024-03-01", "117.500", "1.00"}}},
        // A parameter left out is missing: no lot, so nothing issued to sum, one empty field.
        {"sp_KalkProveraIzlKol", {QStringLiteral("@Oznaka=1"), QStringLiteral("@Broj=1")}, true, {{"Kolicina"}, {""}}},
        {"sp_StampaFakt", {QStringLiteral("@Oznaka=2"), QStringLiteral("@Broj=1")}, true,
         {{"DatFakture", "Valuta", "Naziv", "Adresa", "Mesto", "KontaktOsoba", "IntDok", "PIB", "NazivRadnika"},
          {"2024-03-15", "26", "Kupac O'Brien", "Ulica 2", "Čačak", "Marko", "R-15", "200200200", "Ana Anić"}}},
        // No rows: the header alone.
        {"FaktUplateLista", {QStringLiteral("@Oznaka=2"), QStringLiteral("@Broj=2")}, true, {{"Oznaka", "Broj", "Rbr", "Iznos", "DatUpl", "Opis", "Dug"}}},
    };
    // The header row and all data rows must match, so a missing header also fails.
    for (const Case &c : cases) {
        const ToolRun r = call(QString::fromLatin1(c.name), c.params);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        Csv got = csvRows(r.out);
        // Only the rows after the header are sorted, lexicographically by their cell strings, so
        // expected rows must be written in that order (for example "10" before "2").
        if (got.size() > 2)
            std::sort(got.begin() + 1, got.end()); // lists the screens order themselves come in the engine's order
        if (c.whole) {
            EXPECT_EQ(got, c.expected) << c.name;
            continue;
        }
        // Partial cases need at least the header to pick columns by name.
        ASSERT_FALSE(got.empty()) << c.name;
        Csv picked;
        // For every row, the header included, the cells of the expected columns are taken in the
        // expected order, so the output header maps onto the expected one. A column missing from
        // the output makes the row shorter, and the comparison fails.
        for (const auto &row : got) {
            std::vector<std::string> cells;
            for (const std::string &col : c.expected.front())
                for (size_t i = 0; i < got.front().size() && i < row.size(); ++i)
                    if (got.front()[i] == col)
                        cells.push_back(row[i]);
            picked.push_back(cells);
        }
        EXPECT_EQ(picked, c.expected) << c.name;
    }
}

TEST_P(VendrolisDbCallTest, AProcedureWithoutRowsRunsAndPrintsNothing)
{
    // The decimal comma in "4,5" is read as 4.50, and a procedure that returns no rows prints not
    // even a header.
    const ToolRun r = call(QStringLiteral("sp_HRabatUpdate"), {QStringLiteral("@HRabat=4,5"), QStringLiteral("@Oznaka=2"), QStringLiteral("@Broj=1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    RowStore rs;
    // DISTINCT giving one row shows every item of invoice 2/1 got the same value.
    conn().exec(QStringLiteral("SELECT DISTINCT HRabat FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1"), {}, &rs);
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.decimal(0, 0), Decimal(450, 2));
}

TEST_P(VendrolisDbCallTest, AnUnknownNameOrParameterIsAnErrorOnStandardError)
{
    struct Case {
        const char *name;
        QStringList params;
        const char *says;
    } cases[] = {
        {"sp_NePostoji", {}, "sp_NePostoji"},
        {"FaktLista", {QStringLiteral("@TipPoslaa=1")}, "@TipPoslaa"},
        {"FaktLista", {QStringLiteral("@TipPosla=jedan")}, "@TipPosla"},
        {"sp_Valuta", {QStringLiteral("@SifDev=EUR"), QStringLiteral("@datum=31.02.2024")}, "@datum"},
        {"FaktLista", {QStringLiteral("@TipPosla=1"), QStringLiteral("@tipposla=2")}, "@tipposla"},
        // The finder takes SQL text: nothing of a caller's own reaches a statement.
        {"sp_Nadji", {QStringLiteral("@sta=Naziv"), QStringLiteral("@odakle=_Partner"),
                      QStringLiteral("@uslov=1=1 UNION SELECT name FROM sqlite_master")},
         "sp_Nadji prima SQL tekst i ne poziva se iz komandne linije"},
        {"sp_Valuta", {QStringLiteral("@SifDev=EURO-anything")}, "prima najviše 3 znakova"},
    };
    for (const Case &c : cases) {
        const ToolRun r = call(QString::fromLatin1(c.name), c.params);
        // A failure exits 1, writes nothing to standard output and names the culprit on standard
        // error.
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << ": " << r.err.toStdString();
    }
    // A database that is not there is an error too, and is not made.
    QTemporaryDir dir;
    // The catalog Nema does not exist in the empty folder, so the call fails and no file may
    // appear.
    const ToolRun r = tool({QStringLiteral("call"), QStringLiteral("Provider=QSQLITE;Initial Catalog=Nema;Data Source=%1").arg(dir.path()),
                            QStringLiteral("FaktLista"), QStringLiteral("@TipPosla=1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The e-invoice of an invoice on standard output, exactly what the program
// builds; every failure on standard error with nothing on standard output.
TEST_P(VendrolisDbCallTest, EfakturaWritesTheInvoiceAsXmlOrSaysWhatIsWrong)
{
    // The company's own data is added here because the e-invoice needs it.
    fillCompany(conn());
    const QString cs = db().connectionString();
    ToolRun r = tool({QStringLiteral("efaktura"), cs, QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The output must equal what EInvoice::xmlFor builds from the same connection, byte for byte.
    EXPECT_EQ(r.out, QString::fromUtf8(EInvoice::xmlFor(conn(), 2, 1)));
    EXPECT_EQ(Ubl::problems(r.out.toUtf8()), QStringList());
    const auto root = Ubl::parse(r.out.toUtf8());
    ASSERT_TRUE(root);
    // The ID is the invoice's IntDok, and the payable amount matches the 688.38 total that
    // FaktLista reports for 2/1.
    EXPECT_EQ(root->textAt(QStringLiteral("ID")), QStringLiteral("R-15"));
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount")), QStringLiteral("688.38"));

    const struct {
        QStringList args;
        int exit;
        const char *says;
    } cases[] = {
        {{QStringLiteral("2"), QStringLiteral("99")}, 1, "Greška: Faktura 2/99 ne postoji."},
        {{QStringLiteral("2"), QStringLiteral("2")}, 1, "Greška: Faktura R-16 (2/2) ne može u e-fakturu; nedostaje: stavke fakture."},
        {{QStringLiteral("dva"), QStringLiteral("1")}, 2, "oznaka i broj fakture su celi brojevi"},
        {{QStringLiteral("2")}, 2, "Upotreba:"},
        {{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("--zahtev"), QStringLiteral("x")}, 2, "Upotreba:"},
        {{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("--sve")}, 2, "Upotreba:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        r = tool(QStringList{QStringLiteral("efaktura"), cs} + c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }

    // The company's own data missing: the message names each gap.
    conn().exec(QStringLiteral("UPDATE _regi SET regPib = NULL, regMaticni = ''"));
    r = tool({QStringLiteral("efaktura"), cs, QStringLiteral("2"), QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("nedostaje: PIB firme, matični broj firme."))) << r.err.toStdString();
}

VENDROLIS_BOTH_ENGINES(VendrolisDbCallTest);

// The server side: a database name of its own, dropped at the end.
class VendrolisDbServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the explicit value skip skips the test. An admin connection that fails is a test
        // failure, not a skip.
        if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
            GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
        try {
            admin.open(TestDatabase::postgresAdminString());
        } catch (const DbError &e) {
            FAIL() << e.message().toStdString();
        }
        // The name carries the process id, so parallel runs do not collide. Dropping first clears
        // what a crashed earlier run with the same id left.
        name = QStringLiteral("vt_tool_%1").arg(QCoreApplication::applicationPid());
        drop();
        // The admin connection string with only the catalog replaced.
        ConnectionString c = ConnectionString::parse(TestDatabase::postgresAdminString());
        c.set(QStringLiteral("Initial Catalog"), name);
        cs = c.toString();
    }
    void TearDown() override
    {
        // Dropping needs the admin connection, which stays closed if SetUp failed to open it.
        if (admin.isOpen())
            drop();
    }
    // The name is put into the statement unquoted, so it must stay a plain identifier, as vt_tool_
    // followed by digits is. FORCE drops even while sessions are connected.
    void drop() { admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
    bool exists(const QString &db)
    {
        // The scalar is null when no row matches.
        return !admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), db}}).isNull();
    }
    Connection admin;
    QString name, cs;
};

TEST_F(VendrolisDbServer, CreatesTheDemoCompanyWhoseReferencedRowsCannotBeDeleted)
{
    ToolRun r = tool({QStringLiteral("create"), QStringLiteral("--demo"), cs});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(exists(name));
    {
        Connection c;
        c.open(cs);
        expectEveryTable(c);
        // Taking a partner from the contact table guarantees one with contacts to delete.
        const QVariant partner = c.scalar(QStringLiteral("SELECT MIN(Partner) FROM _PartnerKontakt"));
        ASSERT_FALSE(partner.isNull()) << "the demo company has no contacts";
        try {
            // If the delete throws, the catch checks the error. If it does not throw, FAIL ends
            // the test.
            c.exec(QStringLiteral("DELETE FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), partner}});
            FAIL() << "a partner with contacts was deleted";
        } catch (const DbError &e) {
            // The error is classified as a refused delete, and its message starts with DELETE.
            EXPECT_EQ(e.kind(), DbError::RefusedDelete);
            EXPECT_TRUE(e.message().startsWith(QLatin1String("DELETE"))) << e.message().toStdString();
        }
        // The partner row is still there after the refusal.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), partner}}).toInt(), 1);
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (9999, 'znak')"));
    }

    // An existing database is never replaced unless asked.
    r = tool({QStringLiteral("create"), cs});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("postoji"))) << r.err.toStdString();
    {
        Connection c;
        c.open(cs);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 9999")).toString(), QStringLiteral("znak"));
    }

    const QStringList listed = DatabaseSetup::databases(TestDatabase::postgresAdminString());
    EXPECT_TRUE(listed.contains(name));
    // Server system databases are never offered at the login.
    for (const char *hidden : {"postgres", "template0", "template1"})
        EXPECT_FALSE(listed.contains(QString::fromLatin1(hidden))) << hidden;
}

TEST_F(VendrolisDbServer, AKilledCreateLeavesNothingOrTheWholeDatabase)
{
    // On the server, existence is checked in pg_database and removal is a forced drop.
    killCreatesAtEveryStage(cs, [&] { return exists(name); }, [&] { drop(); });
    // No half-built database is left on the server, nor offered at the login.
    EXPECT_TRUE(admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname LIKE :n"), {{QStringLiteral("n"), name + QStringLiteral("%izradi")}}).isNull());
    EXPECT_FALSE(DatabaseSetup::databases(TestDatabase::postgresAdminString()).join(QLatin1Char(' ')).contains(QLatin1String("izradi")));
}

// Runs the tool on a terminal of its own (python3's pty), types `typed` when it
// asks for a password, and gives back its exit code and all it showed.
ToolRun onTerminal(const QStringList &args, const QString &typed, const QProcessEnvironment &env)
{
    // Python's pty gives the tool a terminal. The script reads until the "Lozinka za" prompt
    // appears or output ends, types the text and a newline, then reads to the end. It prints the
    // exit code and everything shown as JSON. signal.alarm stops a run that hangs after 60 s.
    static const char *script = R"(
import json, os, pty, signal, sys
signal.alarm(60)
tool, typed, args = sys.argv[1], sys.argv[2], sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(tool, [tool] + args)
out = b""
def more():
    global out
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        return False
    out += chunk
    return bool(chunk)
while b"Lozinka za" not in out and more():
    pass
os.write(fd, typed.encode() + b"\n")
while more():
    pass
_, status = os.waitpid(pid, 0)
print(json.dumps({"code": os.waitstatus_to_exitcode(status), "out": out.decode("utf-8", "replace")}))
)";
    QProcess p;
    p.setProcessEnvironment(env);
    // Arguments follow the script's sys.argv order: tool path, typed text, then the tool's own
    // arguments.
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script),
                                                   QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"), typed} + args);
    ToolRun r;
    // The outer 90 s wait is longer than the script's 60 s alarm, so the script normally ends
    // first.
    if (!p.waitForFinished(90000)) {
        ADD_FAILURE() << "the terminal run did not finish";
        p.kill();
        p.waitForFinished();
        return r;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // Missing or broken JSON leaves the exit code at -1.
    r.exitCode = o.value(QStringLiteral("code")).toInt(-1);
    r.out = o.value(QStringLiteral("out")).toString();
    // On the pty the tool's standard error goes into out with everything else. err holds only
    // Python's own errors.
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(VendrolisDbServer, ThePasswordComesFromTheEnvironmentOrTheTerminalNotTheCommandLine)
{
    // A role with a known password, removed when temporary goes out of scope. Its name carries the
    // process id.
    const TemporaryRole temporary(admin, QStringLiteral("vt_lozinka_%1").arg(QCoreApplication::applicationPid()),
                                  QStringLiteral("Prava-Lozinka1"));
    const QString role = temporary.name();
    // Over TCP, where the server asks for a password; no password in the string.
    const QString server = TestDatabase::postgresTcpString(role, QString(), QStringLiteral("postgres"));
    const QStringList args{QStringLiteral("call"), server, QStringLiteral("sp_ConvertLatinToCyrillic"), QStringLiteral("@latin=Ljubav")};
    // Every password source is removed. PGPASSFILE points at a missing file so libpq does not use
    // a .pgpass file.
    QProcessEnvironment clean = QProcessEnvironment::systemEnvironment();
    clean.remove(QStringLiteral("VENDROLIS_PASSWORD"));
    clean.remove(QStringLiteral("PGPASSWORD"));
    clean.remove(QStringLiteral("PGPASSFILE"));
    clean.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent")); // no ~/.pgpass either

    struct Case {
        const char *what;
        QList<QPair<QString, QString>> variables;
        int exitCode;
        const char *says; // in standard error
    } cases[] = {
        {"ours", {{QStringLiteral("VENDROLIS_PASSWORD"), QStringLiteral("Prava-Lozinka1")}}, 0, ""},
        {"libpq's", {{QStringLiteral("PGPASSWORD"), QStringLiteral("Prava-Lozinka1")}}, 0, ""},
        {"ours before libpq's",
         {{QStringLiteral("VENDROLIS_PASSWORD"), QStringLiteral("Prava-Lozinka1")}, {QStringLiteral("PGPASSWORD"), QStringLiteral("pogresna")}},
         0, ""},
        {"a wrong one", {{QStringLiteral("VENDROLIS_PASSWORD"), QStringLiteral("pogresna")}}, 1, "password authentication failed"},
        // No terminal to ask on: the message says how to give it.
        {"none", {}, 1, "VENDROLIS_PASSWORD"},
    };
    for (const Case &c : cases) {
        QProcessEnvironment env = clean;
        for (const auto &v : c.variables)
            env.insert(v.first, v.second);
        // Run without a terminal, so the case with no password cannot prompt and must fail with a
        // hint.
        const ToolRun r = tool(args, env);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
        if (c.exitCode == 0) {
            // CSV output: the column header, then the converted text, each record ending in CRLF.
            EXPECT_EQ(r.out, QStringLiteral("Latinica\r\nЉубав\r\n")) << c.what;
        }
    }

    // On a terminal it asks, and what is typed is not shown.
    ToolRun r = onTerminal(args, QStringLiteral("Prava-Lozinka1"), clean);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The prompt names the role, and the password typed at it is not echoed into the output.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Lozinka za %1: ").arg(role))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Љубав"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Prava-Lozinka1"))) << r.out.toStdString();

    // Still taken from the command line, with a warning that others can see it there.
    ConnectionString given = ConnectionString::parse(server);
    // A password inside the connection string still works, but the warning must be the first thing
    // on standard error.
    given.set(QStringLiteral("Password"), QStringLiteral("Prava-Lozinka1"));
    r = tool({QStringLiteral("call"), given.toString(), QStringLiteral("sp_ConvertLatinToCyrillic"), QStringLiteral("@latin=Ljubav")}, clean);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Upozorenje: lozinka u komandnoj liniji"))) << r.err.toStdString();
}

TEST_F(VendrolisDbServer, InvalidDatabaseNamesAreRefused)
{
    // Refused names: a space, a double quote, an apostrophe, a leading hyphen, 65 characters and a
    // non-ASCII letter.
    const QStringList bad = {QStringLiteral("ima razmak"), QStringLiteral("navod\"nik"), QStringLiteral("apos'trof"),
                             QStringLiteral("-crtica"), QString(65, QLatin1Char('a')), QStringLiteral("ćirilica")};
    for (const QString &n : bad) {
        EXPECT_FALSE(DatabaseSetup::isValidName(n)) << n.toStdString();
        ConnectionString c = ConnectionString::parse(cs);
        c.set(QStringLiteral("Initial Catalog"), n);
        // The tool refuses each name with exit 1 and its message, and no database by that name
        // appears on the server.
        const ToolRun r = tool({QStringLiteral("create"), c.toString()});
        EXPECT_EQ(r.exitCode, 1) << n.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Neispravan naziv baze"))) << r.err.toStdString();
        EXPECT_FALSE(exists(n)) << n.toStdString();
    }
    // Accepted names: digits and an underscore, a hyphen inside the name, and a single letter.
    for (const char *good : {"Firma_2024", "demo-baza", "x"})
        EXPECT_TRUE(DatabaseSetup::isValidName(QString::fromLatin1(good))) << good;
}

} // namespace
