// The connection on both engines: connection strings, opening failures, error
// kinds, time-outs, lost connections, transactions, named parameters, and the
// exact numbers (Decimal, formats) that go in and come out.
#include "common/TestDatabase.h"
#include "common/ThrowawayServer.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/EmbeddedFile.h"
#include "data/Decimal.h"
#include "data/Format.h"
#include "data/SqlText.h"
#include "data/Global.h"
#include "data/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts to std::string so that EXPECT_EQ compares plain text and GoogleTest prints the readable
// value on failure, rather than an opaque QString.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Joins with commas, so an empty list becomes "" and the cases can write "no names" as an empty
// string.
std::string joined(const QStringList &l)
{
    return l.join(QLatin1Char(',')).toStdString();
}

// Runs f and returns the kind of the DbError it throws. Other exception types pass straight
// through to the test.
DbError::Kind kindOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.kind();
    }
    // When nothing was thrown, this non-fatal failure is what fails the test, because the returned
    // Other could still match a case that expects Other.
    ADD_FAILURE() << "no DbError was raised";
    return DbError::Other;
}

// The mode bits of a file, as `ls -l` shows them.
mode_t modeOf(const QString &path)
{
    // The struct is zero-initialised and the mask keeps the permission, setuid, setgid and sticky
    // bits while dropping the file-type bits. A failed stat yields 07777, which never equals the
    // 0600 the tests expect, so a missing file fails the check.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

// Sets the process's umask for a scope: what the program creates must not depend on it.
struct Umask {
    // umask returns the previous mask, which the destructor puts back. Other tests in the process
    // then see the mask they started with, even when an ASSERT leaves the scope early.
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

// ---------------------------------------------------------------- connection strings

TEST(ConnectionStringTest, ParsesKeysWithoutCaseAndWritesThemBack)
{
    // The Password value holds an '=' and the keys are in mixed case. The toString check below
    // proves that a parse-and-write round trip keeps the original spelling, order and values byte
    // for byte.
    const QString text = QStringLiteral("Provider=QPSQL;User ID=ana;Password=a=b;Initial Catalog=firma;Data Source=db.local:5433");
    const ConnectionString cs = ConnectionString::parse(text);
    EXPECT_EQ(str(cs.provider()), "QPSQL");
    EXPECT_EQ(str(cs.user()), "ana");
    EXPECT_EQ(str(cs.password()), "a=b"); // only the first '=' separates
    EXPECT_EQ(str(cs.catalog()), "firma");
    // A lower-case key finds "Data Source", so lookups ignore case. has() does the same below.
    EXPECT_EQ(str(cs.value(QStringLiteral("data source"))), "db.local:5433");
    EXPECT_TRUE(cs.has(QStringLiteral("PASSWORD")));
    EXPECT_FALSE(cs.has(QStringLiteral("Integrated Security")));
    EXPECT_FALSE(cs.isSqlite());
    EXPECT_EQ(str(cs.toString()), str(text));

    ConnectionString lower = ConnectionString::parse(QStringLiteral("provider=qsqlite;initial catalog=Demo;;"));
    EXPECT_TRUE(lower.isSqlite());
    EXPECT_EQ(str(lower.catalog()), "Demo");
    // set() with a differently cased key replaces the existing entry in place and keeps its first
    // spelling ("initial catalog"). A key that is not present is appended with the spelling given.
    lower.set(QStringLiteral("INITIAL CATALOG"), QStringLiteral("Druga"));
    lower.set(QStringLiteral("Data Source"), QStringLiteral("/tmp/baze"));
    EXPECT_EQ(str(lower.toString()), "provider=qsqlite;initial catalog=Druga;Data Source=/tmp/baze");
    // remove() matches keys without regard to case, as lookups do.
    lower.remove(QStringLiteral("DATA source"));
    EXPECT_FALSE(lower.has(QStringLiteral("Data Source")));

    // Only these values are checked: "SSPI" and "true" switch integrated security on, while
    // "False", "no" and the empty value leave it off.
    struct Sec {
        const char *value;
        bool on;
    } sec[] = {{"SSPI", true}, {"true", true}, {"False", false}, {"no", false}, {"", false}};
    for (const Sec &s : sec)
        EXPECT_EQ(ConnectionString::parse(QStringLiteral("Integrated Security=") + QString::fromLatin1(s.value)).integratedSecurity(), s.on)
            << s.value;
}

TEST(ConnectionStringTest, SplitsHostPortAndSocketFolders)
{
    struct Case {
        const char *dataSource, *host;
        int port;
    } cases[] = {
        {"db.local", "db.local", -1},
        {"db.local:5433", "db.local", 5433},
        {"127.0.0.1:55432", "127.0.0.1", 55432},
        {"/var/run/postgresql", "/var/run/postgresql", -1},
        {"/tmp/pg.sock:5434", "/tmp/pg.sock", 5434},
        {" localhost ", "localhost", -1},
        {"", "", -1},
    };
    for (const Case &c : cases) {
        QString host;
        // port starts at 0, so every -1 expectation proves that splitHostPort writes -1 itself
        // when there is no port.
        int port = 0;
        // Only a trailing ":digits" is taken as the port. A socket folder with no port stays whole
        // as the host, surrounding spaces are trimmed, and an empty source gives an empty host
        // with port -1.
        ConnectionString::splitHostPort(QString::fromLatin1(c.dataSource), &host, &port);
        EXPECT_EQ(str(host), c.host) << c.dataSource;
        EXPECT_EQ(port, c.port) << c.dataSource;
    }
}

TEST(ConnectionStringTest, EmbeddedDatabaseFile)
{
    struct Case {
        const char *cs;
        QString file;
    } cases[] = {
        {"Provider=QSQLITE;Initial Catalog=Demo;Data Source=/tmp/baze", QStringLiteral("/tmp/baze/Demo.sqlite")},
        {"Provider=QSQLITE;Initial Catalog=Demo.sqlite;Data Source=/tmp/baze", QStringLiteral("/tmp/baze/Demo.sqlite")},
        {"Provider=QSQLITE;Initial Catalog=x;Data Source=/tmp/a/firma.sqlite", QStringLiteral("/tmp/a/firma.sqlite")},
        {"Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)", QDir(AppFolder + QStringLiteral("Baze")).absoluteFilePath(QStringLiteral("Demo.sqlite"))},
        {"Provider=QSQLITE;Initial Catalog=Demo", QDir(AppFolder + QStringLiteral("Baze")).absoluteFilePath(QStringLiteral("Demo.sqlite"))},
    };
    // The cases cover four rules. The file is the Data Source folder plus the catalog and
    // ".sqlite", which is not doubled when the catalog already ends in it. A Data Source that
    // itself ends in ".sqlite" is the file, and the catalog ("x") is then ignored. "(lokalni)" or
    // no Data Source at all resolves to the Baze folder under AppFolder.
    for (const Case &c : cases)
        EXPECT_EQ(str(Connection::sqliteFile(ConnectionString::parse(QString::fromLatin1(c.cs)))), str(c.file)) << c.cs;
}

// ---------------------------------------------------------------- opening failures

TEST(ConnectionOpenTest, MissingOrForeignEmbeddedFileFailsWithoutCreatingOne)
{
    // The temporary folder and everything created in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    // This folder is never created. The second case checks that a plain open makes neither the
    // file nor its parent folder.
    const QString missingFolder = dir.path() + QStringLiteral("/nema");
    struct Case {
        QString cs, file;
    } missing[] = {
        {QStringLiteral("Provider=QSQLITE;Initial Catalog=nema;Data Source=%1").arg(dir.path()), dir.path() + QStringLiteral("/nema.sqlite")},
        {QStringLiteral("Provider=QSQLITE;Initial Catalog=nema;Data Source=%1").arg(missingFolder), missingFolder + QStringLiteral("/nema.sqlite")},
    };
    for (const Case &c : missing) {
        Connection conn;
        EXPECT_EQ(kindOf([&] { conn.open(c.cs); }), DbError::ConnectionFailed) << str(c.cs);
        EXPECT_FALSE(conn.isOpen());
        EXPECT_FALSE(QFileInfo::exists(c.file)) << str(c.file);
    }
    EXPECT_FALSE(QFileInfo::exists(missingFolder));

    // A file that is no database: refused at once, and left as it was.
    const QString foreign = dir.path() + QStringLiteral("/tekst.sqlite");
    QByteArray content("Ovo nije baza podataka, samo obican tekst.\n");
    content = content.repeated(200);
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Connection conn;
    EXPECT_EQ(kindOf([&] { conn.open(QStringLiteral("Provider=QSQLITE;Initial Catalog=tekst;Data Source=%1").arg(dir.path())); }),
              DbError::ConnectionFailed);
    EXPECT_FALSE(conn.isOpen());
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);

    // An ODBC provider string is refused as ConnectionFailed. conn is still unopened afterwards,
    // so the exec on the next line checks that using a connection whose open failed reports
    // ConnectionFailed too.
    EXPECT_EQ(kindOf([&] { conn.open(QStringLiteral("Provider=QODBC;Initial Catalog=x")); }), DbError::ConnectionFailed);
    EXPECT_EQ(kindOf([&] { conn.exec(QStringLiteral("SELECT 1")); }), DbError::ConnectionFailed);
}

TEST(EmbeddedFileTest, AFileThatIsNoUsableDatabaseIsNamedForWhatIsWrong)
{
    QTemporaryDir dir;
    // The helper ignores a failed open and returns the path either way, so a write error would
    // show up as a wrong diagnosis.
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return dir.filePath(name);
    };
    {
        // This database has a table of its own but none of the program's. The scope closes it
        // before diagnosis, so it is expected to be classified as Foreign.
        Connection c;
        c.open(QStringLiteral("Provider=QSQLITE;Initial Catalog=tudja;Data Source=%1").arg(dir.path()), Connection::CreateIfMissing);
        c.exec(QStringLiteral("CREATE TABLE nesto (x INTEGER)"));
    }
    // A full program database built by DatabaseSetup is the one case expected to have no problem
    // and an empty message.
    DatabaseSetup::create(QStringLiteral("Provider=QSQLITE;Initial Catalog=firma;Data Source=%1").arg(dir.path()), {});
    // The cases separate an empty file from a text file (both NotADatabase, with different
    // wording). The damaged file is 16 bytes of the SQLite header string followed by 4080 filler
    // bytes, 4096 in all: it starts like a database but is not one.
    const struct {
        QString file;
        EmbeddedFile::Problem problem;
        const char *says;
    } cases[] = {
        {dir.filePath(QStringLiteral("nema.sqlite")), EmbeddedFile::Problem::Missing, "ne postoji"},
        {write(QStringLiteral("prazna.sqlite"), QByteArray()), EmbeddedFile::Problem::NotADatabase, "je prazna"},
        {write(QStringLiteral("tekst.sqlite"), QByteArray("Ovo nije baza.\n").repeated(100)), EmbeddedFile::Problem::NotADatabase, "nije baza podataka"},
        {write(QStringLiteral("ostecena.sqlite"), QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'z')), EmbeddedFile::Problem::Damaged, "je oštećena"},
        {dir.filePath(QStringLiteral("tudja.sqlite")), EmbeddedFile::Problem::Foreign, "nema tabela programa"},
        {dir.filePath(QStringLiteral("firma.sqlite")), EmbeddedFile::Problem::None, ""},
    };
    for (const auto &c : cases) {
        const EmbeddedFile::Diagnosis d = EmbeddedFile::diagnose(c.file);
        EXPECT_EQ(d.problem, c.problem) << str(c.file);
        // For a usable file the message must be empty. This is checked before the text checks,
        // because every string contains "".
        if (c.problem == EmbeddedFile::Problem::None) {
            EXPECT_TRUE(d.message.isEmpty());
            continue;
        }
        // Each message must name the file in native separators and carry the phrase for its
        // problem, so a user can tell which file is wrong and why.
        EXPECT_TRUE(d.message.contains(QDir::toNativeSeparators(c.file))) << str(d.message);
        EXPECT_TRUE(d.message.contains(QString::fromUtf8(c.says))) << str(d.message);
    }
    // Looking never changes what it looks at.
    QFile f(dir.filePath(QStringLiteral("tekst.sqlite")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Ovo nije baza.\n").repeated(100));
}

// PostgreSQL-only cases: authentication, the server dropping the link.
class PostgresConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the explicit "skip" value skips. Any other failure to reach the server fails the
        // test below, so a missing server cannot pass unnoticed.
        if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
            GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
        try {
            // The database is held in a unique_ptr so its construction can sit inside the try and
            // report the DbError message. The admin connection is what creates roles and
            // terminates backends in the tests.
            m_db = std::make_unique<TestDatabase>(TestEngine::PostgreSQL);
            admin.open(TestDatabase::postgresAdminString());
        } catch (const DbError &e) {
            FAIL() << "cannot create the test database: " << str(e.message());
        }
    }
    std::unique_ptr<TestDatabase> m_db;
    Connection admin;
};

TEST_F(PostgresConnectionTest, WrongPasswordOverTcpFailsToConnect)
{
    // The role name carries the process id, so runs started at the same time against one server
    // choose different names.
    const TemporaryRole temporary(admin, QStringLiteral("vt_role_%1").arg(QCoreApplication::applicationPid()),
                                  QStringLiteral("Tacna-Lozinka1"));
    const QString role = temporary.name();

    {
        // The right password is tried first, in its own scope. This proves the role can log in, so
        // the refusals below come from the wrong values and not from the setup.
        Connection right;
        right.open(TestDatabase::postgresTcpString(role, QStringLiteral("Tacna-Lozinka1"), m_db->name()));
        EXPECT_EQ(right.scalar(QStringLiteral("SELECT current_user")).toString(), role);
    }
    // Four refusals are checked: a wrong password, an empty password, a role that does not exist,
    // and a database that does not exist. Each must be ConnectionFailed with a non-empty message.
    struct Case {
        QString user, password, database;
    } cases[] = {
        {role, QStringLiteral("pogresna"), m_db->name()},
        {role, QString(), m_db->name()},
        {QStringLiteral("vt_nema_takvog"), QStringLiteral("x"), m_db->name()},
        {role, QStringLiteral("Tacna-Lozinka1"), QStringLiteral("vt_nema_baze")},
    };
    for (const Case &c : cases) {
        Connection wrong;
        try {
            wrong.open(TestDatabase::postgresTcpString(c.user, c.password, c.database));
            // ADD_FAILURE is non-fatal, so the loop still checks the remaining cases and the
            // isOpen state.
            ADD_FAILURE() << "connected as " << str(c.user) << " to " << str(c.database);
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::ConnectionFailed) << str(e.message());
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_FALSE(wrong.isOpen());
    }
}

// The server ends the session (an administrator's terminate, a restart): a command
// outside a transaction runs on a new link; inside one the loss is reported and
// nothing of the transaction stays.
TEST_F(PostgresConnectionTest, TerminatedBackendIsOpenedAgainOutsideATransaction)
{
    Connection &c = m_db->connection();
    auto terminate = [&] {
        // The pid is read through the connection itself, so the later comparison shows whether a
        // new backend took over.
        const int pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // Waits until the backend is gone, as after a restart.
        EXPECT_TRUE(admin.scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(:p AS INTEGER), 5000)"), {{QStringLiteral("p"), pid}})
                        .toBool());
        return pid;
    };
    // After the first termination the next statement must succeed on a new backend: _Meseci still
    // gives 12 rows and the pid differs.
    const int first = terminate();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Meseci")).toInt(), 12);
    EXPECT_NE(c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(), first);

    {
        // The insert belongs to the transaction. Once the backend is gone, the following exec and
        // the commit must both report ConnectionLost instead of reconnecting silently.
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'prvi')"));
        terminate();
        EXPECT_EQ(kindOf([&] { c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (2, 'drugi')")); }),
                  DbError::ConnectionLost);
        // The commit does not pretend either, and does not start afresh on a new link.
        EXPECT_EQ(kindOf([&] { t.commit(); }), DbError::ConnectionLost);
    }
    // When the Transaction is destroyed the connection must no longer be in a transaction. A count
    // of 0 shows that row 1 died with the terminated session.
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 0);

    // The test seam drops the link the same way.
    Connection other;
    other.open(m_db->connectionString());
    // Outside a transaction the simulated loss is healed on the next statement, so SELECT 1
    // returns 1.
    other.simulateConnectionLoss();
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    other.begin();
    // Inside a transaction the loss is sticky: both SELECT 1 and SELECT 2 fail until rollback()
    // ends the transaction, after which SELECT 3 runs on a new link.
    other.simulateConnectionLoss();
    EXPECT_EQ(kindOf([&] { other.scalar(QStringLiteral("SELECT 1")); }), DbError::ConnectionLost);
    EXPECT_EQ(kindOf([&] { other.scalar(QStringLiteral("SELECT 2")); }), DbError::ConnectionLost);
    other.rollback();
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT 3")).toInt(), 3);
}

// ---------------------------------------------------------------- statements on both engines

class ConnectionTest : public EngineTest {
protected:
    // Chooses the engine-specific wording that the expectations look for in error messages and the
    // PostgreSQL-only syntax cases.
    bool pg() const { return GetParam() == TestEngine::PostgreSQL; }
};

TEST_P(ConnectionTest, ErrorsCarryTheEnginesTextAndAKind)
{
    try {
        conn().exec(QStringLiteral("SELECT * FROM _NemaTabele"));
        FAIL() << "a missing table was read";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Other);
        // The comparison ignores case because PostgreSQL folds unquoted names to lower case in its
        // message. sql() must carry the statement text exactly as passed.
        EXPECT_TRUE(e.message().contains(QStringLiteral("_nematabele"), Qt::CaseInsensitive)) << str(e.message());
        EXPECT_TRUE(e.message().contains(pg() ? QStringLiteral("does not exist") : QStringLiteral("no such table"))) << str(e.message());
        EXPECT_EQ(str(e.sql()), "SELECT * FROM _NemaTabele");
    }
    // A syntax error is not one of the named kinds, so it comes back as Other.
    EXPECT_EQ(kindOf([&] { conn().exec(QStringLiteral("SELEC 1")); }), DbError::Other);

    // Row 1 is inserted first, so the first case collides with it. The cases then cover a key
    // collision through UPDATE: month 2 renumbered to 1, which already exists.
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem')"));
    struct Case {
        const char *sql;
        DbError::Kind kind;
    } cases[] = {
        {"INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Drugi')", DbError::DuplicateKey},
        {"UPDATE _Meseci SET Sifra = 1 WHERE Sifra = 2", DbError::DuplicateKey},
        {"INSERT INTO _Region1 (Sifra, Naziv) VALUES (2, '123456789012345678901234567890123456789012345678901')", DbError::ConstraintFailed},
        {"INSERT INTO _Magacin (Sifra, Naziv) VALUES (1, 'Jedanaest11')", DbError::ConstraintFailed},
        {"INSERT INTO _PartnerKontakt (Partner, RBr) VALUES (1, NULL)", DbError::ConstraintFailed},
        {"INSERT INTO _Fakt (Oznaka, Broj, Partner) VALUES (2, 1, 999)", DbError::ConstraintFailed}, // no such partner
    };
    // The remaining cases are refused as ConstraintFailed on both engines: over-long text, NULL in
    // a required column, and a missing referenced partner. Each is expected to leave the
    // connection usable.
    for (const Case &c : cases)
        EXPECT_EQ(kindOf([&] { conn().exec(QString::fromLatin1(c.sql)); }), c.kind) << c.sql;
    // The connection goes on working after each of them.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 1")).toString(), QStringLiteral("Srem"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 1);
}

TEST_P(ConnectionTest, LongStatementEndsInTimeoutAndTheConnectionGoesOn)
{
    // The timeout is in seconds, as the 900 to 2800 ms bounds below bear out. pg_sleep(3) and the
    // two-billion-step recursive count both run far longer than 1 s.
    conn().setCommandTimeout(1);
    const QString slow = pg() ? QStringLiteral("SELECT pg_sleep(3)")
                              : QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000000000) "
                                               "SELECT COUNT(*) FROM n");
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(kindOf([&] { conn().exec(slow); }), DbError::Timeout);
    // The upper bound shows the statement was cancelled before pg_sleep's 3 s were up. The lower
    // bound shows it was not cut short before the 1 s limit.
    EXPECT_LT(t.elapsed(), 2800);
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Meseci")).toInt(), 12);
    // Restores the default so later statements on this connection are not held to 1 s. The
    // expectations above are non-fatal, so this line runs even when they fail.
    conn().setCommandTimeout(Connection::DefaultCommandTimeout);
}

TEST_P(ConnectionTest, TransactionRollsBackUnlessCommitted)
{
    // Counting through the same connection sees that connection's own uncommitted rows, which is
    // why the count inside the transaction is 1.
    auto count = [&] { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(); };
    {
        // A Transaction destroyed without commit() rolls back, so the count returns to 0 and
        // inTransaction() is false again.
        Transaction t(conn());
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'a')"));
        EXPECT_TRUE(conn().inTransaction());
        EXPECT_EQ(count(), 1);
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count(), 0);
    {
        Transaction t(conn());
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'a')"));
        t.commit();
    }
    EXPECT_EQ(count(), 1);
    // A failure half-way through a multi-statement write leaves nothing behind.
    try {
        // The duplicate throws before commit() is reached. The Transaction destructor runs during
        // unwinding and also removes row 2, so the count stays at 1.
        Transaction t(conn());
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (2, 'b')"));
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'dupli')"));
        t.commit();
        FAIL() << "the duplicate went in";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::DuplicateKey);
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(conn().inTransaction());
    // An inner part that rolled back: the outer commit says so instead of pretending.
    {
        Transaction outer(conn());
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (5, 'e')"));
        {
            // The inner Transaction ends without commit(). That marks the whole transaction for
            // rollback, so the outer commit() throws, and the outer destructor then removes row 5.
            Transaction inner(conn());
        }
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(count(), 1);
    // This commit() succeeding shows the rollback mark from the nested case was cleared with that
    // transaction.
    Transaction again(conn());
    again.commit(); // the next transaction starts clean
}

TEST_P(ConnectionTest, AMissingKeyIsRefusedNotNumbered)
{
    // Keys come from the client; the engine must not invent one for a NULL.
    EXPECT_THROW(conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (NULL, 'x')")), DbError);
    // A count of 0 shows the refused statement added no row under an engine-assigned key.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 0);
}

TEST_P(ConnectionTest, NamedParameters)
{
    // One RowStore is reused: each exec replaces its rows, as the row count dropping from 2 to 1
    // shows.
    RowStore rs;
    // The same name twice is one value.
    conn().exec(QStringLiteral("SELECT Naziv FROM _Meseci WHERE Sifra = :m OR Sifra = :m + 11 ORDER BY Sifra"),
                {{QStringLiteral("m"), 1}}, &rs);
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(str(rs.text(0, 0)), "Januar");
    EXPECT_EQ(str(rs.text(1, 0)), "Decembar");

    // A ':x' inside a literal is text, not a parameter.
    conn().exec(QStringLiteral("SELECT ':x' AS t, Naziv FROM _Meseci WHERE Sifra = :x"), {{QStringLiteral("x"), 3}}, &rs);
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(str(rs.text(0, 0)), ":x");
    EXPECT_EQ(str(rs.text(0, 1)), "Mart");

    // NULL parameters, given or missing.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT CAST(:x AS INTEGER)"), {{QStringLiteral("x"), QVariant()}}).isNull());
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT CAST(:x AS INTEGER)")).isNull());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CAST(:x AS INTEGER)"), {{QStringLiteral("X"), 42}}).toInt(), 42);
    // Both parameters are NULL. The CAST gives the engine a type for the second one, and the count
    // proves both columns were stored as NULL.
    conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region1) VALUES (1, :n, CAST(:r AS INTEGER))"),
                {{QStringLiteral("n"), QVariant()}, {QStringLiteral("r"), QVariant()}});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner WHERE Naziv IS NULL AND Region1 IS NULL")).toInt(), 1);

    if (pg()) {
        // A '::' cast is PostgreSQL syntax, not a parameter.
        conn().exec(QStringLiteral("SELECT Sifra::text || ':' || :s::text AS t FROM _Meseci WHERE Sifra = :s::integer"),
                    {{QStringLiteral("s"), 4}}, &rs);
        ASSERT_EQ(rs.rowCount(), 1);
        // Sifra is 4, so "4" || ':' || "4" gives "4:4". The ':' literal and both '::' casts are
        // left alone, and only :s is bound.
        EXPECT_EQ(str(rs.text(0, 0)), "4:4");
    }
}

TEST_P(ConnectionTest, TextComesBackAsWritten)
{
    // The texts cover quotes, an empty-quotes string, Latin and Cyrillic letters with diacritics,
    // control characters, LIKE wildcards with a backslash, a character outside the Basic
    // Multilingual Plane, and surrounding spaces.
    const QStringList texts = {
        QStringLiteral("O'Brien"), QStringLiteral("''"), QStringLiteral("čćšžđ ČĆŠŽĐ"), QStringLiteral("Љубљана Џак"),
        QStringLiteral("tab\tnew\nline"), QStringLiteral("50% _x_ \\n"), QStringLiteral("€ 😀"), QStringLiteral("  razmaci  "),
    };
    int code = 1;
    for (const QString &t : texts)
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"), {{QStringLiteral("s"), code++}, {QStringLiteral("n"), t}});
    code = 1;
    for (const QString &t : texts) {
        EXPECT_EQ(str(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = :s"), {{QStringLiteral("s"), code}}).toString()), str(t));
        // The lookup by equality on Naziv fails if the stored text differs by even one character,
        // such as trimmed spaces or an escaped backslash or percent sign.
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Sifra FROM _Region1 WHERE Naziv = :n"), {{QStringLiteral("n"), t}}).toInt(), code);
        ++code;
    }
}

TEST_P(ConnectionTest, DecimalsGoInAndComeOutExactly)
{
    struct Case {
        QVariant in;
        // Decimal(units, scale) is units / 10^scale; for example Decimal(12345678901234, 2) is
        // 123456789012.34. The stored value comes back at the column's scale 2, so Decimal(999, 0)
        // returns as 99900 units, that is 999.00.
        Decimal out;
    } cases[] = {
        {QVariant::fromValue(Decimal(12345678901234, 2)), Decimal(12345678901234, 2)},
        {QVariant::fromValue(Decimal(-12345678901234, 2)), Decimal(-12345678901234, 2)},
        {QVariant::fromValue(Decimal(600000000, 2)), Decimal(600000000, 2)},
        {QVariant::fromValue(Decimal(1, 2)), Decimal(1, 2)},
        {QVariant::fromValue(Decimal(0, 0)), Decimal(0, 2)},
        {QVariant::fromValue(Decimal(999, 0)), Decimal(99900, 2)},
        // A binary double is taken as the decimal it was meant to be, half away from zero.
        {QVariant(2.675), Decimal(268, 2)},
        {QVariant(-2.675), Decimal(-268, 2)},
        {QVariant(1.005), Decimal(101, 2)},
        {QVariant(0.1 + 0.2), Decimal(30, 2)},
        {QVariant(6000000.0), Decimal(600000000, 2)},
    };
    int code = 1;
    for (const Case &c : cases)
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, HRabat) VALUES (:s, :h)"), {{QStringLiteral("s"), code++}, {QStringLiteral("h"), c.in}});
    RowStore rs;
    conn().exec(QStringLiteral("SELECT Sifra, HRabat FROM _Partner ORDER BY Sifra"), {}, &rs);
    // Rows are ordered by Sifra, which was numbered in case order, so row r belongs to cases[r].
    ASSERT_EQ(rs.rowCount(), int(std::size(cases)));
    EXPECT_EQ(rs.info(1).type.type, FieldType::Decimal);
    // toString shows every digit of the scale, so comparing strings also checks that the scale is
    // 2.
    for (int r = 0; r < rs.rowCount(); ++r)
        EXPECT_EQ(str(rs.decimal(r, 1).toString()), str(cases[r].out.toString())) << "case " << r + 1 << " in " << str(cases[r].in.toString());
    // And the stored value compares exactly on the engine itself.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Sifra FROM _Partner WHERE HRabat = :h"),
                            {{QStringLiteral("h"), QVariant::fromValue(Decimal(12345678901234, 2))}})
                  .toInt(),
              1);
}

VENDROLIS_BOTH_ENGINES(ConnectionTest);

// ---------------------------------------------------------------- SQL text

TEST(SqlTextTest, ParameterNamesSkipLiteralsCommentsAndCasts)
{
    struct Case {
        const char *sql, *names;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :b_2", "a,b_2"},
        {"SELECT :a + :a", "a,a"},
        {"SELECT x::integer, :y::text FROM t", "y"},
        {"SELECT ':x', 'it''s :y', :z", "z"},
        {"SELECT \"odd:name\" FROM t WHERE a = :a", "a"},
        {"SELECT a -- :nije\nFROM t WHERE b = :b", "b"},
        {"SELECT a /* :nije */ FROM t WHERE b = :b", "b"},
        {"SELECT '10:30', :1, :ime", "ime"},
        {"SELECT 1", ""},
    };
    // Repeated names are listed once per occurrence ("a,a"). A name directly before "::" is still
    // a name, while "::integer" is not. Names in quoted literals (including doubled quotes),
    // quoted identifiers and comments are skipped, as are names that start with a digit.
    for (const Case &c : cases)
        EXPECT_EQ(joined(SqlText::parameterNames(QString::fromLatin1(c.sql))), c.names) << c.sql;
}

TEST(SqlTextTest, ToPositionalNumbersEachNameOnce)
{
    struct Case {
        const char *sql, *positional, *order;
    } cases[] = {
        {"a = :a AND b = :b OR c = :a", "a = $1 AND b = $2 OR c = $1", "a,b"},
        {":A + :a", "$1 + $1", "A"},
        {"x::text = :y AND ':z' = z", "x::text = $1 AND ':z' = z", "y"},
        {"SELECT 1", "SELECT 1", ""},
    };
    // Each distinct name gets the next $n in order of first appearance, and repeats reuse it.
    // Names match without regard to case, and the first spelling ("A") is the one listed.
    for (const Case &c : cases) {
        QStringList order;
        EXPECT_EQ(str(SqlText::toPositional(QString::fromLatin1(c.sql), &order)), c.positional) << c.sql;
        EXPECT_EQ(joined(order), c.order) << c.sql;
    }
}

// ---------------------------------------------------------------- numbers

TEST(DecimalTest, FromDoubleRoundsHalfAwayFromZero)
{
    struct Case {
        double v;
        int scale;
        qint64 units;
    } cases[] = {
        {2.675, 2, 268},          {-2.675, 2, -268},      {1.005, 2, 101},     {0.125, 2, 13},
        {2.674, 2, 267},          {0.5, 0, 1},            {-0.5, 0, -1},       {1.4999, 0, 1},
        {123456789012.34, 2, 12345678901234},            {6000000.0, 2, 600000000},
        {1e9, 0, 1000000000},     {1000000.004, 2, 100000000}, {0.0, 2, 0},
    };
    // The cases check rounding half away from zero from the intended decimal: 0.125 gives 13 and
    // -0.5 gives -1, while 1.4999 gives 1 and 1000000.004 drops to 100000000. 123456789012.34
    // keeps all 14 digits.
    for (const Case &c : cases)
        EXPECT_EQ(Decimal::fromDouble(c.v, c.scale).units(), c.units) << std::to_string(c.v) << " at " << c.scale;
}

TEST(DecimalTest, ParseMachineAndMixedText)
{
    struct Case {
        const char *text;
        int scale;
        std::optional<std::pair<qint64, int>> out;
    } cases[] = {
        {"1234.5", -1, {{12345, 1}}},
        {"-0,25", -1, {{-25, 2}}},
        {"1.234,56", -1, {{123456, 2}}},
        {"1,234.56", -1, {{123456, 2}}},
        {"1.234.567", -1, {{1234567, 0}}},
        {" +3 ", -1, {{3, 0}}},
        {",5", -1, {{5, 1}}},
        {"12,5", 2, {{1250, 2}}},
        {"2.675", 2, {{268, 2}}},
        {"-2.675", 2, {{-268, 2}}},
        {"0.004", 2, {{0, 2}}},
        {"123456789012.34", 2, {{12345678901234, 2}}},
        {"", -1, std::nullopt},
        {"-", -1, std::nullopt},
        {"abc", -1, std::nullopt},
        {"1e5", -1, std::nullopt},
        {"12a", -1, std::nullopt},
        {"1234567890123456789", -1, std::nullopt},
    };
    for (const Case &c : cases) {
        // With scale -1 the value keeps the digits as written ("1234.5" gives 12345 at scale 1).
        // With both separators the last one marks the decimals, a repeated separator marks groups,
        // and spaces and '+' are accepted.
        const auto d = Decimal::parse(QString::fromLatin1(c.text), c.scale);
        // Empty text, a lone sign, letters, an exponent, trailing junk and the 19-digit number are
        // refused. has_value is asserted first, so a wrong refusal stops before the optional is
        // dereferenced.
        ASSERT_EQ(d.has_value(), c.out.has_value()) << c.text;
        if (d) {
            // A given scale rounds the text from its exact digits: "2.675" at scale 2 gives 268,
            // and "0.004" gives 0.
            EXPECT_EQ(d->units(), c.out->first) << c.text;
            EXPECT_EQ(d->scale(), c.out->second) << c.text;
        }
    }
}

TEST(DecimalTest, ParseWhatAUserTypes)
{
    struct Case {
        const char *text;
        std::optional<Decimal> out;
    } cases[] = {
        {"1.234,5", Decimal(12345, 1)},
        {"1.234", Decimal(1234, 0)},       // a group of three: thousands
        {"12.345.678", Decimal(12345678, 0)},
        {"1.5", Decimal(15, 1)},           // a lone '.' before other than three digits: decimals
        {"1.23", Decimal(123, 2)},
        {"1234.567", Decimal(1234567, 3)}, // four digits before: not a group
        {"1,5", Decimal(15, 1)},
        {"-1.234,56", Decimal(-123456, 2)},
        {"0,05", Decimal(5, 2)},
        {"1,2,3", std::nullopt},
        {"x", std::nullopt},
    };
    for (const Case &c : cases) {
        // parseUser decides what a lone '.' means from the digit counts, as the comments in the
        // cases say. Three commas ("1,2,3") are refused.
        const auto d = Decimal::parseUser(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), c.out.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(str(d->toString()), str(c.out->toString())) << c.text;
        }
    }
    // With a scale given, parseUser rounds "2,675" to 268 units, half away from zero.
    EXPECT_EQ(Decimal::parseUser(QStringLiteral("2,675"), 2)->units(), 268);
}

TEST(DecimalTest, FormatsInTheProgramsStyle)
{
    struct Case {
        Decimal v;
        int decimals;
        bool thousands;
        const char *text;
    } cases[] = {
        {Decimal(123456789, 2), -1, true, "1.234.567,89"},
        {Decimal(123456789, 2), -1, false, "1234567,89"},
        {Decimal(-5, 2), -1, true, "-0,05"},
        {Decimal(1234, 0), 2, true, "1.234,00"},
        {Decimal(2675, 3), 2, true, "2,68"},
        {Decimal(-2675, 3), 2, true, "-2,68"},
        {Decimal(999, 0), -1, true, "999"},
        {Decimal(1000, 0), -1, true, "1.000"},
        {Decimal(0, 0), -1, true, "0"},
        {Decimal(-100000000, 2), 0, true, "-1.000.000"},
    };
    // The output uses '.' for groups and ',' for decimals. With decimals -1 the value's own scale
    // is kept, and a given count pads ("1.234,00") or rounds half away ("2,68"). A non-zero
    // negative keeps its minus ("-0,05").
    for (const Case &c : cases)
        EXPECT_EQ(str(c.v.format(c.decimals, c.thousands)), c.text) << str(c.v.toString());
    // toString is the machine form: '.' for decimals, no grouping, and every digit of the scale,
    // as "0.005" shows.
    EXPECT_EQ(str(Decimal(-12345678901234, 2).toString()), "-123456789012.34");
    EXPECT_EQ(str(Decimal(5, 3).toString()), "0.005");
}

// Quotients and percentages are exact until the one rounding, half away from
// zero on either sign, at any scales of the operands.
TEST(DecimalTest, DividesAndTakesPercentagesRoundingOnceHalfAwayFromZero)
{
    // Every text given to this helper parses, so dereferencing the optional holds.
    const auto d = [](const char *t) { return *Decimal::parse(QString::fromLatin1(t)); };
    struct Quotient {
        const char *a, *b;
        int scale;
        const char *q; // "" for no value
    } quotients[] = {
        {"10", "4", 2, "2.50"},          {"1", "3", 2, "0.33"},           {"2", "3", 2, "0.67"},
        {"-2", "3", 2, "-0.67"},         {"2", "-3", 2, "-0.67"},         {"-2", "-3", 2, "0.67"},
        {"0.125", "1", 2, "0.13"},       {"-0.125", "1", 2, "-0.13"},     {"1.005", "1", 2, "1.01"},
        {"99.99", "3", 6, "33.330000"},  {"712", "117.5", 4, "6.0596"},   {"1", "0.003", 0, "333"},
        {"123456789012.34", "0.01", 0, "12345678901234"},                 {"5", "0", 2, ""},
        {"0", "7", 2, "0.00"},           {"1.665", "0.5", 2, "3.33"},     {"100", "100000", 2, "0.00"},
    };
    for (const Quotient &c : quotients) {
        // The quotient is exact until it is rounded to the requested scale. 1 / 0.003 is 333.33…,
        // which gives 333 at scale 0, and 712 / 117.5 is 6.05957…, which gives 6.0596. Division by
        // zero gives no value, compared here as "".
        const std::optional<Decimal> q = d(c.a).dividedBy(d(c.b), c.scale);
        EXPECT_EQ(q ? str(q->toString()) : std::string(), c.q) << c.a << " / " << c.b;
    }
    struct Percent {
        const char *a, *p;
        int scale;
        const char *part, *share; // p % of a; a as a percentage of p
    } percents[] = {
        {"400", "2", 2, "8.00", "20000.00"},
        {"0.05", "50", 2, "0.03", "0.10"},
        {"-0.05", "50", 2, "-0.03", "-0.10"},
        {"12.25", "2", 2, "0.25", "612.50"},
        {"1.00", "0.5", 2, "0.01", "200.00"},
        {"833859448.3924", "27.37", 2, "228227331.02", "3046618371.91"},
        {"1", "3", 6, "0.030000", "33.333333"},
        {"5", "0", 2, "0.00", "0.00"},
    };
    for (const Percent &c : percents) {
        // percent is a·p/100: 0.05 · 50 / 100 = 0.025, which rounds to 0.03 (and to -0.03 for the
        // negative). percentageOf is a·100/p: 400 · 100 / 2 = 20000.00. With p = 0, unlike
        // dividedBy, both are expected to give 0.00.
        EXPECT_EQ(str(d(c.a).percent(d(c.p), c.scale).toString()), c.part) << c.p << " % of " << c.a;
        EXPECT_EQ(str(d(c.a).percentageOf(d(c.p), c.scale).toString()), c.share) << c.a << " of " << c.p;
    }
    // The largest qint64 units divided by 0.01 at scale 2 cannot be represented, and must throw
    // std::overflow_error.
    EXPECT_THROW(Decimal(std::numeric_limits<qint64>::max(), 0).dividedBy(Decimal(1, 2), 2), std::overflow_error);
}

TEST(FormatTest, NumberPatterns)
{
    const QString amount = QString::fromLatin1(Format::AmountPattern);
    const QString report = QString::fromLatin1(Format::ReportPattern);
    // The patterns are written with ',' for groups and '.' for decimals, but the output below uses
    // '.' and ','. The report pattern's ';' introduces the format for negatives.
    EXPECT_EQ(str(amount), "###,###,##0.00");
    EXPECT_EQ(str(report), ",0.00;-,0.00");
    struct Case {
        QString pattern;
        double v;
        const char *text;
    } cases[] = {
        {amount, 1234567.891, "1.234.567,89"},
        {amount, 0, "0,00"},
        {amount, 12, "12,00"},
        {amount, -1234.5, "-1.234,50"},
        {amount, 0.005, "0,01"},
        {amount, 999.999, "1.000,00"},
        {amount, 2.675, "2,68"},
        {amount, -0.004, "0,00"}, // rounds to zero: no minus sign
        {report, 1234.5, "1.234,50"},
        {report, -1234.5, "-1.234,50"},
        {report, 0, "0,00"},
        {report, 1000000, "1.000.000,00"},
        {report, -0.001, "0,00"},
        {QStringLiteral("0.##"), 1.5, "1,5"},
        {QStringLiteral("0.##"), 2, "2"},
        {QStringLiteral("#,##0"), 1234.5, "1.235"},
        {QStringLiteral("0.00 din"), 3, "3,00 din"},
    };
    // Rounding is half away from zero from the intended decimal (2.675 gives "2,68"), and 999.999
    // carries into a new group. A value that rounds to zero loses its minus. "0.##" drops unused
    // decimals, and literal text such as " din" is kept.
    for (const Case &c : cases)
        EXPECT_EQ(str(Format::number(c.v, c.pattern)), c.text) << str(c.pattern) << " " << c.v;
    // The Decimal overload follows the same patterns, and -0.004 again prints without a minus.
    EXPECT_EQ(str(Format::number(Decimal(-123456, 2), report)), "-1.234,56");
    EXPECT_EQ(str(Format::number(Decimal(-4, 3), amount)), "0,00");
    EXPECT_EQ(str(Format::amount(Decimal(12345678901234, 2))), "123.456.789.012,34");
}

TEST(OwnerOnlyFilesTest, ADatabaseItsLogsAndTheSettingsAreReadableByTheirOwnerOnly)
{
    // A 022 umask would give new files 0644, so finding 0600 shows the program sets the mode
    // itself.
    const Umask lenient(022);
    QTemporaryDir dir;
    const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=%1").arg(dir.path());
    DatabaseSetup::create(cs, {});
    {
        Connection c;
        // The database is reopened after DatabaseSetup, and an insert makes it write, so the -wal
        // and -shm files exist while c is open and can be checked.
        c.open(cs);
        c.exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro')"));
        // While it is open the write-ahead log and its index exist.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString file = dir.filePath(QStringLiteral("Firma.sqlite") + QString::fromLatin1(suffix));
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
        }
    }
    // Settings: a new file, and one an older version left readable by all.
    const QString fresh = dir.filePath(QStringLiteral("novi/vendrolis.ini"));
    const QString old = dir.filePath(QStringLiteral("stari.ini"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old file is written with CRLF line endings and then made readable by all, so save()
        // must narrow an existing file's mode, not only set it on new files.
        f.write("[SQL_SERVER]\r\nSERVER=x\r\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
    for (const QString &path : {fresh, old}) {
        IniFile ini(path);
        ini.load();
        // The scrambled value must survive a save and a fresh load: unscrambling it gives back the
        // original text.
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("conSA"), ScrambleText(QStringLiteral("Provider=QPSQL;Password=x")));
        ini.save();
        EXPECT_EQ(modeOf(path), mode_t(0600)) << path.toStdString();
        IniFile back(path);
        back.load();
        EXPECT_EQ(UnscrambleText(back.value(QStringLiteral("SQL_SERVER"), QStringLiteral("conSA"))), QStringLiteral("Provider=QPSQL;Password=x"));
    }
}

// A server that speaks TLS with a certificate of our own making.
TEST(TlsConnectionTest, SslModeAndRootCertGoToTheServerLink)
{
    if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
        GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
    std::unique_ptr<ThrowawayServer> server;
    try {
        // A failure to start the server is reported as a test failure, not a skip. Only the
        // environment variable above skips.
        server = std::make_unique<ThrowawayServer>();
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    QTemporaryDir dir;
    // The lambda runs openssl for up to 60 s and succeeds only on a normal exit with code 0. On
    // failure it prints the arguments and openssl's error output.
    auto openssl = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        EXPECT_TRUE(ok) << "openssl " << args.join(QLatin1Char(' ')).toStdString() << ": " << p.readAllStandardError().toStdString();
        return ok;
    };
    const QString crt = dir.filePath(QStringLiteral("server.crt")), key = dir.filePath(QStringLiteral("server.key"));
    const QString other = dir.filePath(QStringLiteral("other.crt"));
    ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                         QStringLiteral("-keyout"), key, QStringLiteral("-out"), crt}));
    ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                         QStringLiteral("-keyout"), dir.filePath(QStringLiteral("other.key")), QStringLiteral("-out"), other}));
    // The server runs as postgres when we are root, and reads its key only when no one else may.
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0600), 0);
    // When running as root, the folder, the certificate and the key go to the postgres account, so
    // the server process can read them.
    if (::geteuid() == 0) {
        const passwd *pg = ::getpwnam("postgres");
        ASSERT_TRUE(pg);
        for (const QString &f : {dir.path(), crt, key})
            ASSERT_EQ(::chown(QFile::encodeName(f).constData(), pg->pw_uid, pg->pw_gid), 0) << f.toStdString();
    }

    Connection admin;
    admin.open(server->connectionString());
    const TemporaryRole role(admin, QStringLiteral("vt_tls"), QStringLiteral("Tls-Lozinka1"));
    const QString tcp = QStringLiteral("Provider=QPSQL;User ID=vt_tls;Password=Tls-Lozinka1;Initial Catalog=postgres;Data Source=127.0.0.1:")
                        + server->port();
    // Whether the link of a connection string is encrypted; empty when it does not connect.
    auto encrypted = [&](const QString &keys, QString *complaint = nullptr) -> std::optional<bool> {
        Connection c;
        try {
            c.open(tcp + keys);
        } catch (const DbError &e) {
            if (complaint)
                *complaint = e.message();
            return std::nullopt;
        }
        return c.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
    };

    // No TLS on the server yet: a connection that requires it is refused.
    EXPECT_EQ(encrypted(QStringLiteral(";SSL Mode=require")), std::nullopt);
    // The default string still connects while the server has no TLS, so the default mode does not
    // demand encryption.
    EXPECT_EQ(encrypted(QString()), std::optional<bool>(false));

    // ALTER SYSTEM stores the settings and pg_reload_conf asks the server to load them. The loop
    // polls up to 100 × 50 ms, about 5 s, until a required-TLS connection succeeds. If it never
    // does, the cases below fail.
    admin.exec(QStringLiteral("ALTER SYSTEM SET ssl_cert_file = '%1'").arg(crt));
    admin.exec(QStringLiteral("ALTER SYSTEM SET ssl_key_file = '%1'").arg(key));
    admin.exec(QStringLiteral("ALTER SYSTEM SET ssl = on"));
    admin.exec(QStringLiteral("SELECT pg_reload_conf()"));
    // The server rereads its settings on its own time.
    for (int i = 0; i < 100 && encrypted(QStringLiteral(";SSL Mode=require")) != std::optional<bool>(true); ++i)
        QThread::msleep(50);

    struct Case {
        QString keys;
        std::optional<bool> encrypted; // nullopt: refused
        const char *says = "";
    } cases[] = {
        {QStringLiteral(";SSL Mode=require"), true},
        {QStringLiteral(";SSL Mode=disable"), false},
        {QStringLiteral(";ssl mode=Verify-Full;SSL Root Cert=") + crt, true},
        // A certificate the server's is not signed by.
        {QStringLiteral(";SSL Mode=verify-full;SSL Root Cert=") + other, std::nullopt, "certificate"},
        {QStringLiteral(";SSL Mode=sometimes"), std::nullopt, "SSL Mode \"sometimes\" nije poznat"},
    };
    // Cases without a phrase keep says as "", which every complaint contains. For them only the
    // outcome is checked, while the refusals must also name their cause.
    for (const Case &c : cases) {
        QString complaint;
        EXPECT_EQ(encrypted(c.keys, &complaint), c.encrypted) << c.keys.toStdString() << ": " << complaint.toStdString();
        // The unknown mode is refused with a message quoting the value, so that refusal carries
        // the program's own wording.
        EXPECT_TRUE(complaint.contains(QString::fromUtf8(c.says))) << c.keys.toStdString() << ": " << complaint.toStdString();
    }
}

} // namespace
