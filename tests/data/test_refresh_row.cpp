// Refreshing one row on both engines: joined and computed columns come back,
// the row keeps or takes its place in the sort order, new and vanished rows are
// added and removed, and the list is told row by row, not reset.
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Procedures.h"

#include <QSignalSpy>

namespace {

// Collects one field's display text for each loaded row, in the dataset's current order and
// filter.
QStringList column(Dataset &d, const QString &field)
{
    QStringList out;
    for (int i = 0; i < d.loadedRecordCount(); ++i)
        out << d.displayTextAt(i, d.fieldIndex(field));
    return out;
}

// Five partners in two regions. Partner 4 has no region, so the left join gives it an empty
// NazRegion1.
class RefreshRowTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem'), (2, 'Banat')"));
        exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region1) VALUES (1, 'Ada', 1), (2, 'Bor', 2), "
                            "(3, 'Čoka', 1), (4, 'Deč', NULL), (5, 'Ečka', 2)"));
        partners.setConnection(&conn());
        partners.setCommandText(QStringLiteral("SELECT _Region1.Naziv AS NazRegion1, _Partner.* FROM _Partner "
                                               "LEFT OUTER JOIN _Region1 ON _Partner.Region1 = _Region1.Sifra"));
        // The join brings in a second table, so the base table is named. The first test checks
        // that the row key comes out as Sifra.
        partners.setBaseTable(QStringLiteral("_Partner"));
        partners.setIndexFieldNames(QStringLiteral("Sifra"));
    }
    void exec(const QString &sql, const QVariantMap &p = {}) { conn().exec(sql, p); }
    // What a full read in the same order and filter shows.
    QStringList afresh()
    {
        Dataset d(QStringLiteral("afresh"));
        d.setConnection(&conn());
        d.setCommandText(partners.commandText());
        d.open();
        d.setSort(partners.sort());
        d.setFilterConditions(partners.filterConditions());
        d.setFiltered(partners.isFiltered());
        return column(d, QStringLiteral("Naziv"));
    }
    int current() { return int(partners.fieldByName(QStringLiteral("Sifra")).asInteger()); }

    Dataset partners{QStringLiteral("adsPartner")};
};

// Sorted by Naziv the rows are Ada, Bor, Čoka, Deč, Ečka. The current row is Čoka, and Ada (Sifra
// 1) sits at index 0.
TEST_P(RefreshRowTest, AJoinedNameChangesInPlace)
{
    partners.open();
    partners.setSort(QStringLiteral("Naziv ASC"));
    ASSERT_TRUE(partners.locate(QStringLiteral("Sifra"), 3));
    EXPECT_EQ(partners.rowKey(), QStringList({QStringLiteral("Sifra")}));
    QSignalSpy resets(&partners, &Dataset::dataReset), changed(&partners, &Dataset::rowChanged),
        current(&partners, &Dataset::currentChanged);

    exec(QStringLiteral("UPDATE _Region1 SET Naziv = 'Bačka' WHERE Sifra = 1"));
    // Only Ada is re-read, so she shows Bačka while Čoka, also in region 1, still shows Srem until
    // her own refresh.
    EXPECT_EQ(partners.refreshRow({1}), RowRefresh::Updated);
    EXPECT_EQ(column(partners, QStringLiteral("NazRegion1")),
              QStringList({QStringLiteral("Bačka"), QStringLiteral("Banat"), QStringLiteral("Srem"), QString(), QStringLiteral("Banat")}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(resets.count(), 0);
    // Refreshing a row other than the current one is reported as one rowChanged, with no reset and
    // no currentChanged.
    EXPECT_EQ(current.count(), 0); // another row was refreshed
    EXPECT_EQ(this->current(), 3);

    // The current row's own refresh tells the controls.
    EXPECT_EQ(partners.refreshCurrent(), RowRefresh::Updated);
    EXPECT_EQ(partners.fieldByName(QStringLiteral("NazRegion1")).asString(), QStringLiteral("Bačka"));
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(resets.count(), 0);
}

// Each step changes the database, refreshes one key and checks where the list removed and inserted
// rows, with Čoka staying current throughout.
TEST_P(RefreshRowTest, RowsMoveComeAndGoInSortOrderUnderTheFilter)
{
    partners.open();
    partners.setSort(QStringLiteral("Naziv ASC"));
    ASSERT_TRUE(partners.locate(QStringLiteral("Sifra"), 3)); // Čoka
    QSignalSpy resets(&partners, &Dataset::dataReset), inserted(&partners, &Dataset::rowInserted),
        removed(&partners, &Dataset::rowRemoved), changed(&partners, &Dataset::rowChanged);

    struct Step {
        const char *what;
        QString sql;
        QVariantList key;
        RowRefresh result;
        QList<int> removedAt, insertedAt;
    } steps[] = {
        {"renamed to the end", QStringLiteral("UPDATE _Partner SET Naziv = 'Žuti' WHERE Sifra = 1"), {1}, RowRefresh::Updated, {0}, {4}},
        {"a new row in its place", QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (6, 'Beli')"), {6}, RowRefresh::Inserted, {}, {0}},
        {"gone from the database", QStringLiteral("DELETE FROM _Partner WHERE Sifra = 2"), {2}, RowRefresh::Removed, {1}, {}},
        {"never there", QString(), {99}, RowRefresh::Absent, {}, {}},
    };
    for (const Step &s : steps) {
        // Only the insert and remove spies are cleared, so they hold just this step's positions.
        // The changed spy keeps its count across all steps.
        inserted.clear();
        removed.clear();
        if (!s.sql.isEmpty())
            exec(s.sql);
        EXPECT_EQ(partners.refreshRow(s.key), s.result) << s.what;
        QList<int> r, i;
        for (const auto &a : removed)
            r << a.at(0).toInt();
        for (const auto &a : inserted)
            i << a.at(0).toInt();
        EXPECT_EQ(r, s.removedAt) << s.what;
        EXPECT_EQ(i, s.insertedAt) << s.what;
        EXPECT_EQ(column(partners, QStringLiteral("Naziv")), afresh()) << s.what;
        EXPECT_EQ(current(), 3) << s.what;
    }
    // A row that moves is reported as a remove and an insert, never as rowChanged.
    EXPECT_EQ(changed.count(), 0);

    // Under a filter a row that no longer passes leaves, one that comes stays out of sight.
    partners.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("e"), true}});
    partners.setFiltered(true);
    // Ečka passes on its capital E, so the match here ignores case. Žuti and Čoka have no e and
    // drop out.
    ASSERT_EQ(column(partners, QStringLiteral("Naziv")),
              QStringList({QStringLiteral("Beli"), QStringLiteral("Deč"), QStringLiteral("Ečka")}));
    ASSERT_TRUE(partners.locate(QStringLiteral("Sifra"), 5));
    exec(QStringLiteral("UPDATE _Partner SET Naziv = 'Dunav' WHERE Sifra = 4"));
    exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (7, 'Crni')"));
    removed.clear();
    inserted.clear();
    // Deč renamed Dunav no longer passes and is removed. Crni is inserted into the data but stays
    // hidden, so no insert signal is sent.
    EXPECT_EQ(partners.refreshRow({4}), RowRefresh::Updated);
    EXPECT_EQ(partners.refreshRow({7}), RowRefresh::Inserted);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(column(partners, QStringLiteral("Naziv")), afresh());
    EXPECT_EQ(current(), 5);
    partners.setFiltered(false);
    EXPECT_EQ(column(partners, QStringLiteral("Naziv")), afresh());
    // With the filter off, the hidden Crni shows up second, after Beli.
    EXPECT_EQ(column(partners, QStringLiteral("Naziv")).at(1), QStringLiteral("Crni"));
    EXPECT_EQ(resets.count(), 2); // the two filter switches, none from a refresh
}

TEST_P(RefreshRowTest, AKeyThatCannotBeUsedIsRefused)
{
    partners.open();
    // Refused cases: a key value that is not a number, two values for a one-column key, and an
    // unknown key field.
    EXPECT_THROW(partners.refreshRow({QStringLiteral("nije broj")}), DbError);
    EXPECT_THROW(partners.refreshRow({1, 2}), DbError);
    partners.setRowKey(QStringLiteral("NemaGa"));
    EXPECT_THROW(partners.refreshRow({1}), DbError);
    // A key that does not pick one row would replace one row by another.
    partners.setRowKey(QStringLiteral("Region1"));
    // Region1 matches both partner 1 and partner 3, so it does not pick one row and is refused.
    EXPECT_THROW(partners.refreshRow({1}), DbError);

    Dataset expression(QStringLiteral("adsIzraz"));
    expression.setConnection(&conn());
    expression.setCommandText(QStringLiteral("SELECT COUNT(*) AS Broj FROM _Partner"));
    expression.open();
    // A COUNT over the table has no key to find its row by, so the row key is empty and refreshing
    // it fails.
    EXPECT_TRUE(expression.rowKey().isEmpty());
    EXPECT_THROW(expression.refreshCurrent(), DbError);
}

VENDROLIS_BOTH_ENGINES(RefreshRowTest);

// An invoice list with sums over its items, read through a named query, as the
// document screens will; the items follow the list as its detail.
class RefreshAggregateTest : public EngineTest {
protected:
    // Keeps the row count of the latest fetch, so a test can see how much a refresh read.
    class CountingProc : public StoredProc {
    public:
        using StoredProc::StoredProc;
        int lastRows = -1;

    protected:
        void fetch(RowStore &out, const QList<ColumnEquals> &narrow) override
        {
            StoredProc::fetch(out, narrow);
            lastRows = out.rowCount();
        }
    };

    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Only SumVrednost gets a declared type, Decimal(18,2). SumKolicina is left to be typed by
        // its values. The key Oznaka;Broj lets a single row be re-read.
        ProcedureCatalog::add(
            Procedure::query(QStringLiteral("TestFaktZbir"),
                             QStringLiteral("SELECT _Fakt.Oznaka, _Fakt.Broj, _Partner.Naziv AS NazivPartnera, "
                                            "(SELECT SUM(s.Kolicina * s.Cena) FROM _FaktStav s WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumVrednost, "
                                            "(SELECT SUM(s.Kolicina) FROM _FaktStav s WHERE s.Oznaka = _Fakt.Oznaka AND s.Broj = _Fakt.Broj) AS SumKolicina "
                                            "FROM _Fakt LEFT OUTER JOIN _Partner ON _Fakt.Partner = _Partner.Sifra "
                                            "WHERE _Fakt.TipPosla = CAST(:TipPosla AS INTEGER)"))
                .param(QStringLiteral("@TipPosla"), FieldType::Integer)
                .column(QStringLiteral("SumVrednost"), FieldType::Decimal, 18, 2)
                .key(QStringLiteral("Oznaka;Broj")));
        exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (1, 'Kupac')"));
        exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv) VALUES (1, 'Čaj')"));
        exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj) VALUES (1, 1)"));
        exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina) VALUES (1, 1, 1, 1, 100)"));
        exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, TipPosla) VALUES (2, 1, 1, 1), (2, 2, 1, 1), (2, 3, 1, 1)"));
        // Invoice 1 sums to 4 × 10 + 6 × 2.5 = 55. Invoice 2 has no items, so its sum is NULL.
        // Invoice 3 is 99.99.
        exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, KalkOznaka, KalkBroj, KalkRbr) VALUES "
                            "(2, 1, 1, 1, 4, 10, 1, 1, 1), (2, 1, 2, 1, 6, 2.5, 1, 1, 1), (2, 3, 1, 1, 1, 99.99, 1, 1, 1)"));
        list.setConnection(&conn());
        list.setProcedureName(QStringLiteral("TestFaktZbir"));
        list.setParameter(QStringLiteral("@TipPosla"), 1);
        list.setIndexFieldNames(QStringLiteral("Oznaka;Broj"));
    }
    void exec(const QString &sql, const QVariantMap &p = {}) { conn().exec(sql, p); }
    // Finds the loaded row with this Broj and returns its SumVrednost text. It returns "(none)"
    // when the row is absent, which differs from an empty sum.
    QString sumOf(int broj)
    {
        const int at = list.fieldIndex(QStringLiteral("Broj"));
        for (int i = 0; i < list.loadedRecordCount(); ++i)
            if (list.valueAt(i, at).toInt() == broj)
                return list.displayTextAt(i, list.fieldIndex(QStringLiteral("SumVrednost")));
        return QStringLiteral("(none)");
    }

    CountingProc list{QStringLiteral("spFaktLista")};
};

TEST_P(RefreshAggregateTest, ASumOverItemsFollowsAnItemSavedInTheDetail)
{
    list.open();
    ASSERT_EQ(list.recordCount(), 3);
    EXPECT_EQ(sumOf(1), QStringLiteral("55,00"));
    // A NULL sum shows as empty text, not zero.
    EXPECT_EQ(sumOf(2), QString());
    ASSERT_TRUE(list.locate(QStringLiteral("Broj"), 2));

    Dataset items(QStringLiteral("adsFaktStav"));
    items.setConnection(&conn());
    items.setCommandText(QStringLiteral("select * from _FaktStav"));
    // The items follow the list's current invoice, 2/2, so the new item is saved under it.
    items.setMaster(&list, {{QStringLiteral("Oznaka"), QStringLiteral("Oznaka")}, {QStringLiteral("Broj"), QStringLiteral("Broj")}});
    items.open();
    EXPECT_TRUE(items.isEmpty());
    items.append();
    items.fieldByName(QStringLiteral("Rbr")).setValue(1);
    items.fieldByName(QStringLiteral("SifArt")).setValue(1);
    items.fieldByName(QStringLiteral("Kolicina")).setValue(QStringLiteral("0,5"));
    items.fieldByName(QStringLiteral("Cena")).setValue(QStringLiteral("3,33"));
    items.fieldByName(QStringLiteral("KalkOznaka")).setValue(1);
    items.fieldByName(QStringLiteral("KalkBroj")).setValue(1);
    items.fieldByName(QStringLiteral("KalkRbr")).setValue(1);
    items.post();

    QSignalSpy resets(&list, &Dataset::dataReset), changed(&list, &Dataset::rowChanged);
    EXPECT_EQ(list.refreshCurrent(), RowRefresh::Updated);
    // The refresh fetched only the one row named by the key, not the whole list.
    EXPECT_EQ(list.lastRows, 1) << "the refresh read more than its row";
    // 0.5 × 3.33 = 1.665, kept at the declared two places as 1.67.
    EXPECT_EQ(list.fieldByName(QStringLiteral("SumVrednost")).asDecimal(), Decimal(167, 2)); // 0.5 x 3.33 = 1.665
    EXPECT_EQ(list.fieldByName(QStringLiteral("SumVrednost")).dataType(), FieldType::Decimal);
    EXPECT_EQ(list.fieldByName(QStringLiteral("NazivPartnera")).asString(), QStringLiteral("Kupac"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    // Following its master's refreshed row costs the detail nothing: the same row.
    EXPECT_EQ(items.recordCount(), 1);

    // An undeclared sum typed by its values widens rather than rounding 10.5 to 11.
    exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, KalkOznaka, KalkBroj, KalkRbr) "
                        "VALUES (2, 1, 3, 1, 0.5, 1, 1, 1, 1)"));
    // Invoice 1 becomes 55 + 0.5 × 1 = 55.5, and its quantity becomes 4 + 6 + 0.5 = 10.5.
    EXPECT_EQ(list.refreshRow({2, 1}), RowRefresh::Updated);
    EXPECT_EQ(sumOf(1), QStringLiteral("55,50"));
    const int kol = list.fieldIndex(QStringLiteral("SumKolicina"));
    ASSERT_TRUE(list.locate(QStringLiteral("Broj"), 1));
    EXPECT_DOUBLE_EQ(list.fieldByName(QStringLiteral("SumKolicina")).asFloat(), 10.5);
    // recNo counts from 1 while displayTextAt takes an index from 0.
    EXPECT_EQ(list.displayTextAt(list.recNo() - 1, kol), QStringLiteral("10,5"));
    EXPECT_EQ(sumOf(3), QStringLiteral("99,99"));
}

TEST_P(RefreshAggregateTest, RequeryKeepsTheRowByTheDeclaredKey)
{
    list.open();
    list.setSort(QStringLiteral("Broj DESC"));
    ASSERT_TRUE(list.locate(QStringLiteral("Broj"), 2));
    exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, TipPosla) VALUES (2, 9, 1, 1)"));
    // Invoice 9 lands first in Broj DESC order and shifts the others, yet the current row is found
    // again as Broj 2 by the declared key.
    list.requery();
    EXPECT_EQ(list.fieldByName(QStringLiteral("Broj")).asInteger(), 2);
    EXPECT_EQ(list.recordCount(), 4);
}

VENDROLIS_BOTH_ENGINES(RefreshAggregateTest);

} // namespace
