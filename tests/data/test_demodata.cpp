// The demo company on both engines: what a new user first looks at must hold
// together the way real books do.
#include "common/TestDatabase.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "data/DemoData.h"
#include "data/InvoiceRule.h"
#include "data/Schema.h"

#include <QDate>
#include <QSet>
#include <map>
#include <tuple>

namespace {

// This is the fixed day the demo company is built for. Documents and payments are checked to fall
// strictly before it, and the monthly rates are checked up to and including it.
const QDate DemoToday(2026, 12, 1);

// The fixture is parameterised by engine. Before each test, SetUp builds the demo company on
// conn(), so every test reads the same fresh data.
class DemoDataTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base setup failed fatally or skipped the test, the demo is not built on a
        // connection that may not be usable.
        if (HasFatalFailure() || IsSkipped())
            return;
        createDemoCompany(conn());
    }

    // Expressions get their type by name, as the engines cannot tell it.
    RowStore rows(const QString &sql, const QVariantMap &params = {}, const QHash<QString, TypeInfo> &types = {})
    {
        RowStore rs;
        // The rows land in rs through the pointer. The type map reaches exec by pointer too, and
        // an empty map is passed when no expression needs a type.
        conn().exec(sql, params, &rs, &types);
        return rs;
    }
    // This returns the first value of the statement as an int, and every count(*) check below goes
    // through it.
    int count(const QString &sql, const QVariantMap &params = {}) { return conn().scalar(sql, params).toInt(); }
};

// The column is looked up by name and a std::logic_error is thrown if it is absent, so a
// misspelled column stops the test loudly instead of reading index -1.
int col(const RowStore &rs, const char *name)
{
    const int i = rs.indexOf(QLatin1String(name));
    if (i < 0)
        throw std::logic_error(std::string("no column ") + name);
    return i;
}

// Every table the demo fills, row by row in key order, as text.
QString dump(Connection &c)
{
    // Each listed table is dumped with its rows sorted by the schema's primary key. Two builds
    // therefore compare equal whatever order the engine returns rows in.
    static const char *const tables[] = {"_regi", "_Poslovi", "_Region1", "_Region2", "_Region3", "_Grupa1",
                                         "_Grupa2", "_Grupa3", "_Grupa4", "_Magacin", "_Radnici", "_VrDok",
                                         "_Tarife", "_TarifeDatum", "_Valuta", "_ValutaDatum", "_Partner",
                                         "_PartnerKontakt", "_Artikli", "_Kalkul", "_KalkulStav", "_Fakt",
                                         "_FaktStav", "_FaktUplate", "_IEImenik"};
    QString out;
    for (const char *t : tables) {
        const QString table = QLatin1String(t);
        RowStore rs;
        // The ORDER BY list is the table's primary key columns joined with commas, taken from the
        // connection's schema.
        c.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, c.schema().primaryKey(table).join(QStringLiteral(", "))),
               {}, &rs);
        out += table + QLatin1Char('\n');
        for (int r = 0; r < rs.rowCount(); ++r) {
            // Every kept cell ends with '|', so an empty cell still leaves a mark and neighbouring
            // cells cannot run together.
            for (int k = 0; k < rs.columnCount(); ++k)
                // A row's version tells one write from another, not what the row holds.
                if (rs.info(k).name.compare(QLatin1String("RowVer"), Qt::CaseInsensitive) != 0)
                    out += rs.text(r, k) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// Each case bounds a count(*) between min and max, inclusive. A range of 0 to 0 states that a rule
// holds for every row, and a range like 2 to 2 fixes an exact count.
TEST_P(DemoDataTest, HasTheSizeOfASmallTradingCompany)
{
    struct Case {
        const char *sql;
        int min, max;
    };
    const Case cases[] = {
        {"SELECT count(*) FROM _Partner", 35, 45},
        {"SELECT count(*) FROM _PartnerKontakt", 40, 120},
        {"SELECT count(*) FROM _Artikli", 55, 65},
        {"SELECT count(*) FROM _Artikli WHERE Posao = 2", 10, 40},
        {"SELECT count(*) FROM _Kalkul", 25, 35},
        {"SELECT count(*) FROM _Kalkul WHERE Oznaka = 3", 1, 6},
        {"SELECT count(*) FROM _KalkulStav", 50, 240},
        {"SELECT count(*) FROM _Fakt", 45, 55},
        {"SELECT count(*) FROM _Fakt WHERE Oznaka = 4", 1, 8},
        {"SELECT count(*) FROM _Fakt WHERE TipPosla = 2", 3, 40},
        {"SELECT count(*) FROM _FaktStav", 45, 300},
        {"SELECT count(*) FROM _IEImenik", 10, 15},
        {"SELECT count(*) FROM _Poslovi", 2, 2},
        {"SELECT count(*) FROM _Region1", 3, 10},
        {"SELECT count(*) FROM _Region2", 3, 15},
        {"SELECT count(*) FROM _Region3", 3, 10},
        {"SELECT count(*) FROM _Grupa1", 3, 10},
        {"SELECT count(*) FROM _Grupa2", 3, 12},
        {"SELECT count(*) FROM _Grupa3", 3, 10},
        {"SELECT count(*) FROM _Grupa4", 3, 3},
        {"SELECT count(*) FROM _Magacin", 3, 5},
        {"SELECT count(*) FROM _Radnici", 4, 5},
        {"SELECT count(*) FROM _VrDok", 4, 4},
        {"SELECT count(*) FROM _Tarife", 3, 3},
        {"SELECT count(*) FROM _TarifeDatum", 5, 5},
        {"SELECT count(*) FROM _Valuta", 4, 4},
        // Every partner has one to three contacts.
        {"SELECT count(*) FROM _Partner p WHERE (SELECT count(*) FROM _PartnerKontakt k WHERE k.Partner = p.Sifra) NOT BETWEEN 1 AND 3", 0, 0},
        {"SELECT count(*) FROM _Fakt f WHERE (SELECT count(*) FROM _FaktStav s WHERE s.Oznaka = f.Oznaka AND s.Broj = f.Broj) NOT BETWEEN 1 AND 6", 0, 0},
        {"SELECT count(*) FROM _Kalkul f WHERE (SELECT count(*) FROM _KalkulStav s WHERE s.Oznaka = f.Oznaka AND s.Broj = f.Broj) NOT BETWEEN 2 AND 8", 0, 0},
        // Codes the rows refer to exist.
        {"SELECT count(*) FROM _Partner WHERE Region1 NOT IN (SELECT Sifra FROM _Region1) OR Region2 NOT IN (SELECT Sifra FROM _Region2) "
         "OR Region3 NOT IN (SELECT Sifra FROM _Region3)", 0, 0},
        {"SELECT count(*) FROM _Artikli WHERE Grupa1 NOT IN (SELECT Sifra FROM _Grupa1) OR Grupa2 NOT IN (SELECT Sifra FROM _Grupa2) "
         "OR Grupa3 NOT IN (SELECT Sifra FROM _Grupa3) OR Grupa4 NOT IN (SELECT Sifra FROM _Grupa4)", 0, 0},
        // Document contacts are the partner's own.
        {"SELECT count(*) FROM _Kalkul d WHERE NOT EXISTS (SELECT 1 FROM _PartnerKontakt k WHERE k.Partner = d.Partner "
         "AND k.KontaktOsoba = d.KontaktOsoba AND k.Odeljenje = d.Odeljenje)", 0, 0},
        {"SELECT count(*) FROM _Fakt d WHERE NOT EXISTS (SELECT 1 FROM _PartnerKontakt k WHERE k.Partner = d.Partner "
         "AND k.KontaktOsoba = d.KontaktOsoba AND k.Odeljenje = d.Odeljenje)", 0, 0},
        // A receipt item's article belongs to the receipt's business line.
        {"SELECT count(*) FROM _KalkulStav s JOIN _Kalkul k ON k.Oznaka = s.Oznaka AND k.Broj = s.Broj "
         "JOIN _Artikli a ON a.Sifra = s.SifArt WHERE a.Posao <> k.TipPosla", 0, 0},
        {"SELECT count(*) FROM _Partner WHERE length(Pib) <> 9", 0, 0},
        {"SELECT count(*) FROM _regi WHERE Sifra = 1 AND regMesto = 'Novi Sad' AND regPTT = '21000' AND regPib IS NOT NULL", 1, 1},
    };
    // The statement goes into both failure messages so a failing bound names its query.
    for (const Case &c : cases) {
        const int n = count(QLatin1String(c.sql));
        EXPECT_GE(n, c.min) << c.sql;
        EXPECT_LE(n, c.max) << c.sql;
    }
}

// Receipts must lie from the start of the period up to, but not on, the demo date. Their supplier
// invoice date must not be after the receipt date, and their due date must not be before the
// invoice date. Sales invoices need a due date strictly after their own date.
TEST_P(DemoDataTest, DocumentDatesLieInTheFourteenMonthsBeforeTheDemoDate)
{
    const QVariantMap p = {{QStringLiteral("from"), QDate(2025, 9, 1)}, {QStringLiteral("today"), DemoToday}};
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM _Kalkul WHERE DatKalkul < :from OR DatKalkul >= :today "
                                   "OR DatFakture > DatKalkul OR DatValute < DatFakture"), p), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM _Fakt WHERE DatFakture < :from OR DatFakture >= :today "
                                   "OR DatValute <= DatFakture"), p), 0);
    // An expiry must come strictly after its receipt's date. A NULL RokTrajanja makes the
    // comparison unknown, so a lot that never expires is not counted here.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM _KalkulStav s JOIN _Kalkul k ON k.Oznaka = s.Oznaka AND k.Broj = s.Broj "
                                   "WHERE s.RokTrajanja <= k.DatKalkul")), 0);
    // Spread over the period, not bunched up in a few weeks.
    EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM _Kalkul WHERE DatKalkul < :mid"), {{QStringLiteral("mid"), QDate(2026, 4, 1)}}), 8);
    // At least 12 invoices must fall in the final months before the demo date, so sales are not
    // all early in the period.
    EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM _Fakt WHERE DatFakture >= :mid"), {{QStringLiteral("mid"), QDate(2026, 6, 1)}}), 12);
}

// Every receipt item (lot) is mapped by its type, number and item number. Every invoice item then
// finds the lot it cites through KalkOznaka, KalkBroj and KalkRbr and adds its quantity to that
// lot's issued total. Finally, no lot may be issued beyond what it received.
TEST_P(DemoDataTest, InvoiceItemsDrawFromEarlierLotsAndNeverOverIssue)
{
    // Columns 0 to 3 are read by position, which the SELECT order fixes, and the rest by name
    // through col.
    const RowStore lots = rows(QStringLiteral(
        "SELECT s.Oznaka, s.Broj, s.Rbr, s.SifArt, s.Kolicina, k.DatKalkul, k.TipPosla, k.Magacin "
        "FROM _KalkulStav s JOIN _Kalkul k ON k.Oznaka = s.Oznaka AND k.Broj = s.Broj"));
    struct LotInfo {
        qint64 article;
        Decimal quantity;
        QDate received;
        qint64 line;
        // Issued starts at zero with two places, the scale of the quantities it is compared with.
        Decimal issued{0, 2};
    };
    // A std::map keeps the lots in key order, so the failure messages below come out sorted.
    std::map<std::tuple<qint64, qint64, qint64>, LotInfo> byKey;
    for (int r = 0; r < lots.rowCount(); ++r)
        byKey[{lots.integer(r, 0), lots.integer(r, 1), lots.integer(r, 2)}] =
            LotInfo{lots.integer(r, 3), lots.decimal(r, col(lots, "Kolicina")), lots.date(r, col(lots, "DatKalkul")),
                    lots.integer(r, col(lots, "TipPosla"))};

    const RowStore items = rows(QStringLiteral(
        "SELECT s.KalkOznaka, s.KalkBroj, s.KalkRbr, s.SifArt, s.Kolicina, f.DatFakture, f.TipPosla, s.Oznaka, s.Broj "
        "FROM _FaktStav s JOIN _Fakt f ON f.Oznaka = s.Oznaka AND f.Broj = s.Broj"));
    // The test stops if there are no invoice items, since every check below would then pass
    // without testing anything.
    ASSERT_GT(items.rowCount(), 0);
    for (int r = 0; r < items.rowCount(); ++r) {
        const QString where = QStringLiteral("invoice %1/%2").arg(items.text(r, 7), items.text(r, 8));
        auto it = byKey.find({items.integer(r, 0), items.integer(r, 1), items.integer(r, 2)});
        // An item citing a lot that does not exist ends the test, because the lines after this one
        // dereference the iterator.
        ASSERT_NE(it, byKey.end()) << where.toStdString();
        LotInfo &lot = it->second;
        EXPECT_EQ(items.integer(r, 3), lot.article) << where.toStdString();
        EXPECT_EQ(items.integer(r, col(items, "TipPosla")), lot.line) << where.toStdString();
        // The comparison is strict, so an invoice may not draw from a lot received on the
        // invoice's own day.
        EXPECT_LT(lot.received, items.date(r, col(items, "DatFakture"))) << where.toStdString();
        const Decimal q = items.decimal(r, col(items, "Kolicina"));
        EXPECT_GT(q, Decimal(0, 2)) << where.toStdString();
        lot.issued = lot.issued + q;
    }
    // This counts the lots any invoice drew from at all.
    int drawn = 0;
    for (const auto &[key, lot] : byKey) {
        EXPECT_LE(lot.issued, lot.quantity) << "lot " << std::get<0>(key) << "/" << std::get<1>(key) << "/" << std::get<2>(key)
                                            << " issued " << lot.issued.toString().toStdString() << " of "
                                            << lot.quantity.toString().toStdString();
        drawn += lot.issued.isZero() ? 0 : 1;
    }
    // Invoices spread over many lots rather than one.
    EXPECT_GE(drawn, 20);
}

// For every receipt item, the selling price must equal the invoice price less the rebate, plus
// costs and margin. When the receipt has a currency, the invoice price must equal the foreign
// price times the rate in force on the receipt's invoice date, at two places.
TEST_P(DemoDataTest, ReceiptPricesAddUpAndForeignPricesFollowTheRate)
{
    // The subquery picks the newest _ValutaDatum row for the receipt's currency dated on or before
    // DatFakture. It yields NULL when there is none. The type map reads its result as a
    // three-place decimal.
    const RowStore rs = rows(QStringLiteral(
        "SELECT s.Oznaka, s.Broj, s.Rbr, s.Kolicina, s.DevCena, s.FaktCena, s.Rabat, s.ZavTros, s.Marza, s.ProdCena, "
        "k.SifDev, (SELECT v.Iznos FROM _ValutaDatum v WHERE v.SifDev = k.SifDev AND v.VaziOd <= k.DatFakture "
        "ORDER BY v.VaziOd DESC LIMIT 1) AS Kurs "
        "FROM _KalkulStav s JOIN _Kalkul k ON k.Oznaka = s.Oznaka AND k.Broj = s.Broj"),
        {}, {{QStringLiteral("Kurs"), TypeInfo{FieldType::Decimal, 0, 3}}});
    ASSERT_GT(rs.rowCount(), 0);
    int foreign = 0;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const std::string where = QStringLiteral("lot %1/%2/%3").arg(rs.text(r, 0), rs.text(r, 1), rs.text(r, 2)).toStdString();
        const Decimal fakt = rs.decimal(r, col(rs, "FaktCena")), rabat = rs.decimal(r, col(rs, "Rabat")),
                      zav = rs.decimal(r, col(rs, "ZavTros")), marza = rs.decimal(r, col(rs, "Marza")),
                      prod = rs.decimal(r, col(rs, "ProdCena")), dev = rs.decimal(r, col(rs, "DevCena"));
        // Decimal equality is exact, so a single cent off in any part fails.
        EXPECT_EQ(prod, fakt - rabat + zav + marza) << where;
        EXPECT_GT(rs.decimal(r, col(rs, "Kolicina")), Decimal(0, 2)) << where;
        EXPECT_GT(fakt, Decimal(0, 2)) << where;
        EXPECT_GE(marza, Decimal(0, 2)) << where;
        EXPECT_LT(rabat, fakt) << where;
        // A receipt with no currency must have a zero foreign price and gets no rate check.
        if (rs.isNull(r, col(rs, "SifDev"))) {
            EXPECT_TRUE(dev.isZero()) << where;
            continue;
        }
        ++foreign;
        // This is an ASSERT because the lines after it read the rate.
        ASSERT_FALSE(rs.isNull(r, col(rs, "Kurs"))) << where << ": no rate on the invoice date";
        const Decimal rate = rs.decimal(r, col(rs, "Kurs"));
        EXPECT_GT(dev, Decimal(0, 2)) << where;
        // For example, 0.68 at a rate of 117.500 is exactly 79.90000, so FaktCena would have to be
        // 79.90.
        EXPECT_EQ(fakt, (dev * rate).rescaled(2)) << where;
    }
    // At least one foreign receipt has to exist, so the rate branch really runs.
    EXPECT_GT(foreign, 0);
}

TEST_P(DemoDataTest, InvoiceItemsCarryTheTariffRateOfTheDayAndTheHouseDiscount)
{
    // One query counts the invoice items that break any of five rules. An item's tariff must be
    // its article's, and its house discount must be its partner's. The rebate must not be negative
    // and the price must be positive. The VAT rate must be the item's tariff rate in force on the
    // invoice date. COALESCE turns a missing tariff rate into -1 so the row is counted, since
    // comparing with NULL would let it escape.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM _FaktStav s JOIN _Fakt f ON f.Oznaka = s.Oznaka AND f.Broj = s.Broj "
                  "JOIN _Artikli a ON a.Sifra = s.SifArt JOIN _Partner p ON p.Sifra = f.Partner "
                  "WHERE s.Tarifa <> a.Tarifa OR s.HRabat <> p.HRabat OR s.Rabat < 0 OR s.Cena <= 0 "
                  "OR s.ProcPDV <> COALESCE((SELECT d.Procenat FROM _TarifeDatum d WHERE d.Sifra = s.Tarifa "
                  "AND d.VaziOd <= f.DatFakture ORDER BY d.VaziOd DESC LIMIT 1), -1)")),
              0);
    // All three rates appear, and the house discounts are the ones the firm gives.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT ProcPDV) FROM _FaktStav")), 3);
    // Partners' house discounts may only take these four values.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM _Partner WHERE HRabat NOT IN (0, 2, 5, 10)")), 0);
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM _FaktStav WHERE HRabat > 0")), 0);
}

// Each invoice's printed total is rebuilt with InvoiceItem::total, summed per type and number.
// Payments per invoice are then numbered, dated and summed and checked against that total.
TEST_P(DemoDataTest, PaymentsNeverExceedTheInvoice)
{
    const RowStore items = rows(QStringLiteral(
        "SELECT Oznaka, Broj, Kolicina, Cena, Rabat, HRabat, ProcPDV FROM _FaktStav"));
    std::map<std::pair<qint64, qint64>, Decimal> totals;
    // What each invoice prints, by the invoice rule.
    for (int r = 0; r < items.rowCount(); ++r) {
        const InvoiceItem item{items.decimal(r, col(items, "Cena")), items.decimal(r, col(items, "Kolicina")),
                               items.decimal(r, col(items, "Rabat")), items.decimal(r, col(items, "HRabat")),
                               items.decimal(r, col(items, "ProcPDV"))};
        Decimal &t = totals[{items.integer(r, 0), items.integer(r, 1)}];
        t = t + item.total();
    }

    // Payments are ordered by invoice and Rbr, so the per-invoice counter below meets them in
    // sequence.
    const RowStore pays = rows(QStringLiteral(
        "SELECT u.Oznaka, u.Broj, u.Rbr, u.Iznos, u.DatUpl, f.DatFakture, u.Opis FROM _FaktUplate u "
        "JOIN _Fakt f ON f.Oznaka = u.Oznaka AND f.Broj = u.Broj ORDER BY u.Oznaka, u.Broj, u.Rbr"));
    std::map<std::pair<qint64, qint64>, Decimal> paid;
    std::map<std::pair<qint64, qint64>, qint64> lastRbr;
    for (int r = 0; r < pays.rowCount(); ++r) {
        const std::pair<qint64, qint64> key{pays.integer(r, 0), pays.integer(r, 1)};
        const std::string where = QStringLiteral("payment %1/%2/%3").arg(pays.text(r, 0), pays.text(r, 1), pays.text(r, 2)).toStdString();
        // lastRbr starts at zero for each new invoice, so payments must be numbered 1, 2, 3
        // without gaps.
        EXPECT_EQ(pays.integer(r, col(pays, "Rbr")), ++lastRbr[key]) << where;
        const QDate day = pays.date(r, col(pays, "DatUpl"));
        // A payment has to fall strictly after its invoice's date and strictly before the demo
        // date.
        EXPECT_GT(day, pays.date(r, col(pays, "DatFakture"))) << where;
        EXPECT_LT(day, DemoToday) << where;
        EXPECT_GT(pays.decimal(r, col(pays, "Iznos")), Decimal(0, 2)) << where;
        EXPECT_TRUE(pays.text(r, col(pays, "Opis")).startsWith(QStringLiteral("Uplata po izvodu "))) << where;
        Decimal &p = paid[key];
        p = p + pays.decimal(r, col(pays, "Iznos"));
    }
    ASSERT_FALSE(paid.empty());
    int full = 0;
    for (const auto &[key, sum] : paid) {
        // A payment for an invoice that has no items fails here, since such an invoice has no
        // total.
        ASSERT_TRUE(totals.count(key));
        EXPECT_LE(lastRbr[key], 3);
        EXPECT_LE(sum, totals[key]) << "invoice " << key.first << "/" << key.second << " paid "
                                    << sum.toString().toStdString() << " of " << totals[key].toString().toStdString();
        // Only an exact match with the total counts as paid in full.
        full += sum == totals[key] ? 1 : 0;
    }
    EXPECT_GT(full, 0);
    // About two thirds of the invoices have been paid, some of them in part.
    const double share = double(paid.size()) / double(totals.size());
    // For example, 33 paid out of 50 invoices gives a share of 0.66, which falls within the
    // bounds.
    EXPECT_GT(share, 0.5);
    EXPECT_LT(share, 0.85);
    // At least one paid invoice must be only partly paid.
    EXPECT_LT(full, int(paid.size()));
}

// For each document table, rows come sorted by their group columns and then by the number. The
// number must restart at 1 in each new group and rise by one.
TEST_P(DemoDataTest, DocumentsAreNumberedWithoutGaps)
{
    struct Case {
        const char *sql; // rows ordered so that the number runs 1, 2, 3 within each group
        int groupColumns;
    };
    const Case cases[] = {
        {"SELECT Oznaka, Broj FROM _Kalkul ORDER BY Oznaka, Broj", 1},
        {"SELECT Oznaka, Broj FROM _Fakt ORDER BY Oznaka, Broj", 1},
        {"SELECT Oznaka, Broj, Rbr FROM _KalkulStav ORDER BY Oznaka, Broj, Rbr", 2},
        {"SELECT Oznaka, Broj, Rbr FROM _FaktStav ORDER BY Oznaka, Broj, Rbr", 2},
    };
    for (const Case &c : cases) {
        const RowStore rs = rows(QLatin1String(c.sql));
        QString group;
        qint64 expected = 0;
        for (int r = 0; r < rs.rowCount(); ++r) {
            // The group key is the text of the group columns, each followed by '/'.
            QString g;
            for (int k = 0; k < c.groupColumns; ++k)
                g += rs.text(r, k) + QLatin1Char('/');
            // For example, rows keyed 2/1, 2/2 and 4/1 give the groups "2/", "2/" and "4/", so the
            // expected numbers are 1, 2 and then 1 again.
            expected = g == group ? expected + 1 : 1;
            group = g;
            EXPECT_EQ(rs.integer(r, c.groupColumns), expected) << c.sql << " at " << g.toStdString();
        }
    }
    // The internal document number must be unique within each table. count(DISTINCT) skips NULLs,
    // so a NULL IntDok would also break the equality.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT IntDok) FROM _Kalkul")), count(QStringLiteral("SELECT count(*) FROM _Kalkul")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT IntDok) FROM _Fakt")), count(QStringLiteral("SELECT count(*) FROM _Fakt")));
}

// For each currency, every rate must lie inside its band and have a unit of 1, and the bank's NBS
// figure must be within 0.5 of Iznos. The first day of every month in the period must then carry a
// row.
TEST_P(DemoDataTest, EveryMonthOfThePeriodHasARateForEveryCurrency)
{
    struct Case {
        const char *code;
        double low, high;
    };
    const Case cases[] = {{"EUR", 110, 125}, {"USD", 98, 118}, {"CHF", 110, 130}, {"GBP", 125, 147}};
    for (const Case &c : cases) {
        const RowStore rs = rows(QStringLiteral("SELECT VaziOd, Iznos, JedMere, NBS FROM _ValutaDatum WHERE SifDev = :d ORDER BY VaziOd"),
                                 {{QStringLiteral("d"), QString::fromLatin1(c.code)}});
        QSet<QDate> months;
        for (int r = 0; r < rs.rowCount(); ++r) {
            const QDate d = rs.date(r, 0);
            // Exact VaziOd dates are kept, so only a row dated on the first of a month counts for
            // that month.
            months.insert(d);
            const double iznos = rs.real(r, 1);
            EXPECT_GT(iznos, c.low) << c.code << " " << d.toString(Qt::ISODate).toStdString();
            EXPECT_LT(iznos, c.high) << c.code << " " << d.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(rs.real(r, 2), 1.0) << c.code;
            EXPECT_NEAR(rs.real(r, 3), iznos, 0.5) << c.code;
        }
        // The loop steps a month at a time from the first of the starting month. Since the demo
        // date is itself the first of a month, its own month is checked last.
        for (QDate m(2025, 9, 1); m <= DemoToday; m = m.addMonths(1))
            EXPECT_TRUE(months.contains(m)) << c.code << " has no rate from " << m.toString(Qt::ISODate).toStdString();
    }
}

// Each text is bound as a parameter, must match exactly one row and must come back identical. The
// values include quotes and letters outside ASCII.
TEST_P(DemoDataTest, TextComesBackUnchanged)
{
    struct Case {
        const char *sql;
        const char *value;
    };
    const Case cases[] = {
        {"SELECT Naziv FROM _Partner WHERE Naziv = :v", "Kafana 'Kod Mike'"},
        {"SELECT Naziv FROM _Partner WHERE Naziv = :v", "Đerdap Import-Export d.o.o."},
        {"SELECT Naziv FROM _Artikli WHERE Naziv = :v", "Čaj 'Planinski' 20 kesica"},
        {"SELECT Naziv FROM _Tarife WHERE Naziv = :v", "Oslobođeno"},
        {"SELECT Naziv FROM _Valuta WHERE Naziv = :v", "Švajcarski franak"},
        {"SELECT Naziv FROM _Region1 WHERE Naziv = :v", "Južnobački"},
        {"SELECT Naziv FROM _VrDok WHERE Naziv = :v", "Avansna faktura"},
        {"SELECT Prezime FROM _IEImenik WHERE Prezime = :v", "ĐURIĆ"},
        {"SELECT regName FROM _regi WHERE regName = :v", "Vendrolis Trgovina d.o.o."},
    };
    for (const Case &c : cases) {
        // The values are decoded as UTF-8 because the literals hold non-ASCII letters. The
        // statements are plain ASCII and go through QLatin1String.
        const QString value = QString::fromUtf8(c.value);
        const RowStore rs = rows(QLatin1String(c.sql), {{QStringLiteral("v"), value}});
        // This is an ASSERT because the next line reads row 0.
        ASSERT_EQ(rs.rowCount(), 1) << c.value;
        EXPECT_EQ(rs.text(0, 0), value) << c.value;
    }
    // CHAR(10) names fit; PostgreSQL pads them, so compare trimmed.
    const RowStore wh = rows(QStringLiteral("SELECT Naziv FROM _Magacin ORDER BY Sifra"));
    ASSERT_GE(wh.rowCount(), 3);
    EXPECT_EQ(wh.text(0, 0).trimmed(), QStringLiteral("Centralni"));
}

// A second demo company is built on a fresh database of the same engine and the two full dumps are
// compared. The size floor keeps two empty or truncated dumps from passing as equal.
TEST_P(DemoDataTest, BuildsTheSameCompanyEveryTime)
{
    TestDatabase second(GetParam());
    createDemoCompany(second.connection());
    const QString a = dump(conn()), b = dump(second.connection());
    EXPECT_GT(a.size(), 20000);
    // EXPECT_TRUE rather than EXPECT_EQ keeps the two large dumps out of the failure output.
    EXPECT_TRUE(a == b) << "the two demo companies differ";
}

// The database is seeded so the demo build throws part-way. Afterwards the test expects the state
// the fresh database had: no partners, one _Poslovi row and the original firm name in _regi. It
// also expects no transaction left open.
TEST_P(DemoDataTest, AFailureHalfWayLeavesNothingBehind)
{
    TestDatabase other(GetParam());
    Connection &c = other.connection();
    // A phone book entry already in place makes the very last step fail.
    c.exec(QStringLiteral("INSERT INTO _IEImenik (Sifra, Ime) VALUES (1, 'X')"));
    // Only a DbError is accepted, and the checks below then show that the build's earlier inserts
    // did not remain.
    EXPECT_THROW(createDemoCompany(c), DbError);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM _Partner")).toInt(), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM _Poslovi")).toInt(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT regName FROM _regi WHERE Sifra = 1")).toString(), QStringLiteral("Moja firma d.o.o."));
    EXPECT_FALSE(c.inTransaction());
}

VENDROLIS_BOTH_ENGINES(DemoDataTest);

} // namespace
