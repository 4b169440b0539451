// One invoice, one figure: for every invoice of the demo company and of a
// generated one full of awkward cases, every place that shows an invoice's
// amounts agrees with its print to the cent, on both engines: the item
// dialog's rule, the invoice screen's lists, the invoice lists and summaries,
// the payment reports and the article card. An invoice paid exactly what it
// prints owes 0,00.
#include "common/TestDatabase.h"
#include "data/Decimal.h"
#include "data/InvoiceRule.h"
#include "data/Invoices.h"
#include "data/Procedures.h"

#include <QDate>
#include <map>

namespace {

using Key = std::pair<qint64, qint64>; // Oznaka, Broj

// Formats an invoice key for failure messages, Oznaka then Broj, so {2, 7} prints as "2/7".
std::string at(const Key &k)
{
    return std::to_string(k.first) + "/" + std::to_string(k.second);
}

Decimal money(const char *text)
{
    // Dereferences the parse result unchecked; every caller in this file passes a fixed literal
    // such as "117.125" or "40".
    return *Decimal::parse(QString::fromLatin1(text), 2);
}

// A procedure's rows, read through the catalogue as the screens read them.
RowStore call(Connection &c, const char *name, const QVariantMap &params = {})
{
    StoredProc p;
    p.setConnection(&c);
    p.setProcedureName(QString::fromLatin1(name));
    // Parameter names go through exactly as the callers spell them, leading "@" included.
    for (auto it = params.begin(); it != params.end(); ++it)
        p.setParameter(it.key(), it.value());
    p.open();
    return p.store();
}

int col(const RowStore &rs, const char *name)
{
    const int i = rs.indexOf(QLatin1String(name));
    // A renamed or missing column fails the test here with its name, instead of reading at index
    // -1.
    if (i < 0)
        throw std::logic_error(std::string("no column ") + name);
    return i;
}

Decimal dec(const RowStore &rs, int r, const char *name)
{
    // A null amount counts as 0.00, so an empty rebate or VAT field compares as zero rather than
    // failing.
    return rs.isNull(r, col(rs, name)) ? Decimal(0, 2) : rs.decimal(r, col(rs, name));
}

// What an invoice prints: its rows' base, VAT and total, the VAT of each rate,
// and the three summary lines.
struct Printed {
    // Keyed by the row's Rbr, so the lists, reports and the article card can find a row by number
    // instead of by position.
    std::map<qint64, std::pair<Decimal, Decimal>> rows; // Rbr: base, total
    // Keyed by the rate rescaled to two places, so a rate read as 20 and one read as 20.00 land on
    // the same VAT line.
    std::map<Decimal, Decimal> vatByRate;
    Decimal base{0, 2}, vat{0, 2}, total{0, 2};
    // Partner and business line (TipPosla) of the invoice, used to group invoices for the customer
    // and payment summaries.
    qint64 partner = 0, line = 0;
};

// ------------------------------------------------------------------ the generated company
//
// Rates of VAT that change on an invoice's day (18 -> 20 and 8 -> 10 from
// 2024-03-15, 0 throughout); EUR rates the user typed, one of them new on that
// day; USD rates as the download writes them (the bank's only), a later row
// without any; lots bought in both currencies and in dinars; buyers with
// standing second rebates of 0, 2.5, 3.75 and 10 %; prices with odd cents,
// quantities in quarters, rebates of odd amounts. Payments: some invoices paid
// exactly their printed total at once or in two parts, some in part, some not.
class Generator {
public:
    // Keeps a reference only; the connection must outlive the generator.
    explicit Generator(Connection &c) : m_c(c) {}

    void build()
    {
        // Tariffs, rates, partners, articles, receipts and invoices are written in one
        // transaction; payments() runs after commit because it reads each invoice's print back
        // through sp_StampaFaktStav.
        Transaction t(m_c);
        exec("INSERT INTO _Poslovi (Sifra, Naziv) VALUES (2, 'Maloprodaja')");
        exec("INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Opšta'), (2, 'Posebna'), (3, 'Oslobođeno')");
        exec("INSERT INTO _TarifeDatum (Sifra, VaziOd, Procenat) VALUES (1, '2024-01-01', 18), (1, '2024-03-15', 20), "
             "(2, '2024-01-01', 8), (2, '2024-03-15', 10), (3, '2024-01-01', 0)");
        exec("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro'), ('USD', 'Dolar')");
        exec("INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere, NBS) VALUES "
             "('EUR', '2024-01-01', 117.125, 1, 117.2), ('EUR', '2024-03-15', 117.35, 1, NULL), "
             "('USD', '2024-01-01', NULL, 1, 108.25), ('USD', '2024-03-15', NULL, 1, 109.125), ('USD', '2024-04-01', NULL, 1, NULL)");
        // Partner 1 is the supplier on every receipt; invoices draw their buyer from partners 2 to
        // 5.
        exec("INSERT INTO _Partner (Sifra, Naziv, HRabat) VALUES (1, 'Dobavljač', 0), (2, 'Kupac bez rabata', 0), "
             "(3, 'Kupac 2,5', 2.5), (4, 'Kupac 3,75', 3.75), (5, 'Kupac 10', 10)");
        for (int a = 1; a <= 8; ++a)
            m_c.exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv, Tarifa, Posao, JedMere) VALUES (:s, :n, :t, :p, 'kom')"),
                     {{QStringLiteral("s"), a}, {QStringLiteral("n"), QStringLiteral("Artikal %1").arg(a)},
                      {QStringLiteral("t"), Tariffs[a - 1]}, {QStringLiteral("p"), a <= 6 ? 1 : 2}});
        // Receipts: 1/1 in EUR (bought at 117.125), 1/2 in USD on the day its rate changed
        // (109.125, the bank's), 1/3 in dinars; a lot of every article in each.
        struct Receipt {
            int broj;
            const char *date, *currency;
            const char *rate; // what the lots' foreign prices are converted at
        } receipts[] = {{1, "2024-02-01", "EUR", "117.125"}, {2, "2024-03-15", "USD", "109.125"}, {3, "2024-02-10", nullptr, nullptr}};
        for (const Receipt &r : receipts) {
            m_c.exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatKalkul, SifDev, TipPosla) "
                                    "VALUES (1, :b, 1, :i, :d, :d, :v, 1)"),
                     {{QStringLiteral("b"), r.broj}, {QStringLiteral("i"), QStringLiteral("UL-%1").arg(r.broj)},
                      {QStringLiteral("d"), QDate::fromString(QString::fromLatin1(r.date), Qt::ISODate)},
                      {QStringLiteral("v"), r.currency ? QVariant(QString::fromLatin1(r.currency)) : QVariant()}});
            for (int a = 1; a <= 8; ++a) {
                // The foreign price varies by article and receipt: article 1 on receipt 1 gets 137
                // + 53 + 11 = 201, that is 2.01.
                const Decimal dev = r.rate ? Decimal(137 + 53 * a + 11 * r.broj, 2) : Decimal(0, 2);
                // Dinar lots take 9000 + 1731·a instead, e.g. 107.31 for article 1; foreign lots
                // are the foreign price times the receipt's rate, rescaled to cents.
                const Decimal fakt = r.rate ? (dev * money(r.rate)).rescaled(2) : Decimal(9000 + 1731 * a, 2);
                // Only articles 3 and 6 carry a 3 % purchase rebate; articles 2, 4, 6 and 8 carry
                // a cost of 37·a, e.g. 1.48 for article 4.
                const Decimal rabat = a % 3 == 0 ? fakt.percent(money("3"), 2) : Decimal(0, 2);
                const Decimal zav = a % 2 == 0 ? Decimal(37 * a, 2) : Decimal(0, 2);
                m_c.exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, "
                                        "ZavTros, Marza, ProdCena) VALUES (1, :b, :r, :a, 1000, :dev, :f, :rb, :z, 0, :p)"),
                         {{QStringLiteral("b"), r.broj}, {QStringLiteral("r"), a}, {QStringLiteral("a"), a},
                          {QStringLiteral("dev"), QVariant::fromValue(dev)}, {QStringLiteral("f"), QVariant::fromValue(fakt)},
                          {QStringLiteral("rb"), QVariant::fromValue(rabat)}, {QStringLiteral("z"), QVariant::fromValue(zav)},
                          {QStringLiteral("p"), QVariant::fromValue(fakt - rabat + zav)}});
            }
        }
        invoices();
        t.commit();
        payments();
    }

private:
    // Indexed by article − 1: articles 1, 4, 6 and 7 are on tariff 1, articles 2, 5 and 8 on
    // tariff 2, and article 3 on tariff 3.
    static constexpr int Tariffs[] = {1, 2, 3, 1, 2, 1, 1, 2}; // of articles 1 to 8

    void exec(const char *sql) { m_c.exec(QString::fromUtf8(sql)); }

    quint32 next(quint32 n)
    {
        // A linear congruential step from a fixed seed, so every run builds the same company; the
        // low 8 bits are dropped before the modulo. Each draw depends on all the draws before it,
        // so adding or moving a call to next() changes every later invoice. n must not be zero.
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 8) % n;
    }

    // The VAT rate of a tariff on a date, as the item dialog takes it.
    Decimal rateOf(int tariff, const QDate &day)
    {
        const RowStore rs = call(m_c, "sp_Tarife", {{QStringLiteral("@tarifa"), tariff}, {QStringLiteral("@datum"), day}});
        // A tariff with no rate on that day gives 0.00 rather than an error.
        return rs.rowCount() ? rs.decimal(0, col(rs, "Procenat")).rescaled(2) : Decimal(0, 2);
    }

    void invoices()
    {
        // The day before the rate change, the day itself and the day after, plus the first day of
        // the USD row that has no rate and the day after it.
        const QDate days[] = {QDate(2024, 3, 14), QDate(2024, 3, 15), QDate(2024, 3, 16), QDate(2024, 4, 1), QDate(2024, 4, 2)};
        const char *const quantities[] = {"1", "2.5", "0.25", "3", "12.75", "7", "0.5", "1.25"};
        const char *const secondRebates[] = {"0", "2.5", "3.75", "10"};
        for (int i = 1; i <= 30; ++i) {
            // Buyers 2 to 5, so all four standing second rebates occur.
            const int partner = 2 + int(next(4));
            const int line = i % 4 == 0 ? 2 : 1;
            const QDate day = days[next(5)];
            m_c.exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, TipPosla) "
                                    "VALUES (2, :b, :p, :i, :d, :v, :l)"),
                     {{QStringLiteral("b"), i}, {QStringLiteral("p"), partner}, {QStringLiteral("i"), QStringLiteral("G-%1").arg(i)},
                      {QStringLiteral("d"), day}, {QStringLiteral("v"), day.addDays(15)}, {QStringLiteral("l"), line}});
            // One to six items per invoice, so no generated invoice has an empty print.
            const int items = 1 + int(next(6));
            for (int r = 1; r <= items; ++r) {
                const int article = line == 2 ? 7 + int(next(2)) : 1 + int(next(6));
                const int tariff = Tariffs[article - 1];
                // Picks receipt 1, 2 or 3; KalkRbr is the article because every receipt holds each
                // article at Rbr equal to its code.
                const int lot = 1 + int(next(3));
                const Decimal kolicina = money(quantities[next(8)]);
                // Prices run from 1.01 (101) to 2501.00 (101 + 249999).
                const Decimal cena(101 + qint64(next(250000)), 2);
                // A quarter quantity leaves fractional cents, e.g. 12.34 · 0.25 = 3.085; the check
                // counts such items.
                const Decimal value = cena * kolicina;
                // No rebate, an odd amount, or a percentage of the value.
                const int kind = int(next(3));
                const Decimal rabat = kind == 0 ? Decimal(0, 2)
                                    : kind == 1 ? Decimal(std::min<qint64>(37 + next(500), value.rescaled(2).units() / 3), 2)
                                                : value.percent(Decimal(1 + next(9), 0), 2);
                // Mostly the buyer's standing second rebate, sometimes another.
                const char *hRabat = next(4) == 0 ? secondRebates[next(4)] : nullptr;
                // The CASTs give the two parameters a type inside COALESCE and the subquery.
                // ProcPDV is stored as the rate on the invoice's own day.
                m_c.exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, Tarifa, ProcPDV, "
                                        "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, :b, :r, :a, :k, :c, :rb, "
                                        "COALESCE(CAST(:h AS NUMERIC(18,2)), (SELECT HRabat FROM _Partner WHERE Sifra = CAST(:p AS INTEGER))), "
                                        ":t, :pdv, 1, :lot, :a)"),
                         {{QStringLiteral("b"), i}, {QStringLiteral("r"), r}, {QStringLiteral("a"), article},
                          {QStringLiteral("k"), QVariant::fromValue(kolicina)}, {QStringLiteral("c"), QVariant::fromValue(cena)},
                          {QStringLiteral("rb"), QVariant::fromValue(rabat)},
                          {QStringLiteral("h"), hRabat ? QVariant::fromValue(money(hRabat)) : QVariant()},
                          {QStringLiteral("p"), partner}, {QStringLiteral("t"), tariff},
                          {QStringLiteral("pdv"), QVariant::fromValue(rateOf(tariff, day))}, {QStringLiteral("lot"), lot}});
            }
        }
    }

    // Paid as the invoice prints: in full at once, in full in two parts, in part, or not yet.
    void payments()
    {
        for (int i = 1; i <= 30; ++i) {
            // Sums UkupnoSaPDV over the print rows, the same figure the check later takes as the
            // invoice's total.
            const RowStore rows = call(m_c, "sp_StampaFaktStav", {{QStringLiteral("@Oznaka"), 2}, {QStringLiteral("@Broj"), i}});
            Decimal total(0, 2);
            for (int r = 0; r < rows.rowCount(); ++r)
                total = total + rows.decimal(r, col(rows, "UkupnoSaPDV"));
            std::vector<Decimal> parts;
            // Invoices with i % 4 == 0 (seven) are paid in full at once, == 1 (eight) in two
            // parts, == 2 (eight) 35 % only, and == 3 (seven) not at all.
            switch (i % 4) {
            case 0: parts = {total}; break;
            // The second part is the total minus the first, so the two parts add up to the total
            // exactly whatever the percentage rounds to.
            case 1: parts = {total.percent(money("40"), 2), total - total.percent(money("40"), 2)}; break;
            case 2: parts = {total.percent(money("35"), 2)}; break;
            default: break;
            }
            // Payment numbers restart at 1 for each invoice.
            int rbr = 0;
            for (const Decimal &p : parts)
                m_c.exec(QStringLiteral("INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos, DatUpl) VALUES (2, :b, :r, :i, '2024-05-02')"),
                         {{QStringLiteral("b"), i}, {QStringLiteral("r"), ++rbr}, {QStringLiteral("i"), QVariant::fromValue(p)}});
        }
    }

    Connection &m_c;
    // The fixed starting value behind every draw of next().
    quint32 m_seed = 20240315u;
};

// ------------------------------------------------------------------ the check

// Every invoice of the company in `c` against its print.
void expectEveryPlaceAgreesWithThePrint(Connection &conn)
{
    // The print of every invoice, and the item dialog's rule over its stored items.
    std::map<Key, Printed> printed;
    // Invoices without payments have no entry here until operator[] adds a default-constructed
    // Decimal.
    std::map<Key, Decimal> paid;
    RowStore invoices;
    // The columns are read by position: 0 Oznaka, 1 Broj, 2 Partner, 3 TipPosla.
    conn.exec(QStringLiteral("SELECT Oznaka, Broj, Partner, TipPosla FROM _Fakt ORDER BY Oznaka, Broj"), {}, &invoices);
    // Too few invoices would let the later coverage counts pass on almost nothing, so the check
    // stops here.
    ASSERT_GT(invoices.rowCount(), 20);
    int withSecondRebate = 0, withFractionalCents = 0;
    for (int i = 0; i < invoices.rowCount(); ++i) {
        const Key k{invoices.integer(i, 0), invoices.integer(i, 1)};
        const QVariantMap id{{QStringLiteral("@Oznaka"), k.first}, {QStringLiteral("@Broj"), k.second}};
        // operator[] makes an entry even for an invoice with no printed rows; later steps skip
        // such entries by testing p.rows.empty().
        Printed &p = printed[k];
        p.partner = invoices.integer(i, 2);
        p.line = invoices.integer(i, 3);
        const RowStore rows = call(conn, "sp_StampaFaktStav", id);
        for (int r = 0; r < rows.rowCount(); ++r) {
            const Decimal base = dec(rows, r, "Osnovica"), vat = dec(rows, r, "PorezUkupan"), total = dec(rows, r, "UkupnoSaPDV");
            // Each printed row must hold base + VAT = total exactly, with no rounding slack.
            EXPECT_EQ(base + vat, total) << at(k) << " row " << r + 1;
            p.rows[rows.integer(r, col(rows, "Rbr"))] = {base, total};
            Decimal &line = p.vatByRate[dec(rows, r, "ProcPDV").rescaled(2)];
            line = line + vat;
            p.base = p.base + base;
            p.vat = p.vat + vat;
            p.total = p.total + total;
        }
        // "Ukupno" + the VAT lines = "Svega".
        Decimal lines(0, 2);
        for (const auto &[rate, v] : p.vatByRate)
            lines = lines + v;
        // The print's check: "Ukupno" plus the per-rate VAT lines must equal "Svega" exactly.
        EXPECT_EQ(p.base + lines, p.total) << at(k);

        const RowStore items = call(conn, "FaktStavLista", id);
        // The item list must show as many rows as the print, and each of its Rbr values must exist
        // in the print, or .at throws.
        ASSERT_EQ(items.rowCount(), rows.rowCount()) << at(k);
        InvoiceTotals rule;
        for (int r = 0; r < items.rowCount(); ++r) {
            // The initializer follows the field order of InvoiceItem: price, quantity, rebate,
            // second rebate, VAT rate.
            const InvoiceItem item{dec(items, r, "Cena"), dec(items, r, "Kolicina"), dec(items, r, "Rabat"), dec(items, r, "HRabat"),
                                   dec(items, r, "ProcPDV")};
            // The dialog's rule accumulates every item of the invoice, so its sums can be set
            // against the print's summary lines.
            rule.add(item);
            const auto &row = p.rows.at(items.integer(r, col(items, "Rbr")));
            const std::string where = at(k) + " item " + std::to_string(items.integer(r, col(items, "Rbr")));
            EXPECT_EQ(item.base(), row.first) << where << ", the item dialog";
            EXPECT_EQ(item.total(), row.second) << where << ", the item dialog";
            EXPECT_EQ(dec(items, r, "Osnovica"), row.first) << where << ", the item list";
            EXPECT_EQ(dec(items, r, "UkupnoSaPDV"), row.second) << where << ", the item list";
            // These counts show the data really holds the awkward cases: items with a second
            // rebate, and items whose value has more than two decimals.
            withSecondRebate += item.hRabat.isZero() ? 0 : 1;
            withFractionalCents += item.value().rescaled(2) == item.value() ? 0 : 1;
        }
        EXPECT_EQ(rule.base, p.base) << at(k);
        EXPECT_EQ(rule.total, p.total) << at(k);
        for (const auto &[rate, v] : p.vatByRate)
            EXPECT_EQ(rule.vatByRate[rate], v) << at(k) << " VAT at " << rate.toString().toStdString() << " %";
    }
    EXPECT_GT(withSecondRebate, 10);
    EXPECT_GT(withFractionalCents, 0);
    RowStore payments;
    // Maps the summed column to an 18,2 decimal, so SUM(Iznos) is read as a two-place decimal.
    const QHash<QString, TypeInfo> amount{{QStringLiteral("Iznos"), TypeInfo{FieldType::Decimal, 18, 2}}};
    conn.exec(QStringLiteral("SELECT Oznaka, Broj, SUM(Iznos) AS Iznos FROM _FaktUplate GROUP BY Oznaka, Broj"), {}, &payments,
                &amount);
    for (int r = 0; r < payments.rowCount(); ++r)
        paid[{payments.integer(r, 0), payments.integer(r, 1)}] = payments.decimal(r, 2);

    // The invoice screen's list, both business lines.
    size_t listed = 0;
    // Both business lines are listed; `listed` counts every row so that coverage can be checked
    // below.
    for (int line : {1, 2}) {
        const RowStore list = call(conn, "FaktLista", {{QStringLiteral("@TipPosla"), line}});
        for (int r = 0; r < list.rowCount(); ++r) {
            const Key k{list.integer(r, col(list, "Oznaka")), list.integer(r, col(list, "Broj"))};
            const Printed &p = printed.at(k);
            ++listed;
            EXPECT_EQ(dec(list, r, "SumOsnovica"), p.base) << at(k) << " FaktLista";
            EXPECT_EQ(dec(list, r, "SumUkupno"), p.total) << at(k) << " FaktLista";
            EXPECT_EQ(dec(list, r, "SumUplate"), paid[k]) << at(k) << " FaktLista";
            EXPECT_EQ(dec(list, r, "SumDug"), p.total - paid[k]) << at(k) << " FaktLista";
            // The payments window's heading.
            const Invoices::Standing st = Invoices::standing(int(k.first), int(k.second));
            EXPECT_EQ(st.total, p.total) << at(k) << " payments window";
            EXPECT_EQ(st.owed, p.total - paid[k]) << at(k) << " payments window";
        }
    }
    // With printed.at throwing on an unknown invoice, the count shows the two lists hold as many
    // invoices as the print.
    EXPECT_EQ(listed, printed.size());

    // The invoice item list and the header list (7.3), in dinars.
    std::map<Key, std::pair<Decimal, Decimal>> fromItems;
    // One row per invoice item; its amounts are also summed per invoice for the footer check.
    const RowStore items = call(conn, "sp_IzvSpisakFaktura");
    for (int r = 0; r < items.rowCount(); ++r) {
        const Key k{items.integer(r, col(items, "OznakaFakture")), items.integer(r, col(items, "BrojFakture"))};
        const auto &row = printed.at(k).rows.at(items.integer(r, col(items, "RbrStav")));
        EXPECT_EQ(dec(items, r, "Osnovica"), row.first) << at(k) << " sp_IzvSpisakFaktura";
        EXPECT_EQ(dec(items, r, "Ukupno"), row.second) << at(k) << " sp_IzvSpisakFaktura";
        auto &s = fromItems[k];
        s.first = s.first + dec(items, r, "Osnovica");
        s.second = s.second + dec(items, r, "Ukupno");
    }
    const RowStore headers = call(conn, "sp_IzvSpisakZaglavljaFaktura");
    for (int r = 0; r < headers.rowCount(); ++r) {
        const Key k{headers.integer(r, col(headers, "OznakaFakture")), headers.integer(r, col(headers, "BrojFakture"))};
        const Printed &p = printed.at(k);
        // An invoice with no printed rows is left out of the header comparison and, below, out of
        // the per-customer sums.
        if (p.rows.empty())
            continue;
        EXPECT_EQ(dec(headers, r, "OsnovicaSuma"), p.base) << at(k) << " sp_IzvSpisakZaglavljaFaktura";
        EXPECT_EQ(dec(headers, r, "UkupnoSuma"), p.total) << at(k) << " sp_IzvSpisakZaglavljaFaktura";
        // The item list's footer for the invoice, summed here from its rows, must equal the
        // printed total.
        EXPECT_EQ(fromItems[k].second, p.total) << at(k) << " the item list's footer";
    }

    // The summaries per customer (7.4): per partner and business line, the sums of its printed invoices.
    std::map<std::pair<QString, QString>, std::pair<Decimal, Decimal>> perCustomer; // partner code, business line name
    RowStore lines;
    conn.exec(QStringLiteral("SELECT Sifra, Naziv FROM _Poslovi"), {}, &lines);
    QHash<qint64, QString> lineName;
    for (int r = 0; r < lines.rowCount(); ++r)
        lineName.insert(lines.integer(r, 0), lines.text(r, 1));
    for (const auto &[k, p] : printed) {
        if (p.rows.empty())
            continue;
        auto &c = perCustomer[{QString::number(p.partner), lineName.value(p.line)}];
        c.first = c.first + p.base;
        c.second = c.second + p.total;
    }
    for (const char *summary : {"sp_IzvGrupPoKor", "sp_IzvGrupPoKorIArt"}) {
        std::map<std::pair<QString, QString>, std::pair<Decimal, Decimal>> got;
        const RowStore rs = call(conn, summary);
        for (int r = 0; r < rs.rowCount(); ++r) {
            auto &c = got[{rs.text(r, col(rs, "SifPart")), rs.text(r, col(rs, "NazivPosla"))}];
            c.first = c.first + dec(rs, r, "OsnovicaSuma");
            c.second = c.second + dec(rs, r, "UkupnoSuma");
        }
        // Whole maps are compared, so a missing or extra partner–line pair fails as well as a
        // wrong sum; the per-article summary's rows are summed back to customer first.
        EXPECT_EQ(got, perCustomer) << summary;
    }

    // The payment reports (7.5): invoiced is what prints, owed that less the payments.
    int paidInFull = 0, paidInPart = 0;
    std::map<std::pair<QString, QString>, std::pair<Decimal, Decimal>> perPartner; // partner, line code: invoiced, paid
    const RowStore pays = call(conn, "sp_Uplate");
    // sp_Uplate must give exactly one row per invoice.
    ASSERT_EQ(size_t(pays.rowCount()), printed.size());
    for (int r = 0; r < pays.rowCount(); ++r) {
        const Key k{pays.integer(r, col(pays, "Oznaka")), pays.integer(r, col(pays, "Broj"))};
        const Printed &p = printed.at(k);
        EXPECT_EQ(dec(pays, r, "IznosFakture"), p.total) << at(k) << " sp_Uplate";
        EXPECT_EQ(dec(pays, r, "IznosUplate"), paid[k]) << at(k) << " sp_Uplate";
        EXPECT_EQ(dec(pays, r, "IznosDug"), p.total - paid[k]) << at(k) << " sp_Uplate";
        // A negative debt would mean a payment larger than the print.
        EXPECT_GE(dec(pays, r, "IznosDug"), Decimal(0, 2)) << at(k) << " paid more than it prints";
        if (paid[k] == p.total) {
            ++paidInFull;
            // Compares the text, so a debt shown as anything other than "0.00" fails even when it
            // equals zero in value.
            EXPECT_EQ(dec(pays, r, "IznosDug").toString().toStdString(), "0.00") << at(k);
        } else if (!paid[k].isZero()) {
            ++paidInPart;
        }
        // Keyed by partner code and line code as text, matching the text columns of
        // sp_UplateGrupPoPart.
        auto &c = perPartner[{QString::number(p.partner), QString::number(p.line)}];
        c.first = c.first + p.total;
        c.second = c.second + paid[k];
    }
    EXPECT_GT(paidInFull, 3);
    EXPECT_GT(paidInPart, 3);
    const RowStore partners = call(conn, "sp_UplateGrupPoPart");
    // The grouped report must have exactly as many partner–line rows as the invoices produce.
    ASSERT_EQ(size_t(partners.rowCount()), perPartner.size());
    for (int r = 0; r < partners.rowCount(); ++r) {
        const auto key = std::make_pair(partners.text(r, col(partners, "SifraPartnera")), partners.text(r, col(partners, "TipPosla")));
        const auto &c = perPartner.at(key);
        const std::string who = "partner " + key.first.toStdString() + " line " + key.second.toStdString();
        EXPECT_EQ(dec(partners, r, "IznosFakture"), c.first) << who;
        // Debt per partner and line is what they were invoiced less what they paid.
        EXPECT_EQ(dec(partners, r, "IznosDug"), c.first - c.second) << who;
    }

    // The article card (7.6) and the article summary (7.4): every sold item as printed.
    RowStore sold;
    // Only articles that appear on some invoice item are checked, and each must have at least one
    // row on its card.
    conn.exec(QStringLiteral("SELECT DISTINCT SifArt FROM _FaktStav"), {}, &sold);
    std::map<qint64, Decimal> basePerArticle;
    for (int a = 0; a < sold.rowCount(); ++a) {
        const qint64 article = sold.integer(a, 0);
        const RowStore card = call(conn, "sp_IzvKarticaArtiklaIzlaz", {{QStringLiteral("@SifraArtikla"), article}});
        ASSERT_GT(card.rowCount(), 0) << article;
        for (int r = 0; r < card.rowCount(); ++r) {
            const Key k{card.integer(r, col(card, "Oznaka")), card.integer(r, col(card, "Broj"))};
            const auto &row = printed.at(k).rows.at(card.integer(r, col(card, "Rbr")));
            EXPECT_EQ(dec(card, r, "Osnovica"), row.first) << at(k) << " article card of " << article;
            EXPECT_EQ(dec(card, r, "UkupnoSaPDV"), row.second) << at(k) << " article card of " << article;
            // Bases are taken from the print, not from the card, so the per-article summary is
            // checked against the print.
            basePerArticle[article] = basePerArticle[article] + row.first;
        }
    }
    const RowStore perArticle = call(conn, "sp_IzvGrupPoArt", {{QStringLiteral("@PoKolicinama"), 3}});
    for (int r = 0; r < perArticle.rowCount(); ++r) {
        const qint64 article = perArticle.integer(r, col(perArticle, "SifArt"));
        // Articles listed by the summary but never sold are not compared.
        if (basePerArticle.count(article)) {
            EXPECT_EQ(dec(perArticle, r, "OsnovicaSuma"), basePerArticle[article]) << "sp_IzvGrupPoArt " << article;
        }
    }
}

class DemoCrossCheck : public EngineTest {
protected:
    // The flag is set in the constructor, ahead of EngineTest::SetUp, which is where the fixture
    // reads it.
    DemoCrossCheck() { demo = true; }
};

TEST_P(DemoCrossCheck, EveryPlaceAgreesWithThePrintToTheCent)
{
    // The demo company is checked as loaded, with nothing generated.
    expectEveryPlaceAgreesWithThePrint(conn());
}

class GeneratedCrossCheck : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A failed or skipped base setup leaves no connection to build on, so generation is not
        // attempted.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Built once per test, so each engine's run starts from the same generated company.
        Generator(conn()).build();
    }
};

TEST_P(GeneratedCrossCheck, EveryPlaceAgreesWithThePrintToTheCent)
{
    // Runs the same check over the generated company.
    expectEveryPlaceAgreesWithThePrint(conn());
}

VENDROLIS_BOTH_ENGINES(DemoCrossCheck);
VENDROLIS_BOTH_ENGINES(GeneratedCrossCheck);

} // namespace
