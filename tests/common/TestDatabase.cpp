/*
 * Makes a fresh database per test on SQLite or PostgreSQL from a template that is built once.
 * SQLite templates are built once per program in a temporary folder and copied file by file.
 * PostgreSQL templates are built once per server, under an advisory lock, and cloned with CREATE
 * DATABASE … TEMPLATE. Template names carry a hash of the schema sources. EngineTest wires each
 * test's database into SharedConnection between SetUp and TearDown.
 */
#include "TestDatabase.h"

#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/DemoData.h"
#include "data/Schema.h"
#include "data/Global.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QThread>
#include <atomic>

namespace {
// Numbers PostgreSQL databases within one process, so names stay distinct when several are made.
std::atomic<int> counter{0};

QString schemaTag()
{
    // Templates are keyed by the schema they hold, so a changed schema gets new ones.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(SchemaNames::schemaScript(true).toUtf8());
    h.addData(SchemaNames::baseRowsScript().toUtf8());
    // Files that cannot be opened add nothing to the hash.
    for (const char *source : {"/src/data/DemoData.cpp", "/src/data/SchemaUpgrade.cpp"}) {
        QFile f(QStringLiteral(VENDROLIS_SOURCE_DIR) + QString::fromLatin1(source));
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    // Ten hex digits of the SHA-1, used in names such as vt_base_<tag>.
    return QString::fromLatin1(h.result().toHex().left(10));
}

QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// Creates the template database once per server (an advisory lock keeps parallel
// test programs from doing it twice).
QString pgTemplate(bool demo)
{
    const QString admin = TestDatabase::postgresAdminString();
    const QString name = QStringLiteral("vt_%1_%2").arg(demo ? QStringLiteral("demo") : QStringLiteral("base"), schemaTag());
    Connection c;
    c.open(admin);
    // The lock belongs to the session, so it must be released on every path, including the error
    // path below.
    c.exec(QStringLiteral("SELECT pg_advisory_lock(742001)"));
    try {
        if (c.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), name}}).isNull()) {
            DatabaseSetup::Options o;
            o.demo = demo;
            DatabaseSetup::create(withCatalog(admin, name), o);
        }
    } catch (...) {
        c.exec(QStringLiteral("SELECT pg_advisory_unlock(742001)"));
        throw;
    }
    c.exec(QStringLiteral("SELECT pg_advisory_unlock(742001)"));
    return name;
}

QString sqliteTemplate(bool demo)
{
    // Built at most once per program for each kind, base at index 0 and demo at index 1. The
    // folder lives until the program exits.
    static QString files[2];
    static QTemporaryDir dir;
    QString &f = files[demo ? 1 : 0];
    if (f.isEmpty()) {
        const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2")
                               .arg(demo ? QStringLiteral("tpl_demo") : QStringLiteral("tpl_base"), dir.path());
        DatabaseSetup::Options o;
        o.demo = demo;
        DatabaseSetup::create(cs, o);
        f = Connection::sqliteFile(ConnectionString::parse(cs));
    }
    return f;
}
} // namespace

std::string engineName(const ::testing::TestParamInfo<TestEngine> &info)
{
    // Gives the suffix of each parameterised test's name.
    return info.param == TestEngine::SQLite ? "SQLite" : "PostgreSQL";
}

QString TestDatabase::postgresAdminString()
{
    const QString cs = qEnvironmentVariable("VENDROLIS_TEST_PG");
    if (cs.isEmpty())
        throw DbError(DbError::ConnectionFailed,
                      QStringLiteral("VENDROLIS_TEST_PG is not set: run the tests with scripts/test.sh, which starts a "
                                     "throwaway PostgreSQL server"));
    return cs;
}

QString TestDatabase::postgresTcpString(const QString &user, const QString &password, const QString &database)
{
    // The port of the throwaway server, from its environment. With no password the key is left out
    // of the string.
    const QString port = qEnvironmentVariable("VENDROLIS_PG_PORT");
    QString cs = QStringLiteral("Provider=QPSQL;User ID=%1").arg(user);
    if (!password.isEmpty())
        cs += QStringLiteral(";Password=%1").arg(password);
    cs += QStringLiteral(";Initial Catalog=%1;Data Source=127.0.0.1:%2").arg(database, port);
    return cs;
}

TemporaryRole::TemporaryRole(Connection &admin, const QString &name, const QString &password) : m_admin(admin), m_name(name)
{
    // Clears a role left by an earlier run, which would make CREATE ROLE fail.
    m_admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    m_admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_name, password));
}

TemporaryRole::~TemporaryRole()
{
    try {
        // Errors are swallowed, because a destructor must not throw.
        m_admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    } catch (...) {
    }
}

TestDatabase::TestDatabase(TestEngine engine, bool demo) : m_engine(engine)
{
    if (engine == TestEngine::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_name = QStringLiteral("test");
        m_cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=test;Data Source=%1").arg(m_dir->path());
        const QString file = Connection::sqliteFile(ConnectionString::parse(m_cs));
        if (!QFile::copy(sqliteTemplate(demo), file))
            throw DbError(DbError::Other, QStringLiteral("cannot copy the template database"));
        // Makes the copy readable and writable by its owner, whatever permissions it brought from
        // the template.
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    const QString admin = postgresAdminString();
    const QString tpl = pgTemplate(demo);
    // The process id and the counter make the name, for example vt_4242_3.
    m_name = QStringLiteral("vt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    Connection c;
    c.open(admin);
    // Removes a leftover database of the same name, ending any sessions on it.
    c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    for (int attempt = 0;; ++attempt) {
        try {
            c.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, tpl));
            break;
        } catch (const DbError &) {
            // Another test program may be copying the same template this instant.
            if (attempt > 20)
                throw;
            QThread::msleep(100);
        }
    }
    m_cs = withCatalog(admin, m_name);
}

TestDatabase::~TestDatabase()
{
    // Closes this object's connection before the database is dropped.
    m_conn.reset();
    if (m_engine == TestEngine::PostgreSQL && !m_name.isEmpty()) {
        try {
            Connection c;
            c.open(postgresAdminString());
            c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (...) {
        }
    }
}

Connection &TestDatabase::connection()
{
    // Opens the connection on first use and returns the same one after that.
    if (!m_conn) {
        m_conn = std::make_unique<Connection>();
        m_conn->open(m_cs);
    }
    return *m_conn;
}

void EngineTest::SetUp()
{
    if (GetParam() == TestEngine::PostgreSQL && qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
        GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
    try {
        m_db = std::make_unique<TestDatabase>(GetParam(), demo);
    } catch (const DbError &e) {
        // FAIL returns from SetUp, so SharedConnection is not set.
        FAIL() << "cannot create the test database: " << e.message().toStdString();
    }
    SharedConnection = &m_db->connection();
}

void EngineTest::TearDown()
{
    // Cleared before the database goes, so the global never points at a destroyed connection.
    SharedConnection = nullptr;
    m_db.reset();
}
