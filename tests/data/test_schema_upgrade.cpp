// A database made before the schema kept a version is brought up to date when
// a desktop opens it: rows kept, every step applied once, also when two desktops
// open it at the same moment; a new database is born up to date.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <barrier>
#include <thread>

namespace {

// A company database as the first release made it: the bundled schema and base
// rows, no version kept, filled with the documents' fixture.
class OldDatabase {
public:
    explicit OldDatabase(TestEngine engine)
    {
        if (engine == TestEngine::SQLite) {
            m_cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=old;Data Source=%1").arg(m_dir.path());
            Connection c;
            c.open(m_cs, Connection::CreateIfMissing);
            fill(c, false);
            return;
        }
        const QString admin = TestDatabase::postgresAdminString();
        m_pgName = QStringLiteral("vt_old_%1").arg(QCoreApplication::applicationPid());
        Connection a;
        a.open(admin);
        a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        a.exec(QStringLiteral("CREATE DATABASE %1").arg(m_pgName));
        ConnectionString cs = ConnectionString::parse(admin);
        cs.set(QStringLiteral("Initial Catalog"), m_pgName);
        m_cs = cs.toString();
        Connection c;
        c.open(m_cs);
        fill(c, true);
    }
    ~OldDatabase()
    {
        if (m_pgName.isEmpty())
            return;
        try {
            Connection a;
            a.open(TestDatabase::postgresAdminString());
            a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName));
        } catch (...) {
        }
    }
    QString connectionString() const { return m_cs; }

private:
    static void fill(Connection &c, bool pg)
    {
        c.execScript(SchemaNames::schemaScript(pg));
        c.execScript(SchemaNames::baseRowsScript());
        fillDocumentFixture(c);
    }
    QTemporaryDir m_dir;
    QString m_cs, m_pgName;
};

class SchemaUpgradeTest : public ::testing::TestWithParam<TestEngine> {};

int count(Connection &c, const QString &table)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

TEST_P(SchemaUpgradeTest, AnOldDatabaseIsUpgradedOnceWithItsRowsKept)
{
    OldDatabase old(GetParam());
    Connection c;
    c.open(old.connectionString());
    ASSERT_EQ(SchemaUpgrade::version(c), 1);
    QHash<QString, int> rows;
    for (const QString &t : SchemaNames::tables())
        rows.insert(t, count(c, t));

    SchemaUpgrade::upgrade(c);
    EXPECT_EQ(SchemaUpgrade::version(c), SchemaUpgrade::latestVersion());
    EXPECT_GE(SchemaUpgrade::latestVersion(), 2);
    for (const QString &t : SchemaNames::tables()) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(count(c, t), rows.value(t));
        EXPECT_TRUE(c.schema().hasRowVersion(t));
    }
    // The rows already there got versions, each its own.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT RowVer) FROM _FaktStav WHERE RowVer <> 0")).toInt(), count(c, QStringLiteral("_FaktStav")));
    // A second run, as the next desktop's login makes, changes nothing.
    const QVariant version = c.scalar(QStringLiteral("SELECT RowVer FROM _Partner WHERE Sifra = 2"));
    SchemaUpgrade::upgrade(c);
    EXPECT_EQ(SchemaUpgrade::version(c), SchemaUpgrade::latestVersion());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT RowVer FROM _Partner WHERE Sifra = 2")), version);

    // The upgraded database guards its rows like a new one: a write another
    // desktop made meanwhile is not overwritten.
    Dataset ds;
    ds.setConnection(&c);
    ds.setCommandText(QStringLiteral("select * from _Partner"));
    ds.open();
    ASSERT_TRUE(ds.locate(QStringLiteral("Sifra"), 2));
    Connection other;
    other.open(old.connectionString());
    other.exec(QStringLiteral("UPDATE _Partner SET Mesto = 'Beograd' WHERE Sifra = 2"));
    ds.edit();
    ds.fieldByName(QStringLiteral("Mesto")).setValue(QStringLiteral("Novi Sad"));
    try {
        ds.post();
        ADD_FAILURE() << "a stale edit went through on the upgraded database";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::RowChanged);
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT Mesto FROM _Partner WHERE Sifra = 2")), QVariant(QStringLiteral("Beograd")));
}

TEST_P(SchemaUpgradeTest, AnUpgradedDatabaseHoldsMarksUniqueOnceItsRowsAllowIt)
{
    // One old database with every mark once, one where a type has a mark twice.
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "a mark twice" : "every mark once");
        OldDatabase old(GetParam());
        Connection c;
        c.open(old.connectionString());
        if (twice)
            c.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (2, 9, 2, 'R-15', 1)"));
        SchemaUpgrade::upgrade(c);
        EXPECT_EQ(SchemaUpgrade::version(c), SchemaUpgrade::latestVersion());
        EXPECT_EQ(count(c, QStringLiteral("_Fakt")), twice ? 5 : 4);
        auto saveMark = [&](const char *mark) {
            try {
                c.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (2, 10, 2, :m, 1)"),
                       {{QStringLiteral("m"), QString::fromLatin1(mark)}});
                c.exec(QStringLiteral("DELETE FROM _Fakt WHERE Broj = 10"));
                return true;
            } catch (const DbError &e) {
                EXPECT_EQ(e.kind(), DbError::DuplicateKey);
                return false;
            }
        };
        // Receipts are held too, from the same step.
        auto saveReceiptMark = [&] {
            try {
                c.exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (1, 10, 1, 'UL-1', 1)"));
                return true;
            } catch (const DbError &) {
                return false;
            }
        };
        EXPECT_EQ(saveMark("R-16"), twice);
        EXPECT_FALSE(saveReceiptMark());
        if (!twice)
            continue;
        // The rows told apart, the next login gives the database the guard.
        c.exec(QStringLiteral("UPDATE _Fakt SET IntDok = 'R-15a' WHERE Broj = 9"));
        SchemaUpgrade::addUniqueMarks(c);
        EXPECT_FALSE(saveMark("R-16"));
    }
}

TEST_P(SchemaUpgradeTest, TwoDesktopsOpeningAnOldDatabaseAtOnceUpgradeItOnce)
{
    OldDatabase old(GetParam());
    std::barrier start(2);
    QString errors[2];
    auto desktop = [&](int d) {
        try {
            Connection c;
            c.open(old.connectionString());
            start.arrive_and_wait();
            SchemaUpgrade::upgrade(c);
        } catch (const std::exception &e) {
            errors[d] = QString::fromUtf8(e.what());
        }
    };
    std::thread a(desktop, 0), b(desktop, 1);
    a.join();
    b.join();
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    Connection c;
    c.open(old.connectionString());
    EXPECT_EQ(SchemaUpgrade::version(c), SchemaUpgrade::latestVersion());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM _VerzijaSeme")).toInt(), 1);
}

TEST_P(SchemaUpgradeTest, ANewDatabaseIsBornUpToDate)
{
    TestDatabase db(GetParam());
    EXPECT_EQ(SchemaUpgrade::version(db.connection()), SchemaUpgrade::latestVersion());
    // A row added by any writer, not only the program's dataset, gets a version.
    db.connection().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'A'), (2, 'B')"));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(DISTINCT RowVer) FROM _Region1 WHERE RowVer <> 0")).toInt(), 2);
}

VENDROLIS_BOTH_ENGINES(SchemaUpgradeTest);

} // namespace
