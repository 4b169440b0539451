// The administrator's tool vendrolis-db run as a user runs it, and the list of
// databases the login offers.
#include "common/TestDatabase.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"), args);
    ToolRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "vendrolis-db did not finish: " << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The tables the schema declares, read from the schema itself.
QStringList schemaTables()
{
    QFile f(QStringLiteral(VENDROLIS_SOURCE_DIR "/database/sqlite/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    static const QRegularExpression re(QStringLiteral("CREATE TABLE\\s+(\\w+)"));
    for (auto it = re.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

void expectEveryTable(Connection &c)
{
    const QStringList tables = schemaTables();
    ASSERT_GE(tables.size(), 20);
    for (const QString &t : tables)
        EXPECT_TRUE(c.schema().tableExists(t)) << t.toStdString();
}

TEST(VendrolisDbTool, CreatesReplacesAndNeverOverwritesAnEmbeddedDatabase)
{
    QTemporaryDir dir;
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
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (9999, 'znak')"));
    }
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

TEST(VendrolisDbTool, UsageErrorsExitTwoAndTouchNothing)
{
    QTemporaryDir dir;
    const QString cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=%1").arg(dir.path());
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("help")},
        {QStringLiteral("drop"), cs},
        {QStringLiteral("create")},
        {QStringLiteral("create"), QStringLiteral("--demo")},
        {QStringLiteral("create"), QStringLiteral("--force"), cs},
        {QStringLiteral("create"), cs, cs},
        {cs, QStringLiteral("create")},
    };
    for (const QStringList &args : cases) {
        const ToolRun r = tool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("vendrolis-db create"))) << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A well-formed call that cannot be carried out is a failure, not a usage error.
    const ToolRun r = tool({QStringLiteral("create"), QStringLiteral("Provider=QODBC;Initial Catalog=x")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
}

TEST(DatabaseList, EmbeddedFolderListsItsDatabaseFiles)
{
    QTemporaryDir dir;
    for (const char *name : {"Prva.sqlite", "druga.sqlite", "beleske.txt", "Treca.sqlite-journal"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("folder.sqlite"));
    QStringList names = DatabaseSetup::databases(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(dir.path()));
    EXPECT_EQ(names, (QStringList{QStringLiteral("druga"), QStringLiteral("Prva")})) << "in alphabetical order, whatever the case";
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "Prva,druga");
    QTemporaryDir empty;
    EXPECT_TRUE(DatabaseSetup::databases(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(empty.path())).isEmpty());
}

// The server side: a database name of its own, dropped at the end.
class VendrolisDbServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
            GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
        try {
            admin.open(TestDatabase::postgresAdminString());
        } catch (const DbError &e) {
            FAIL() << e.message().toStdString();
        }
        name = QStringLiteral("vt_tool_%1").arg(QCoreApplication::applicationPid());
        drop();
        ConnectionString c = ConnectionString::parse(TestDatabase::postgresAdminString());
        c.set(QStringLiteral("Initial Catalog"), name);
        cs = c.toString();
    }
    void TearDown() override
    {
        if (admin.isOpen())
            drop();
    }
    void drop() { admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }
    bool exists(const QString &db)
    {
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
        const QVariant partner = c.scalar(QStringLiteral("SELECT MIN(Partner) FROM _PartnerKontakt"));
        ASSERT_FALSE(partner.isNull()) << "the demo company has no contacts";
        try {
            c.exec(QStringLiteral("DELETE FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), partner}});
            FAIL() << "a partner with contacts was deleted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::RefusedDelete);
            EXPECT_TRUE(e.message().startsWith(QLatin1String("DELETE"))) << e.message().toStdString();
        }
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
    for (const char *hidden : {"postgres", "template0", "template1"})
        EXPECT_FALSE(listed.contains(QString::fromLatin1(hidden))) << hidden;
}

TEST_F(VendrolisDbServer, InvalidDatabaseNamesAreRefused)
{
    const QStringList bad = {QStringLiteral("ima razmak"), QStringLiteral("navod\"nik"), QStringLiteral("apos'trof"),
                             QStringLiteral("-crtica"), QString(65, QLatin1Char('a')), QStringLiteral("ćirilica")};
    for (const QString &n : bad) {
        EXPECT_FALSE(DatabaseSetup::isValidName(n)) << n.toStdString();
        ConnectionString c = ConnectionString::parse(cs);
        c.set(QStringLiteral("Initial Catalog"), n);
        const ToolRun r = tool({QStringLiteral("create"), c.toString()});
        EXPECT_EQ(r.exitCode, 1) << n.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Neispravan naziv baze"))) << r.err.toStdString();
        EXPECT_FALSE(exists(n)) << n.toStdString();
    }
    for (const char *good : {"Firma_2024", "demo-baza", "x"})
        EXPECT_TRUE(DatabaseSetup::isValidName(QString::fromLatin1(good))) << good;
}

} // namespace
