// The report procedures on both engines, against a small company whose every
// figure is worked out by hand below, and against the demo company, whose
// reports must agree with each other the way real books do.
#include "common/TestDatabase.h"
#include "data/DataModules.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "data/Procedures.h"

#include <QDate>
#include <map>
#include <set>
#include <tuple>

namespace {

using Cells = std::vector<std::pair<const char *, const char *>>;

// A report's rows, each cell as plain text: decimals without trailing zeros
// ("660", "44.736842", "-7.692308"), dates as yyyy-mm-dd, no value as "-".
struct Rows {
    // The result's column names in the order the procedure returns them, in the case the dataset
    // reports; only this list keeps that case, and EveryReportGivesItsColumnsInOrder compares it
    // word for word.
    QStringList columns;
    // One map per dataset record, from the lowercased column name to the text plain() made of its
    // value, so a test compares cells as strings such as "44.736842" or "-".
    std::vector<QHash<QString, QString>> rows;
    // The same records with each field's raw value, kept beside the text so the demo tests can add
    // decimals and read integer keys without parsing the text back.
    std::vector<QHash<QString, QVariant>> values;

    size_t size() const { return rows.size(); }
    // Looks a column up by its lowercased name, so "NCena" finds the field whatever case the
    // engine returned. An absent column gives "<no column X>" instead of an empty string; no
    // expected value matches that, so a misspelt column fails loudly instead of passing as empty.
    // The row goes through at(), so an index past the end throws.
    QString cell(size_t r, const char *column) const
    {
        return rows.at(r).value(QString::fromLatin1(column).toLower(), QStringLiteral("<no column %1>").arg(QLatin1String(column)));
    }
    // Reads a column as a Decimal for arithmetic; a null value becomes a default-constructed
    // Decimal, so a null cell can still be added into a running sum.
    Decimal dec(size_t r, const char *column) const
    {
        const QVariant v = values.at(r).value(QString::fromLatin1(column).toLower());
        return v.isNull() ? Decimal() : v.value<Decimal>();
    }
    // Reads a key column as a 64-bit integer; QVariant::toLongLong gives 0 for a missing or null
    // value, so an absent column reads as key 0 on every row.
    qint64 integer(size_t r, const char *column) const { return values.at(r).value(QString::fromLatin1(column).toLower()).toLongLong(); }
};

// Renders one field as the text the expectations are written in, chosen by the field's type: null
// first, then decimals, dates, and everything else as a trimmed string.
QString plain(const Field &f)
{
    if (f.isNull())
        return QStringLiteral("-");
    // Zeros are chopped only when the text has a decimal point, so a whole number such as "100"
    // keeps its own zeros, while "660.000" becomes "660." and then "660", and "44.73684200"
    // becomes "44.736842".
    if (f.dataType() == FieldType::Decimal) {
        QString s = f.asDecimal().toString();
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        // When the trimmed text is "-0" (for example from "-0.00"), it is reported as "0", so a
        // zero compares equal whatever sign its text carried.
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    // Dates come out as yyyy-mm-dd whatever the locale, matching the ISO strings in the
    // expectations.
    if (f.dataType() == FieldType::Date)
        return f.asDate().toString(Qt::ISODate);
    return f.asString().trimmed(); // a CHAR column comes back padded from PostgreSQL
}

// Runs one stored procedure through StoredProc, the same dataset class the data module uses, and
// copies every record into a Rows. Parameters are set by name from a QVariantMap, which iterates
// in key order, so the order in which a test writes them has no effect here.
Rows call(Connection &c, const char *procedure, const QVariantMap &params = {})
{
    StoredProc p;
    p.setConnection(&c);
    p.setProcedureName(QString::fromLatin1(procedure));
    for (auto it = params.begin(); it != params.end(); ++it)
        p.setParameter(it.key(), it.value());
    // open() runs the procedure; the connection, the name and every parameter must already be set,
    // since nothing is set on the dataset afterwards.
    p.open();
    Rows out;
    // The field list is read from the open dataset before its records are walked, so names are
    // collected even when there are no records; the column-order test calls the card procedures
    // without an article and still expects every name.
    for (int i = 0; i < p.fieldCount(); ++i)
        out.columns << p.field(i).fieldName();
    // Records are copied in the dataset's order, and expectRows pairs them with the expected rows
    // by position, so the procedure's row order is itself part of what every test checks.
    for (p.first(); !p.eof(); p.next()) {
        QHash<QString, QString> row;
        QHash<QString, QVariant> values;
        for (int i = 0; i < p.fieldCount(); ++i) {
            // Both maps use the lowercased field name, so cell(), dec() and integer() find it
            // whatever case a test writes.
            row.insert(p.field(i).fieldName().toLower(), plain(p.field(i)));
            values.insert(p.field(i).fieldName().toLower(), p.field(i).value());
        }
        out.rows.push_back(row);
        out.values.push_back(values);
    }
    return out;
}

// Checks the row count, then only the cells each expected row names; every other column of that
// row goes unchecked, so an expected row may list just the few cells it is about, e.g. {{"NCena",
// "-"}}.
void expectRows(const Rows &got, const std::vector<Cells> &want, const std::string &what)
{
    // A count mismatch stops this helper (a fatal gtest assertion returns from the function it is
    // in), so cells are never compared against shifted rows, while the calling test carries on
    // with its next check.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t r = 0; r < want.size(); ++r)
        for (const auto &[column, value] : want[r])
            EXPECT_EQ(got.cell(r, column), QString::fromUtf8(value)) << what << ", row " << r + 1 << ", " << column;
}

// Builds a Decimal QVariant from text, so amounts such as "117.5" and "1135.2" reach the tables
// and parameters exactly, without passing through a double.
QVariant dec(const char *text) { return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text))); }
// An ISO date as a QDate QVariant, used both for inserted dates and for date parameters.
QVariant day(const char *iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
// A null QVariant: in insert() rows it becomes a NULL column, and as a parameter value it is a
// parameter given no value, as in the "no choice" case of the article summary.
const QVariant none;

// Turns name/value pairs into the map call() takes; a name given twice keeps its last value, since
// QVariantMap::insert replaces.
QVariantMap params(std::initializer_list<std::pair<const char *, QVariant>> list)
{
    QVariantMap out;
    for (const auto &[name, value] : list)
        out.insert(QString::fromLatin1(name), value);
    return out;
}

// ------------------------------------------------------------------ the small company
//
// Two business lines (1 Veleprodaja, 2 Maloprodaja), two warehouses (1 Centralni,
// 2 Novi Sad), a supplier (1, standing rebate 3 %) and two customers: Kupac A (2)
// buys in line 1, Kupac B (3) in line 2.
//
// EUR rates: 2024-01-01 100, 2024-02-10 125, 2024-02-11 150, 2024-03-10 117.5,
// 2025-03-06 200; CHF has the rate 0; USD has none.
//
// Receipt 1/1 (dinars, 2024-01-15, warehouse 1), receipt 1/2 (EUR, invoice date
// 2024-03-10 so bought at 117.5, booked 2024-03-12, warehouse 2). Lots, with
// NCena = FaktCena − Rabat + ZavTros:
//   1/1/1 article 1  100 × FaktCena 100, Rabat 10, ZavTros 5     NCena  95  expires 2025-06-30
//   1/1/2 article 3    3 × 10                                      NCena  10  expires 2024-08-01
//   1/1/3 article 4    0 × 7                                       NCena   7  expires 2026-01-01
//   1/2/1 article 2   50 × 235 (2.00 EUR), ZavTros 25              NCena 260  expires 2024-12-31
//   1/2/2 article 1   20 × 117.50 (1.00 EUR), Rabat 2.50, ZavTros 5  NCena 120  no expiry
//
// Invoice items (PVrednost = Cena × Kolicina, HRabatVr = PVrednost × HRabat / 100,
// Osnovica = PVrednost − Rabat − HRabatVr, MarzaVr = Osnovica − NCena × Kolicina,
// Ukupno = Osnovica × (1 + ProcPDV / 100)):
//   2/1 Kupac A, line 1, 2024-02-10, due 2024-02-25
//     1: lot 1/1/1, 4 × 150, Rabat 20, HRabat 5 %, PDV 20 %: NVrednost 380, PVrednost 600,
//        HRabatVr 30, Osnovica 550, MarzaVr 170, MarzaPoj 42.50, MarzaProc 17000/380 = 44.736842,
//        RabatPoj 5, RabatProc 2000/600 = 3.333333, HRabatPoj 7.50, Ukupno 660
//     2: lot 1/1/1, 0 × 150, PDV 20 %: every value 0, per-unit figures empty, percentages 0
//   2/2 Kupac B, line 2, 2024-04-20, due 2024-05-05
//     1: lot 1/2/1, 10 × 240, PDV 10 %: NVrednost 2600, PVrednost 2400, Osnovica 2400,
//        MarzaVr −200 (a loss), MarzaPoj −20, MarzaProc −20000/2600 = −7.692308, Ukupno 2640
//   2/3 Kupac A, line 1, 2025-03-05, due 2025-03-20
//     1: lot 1/2/2, 5 × 160, Rabat 8, HRabat 10 %, PDV 20 %: NVrednost 600, PVrednost 800,
//        HRabatVr 80, Osnovica 712, MarzaVr 112, MarzaPoj 22.40, MarzaProc 11200/600 = 18.666667,
//        RabatPoj 1.60, RabatProc 1, HRabatPoj 16, Ukupno 854.40
//     2: lot 1/1/1, 2 × 130, HRabat 10 %, PDV 20 %, tariff 2 on the item: NVrednost 190,
//        PVrednost 260, HRabatVr 26, Osnovica 234, MarzaVr 44, MarzaPoj 22,
//        MarzaProc 4400/190 = 23.157895, HRabatPoj 13, Ukupno 280.80
//   2/4 Kupac A, line 2, 2024-06-15, due 2024-06-30: no items
//   2/5 Kupac B, line 2, 2024-04-25, due 2024-05-10
//     1: lot 1/1/2, 3 × 12, PDV 20 %: NVrednost 30, PVrednost 36, Osnovica 36, MarzaVr 6,
//        MarzaPoj 2, MarzaProc 20, Ukupno 43.20
//
// Payments: 2/1 300 on 2024-02-20 and 200 on 2024-03-15; 2/2 1000 on 2024-05-01,
// 140 on 2024-05-10 and 500 on 2024-06-01; 2/3 1135.20 on 2025-04-01.
class ReportFixture : public EngineTest {
protected:
    // Loads the small company described above on top of the base fixture's set-up; gtest runs this
    // before each test, so every test starts from the same hand-worked figures.
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base set-up failed or skipped the test there is nothing to fill, so it returns
        // before touching the connection.
        if (HasFatalFailure() || IsSkipped())
            return;
        // All inserts go through one transaction, which is committed only after the last table is
        // filled.
        Transaction t(conn());
        insert("_Poslovi", "Sifra Naziv", {{2, u("Maloprodaja")}});
        insert("_Magacin", "Sifra Naziv", {{1, u("Centralni")}, {2, u("Novi Sad")}});
        insert("_Radnici", "Sifra Naziv", {{1, u("Ana Perić")}});
        insert("_Region1", "Sifra Naziv", {{1, u("Južnobački")}});
        insert("_Region2", "Sifra Naziv", {{1, u("Novi Sad")}});
        insert("_Region3", "Sifra Naziv", {{1, u("Vojvodina")}});
        insert("_Grupa1", "Sifra Naziv", {{1, u("Prehrana")}});
        insert("_Grupa2", "Sifra Naziv", {{1, u("Ravnica")}});
        insert("_Grupa3", "Sifra Naziv", {{1, u("Kesa")}});
        insert("_Grupa4", "Sifra Naziv", {{1, u("A")}});
        insert("_Tarife", "Sifra Naziv", {{1, u("Opšta stopa")}, {2, u("Posebna stopa")}});
        // Only Kupac A has regions and a standing rebate (5); Kupac B's NULLs come back as "-" in
        // NazivRegiona1, and the supplier's 3 shows as HRabat on both lots of article 1's input
        // card.
        insert("_Partner", "Sifra Naziv Mesto Adresa Pib Region1 Region2 Region3 HRabat",
               {{1, u("Dobavljač d.o.o."), u("Beograd"), u("Knez Mihailova 1"), u("100000001"), none, none, none, dec("3")},
                {2, u("Kupac A"), u("Novi Sad"), u("Zmaj Jovina 4"), u("100000002"), 1, 1, 1, dec("5")},
                {3, u("Kupac B"), u("Niš"), u("Obrenovićeva 9"), u("100000003"), none, none, none, none}});
        // Article 1 is the only one with all four groups, so the group names are checked through
        // it; article 4 is received at quantity 0 and never sold, which is what keeps it out of
        // the in-stock and received article summaries.
        insert("_Artikli", "Sifra Naziv Grupa1 Grupa2 Grupa3 Grupa4 Tarifa Posao JedMere",
               {{1, u("Artikal A"), 1, 1, 1, 1, 1, 1, u("kom")},
                {2, u("Artikal B"), none, none, none, none, 1, 2, u("kg")},
                {3, u("Artikal C"), none, none, none, none, 2, 2, u("kom")},
                {4, u("Artikal D"), none, none, none, none, 1, 1, u("kom")}});
        // USD is a known currency with no rate rows at all and CHF has one rate of 0; together
        // with the unknown code XYZ they give three ways an amount in a currency ends up empty.
        insert("_Valuta", "SifDev Naziv", {{u("EUR"), u("Evro")}, {u("USD"), u("Dolar")}, {u("CHF"), u("Franak")}});
        // The 2024-02-10 and 2024-02-11 rows one day apart check that an invoice dated exactly on
        // a start day takes that day's rate (125), and the 2025-03-06 row, the day after invoice
        // 2/3, checks that 2/3 does not take a rate starting after its date.
        insert("_ValutaDatum", "SifDev VaziOd Iznos",
               {{u("EUR"), day("2024-01-01"), dec("100")}, {u("EUR"), day("2024-02-10"), dec("125")},
                {u("EUR"), day("2024-02-11"), dec("150")}, {u("EUR"), day("2024-03-10"), dec("117.5")},
                {u("EUR"), day("2025-03-06"), dec("200")}, {u("CHF"), day("2024-01-01"), dec("0")}});
        // Receipt 1/1 has no currency and so is in dinars; receipt 1/2 is in EUR with different
        // invoice and booking dates, and its lots are the ones whose KupljenoPoKursu shows 117.5
        // on the reports.
        insert("_Kalkul", "Oznaka Broj Partner DatFakture DatKalkul DatValute SifDev Magacin TipPosla",
               {{1, 1, 1, day("2024-01-15"), day("2024-01-15"), day("2024-02-15"), none, 1, 1},
                {1, 2, 1, day("2024-03-10"), day("2024-03-12"), day("2024-04-10"), u("EUR"), 2, 2}});
        // Lot 1/1/3 receives a quantity of 0, and lot 1/2/2 has no RokTrajanja, which puts it last
        // in the expiry report; only the EUR lots carry a DevCena (2 and 1), the others 0.
        insert("_KalkulStav", "Oznaka Broj Rbr SifArt Kolicina DevCena FaktCena Rabat ZavTros Marza RokTrajanja ProdCena",
               {{1, 1, 1, 1, dec("100"), dec("0"), dec("100"), dec("10"), dec("5"), dec("25"), day("2025-06-30"), dec("120")},
                {1, 1, 2, 3, dec("3"), dec("0"), dec("10"), dec("0"), dec("0"), dec("2"), day("2024-08-01"), dec("12")},
                {1, 1, 3, 4, dec("0"), dec("0"), dec("7"), dec("0"), dec("0"), dec("1"), day("2026-01-01"), dec("8")},
                {1, 2, 1, 2, dec("50"), dec("2"), dec("235"), dec("0"), dec("25"), dec("40"), day("2024-12-31"), dec("300")},
                {1, 2, 2, 1, dec("20"), dec("1"), dec("117.5"), dec("2.5"), dec("5"), dec("0"), none, dec("120")}});
        insert("_Fakt", "Oznaka Broj Partner DatFakture DatValute Magacin TipPosla Radnik IntDok",
               {{2, 1, 2, day("2024-02-10"), day("2024-02-25"), 1, 1, 1, u("F-1")},
                {2, 2, 3, day("2024-04-20"), day("2024-05-05"), 2, 2, 1, u("F-2")},
                {2, 3, 2, day("2025-03-05"), day("2025-03-20"), 2, 1, 1, u("F-3")},
                {2, 4, 2, day("2024-06-15"), day("2024-06-30"), 1, 2, 1, u("F-4")},
                {2, 5, 3, day("2024-04-25"), day("2024-05-10"), 1, 2, 1, u("F-5")}});
        // Each item names its lot by KalkOznaka, KalkBroj and KalkRbr, and the reports take NCena
        // and the purchase rate from that lot. Only item 2/3/2 carries a Tarifa (2); the others
        // leave it NULL, and the article card then shows the article's tariff.
        insert("_FaktStav", "Oznaka Broj Rbr SifArt Kolicina Cena Rabat HRabat ProcPDV Tarifa KalkOznaka KalkBroj KalkRbr",
               {{2, 1, 1, 1, dec("4"), dec("150"), dec("20"), dec("5"), dec("20"), none, 1, 1, 1},
                {2, 1, 2, 1, dec("0"), dec("150"), dec("0"), dec("0"), dec("20"), none, 1, 1, 1},
                {2, 2, 1, 2, dec("10"), dec("240"), dec("0"), dec("0"), dec("10"), none, 1, 2, 1},
                {2, 3, 1, 1, dec("5"), dec("160"), dec("8"), dec("10"), dec("20"), none, 1, 2, 2},
                {2, 3, 2, 1, dec("2"), dec("130"), dec("0"), dec("10"), dec("20"), 2, 1, 1, 1},
                {2, 5, 1, 3, dec("3"), dec("12"), dec("0"), dec("0"), dec("20"), none, 1, 1, 2}});
        // Invoice 2/1 gets 500 of its 660, 2/2 gets 1640 of 2640 in three payments, 2/3 exactly
        // its 854.40 + 280.80, and 2/4 and 2/5 nothing, which gives the debts 160, 1000, 0, 0 and
        // 43.20.
        insert("_FaktUplate", "Oznaka Broj Rbr Iznos DatUpl",
               {{2, 1, 1, dec("300"), day("2024-02-20")}, {2, 1, 2, dec("200"), day("2024-03-15")},
                {2, 2, 1, dec("1000"), day("2024-05-01")}, {2, 2, 2, dec("140"), day("2024-05-10")},
                {2, 2, 3, dec("500"), day("2024-06-01")}, {2, 3, 1, dec("1135.2"), day("2025-04-01")}});
        t.commit();
    }

    // Turns a UTF-8 literal into a QString variant, needed for names such as "Ana Perić" and
    // "Dobavljač d.o.o." whose letters lie outside Latin-1.
    static QVariant u(const char *text) { return QString::fromUtf8(text); }

    // Builds one parameterised INSERT for the table and runs it once per row. For "Sifra Naziv"
    // the statement is "INSERT INTO _Magacin (Sifra, Naziv) VALUES (:v0, :v1)", and each row's
    // values are bound to v0, v1 and so on by position, so a row must list its values in the
    // column order given.
    void insert(const char *table, const char *columns, std::initializer_list<QVariantList> rows)
    {
        const QStringList cols = QString::fromLatin1(columns).split(QLatin1Char(' '));
        QStringList names;
        for (int i = 0; i < cols.size(); ++i)
            names << QStringLiteral(":v%1").arg(i);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(table), cols.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
        for (const QVariantList &row : rows) {
            QVariantMap p;
            for (int i = 0; i < row.size(); ++i)
                p.insert(QStringLiteral("v%1").arg(i), row.at(i));
            conn().exec(sql, p);
        }
    }

    // Shorthand that runs a procedure on this fixture's connection.
    Rows report(const char *procedure, const QVariantMap &p = {}) { return call(conn(), procedure, p); }
};

// The item list in dinars: every figure of every item, in invoice order.
TEST_P(ReportFixture, ItemListGivesEachItemItsFigures)
{
    // With no parameters the report is in dinars and unbounded, so all six items of invoices 2/1,
    // 2/2, 2/3 and 2/5 come back in that order; 2/4 has no items and so no row.
    const Rows rows = report("sp_IzvSpisakFaktura");
    expectRows(rows,
               {{{"OznakaFakture", "2"}, {"BrojFakture", "1"}, {"RbrStav", "1"}, {"DatFakture", "2024-02-10"},
                 {"BrojMeseca", "2"}, {"NazivMeseca", "Februar"}, {"SifPart", "2"}, {"NazivPartnera", "Kupac A"},
                 {"Mesto", "Novi Sad"}, {"SifArt", "1"}, {"NazivArtikla", "Artikal A"}, {"NazivGrupe1", "Prehrana"},
                 {"NazivGrupe4", "A"}, {"Kolicina", "4"}, {"NCena", "95"}, {"NVrednost", "380"}, {"PCena", "150"},
                 {"PVrednost", "600"}, {"RabatPoj", "5"}, {"Rabat", "20"}, {"RabatProc", "3.333333"},
                 {"HRabatPoj", "7.5"}, {"HRabatVr", "30"}, {"HRabat", "5"}, {"Osnovica", "550"}, {"MarzaPoj", "42.5"},
                 {"MarzaVr", "170"}, {"ProcPDV", "20"}, {"Ukupno", "660"}, {"MarzaProc", "44.736842"},
                 {"DevCena", "0"}, {"SifDev", "-"}, {"KupljenoPoKursu", "-"}, {"ProdatoPoKursu", "-"},
                 {"TipDokumenta", "Ide u finan.izvestaje"}, {"NazivRegiona1", "Južnobački"}, {"NazivRegiona3", "Vojvodina"},
                 {"NazivPosla", "Veleprodaja"}, {"NazivVrsteDokumenta", "Faktura"}, {"DatValute", "2024-02-25"},
                 {"NazivMagacina", "Centralni"}, {"NazivRadnika", "Ana Perić"}, {"IntDok", "F-1"}},
                // Nothing sold: the per-unit figures have nothing to divide by, the percentages are 0.
                {{"BrojFakture", "1"}, {"RbrStav", "2"}, {"Kolicina", "0"}, {"NCena", "95"}, {"NVrednost", "0"},
                 {"PVrednost", "0"}, {"RabatPoj", "-"}, {"RabatProc", "0"}, {"HRabatVr", "0"}, {"Osnovica", "0"},
                 {"MarzaPoj", "-"}, {"MarzaVr", "0"}, {"MarzaProc", "0"}, {"Ukupno", "0"}},
                {{"BrojFakture", "2"}, {"RbrStav", "1"}, {"SifPart", "3"}, {"NazivRegiona1", "-"}, {"NCena", "260"},
                 {"NVrednost", "2600"}, {"PVrednost", "2400"}, {"Osnovica", "2400"}, {"MarzaPoj", "-20"},
                 {"MarzaVr", "-200"}, {"MarzaProc", "-7.692308"}, {"Ukupno", "2640"}, {"DevCena", "2"},
                 {"SifDev", "EUR"}, {"KupljenoPoKursu", "117.5"}, {"BrojMeseca", "4"}, {"NazivMeseca", "April"},
                 {"NazivPosla", "Maloprodaja"}, {"NazivMagacina", "Novi Sad"}},
                {{"BrojFakture", "3"}, {"RbrStav", "1"}, {"DatFakture", "2025-03-05"}, {"BrojMeseca", "3"},
                 {"NCena", "120"}, {"NVrednost", "600"}, {"PVrednost", "800"}, {"RabatPoj", "1.6"}, {"RabatProc", "1"},
                 {"HRabatPoj", "16"}, {"HRabatVr", "80"}, {"Osnovica", "712"}, {"MarzaPoj", "22.4"}, {"MarzaVr", "112"},
                 {"MarzaProc", "18.666667"}, {"Ukupno", "854.4"}, {"DevCena", "1"}, {"SifDev", "EUR"},
                 {"KupljenoPoKursu", "117.5"}},
                {{"BrojFakture", "3"}, {"RbrStav", "2"}, {"NCena", "95"}, {"NVrednost", "190"}, {"PVrednost", "260"},
                 {"HRabatVr", "26"}, {"HRabatPoj", "13"}, {"Osnovica", "234"}, {"MarzaPoj", "22"}, {"MarzaVr", "44"},
                 {"MarzaProc", "23.157895"}, {"Ukupno", "280.8"}, {"SifDev", "-"}},
                {{"BrojFakture", "5"}, {"RbrStav", "1"}, {"SifArt", "3"}, {"NCena", "10"}, {"NVrednost", "30"},
                 {"PVrednost", "36"}, {"Osnovica", "36"}, {"MarzaPoj", "2"}, {"MarzaVr", "6"}, {"MarzaProc", "20"},
                 {"Ukupno", "43.2"}}},
               "dinars");

    // The report shows the worked item as ",0.00;-,0.00".
    const auto shown = [&](const char *column) {
        // Formats a raw value with scale 6 and the pattern ",0.00;-,0.00". The expected texts use
        // a comma as decimal separator and two places: 44.736842 shows as "44,74" and 3.333333 as
        // "3,33", while 42.5 and 660 are padded to "42,50" and "660,00".
        return Dataset::displayTextOf(rows.values.at(0).value(QString::fromLatin1(column).toLower()), FieldType::Decimal, 6,
                                      QStringLiteral(",0.00;-,0.00"));
    };
    EXPECT_EQ(shown("MarzaProc"), QStringLiteral("44,74"));
    EXPECT_EQ(shown("RabatProc"), QStringLiteral("3,33"));
    EXPECT_EQ(shown("MarzaPoj"), QStringLiteral("42,50"));
    EXPECT_EQ(shown("Ukupno"), QStringLiteral("660,00"));
}

// In a currency the amounts are divided by its rate on the invoice date (the last
// one valid on or before it); percentages and quantities stay; no rate or a rate
// of 0 leaves the amounts empty. The code is matched without case.
TEST_P(ReportFixture, ItemListInACurrencyDividesTheAmountsByTheRateOfTheInvoiceDate)
{
    // One currency code per case, with the cells expected for three picked items; a case lists
    // only the cells it is about.
    struct Case {
        const char *currency;
        std::vector<Cells> rows; // the two items of invoice 2/1, then item 2/3/1
    } cases[] = {
        // 2024-02-10 is itself a rate day (125); 2025-03-05 takes 117.5, not the 200 of the day after.
        {"eur",
         {{{"ProdatoPoKursu", "125"}, {"Kolicina", "4"}, {"NCena", "0.76"}, {"NVrednost", "3.04"}, {"PCena", "1.2"},
           {"PVrednost", "4.8"}, {"RabatPoj", "0.04"}, {"Rabat", "0.16"}, {"RabatProc", "3.333333"},
           {"HRabatPoj", "0.06"}, {"HRabatVr", "0.24"}, {"HRabat", "5"}, {"Osnovica", "4.4"}, {"MarzaPoj", "0.34"},
           {"MarzaVr", "1.36"}, {"ProcPDV", "20"}, {"Ukupno", "5.28"}, {"MarzaProc", "44.736842"},
           {"DevCena", "0"}, {"KupljenoPoKursu", "-"}},
          {{"ProdatoPoKursu", "125"}, {"NCena", "0.76"}, {"RabatPoj", "-"}, {"MarzaPoj", "-"}, {"PVrednost", "0"}},
          // 120 / 117.5 = 1.0212..., 160 / 117.5 = 1.3617..., 712 / 117.5 = 6.059574...
          {{"ProdatoPoKursu", "117.5"}, {"NCena", "1.02"}, {"PCena", "1.36"}, {"Osnovica", "6.0596"},
           {"KupljenoPoKursu", "117.5"}, {"MarzaProc", "18.666667"}}}},
        {"usd",
         {{{"ProdatoPoKursu", "-"}, {"Kolicina", "4"}, {"NCena", "-"}, {"NVrednost", "-"}, {"PCena", "-"},
           {"PVrednost", "-"}, {"RabatPoj", "-"}, {"Rabat", "-"}, {"RabatProc", "3.333333"}, {"HRabatPoj", "-"},
           {"HRabatVr", "-"}, {"HRabat", "5"}, {"Osnovica", "-"}, {"MarzaPoj", "-"}, {"MarzaVr", "-"},
           {"ProcPDV", "20"}, {"Ukupno", "-"}, {"MarzaProc", "44.736842"}},
          {{"NCena", "-"}},
          {{"NCena", "-"}, {"KupljenoPoKursu", "117.5"}}}},
        {"CHF", {{{"ProdatoPoKursu", "0"}, {"NCena", "-"}, {"Ukupno", "-"}}, {{"NCena", "-"}}, {{"NCena", "-"}}}},
        {"XYZ", {{{"ProdatoPoKursu", "-"}, {"NCena", "-"}}, {{"NCena", "-"}}, {{"NCena", "-"}}}},
    };
    // Each currency runs the same report. Invoice 2/1's amounts are divided by 125 (95 / 125 =
    // 0.76, 600 / 125 = 4.8, 660 / 125 = 5.28) and item 2/3/1's by 117.5; prices are kept to two
    // places (NCena 1.02) and values to four (Osnovica 6.0596).
    for (const Case &c : cases) {
        // The code is passed as given, "eur" and "usd" in lower case against the upper case
        // stored, which is what checks matching without case.
        const Rows rows = report("sp_IzvSpisakFaktura", params({{"@SifDev", QString::fromLatin1(c.currency)}}));
        // All six items are listed whatever the currency, even when no rate exists; only their
        // amounts go empty.
        ASSERT_EQ(rows.size(), 6u) << c.currency;
        // The copy keeps its values untouched, but expectRows reads only rows, so replacing rows
        // is enough. Index 2 is item 2/2/1 and is skipped; indices 0, 1 and 3 are items 2/1/1,
        // 2/1/2 and 2/3/1.
        Rows picked = rows;
        picked.rows = {rows.rows[0], rows.rows[1], rows.rows[3]};
        expectRows(picked, c.rows, c.currency);
    }
}

// A rate row the user typed no rate into (the shape the rate download writes)
// gives the bank's; a row with neither counts as none. The days the item list
// in a currency would have no rate for are named, within the months asked for.
TEST_P(ReportFixture, ARateNotTypedIsTheBanksAndTheDaysWithoutOneAreNamed)
{
    // Runs DaniBezKursa for a currency and joins the returned invoice dates with spaces, so a
    // whole answer compares as one string; any month bounds are copied in before @SifDev is added.
    const auto daysWithout = [&](const char *currency, const QVariantMap &months = {}) {
        QVariantMap p = months;
        p.insert(QStringLiteral("@SifDev"), QString::fromLatin1(currency));
        const Rows rows = report("DaniBezKursa", p);
        QStringList days;
        for (size_t r = 0; r < rows.size(); ++r)
            days << rows.cell(r, "DatFakture");
        return days.join(QLatin1Char(' ')).toStdString();
    };
    // The invoices with items are of 2024-02-10, 2024-04-20, 2024-04-25 and 2025-03-05.
    EXPECT_EQ(daysWithout("EUR"), "");
    EXPECT_EQ(daysWithout("usd"), "2024-02-10 2024-04-20 2024-04-25 2025-03-05");
    // With months 4 to 4 only the two April invoices are named, the months bounding this list as
    // they bound the item list.
    EXPECT_EQ(daysWithout("USD", params({{"@OdMeseca", 4}, {"@DoMeseca", 4}})), "2024-04-20 2024-04-25");
    // CHF does have a rate row, but its rate is 0, and the expectation treats that the same as no
    // rate.
    EXPECT_EQ(daysWithout("CHF"), "2024-02-10 2024-04-20 2024-04-25 2025-03-05") << "a rate of 0 converts nothing";
    EXPECT_EQ(daysWithout("XYZ"), "2024-02-10 2024-04-20 2024-04-25 2025-03-05");

    // Added after SetUp's commit: from 2024-04-01 a USD row with Iznos NULL and NBS 120, and from
    // 2024-04-22 a row with both NULL. The first gives the bank rate 120; the second counts as no
    // row, so days after the 22nd fall back to the 1st.
    insert("_ValutaDatum", "SifDev VaziOd Iznos NBS",
           {{u("USD"), day("2024-04-01"), none, dec("120")}, {u("USD"), day("2024-04-22"), none, none}});
    // Only 2024-02-10 comes before the new rate of 2024-04-01.
    EXPECT_EQ(daysWithout("USD"), "2024-02-10");
    // The amounts follow from the rate 120: 2400 / 120 = 20 and 2640 / 120 = 22 for item 2/2/1,
    // 712 / 120 = 5.9333 and 234 / 120 = 1.95 for invoice 2/3, 36 / 120 = 0.3 and 43.2 / 120 =
    // 0.36 for item 2/5/1.
    const Rows rows = report("sp_IzvSpisakFaktura", params({{"@SifDev", QStringLiteral("USD")}}));
    ASSERT_EQ(rows.size(), 6u);
    // 2/1 has no rate; 2/2 of the 20th takes the 120 of the 1st, as does 2/5 of the 25th
    // (the row of the 22nd has none); 2/3 of 2025 the same 120.
    expectRows(rows,
               {{{"BrojFakture", "1"}, {"ProdatoPoKursu", "-"}, {"Osnovica", "-"}},
                {{"BrojFakture", "1"}, {"ProdatoPoKursu", "-"}},
                {{"BrojFakture", "2"}, {"ProdatoPoKursu", "120"}, {"Osnovica", "20"}, {"Ukupno", "22"}},
                {{"BrojFakture", "3"}, {"ProdatoPoKursu", "120"}, {"Osnovica", "5.9333"}},
                {{"BrojFakture", "3"}, {"ProdatoPoKursu", "120"}, {"Osnovica", "1.95"}},
                {{"BrojFakture", "5"}, {"ProdatoPoKursu", "120"}, {"Osnovica", "0.3"}, {"Ukupno", "0.36"}}},
               "USD");
}

// Months bound the invoice's month in any year; dates the invoice date; both
// inclusive; a lower bound after the upper one gives nothing.
TEST_P(ReportFixture, MonthsAndDatesBoundTheInvoices)
{
    // One bounded call per case, with the invoice numbers its rows must carry in order; the item
    // list repeats a number once per item, the header list gives it once per invoice.
    struct Case {
        const char *what;
        const char *procedure;
        QVariantMap p;
        const char *invoices; // BrojFakture of the rows, in order
    } cases[] = {
        {"no bounds", "sp_IzvSpisakFaktura", {}, "1 1 2 3 3 5"},
        {"Od 2 Do 4 (2025's March too)", "sp_IzvSpisakFaktura", params({{"@OdMeseca", 2}, {"@DoMeseca", 4}}), "1 1 2 3 3 5"},
        {"Od 3 Do 3", "sp_IzvSpisakFaktura", params({{"@OdMeseca", 3}, {"@DoMeseca", 3}}), "3 3"},
        {"Od 4", "sp_IzvSpisakFaktura", params({{"@OdMeseca", 4}}), "2 5"},
        {"Do 2", "sp_IzvSpisakFaktura", params({{"@DoMeseca", QStringLiteral("2")}}), "1 1"},
        {"Od 4 Do 2", "sp_IzvSpisakFaktura", params({{"@OdMeseca", 4}, {"@DoMeseca", 2}}), ""},
        {"Od 5 Do 12 (the invoice of June has no items)", "sp_IzvSpisakFaktura", params({{"@OdMeseca", 5}, {"@DoMeseca", 12}}), ""},
        {"headers, no bounds", "sp_IzvSpisakZaglavljaFaktura", {}, "1 2 3 4 5"},
        {"headers, one day", "sp_IzvSpisakZaglavljaFaktura",
         params({{"@OdDatuma", QStringLiteral("2024-02-10")}, {"@DoDatuma", QStringLiteral("2024-02-10")}}), "1"},
        {"headers, from the day after", "sp_IzvSpisakZaglavljaFaktura", params({{"@OdDatuma", day("2024-02-11")}}), "2 3 4 5"},
        {"headers, up to a day", "sp_IzvSpisakZaglavljaFaktura", params({{"@DoDatuma", QStringLiteral("20.04.2024")}}), "1 2"},
        {"headers, Od after Do", "sp_IzvSpisakZaglavljaFaktura",
         params({{"@OdDatuma", day("2024-04-21")}, {"@DoDatuma", day("2024-04-19")}}), ""},
        {"headers, 2024 and months 3 to 6", "sp_IzvSpisakZaglavljaFaktura",
         params({{"@OdDatuma", day("2024-01-01")}, {"@DoDatuma", day("2024-12-31")}, {"@OdMeseca", 3}, {"@DoMeseca", 6}}),
         "2 4 5"},
        {"headers, Od 4 Do 2", "sp_IzvSpisakZaglavljaFaktura", params({{"@OdMeseca", 4}, {"@DoMeseca", 2}}), ""},
    };
    // Only BrojFakture is compared, joined with spaces, so both the invoices kept and their order
    // are checked; an empty string means no rows. Several cases give months or dates as text, one
    // in dd.mm.yyyy form, and must bound the same as numbers and QDates.
    for (const Case &c : cases) {
        // For "headers, 2024 and months 3 to 6" the dates drop 2/3 of 2025 and the months drop 2/1
        // of February, leaving 2/2, 2/4 and 2/5. Months bound the month in any year, so "Od 2 Do
        // 4" still keeps March 2025.
        const Rows rows = report(c.procedure, c.p);
        QStringList got;
        for (size_t r = 0; r < rows.size(); ++r)
            got << rows.cell(r, "BrojFakture");
        EXPECT_EQ(got.join(QLatin1Char(' ')), QString::fromLatin1(c.invoices)) << c.what;
    }
}

// One row per invoice: sums of the item figures, plain averages over the items
// (an item without a per-unit margin does not count), percentages from the sums.
TEST_P(ReportFixture, HeaderListSumsItsItems)
{
    // Columns ending in Suma are sums for amounts and quantities but plain averages for per-unit
    // prices: invoice 2/3's NCenaSuma is (120 + 95) / 2 = 107.5, PCenaSuma (160 + 130) / 2 = 145
    // and MarzaPojSuma (22.4 + 22) / 2 = 22.2. Invoice 2/1's MarzaPojSuma 42.5 averages one item,
    // since item 2 has none.
    expectRows(report("sp_IzvSpisakZaglavljaFaktura"),
               {// avg NCena (95, 95), avg MarzaPoj over the one item that has it; 30 of 600 is 5 %
                {{"OznakaFakture", "2"}, {"BrojFakture", "1"}, {"SifPart", "2"}, {"NazivPartnera", "Kupac A"},
                 {"NazivRegiona2", "Novi Sad"}, {"KolicinaSuma", "4"}, {"NCenaSuma", "95"}, {"NVrednostSuma", "380"},
                 {"PCenaSuma", "150"}, {"PVrednostSuma", "600"}, {"HRabatProc", "5"}, {"HRabatVrSuma", "30"},
                 {"RabatProc", "3.333333"}, {"RabatSuma", "20"}, {"OsnovicaSuma", "550"}, {"MarzaProc", "44.736842"},
                 {"MarzaVrSuma", "170"}, {"MarzaPojSuma", "42.5"}, {"UkupnoSuma", "660"}, {"NazivPosla", "Veleprodaja"},
                 {"IntDok", "F-1"}, {"BrojMeseca", "2"}, {"NazivMeseca", "Februar"}, {"DatFakture", "2024-02-10"},
                 {"DatValute", "2024-02-25"}, {"SifDev", "-"}, {"Kurs", "-"}, {"NazivVrsteDokumenta", "Faktura"},
                 {"TipDokumenta", "Ide u finan.izvestaje"}, {"NazivRadnika", "Ana Perić"}},
                // All its lots (one) were bought in EUR at 117.5.
                {{"BrojFakture", "2"}, {"KolicinaSuma", "10"}, {"NVrednostSuma", "2600"}, {"MarzaVrSuma", "-200"},
                 {"MarzaProc", "-7.692308"}, {"MarzaPojSuma", "-20"}, {"UkupnoSuma", "2640"}, {"SifDev", "EUR"},
                 {"Kurs", "117.5"}},
                // 106 of 1060 is 10 %; 8 of 1060 is 0.754717 %; 156 of 790 is 19.746835 %; one lot in EUR, one not.
                {{"BrojFakture", "3"}, {"KolicinaSuma", "7"}, {"NCenaSuma", "107.5"}, {"NVrednostSuma", "790"},
                 {"PCenaSuma", "145"}, {"PVrednostSuma", "1060"}, {"HRabatProc", "10"}, {"HRabatVrSuma", "106"},
                 {"RabatProc", "0.754717"}, {"RabatSuma", "8"}, {"OsnovicaSuma", "946"}, {"MarzaProc", "19.746835"},
                 {"MarzaVrSuma", "156"}, {"MarzaPojSuma", "22.2"}, {"UkupnoSuma", "1135.2"}, {"BrojMeseca", "3"},
                 {"SifDev", "-"}, {"Kurs", "-"}},
                // No items: nothing to sum, percentages 0.
                {{"BrojFakture", "4"}, {"KolicinaSuma", "-"}, {"NVrednostSuma", "-"}, {"UkupnoSuma", "-"},
                 {"MarzaVrSuma", "-"}, {"HRabatProc", "0"}, {"RabatProc", "0"}, {"MarzaProc", "0"},
                 {"NazivPosla", "Maloprodaja"}, {"BrojMeseca", "6"}, {"NazivMeseca", "Jun"}},
                {{"BrojFakture", "5"}, {"KolicinaSuma", "3"}, {"MarzaVrSuma", "6"}, {"MarzaProc", "20"},
                 {"UkupnoSuma", "43.2"}}},
               "headers");
}

// Per customer and business line; per customer, line and article; the months
// bound them like the lists; @SifDev sums the item figures in that currency.
TEST_P(ReportFixture, CustomerSummariesSumTheirItems)
{
    // Kupac A, line 1: items 2/1/1, 2/1/2, 2/3/1, 2/3/2. avg NCena (95 95 120 95) = 101.25,
    // avg PCena (150 150 160 130) = 147.50, HRabat 136 of 1660 = 8.192771 %, Rabat 28 of 1660
    // = 1.686747 %, Marza 326 of 1170 = 27.863248 %, avg MarzaPoj (42.5 22.4 22) = 28.966667.
    const Cells kupacA = {{"SifPart", "2"}, {"NazivPartnera", "Kupac A"}, {"Mesto", "Novi Sad"}, {"Adresa", "Zmaj Jovina 4"},
                          {"NazivRegiona1", "Južnobački"}, {"KolicinaSuma", "11"}, {"NCenaSuma", "101.25"},
                          {"NVrednostSuma", "1170"}, {"PCenaSuma", "147.5"}, {"PVrednostSuma", "1660"},
                          {"HRabatProc", "8.192771"}, {"HRabatVrSuma", "136"}, {"RabatProc", "1.686747"},
                          {"RabatSuma", "28"}, {"OsnovicaSuma", "1496"}, {"MarzaProc", "27.863248"},
                          {"MarzaVrSuma", "326"}, {"MarzaPojSuma", "28.966667"}, {"UkupnoSuma", "1795.2"},
                          {"NazivPosla", "Veleprodaja"}};
    // Kupac B, line 2: items 2/2/1 and 2/5/1, a loss of 194 on 2630 = −7.376426 %.
    const Cells kupacB = {{"SifPart", "3"}, {"KolicinaSuma", "13"}, {"NCenaSuma", "135"}, {"NVrednostSuma", "2630"},
                          {"PCenaSuma", "126"}, {"PVrednostSuma", "2436"}, {"HRabatProc", "0"}, {"RabatProc", "0"},
                          {"OsnovicaSuma", "2436"}, {"MarzaProc", "-7.376426"}, {"MarzaVrSuma", "-194"},
                          {"MarzaPojSuma", "-9"}, {"UkupnoSuma", "2683.2"}, {"NazivPosla", "Maloprodaja"}};
    // The averages count items, not units: Kupac B's NCenaSuma is (260 + 10) / 2 = 135, PCenaSuma
    // (240 + 12) / 2 = 126 and MarzaPojSuma (−20 + 2) / 2 = −9, though 10 units of the first item
    // were sold and only 3 of the second.
    expectRows(report("sp_IzvGrupPoKor"), {kupacA, kupacB}, "per customer");

    // Months bound by name whatever the declared order (@DoMeseca before @OdMeseca).
    expectRows(report("sp_IzvGrupPoKor", params({{"@OdMeseca", 2}, {"@DoMeseca", 2}})),
               {{{"SifPart", "2"}, {"KolicinaSuma", "4"}, {"MarzaVrSuma", "170"}, {"UkupnoSuma", "660"}}}, "February");
    // March 2025 is after 21 April 2024 and its month is before May.
    expectRows(report("sp_IzvGrupPoKor", params({{"@OdDatuma", day("2024-04-21")}, {"@DoMeseca", 4}})),
               {{{"SifPart", "2"}, {"KolicinaSuma", "7"}, {"MarzaVrSuma", "156"}},
                {{"SifPart", "3"}, {"KolicinaSuma", "3"}, {"MarzaVrSuma", "6"}}},
               "from 21 April 2024, up to April");
    // In EUR, each item converted at its invoice's rate and rounded, then summed:
    // margins 170/125 = 1.36, 112/117.5 = 0.9532, 44/117.5 = 0.3745; purchase values
    // 380/125 = 3.04, 600/117.5 = 5.1064, 190/117.5 = 1.6170; 2.6877 of 9.7634 is 27.528320 %.
    expectRows(report("sp_IzvGrupPoKor", params({{"@SifDev", QStringLiteral("EUR")}})),
               {{{"SifPart", "2"}, {"MarzaVrSuma", "2.6877"}, {"NVrednostSuma", "9.7634"}, {"KolicinaSuma", "11"},
                 {"MarzaProc", "27.52832"}},
                {{"SifPart", "3"}}},
               "in EUR");

    // Kupac A bought only article 1, so its single row repeats the per-customer totals (11 units,
    // margin 326); Kupac B's totals split into articles 2 and 3.
    expectRows(report("sp_IzvGrupPoKorIArt"),
               {{{"SifPart", "2"}, {"SifArt", "1"}, {"NazivArtikla", "Artikal A"}, {"NazivGrupe1", "Prehrana"},
                 {"NazivGrupe4", "A"}, {"KolicinaSuma", "11"}, {"MarzaVrSuma", "326"}, {"MarzaProc", "27.863248"},
                 {"UkupnoSuma", "1795.2"}},
                {{"SifPart", "3"}, {"SifArt", "2"}, {"NazivGrupe1", "-"}, {"KolicinaSuma", "10"}, {"MarzaVrSuma", "-200"},
                 {"MarzaPojSuma", "-20"}},
                {{"SifPart", "3"}, {"SifArt", "3"}, {"KolicinaSuma", "3"}, {"MarzaVrSuma", "6"}, {"MarzaProc", "20"}}},
               "per customer and article");
}

// Per article: its lots' quantity, what invoices took from them, the stock, and
// the sales figures (bounded by the dates; the stock never is).
TEST_P(ReportFixture, ArticleSummaryKeepsStockAndSales)
{
    // Article 1 takes in 100 + 20 = 120 from its two lots and sends out 4 + 0 + 5 + 2 = 11,
    // leaving 109; its sales figures equal Kupac A's, its only buyer.
    const Cells a1 = {{"SifArt", "1"}, {"NazivArtikla", "Artikal A"}, {"NazivGrupe2", "Ravnica"}, {"KolicinaUlaza", "120"},
                      {"Stanje", "109"}, {"KolicinaIzlaza", "11"}, {"NCenaSuma", "101.25"}, {"NVrednostSuma", "1170"},
                      {"MarzaVrSuma", "326"}, {"MarzaProc", "27.863248"}, {"UkupnoSuma", "1795.2"}, {"NazivPosla", "Veleprodaja"}};
    // Article 2: 50 received, 10 sold at a loss of 200 on invoice 2/2, 40 left.
    const Cells a2 = {{"SifArt", "2"}, {"KolicinaUlaza", "50"}, {"Stanje", "40"}, {"KolicinaIzlaza", "10"},
                      {"MarzaVrSuma", "-200"}, {"NazivPosla", "Maloprodaja"}};
    // Article 3 sells all 3 it received, so its stock is 0 but it still counts as received.
    const Cells a3 = {{"SifArt", "3"}, {"KolicinaUlaza", "3"}, {"Stanje", "0"}, {"KolicinaIzlaza", "3"}, {"MarzaVrSuma", "6"}};
    // Article 4 received 0 and sold nothing, so its sums are empty and its percentages 0.
    const Cells a4 = {{"SifArt", "4"}, {"KolicinaUlaza", "0"}, {"Stanje", "0"}, {"KolicinaIzlaza", "0"},
                      {"MarzaVrSuma", "-"}, {"NVrednostSuma", "-"}, {"MarzaProc", "0"}, {"RabatProc", "0"}};
    // @PoKolicinama picks the articles listed: 1 only those with stock (a1, a2), 2 those received
    // (a3 too), 3 or no value every article (a4 too), as the cases below show.
    struct Case {
        const char *what;
        QVariant poKolicinama;
        std::vector<Cells> rows;
    } cases[] = {
        {"in stock", 1, {a1, a2}},
        {"received", 2, {a1, a2, a3}},
        {"received or sold", 3, {a1, a2, a3, a4}},
        {"no choice", none, {a1, a2, a3, a4}},
    };
    // Each choice must give exactly its articles, in article order.
    for (const Case &c : cases)
        expectRows(report("sp_IzvGrupPoArt", params({{"@PoKolicinama", c.poKolicinama}})), c.rows, c.what);

    // From 2025 on only invoice 2/3 sells: margin 112 + 44; the stock stays 109.
    expectRows(report("sp_IzvGrupPoArt", params({{"@OdDatuma", QStringLiteral("2025-01-01")}, {"@PoKolicinama", 1}})),
               {{{"SifArt", "1"}, {"Stanje", "109"}, {"KolicinaIzlaza", "11"}, {"MarzaVrSuma", "156"}},
                {{"SifArt", "2"}, {"Stanje", "40"}, {"MarzaVrSuma", "-"}}},
               "from 2025");
}

// Lot prices per article: averages over the lots, values over the received
// quantity, or over the stock of the lots still holding some, per warehouse.
TEST_P(ReportFixture, LotSummariesAverageAndValueTheLots)
{
    // Article 1: lots 100 × (Fakt 100, Rabat 10, ZavTros 5, NCena 95, Prod 120, Dev 0)
    // and 20 × (117.50, 2.50, 5, 120, 120, 1.00).
    expectRows(report("sp_IzvGrupPoArtPoUlKol"),
               {{{"SifArt", "1"}, {"NazivGrupe3", "Kesa"}, {"JedMere", "kom"}, {"NazivPosla", "Veleprodaja"},
                 {"SumaProdCen", "120"}, {"SumaZavTros", "600"}, {"SumaFaktCene", "108.75"}, {"SumaRabata", "6.25"},
                 {"SumaDevCene", "0.5"}, {"KolicinaUlaza", "120"}, {"SumaProdVrednosti", "14400"},
                 {"SumaRabataVrednosti", "1050"}, {"SumaFaktVrednosti", "12350"}, {"SumaDevVrednosti", "20"},
                 {"SumaNvrednosti", "11900"}, {"SumaNCene", "107.5"}, {"ProsekZavTros", "5"}},
                {{"SifArt", "2"}, {"SumaProdCen", "300"}, {"SumaZavTros", "1250"}, {"SumaFaktCene", "235"},
                 {"SumaDevCene", "2"}, {"KolicinaUlaza", "50"}, {"SumaFaktVrednosti", "11750"},
                 {"SumaDevVrednosti", "100"}, {"SumaNvrednosti", "13000"}, {"SumaNCene", "260"}, {"ProsekZavTros", "25"}},
                {{"SifArt", "3"}, {"KolicinaUlaza", "3"}, {"SumaNvrednosti", "30"}, {"SumaNCene", "10"}},
                {{"SifArt", "4"}, {"KolicinaUlaza", "0"}, {"SumaProdVrednosti", "0"}, {"SumaFaktCene", "7"}}},
               "received");

    // Stock: lot 1/1/1 94 (100 − 4 − 0 − 2) in Centralni, lot 1/2/2 15 and lot 1/2/1 40 in
    // Novi Sad; lots 1/1/2 (sold out) and 1/1/3 (nothing received) hold none.
    expectRows(report("sp_IzvGrupPoArtPoStanju"),
               {{{"SifArt", "1"}, {"NazivMagacina", "Centralni"}, {"Stanje", "94"}, {"SumaProdCen", "120"},
                 {"SumaZavTros", "470"}, {"SumaFaktCene", "100"}, {"SumaRabata", "10"}, {"SumaDevCene", "0"},
                 {"SumaProdVrednosti", "11280"}, {"SumaRabataVrednosti", "940"}, {"SumaFaktVrednosti", "9400"},
                 {"SumaDevVrednosti", "0"}, {"SumaNvrednosti", "8930"}, {"SumaNCene", "95"}, {"ProsekZavTros", "5"}},
                {{"SifArt", "1"}, {"NazivMagacina", "Novi Sad"}, {"Stanje", "15"}, {"SumaZavTros", "75"},
                 {"SumaFaktCene", "117.5"}, {"SumaRabata", "2.5"}, {"SumaDevCene", "1"}, {"SumaProdVrednosti", "1800"},
                 {"SumaRabataVrednosti", "37.5"}, {"SumaFaktVrednosti", "1762.5"}, {"SumaDevVrednosti", "15"},
                 {"SumaNvrednosti", "1800"}, {"SumaNCene", "120"}},
                {{"SifArt", "2"}, {"NazivMagacina", "Novi Sad"}, {"Stanje", "40"}, {"SumaZavTros", "1000"},
                 {"SumaFaktVrednosti", "9400"}, {"SumaDevVrednosti", "80"}, {"SumaNvrednosti", "10400"}}},
               "in stock");

    // Every lot, soonest expiry first, lots that do not expire last.
    expectRows(report("sp_IzvGrupPoArtPoRokuTrajanja"),
               {{{"OznakaKalkulacije", "1"}, {"BrojKalkulacije", "1"}, {"RbrKalkulacije", "2"}, {"SifArt", "3"},
                 {"RokTrajanja", "2024-08-01"}, {"Ulaz", "3"}, {"Stanje", "0"}, {"Izlaz", "3"}, {"Posao", "2"},
                 {"Tarifa", "2"}},
                {{"BrojKalkulacije", "2"}, {"RbrKalkulacije", "1"}, {"Ulaz", "50"}, {"Stanje", "40"}, {"Izlaz", "10"}},
                {{"BrojKalkulacije", "1"}, {"RbrKalkulacije", "1"}, {"Ulaz", "100"}, {"Stanje", "94"}, {"Izlaz", "6"},
                 {"Grupa1Naziv", "Prehrana"}, {"Grupa1", "1"}, {"NazivPosla", "Veleprodaja"}},
                {{"BrojKalkulacije", "1"}, {"RbrKalkulacije", "3"}, {"Ulaz", "0"}, {"Stanje", "0"}, {"Izlaz", "0"}},
                {{"BrojKalkulacije", "2"}, {"RbrKalkulacije", "2"}, {"RokTrajanja", "-"}, {"Ulaz", "20"}, {"Stanje", "15"},
                 {"Izlaz", "5"}}},
               "by expiry");
}

// Invoiced is Σ Ukupno of the items, paid Σ the payments; with a date only the
// invoices due by then and the payments made by then (that day included).
TEST_P(ReportFixture, PaymentsOwedAtADate)
{
    // Without a date every invoice is listed, 2/4 too with nothing invoiced or paid. IznosDug is
    // invoiced less paid: 660 − 500 = 160 for 2/1, 2640 − 1640 = 1000 for 2/2, 43.2 − 0 for 2/5.
    expectRows(report("sp_Uplate"),
               {{{"Oznaka", "2"}, {"Broj", "1"}, {"IznosUplate", "500"}, {"IznosFakture", "660"}, {"IznosDug", "160"},
                 {"DatFakture", "2024-02-10"}, {"DatValute", "2024-02-25"}, {"IntDok", "F-1"},
                 {"NazivPartnera", "Kupac A"}, {"TipPosla", "1"}, {"NazivTipaPosla", "Veleprodaja"}},
                {{"Broj", "2"}, {"IznosUplate", "1640"}, {"IznosFakture", "2640"}, {"IznosDug", "1000"}},
                {{"Broj", "3"}, {"IznosUplate", "1135.2"}, {"IznosFakture", "1135.2"}, {"IznosDug", "0"}},
                {{"Broj", "4"}, {"IznosUplate", "0"}, {"IznosFakture", "0"}, {"IznosDug", "0"}},
                {{"Broj", "5"}, {"IznosUplate", "0"}, {"IznosFakture", "43.2"}, {"IznosDug", "43.2"}}},
               "all");
    // On 2024-03-01 only 2/1 is due (25 February), and of its payments only the 300 of 20 February
    // is made by then, so 360 is owed.
    expectRows(report("sp_Uplate", params({{"@Datum", day("2024-03-01")}})),
               {{{"Broj", "1"}, {"IznosUplate", "300"}, {"IznosFakture", "660"}, {"IznosDug", "360"}}}, "1 March 2024");
    // On 2024-05-10 invoices 2/1, 2/2 (due 5 May) and 2/5 (due that very day) count; 2/2's
    // payments of 1 and 10 May make 1000 + 140 = 1140, the 500 of June does not count, and 1500 is
    // left. This date is passed as text.
    expectRows(report("sp_Uplate", params({{"@Datum", QStringLiteral("2024-05-10")}})),
               {{{"Broj", "1"}, {"IznosUplate", "500"}, {"IznosDug", "160"}},
                {{"Broj", "2"}, {"IznosUplate", "1140"}, {"IznosFakture", "2640"}, {"IznosDug", "1500"}},
                {{"Broj", "5"}, {"IznosUplate", "0"}, {"IznosDug", "43.2"}}},
               "10 May 2024");

    expectRows(report("sp_UplateGrupPoPart"),
               {{{"SifraPartnera", "2"}, {"NazivPartnera", "Kupac A"}, {"TipPosla", "1"}, {"NazivTipaPosla", "Veleprodaja"},
                 {"IznosUplate", "1635.2"}, {"IznosFakture", "1795.2"}, {"IznosDug", "160"}},
                {{"SifraPartnera", "2"}, {"TipPosla", "2"}, {"IznosUplate", "0"}, {"IznosFakture", "0"}, {"IznosDug", "0"}},
                {{"SifraPartnera", "3"}, {"TipPosla", "2"}, {"IznosUplate", "1640"}, {"IznosFakture", "2683.2"},
                 {"IznosDug", "1043.2"}}},
               "per partner");
    expectRows(report("sp_UplateGrupPoPart", params({{"@Datum", day("2024-05-10")}})),
               {{{"SifraPartnera", "2"}, {"TipPosla", "1"}, {"IznosUplate", "500"}, {"IznosFakture", "660"}, {"IznosDug", "160"}},
                {{"SifraPartnera", "3"}, {"TipPosla", "2"}, {"IznosUplate", "1140"}, {"IznosFakture", "2683.2"},
                 {"IznosDug", "1543.2"}}},
               "per partner, 10 May 2024");
}

// The card of article 1: its two lots, its four invoice items with the invoice
// screen's item columns, and the items one lot gave.
TEST_P(ReportFixture, ArticleCardListsLotsAndSales)
{
    // The article code alone selects a card; the same parameters serve the input and the output
    // card.
    const QVariantMap article1 = params({{"@SifraArtikla", 1}});
    // Rabat 2.50 of FaktCena 117.50 is 2.127660 %; the supplier's standing rebate is 3 %.
    expectRows(report("sp_IzvKarticaArtiklaUlaz", article1),
               {{{"Oznaka", "1"}, {"Broj", "1"}, {"Rbr", "1"}, {"SifraArtikla", "1"}, {"NazivArtikla", "Artikal A"},
                 {"SifraPartnera", "1"}, {"NazivPartnera", "Dobavljač d.o.o."}, {"HRabat", "3"}, {"Kolicina", "100"},
                 {"DevCena", "0"}, {"DevVrednost", "0"}, {"FaktCena", "100"}, {"FaktVrednost", "10000"}, {"Rabat", "10"},
                 {"RabatProc", "10"}, {"ZavTros", "5"}, {"Marza", "25"}, {"ProdCena", "120"}, {"NCena", "95"},
                 {"NVrednost", "9500"}, {"RokTrajanja", "2025-06-30"}, {"DatKalkul", "2024-01-15"}, {"SifDev", "-"},
                 {"KupljenoPoKursu", "-"}, {"Tarifa", "1"}, {"NazivTarife", "Opšta stopa"},
                 {"NazivPosla", "Veleprodaja"}, {"NazivMagacina", "Centralni"}},
                {{"Broj", "2"}, {"Rbr", "2"}, {"Kolicina", "20"}, {"DevCena", "1"}, {"DevVrednost", "20"},
                 {"FaktVrednost", "2350"}, {"RabatProc", "2.12766"}, {"NCena", "120"}, {"NVrednost", "2400"},
                 {"SifDev", "EUR"}, {"KupljenoPoKursu", "117.5"}, {"NazivPosla", "Maloprodaja"}}},
               "inputs");
    // VAT after both rebates, as the invoice prints it: 550 × 20 % = 110, 27.50 a unit; 660 in all, 165 a unit.
    const Cells f11 = {{"Oznaka", "2"}, {"Broj", "1"}, {"Rbr", "1"}, {"SifraArtikla", "1"}, {"SifraPartnera", "2"},
                       {"NazivPartnera", "Kupac A"}, {"Cena", "150"}, {"Kolicina", "4"}, {"Vrednost", "600"},
                       {"RabatProc", "3.333333"}, {"RabatPoj", "5"}, {"HRabatVr", "30"}, {"HRabatPoj", "7.5"},
                       {"Osnovica", "550"}, {"Porez", "27.5"}, {"CenaSaPDV", "165"}, {"UkupnoSaPDV", "660"},
                       {"Tarifa", "1"}, {"NazivTarife", "Opšta stopa"}, {"NazivRadnika", "Ana Perić"}};
    // Item 2/1/2 sold nothing, so every per-unit figure (RabatPoj, Porez, CenaSaPDV) has nothing
    // to divide by and is empty, while the totals are 0.
    const Cells f12 = {{"Broj", "1"}, {"Rbr", "2"}, {"Kolicina", "0"}, {"Vrednost", "0"}, {"RabatProc", "0"},
                       {"RabatPoj", "-"}, {"Porez", "-"}, {"CenaSaPDV", "-"}, {"UkupnoSaPDV", "0"}};
    // 712 × 20 % = 142.40, 28.48 a unit; 854.40 in all, 170.88 a unit
    const Cells f31 = {{"Broj", "3"}, {"Rbr", "1"}, {"Vrednost", "800"}, {"RabatPoj", "1.6"}, {"HRabatVr", "80"},
                       {"Osnovica", "712"}, {"Porez", "28.48"}, {"CenaSaPDV", "170.88"}, {"UkupnoSaPDV", "854.4"}};
    // The item's own tariff wins over the article's. 234 × 20 % = 46.80; 280.80 in all.
    const Cells f32 = {{"Broj", "3"}, {"Rbr", "2"}, {"Porez", "23.4"}, {"CenaSaPDV", "140.4"}, {"UkupnoSaPDV", "280.8"},
                       {"Tarifa", "2"}, {"NazivTarife", "Posebna stopa"}};
    // The output card lists all four items of article 1 in invoice order; these expected rows are
    // shared with the per-lot cases below.
    expectRows(report("sp_IzvKarticaArtiklaIzlaz", article1), {f11, f12, f31, f32}, "outputs");

    // Each case names an article and a lot by KalkOznaka, KalkBroj and KalkRbr, with the items
    // that lot gave.
    struct Case {
        const char *what;
        QVariantMap p;
        std::vector<Cells> rows;
    } lots[] = {
        {"lot 1/1/1", params({{"@SifraArtikla", 1}, {"@KalkOznaka", 1}, {"@KalkBroj", 1}, {"@KalkRbr", 1}}), {f11, f12, f32}},
        {"lot 1/2/2", params({{"@SifraArtikla", 1}, {"@KalkOznaka", 1}, {"@KalkBroj", 2}, {"@KalkRbr", 2}}), {f31}},
        {"another article's lot", params({{"@SifraArtikla", 2}, {"@KalkOznaka", 1}, {"@KalkBroj", 1}, {"@KalkRbr", 1}}), {}},
        {"no lot yet", params({{"@SifraArtikla", 1}}), {}},
    };
    // Lot 1/1/1 gave items 2/1/1, 2/1/2 and 2/3/2, lot 1/2/2 only 2/3/1. Lot 1/1/1 asked for under
    // article 2 gives nothing, since it holds article 1, and an article with no lot given gives
    // nothing either.
    for (const Case &c : lots)
        expectRows(report("sp_IzvKarticaArtiklaIzlazRok", c.p), c.rows, c.what);

    // Opened from an empty report: article 0, nothing on either side.
    EXPECT_EQ(report("sp_IzvKarticaArtiklaUlaz", params({{"@SifraArtikla", 0}})).size(), 0u);
    EXPECT_EQ(report("sp_IzvKarticaArtiklaIzlaz", params({{"@SifraArtikla", 0}})).size(), 0u);
}

// Every column the screens bind to, by its name and in the order they show them.
TEST_P(ReportFixture, EveryReportGivesItsColumnsInOrder)
{
    // The output card and the output card of one lot share this column list; both must give these
    // names in this order.
    const char *const cardOutputs =
        "Rbr IntDok DatFakture DatValute SifraPartnera NazivPartnera Pib Adresa Mesto HRabatPoj HRabatVr HRabat Kolicina "
        "ProcPDV Porez Cena RabatPoj Rabat RabatProc Vrednost UkupnoSaPDV NazivPosla NazivRadnika KontaktOsoba Odeljenje "
        "Napomena NazivVrsteDokumenta NazivMagacina Tarifa NazivTarife Oznaka Broj SifraArtikla NazivArtikla Pakovanje "
        "JedMere InvBroj KatBroj Analiza Osnovica CenaSaPDV";
    // Shared columns of the two lot summaries; %1 is filled with KolicinaUlaza for the
    // received-quantity summary and with Stanje for the stock summary.
    const char *const lotSummary =
        "SumaProdCen SumaZavTros SumaFaktCene SumaRabata SumaDevCene %1 SumaProdVrednosti SumaRabataVrednosti "
        "SumaFaktVrednosti SumaDevVrednosti SumaNvrednosti SumaNCene ProsekZavTros";
    // The article columns both lot summaries start with; the trailing space lets the next part be
    // appended directly.
    const char *const articleNames =
        "SifArt NazivArtikla NazivGrupe1 NazivGrupe2 NazivGrupe3 NazivGrupe4 Pakovanje Analiza JedMere InvBroj KatBroj NazivPosla ";
    // Expected column names per procedure, space-separated and in exact case, compared against
    // Rows::columns, which keeps the case the dataset reports.
    const std::map<std::string, QString> columns = {
        {"sp_IzvSpisakFaktura",
         QStringLiteral("DatFakture BrojMeseca NazivMeseca BrojFakture SifPart NazivPartnera Mesto SifArt NazivArtikla NazivGrupe1 "
         "NazivGrupe2 NazivGrupe3 NazivGrupe4 Kolicina NCena NVrednost PCena PVrednost RabatPoj Rabat RabatProc HRabatPoj "
         "HRabatVr HRabat Osnovica MarzaPoj MarzaVr ProcPDV Ukupno MarzaProc DevCena SifDev KupljenoPoKursu ProdatoPoKursu "
         "TipDokumenta InvBroj KatBroj Adresa JedMere KontaktOsoba Pakovanje NazivRegiona3 NazivRegiona2 NazivRegiona1 Pib "
         "IntDok NazivPosla NazivVrsteDokumenta Odeljenje DatValute NazivMagacina RbrStav NazivRadnika OznakaFakture "
         "Analiza Napomena")},
        {"sp_IzvSpisakZaglavljaFaktura",
         QStringLiteral("SifPart NazivPartnera Mesto Adresa NazivRegiona1 NazivRegiona2 NazivRegiona3 KolicinaSuma NCenaSuma "
         "NVrednostSuma PCenaSuma PVrednostSuma HRabatProc HRabatVrSuma RabatProc RabatSuma OsnovicaSuma MarzaProc "
         "MarzaVrSuma MarzaPojSuma UkupnoSuma NazivPosla BrojFakture IntDok BrojMeseca NazivMeseca DatFakture DatValute "
         "SifDev Kurs NazivVrsteDokumenta TipDokumenta OznakaFakture KontaktOsoba Odeljenje NazivRadnika")},
        {"sp_IzvGrupPoKor",
         QStringLiteral("SifPart NazivPartnera Mesto Adresa NazivRegiona1 NazivRegiona2 NazivRegiona3 KolicinaSuma NCenaSuma "
         "NVrednostSuma PCenaSuma PVrednostSuma HRabatProc HRabatVrSuma RabatProc RabatSuma OsnovicaSuma MarzaProc "
         "MarzaVrSuma MarzaPojSuma UkupnoSuma NazivPosla")},
        {"sp_IzvGrupPoKorIArt",
         QStringLiteral("SifArt NazivArtikla NazivGrupe1 NazivGrupe2 NazivGrupe3 SifPart NazivPartnera Mesto Adresa NazivRegiona1 "
         "NazivRegiona2 NazivRegiona3 NCenaSuma NVrednostSuma PCenaSuma PVrednostSuma OsnovicaSuma HRabatProc "
         "HRabatVrSuma RabatProc RabatSuma MarzaVrSuma MarzaProc MarzaPojSuma UkupnoSuma NazivPosla KolicinaSuma Analiza "
         "NazivGrupe4")},
        {"sp_IzvGrupPoArt",
         QStringLiteral("SifArt NazivArtikla NazivGrupe1 NazivGrupe2 NazivGrupe3 NazivGrupe4 KolicinaUlaza Stanje KolicinaIzlaza "
         "NCenaSuma NVrednostSuma MarzaPojSuma MarzaProc MarzaVrSuma PCenaSuma PVrednostSuma HRabatProc HRabatVrSuma "
         "RabatProc RabatSuma OsnovicaSuma InvBroj UkupnoSuma KatBroj JedMere Analiza Pakovanje NazivPosla")},
        {"sp_IzvGrupPoArtPoUlKol", QLatin1String(articleNames) + QString::fromLatin1(lotSummary).arg(QStringLiteral("KolicinaUlaza"))},
        {"sp_IzvGrupPoArtPoStanju",
         QLatin1String(articleNames) + QStringLiteral("NazivMagacina ") + QString::fromLatin1(lotSummary).arg(QStringLiteral("Stanje"))},
        {"sp_IzvGrupPoArtPoRokuTrajanja",
         QStringLiteral("OznakaKalkulacije BrojKalkulacije RbrKalkulacije SifArt NazivArtikla RokTrajanja Ulaz Stanje Izlaz NazivPosla "
         "Grupa1Naziv Grupa2Naziv Grupa3Naziv Grupa4Naziv KatBroj InvBroj JedMere Analiza Pakovanje Grupa1 Grupa2 Grupa3 "
         "Grupa4 Tarifa Posao")},
        {"sp_Uplate",
         QStringLiteral("DatValute DatFakture Oznaka Broj IznosUplate IznosFakture IznosDug IntDok NazivPartnera NazivTipaPosla TipPosla")},
        {"sp_UplateGrupPoPart", QStringLiteral("IznosUplate IznosFakture IznosDug SifraPartnera NazivPartnera TipPosla NazivTipaPosla")},
        {"sp_IzvKarticaArtiklaUlaz",
         QStringLiteral("Rbr IntDok DatFakture DatValute SifraPartnera NazivPartnera Pib Adresa Mesto HRabat Kolicina DevCena DevVrednost "
         "FaktCena FaktVrednost Rabat RabatProc ZavTros Marza RokTrajanja ProdCena NCena NVrednost KontaktOsoba Odeljenje "
         "DatKalkul SifDev Analiza Napomena Tarifa NazivTarife NazivPosla NazivVrsteDok NazivMagacina KupljenoPoKursu Oznaka "
         "Broj NazivArtikla Pakovanje JedMere InvBroj KatBroj SifraArtikla")},
        {"sp_IzvKarticaArtiklaIzlaz", QLatin1String(cardOutputs)},
        {"sp_IzvKarticaArtiklaIzlazRok", QLatin1String(cardOutputs)},
    };
    // Each procedure runs with no parameters and only the joined column names are compared, so a
    // card run without an article still has to report its full column list.
    for (const auto &[procedure, names] : columns)
        EXPECT_EQ(report(procedure.c_str()).columns.join(QLatin1Char(' ')), names) << procedure;
}

// Runs every ReportFixture test once on each of the two engines, as the file's opening comment
// says.
VENDROLIS_BOTH_ENGINES(ReportFixture);

// ------------------------------------------------------------------ the demo company

class DemoReports : public EngineTest {
protected:
    // Sets the base fixture's demo flag in the constructor, before gtest calls SetUp, so these
    // tests read the demo company's data.
    DemoReports() { demo = true; }
    // Same shorthand as ReportFixture::report, on this fixture's connection.
    Rows report(const char *procedure, const QVariantMap &p = {}) { return call(conn(), procedure, p); }
};

using InvoiceKey = std::pair<qint64, qint64>;

// Per invoice the header row adds up its item rows, and the margin, base and
// value agree with the invoice list's (FaktLista) aggregates to the cent.
TEST_P(DemoReports, HeaderListIsTheSumOfItsItemRows)
{
    // Both lists are fetched unbounded and in dinars, so every demo invoice with items appears in
    // both.
    const Rows items = report("sp_IzvSpisakFaktura");
    const Rows headers = report("sp_IzvSpisakZaglavljaFaktura");
    // Guards against an empty or nearly empty demo load, which would let every later comparison
    // pass with nothing to compare.
    ASSERT_GT(items.size(), 100u);
    // Pairs of an item column and the header column that must be its sum per invoice; averages and
    // percentages are left out because they do not add.
    const char *const summed[][2] = {{"Kolicina", "KolicinaSuma"},   {"NVrednost", "NVrednostSuma"}, {"PVrednost", "PVrednostSuma"},
                                     {"HRabatVr", "HRabatVrSuma"},   {"Rabat", "RabatSuma"},         {"Osnovica", "OsnovicaSuma"},
                                     {"MarzaVr", "MarzaVrSuma"},     {"Ukupno", "UkupnoSuma"}};
    // Per invoice (Oznaka, Broj), running sums of the item columns, keyed by the header column's
    // name; operator[] starts each sum from a default Decimal, the same value dec() gives a null.
    std::map<InvoiceKey, std::map<std::string, Decimal>> fromItems;
    for (size_t r = 0; r < items.size(); ++r) {
        auto &s = fromItems[{items.integer(r, "OznakaFakture"), items.integer(r, "BrojFakture")}];
        for (const auto &pair : summed)
            s[pair[1]] = s[pair[1]] + items.dec(r, pair[0]);
    }
    // The header list can have rows for invoices without items, while fromItems knows only
    // invoices with items; equal sizes therefore rely on every demo invoice having at least one
    // item.
    ASSERT_EQ(headers.size(), fromItems.size()); // every demo invoice has items
    for (size_t r = 0; r < headers.size(); ++r) {
        const InvoiceKey k{headers.integer(r, "OznakaFakture"), headers.integer(r, "BrojFakture")};
        ASSERT_TRUE(fromItems.count(k)) << k.first << "/" << k.second;
        for (const auto &pair : summed)
            EXPECT_EQ(headers.dec(r, pair[1]), fromItems[k][pair[1]]) << k.first << "/" << k.second << " " << pair[1];
    }

    // The invoice list of the invoice screen, for both business lines.
    size_t listed = 0;
    for (int line : {1, 2}) {
        // FaktLista is the invoice screen's list and takes a business line, so both lines are read
        // to cover every invoice.
        const Rows list = report("FaktLista", params({{"@TipPosla", line}}));
        listed += list.size();
        for (size_t r = 0; r < list.size(); ++r) {
            const InvoiceKey k{list.integer(r, "Oznaka"), list.integer(r, "Broj")};
            const std::string at = std::to_string(k.first) + "/" + std::to_string(k.second);
            ASSERT_TRUE(fromItems.count(k)) << at;
            const auto &sums = fromItems[k];
            // The list's sums are to the cent, so the item sums are rescaled to 2 places first;
            // together with the exact comparison above this ties the header list, the item list
            // and the invoice screen together.
            EXPECT_EQ(sums.at("MarzaVrSuma").rescaled(2), list.dec(r, "SumMarza")) << at;
            EXPECT_EQ(sums.at("OsnovicaSuma").rescaled(2), list.dec(r, "SumOsnovica")) << at;
            EXPECT_EQ(sums.at("PVrednostSuma").rescaled(2), list.dec(r, "SumVrednost")) << at;
        }
    }
    // With every listed invoice found among the item sums, an equal count means the two lines
    // together list as many invoices as have items.
    EXPECT_EQ(listed, fromItems.size());
}

// Per customer and business line, the summaries are the sums of its invoices'
// header rows, whether summed per customer or per customer and article.
TEST_P(DemoReports, CustomerSummariesAreTheSumOfTheirInvoices)
{
    // The header columns that are plain sums and so must add up across reports; averages and
    // percentages cannot be added.
    const char *const summed[] = {"KolicinaSuma", "NVrednostSuma", "PVrednostSuma", "HRabatVrSuma", "RabatSuma",
                                  "OsnovicaSuma", "MarzaVrSuma", "UkupnoSuma"};
    using Customer = std::pair<QString, QString>; // SifPart, NazivPosla
    // Adds the summed columns per (SifPart, NazivPosla) text pair; applied alike to the header
    // list and to both summaries, so each becomes one total per customer and business line.
    const auto totals = [&](const Rows &rows) {
        std::map<Customer, std::map<std::string, Decimal>> out;
        for (size_t r = 0; r < rows.size(); ++r) {
            auto &t = out[{rows.cell(r, "SifPart"), rows.cell(r, "NazivPosla")}];
            for (const char *c : summed)
                t[c] = t[c] + rows.dec(r, c);
        }
        return out;
    };
    const auto byInvoice = totals(report("sp_IzvSpisakZaglavljaFaktura"));
    const auto byCustomer = totals(report("sp_IzvGrupPoKor"));
    const auto byCustomerAndArticle = totals(report("sp_IzvGrupPoKorIArt"));
    // More than 10 customer-line pairs, so the comparison covers a real spread of the demo data.
    ASSERT_GT(byCustomer.size(), 10u);
    // The per-customer summary and the per-customer-and-article summary are each checked against
    // the header list's totals.
    for (const auto *summary : {&byCustomer, &byCustomerAndArticle}) {
        // Each summary must have as many customer-line pairs as the invoices give.
        ASSERT_EQ(summary->size(), byInvoice.size());
        for (const auto &[customer, sums] : byInvoice)
            for (const char *c : summed)
                EXPECT_EQ(summary->at(customer).at(c).toString(), sums.at(c).toString())
                    << (summary == &byCustomer ? "per customer " : "per customer and article ")
                    << customer.first.toStdString() << " " << customer.second.toStdString() << " " << c;
    }
}

// Per article the stock agrees across the article summary, its lots by expiry,
// its lots in stock per warehouse and the article card.
TEST_P(DemoReports, StockAgreesAcrossTheArticleReports)
{
    // @PoKolicinama 3 lists every article, also those never received or sold, so every article's
    // stock is checked.
    const Rows articles = report("sp_IzvGrupPoArt", params({{"@PoKolicinama", 3}}));
    ASSERT_GT(articles.size(), 20u);
    std::map<qint64, Decimal> byLot, inStock;
    const Rows lots = report("sp_IzvGrupPoArtPoRokuTrajanja");
    // Adds the Stanje of every lot of an article; operator[] starts each article from a default
    // Decimal.
    for (size_t r = 0; r < lots.size(); ++r)
        byLot[lots.integer(r, "SifArt")] = byLot[lots.integer(r, "SifArt")] + lots.dec(r, "Stanje");
    const Rows stock = report("sp_IzvGrupPoArtPoStanju");
    // The same per article over the stock report, whose rows are per warehouse, so an article held
    // in two warehouses adds both.
    for (size_t r = 0; r < stock.size(); ++r)
        inStock[stock.integer(r, "SifArt")] = inStock[stock.integer(r, "SifArt")] + stock.dec(r, "Stanje");
    int sold = 0;
    for (size_t r = 0; r < articles.size(); ++r) {
        const qint64 art = articles.integer(r, "SifArt");
        const Decimal stanje = articles.dec(r, "Stanje");
        // Stock must be what came in less what went out.
        EXPECT_EQ(stanje, articles.dec(r, "KolicinaUlaza") - articles.dec(r, "KolicinaIzlaza")) << art;
        EXPECT_EQ(byLot[art], stanje) << art;
        EXPECT_EQ(inStock[art], stanje) << art;
        // The input card lists the article's lots and the output card its invoice items, so lot
        // quantities less item quantities must give the same stock.
        const Rows in = report("sp_IzvKarticaArtiklaUlaz", params({{"@SifraArtikla", art}}));
        const Rows out = report("sp_IzvKarticaArtiklaIzlaz", params({{"@SifraArtikla", art}}));
        Decimal card;
        for (size_t i = 0; i < in.size(); ++i)
            card = card + in.dec(i, "Kolicina");
        for (size_t i = 0; i < out.size(); ++i)
            card = card - out.dec(i, "Kolicina");
        EXPECT_EQ(card, stanje) << art;
        // Counts articles with any sale; more than 10 are required below, so the stock checks do
        // not rest only on articles with nothing sold.
        sold += articles.dec(r, "KolicinaIzlaza").isZero() ? 0 : 1;
    }
    EXPECT_GT(sold, 10);
}

// Owed is invoiced less paid on every row; paid without a date is the invoice
// list's SumUplate, invoiced the sum of the item rows' Ukupno; a partner's row
// is the sum of its invoices' rows.
TEST_P(DemoReports, PaymentReportsAgree)
{
    // Per invoice the sum of the item list's Ukupno, which sp_Uplate must report as invoiced when
    // no date is given.
    std::map<InvoiceKey, Decimal> ukupno;
    const Rows items = report("sp_IzvSpisakFaktura");
    for (size_t r = 0; r < items.size(); ++r) {
        Decimal &u = ukupno[{items.integer(r, "OznakaFakture"), items.integer(r, "BrojFakture")}];
        u = u + items.dec(r, "Ukupno");
    }
    // What the invoice list says each invoice was paid.
    std::map<InvoiceKey, Decimal> payments;
    // SumUplate from the invoice screen's list of each business line, keyed by invoice.
    for (int line : {1, 2}) {
        const Rows list = report("FaktLista", params({{"@TipPosla", line}}));
        for (size_t r = 0; r < list.size(); ++r)
            payments[{list.integer(r, "Oznaka"), list.integer(r, "Broj")}] = list.dec(r, "SumUplate");
    }
    ASSERT_GT(payments.size(), 10u);

    // Two passes over both payment reports: the null date sets @Datum with no value and so no
    // bound, the second stops at 1 March 2026.
    for (const QVariant &date : {QVariant(), day("2026-03-01")}) {
        const std::string when = date.isNull() ? "no date" : "1 March 2026";
        const Rows invoices = report("sp_Uplate", params({{"@Datum", date}}));
        const Rows partners = report("sp_UplateGrupPoPart", params({{"@Datum", date}}));
        ASSERT_GT(invoices.size(), 10u) << when;
        // Per partner code and business line, paid and invoiced summed from sp_Uplate's rows, to
        // be matched by sp_UplateGrupPoPart.
        std::map<std::pair<QString, QString>, std::pair<Decimal, Decimal>> perPartner; // partner, line: paid, invoiced
        QHash<QString, QString> partnerOf;
        // sp_Uplate gives the partner's name, not its code, so each invoice's partner code is read
        // from _Fakt and keyed by "Oznaka/Broj" as text.
        RowStore f;
        conn().exec(QStringLiteral("SELECT Oznaka, Broj, Partner FROM _Fakt"), {}, &f);
        for (int r = 0; r < f.rowCount(); ++r)
            partnerOf.insert(f.text(r, 0) + QLatin1Char('/') + f.text(r, 1), f.text(r, 2));
        for (size_t r = 0; r < invoices.size(); ++r) {
            const InvoiceKey k{invoices.integer(r, "Oznaka"), invoices.integer(r, "Broj")};
            const Decimal u = invoices.dec(r, "IznosUplate"), i = invoices.dec(r, "IznosFakture");
            // Owed must equal the unrounded difference brought to 2 places.
            EXPECT_EQ(invoices.dec(r, "IznosDug"), (i - u).rescaled(2)) << when << " " << k.first << "/" << k.second;
            // Only without a date are paid and invoiced the full amounts; with a date the payments
            // stop at that day, so FaktLista and the item totals no longer apply.
            if (date.isNull()) {
                EXPECT_EQ(u, payments.at(k)) << k.first << "/" << k.second;
                EXPECT_EQ(i, ukupno[k]) << k.first << "/" << k.second;
            }
            // The partner comes from the _Fakt lookup by the invoice's text key and the line from
            // the row's TipPosla, so the key matches SifraPartnera and TipPosla of the partner
            // report.
            auto &p = perPartner[{partnerOf.value(invoices.cell(r, "Oznaka") + QLatin1Char('/') + invoices.cell(r, "Broj")),
                                  invoices.cell(r, "TipPosla")}];
            p.first = p.first + u;
            p.second = p.second + i;
        }
        // The partner report must have exactly as many rows as there are partner-line pairs among
        // the invoices.
        ASSERT_EQ(partners.size(), perPartner.size()) << when;
        for (size_t r = 0; r < partners.size(); ++r) {
            const auto key = std::make_pair(partners.cell(r, "SifraPartnera"), partners.cell(r, "TipPosla"));
            ASSERT_TRUE(perPartner.count(key)) << when;
            const Decimal u = partners.dec(r, "IznosUplate"), i = partners.dec(r, "IznosFakture");
            EXPECT_EQ(u, perPartner[key].first) << when << " partner " << key.first.toStdString();
            EXPECT_EQ(i, perPartner[key].second) << when << " partner " << key.first.toStdString();
            // A partner's owed amount follows the same rule as an invoice's: invoiced less paid,
            // to 2 places.
            EXPECT_EQ(partners.dec(r, "IznosDug"), (i - u).rescaled(2)) << when << " partner " << key.first.toStdString();
        }
    }
}

// The data module's report datasets: each runs its procedure and its row key
// tells every row apart, so a reload can return to the row the user was on.
TEST_P(DemoReports, DataModuleReportsReturnToTheirRow)
{
    // The data module's own dataset objects are used, so their procedure names and row keys are
    // the ones the screens get.
    TdmPodaci dm;
    // Each dataset with the columns its row key must name, in order; these columns must set each
    // row apart from every other row of that report.
    const std::vector<std::pair<StoredProc *, QStringList>> reports = {
        {dm.spIzvSpisakFaktura, {QStringLiteral("OznakaFakture"), QStringLiteral("BrojFakture"), QStringLiteral("RbrStav")}},
        {dm.spIzvSpisakZaglavljaFaktura, {QStringLiteral("OznakaFakture"), QStringLiteral("BrojFakture")}},
        {dm.spIzvGrupPoKor, {QStringLiteral("SifPart"), QStringLiteral("NazivPosla")}},
        {dm.spIzvGrupPoKorIArt, {QStringLiteral("SifPart"), QStringLiteral("NazivPosla"), QStringLiteral("SifArt")}},
        {dm.spIzvGrupPoArt, {QStringLiteral("SifArt")}},
        {dm.spIzvGrupPoArtPoUlKol, {QStringLiteral("SifArt")}},
        {dm.spIzvGrupPoArtPoStanju, {QStringLiteral("SifArt"), QStringLiteral("NazivMagacina")}},
        {dm.spIzvGrupPoArtPoRokuTrajanja, {QStringLiteral("OznakaKalkulacije"), QStringLiteral("BrojKalkulacije"), QStringLiteral("RbrKalkulacije")}},
        {dm.spUplate, {QStringLiteral("Oznaka"), QStringLiteral("Broj")}},
        {dm.spUplateGrupPoPart, {QStringLiteral("SifraPartnera"), QStringLiteral("TipPosla")}},
        {dm.spIzvKarticaArtiklaUlaz, {QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("Rbr")}},
        {dm.spIzvKarticaArtiklaIzlaz, {QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("Rbr")}},
        {dm.spIzvKarticaArtiklaIzlazRok, {QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("Rbr")}},
    };
    for (const auto &[ds, key] : reports) {
        const std::string name = ds->objectName().toStdString();
        // Each dataset is pointed at the test connection before open().
        ds->setConnection(&conn());
        // The card procedures need an article; article 3 is used for all three.
        if (ds->procedureName().startsWith(QLatin1String("sp_IzvKartica")))
            ds->setParameter(QStringLiteral("@SifraArtikla"), 3);
        // The per-lot card also needs a lot: the lot of article 3's first item in invoice order,
        // so the card has at least that item to show.
        if (ds == dm.spIzvKarticaArtiklaIzlazRok) {
            RowStore lot;
            conn().exec(QStringLiteral("SELECT KalkOznaka, KalkBroj, KalkRbr FROM _FaktStav WHERE SifArt = 3 ORDER BY Oznaka, Broj"), {}, &lot);
            ASSERT_GT(lot.rowCount(), 0);
            ds->setParameter(QStringLiteral("@KalkOznaka"), lot.integer(0, 0));
            ds->setParameter(QStringLiteral("@KalkBroj"), lot.integer(0, 1));
            ds->setParameter(QStringLiteral("@KalkRbr"), lot.integer(0, 2));
        }
        ds->open();
        // The row key the dataset declares must be exactly the expected columns.
        EXPECT_EQ(ds->rowKey(), key) << name;
        ASSERT_GT(ds->recordCount(), 0) << name;
        // Walks every record and keeps its key values as text; set::insert returns false in
        // .second for a value already present, which flags a key shared by two rows.
        std::set<QStringList> seen;
        for (ds->first(); !ds->eof(); ds->next()) {
            QStringList values;
            for (const QString &f : key)
                values << ds->fieldByName(f).asString();
            EXPECT_TRUE(seen.insert(values).second) << name << " repeats " << values.join(QLatin1Char('/')).toStdString();
        }
        // A reload comes back to the row the user was on.
        ds->setRecNo(ds->recordCount() / 2 + 1);
        const QVariantList before = [&] {
            QVariantList v;
            for (const QString &f : key)
                v << ds->fieldByName(f).value();
            return v;
        }();
        // Re-runs the query; the dataset must come back on the row with the same key values as
        // before.
        ds->requery();
        QVariantList after;
        for (const QString &f : key)
            after << ds->fieldByName(f).value();
        EXPECT_EQ(after, before) << name;
        // Closed before the next dataset is configured.
        ds->close();
    }
}

// Runs the demo checks once on each of the two engines as well.
VENDROLIS_BOTH_ENGINES(DemoReports);

} // namespace
