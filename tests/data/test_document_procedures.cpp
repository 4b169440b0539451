// The documents' list queries, stock and price procedures, the whole-invoice
// rebate and the invoice print, on both engines, against a small company whose
// figures are worked out by hand beside the rows that hold them.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "data/DbError.h"
#include "data/InvoiceRule.h"
#include "data/Procedures.h"
#include "data/Routines.h"

#include <QDate>
#include <algorithm>
#include <gmock/gmock.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Results are compared as std::string, so gtest prints them readably on failure.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Rows as texts; std::string so that a failure prints them readably.
using Lines = std::vector<std::string>;

// SetUp fills the small company with fillDocumentFixture. call() runs one named procedure through
// StoredProc and returns its rows, and rows() turns them into comparable texts.
class DocumentProceduresTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        fillDocumentFixture(conn());
    }

    // Each map entry becomes a parameter under its key, for example "@TipPosla". A parameter left
    // out of the map is never set, unlike one set to a null QVariant.
    RowStore call(const QString &name, const QVariantMap &params = {})
    {
        StoredProc p(QStringLiteral("spTest"));
        p.setConnection(&conn());
        p.setProcedureName(name);
        for (auto it = params.begin(); it != params.end(); ++it)
            p.setParameter(it.key(), it.value());
        // The procedure is opened and its rows are returned through store().
        p.open();
        return p.store();
    }

    // Each row as the named columns' texts joined by '|'; "?" for a column the result lacks.
    static Lines rows(const RowStore &rs, const QStringList &columns)
    {
        Lines out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QStringList cells;
            for (const QString &c : columns) {
                const int i = rs.indexOf(c);
                // A column the result lacks shows as "?" in the compared text, so a wrong name
                // appears in the diff instead of throwing.
                cells << (i < 0 ? QStringLiteral("?") : rs.text(r, i));
            }
            out.push_back(str(cells.join(QLatin1Char('|'))));
        }
        return out;
    }
    Lines rows(const QString &name, const QVariantMap &params, const QString &columns)
    {
        // The column list is split on ',' alone, so names must be written without spaces.
        return rows(call(name, params), columns.split(QLatin1Char(',')));
    }
    // For a list whose order the screen sets, not the statement.
    static Lines sorted(Lines l)
    {
        // Lines sort as plain text, character by character, which is how the expected lists below
        // are ordered.
        std::sort(l.begin(), l.end());
        return l;
    }
    static QStringList names(const RowStore &rs)
    {
        QStringList out;
        for (int c = 0; c < rs.columnCount(); ++c)
            out << rs.info(c).name;
        return out;
    }
    // These are the three key parameters of one receipt item, so the lot is identified by type,
    // receipt number and item number.
    static QVariantMap lot(int oznaka, int broj, int rbr) { return {{"@Oznaka", oznaka}, {"@Broj", broj}, {"@Rbr", rbr}}; }
};

// Each procedure must return exactly these column names in this order, plus at least one row for
// the given fixture parameters. Then the types sp_NaStanju reports are checked.
TEST_P(DocumentProceduresTest, EveryResultHasTheColumnsOfItsContractInOrder)
{
    const QVariantMap lot111 = lot(1, 1, 1);
    const QVariantMap invoice{{"@Oznaka", 2}, {"@Broj", 1}};
    struct Case {
        const char *name;
        QVariantMap params;
        const char *columns;
    } cases[] = {
        {"sp_NaStanju", {{"@TipPosla", 1}},
         "Sifra,Naziv,Pakovanje,JedMere,KatBroj,Tarifa,DevCena,FaktCena,Rabat,NazivDokumenta,Ulaz,NazivPartnera,NazivPosla,Posao,"
         "NazivMagacina,Oznaka,Broj,Rbr,RokTrajanja,Kolicina,ProdCena,InvBroj,Analiza,Grupa4,Grupa3,Grupa1,Grupa2,ZavTros,DatFakture,"
         "DatKalkul,DatValute,SifDev,Partner,IntDok,KontaktOsoba,Kurs"},
        {"sp_NaStanjuArtikal", lot111,
         "Sifra,Naziv,Pakovanje,JedMere,KatBroj,Tarifa,InvBroj,DevCena,FaktCena,ProdCena,Rabat,NazivDokumenta,Ulaz,NazivPartnera,"
         "NazivPosla,Posao,NazivMagacina,Oznaka,Broj,Rbr,RokTrajanja,Kolicina,IntDok,KontaktOsoba,Odeljenje,DatFakture,DatKalkul,"
         "DatValute,SifDev,Napomena,Magacin,TipPosla,Mesto,Pib,Adresa,HRabat,Kurs,NabCena"},
        {"sp_StanjeSifArtRok", {{"@SifArt", 1}}, "Sifra,NazivArtikla,Kolicina,Oznaka,Broj,Rbr,RokTrajanja,ProdCena"},
        {"sp_Kolicina", lot111,
         "Sifra,NazivArtikla,Pakovanje,JedMere,KatBroj,Tarifa,DevCena,FaktCena,Rabat,NazivDokumenta,Ulaz,NazivPartnera,NazivPosla,"
         "Posao,NazivMagacina,Oznaka,Broj,Rbr,RokTrajanja,Kolicina"},
        {"sp_KalkProveraIzlKol", lot111, "Kolicina"},
        {"sp_PosDevCena", {{"@SifArt", 1}}, "SifArt,DevCena,DatFakture"},
        {"sp_Valuta", {{"@SifDev", "EUR"}, {"@datum", QDate(2024, 3, 5)}}, "SifDev,VaziOd,Iznos,JedMere"},
        {"sp_StampaFakt", invoice, "DatFakture,Valuta,Naziv,Adresa,Mesto,KontaktOsoba,IntDok,PIB,NazivRadnika"},
        {"sp_StampaFaktStav", invoice,
         "Oznaka,Broj,Rbr,InvBroj,Naziv,Kolicina,Cena,Rabat,CenaNeto,Porez,CenaSaPDV,UkupnoSaPDV,RabatProc,Osnovica,ProcPDV,"
         "PorezUkupan,JedMere,Porez18,Porez8"},
        {"KalkulLista", {{"@TipPosla", 1}},
         "Oznaka,Broj,Partner,IntDok,KontaktOsoba,Odeljenje,DatFakture,DatKalkul,DatValute,SifDev,Napomena,Magacin,TipPosla,"
         "NazivPartnera,NazivValute,NazivDokumenta"},
        {"KalkulStavLista", {{"@Oznaka", 1}, {"@Broj", 1}},
         "Oznaka,Broj,Rbr,SifArt,Kolicina,DevCena,FaktCena,Rabat,ZavTros,Marza,RokTrajanja,ProdCena,NazivArtikla,InvBroj,KatBroj"},
        {"FaktLista", {{"@TipPosla", 1}},
         "Oznaka,Broj,Partner,IntDok,KontaktOsoba,Odeljenje,DatFakture,DatValute,Napomena,Magacin,TipPosla,Radnik,NazivPartnera,"
         "NazivMagacina,NazivRadnika,SumCena,SumKolicina,SumVrednost,SumRabat,SumOsnovica,SumUplate,SumaHRabatVr,SumMarza,"
         "SumUkupno,SumDug"},
        {"FaktStavLista", invoice,
         "Oznaka,Broj,Rbr,SifArt,Kolicina,Cena,Rabat,HRabat,Tarifa,ProcPDV,KalkOznaka,KalkBroj,KalkRbr,NazivArtikla,InvBroj,KatBroj,"
         "Vrednost,RabatProc,RabatPoj,HRabatVr,HRabatPoj,Osnovica,Porez,CenaSaPDV,UkupnoSaPDV"},
        {"FaktUplateLista", invoice, "Oznaka,Broj,Rbr,Iznos,DatUpl,Opis,Dug"},
    };
    for (const Case &c : cases) {
        const RowStore rs = call(QString::fromLatin1(c.name), c.params);
        // The names are compared as one comma-joined string, so any missing, extra, renamed or
        // moved column fails.
        EXPECT_EQ(str(names(rs).join(QLatin1Char(','))), c.columns) << c.name;
        // A non-empty result shows the parameters actually reach fixture data, so the type checks
        // below see real rows.
        EXPECT_GT(rs.rowCount(), 0) << c.name;
    }
    // Money and quantities read as two-place decimals, the rate at three, whatever the engine.
    const RowStore stock = call(QStringLiteral("sp_NaStanju"), {{"@TipPosla", 1}});
    for (const char *col : {"Kolicina", "DevCena", "ProdCena", "ZavTros"}) {
        EXPECT_EQ(stock.info(stock.indexOf(QLatin1String(col))).type.type, FieldType::Decimal) << col;
        EXPECT_EQ(stock.info(stock.indexOf(QLatin1String(col))).type.scale, 2) << col;
    }
    // The rate is the one field read at three places.
    EXPECT_EQ(stock.info(stock.indexOf(QStringLiteral("Kurs"))).type.scale, 3);
    EXPECT_EQ(stock.info(stock.indexOf(QStringLiteral("Ulaz"))).type.type, FieldType::Boolean);
    EXPECT_EQ(stock.info(stock.indexOf(QStringLiteral("RokTrajanja"))).type.type, FieldType::Date);
}

TEST_P(DocumentProceduresTest, TheLotsInStockOfABusinessLineOrNarrowedToAnArticleOrALot)
{
    // Each line is type, receipt number, item number, article code and the stock left in the lot.
    const QString cols = QStringLiteral("Oznaka,Broj,Rbr,Sifra,Kolicina");
    struct Case {
        const char *what;
        QVariantMap params;
        Lines expected;
    } cases[] = {
        // The sold-out lot 1/1/2 is not offered; line 2's lots are not line 1's.
        {"line 1", {{"@TipPosla", 1}}, {"1|1|1|1|6.00", "1|2|1|1|12.50", "1|2|2|1|2.00"}},
        {"line 2", {{"@TipPosla", 2}}, {"1|3|1|3|5.00", "1|3|2|3|1.00"}},
        {"every line", {}, {"1|1|1|1|6.00", "1|2|1|1|12.50", "1|2|2|1|2.00", "1|3|1|3|5.00", "1|3|2|3|1.00"}},
        {"one article", {{"@TipPosla", 1}, {"@SifArt", 1}}, {"1|1|1|1|6.00", "1|2|1|1|12.50", "1|2|2|1|2.00"}},
        {"sold-out article", {{"@SifArt", 2}}, {}},
        {"one receipt", {{"@Oznaka", 1}, {"@Broj", 2}}, {"1|2|1|1|12.50", "1|2|2|1|2.00"}},
        {"one lot", {{"@TipPosla", 1}, {"@SifArt", 1}, {"@Oznaka", 1}, {"@Broj", 2}, {"@Rbr", 2}}, {"1|2|2|1|2.00"}},
        {"second items of any receipt", {{"@Rbr", 2}}, {"1|2|2|1|2.00", "1|3|2|3|1.00"}},
        {"a lot of another line", {{"@TipPosla", 1}, {"@Oznaka", 1}, {"@Broj", 3}, {"@Rbr", 1}}, {}},
    };
    // In no particular order: the chooser sorts them itself.
    for (const Case &c : cases)
        EXPECT_EQ(sorted(rows(QStringLiteral("sp_NaStanju"), c.params, cols)), c.expected) << c.what;

    // The lot as the chooser shows it: its receipt, supplier and the rate it was bought at.
    const RowStore rs = call(QStringLiteral("sp_NaStanju"), {{"@TipPosla", 1}, {"@Broj", 1}, {"@Rbr", 1}});
    // The expected text shows the formats: amounts at two places, the rate at three, dates in ISO
    // form, the empty-free booleans such as Ulaz as 1.
    EXPECT_EQ(rows(rs, QStringLiteral("Naziv,Pakovanje,JedMere,KatBroj,InvBroj,DevCena,FaktCena,Rabat,ZavTros,ProdCena,RokTrajanja,"
                                      "NazivDokumenta,Ulaz,NazivPartnera,Partner,NazivPosla,Posao,NazivMagacina,DatFakture,DatKalkul,"
                                      "DatValute,SifDev,IntDok,Kurs")
                              .split(QLatin1Char(',')))
                  .front(),
              "Čaj|20 kesica|kom|K-1|I-1|0.68|78.00|2.00|4.00|100.00|2025-06-30|Kalkulacija|1|Dobavljač d.o.o.|1|"
              "Veleprodaja|1|Magacin 01|2024-03-05|2024-03-06|2024-04-05|EUR|UL-1|117.500");
    // A receipt without a currency was bought at no rate.
    EXPECT_EQ(rows(QStringLiteral("sp_NaStanju"), {{"@Broj", 2}, {"@Rbr", 1}}, QStringLiteral("Broj,Kurs")), Lines({"2|"}));
}

// sp_NaStanjuArtikal returns the one lot asked for even when its stock is zero, but nothing for a
// different business line.
TEST_P(DocumentProceduresTest, OneLotIsShownWhateverItsStock)
{
    const QString cols = QStringLiteral("Oznaka,Broj,Rbr,Naziv,Kolicina,NabCena,IntDok,Mesto,Pib,Adresa,HRabat,TipPosla,Magacin,DatValute");
    // The map starts from the lot's key, and insert adds the remaining parameters. Inserting an
    // existing key replaces its value, as happens later when @TipPosla is set to 2.
    QVariantMap p = lot(1, 1, 1);
    p.insert(QStringLiteral("@TipPosla"), 1);
    p.insert(QStringLiteral("@SifArt"), 1);
    // NabCena 80.00 is the purchase figure per unit that the invoice list's margin uses for this
    // lot, the 4 x 80 in that test's comment.
    EXPECT_EQ(rows(QStringLiteral("sp_NaStanjuArtikal"), p, cols),
              Lines({"1|1|1|Čaj|6.00|80.00|UL-1|Niš|100100100|Put 1|0.00|1|1|2024-04-05"}));
    // An item's lot that invoices have emptied still shows, as an existing item needs it.
    p = lot(1, 1, 2);
    p.insert(QStringLiteral("@TipPosla"), 1);
    p.insert(QStringLiteral("@SifArt"), 2);
    EXPECT_EQ(rows(QStringLiteral("sp_NaStanjuArtikal"), p, QStringLiteral("Rbr,Naziv,Kolicina,NabCena")),
              Lines({"2|Kafa|0.00|25.00"}));
    p.insert(QStringLiteral("@TipPosla"), 2);
    EXPECT_TRUE(call(QStringLiteral("sp_NaStanjuArtikal"), p).rowCount() == 0) << "a lot of another business line";
}

// Expiry order is ascending with the no-expiry lot after all dated ones. Lot 1/1/2 of article 2 is
// sold out and is absent.
TEST_P(DocumentProceduresTest, TheShortestExpiryComesFirstAndALotThatNeverExpiresLast)
{
    // The empty field in the last row is the lot's NULL RokTrajanja.
    EXPECT_EQ(rows(QStringLiteral("sp_StanjeSifArtRok"), {{"@SifArt", 1}}, QStringLiteral("Sifra,NazivArtikla,Oznaka,Broj,Rbr,RokTrajanja,Kolicina,ProdCena")),
              Lines({"1|Čaj|1|2|1|2024-09-30|12.50|8.00", "1|Čaj|1|1|1|2025-06-30|6.00|100.00",
                           "1|Čaj|1|2|2||2.00|90.00"}));
    EXPECT_EQ(call(QStringLiteral("sp_StanjeSifArtRok"), {{"@SifArt", 2}}).rowCount(), 0) << "the article's only lot is sold out";
}

// The returned stock is what the lot received, less everything issued, plus @PrethKol and minus
// @Kolicina when @IzracunajKolicinu is true. For example, 10 − 4 + 0 − 4 = 2 and 10 − 4 + 4 − 12 =
// −2. A quantity given as the text "2,5" is taken as 2.5.
TEST_P(DocumentProceduresTest, TheStockOfALotOnceTheItemTakesItsQuantity)
{
    // Lot 1/1/1 received 10; item 1 of invoice 2/1 holds 4 of them, so 6 are left.
    struct Case {
        const char *what;
        QVariant kolicina, prethKol, izracunaj;
        const char *stock;
    } cases[] = {
        {"a new item of 4", 4, 0, true, "2.00"},
        {"a new item of 12", 12, 0, true, "-6.00"},
        {"the item of 4 left at 4", 4, 4, true, "6.00"},     // its own 4 count as available
        {"the item of 4 raised to 12 of the 10", 12, 4, true, "-2.00"},
        {"the item of 4 raised to the whole lot", 10, 4, true, "0.00"},
        {"half units", QStringLiteral("2,5"), 0, true, "3.50"},
        {"a previous quantity with decimals", 4, QStringLiteral("2.5"), true, "4.50"},
        {"not computed: the stock as it stands", 12, 0, false, "6.00"},
        {"no quantity asked", QVariant(), QVariant(), QVariant(), "6.00"},
    };
    for (const Case &c : cases) {
        QVariantMap p = lot(1, 1, 1);
        p.insert(QStringLiteral("@TipPosla"), 1);
        p.insert(QStringLiteral("@SifArt"), 1);
        // A QVariant() here sets the parameter to null rather than leaving it out.
        p.insert(QStringLiteral("@Kolicina"), c.kolicina);
        p.insert(QStringLiteral("@PrethKol"), c.prethKol);
        p.insert(QStringLiteral("@IzracunajKolicinu"), c.izracunaj);
        // Lines{...} holds exactly one row, so a second row fails as well.
        EXPECT_EQ(rows(QStringLiteral("sp_Kolicina"), p, QStringLiteral("Oznaka,Broj,Rbr,NazivArtikla,Kolicina")),
                  Lines{std::string("1|1|1|Čaj|") + c.stock})
            << c.what;
    }
    // Here @IzracunajKolicinu and @PrethKol are not set at all, yet the asked 1 is still taken
    // off: 12.50 − 1 = 11.50.
    QVariantMap p = lot(1, 2, 1); // 20 less 4 + 3 + 0.5
    p.insert(QStringLiteral("@Kolicina"), 1);
    EXPECT_EQ(rows(QStringLiteral("sp_Kolicina"), p, QStringLiteral("Kolicina")), Lines({"11.50"}));
    p.insert(QStringLiteral("@TipPosla"), 2);
    // Adding @TipPosla 2 to the same parameters yields no row, since the lot is not of that line.
    EXPECT_EQ(call(QStringLiteral("sp_Kolicina"), p).rowCount(), 0) << "a lot of another business line";
}

// sp_KalkProveraIzlKol returns one row holding the quantity invoices took from a lot. For lot
// 1/3/2, which no invoice used, that row is empty text rather than 0.00.
TEST_P(DocumentProceduresTest, IssuedQuantitiesForeignPricesAndRates)
{
    struct Issued {
        int broj, rbr;
        const char *kolicina;
    } issued[] = {{1, 1, "4.00"}, {1, 2, "3.00"}, {2, 1, "7.50"}, {3, 2, ""}};
    for (const Issued &c : issued)
        EXPECT_EQ(rows(QStringLiteral("sp_KalkProveraIzlKol"), lot(1, c.broj, c.rbr), QStringLiteral("Kolicina")),
                  Lines{c.kolicina})
            << c.broj << "/" << c.rbr;

    // Oldest first, so the last row is the latest foreign price; undated receipts count as the oldest.
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena) "
                               "VALUES (1, 1, 3, 3, 1, 2.5, 290)"));
    // The two domestic lots show a foreign price of 0.00, and the euro lot's 0.68 comes last as
    // the newest.
    EXPECT_EQ(rows(QStringLiteral("sp_PosDevCena"), {{"@SifArt", 1}}, QStringLiteral("SifArt,DevCena,DatFakture")),
              Lines({"1|0.00|2024-02-10", "1|0.00|2024-02-10", "1|0.68|2024-03-05"}));
    EXPECT_EQ(rows(QStringLiteral("sp_PosDevCena"), {{"@SifArt", 3}}, QStringLiteral("DevCena,DatFakture")),
              Lines({"0.00|", "0.00|", "2.50|2024-03-05"}));
    // An article with no lots gives no rows.
    EXPECT_EQ(call(QStringLiteral("sp_PosDevCena"), {{"@SifArt", 9}}).rowCount(), 0);

    // The rate of a date: the newest row up to it that has one, the user's Iznos,
    // else the bank's NBS (a downloaded row); a row with neither does not count.
    conn().exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere, NBS) VALUES "
                               "('EUR', '2024-03-10', NULL, 1, 118.25), ('EUR', '2024-03-20', NULL, 1, NULL), "
                               "('EUR', '2024-04-01', 119, 1, 118.9)"));
    struct Rate {
        const char *sifDev;
        QVariant datum;
        Lines expected;
    } rates[] = {
        {"EUR", QDate(2024, 2, 29), {"EUR|2024-01-01|117.000|1.00"}},
        {"EUR", QDate(2024, 3, 1), {"EUR|2024-03-01|117.500|1.00"}}, // valid from its own day
        {"EUR", QDateTime(QDate(2024, 3, 1), QTime(17, 30)), {"EUR|2024-03-01|117.500|1.00"}},
        {"EUR", QDate(2024, 3, 10), {"EUR|2024-03-10|118.250|1.00"}},
        {"EUR", QDate(2024, 3, 25), {"EUR|2024-03-10|118.250|1.00"}}, // the row of the 20th has no rate
        {"EUR", QDate(2024, 4, 1), {"EUR|2024-04-01|119.000|1.00"}},
        {"EUR", QStringLiteral("31.12.2023"), {}},
        {"USD", QDate(2024, 3, 1), {}},
        {"EUR", QVariant(), {}},
    };
    // An empty expected list means no row at all. That covers a currency without rates, a null
    // date, and a date before every row.
    for (const Rate &c : rates)
        EXPECT_EQ(rows(QStringLiteral("sp_Valuta"), {{"@SifDev", QLatin1String(c.sifDev)}, {"@datum", c.datum}},
                       QStringLiteral("SifDev,VaziOd,Iznos,JedMere")),
                  c.expected)
            << c.sifDev << " " << str(c.datum.toString());
}

TEST_P(DocumentProceduresTest, ReceiptListsAndTheirItems)
{
    // The domestic receipt 1/2 has no currency name, so that field is empty.
    EXPECT_EQ(rows(QStringLiteral("KalkulLista"), {{"@TipPosla", 1}}, QStringLiteral("Oznaka,Broj,IntDok,NazivPartnera,NazivValute,NazivDokumenta")),
              Lines({"1|1|UL-1|Dobavljač d.o.o.|Evro|Kalkulacija", "1|2|UL-2|Dobavljač d.o.o.||Kalkulacija"}));
    EXPECT_EQ(rows(QStringLiteral("KalkulLista"), {{"@TipPosla", 2}}, QStringLiteral("Broj")), Lines({"3"}));
    // Without @TipPosla, no receipt matches at all.
    EXPECT_EQ(call(QStringLiteral("KalkulLista")).rowCount(), 0) << "no business line, no receipts";

    const QString cols = QStringLiteral("Oznaka,Broj,Rbr,NazivArtikla,InvBroj,KatBroj,Kolicina,ProdCena");
    EXPECT_EQ(rows(QStringLiteral("KalkulStavLista"), {{"@Oznaka", 1}, {"@Broj", 1}}, cols),
              Lines({"1|1|1|Čaj|I-1|K-1|10.00|100.00", "1|1|2|Kafa|I-2|K-2|3.00|30.00"}));
    // A receipt number that does not exist yields no items.
    EXPECT_EQ(call(QStringLiteral("KalkulStavLista"), {{"@Oznaka", 1}, {"@Broj", 9}}).rowCount(), 0);
    // Without the header's key: every item, for a list that follows its header by itself.
    EXPECT_EQ(call(QStringLiteral("KalkulStavLista")).rowCount(), 6);

    // What invoice 2/1 (688.38 with VAT) still owed once each payment was made.
    EXPECT_EQ(rows(QStringLiteral("FaktUplateLista"), {{"@Oznaka", 2}, {"@Broj", 1}}, QStringLiteral("Rbr,Iznos,DatUpl,Opis,Dug")),
              Lines({"1|100.00|2024-03-20|Prva|588.38", "2|50.00|2024-04-01|Druga, \"poslednja\"|538.38"}));
    // An invoice without payments gives no rows.
    EXPECT_EQ(call(QStringLiteral("FaktUplateLista"), {{"@Oznaka", 2}, {"@Broj", 4}}).rowCount(), 0);
}

TEST_P(DocumentProceduresTest, InvoiceListRunningTotals)
{
    const QString cols = QStringLiteral(
        "Oznaka,Broj,SumCena,SumKolicina,SumVrednost,SumRabat,SumOsnovica,SumUplate,SumaHRabatVr,SumMarza,SumUkupno,SumDug");
    // 2/1: prices 100, 10, 33.33, 33.33: average 176.66 / 4 = 44.165;
    //      quantity 4 + 4 + 3 + 3 = 14; value 400 + 40 + 99.99 + 99.99 = 639.98;
    //      rebates 20 + 8 + 0 + 1 = 29; second rebates 8 + 0 + 0 + 2.9997 = 10.9997;
    //      bases as printed 372.00 + 32.00 + 99.99 + 95.99 = 599.98; totals with VAT
    //      438.96 + 37.76 + 107.99 + 103.67 = 688.38; payments 100 + 50, owed 538.38;
    //      purchase 4 x 80 + 4 x 7 + 3 x 25 + 3 x 7 = 444, margin 599.98 - 444 = 155.98.
    // 2/2: no items: no sums, no payments, nothing owed.
    // 2/4: 3 x 90 + 0.5 x 3.33 = 271.665; average (90 + 3.33) / 2 = 46.665;
    //      bases 270.00 + 1.67 (of 1.665), VAT 48.60 + 0.30, totals 318.60 + 1.97;
    //      margin 271.67 - (3 x 60 + 0.5 x 7) = 88.17.
    // The list's own order is the screen's to set.
    EXPECT_EQ(sorted(rows(QStringLiteral("FaktLista"), {{"@TipPosla", 1}}, cols)),
              Lines({"2|1|44.17|14.00|639.98|29.00|599.98|150.00|11.00|155.98|688.38|538.38",
                           "2|2||||||0.00||||0.00",
                           "2|4|46.67|3.50|271.67|0.00|271.67|0.00|0.00|88.17|320.57|320.57"}));
    // 2/3: 2 x 10, purchase 2 x 6, VAT 3.60.
    EXPECT_EQ(rows(QStringLiteral("FaktLista"), {{"@TipPosla", 2}}, cols),
              Lines({"2|3|10.00|2.00|20.00|0.00|20.00|0.00|0.00|8.00|23.60|23.60"}));
    // Paid more than the invoice: owed below zero, never hidden.
    conn().exec(QStringLiteral("INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos) VALUES (2, 3, 1, 23.60), (2, 3, 2, 1)"));
    EXPECT_EQ(rows(QStringLiteral("FaktLista"), {{"@TipPosla", 2}}, QStringLiteral("SumUplate,SumDug")), Lines({"24.60|-1.00"}));
    // The third invoice has no worker, so its NazivRadnika field is empty.
    EXPECT_EQ(sorted(rows(QStringLiteral("FaktLista"), {{"@TipPosla", 1}}, QStringLiteral("IntDok,NazivPartnera,NazivMagacina,NazivRadnika,DatValute"))),
              Lines({"R-15|Kupac O'Brien|Magacin 01|Ana Anić|2024-04-10",
                           "R-16|Kupac O'Brien|Magacin 01|Ana Anić|2024-03-16",
                           "R-17|Kupac O'Brien|Magacin 01||2024-03-20"}));
}

TEST_P(DocumentProceduresTest, InvoiceItemColumns)
{
    // VAT and the totals with it come after both rebates, as on the printed invoice.
    // Item 1: value 400; rebate 20 = 5 %, 5 a unit; second rebate 400 x 2 % = 8, 2 a unit;
    //         base 372; VAT 66.96, 16.74 a unit; total 438.96, 109.74 a unit.
    // Item 2: the list's own example: rebate 8 of 40 = 20 %, 2 a unit, VAT 1.44, 9.44, 37.76.
    // Item 3: VAT 99.99 x 8 % = 7.9992, 8.00, 2.67 a unit; total 107.99, 36.00 a unit.
    // Item 4: rebate 1 of 99.99 = 1.0001 %, 0.3333 a unit; second rebate 2.9997, 0.9999 a unit;
    //         base 99.99 - 1 - 2.9997 = 95.9903, 95.99; VAT 7.68, 2.56 a unit;
    //         total 103.67, 34.56 a unit.
    EXPECT_EQ(rows(QStringLiteral("FaktStavLista"), {{"@Oznaka", 2}, {"@Broj", 1}},
                   QStringLiteral("Rbr,NazivArtikla,InvBroj,KatBroj,Vrednost,RabatProc,RabatPoj,HRabatVr,HRabatPoj,Osnovica,Porez,"
                                  "CenaSaPDV,UkupnoSaPDV")),
              Lines({"1|Čaj|I-1|K-1|400.00|5.00|5.00|8.00|2.00|372.00|16.74|109.74|438.96",
                           "2|Čaj|I-1|K-1|40.00|20.00|2.00|0.00|0.00|32.00|1.44|9.44|37.76",
                           "3|Kafa|I-2|K-2|99.99|0.00|0.00|0.00|0.00|99.99|2.67|36.00|107.99",
                           "4|Čaj|I-1|K-1|99.99|1.00|0.33|3.00|1.00|95.99|2.56|34.56|103.67"}));
    // An invoice with no items has no item rows.
    EXPECT_EQ(call(QStringLiteral("FaktStavLista"), {{"@Oznaka", 2}, {"@Broj", 2}}).rowCount(), 0);

    // A zero quantity divides into no value, never an error; the rebate alone is a base of -1.00.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                               "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, 2, 1, 2, 0, 5, 1, 10, 18, 1, 1, 2)"));
    EXPECT_EQ(rows(QStringLiteral("FaktStavLista"), {{"@Oznaka", 2}, {"@Broj", 2}},
                   QStringLiteral("Vrednost,RabatProc,RabatPoj,HRabatVr,HRabatPoj,Osnovica,Porez,CenaSaPDV,UkupnoSaPDV")),
              Lines({"0.00|0.00||0.00|0.50|-1.00|||-1.18"}));
}

TEST_P(DocumentProceduresTest, ThePrintedInvoiceAddsUp)
{
    // Valuta is the term in days from the invoice date to the due date; the list gives 2/1 a due
    // date 26 days later.
    EXPECT_EQ(rows(QStringLiteral("sp_StampaFakt"), {{"@Oznaka", 2}, {"@Broj", 1}},
                   QStringLiteral("DatFakture,Valuta,Naziv,Adresa,Mesto,KontaktOsoba,IntDok,PIB,NazivRadnika")),
              Lines({"2024-03-15|26|Kupac O'Brien|Ulica 2|Čačak|Marko|R-15|200200200|Ana Anić"}));
    EXPECT_EQ(rows(QStringLiteral("sp_StampaFakt"), {{"@Oznaka", 2}, {"@Broj", 3}}, QStringLiteral("Valuta,IntDok")),
              Lines({"|M-1"})); // no due date, no term

    // Every row prints the item list's figures: item 1 400.00 - 20.00 - 8.00 = 372.00, VAT
    // 66.96, 438.96 in all, 93.00 a unit; items 2 and 3 as the list shows them; item 4
    // base 95.99, VAT 95.99 x 8 % = 7.6792, 7.68; net 95.99 / 3 = 32.00 a unit.
    const RowStore items = call(QStringLiteral("sp_StampaFaktStav"), {{"@Oznaka", 2}, {"@Broj", 1}});
    // Porez18 and Porez8 split PorezUkupan by rate, so an 18 % item shows its VAT in Porez18 and
    // 0.00 in Porez8. Item 2, for example, has a base of 32.00 and 32.00 x 18 % = 5.76.
    EXPECT_EQ(rows(items, QStringLiteral("Rbr,InvBroj,Naziv,JedMere,Kolicina,Cena,Rabat,RabatProc,CenaNeto,Osnovica,ProcPDV,PorezUkupan,"
                                         "Porez18,Porez8,Porez,CenaSaPDV,UkupnoSaPDV")
                             .split(QLatin1Char(','))),
              Lines({"1|I-1|Čaj|kom|4.00|100.00|20.00|5.00|93.00|372.00|18.00|66.96|66.96|0.00|16.74|109.74|438.96",
                           "2|I-1|Čaj|kom|4.00|10.00|8.00|20.00|8.00|32.00|18.00|5.76|5.76|0.00|1.44|9.44|37.76",
                           "3|I-2|Kafa|kg|3.00|33.33|0.00|0.00|33.33|99.99|8.00|8.00|0.00|8.00|2.67|36.00|107.99",
                           "4|I-1|Čaj|kom|3.00|33.33|1.00|1.00|32.00|95.99|8.00|7.68|0.00|7.68|2.56|34.56|103.67"}));

    // "Ukupno" + "PDV 18%" + "PDV 8%" = "Svega" exactly, on this invoice and on 2/4, whose
    // second item's base 1.665 prints as 1.67, its VAT 0.3006 as 0.30.
    struct Totals {
        int broj;
        const char *ukupno, *pdv18, *pdv8, *svega;
    } totals[] = {{1, "599.98", "72.72", "15.68", "688.38"}, {4, "271.67", "48.90", "0.00", "320.57"}};
    for (const Totals &t : totals) {
        const RowStore rs = call(QStringLiteral("sp_StampaFaktStav"), {{"@Oznaka", 2}, {"@Broj", t.broj}});
        // The four sums start at zero with two places, the scale of the printed amounts.
        Decimal ukupno(0, 2), pdv18(0, 2), pdv8(0, 2), svega(0, 2);
        for (int r = 0; r < rs.rowCount(); ++r) {
            ukupno = ukupno + rs.decimal(r, rs.indexOf(QStringLiteral("Osnovica")));
            pdv18 = pdv18 + rs.decimal(r, rs.indexOf(QStringLiteral("Porez18")));
            pdv8 = pdv8 + rs.decimal(r, rs.indexOf(QStringLiteral("Porez8")));
            svega = svega + rs.decimal(r, rs.indexOf(QStringLiteral("UkupnoSaPDV")));
        }
        EXPECT_EQ(str(ukupno.toString()), t.ukupno) << t.broj;
        EXPECT_EQ(str(pdv18.toString()), t.pdv18) << t.broj;
        EXPECT_EQ(str(pdv8.toString()), t.pdv8) << t.broj;
        EXPECT_EQ(str(svega.toString()), t.svega) << t.broj;
        // Each row's total is its rounded base plus its rounded VAT, so the column sums add
        // exactly: 599.98 + 72.72 + 15.68 = 688.38, and 271.67 + 48.90 + 0.00 = 320.57.
        EXPECT_EQ(ukupno + pdv18 + pdv8, svega) << t.broj;
    }
    // An invoice with no items prints no item rows.
    EXPECT_EQ(call(QStringLiteral("sp_StampaFaktStav"), {{"@Oznaka", 2}, {"@Broj", 2}}).rowCount(), 0);
}

// sp_HRabatUpdate sets one second-rebate percentage on every item of the invoice it is given and
// on no other invoice. The value is stored at two places.
TEST_P(DocumentProceduresTest, TheSecondRebateIsSetOnEveryItemOfOneInvoice)
{
    // Invoice 2/5: three items of 100.00, second rebates 0, 2 and 5 %.
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, TipPosla) VALUES (2, 5, 2, 1)"));
    // Each item has a value of 100: 1 x 100, 2 x 50 and 4 x 25. All draw from lot 1/2/1.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, HRabat, KalkOznaka, KalkBroj, KalkRbr) "
                               "VALUES (2, 5, 1, 1, 1, 100, 0, 1, 2, 1), (2, 5, 2, 1, 2, 50, 2, 1, 2, 1), (2, 5, 3, 1, 4, 25, 5, 1, 2, 1)"));
    auto hrabat = [&](int broj) { return rows(QStringLiteral("FaktStavLista"), {{"@Oznaka", 2}, {"@Broj", broj}}, QStringLiteral("HRabat")); };
    // Invoice 2/1's rebates are snapshotted so the test can show the update leaves other invoices
    // alone.
    const Lines before = hrabat(1);

    StoredProc update(QStringLiteral("spHRabatUpdate"));
    update.setConnection(&conn());
    update.setProcedureName(QStringLiteral("sp_HRabatUpdate"));
    // The rebate is passed as a float, the single-precision case the later rounding checks are
    // about.
    update.setParameter(QStringLiteral("@HRabat"), 4.0f);
    update.setParameter(QStringLiteral("@Oznaka"), 2);
    update.setParameter(QStringLiteral("@Broj"), 5);
    // execProc runs the procedure without reading a result.
    update.execProc();
    EXPECT_EQ(hrabat(5), Lines({"4.00", "4.00", "4.00"}));
    EXPECT_EQ(hrabat(1), before) << "another invoice's items changed";
    // 4 % of a value of 300: the list follows at once.
    const Lines list = rows(QStringLiteral("FaktLista"), {{"@TipPosla", 1}}, QStringLiteral("Broj,SumVrednost,SumaHRabatVr,SumOsnovica"));
    EXPECT_THAT(list, ::testing::Contains("5|300.00|12.00|288.00"));

    // A single-precision rebate is stored at two places, halves away from zero.
    struct Case {
        QVariant given;
        const char *stored;
    } cases[] = {{2.675, "2.68"}, {0.125f, "0.13"}, {4.1f, "4.10"}, {0, "0.00"}};
    for (const Case &c : cases) {
        update.setParameter(QStringLiteral("@HRabat"), c.given);
        update.execProc();
        // Only the first item is checked, since the update sets them all alike.
        EXPECT_EQ(hrabat(5).at(0), c.stored) << str(c.given.toString());
    }
}

// GetNextKey is expected to give one more than the largest key among the rows matching the
// condition, or 1 when none match.
TEST_P(DocumentProceduresTest, DocumentsAreNumberedPerTypeAcrossBusinessLines)
{
    // A new document type 3 lets the test show that a type with no rows starts at 1.
    conn().exec(QStringLiteral("INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (3, 'Povratnica', TRUE, 2)"));
    auto next = [&](const char *table, const char *key, const SqlCondition &c) {
        return GetNextKey(QLatin1String(table), QLatin1String(key), c);
    };
    auto type = [](int oznaka) { return SqlCondition::equals(QStringLiteral("Oznaka"), oznaka); };
    auto doc = [](int oznaka, int broj) {
        return SqlCondition::equals(QStringLiteral("Oznaka"), oznaka) && SqlCondition::equals(QStringLiteral("Broj"), broj);
    };
    // Receipts 1/1 and 1/2 are of line 1, 1/3 of line 2: one numbering for the type.
    EXPECT_EQ(next("_Kalkul", "Broj", type(1)), 4);
    EXPECT_EQ(next("_Kalkul", "Broj", type(3)), 1);
    conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, TipPosla) VALUES (3, 1, 2)"));
    EXPECT_EQ(next("_Kalkul", "Broj", type(3)), 2);
    // A new receipt of type 3 does not move type 1's numbering.
    EXPECT_EQ(next("_Kalkul", "Broj", type(1)), 4);
    EXPECT_EQ(next("_Fakt", "Broj", type(2)), 5);
    // Items and payments per document.
    EXPECT_EQ(next("_KalkulStav", "Rbr", doc(1, 1)), 3);
    EXPECT_EQ(next("_KalkulStav", "Rbr", doc(3, 1)), 1);
    EXPECT_EQ(next("_FaktStav", "Rbr", doc(2, 1)), 5);
    EXPECT_EQ(next("_FaktStav", "Rbr", doc(2, 2)), 1);
    EXPECT_EQ(next("_FaktUplate", "Rbr", doc(2, 1)), 3);
    // A deleted number is reused only when it was the largest.
    conn().exec(QStringLiteral("DELETE FROM _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 2"));
    EXPECT_EQ(next("_FaktUplate", "Rbr", doc(2, 1)), 2);
}

// Deleting a receipt, or a single lot, that invoices drew from must fail with RefusedDelete and
// remove nothing. A lot no invoice used can be deleted.
TEST_P(DocumentProceduresTest, ALotThatInvoicesTookFromCannotBeDeleted)
{
    auto count = [&](const char *sql) { return conn().scalar(QLatin1String(sql)).toInt(); };
    const char *const refused[] = {
        "DELETE FROM _Kalkul WHERE Oznaka = 1 AND Broj = 1",               // its items cascade to lots in use
        "DELETE FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 2", // the lot itself
    };
    for (const char *sql : refused) {
        try {
            conn().exec(QLatin1String(sql));
            // Reaching this line means the delete went through, which the test treats as a
            // failure.
            ADD_FAILURE() << "deleted: " << sql;
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::RefusedDelete) << sql << ": " << str(e.message());
            // The message must begin with DELETE.
            EXPECT_TRUE(e.message().startsWith(QLatin1String("DELETE"))) << str(e.message());
        }
    }
    // The counts are unchanged, so the refused receipt delete removed none of its items.
    EXPECT_EQ(count("SELECT COUNT(*) FROM _Kalkul"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM _KalkulStav"), 6);
    // A lot nothing took from goes.
    conn().exec(QStringLiteral("DELETE FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 3 AND Rbr = 2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM _KalkulStav"), 5);
}

TEST_P(DocumentProceduresTest, AListRowIsReadAgainByItsKey)
{
    StoredProc list(QStringLiteral("adsFakt"));
    list.setConnection(&conn());
    list.setProcedureName(QStringLiteral("FaktLista"));
    list.setParameter(QStringLiteral("@TipPosla"), 1);
    list.open();
    // FaktLista rows are keyed by Oznaka and Broj, the key refreshRow takes below.
    EXPECT_EQ(str(list.rowKey().join(QLatin1Char(';'))), "Oznaka;Broj");
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                               "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, 2, 1, 1, 2, 12.5, 0, 10, 18, 1, 2, 1)"));
    conn().exec(QStringLiteral("INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos) VALUES (2, 2, 1, 10)"));
    // Invoice 2/2 gained an item and a payment after the list was opened. Refreshing just that row
    // by its key must report Updated.
    EXPECT_EQ(list.refreshRow({2, 2}), RowRefresh::Updated);
    ASSERT_TRUE(list.locate(QStringLiteral("Broj"), 2));
    // 2 x 12.50 = 25, second rebate 2.50, purchase 2 x 7.
    for (const auto &[field, text] : {std::pair{"SumVrednost", "25.00"}, std::pair{"SumOsnovica", "22.50"},
                                      std::pair{"SumUplate", "10.00"}, std::pair{"SumMarza", "8.50"}})
        EXPECT_EQ(str(list.fieldByName(QLatin1String(field)).asDecimal().toString()), text) << field;

    StoredProc items(QStringLiteral("adsFaktStav"));
    items.setConnection(&conn());
    items.setProcedureName(QStringLiteral("FaktStavLista"));
    items.setParameter(QStringLiteral("@Oznaka"), 2);
    items.setParameter(QStringLiteral("@Broj"), 1);
    items.open();
    conn().exec(QStringLiteral("UPDATE _FaktStav SET Rabat = 40 WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1"));
    // Item rows are keyed by type, number and item number.
    EXPECT_EQ(items.refreshRow({2, 1, 1}), RowRefresh::Updated);
    ASSERT_TRUE(items.locate(QStringLiteral("Rbr"), 1));
    // A rebate of 40 on a value of 4 x 100 = 400 is 10.00 %.
    EXPECT_EQ(str(items.fieldByName(QStringLiteral("RabatProc")).asDecimal().toString()), "10.00");
}

// ------------------------------------------------------------------ arithmetic

// A value as an exact fraction, for the reference figures below.
struct Fraction {
    // The 128-bit fields are a GCC and Clang extension. They keep exact products of cents,
    // hundredths and percentages from overflowing. The sign may sit on either field.
    __int128 n, d;
};

// Cents, half away from zero; none for a zero denominator.
std::optional<qint64> cents(Fraction f)
{
    // A zero denominator gives no cents, which text() shows as an empty field.
    if (f.d == 0)
        return std::nullopt;
    // The result is negative exactly when the signs of the numerator and denominator differ.
    const bool negative = (f.n < 0) != (f.d < 0);
    // The calculation works on magnitudes, and multiplying by 100 makes the quotient a count of
    // cents.
    const __int128 a = (f.n < 0 ? -f.n : f.n) * 100, d = f.d < 0 ? -f.d : f.d;
    __int128 q = a / d;
    // A remainder at least half the divisor rounds the magnitude up, so halves go away from zero.
    // For example, 1665/1000 gives 166 with remainder 500, which rounds to 167, or 1.67.
    // −1665/1000 gives −1.67.
    if ((a % d) * 2 >= d)
        ++q;
    return qint64(negative ? -q : q);
}

QString text(std::optional<qint64> c)
{
    // No value becomes an empty QString, the same empty field rows() shows for a NULL.
    return c ? Decimal(*c, 2).toString() : QString();
}

// Random items are written to invoice 2/9. Every figure of the item list, the print, the C++ rule
// and the invoice list's sums is then checked against exact fractions rounded half away from zero.
TEST_P(DocumentProceduresTest, ItemAndPrintFiguresMatchExactArithmeticForManyItems)
{
    // Prices in cents, quantities in hundredths (whole, halves and quarters, any),
    // rebates up to a quarter of the value, second rebates and VAT rates of every
    // kind: each figure worked out here as an exact fraction, rounded half away
    // from zero, must be what both engines give.
    struct Item {
        // The fields are price in cents, quantity in hundredths, rebate in cents, second rebate in
        // hundredths of a percent, and the VAT rate in whole percent.
        qint64 c, k, r, h, p;
    };
    std::vector<Item> items;
    // A fixed seed yields the same 240 items on every run and on both engines.
    quint64 seed = 20240315;
    auto next = [&](quint64 n) {
        // This is a 64-bit linear congruential step.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The high bits are used, since an LCG's low bits repeat with short periods.
        return qint64((seed >> 33) % n);
    };
    // The second rebates are hundredths of a percent: three zeros, then 1.50, 2.00, 2.50, 3.75 and
    // 10 %. The VAT rates are whole percentages.
    const qint64 hr[] = {0, 0, 0, 150, 200, 250, 375, 1000}, rates[] = {0, 8, 18, 20};
    for (int i = 0; i < 240; ++i) {
        Item it;
        it.c = 1 + next(99999);
        // Quantities cycle among whole units from 1 to 50, quarters from 0.25 to 50.00, and any
        // hundredth from 0.01 to 50.00.
        it.k = i % 3 == 0 ? 100 * (1 + next(50)) : i % 3 == 1 ? 25 * (1 + next(200)) : 1 + next(5000);
        // Two items in five get no rebate. The rest get a rebate from 0 up to a quarter of the
        // value, since c x k / 400 is a quarter of the value in cents.
        it.r = i % 5 < 2 ? 0 : next(it.c * it.k / 400 + 1);
        it.h = hr[next(8)];
        it.p = rates[next(4)];
        items.push_back(it);
    }
    // The new invoice 2/9 keeps these items apart from the fixture's invoices. Every item cites
    // lot 1/2/1, whose purchase price the margin sum takes as 7.00.
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, TipPosla) VALUES (2, 9, 2, 1)"));
    {
        // The 240 inserts are committed together at commit().
        Transaction t(conn());
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &it = items[i];
            conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                                       "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, 9, :rbr, 1, :k, :c, :r, :h, :p, 1, 2, 1)"),
                        {{"rbr", int(i + 1)},
                         {"k", QVariant::fromValue(Decimal(it.k, 2))},
                         {"c", QVariant::fromValue(Decimal(it.c, 2))},
                         {"r", QVariant::fromValue(Decimal(it.r, 2))},
                         {"h", QVariant::fromValue(Decimal(it.h, 2))},
                         {"p", QVariant::fromValue(Decimal(it.p, 0))}});
        }
        t.commit();
    }

    Lines listExpected, printExpected, ruleExpected;
    // sumH is in units of 1e-8 because value (1e-4) times hundredths of a percent is value x h x
    // 1e-8.
    __int128 sumC = 0, sumV = 0, sumH = 0, sumNab = 0; // cents; value in 1e-4; second rebate in 1e-8
    qint64 sumO = 0, sumT = 0;                         // rounded bases and totals, in cents
    for (const Item &it : items) {
        // Cents times hundredths gives the value in ten-thousandths. For example, 100.00 x 4.00 is
        // 10000 x 400 = 4000000, which is 400.0000.
        const __int128 v = __int128(it.c) * it.k; // value, in 1e-4
        // The base is computed in 1e-8 units as value less rebate less second rebate, before any
        // rounding. For example, 4000000 x 10000 − 2000 x 1000000 − 4000000 x 200 = 37200000000,
        // which is 372.00.
        const Fraction base{v * 10000 - __int128(it.r) * 1000000 - v * it.h, 100000000};
        const qint64 osnovica = *cents(base);
        // VAT is taken on the rounded base: cents times rate over 100. For example, 37200 x 18
        // gives 6696 cents, which is 66.96.
        const qint64 vat = *cents({__int128(osnovica) * it.p, 10000});
        const qint64 total = osnovica + vat;
        // The columns in order are: value; rebate percent (r x 10000 / v, or 0.00 when the value
        // is zero); rebate per unit; second rebate; second rebate per unit (c x h / 1e6); base;
        // VAT per unit; total per unit; total. A zero quantity leaves the per-unit fields empty.
        listExpected.push_back(str(QStringList{text(cents({v, 10000})), text(v ? cents({__int128(it.r) * 10000, v}) : 0),
                                    text(cents({it.r, it.k})), text(cents({v * it.h, 100000000})),
                                    text(cents({__int128(it.c) * it.h, 1000000})), text(osnovica), text(cents({vat, it.k})),
                                    text(cents({total, it.k})), text(total)}
                                         .join(QLatin1Char('|'))));
        // Net price per unit uses the unrounded base, so 372 / 4 = 93.00. VAT goes in Porez18 only
        // for 18 % items and in Porez8 only for 8 % items. A 0 % or 20 % item shows 0.00 in both.
        printExpected.push_back(str(QStringList{text(cents({base.n * 100, base.d * it.k})), text(cents({vat, it.k})), text(cents({total, it.k})),
                                     text(total), text(v ? cents({__int128(it.r) * 10000, v}) : 0), text(osnovica), text(vat),
                                     text(it.p == 18 ? vat : 0), text(it.p == 8 ? vat : 0)}
                                          .join(QLatin1Char('|'))));
        ruleExpected.push_back(str(QStringList{text(osnovica), text(vat), text(total)}.join(QLatin1Char('|'))));
        sumC += it.c;
        sumV += v;
        sumO += osnovica;
        sumT += total;
        sumH += v * it.h;
        sumNab += __int128(700) * it.k; // the lot's purchase price 7.00
    }
    const Lines list = rows(QStringLiteral("FaktStavLista"), {{"@Oznaka", 2}, {"@Broj", 9}},
                                  QStringLiteral("Vrednost,RabatProc,RabatPoj,HRabatVr,HRabatPoj,Osnovica,Porez,CenaSaPDV,UkupnoSaPDV"));
    const Lines print = rows(QStringLiteral("sp_StampaFaktStav"), {{"@Oznaka", 2}, {"@Broj", 9}},
                                   QStringLiteral("CenaNeto,Porez,CenaSaPDV,UkupnoSaPDV,RabatProc,Osnovica,PorezUkupan,Porez18,Porez8"));
    // The sizes are asserted first so the loop below can index all three lists safely.
    ASSERT_EQ(list.size(), items.size());
    ASSERT_EQ(print.size(), items.size());
    InvoiceTotals cpp;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        const std::string item = QStringLiteral("item %1: %2 x %3, rebate %4, second rebate %5 %, VAT %6 %")
                                     .arg(i + 1)
                                     .arg(Decimal(it.k, 2).toString(), Decimal(it.c, 2).toString(), Decimal(it.r, 2).toString(),
                                          Decimal(it.h, 2).toString())
                                     .arg(it.p)
                                     .toStdString();
        EXPECT_EQ(list[i], listExpected[i]) << item;
        EXPECT_EQ(print[i], printExpected[i]) << item;
        // The item dialog's C++ rule gives the same cents as both engines.
        const InvoiceItem rule{Decimal(it.c, 2), Decimal(it.k, 2), Decimal(it.r, 2), Decimal(it.h, 2), Decimal(it.p, 0)};
        EXPECT_EQ(str(QStringList{rule.base().toString(), rule.vat().toString(), rule.total().toString()}.join(QLatin1Char('|'))),
                  ruleExpected[i])
            << item;
        // InvoiceTotals accumulates each rule item for the totals check at the end.
        cpp.add(rule);
    }

    const int n = int(items.size());
    const Lines totals = rows(QStringLiteral("FaktLista"), {{"@TipPosla", 1}},
                                    QStringLiteral("Broj,SumCena,SumVrednost,SumOsnovica,SumaHRabatVr,SumMarza,SumUkupno"));
    // The average price is sumC / n, rounded to cents. The margin is the sum of rounded bases less
    // the purchase cost, with sumO x 100 bringing cents to the 1e-4 scale of sumNab.
    const std::string expected = str(QStringList{QStringLiteral("9"), text(cents({sumC, 100 * n})), text(cents({sumV, 10000})),
                                         text(sumO), text(cents({sumH, 100000000})),
                                         text(cents({__int128(sumO) * 100 - sumNab, 10000})), text(sumT)}
                                     .join(QLatin1Char('|')));
    EXPECT_THAT(totals, ::testing::Contains(expected));
    // The C++ totals must equal the sums of each item's rounded cents, not a rounding of the exact
    // sum.
    EXPECT_EQ(cpp.base, Decimal(sumO, 2));
    EXPECT_EQ(cpp.total, Decimal(sumT, 2));
}

// An item whose lot row is gone (a database without the lot's foreign key)
// counts in every sum of the invoice list but the margin.
TEST_P(DocumentProceduresTest, AnItemWithoutItsLotIsLeftOutOfTheMarginOnly)
{
    // Lot 1/2/3 is added so the two new items can cite it, and it is then removed behind the
    // foreign key's back.
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena) VALUES (1, 2, 3, 1, 10, 5)"));
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, TipPosla) VALUES (2, 6, 2, 1)"));
    // The first row adds 2 x 50 at 18 % to invoice 2/4, and the second is invoice 2/6's only item
    // of 1 x 10 at 0 %.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                               "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, 4, 3, 1, 2, 50, 0, 0, 18, 1, 2, 3), "
                               "(2, 6, 1, 1, 1, 10, 0, 0, 0, 1, 2, 3)"));
    if (conn().engine() == Engine::PostgreSQL) {
        // On PostgreSQL, the lot foreign key constraint on _FaktStav is dropped, so the lot can be
        // deleted.
        conn().exec(QStringLiteral("ALTER TABLE _FaktStav DROP CONSTRAINT _faktstav_kalkoznaka_kalkbroj_kalkrbr_fkey"));
        conn().exec(QStringLiteral("DELETE FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 3"));
    } else {
        // On the other engine, foreign key enforcement is switched off only around the delete and
        // switched back on at once.
        conn().exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        conn().exec(QStringLiteral("DELETE FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 3"));
        conn().exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    // 2/4 as before (value 271.665, bases 271.67, margin 88.17) and 2 x 50 more: value, base and
    // totals grow by 100.00 and 118.00, the margin stays.
    EXPECT_THAT(rows(QStringLiteral("FaktLista"), {{"@TipPosla", 1}},
                     QStringLiteral("Broj,SumKolicina,SumVrednost,SumOsnovica,SumMarza,SumUkupno,SumDug")),
                ::testing::Contains("4|5.50|371.67|371.67|88.17|438.57|438.57"));
    // Invoice 2/6, whose only item lost its lot, has no margin at all.
    EXPECT_THAT(rows(QStringLiteral("FaktLista"), {{"@TipPosla", 1}}, QStringLiteral("Broj,SumOsnovica,SumMarza")),
                ::testing::Contains("6|10.00|"));
}


VENDROLIS_BOTH_ENGINES(DocumentProceduresTest);

} // namespace
