/*
 * Builds a deterministic benchmark company inside an empty database of either engine. create
 * checks the sizes, has DatabaseSetup replace the database, runs fillCatalogues and then
 * fillDocuments in a single transaction, and finally gathers statistics; isPresent only compares
 * row counts. Partners and articles are inserted one parameterised row at a time. Every other
 * table is filled by one INSERT ... SELECT over a recursive CTE of row numbers, with each column
 * an integer formula of the row number, so the SQL text itself carries the data. The helpers below
 * return SQL fragments that are spliced into those statements with QString::arg.
 */
#include "GeneratedCompany.h"

#include "data/Connection.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"

#include <QStringList>

namespace {

// "n(i) AS (...)": the numbers 1..count, as both engines write a recursive CTE.
QString numbers(const QString &name, int count)
{
    // The caller prefixes WITH RECURSIVE, and several of these may be joined by commas in one
    // WITH. numbers("n", 3) yields i = 1, 2, 3. A count below 1 still yields the single row 1,
    // because the anchor SELECT 1 is unconditional.
    return QStringLiteral("%1(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM %1 WHERE i < %2)").arg(name).arg(count);
}

// The day `offset` days after 2020-01-01, `offset` an integer expression.
QString day(Engine e, const QString &offset)
{
    // PostgreSQL adds an integer to a DATE directly. SQLite's date() takes a modifier string, so
    // the offset is concatenated with ' days': an offset of 30 gives '30 days' and 2020-01-31, and
    // -30 gives 2019-12-02. SQLite returns ISO text.
    return e == Engine::PostgreSQL ? QStringLiteral("(DATE '2020-01-01' + (%1))").arg(offset)
                                   : QStringLiteral("date('2020-01-01', (%1) || ' days')").arg(offset);
}

QString line(const QString &number)
{
    // The business line (TipPosla) of a document numbered `number`: 10 gives 2 and 12 gives 1. SQL
    // modulo keeps a space after % here and in every fragment, so QString::arg never mistakes it
    // for a %N placeholder.
    return QStringLiteral("CASE WHEN (%1) % 5 = 0 THEN 2 ELSE 1 END").arg(number);
}

// An article of the business line of receipt `b`, picked by the hash `h`
// (line 2: the multiples of 5; line 1: the others).
QString articleOfLine(const QString &b, const QString &h, int articles)
{
    // fifth is the number of blocks of five articles. Because create requires a positive multiple
    // of 5, fifth is at least 1 and the modulo never divides by zero.
    const int fifth = articles / 5;
    return QStringLiteral("CASE WHEN (%1) % 5 = 0 THEN 5 * ((%2) % %3) + 5 ELSE 5 * ((%2) % %3) + 1 + ((%2) / %3) % 4 END")
        .arg(b, h)
        .arg(fifth);
}

// Partner name parts, picked by row number modulo the list size, so the same company appears on
// every run and engine; they include č ć š ž đ to exercise non-ASCII text.
const QStringList surnames = {
    QStringLiteral("Petrović"), QStringLiteral("Jovanović"), QStringLiteral("Đorđević"), QStringLiteral("Nikolić"),
    QStringLiteral("Marković"), QStringLiteral("Stojanović"), QStringLiteral("Živković"), QStringLiteral("Ilić"),
    QStringLiteral("Šćepanović"), QStringLiteral("Čolić"), QStringLiteral("Kostić"), QStringLiteral("Pavlović"),
    QStringLiteral("Milošević"), QStringLiteral("Đukić"), QStringLiteral("Radić"), QStringLiteral("Žarković"),
};
const QStringList trades = {
    QStringLiteral("Trgovina"), QStringLiteral("Market"), QStringLiteral("Apoteka"), QStringLiteral("Komerc"),
    QStringLiteral("Prodavnica"), QStringLiteral("Ugostiteljstvo"), QStringLiteral("Pekara"),
};
const QStringList towns = {
    QStringLiteral("Beograd"), QStringLiteral("Novi Sad"), QStringLiteral("Niš"), QStringLiteral("Čačak"),
    QStringLiteral("Užice"), QStringLiteral("Kragujevac"), QStringLiteral("Inđija"), QStringLiteral("Šabac"),
    QStringLiteral("Žabalj"), QStringLiteral("Ćuprija"), QStringLiteral("Zrenjanin"), QStringLiteral("Valjevo"),
};
const QStringList goods = {
    QStringLiteral("Šećer kristal"), QStringLiteral("Brašno T-400"), QStringLiteral("Ulje suncokretovo"),
    QStringLiteral("Čaj od nane"), QStringLiteral("Kafa mlevena"), QStringLiteral("Sok od jabuke"),
    QStringLiteral("Džem od šljiva"), QStringLiteral("Keks pšenični"), QStringLiteral("Čokolada mlečna"),
    QStringLiteral("Žitarice"), QStringLiteral("Pirinač"), QStringLiteral("Testenina"), QStringLiteral("Med livadski"),
    QStringLiteral("Sirće alkoholno"), QStringLiteral("Deterdžent"), QStringLiteral("Šampon"), QStringLiteral("Sapun"),
    QStringLiteral("Đumbir"), QStringLiteral("Začinska mešavina"), QStringLiteral("Mleko trajno"),
};
const QStringList packs = {
    QStringLiteral("250 g"), QStringLiteral("500 g"), QStringLiteral("1 kg"), QStringLiteral("0,5 l"),
    QStringLiteral("1 l"), QStringLiteral("2 l"), QStringLiteral("5 kg"),
};
const QStringList units = {QStringLiteral("kom"), QStringLiteral("kg"), QStringLiteral("l"), QStringLiteral("pak")};

void fillCatalogues(Connection &c, const GeneratedCompany &g)
{
    // Fixed catalogue rows; the tariff rates 18 and 8 are the values invoice items later store as
    // ProcPDV.
    c.exec(QStringLiteral("INSERT INTO _Poslovi (Sifra, Naziv) VALUES (2, 'Maloprodaja')"));
    c.exec(QStringLiteral("INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Opšta stopa'), (2, 'Posebna stopa')"));
    c.exec(QStringLiteral("INSERT INTO _TarifeDatum (Sifra, VaziOd, Procenat) VALUES (1, '2005-01-01', 18), (2, '2005-01-01', 8)"));
    c.exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro'), ('USD', 'Američki dolar')"));
    const Engine e = c.engine();
    // Inserts 64 rates per currency, one every 30 days: i = 1 is dated 30 days before 2020-01-01
    // and i = 64 falls on day 1860, so the series spans all of 2020-2024. EUR cycles from 117 to
    // 117.75 in steps of 0.125, and USD from 100.5 to 101.5 in steps of 0.25. Both %1 placeholders
    // take the same date expression.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 64)
           + QStringLiteral(" INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere, NBS) "
                            "SELECT 'EUR', %1, 117 + (i % 7) * 0.125, 1, 117 + (i % 7) * 0.125 FROM n "
                            "UNION ALL SELECT 'USD', %1, 100.5 + (i % 5) * 0.25, 1, 100.5 + (i % 5) * 0.25 FROM n")
                 .arg(day(e, QStringLiteral("(i - 2) * 30"))));
    // Ten warehouses, matching the i % 10 + 1 that documents store in Magacin.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 10)
           + QStringLiteral(" INSERT INTO _Magacin (Sifra, Naziv) SELECT i, 'Magacin ' || i FROM n"));
    // Regions and article groups of a few rows each, named after their level.
    const QList<QPair<QString, int>> codeLists = {
        {QStringLiteral("_Region1"), 5}, {QStringLiteral("_Region2"), 3}, {QStringLiteral("_Region3"), 4},
        {QStringLiteral("_Grupa1"), 8},  {QStringLiteral("_Grupa2"), 5},  {QStringLiteral("_Grupa3"), 4}, {QStringLiteral("_Grupa4"), 3}};
    // mid(1) drops the leading underscore, so _Region1 gets the names 'Region1 1' to 'Region1 5'.
    // The counts match the modulos that partners and articles use for these codes.
    for (const auto &l : codeLists)
        c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), l.second)
               + QStringLiteral(" INSERT INTO %1 (Sifra, Naziv) SELECT i, '%2 ' || i FROM n").arg(l.first, l.first.mid(1)));
    // Twenty workers, matching the invoice's Radnik i % 20 + 1.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), 20)
           + QStringLiteral(" INSERT INTO _Radnici (Sifra, Naziv) SELECT i, 'Radnik ' || i FROM n"));

    // One parameterised INSERT per partner; with the default size that is 1000 statements inside
    // the caller's transaction.
    for (int i = 1; i <= g.partners; ++i) {
        const QString naziv = QStringLiteral("%1 %2 %3 d.o.o.")
                                  .arg(surnames.at(i % surnames.size()), trades.at((i / 3) % trades.size()),
                                       towns.at((i / 7) % towns.size()));
        // Pib steps by 7919 from 100000000, so partner 1000 gets 107919000. The name is cut to 70
        // characters, and HRabat is 2 on every ninth partner.
        c.exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa, Region1, Region2, Region3, HRabat) "
                              "VALUES (:s, :n, :m, :p, :a, :r1, :r2, :r3, :h)"),
               {{QStringLiteral("s"), i},
                {QStringLiteral("r1"), i % 5 + 1},
                {QStringLiteral("r2"), i % 3 + 1},
                {QStringLiteral("r3"), i % 4 + 1},
                {QStringLiteral("n"), naziv.left(70)},
                {QStringLiteral("m"), towns.at((i / 7) % towns.size())},
                {QStringLiteral("p"), QString::number(100000000 + i * 7919)},
                {QStringLiteral("a"), QStringLiteral("Ulica %1 br. %2").arg(surnames.at((i / 5) % surnames.size())).arg(i % 90 + 1)},
                {QStringLiteral("h"), i % 9 == 0 ? 2 : 0}});
    }
    // Posao is 2 exactly on multiples of 5, the same rule articleOfLine uses. Tarifa is 2 on every
    // seventh article, which invoice items mirror with ProcPDV 8. KatBroj is i * 13 mod 100000
    // padded to five digits, so article 10 gets KB-00130. Analiza is NULL on multiples of 4.
    for (int i = 1; i <= g.articles; ++i) {
        c.exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv, Grupa1, Grupa2, Grupa3, Grupa4, Tarifa, Pakovanje, JedMere, KatBroj, "
                              "Posao, InvBroj, Analiza) VALUES (:s, :n, :g1, :g2, :g3, :g4, :t, :p, :j, :k, :posao, :inv, :an)"),
               {{QStringLiteral("s"), i},
                {QStringLiteral("n"), QStringLiteral("%1 %2 #%3").arg(goods.at(i % goods.size()), packs.at((i / 3) % packs.size())).arg(i)},
                {QStringLiteral("g1"), i % 8 + 1},
                {QStringLiteral("g2"), i % 5 + 1},
                {QStringLiteral("g3"), i % 4 + 1},
                {QStringLiteral("g4"), i % 3 + 1},
                {QStringLiteral("t"), i % 7 == 0 ? 2 : 1},
                {QStringLiteral("p"), packs.at((i / 3) % packs.size())},
                {QStringLiteral("j"), units.at(i % units.size())},
                {QStringLiteral("k"), QStringLiteral("KB-%1").arg(i * 13 % 100000, 5, 10, QLatin1Char('0'))},
                {QStringLiteral("posao"), i % 5 == 0 ? 2 : 1},
                {QStringLiteral("inv"), QStringLiteral("INV-%1").arg(i, 5, 10, QLatin1Char('0'))},
                {QStringLiteral("an"), i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("Analiza %1").arg(i % 12))}});
    }
}

void fillDocuments(Connection &c, const GeneratedCompany &g)
{
    const Engine e = c.engine();
    // The date formula i * 1826 / R spreads numbers 1..R over days 0..1826; with R = 5000, receipt
    // 2500 falls on day 913, and day 1826 is 2024-12-31. Receipts take partner (i*37) % partners +
    // 1 and SifDev EUR when i % 10 is 0 to 3, USD when it is 4, and NULL otherwise.
    const int R = g.receipts, L = g.lotsPerReceipt, N = g.invoices;
    // Receipt b is dated on day b * 1826 / R of 2020-2024; invoice n likewise.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), R)
           + QStringLiteral(" INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, KontaktOsoba, DatFakture, DatKalkul, DatValute, "
                            "SifDev, Magacin, TipPosla) "
                            "SELECT 1, i, (i * 37) % %1 + 1, 'UL-' || i, NULL, %2, %3, %4, "
                            "CASE WHEN i % 10 < 4 THEN 'EUR' WHEN i % 10 = 4 THEN 'USD' ELSE NULL END, i % 10 + 1, %5 FROM n")
                 .arg(g.partners)
                 .arg(day(e, QStringLiteral("i * 1826 / %1").arg(R)), day(e, QStringLiteral("i * 1826 / %1 + 1").arg(R)),
                      day(e, QStringLiteral("i * 1826 / %1 + 30").arg(R)), line(QStringLiteral("i"))));
    // Lot j (0-based) is item j % L + 1 of receipt j / L + 1.
    const QString b = QStringLiteral("((i - 1) / %1 + 1)").arg(L);
    const QString h = QStringLiteral("((i - 1) * 37 + (i - 1) / %1)").arg(L);
    // FaktCena runs from 20.00 to 1019.95 in steps of 0.05.
    const QString fakt = QStringLiteral("(20 + ((i * 97) % 20000) * 0.05)");
    // .arg(b) and .arg(L) take %1 and %2, and then one multi-argument arg fills %3 to %5 in a
    // single pass. Quantities run from 100 to 399. DevCena is set only on receipts whose number
    // ends in 0 to 4, which are the EUR and USD ones. Rabat is 0 on every third lot, and ProdCena
    // is inserted as 0 and computed next.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), g.lots())
           + QStringLiteral(" INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, ZavTros, Marza, "
                            "RokTrajanja, ProdCena) "
                            "SELECT 1, %1, (i - 1) % %2 + 1, %3, 100 + (i * 53) % 300, "
                            "CASE WHEN %1 % 10 < 5 THEN round_money(%4 / 117.5) ELSE 0 END, %4, "
                            "CASE WHEN i % 3 = 0 THEN 0 ELSE round_money(%4 * 0.05) END, round_money(%4 * 0.02), "
                            "round_money(%4 * 0.25), CASE WHEN i % 10 = 0 THEN NULL ELSE %5 END, 0 FROM n")
                 .arg(b)
                 .arg(L)
                 .arg(articleOfLine(b, h, g.articles), fakt,
                      day(e, QStringLiteral("%1 * 1826 / %2 + 180 + (i * 7) % 720").arg(b).arg(R))));
    // ProdCena is computed after the insert from the stored, already rounded parts, so the sum
    // holds exactly. It must run before _FaktStav is filled, because items copy k.ProdCena as
    // their price.
    c.exec(QStringLiteral("UPDATE _KalkulStav SET ProdCena = FaktCena - Rabat + ZavTros + Marza"));

    // Invoices mirror receipts: partner (i*31) % partners + 1, dated i * 1826 / N, due 15, 30 or
    // 45 days later depending on i % 3, worker i % 20 + 1.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), N)
           + QStringLiteral(" INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, KontaktOsoba, DatFakture, DatValute, Magacin, TipPosla, "
                            "Radnik) SELECT 2, i, (i * 31) % %1 + 1, 'F-' || i, NULL, %2, %3, i % 10 + 1, %4, i % 20 + 1 FROM n")
                 .arg(g.partners)
                 .arg(day(e, QStringLiteral("i * 1826 / %1").arg(N)), day(e, QStringLiteral("i * 1826 / %1 + 15 * (1 + i % 3)").arg(N)),
                      line(QStringLiteral("i"))));

    // Item r of invoice n takes a lot of a receipt of the invoice's business line
    // from up to 50 receipts before the invoice's place in time (the first
    // invoices from the first 50 receipts).
    const QString hash = QStringLiteral("(n.i * 13 + r.i * 3001)");
    // Scales the invoice number onto receipt numbers: with R = 5000 and N = 50000, invoice 12
    // gives 1 and invoice 25000 gives 2500.
    const QString base = QStringLiteral("(n.i * %1 / %2)").arg(R).arg(N); // 0 .. R-1
    // Steps back hash % 50 receipts (0 to 49) from base. While base is below 50, it picks among
    // the first 50 receipts instead, or among the first R if there are fewer.
    const QString back = QStringLiteral("(CASE WHEN %1 >= 50 THEN %1 - %2 % 50 ELSE %2 % 50 % %3 END)").arg(base, hash).arg(R);
    // Snaps back to its block of five and then to the invoice's line. For invoice 12, item 3: hash
    // = 156 + 9003 = 9159, base is 1, back is 9159 % 50 = 9, and the receipt is 5 + 1 + 9159 % 4 =
    // 9.
    const QString receipt = QStringLiteral("(CASE WHEN n.i % 5 = 0 THEN 5 * (%1 / 5) + 5 ELSE 5 * (%1 / 5) + 1 + %2 % 4 END)").arg(back, hash);
    // Cross joining n and r gives every (invoice, item) pair. rbr = (hash / 7) % L + 1 picks a lot
    // of that receipt (9159 / 7 = 1308, so lot 9), and the join supplies the article, the price
    // and the Kalk* link back to the lot. HRabat is 2 when n % 7 = 0, and otherwise 3.5 when n %
    // 11 = 0.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), N) + QStringLiteral(", ")
           + numbers(QStringLiteral("r"), g.itemsPerInvoice)
           + QStringLiteral(" INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, Tarifa, ProcPDV, "
                            "KalkOznaka, KalkBroj, KalkRbr) "
                            "SELECT 2, g.n, g.r, k.SifArt, g.kol, k.ProdCena, "
                            "CASE WHEN (g.n + g.r) % 4 = 0 THEN round_money(k.ProdCena * g.kol * 0.05) ELSE 0 END, "
                            "CASE WHEN g.n % 7 = 0 THEN 2 WHEN g.n % 11 = 0 THEN 3.5 ELSE 0 END, NULL, "
                            "CASE WHEN k.SifArt % 7 = 0 THEN 8 ELSE 18 END, 1, k.Broj, k.Rbr "
                            "FROM (SELECT n.i AS n, r.i AS r, 1 + (n.i + r.i * 7) % 20 AS kol, %1 AS b, (%2 / 7) % %3 + 1 AS rbr "
                            "      FROM n, r) g "
                            "INNER JOIN _KalkulStav k ON k.Oznaka = 1 AND k.Broj = g.b AND k.Rbr = g.rbr")
                 .arg(receipt, hash)
                 .arg(L));

    // Invoices with i % 10 < 6 get a first payment 20 days after the invoice, and those with i %
    // 10 < 2 also get a second one after 40 days.
    c.exec(QStringLiteral("WITH RECURSIVE ") + numbers(QStringLiteral("n"), N)
           + QStringLiteral(" INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos, DatUpl, Opis) "
                            "SELECT 2, i, 1, 500 + (i * 7) % 5000, %1, 'Uplata' FROM n WHERE i % 10 < 6 "
                            "UNION ALL SELECT 2, i, 2, 100 + (i * 3) % 1000, %2, 'Druga uplata' FROM n WHERE i % 10 < 2")
                 .arg(day(e, QStringLiteral("i * 1826 / %1 + 20").arg(N)), day(e, QStringLiteral("i * 1826 / %1 + 40").arg(N))));
}

} // namespace

void GeneratedCompany::create(const QString &connectionString) const
{
    // Both counts must be positive multiples of 5 for the block-of-five mapping in articleOfLine
    // and the receipt choice for invoice items. The check runs before the database is touched.
    if (articles % 5 || receipts % 5 || articles < 5 || receipts < 5)
        throw DbError(DbError::Other, QStringLiteral("GeneratedCompany: articles and receipts must be multiples of 5"));
    DatabaseSetup::Options o;
    o.replace = true;
    // With replace set, an existing database of this connection string is dropped and created
    // anew.
    DatabaseSetup::create(connectionString, o);
    Connection c;
    c.open(connectionString);
    c.setCommandTimeout(0);
    {
        // Both fills run in one transaction and are committed together; a DbError from either
        // leaves the block before commit.
        Transaction tx(c);
        fillCatalogues(c, *this);
        fillDocuments(c, *this);
        // Statistics are gathered after the commit, outside the transaction, because PostgreSQL
        // refuses VACUUM inside a transaction block.
        tx.commit();
    }
    // PostgreSQL: the visibility map too, so index-only scans need not visit the table.
    c.exec(c.engine() == Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

bool GeneratedCompany::isPresent(const QString &connectionString) const
{
    // Counts five tables against this size, and any DbError, such as a missing database or table,
    // becomes false. Receipts are not counted directly; the lot count stands for receipts times
    // lots per receipt.
    try {
        Connection c;
        c.open(connectionString);
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toLongLong() == partners
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Artikli")).toLongLong() == articles
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _KalkulStav")).toLongLong() == lots()
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt")).toLongLong() == invoices
               && c.scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav")).toLongLong() == items();
    } catch (const DbError &) {
        return false;
    }
}
