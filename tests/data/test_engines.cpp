// What must read the same on both engines: money arithmetic in SQL, declared result
// types, dates against date ranges, the spelling of every column; and what each
// engine needs to be shared: several desktops on one SQLite file, a PostgreSQL
// server that is restarted under an open connection.
#include "common/TestDatabase.h"
#include "common/ThrowawayServer.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QThread>
#include <functional>

namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

DbError::Kind kindOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no DbError was raised";
    return DbError::Other;
}

TypeInfo decimalType(int scale)
{
    TypeInfo t;
    t.type = FieldType::Decimal;
    t.size = 18;
    t.scale = scale;
    return t;
}

TypeInfo typeOf(FieldType type)
{
    TypeInfo t;
    t.type = type;
    return t;
}

class EngineArithmeticTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Whole amounts go in as integers: SQLite keeps them so, which made A / B divide as integers.
        conn().exec(QStringLiteral("CREATE TABLE arith (Id INTEGER NOT NULL PRIMARY KEY, A NUMERIC(18,2), B NUMERIC(18,2), "
                                   "C NUMERIC(18,3))"));
        struct Row {
            int id;
            QVariant a, b, c;
        } rows[] = {
            {1, 10, 4, QVariant()},
            {2, 10, 0, QVariant()},
            {3, 10, QVariant(), QVariant()},
            {4, 1, 3, QVariant()},
            {5, -10, 4, QVariant()},
            {6, 3, 33.33, QVariant()},
            {7, 10.70, 4, 2.675},
            {8, QVariant(), 4, 1.005},
            {9, QVariant(), QVariant(), -2.675},
            {10, QVariant(), QVariant(), 0.125},
            {11, 2, 3, -0.005},
        };
        for (const Row &r : rows)
            conn().exec(QStringLiteral("INSERT INTO arith (Id, A, B, C) VALUES (:id, :a, :b, :c)"),
                        {{QStringLiteral("id"), r.id}, {QStringLiteral("a"), r.a}, {QStringLiteral("b"), r.b}, {QStringLiteral("c"), r.c}});
    }

    // The text of one computed value, read with the declared type.
    QString computed(const QString &expr, int id, const TypeInfo &type)
    {
        const QHash<QString, TypeInfo> types{{QStringLiteral("V"), type}};
        RowStore rs;
        conn().exec(QStringLiteral("SELECT %1 AS V FROM arith WHERE Id = :id").arg(expr), {{QStringLiteral("id"), id}}, &rs, &types);
        EXPECT_EQ(rs.rowCount(), 1) << str(expr);
        if (rs.rowCount() != 1)
            return QStringLiteral("<no row>");
        EXPECT_EQ(rs.info(0).type.type, type.type) << str(expr);
        return rs.isNull(0, 0) ? QStringLiteral("<null>") : rs.text(0, 0);
    }
};

TEST_P(EngineArithmeticTest, DivisionAndRoundingGiveTheSameTextOnBothEngines)
{
    struct Case {
        const char *expr;
        int id;
        int scale;
        const char *text;
    } cases[] = {
        {"divide(A, B)", 1, 2, "2.50"},           // whole amounts: 10 / 4, not 2
        {"divide(A, B)", 2, 2, "<null>"},         // by zero: no value, no error
        {"divide(A, B)", 3, 2, "<null>"},         // by a missing divisor
        {"divide(A, B)", 8, 2, "<null>"},         // of a missing dividend
        {"divide(A, B)", 4, 2, "0.33"},
        {"divide(A, B)", 11, 2, "0.67"},
        {"divide(A, B)", 5, 2, "-2.50"},
        {"divide(A, B)", 7, 2, "2.68"},           // 10.70 / 4 = 2.675, read half away from zero
        {"divide(A, B)", 7, 4, "2.6750"},
        {"divide(A * 100, B * A)", 1, 2, "25.00"},
        {"divide(A, B) * B", 4, 2, "1.00"},
        {"round_money(C)", 7, 2, "2.68"},
        {"round_money(C)", 8, 2, "1.01"},
        {"round_money(C)", 9, 2, "-2.68"},
        {"round_money(C)", 10, 2, "0.13"},
        {"round_money(C)", 11, 2, "-0.01"},
        {"round_money(C, 1)", 7, 1, "2.7"},
        {"round_money(C, 0)", 9, 0, "-3"},
        {"round_money(C)", 1, 2, "<null>"},
        {"round_money(divide(A, B))", 7, 2, "2.68"},
        {"round_money(divide(A, B))", 4, 2, "0.33"},
        {"round_money(A * B)", 6, 2, "99.99"},    // 3 x 33.33
        {"A * B", 6, 2, "99.99"},
        {"round_money(divide(A * B * 15, 100))", 6, 2, "15.00"},
        {"C", 7, 2, "2.68"},                      // a stored decimal read at a smaller scale
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(computed(QString::fromLatin1(c.expr), c.id, decimalType(c.scale))), c.text) << c.expr << " on row " << c.id;

    // Sums of many tenths stay exact.
    conn().exec(QStringLiteral("CREATE TABLE tenths (Id INTEGER NOT NULL PRIMARY KEY, Iznos NUMERIC(18,2))"));
    {
        Transaction t(conn());
        for (int i = 1; i <= 1000; ++i)
            conn().exec(QStringLiteral("INSERT INTO tenths (Id, Iznos) VALUES (:i, :v)"),
                        {{QStringLiteral("i"), i}, {QStringLiteral("v"), 0.1}});
        t.commit();
    }
    const QHash<QString, TypeInfo> types{{QStringLiteral("Suma"), decimalType(2)}, {QStringLiteral("Zaokruzeno"), decimalType(2)},
                                         {QStringLiteral("Prosek"), decimalType(2)}};
    RowStore rs;
    conn().exec(QStringLiteral("SELECT SUM(Iznos) AS Suma, round_money(SUM(Iznos) * 3) AS Zaokruzeno, AVG(Iznos) AS Prosek FROM tenths"),
                {}, &rs, &types);
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(str(rs.text(0, 0)), "100.00");
    EXPECT_EQ(str(rs.text(0, 1)), "300.00");
    EXPECT_EQ(str(rs.text(0, 2)), "0.10");
    // An aggregate over no rows has no value.
    conn().exec(QStringLiteral("SELECT SUM(Iznos) AS Suma FROM tenths WHERE Id < 0"), {}, &rs, &types);
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_TRUE(rs.isNull(0, 0));

    // round_money's places are bounded on SQLite, where a double carries the value.
    if (GetParam() == TestEngine::SQLite) {
        EXPECT_EQ(kindOf([&] { conn().scalar(QStringLiteral("SELECT round_money(1.5, 16)")); }), DbError::Other);
    }
}

TEST_P(EngineArithmeticTest, DeclaredTypesReadEveryKindOfValue)
{
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, DatFakture) VALUES (2, 1, :d)"), {{QStringLiteral("d"), QDate(2024, 3, 5)}});
    struct Case {
        const char *expr;
        TypeInfo type;
        const char *text;
    } cases[] = {
        {"(SELECT COUNT(*) FROM arith)", decimalType(2), "11.00"},
        {"(SELECT MAX(DatFakture) FROM _Fakt)", typeOf(FieldType::Date), "2024-03-05"},
        {"(SELECT MAX(DatFakture) FROM _Fakt)", typeOf(FieldType::DateTime), "2024-03-05T00:00:00.000"},
        {"A", typeOf(FieldType::Integer), "10"},
        {"divide(A, B)", typeOf(FieldType::Integer), "3"}, // 2.5, half away from zero
        {"divide(A, B)", typeOf(FieldType::Float), "2.5"},
        {"divide(A, B)", decimalType(0), "3"},
        {"A > B", typeOf(FieldType::Boolean), "1"},
        {"A < B", typeOf(FieldType::Boolean), "0"},
        {"Id", decimalType(3), "1.000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(computed(QString::fromLatin1(c.expr), 1, c.type)), c.text) << c.expr << " as " << str(fieldTypeName(c.type.type));

    // PostgreSQL also types a NUMERIC expression from its own description when it has a scale.
    if (GetParam() == TestEngine::PostgreSQL) {
        RowStore rs;
        conn().exec(QStringLiteral("SELECT CAST(SUM(A) AS NUMERIC(18,2)) AS S FROM arith"), {}, &rs);
        ASSERT_EQ(rs.rowCount(), 1);
        EXPECT_EQ(rs.info(0).type.type, FieldType::Decimal);
        EXPECT_EQ(rs.info(0).type.scale, 2);
        EXPECT_EQ(str(rs.text(0, 0)), "36.70");
    }
}

VENDROLIS_BOTH_ENGINES(EngineArithmeticTest);

// ---------------------------------------------------------------- dates

class EngineDatesTest : public EngineTest {};

TEST_P(EngineDatesTest, DateParametersCompareByDayAndDatesAreStoredAsWholeDays)
{
    struct Invoice {
        int broj;
        QVariant date;
    } invoices[] = {
        {1, QDate(2024, 3, 1)},
        {2, QDateTime(QDate(2024, 3, 15), QTime(9, 30))}, // a date written with a time
        {3, QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59))},
        {4, QDate(2024, 4, 1)},
    };
    for (const Invoice &i : invoices)
        conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, DatFakture) VALUES (2, :b, :d)"),
                    {{QStringLiteral("b"), i.broj}, {QStringLiteral("d"), i.date}});

    const QDateTime morning(QDate(2024, 3, 15), QTime(10, 30));
    const QDateTime evening(QDate(2024, 3, 31), QTime(18, 0));
    struct Case {
        const char *condition;
        QVariant od, dO;
        const char *found;
    } cases[] = {
        {"DatFakture >= :od", morning, QVariant(), "2,3,4"},
        {"DatFakture >= CAST(:od AS DATE)", morning, QVariant(), "2,3,4"},
        {"DatFakture > :od", morning, QVariant(), "3,4"},
        {"DatFakture <= :do", QVariant(), morning, "1,2"},
        {"DatFakture < :do", QVariant(), morning, "1"},
        {"DatFakture = :od", morning, QVariant(), "2"},
        {"DatFakture BETWEEN :od AND :do", QDateTime(QDate(2024, 3, 1), QTime(23, 0)), evening, "1,2,3"},
        {"DatFakture BETWEEN :od AND :do", QDate(2024, 3, 1), QDate(2024, 3, 31), "1,2,3"},
        {"DatFakture BETWEEN CAST(:od AS DATE) AND CAST(:do AS DATE)", QDateTime(QDate(2024, 3, 15), QTime(23, 59)),
         QDateTime(QDate(2024, 4, 1), QTime(0, 1)), "2,3,4"},
        {"DatFakture BETWEEN :od AND :do", evening, evening, "3"},
    };
    for (const Case &c : cases) {
        RowStore rs;
        conn().exec(QStringLiteral("SELECT Broj FROM _Fakt WHERE %1 ORDER BY Broj").arg(QString::fromLatin1(c.condition)),
                    {{QStringLiteral("od"), c.od}, {QStringLiteral("do"), c.dO}}, &rs);
        QStringList found;
        for (int r = 0; r < rs.rowCount(); ++r)
            found << rs.text(r, 0);
        EXPECT_EQ(str(found.join(QLatin1Char(','))), c.found) << c.condition << " od " << str(c.od.toString()) << " do " << str(c.dO.toString());
    }

    // The stored value is the day itself: equal to the plain date, read back as a date.
    RowStore rs;
    conn().exec(QStringLiteral("SELECT Broj, DatFakture FROM _Fakt WHERE DatFakture = :d OR DatFakture = :e ORDER BY Broj"),
                {{QStringLiteral("d"), QDate(2024, 3, 15)}, {QStringLiteral("e"), QDate(2024, 3, 31)}}, &rs);
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.info(1).type.type, FieldType::Date);
    EXPECT_EQ(str(rs.text(0, 1)), "2024-03-15");
    EXPECT_EQ(str(rs.text(1, 1)), "2024-03-31");
    // An update with a time stores the day as well.
    conn().exec(QStringLiteral("UPDATE _Fakt SET DatValute = :d WHERE Broj = 1"),
                {{QStringLiteral("d"), QDateTime(QDate(2024, 4, 10), QTime(12, 0))}});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt WHERE DatValute = :d"), {{QStringLiteral("d"), QDate(2024, 4, 10)}}).toInt(), 1);
}

VENDROLIS_BOTH_ENGINES(EngineDatesTest);

// ---------------------------------------------------------------- column names

// Every column of every table comes back spelt as the schema declares it, by both
// engines, on an empty and on a filled database.
TEST(EngineColumnNamesTest, EveryColumnOfEveryTableIsSpeltAsTheSchemaDeclaresIt)
{
    if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
        GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
    for (bool demo : {false, true}) {
        TestDatabase lite(TestEngine::SQLite, demo), pg(TestEngine::PostgreSQL, demo);
        const QStringList tables = SchemaNames::tables();
        ASSERT_GE(tables.size(), 25);
        int filled = 0;
        for (const QString &table : tables) {
            // The declared spelling, as data rather than as result names.
            RowStore declared;
            lite.connection().exec(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"), {{QStringLiteral("t"), table}},
                                   &declared);
            ASSERT_GT(declared.rowCount(), 0) << str(table);
            QStringList expected;
            for (int r = 0; r < declared.rowCount(); ++r)
                expected << declared.text(r, 0);
            for (TestDatabase *db : {&lite, &pg}) {
                const std::string where = str(table) + (db == &pg ? " on PostgreSQL" : " on SQLite") + (demo ? ", filled" : ", empty");
                RowStore rs;
                db->connection().exec(QStringLiteral("SELECT * FROM %1").arg(table), {}, &rs);
                QStringList names;
                for (int c = 0; c < rs.columnCount(); ++c) {
                    names << rs.info(c).name;
                    EXPECT_EQ(str(rs.info(c).baseColumn), str(rs.info(c).name)) << where;
                    EXPECT_EQ(str(rs.info(c).baseTable), str(table)) << where;
                }
                EXPECT_EQ(str(names.join(QLatin1Char(','))), str(expected.join(QLatin1Char(',')))) << where;
                // The schema reader spells them the same way; the row version it keeps apart.
                QStringList schemaNames;
                for (const SchemaColumn &sc : db->connection().schema().columns(table))
                    schemaNames << sc.name;
                if (db->connection().schema().hasRowVersion(table))
                    schemaNames << QStringLiteral("RowVer");
                EXPECT_EQ(str(schemaNames.join(QLatin1Char(','))), str(expected.join(QLatin1Char(',')))) << where;
                if (db == &pg && rs.rowCount() > 0)
                    ++filled;
            }
        }
        if (demo) {
            EXPECT_GE(filled, 10) << "the demo company should fill most tables";
        }
    }
}

// ---------------------------------------------------------------- several desktops on one SQLite file

TEST(SharedSqliteFileTest, TwoConnectionsReadWhileTheOtherWritesAndLoseNothing)
{
    TestDatabase db(TestEngine::SQLite);
    Connection &a = db.connection();
    Connection b;
    b.open(db.connectionString());
    EXPECT_EQ(str(a.scalar(QStringLiteral("PRAGMA journal_mode")).toString()), "wal");
    EXPECT_EQ(str(b.scalar(QStringLiteral("PRAGMA journal_mode")).toString()), "wal");
    auto count = [](Connection &c) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(); };
    auto insert = [](Connection &c, int code) {
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
               {{QStringLiteral("s"), code}, {QStringLiteral("n"), QStringLiteral("Region %1").arg(code)}});
    };

    // One desktop saves a document in several statements; the other reads meanwhile,
    // without waiting, and sees the last committed state.
    {
        Transaction t(a);
        insert(a, 1);
        insert(a, 2);
        EXPECT_EQ(count(b), 0);
        EXPECT_EQ(b.scalar(QStringLiteral("SELECT COUNT(*) FROM _Meseci")).toInt(), 12);
        insert(a, 3);
        t.commit();
    }
    EXPECT_EQ(count(b), 3);

    // A save on the second desktop waits for the first one's to end, then goes in.
    {
        Transaction t(a);
        insert(a, 10);
        QString failure;
        QThread *other = QThread::create([&] {
            try {
                Connection c;
                c.open(db.connectionString());
                Transaction t2(c);
                insert(c, 11);
                t2.commit();
            } catch (const DbError &e) {
                failure = e.message();
            }
        });
        other->start();
        QThread::msleep(300);
        t.commit();
        other->wait();
        delete other;
        EXPECT_TRUE(failure.isEmpty()) << str(failure);
    }

    // Both write, in turns and interleaved: nothing is lost.
    {
        Transaction tb(b);
        insert(b, 20);
        tb.commit();
    }
    insert(a, 21);
    insert(b, 22);
    {
        Transaction ta(a);
        insert(a, 23);
        ta.commit();
    }
    RowStore rs;
    b.exec(QStringLiteral("SELECT Sifra FROM _Region1 ORDER BY Sifra"), {}, &rs);
    QStringList codes;
    for (int r = 0; r < rs.rowCount(); ++r)
        codes << rs.text(r, 0);
    EXPECT_EQ(str(codes.join(QLatin1Char(','))), "1,2,3,10,11,20,21,22,23");
    EXPECT_EQ(count(a), 9);

    // A save blocked longer than the wait is a time-out the user is told about, and
    // the other desktop's work is untouched.
    {
        Transaction t(a);
        insert(a, 30);
        b.setCommandTimeout(1);
        EXPECT_EQ(kindOf([&] { insert(b, 31); }), DbError::Timeout);
        b.setCommandTimeout(Connection::DefaultCommandTimeout);
        t.commit();
    }
    insert(b, 31);
    EXPECT_EQ(count(a), 11);
}

// ---------------------------------------------------------------- a server that comes back

TEST(ServerRestartTest, IdleConnectionComesBackAndAnOpenTransactionIsReportedLost)
{
    if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
        GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
    std::unique_ptr<ThrowawayServer> server;
    try {
        server = std::make_unique<ThrowawayServer>();
    } catch (const std::exception &e) {
        FAIL() << "cannot start a PostgreSQL server of the test's own: " << e.what();
    }
    Connection c;
    c.open(server->connectionString());
    c.setCommandTimeout(30);
    c.exec(QStringLiteral("CREATE TABLE stavke (Sifra INTEGER NOT NULL PRIMARY KEY, Naziv VARCHAR(20))"));
    c.exec(QStringLiteral("INSERT INTO stavke (Sifra, Naziv) VALUES (1, 'prva')"));
    Dataset list;
    list.setConnection(&c);
    list.setCommandText(QStringLiteral("SELECT Sifra, Naziv FROM stavke ORDER BY Sifra"));
    list.open();
    ASSERT_EQ(list.recordCount(), 1);
    const int before = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();

    // A list open while the server restarts is refreshed, on a new link with the same settings.
    server->restart();
    c.exec(QStringLiteral("INSERT INTO stavke (Sifra, Naziv) VALUES (2, 'druga')"));
    list.requery();
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_NE(c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(), before);
    EXPECT_EQ(str(c.scalar(QStringLiteral("SHOW statement_timeout")).toString()), "30s");
    EXPECT_EQ(str(c.scalar(QStringLiteral("SHOW DateStyle")).toString().left(3)), "ISO");

    // Inside a transaction the loss is reported and nothing of it is written.
    {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO stavke (Sifra, Naziv) VALUES (3, 'treca')"));
        server->restart();
        EXPECT_EQ(kindOf([&] { c.exec(QStringLiteral("INSERT INTO stavke (Sifra, Naziv) VALUES (4, 'cetvrta')")); }),
                  DbError::ConnectionLost);
        EXPECT_EQ(kindOf([&] { t.commit(); }), DbError::ConnectionLost);
    }
    EXPECT_FALSE(c.inTransaction());
    list.requery();
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM stavke WHERE Sifra > 2")).toInt(), 0);

    // The next transaction after the loss works as any other.
    {
        Transaction t(c);
        c.exec(QStringLiteral("INSERT INTO stavke (Sifra, Naziv) VALUES (5, 'peta')"));
        t.commit();
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM stavke")).toInt(), 3);
}

} // namespace
