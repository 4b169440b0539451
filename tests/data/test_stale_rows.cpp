// Two desktops on one database: a screen whose row another desktop changed or
// deleted since it was read never overwrites or deletes blindly. It is told so
// in Serbian, nothing is written, and it shows the row as it is now.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Procedures.h"

#include <functional>

namespace {

class StaleRows : public TwoDesktops {
protected:
    // Desktop A's invoice list, on its own connection (conn()).
    void openInvoices(StoredProc &list)
    {
        list.setConnection(&conn());
        list.setProcedureName(QStringLiteral("FaktLista"));
        list.setParameter(QStringLiteral("@TipPosla"), 1);
        list.setBaseTable(QStringLiteral("_Fakt"));
        list.open();
    }
    void openPartners(Dataset &ds)
    {
        ds.setConnection(&conn());
        ds.setCommandText(QStringLiteral("select * from _Partner"));
        ds.setIndexFieldNames(QStringLiteral("Sifra"));
        ds.open();
    }
    QVariant partnerName(int code)
    {
        return conn().scalar(QStringLiteral("SELECT Naziv FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), code}});
    }
    // Expects `write` to be refused as stale, with the Serbian message.
    static void expectRefused(const std::function<void()> &write)
    {
        try {
            write();
            ADD_FAILURE() << "the stale write went through";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::RowChanged) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Podatak je u međuvremenu izmenio ili obrisao drugi korisnik."));
        }
    }
};

// What desktop B does to partner 2 after desktop A read it.
struct OtherDesktop {
    const char *name;
    std::vector<const char *> sql;
    bool rowRemains; // partner 2 is still there afterwards
    const char *nameAfter;
};

const OtherDesktop otherDesktops[] = {
    {"changes it", {"UPDATE _Partner SET Naziv = 'Promenio B' WHERE Sifra = 2"}, true, "Promenio B"},
    {"changes a column the screen does not write", {"UPDATE _Partner SET HRabat = 7 WHERE Sifra = 2"}, true, "Kupac O'Brien"},
    {"writes it unchanged", {"UPDATE _Partner SET Naziv = Naziv WHERE Sifra = 2"}, true, "Kupac O'Brien"},
    {"deletes it", {"DELETE FROM _FaktUplate", "DELETE FROM _FaktStav", "DELETE FROM _Fakt", "DELETE FROM _Partner WHERE Sifra = 2"},
     false, nullptr},
    // The same key, even the same values: still not the row A read.
    {"deletes it and adds it again the same",
     {"DELETE FROM _FaktUplate", "DELETE FROM _FaktStav", "DELETE FROM _Fakt", "DELETE FROM _Partner WHERE Sifra = 2",
      "INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa, HRabat) VALUES (2, 'Kupac O''Brien', 'Čačak', '200200200', 'Ulica 2', 2)"},
     true, "Kupac O'Brien"},
};

TEST_P(StaleRows, AnEditOfARowAnotherDesktopChangedOrDeletedIsRefusedAndShowsTheRowAsItIsNow)
{
    for (const OtherDesktop &b : otherDesktops) {
        SCOPED_TRACE(b.name);
        Dataset a;
        openPartners(a);
        const int before = a.recordCount();
        ASSERT_TRUE(a.locate(QStringLiteral("Sifra"), 2));
        for (const char *sql : b.sql)
            other.exec(QString::fromUtf8(sql));
        a.edit();
        a.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Promenio A"));
        expectRefused([&] { a.post(); });
        EXPECT_EQ(a.state(), DatasetState::Browse);
        EXPECT_EQ(partnerName(2), b.rowRemains ? QVariant(QString::fromUtf8(b.nameAfter)) : QVariant());
        // A's list shows the row as the database has it now.
        EXPECT_EQ(a.recordCount(), b.rowRemains ? before : before - 1);
        if (b.rowRemains) {
            ASSERT_TRUE(a.locate(QStringLiteral("Sifra"), 2));
            EXPECT_EQ(a.fieldByName(QStringLiteral("Naziv")).asString(), QString::fromUtf8(b.nameAfter));
            // Now it is the row A has read: A's change goes through.
            a.edit();
            a.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Promenio A"));
            a.post();
            EXPECT_EQ(partnerName(2), QVariant(QStringLiteral("Promenio A")));
        }
        // The next case starts from the fixture again.
        conn().exec(QStringLiteral("DELETE FROM _FaktUplate"));
        conn().exec(QStringLiteral("DELETE FROM _FaktStav"));
        conn().exec(QStringLiteral("DELETE FROM _Fakt"));
        conn().exec(QStringLiteral("DELETE FROM _Partner WHERE Sifra = 2"));
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa, HRabat) VALUES "
                                   "(2, 'Kupac O''Brien', 'Čačak', '200200200', 'Ulica 2', 2)"));
    }
}

TEST_P(StaleRows, ADeleteOfARowAnotherDesktopChangedOrDeletedIsRefused)
{
    for (const OtherDesktop &b : otherDesktops) {
        SCOPED_TRACE(b.name);
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (9, 'Kupac 9')"));
        Dataset a;
        openPartners(a);
        ASSERT_TRUE(a.locate(QStringLiteral("Sifra"), 9));
        for (const char *sql : b.sql) {
            QString s = QString::fromUtf8(sql);
            // The same story on partner 9, which has no documents.
            if (s.contains(QLatin1String("_Partner")))
                s.replace(QLatin1String("Sifra = 2"), QLatin1String("Sifra = 9")).replace(QLatin1String("VALUES (2,"), QLatin1String("VALUES (9,"));
            else
                continue;
            other.exec(s);
        }
        expectRefused([&] { a.deleteRecord(); });
        EXPECT_EQ(partnerName(9).isNull(), !b.rowRemains);
        EXPECT_EQ(a.locate(QStringLiteral("Sifra"), 9), b.rowRemains);
        conn().exec(QStringLiteral("DELETE FROM _Partner WHERE Sifra = 9"));
    }
}

TEST_P(StaleRows, AnInvoiceDeletedFromAStaleListNeverTakesTheNewInvoiceThatGotItsNumber)
{
    // A's list shows invoice 2/4. B deletes it and saves a new invoice, which takes
    // number 4 again, with an item of its own.
    StoredProc a;
    openInvoices(a);
    ASSERT_TRUE(a.locate(QStringLiteral("Oznaka;Broj"), QVariantList{2, 4}));
    other.exec(QStringLiteral("DELETE FROM _Fakt WHERE Oznaka = 2 AND Broj = 4"));
    other.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, TipPosla) "
                              "VALUES (2, 4, 2, 'B-nova', '2024-05-01', 1)"));
    other.exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, KalkOznaka, KalkBroj, KalkRbr) "
                              "VALUES (2, 4, 1, 1, 1, 50, 1, 2, 1)"));
    expectRefused([&] { a.deleteRecord(); });
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IntDok FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")), QVariant(QStringLiteral("B-nova")));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = 4")).toInt(), 1);
    // A sees B's invoice in its place, with its sums.
    ASSERT_TRUE(a.locate(QStringLiteral("Oznaka;Broj"), QVariantList{2, 4}));
    EXPECT_EQ(a.fieldByName(QStringLiteral("IntDok")).asString(), QStringLiteral("B-nova"));
    EXPECT_EQ(a.fieldByName(QStringLiteral("SumVrednost")).asDecimal().toString(), QStringLiteral("50.00"));
    // Deleting it now is deleting what A sees: it goes with its item.
    a.deleteRecord();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = 4")).toInt(), 0);
}

TEST_P(StaleRows, TwoDesktopsSavingTheSamePaymentTheLaterIsToldAndTheEarlierStays)
{
    auto openPayments = [&](Dataset &ds, Connection &c) {
        ds.setConnection(&c);
        ds.setCommandText(QStringLiteral("select * from _FaktUplate"));
        ds.setIndexFieldNames(QStringLiteral("Oznaka;Broj;Rbr"));
        ds.open();
        ASSERT_TRUE(ds.locate(QStringLiteral("Oznaka;Broj;Rbr"), QVariantList{2, 1, 1}));
        ds.edit();
    };
    Dataset a, b;
    openPayments(a, conn());
    openPayments(b, other);
    a.fieldByName(QStringLiteral("Iznos")).setValue(111);
    b.fieldByName(QStringLiteral("Iznos")).setValue(222);
    a.post();
    expectRefused([&] { b.post(); });
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CAST(Iznos AS INTEGER) FROM _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")).toInt(), 111);
    EXPECT_EQ(b.fieldByName(QStringLiteral("Iznos")).asInteger(), 111);
}

TEST_P(StaleRows, AScreensOwnWritesKeepItsRowCurrent)
{
    // Its inserts, its edits one after another and a write by a procedure it then
    // reads again: none is taken for another desktop's.
    Dataset a;
    openPartners(a);
    a.append();
    a.fieldByName(QStringLiteral("Sifra")).setValue(50);
    a.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Nov"));
    a.post();
    for (const char *name : {"Prvi put", "Drugi put"}) {
        a.edit();
        a.fieldByName(QStringLiteral("Naziv")).setValue(QString::fromUtf8(name));
        a.post();
        EXPECT_EQ(partnerName(50), QVariant(QString::fromUtf8(name)));
    }
    conn().exec(QStringLiteral("UPDATE _Partner SET Mesto = 'Niš' WHERE Sifra = 50"));
    a.refreshCurrent();
    a.edit();
    a.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Posle osvežavanja"));
    a.post();
    EXPECT_EQ(partnerName(50), QVariant(QStringLiteral("Posle osvežavanja")));
    a.deleteRecord();
    EXPECT_TRUE(partnerName(50).isNull());
}

VENDROLIS_BOTH_ENGINES(StaleRows);

} // namespace
