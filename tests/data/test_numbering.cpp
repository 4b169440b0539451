// Numbering a new document, item or payment as it is saved: two desktops saving
// at the same moment get distinct numbers, never a duplicate or a lost row; a
// number another desktop took just before the insert is replaced by the next
// one; past the allowed collisions the row stays unsaved with the error.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Routines.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

namespace {

// One kind of numbered row: its table, its number column, the rows it is
// numbered among, and the fields a new row of one desktop gets (desktop d, row i).
struct NumberedKind {
    const char *name;
    QString table;
    QString key;
    QString where; // the rows numbered together, as SQL over literal values of the fixture
    SqlCondition condition;
    std::function<void(Dataset &, int desktop, int i)> fill;
};

QList<NumberedKind> kinds()
{
    auto set = [](Dataset &ds, const char *f, const QVariant &v) { ds.fieldByName(QString::fromLatin1(f)).setValue(v); };
    return {
        {"invoices of one type", QStringLiteral("_Fakt"), QStringLiteral("Broj"), QStringLiteral("Oznaka = 2"),
         SqlCondition::equals(QStringLiteral("Oznaka"), 2),
         [set](Dataset &ds, int d, int i) {
             set(ds, "Oznaka", 2);
             set(ds, "Partner", 2);
             set(ds, "TipPosla", 1);
             set(ds, "IntDok", QStringLiteral("D%1-%2").arg(d).arg(i));
         }},
        {"items of one invoice", QStringLiteral("_FaktStav"), QStringLiteral("Rbr"), QStringLiteral("Oznaka = 2 AND Broj = 2"),
         SqlCondition::equals(QStringLiteral("Oznaka"), 2) && SqlCondition::equals(QStringLiteral("Broj"), 2),
         [set](Dataset &ds, int d, int i) {
             set(ds, "Oznaka", 2);
             set(ds, "Broj", 2);
             set(ds, "SifArt", 1);
             set(ds, "Kolicina", 1 + d);
             set(ds, "Cena", 100 * (d + 1) + i);
             set(ds, "KalkOznaka", 1);
             set(ds, "KalkBroj", 2);
             set(ds, "KalkRbr", 1);
         }},
        {"payments of one invoice", QStringLiteral("_FaktUplate"), QStringLiteral("Rbr"), QStringLiteral("Oznaka = 2 AND Broj = 2"),
         SqlCondition::equals(QStringLiteral("Oznaka"), 2) && SqlCondition::equals(QStringLiteral("Broj"), 2),
         [set](Dataset &ds, int d, int i) {
             set(ds, "Oznaka", 2);
             set(ds, "Broj", 2);
             set(ds, "Iznos", 1000 * (d + 1) + i);
             set(ds, "Opis", QStringLiteral("D%1-%2").arg(d).arg(i));
         }},
    };
}

// A desktop's dataset over a table, holding no rows, ready to append.
void openEmpty(Dataset &ds, Connection &c, const QString &table)
{
    ds.setConnection(&c);
    ds.setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    ds.setBaseTable(table);
    ds.open();
}

class Numbering : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        fillDocumentFixture(conn());
    }
    int count(const NumberedKind &k)
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(k.table, k.where)).toInt();
    }
    QList<int> numbers(const NumberedKind &k)
    {
        RowStore rs;
        conn().exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(k.key, k.table, k.where), {}, &rs);
        QList<int> out;
        for (int r = 0; r < rs.rowCount(); ++r)
            out << rs.value(r, 0).toInt();
        return out;
    }
};

TEST_P(Numbering, TwoDesktopsSavingAtOnceGetDistinctNumbersEveryTime)
{
    constexpr int perDesktop = 40;
    for (const NumberedKind &k : kinds()) {
        SCOPED_TRACE(k.name);
        const int before = count(k);
        const QList<int> old = numbers(k);
        std::barrier start(2);
        std::atomic<int> failures{0};
        QStringList errors[2];
        auto desktop = [&](int d) {
            // Each desktop its own connection, as two running programs have.
            Connection c;
            c.open(db().connectionString());
            Dataset ds;
            openEmpty(ds, c, k.table);
            start.arrive_and_wait();
            for (int i = 0; i < perDesktop; ++i) {
                try {
                    ds.append();
                    k.fill(ds, d, i);
                    PostNumbered(ds, k.table, k.key, k.condition);
                } catch (const std::exception &e) {
                    ++failures;
                    errors[d] << QString::fromUtf8(e.what());
                    if (ds.isEditing())
                        ds.cancel();
                }
            }
        };
        std::thread a(desktop, 0), b(desktop, 1);
        a.join();
        b.join();
        EXPECT_EQ(failures.load(), 0) << (errors[0] + errors[1]).join(QStringLiteral("; ")).toStdString();
        // Every row saved once, numbered on from the largest number there was.
        EXPECT_EQ(count(k), before + 2 * perDesktop);
        QList<int> expected = old;
        const int first = old.isEmpty() ? 1 : old.last() + 1;
        for (int n = first; n < first + 2 * perDesktop; ++n)
            expected << n;
        EXPECT_EQ(numbers(k), expected);
    }
}

TEST_P(Numbering, ANumberTakenJustBeforeTheInsertGivesWayToTheNext)
{
    const NumberedKind k = kinds().first();
    Connection other;
    other.open(db().connectionString());
    Dataset ds;
    openEmpty(ds, conn(), k.table);
    ds.append();
    k.fill(ds, 0, 0);
    // Another desktop saves the number this one has just looked up, once.
    bool interfered = false;
    QObject::connect(&ds, &Dataset::beforePost, [&] {
        if (interfered)
            return;
        interfered = true;
        other.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, IntDok, TipPosla) VALUES (2, :b, 'drugi', 1)"),
                   {{QStringLiteral("b"), ds.fieldByName(QStringLiteral("Broj")).value()}});
    });
    const int taken = NextKey(conn(), k.table, k.key, k.condition);
    const int saved = PostNumbered(ds, k.table, k.key, k.condition);
    EXPECT_TRUE(interfered);
    EXPECT_EQ(saved, taken + 1);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IntDok FROM _Fakt WHERE Oznaka = 2 AND Broj = :b"), {{QStringLiteral("b"), taken}})
                  .toString(),
              QStringLiteral("drugi"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IntDok FROM _Fakt WHERE Oznaka = 2 AND Broj = :b"), {{QStringLiteral("b"), saved}})
                  .toString(),
              QStringLiteral("D0-0"));
}

TEST_P(Numbering, ADesktopThatLosesEveryTimeKeepsItsRowUnsavedAndSaysWhy)
{
    const NumberedKind k = kinds().first();
    Connection other;
    other.open(db().connectionString());
    Dataset ds;
    openEmpty(ds, conn(), k.table);
    ds.append();
    k.fill(ds, 0, 0);
    int collisions = 0;
    QObject::connect(&ds, &Dataset::beforePost, [&] {
        ++collisions;
        // Marks are unique within the type: each of the other desktop's invoices has its own.
        other.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, IntDok, TipPosla) VALUES (2, :b, :m, 1)"),
                   {{QStringLiteral("b"), ds.fieldByName(QStringLiteral("Broj")).value()},
                    {QStringLiteral("m"), QStringLiteral("drugi-%1").arg(collisions)}});
    });
    const int rowsBefore = count(k);
    try {
        PostNumbered(ds, k.table, k.key, k.condition, 3);
        ADD_FAILURE() << "saved although every number was taken";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::DuplicateKey);
    }
    EXPECT_EQ(collisions, 3);
    EXPECT_EQ(ds.state(), DatasetState::Insert) << "the row stays in its dialog";
    EXPECT_EQ(count(k), rowsBefore + 3); // the other desktop's three, none of this one's
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt WHERE IntDok = 'D0-0'")).toInt(), 0);
}

VENDROLIS_BOTH_ENGINES(Numbering);

} // namespace
