// Master–detail on both engines: the detail follows its master's row, is empty
// and refuses changes without one, gives new rows the master's values, and reads
// once per master row the cursor rests on.
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Counts the reads a dataset makes of the database, as a query log would.
class CountingDataset : public Dataset {
public:
    using Dataset::Dataset;
    int reads = 0;
    bool serverGone = false;

protected:
    void fetch(RowStore &out, const QList<ColumnEquals> &narrow) override
    {
        ++reads;
        if (serverGone)
            throw DbError(DbError::ConnectionLost, QStringLiteral("Veza sa serverom je prekinuta"));
        Dataset::fetch(out, narrow);
    }
};

const QList<FieldLink> ByPartner{{QStringLiteral("Partner"), QStringLiteral("Sifra")}};

class MasterDetailTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (1, 'Prvi'), (2, 'Drugi'), (3, 'Treći'), (4, 'Četvrti')"));
        exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES "
                            "(1, '1', 'Ana'), (1, '2', 'Bora'), (3, '1', 'Ceca'), (4, '1', 'Đura')"));
        partners.setConnection(&conn());
        partners.setCommandText(QStringLiteral("select * from _Partner"));
        partners.setIndexFieldNames(QStringLiteral("Sifra"));
        contacts.setConnection(&conn());
        contacts.setCommandText(QStringLiteral("select * from _PartnerKontakt"));
        contacts.setIndexFieldNames(QStringLiteral("Partner;RBr"));
        contacts.setMaster(&partners, ByPartner);
    }
    void exec(const QString &sql, const QVariantMap &p = {}) { conn().exec(sql, p); }
    // The contacts as code sees them now.
    QStringList names()
    {
        QStringList out;
        for (contacts.first(); !contacts.eof(); contacts.next())
            out << contacts.fieldByName(QStringLiteral("KontaktOsoba")).asString();
        return out;
    }
    // Runs the event loop until `done` or the time is up.
    static bool waitFor(const std::function<bool()> &done, int msec)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < msec)
            QTest::qWait(10);
        return done();
    }

    Dataset partners{QStringLiteral("adsPartner")};
    CountingDataset contacts{QStringLiteral("adsPartnerKontakti")};
};

TEST_P(MasterDetailTest, FollowsEveryWayTheMastersRowChanges)
{
    partners.open();
    contacts.open();
    ASSERT_EQ(names(), QStringList({QStringLiteral("Ana"), QStringLiteral("Bora")}));

    struct Step {
        const char *what;
        std::function<void()> act;
        QStringList expected;
    } steps[] = {
        {"next", [&] { partners.next(); }, {}},
        {"next again", [&] { partners.next(); }, {QStringLiteral("Ceca")}},
        {"last", [&] { partners.last(); }, {QStringLiteral("Đura")}},
        {"locate", [&] { partners.locate(QStringLiteral("Sifra"), 1); }, {QStringLiteral("Ana"), QStringLiteral("Bora")}},
        {"sort keeps the row", [&] { partners.setSort(QStringLiteral("Naziv ASC")); }, {QStringLiteral("Ana"), QStringLiteral("Bora")}},
        {"first in the new order", [&] { partners.first(); }, {QStringLiteral("Đura")}}, // Četvrti
        {"filter leaves out the current row",
         [&] {
             partners.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("Tr"), false}});
             partners.setFiltered(true);
         },
         {QStringLiteral("Ceca")}},
        {"filter removed", [&] { partners.setFiltered(false); }, {QStringLiteral("Ceca")}},
        {"requery reads the detail again on the same row",
         [&] {
             exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES (3, '2', 'Dule')"));
             partners.requery();
         },
         {QStringLiteral("Ceca"), QStringLiteral("Dule")}},
        {"bookmark",
         [&] {
             partners.locate(QStringLiteral("Sifra"), 2);
             const Bookmark b = partners.bookmark();
             partners.locate(QStringLiteral("Sifra"), 4);
             partners.gotoBookmark(b);
         },
         {}},
        {"a deleted master row gives way to the next",
         [&] {
             partners.setSort(QStringLiteral("Sifra ASC"));
             partners.locate(QStringLiteral("Sifra"), 2);
             partners.deleteRecord(); // Drugi has no contacts
         },
         {QStringLiteral("Ceca"), QStringLiteral("Dule")}},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(names(), s.expected) << s.what;
        if (!s.expected.isEmpty()) {
            EXPECT_EQ(contacts.fieldByName(QStringLiteral("Partner")).asInteger(),
                      partners.fieldByName(QStringLiteral("Sifra")).asInteger())
                << s.what;
        }
    }
}

TEST_P(MasterDetailTest, WithoutAMasterRowTheDetailIsEmptyAndRefusesChanges)
{
    partners.open();
    contacts.open();
    ASSERT_EQ(contacts.recordCount(), 2);

    auto expectLocked = [&](const char *when) {
        EXPECT_TRUE(contacts.isEmpty()) << when;
        EXPECT_FALSE(contacts.canModify()) << when;
        try {
            contacts.append();
            ADD_FAILURE() << when << ": a contact was started without a partner";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("adsPartner"))) << e.message().toStdString();
        }
        EXPECT_EQ(contacts.state(), DatasetState::Browse) << when;
        EXPECT_THROW(contacts.edit(), DbError) << when;
    };

    partners.append(); // a partner not yet posted has no contacts
    expectLocked("master inserting");
    partners.cancel();
    EXPECT_EQ(contacts.recordCount(), 2);
    EXPECT_TRUE(contacts.canModify());

    partners.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("nema takvog"), false}});
    partners.setFiltered(true);
    expectLocked("master empty");
    partners.setFiltered(false);

    partners.close();
    expectLocked("master closed");
    partners.open();
    EXPECT_EQ(contacts.recordCount(), 2);

    // Once posted, the new partner takes contacts.
    partners.append();
    partners.fieldByName(QStringLiteral("Sifra")).setValue(9);
    partners.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Novi"));
    partners.post();
    EXPECT_TRUE(contacts.isEmpty());
    EXPECT_TRUE(contacts.canModify());
    contacts.append();
    EXPECT_EQ(contacts.fieldByName(QStringLiteral("Partner")).asInteger(), 9);
    contacts.cancel();

    // A detail opened while its master has no row still knows its fields.
    contacts.close();
    partners.append();
    contacts.open();
    EXPECT_TRUE(contacts.isEmpty());
    EXPECT_NE(contacts.findField(QStringLiteral("KontaktOsoba")), nullptr);
    partners.cancel();
}

TEST_P(MasterDetailTest, ANewDetailRowBelongsToTheMastersRow)
{
    partners.open();
    contacts.open();
    ASSERT_TRUE(partners.locate(QStringLiteral("Sifra"), 2));
    contacts.append();
    EXPECT_EQ(contacts.fieldByName(QStringLiteral("Partner")).asInteger(), 2);
    EXPECT_TRUE(contacts.fieldByName(QStringLiteral("Partner")).isModified());
    contacts.fieldByName(QStringLiteral("RBr")).setValue(QStringLiteral("1"));
    contacts.fieldByName(QStringLiteral("KontaktOsoba")).setValue(QStringLiteral("Žika O'Brien"));
    contacts.post();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KontaktOsoba FROM _PartnerKontakt WHERE Partner = 2")).toString(),
              QStringLiteral("Žika O'Brien"));
    EXPECT_EQ(names(), QStringList({QStringLiteral("Žika O'Brien")}));

    // The narrowed statement keeps the base table, so a delete reaches it.
    contacts.deleteRecord();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt WHERE Partner = 2")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt")).toInt(), 4);
}

TEST_P(MasterDetailTest, TwoLinkFieldsOfAReceiptAndItsItems)
{
    exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv) VALUES (1, 'Čaj'), (2, 'Kafa')"));
    exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj) VALUES (1, 1), (1, 2), (2, 1)"));
    exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina) VALUES "
                        "(1, 1, 1, 1, 5), (1, 2, 1, 2, 7), (2, 1, 1, 1, 9), (2, 1, 2, 2, 11)"));
    Dataset receipts(QStringLiteral("adsKalkul"));
    receipts.setConnection(&conn());
    receipts.setCommandText(QStringLiteral("select * from _Kalkul"));
    receipts.setIndexFieldNames(QStringLiteral("Oznaka;Broj"));
    // Items with the article's name, as the item grid shows them.
    Dataset items(QStringLiteral("adsKalkulStav"));
    items.setConnection(&conn());
    items.setCommandText(QStringLiteral("SELECT _KalkulStav.*, _Artikli.Naziv AS NazivArtikla FROM _KalkulStav "
                                        "INNER JOIN _Artikli ON _KalkulStav.SifArt = _Artikli.Sifra"));
    items.setBaseTable(QStringLiteral("_KalkulStav"));
    items.setIndexFieldNames(QStringLiteral("Rbr"));
    items.setMaster(&receipts, {{QStringLiteral("Oznaka"), QStringLiteral("Oznaka")}, {QStringLiteral("Broj"), QStringLiteral("Broj")}});
    receipts.open();
    items.open();
    auto quantities = [&] {
        QStringList q;
        for (items.first(); !items.eof(); items.next())
            q << items.fieldByName(QStringLiteral("NazivArtikla")).asString() + QLatin1Char(' ')
                     + items.fieldByName(QStringLiteral("Kolicina")).asString();
        return q;
    };
    EXPECT_EQ(quantities(), QStringList({QStringLiteral("Čaj 5,00")}));
    receipts.last(); // 2/1: only both fields together pick its items
    EXPECT_EQ(quantities(), QStringList({QStringLiteral("Čaj 9,00"), QStringLiteral("Kafa 11,00")}));
    EXPECT_EQ(items.fieldByName(QStringLiteral("Kolicina")).dataType(), FieldType::Decimal);

    items.append();
    EXPECT_EQ(items.fieldByName(QStringLiteral("Oznaka")).asInteger(), 2);
    EXPECT_EQ(items.fieldByName(QStringLiteral("Broj")).asInteger(), 1);
    items.fieldByName(QStringLiteral("Rbr")).setValue(3);
    items.fieldByName(QStringLiteral("SifArt")).setValue(2);
    items.post();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _KalkulStav WHERE Oznaka = 2 AND Broj = 1")).toInt(), 3);
}

TEST_P(MasterDetailTest, LinkToAFieldTheMasterLacksIsAnErrorNamingIt)
{
    contacts.setMaster(&partners, {{QStringLiteral("Partner"), QStringLiteral("Sifraa")}});
    partners.open();
    try {
        contacts.open();
        FAIL() << "a link to a missing field was opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("Sifraa"))) << e.message().toStdString();
    }
    EXPECT_THROW(contacts.setMaster(&contacts, ByPartner), DbError);
    // A chain that comes back to the detail would follow itself for ever.
    EXPECT_THROW(partners.setMaster(&contacts, {{QStringLiteral("Sifra"), QStringLiteral("Partner")}}), DbError);
}

// Holding an arrow key: many moves with the event loop turning between them.
TEST_P(MasterDetailTest, ReadsOncePerMasterRowTheCursorRestsOn)
{
    {
        Transaction tx(conn());
        for (int i = 5; i <= 1000; ++i) {
            exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (:s, :n)"),
                 {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Partner %1").arg(i)}});
            exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES (:s, '1', :n)"),
                 {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Kontakt %1").arg(i)}});
        }
        tx.commit();
    }
    // Long enough that a loaded machine does not pause between two moves for as long.
    contacts.setMasterDelay(1000);
    partners.open();
    contacts.open();
    ASSERT_EQ(contacts.reads, 1);
    QSignalSpy resets(&contacts, &Dataset::dataReset);

    for (int i = 1; i < 1000; ++i) {
        partners.next();
        QCoreApplication::processEvents();
        // What a grid paints from never reads.
        (void)contacts.loadedRecordCount();
    }
    EXPECT_EQ(contacts.reads, 1) << "read while the cursor was still moving";
    EXPECT_EQ(resets.count(), 0);
    ASSERT_TRUE(waitFor([&] { return contacts.reads == 2; }, 5000)) << "never read after the cursor rested";
    EXPECT_EQ(resets.count(), 1);
    QTest::qWait(1200);
    EXPECT_EQ(contacts.reads, 2);
    EXPECT_EQ(contacts.loadedRecordCount(), 1);
    EXPECT_EQ(names(), QStringList({QStringLiteral("Kontakt 1000")}));

    // Code that reads straight after a move gets the new row's contacts at once.
    partners.prior();
    EXPECT_EQ(contacts.fieldByName(QStringLiteral("KontaktOsoba")).asString(), QStringLiteral("Kontakt 999"));
    EXPECT_EQ(contacts.reads, 3);
    partners.setRecNo(3);
    EXPECT_EQ(contacts.recordCount(), 1);
    EXPECT_EQ(contacts.reads, 4);
    // Away and back before resting on the row already shown: the timers find nothing to read.
    partners.next();
    QCoreApplication::processEvents();
    partners.prior();
    QTest::qWait(1200);
    EXPECT_EQ(contacts.reads, 4);
    EXPECT_EQ(contacts.fieldByName(QStringLiteral("KontaktOsoba")).asString(), QStringLiteral("Ceca"));
}

TEST_P(MasterDetailTest, AReadThatFailsWhileResting)
{
    contacts.setMasterDelay(50);
    partners.open();
    contacts.open();
    contacts.serverGone = true;
    partners.last();
    // The failure inside the event loop escapes nowhere; nothing of the old row stays on show.
    ASSERT_TRUE(waitFor([&] { return contacts.reads == 2; }, 3000));
    EXPECT_EQ(contacts.loadedRecordCount(), 0);
    // Code that then uses the detail is told, rather than shown an empty list.
    try {
        (void)contacts.recordCount();
        FAIL() << "a failed read looked like a partner without contacts";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConnectionLost);
    }
    contacts.serverGone = false;
    EXPECT_EQ(names(), QStringList({QStringLiteral("Đura")}));
}

// A dataset narrowed to column values by code (one partner's contacts for a
// chooser): every read keeps to them, a value is bound whatever it holds, a new
// row starts with them, and a master's link narrows on top.
TEST_P(MasterDetailTest, ConditionsNarrowEveryReadAndStartNewRows)
{
    exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES (2, '1', 'O''Hara')"));
    Dataset one(QStringLiteral("adsJedanPartner"));
    one.setConnection(&conn());
    one.setCommandText(QStringLiteral("select * from _PartnerKontakt"));
    one.setIndexFieldNames(QStringLiteral("Partner;RBr"));
    auto shown = [&](Dataset &ds) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName(QStringLiteral("KontaktOsoba")).asString().trimmed();
        return out;
    };
    const struct {
        QList<ColumnEquals> conditions;
        QStringList names;
    } cases[] = {
        {{{QStringLiteral("Partner"), 1}}, {QStringLiteral("Ana"), QStringLiteral("Bora")}},
        {{{QStringLiteral("KontaktOsoba"), QStringLiteral("O'Hara")}}, {QStringLiteral("O'Hara")}},
        {{{QStringLiteral("Partner"), 1}, {QStringLiteral("KontaktOsoba"), QStringLiteral("Bora")}}, {QStringLiteral("Bora")}},
        {{{QStringLiteral("Partner"), QVariant()}}, {}},
        {{}, {QStringLiteral("Ana"), QStringLiteral("Bora"), QStringLiteral("O'Hara"), QStringLiteral("Ceca"), QStringLiteral("Đura")}},
    };
    for (const auto &c : cases) {
        one.close();
        one.setConditions(c.conditions);
        one.open();
        EXPECT_EQ(shown(one), c.names);
    }
    // A new row of partner 3's list belongs to partner 3, and a requery keeps to it.
    one.close();
    one.setConditions({{QStringLiteral("Partner"), 3}});
    one.open();
    one.append();
    EXPECT_EQ(one.fieldByName(QStringLiteral("Partner")).asInteger(), 3);
    one.fieldByName(QStringLiteral("RBr")).setValue(QStringLiteral("2"));
    one.fieldByName(QStringLiteral("KontaktOsoba")).setValue(QStringLiteral("Nova"));
    one.post();
    exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES (1, '3', 'Tuđa')"));
    one.requery();
    EXPECT_EQ(shown(one), (QStringList{QStringLiteral("Ceca"), QStringLiteral("Nova")}));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Partner FROM _PartnerKontakt WHERE KontaktOsoba = 'Nova'")).toInt(), 3);

    // Under a master: the link and the conditions both hold.
    partners.open();
    contacts.setConditions({{QStringLiteral("KontaktOsoba"), QStringLiteral("Nova")}});
    contacts.open();
    EXPECT_EQ(names(), QStringList());
    ASSERT_TRUE(partners.locate(QStringLiteral("Sifra"), 3));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Nova")});
}

// A row written by another program keeps its fixed-text key without the blanks
// the column would pad it to; it is still the row that is deleted.
TEST_P(MasterDetailTest, ARowIsDeletedByTheKeyItHasInTheDatabase)
{
    contacts.clearMaster();
    contacts.open();
    ASSERT_TRUE(contacts.locate(QStringLiteral("KontaktOsoba"), QStringLiteral("Bora")));
    contacts.deleteRecord();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt WHERE Partner = 1")).toInt(), 1);
    contacts.requery();
    EXPECT_FALSE(contacts.locate(QStringLiteral("KontaktOsoba"), QStringLiteral("Bora")));
}

VENDROLIS_BOTH_ENGINES(MasterDetailTest);

} // namespace
