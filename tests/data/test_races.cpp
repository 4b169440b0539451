// Desktops racing for the same thing on one database: an internal document mark
// is held unique per document type by the database itself, and a lot's stock
// read where an item is posted counts what another desktop took meanwhile.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "data/Invoices.h"
#include "data/Routines.h"

#include <barrier>
#include <thread>

namespace {

// Each test starts from the two-desktop fixture and adds document type 3, so the cases below have
// a type of their own to save under and to clean up by.
class Races : public TwoDesktops {
protected:
    void SetUp() override
    {
        TwoDesktops::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        conn().exec(QStringLiteral("INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (3, 'Otpremnica', FALSE, 1)"));
    }
    // Runs a single-value query on the test connection and reads the value as an int. The callers
    // use it for row counts.
    int count(const QString &sql) { return conn().scalar(sql).toInt(); }
};

// Another document saved with a mark: refused when the same type has it already.
struct MarkCase {
    // Shown through SCOPED_TRACE, so a failing assertion says which case it came from.
    const char *name;
    const char *insert;
    // True when the database already holds this mark for this document type and must reject the
    // insert.
    bool refused;
};

// The mark is checked per document type (Oznaka) and not per business line (TipPosla). It is also
// case-sensitive: 'r-15' is accepted where 'R-15' is refused. Every case uses Broj 9 or type 3, so
// the cleanup after each case finds exactly what that case added.
const MarkCase markCases[] = {
    {"an invoice of the same type",
     "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, TipPosla) VALUES (2, 9, 2, 'R-15', '2024-05-01', 1)", true},
    {"an invoice of the same type in the other business line",
     "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, TipPosla) VALUES (2, 9, 2, 'R-15', '2024-05-01', 2)", true},
    {"an invoice of another type",
     "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, TipPosla) VALUES (3, 1, 2, 'R-15', '2024-05-01', 1)", false},
    {"a mark differing only in case",
     "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, TipPosla) VALUES (2, 9, 2, 'r-15', '2024-05-01', 1)", false},
    {"a receipt of the same type",
     "INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (1, 9, 1, 'UL-1', 1)", true},
    {"a receipt of another type", "INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (3, 1, 1, 'UL-1', 1)", false},
};

TEST_P(Races, AMarkIsUniqueWithinItsDocumentTypeAndTheRefusalNamesIt)
{
    for (const MarkCase &m : markCases) {
        SCOPED_TRACE(m.name);
        // Both tables are summed because a case inserts into one or the other. One total then
        // covers every case.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM _Fakt")) + count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul"));
        try {
            conn().exec(QString::fromUtf8(m.insert));
            EXPECT_FALSE(m.refused) << "saved twice";
        } catch (const DbError &e) {
            EXPECT_TRUE(m.refused) << e.message().toStdString();
            // The refusal must be a duplicate key that names IntDok and not Broj. That is how a
            // taken mark is told apart from a taken number.
            EXPECT_EQ(e.kind(), DbError::DuplicateKey);
            // The screen tells this from a number another desktop took.
            EXPECT_TRUE(e.names(QStringLiteral("IntDok")));
            EXPECT_FALSE(e.names(QStringLiteral("Broj")));
        }
        const int after = count(QStringLiteral("SELECT COUNT(*) FROM _Fakt")) + count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul"));
        // A refused case leaves the total as it was. An accepted one adds exactly one row, for
        // example 7 before and 8 after.
        EXPECT_EQ(after, m.refused ? before : before + 1);
        // Deleting by Broj 9 or Oznaka 3 removes whatever the case saved. Without this, the next
        // case of the same type would clash with it.
        conn().exec(QStringLiteral("DELETE FROM _Fakt WHERE Broj = 9 OR Oznaka = 3"));
        conn().exec(QStringLiteral("DELETE FROM _Kalkul WHERE Broj = 9 OR Oznaka = 3"));
    }
    // Documents without a mark are not alike for it.
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, TipPosla) VALUES (2, 10, 2, 1), (2, 11, 2, 1)"));
    // Two invoices with no mark are both saved, so a NULL IntDok never counts as a duplicate.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Fakt WHERE IntDok IS NULL")), 2);
}

// Ten threads each open their own connection and insert the same mark 'X-1'. Each uses a distinct
// number, 100 + d, so only the mark can clash.
TEST_P(Races, TenDesktopsSavingOneMarkAtOnceSaveItOnce)
{
    constexpr int desktops = 10;
    // Every thread connects before the barrier, so the ten inserts start together and don't queue
    // behind slow logins.
    std::barrier start(desktops);
    std::atomic<int> saved{0}, refused{0};
    // Each thread writes only its own slot, so unexpected errors are collected without sharing a
    // list between threads.
    QStringList other[desktops];
    auto desktop = [&](int d) {
        try {
            Connection c;
            c.open(db().connectionString());
            start.arrive_and_wait();
            c.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, TipPosla) "
                                  "VALUES (2, CAST(:b AS INTEGER), 2, 'X-1', '2024-05-01', 1)"),
                   {{QStringLiteral("b"), 100 + d}});
            ++saved;
        } catch (const DbError &e) {
            // Only a duplicate key that names IntDok is the expected loss. Any other error is kept
            // and fails the test below.
            if (e.kind() == DbError::DuplicateKey && e.names(QStringLiteral("IntDok")))
                ++refused;
            else
                other[d] << e.message();
        }
    };
    std::vector<std::thread> threads;
    for (int d = 0; d < desktops; ++d)
        threads.emplace_back(desktop, d);
    for (auto &t : threads)
        t.join();
    for (const QStringList &o : other)
        EXPECT_TRUE(o.isEmpty()) << o.join(QLatin1Char('\n')).toStdString();
    // Exactly one save and nine refusals, with one stored row, shows the database decided the
    // race.
    EXPECT_EQ(saved.load(), 1);
    EXPECT_EQ(refused.load(), desktops - 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Fakt WHERE IntDok = 'X-1'")), 1);
}

// PostNumbered moves to the next number when a number is taken. A taken mark must surface as an
// error rather than be retried.
TEST_P(Races, AMarkTakenMeanwhileIsNotSavedUnderTheNextNumberInstead)
{
    // Numbering retries a number another desktop took; a taken mark is no such thing.
    Dataset ds;
    ds.setConnection(&conn());
    ds.setCommandText(QStringLiteral("select * from _Fakt"));
    ds.open();
    // Taken before posting, so the count afterwards shows that nothing was saved.
    const int invoices = ds.recordCount();
    ds.append();
    ds.fieldByName(QStringLiteral("Oznaka")).setValue(2);
    ds.fieldByName(QStringLiteral("Partner")).setValue(2);
    ds.fieldByName(QStringLiteral("TipPosla")).setValue(1);
    ds.fieldByName(QStringLiteral("IntDok")).setValue(QStringLiteral("R-16"));
    try {
        PostNumbered(ds, QStringLiteral("_Fakt"), QStringLiteral("Broj"), SqlCondition::equals(QStringLiteral("Oznaka"), 2));
        ADD_FAILURE() << "saved with a mark its type has";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.names(QStringLiteral("IntDok"))) << e.message().toStdString();
    }
    // After the refusal the dataset stays in Insert with its values, so the mark can be corrected
    // and posted again.
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Fakt")), invoices);
    // Told apart, it saves under the next number.
    ds.fieldByName(QStringLiteral("IntDok")).setValue(QStringLiteral("R-18"));
    // With a free mark the same posting succeeds and returns the number it used, here 5.
    EXPECT_EQ(PostNumbered(ds, QStringLiteral("_Fakt"), QStringLiteral("Broj"), SqlCondition::equals(QStringLiteral("Oznaka"), 2)), 5);
}

// Two threads each read lot 1/1/1 inside their own transaction, then post 4 from it.
TEST_P(Races, TwoDesktopsPostingFromOneLotEachReadTheStockAfterTheOthersItem)
{
    // Lot 1/1/1 has 6 left; each desktop takes 4 in its own posting transaction.
    std::barrier start(2);
    Decimal seen[2];
    QString errors[2];
    auto desktop = [&](int d) {
        try {
            Connection c;
            c.open(db().connectionString());
            start.arrive_and_wait();
            // The read and the insert share one transaction per desktop, so the second reader can
            // be held until the first commits.
            Transaction t(c);
            seen[d] = Invoices::lotStockForPosting(c, 1, 1, 1).value<Decimal>();
            // The other desktop is as far by now, unless the lot keeps it waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, KalkOznaka, KalkBroj, KalkRbr) "
                                  "VALUES (2, 2, CAST(:r AS INTEGER), 1, 4, 100, 1, 1, 1)"),
                   {{QStringLiteral("r"), d + 1}});
            t.commit();
        } catch (const std::exception &e) {
            errors[d] = QString::fromUtf8(e.what());
        }
    };
    std::thread a(desktop, 0), b(desktop, 1);
    a.join();
    b.join();
    EXPECT_TRUE(errors[0].isEmpty() && errors[1].isEmpty()) << errors[0].toStdString() << errors[1].toStdString();
    // Which thread wins is not fixed, so the two readings are sorted before comparing. One desktop
    // sees 6, the other 6 − 4 = 2, which is the stock after the first desktop's item.
    QStringList both{seen[0].toString(), seen[1].toString()};
    both.sort();
    EXPECT_EQ(both, (QStringList{QStringLiteral("2.00"), QStringLiteral("6.00")}));
    // Both items are saved, so the lot ends at 6 − 4 − 4 = −2.
    EXPECT_EQ(Invoices::lotStockForPosting(conn(), 1, 1, 1).value<Decimal>().toString(), QStringLiteral("-2.00"));
    // A lot that is gone has no stock to read.
    EXPECT_TRUE(Invoices::lotStockForPosting(conn(), 1, 9, 1).isNull());
}

VENDROLIS_BOTH_ENGINES(Races);

} // namespace
