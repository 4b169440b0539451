// The shared routines on both engines: next keys, lookups with bound values,
// required columns, tariff rates and the small arithmetic helpers.
#include "common/TestDatabase.h"
#include "data/Collation.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Routines.h"
#include "data/TextMatch.h"
#include "data/Global.h"

namespace {

// Tests the shared data routines against each engine through the RoutinesTest fixture, plus
// engine-free tests for collation order and the arithmetic helpers. Each engine test seeds rows
// with exec, which sends SQL and its bound parameters through the fixture's connection. It then
// checks what GetNextKey, LookupValue, RowExists, FindValue, IsRequiredColumn or TariffRate
// return. Tricky mixes an apostrophe with accented letters in both cases, so a match on it only
// succeeds when values are bound, not pasted into the SQL.
const QString Tricky = QStringLiteral("Đorđe O'Brien čćšžđ ČĆŠŽĐ");

class RoutinesTest : public EngineTest {
protected:
    // The map becomes the statement's named parameters; the empty default runs the SQL with none.
    void exec(const QString &sql, const QVariantMap &p = {}) { conn().exec(sql, p); }
};

TEST_P(RoutinesTest, GetNextKeyIsOneMoreThanTheLargestKey)
{
    // With no rows there is no largest key, so the next key starts at 1.
    EXPECT_EQ(GetNextKey(QStringLiteral("_Region1"), QStringLiteral("Sifra")), 1); // empty table
    exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'a'), (2, 'b'), (7, 'c')"));
    // The keys are 1, 2 and 7; the largest is 7, so the result is 8, and the gaps are not reused.
    EXPECT_EQ(GetNextKey(QStringLiteral("_Region1"), QStringLiteral("Sifra")), 8);
    // A condition that matches no row behaves like an empty table and gives 1.
    EXPECT_EQ(GetNextKey(QStringLiteral("_Region1"), QStringLiteral("Sifra"), SqlCondition(QStringLiteral("Sifra > 100"))), 1);
    // Only the row named b counts, with key 2, so the result is 3.
    EXPECT_EQ(GetNextKey(QStringLiteral("_Region1"), QStringLiteral("Sifra"), SqlCondition::equals(QStringLiteral("Naziv"), QStringLiteral("b"))), 3);
}

TEST_P(RoutinesTest, GetNextKeyNumbersContactsPerPartnerInATextColumn)
{
    exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (1, 'Prvi'), (2, 'Drugi'), (3, 'Treci')"));
    // RBr holds text, so the largest value must be found numerically for partner 2 to give 11.
    exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr) VALUES (1, '1'), (1, '2'), (2, '9'), (2, '10')"));
    struct Case {
        int partner;
        int next;
    } cases[] = {
        {1, 3},
        {2, 11}, // numbers, not texts: '9' > '10' as text
        {3, 1},
    };
    // The partner number is streamed into the message so a failure names its case.
    for (const Case &c : cases)
        EXPECT_EQ(GetNextKey(QStringLiteral("_PartnerKontakt"), QStringLiteral("RBr"),
                             SqlCondition::equals(QStringLiteral("Partner"), c.partner)),
                  c.next)
            << "partner " << c.partner;
}

TEST_P(RoutinesTest, ConditionValuesAreBoundNeverPasted)
{
    // The tricky name is bound on insert with key 5, so the next key among rows carrying that name
    // is 6.
    exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (5, :n), (9, 'Drugi')"), {{QStringLiteral("n"), Tricky}});
    EXPECT_EQ(GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra"), SqlCondition::equals(QStringLiteral("Naziv"), Tricky)), 6);
    // The bound value is only part of the stored name, so no row matches and the result is 1.
    EXPECT_EQ(GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra"),
                         SqlCondition(QStringLiteral("Naziv = :n"), {{QStringLiteral("n"), QStringLiteral("O'Brien")}})),
              1);
    // A condition whose text carries a quoted value is refused, not run.
    EXPECT_THROW(GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra"), SqlCondition(QStringLiteral("Naziv = 'x'"))), DbError);
    // A table name carrying a second statement is refused with DbError.
    EXPECT_THROW(GetNextKey(QStringLiteral("_Partner; DROP TABLE _Partner"), QStringLiteral("Sifra")), DbError);
    // Two rows still being counted shows that neither refused call changed the table.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 2);
}

TEST_P(RoutinesTest, LookupsFindNamesWithApostrophesAndSerbianLetters)
{
    exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto) VALUES (4, :n, :m), (8, 'Obrien', 'Niš')"),
         {{QStringLiteral("n"), Tricky}, {QStringLiteral("m"), QStringLiteral("Čačak")}});
    const SqlCondition byName = SqlCondition::equals(QStringLiteral("Naziv"), Tricky);

    // v starts with a value so the test can show each lookup overwrites it.
    QVariant v = QStringLiteral("stale");
    // LookupValue writes its result into v in place, found by the bound tricky name.
    LookupValue(QStringLiteral("Mesto"), QStringLiteral("Mesto"), QStringLiteral("_Partner"), v, byName);
    EXPECT_EQ(v.toString(), QStringLiteral("Čačak"));
    LookupValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), QStringLiteral("_Partner"), v, byName);
    EXPECT_EQ(v.toInt(), 4);
    LookupValue(QStringLiteral("Naziv"), QStringLiteral("Naziv"), QStringLiteral("_Partner"), v,
                SqlCondition::equals(QStringLiteral("Sifra"), 4));
    EXPECT_EQ(v.toString(), Tricky);
    // Nothing found leaves the value empty rather than what it held.
    LookupValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), QStringLiteral("_Partner"), v,
                SqlCondition::equals(QStringLiteral("Naziv"), QStringLiteral("O'Brien")));
    EXPECT_TRUE(v.isNull());

    EXPECT_TRUE(RowExists(QStringLiteral("Sifra"), QStringLiteral("_Partner"), byName));
    // A leading part of the stored name does not match; the comparison is whole-value equality.
    EXPECT_FALSE(RowExists(QStringLiteral("Sifra"), QStringLiteral("_Partner"),
                           SqlCondition::equals(QStringLiteral("Naziv"), QStringLiteral("Đorđe O'Brien"))));
    // The accented town is found by a bound equality condition.
    EXPECT_TRUE(RowExists(QStringLiteral("Sifra"), QStringLiteral("_Partner"),
                          SqlCondition::equals(QStringLiteral("Mesto"), QStringLiteral("Niš"))));

    v = QVariant();
    // Both named parameters are bound, and both must hold for row 4 to be found.
    FindValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), QStringLiteral("_Partner"), v,
              SqlCondition(QStringLiteral("Naziv = :ime AND Mesto = :mesto"),
                           {{QStringLiteral("ime"), Tricky}, {QStringLiteral("mesto"), QStringLiteral("Čačak")}}));
    EXPECT_EQ(v.toInt(), 4);
    // v held 4 from the call before; a failed FindValue leaves it null, as LookupValue does.
    FindValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), QStringLiteral("_Partner"), v,
              SqlCondition::equals(QStringLiteral("Naziv"), QStringLiteral("Nema'ga")));
    EXPECT_TRUE(v.isNull());
}

TEST_P(RoutinesTest, TypedNamesAndCodesMatchWhateverTheirCaseByOneRule)
{
    // Row keys are the index plus one, so Čačak is 1, Ćuprija 2, Novi Sad 8 and Über 9, matching
    // the case table.
    const QStringList names{"Čačak", "Ćuprija", "Šabac", "Žabalj", "Đakovica", "Cerovac", "Zrenjanin", "Novi Sad", "Über"};
    for (int i = 0; i < names.size(); ++i)
        exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"), {{QStringLiteral("s"), i + 1}, {QStringLiteral("n"), names[i]}});
    exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro'), ('ČSK', 'Kruna')"));
    const struct {
        const char *column;
        const char *typed;
        int found; // the region's code, or 1 for a currency found; 0 for none
    } cases[] = {
        {"Naziv", "čačak", 1},     {"Naziv", "ČAČAK", 1},     {"Naziv", "ćUPRIJA", 2}, {"Naziv", "šabac", 3},
        {"Naziv", "ŽABALJ", 4},    {"Naziv", "đakovica", 5},  {"Naziv", "novi sad", 8},
        {"Naziv", "cacak", 0},     // č is not c
        {"Naziv", "Cerovac ", 0},  // nor is a blank nothing
        {"Naziv", "über", 0},      // letters beyond the rule stand for themselves, on both engines
        {"SifDev", "eur", 1},      {"SifDev", "čsk", 1},      {"SifDev", "EU", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString column = QLatin1String(c.column);
        // Currency codes live in _Valuta; every other case searches _Region1.
        const QString table = column == QLatin1String("SifDev") ? QStringLiteral("_Valuta") : QStringLiteral("_Region1");
        // TextMatch::equals builds the condition for the engine in use, so both engines apply the
        // same case rule.
        const SqlCondition same = TextMatch::equals(column, QString::fromUtf8(c.typed), conn().engine());
        // A nonzero found value means the row must exist.
        EXPECT_EQ(RowExists(column, table, same), c.found != 0);
        // Only regions are looked up, because for currencies found is a flag, not a key.
        if (table == QLatin1String("_Region1")) {
            QVariant v;
            LookupValue(QStringLiteral("Sifra"), QStringLiteral("Sifra"), table, v, same);
            // When nothing matches, v stays null, and toInt gives 0, the value the table expects
            // for none.
            EXPECT_EQ(v.toInt(), c.found);
        }
    }
    // The program's side of the same rule.
    EXPECT_EQ(TextMatch::fold(QStringLiteral("ČĆŠŽĐ čćšžđ ABC Über Ж")), QStringLiteral("čćšžđ čćšžđ abc Über Ж"));
}

TEST(PickLists, ComeInSerbianAlphabeticalOrderWithoutCase)
{
    QStringList lines{"Veleprodaja", "Maloprodaja", "Šabac promet", "Ćevapi", "zlatara", "Čačak", "Cvećara", "Sombor", "Đerdap", "Dunav"};
    // The expected list puts C before Č before Ć, and D before Đ, while the lowercase zlatara
    // still sorts after Veleprodaja, so case is ignored.
    Collation::sort(lines);
    EXPECT_EQ(lines, (QStringList{"Cvećara", "Čačak", "Ćevapi", "Dunav", "Đerdap", "Maloprodaja", "Sombor", "Šabac promet",
                                  "Veleprodaja", "zlatara"}));
}

TEST_P(RoutinesTest, EngineErrorsRaiseDbError)
{
    QVariant v;
    EXPECT_THROW(GetNextKey(QStringLiteral("_NoSuchTable"), QStringLiteral("Sifra")), DbError);
    EXPECT_THROW(LookupValue(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("_NoSuchTable"), v), DbError);
    EXPECT_THROW(RowExists(QStringLiteral("NoSuchColumn"), QStringLiteral("_Partner")), DbError);
    EXPECT_THROW(FindValue(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("_NoSuchTable"), v, {}), DbError);
    // With the shared connection cleared, the next routine call must fail with a connection error.
    SharedConnection = nullptr;
    // A try block is used instead of EXPECT_THROW so the test can check the error's kind.
    try {
        GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra"));
        FAIL() << "ran without a connection";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConnectionFailed);
    }
}

TEST_P(RoutinesTest, IsRequiredColumnAsksTheColumnsOwnTable)
{
    Dataset regi;
    regi.setConnection(&conn());
    regi.setCommandText(QStringLiteral("select * from _regi"));
    regi.open();
    Dataset fakt;
    fakt.setConnection(&conn());
    fakt.setCommandText(QStringLiteral("select * from _Fakt"));
    fakt.open();
    Dataset partners;
    partners.setConnection(&conn());
    partners.setCommandText(QStringLiteral("SELECT _Region1.Naziv AS NazRegion1, _Partner.* FROM _Partner "
                                           "LEFT OUTER JOIN _Region1 ON _Partner.Region1 = _Region1.Sifra"));
    // The base table lets the joined query's own columns be judged against _Partner, while
    // NazRegion1 from the join is not.
    partners.setBaseTable(QStringLiteral("_Partner"));
    partners.open();
    Dataset computed;
    computed.setConnection(&conn());
    // Sledeci comes from an expression, so it has no table column to be required.
    computed.setCommandText(QStringLiteral("SELECT Sifra + 1 AS Sledeci FROM _regi"));
    computed.open();

    struct Case {
        Dataset *ds;
        const char *column;
        bool required;
    } cases[] = {
        {&regi, "regPTT", true},     {&regi, "regtel", true},      {&regi, "Sifra", true},
        {&regi, "regName", false},   // nullable
        {&fakt, "Oznaka", false},    // the engine supplies a default
        {&fakt, "Broj", true},
        {&partners, "NazRegion1", false}, // joined from another table
        {&partners, "Sifra", true},  {&partners, "Naziv", false},
        {&computed, "Sledeci", false}, // an expression has no table
        {&regi, "NoSuchColumn", false},
    };
    // An unknown column yields false rather than an error, as the last case expects.
    for (const Case &c : cases)
        EXPECT_EQ(IsRequiredColumn(*c.ds, QString::fromLatin1(c.column)), c.required) << c.column;
}

TEST_P(RoutinesTest, TariffRateTakesTheRateValidOnTheDay)
{
    exec(QStringLiteral("INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Opšta'), (2, 'Bez stope')"));
    // Tariff 1 has rate 18 from the first date and 20 from the second; tariff 2 has no rates.
    exec(QStringLiteral("INSERT INTO _TarifeDatum (Sifra, VaziOd, Procenat) VALUES (1, :a, 18), (1, :b, 20)"),
         {{QStringLiteral("a"), QDate(2005, 1, 1)}, {QStringLiteral("b"), QDate(2012, 10, 1)}});
    struct Case {
        int tariff;
        QDate day;
        double rate;
    } cases[] = {
        {1, QDate(2004, 12, 31), 0}, {1, QDate(2005, 1, 1), 18}, {1, QDate(2012, 9, 30), 18},
        {1, QDate(2012, 10, 1), 20}, {1, QDate(2030, 1, 1), 20}, {2, QDate(2020, 1, 1), 0},
        {99, QDate(2020, 1, 1), 0},
    };
    // 2012-09-30 falls before the 20 takes effect, so 18 still applies. A day before any rate, a
    // tariff with no rates and the unknown tariff 99 all give 0.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TariffRate(c.tariff, c.day), c.rate) << c.tariff << " " << c.day.toString(Qt::ISODate).toStdString();
}

// Instantiates the RoutinesTest cases once for each engine.
VENDROLIS_BOTH_ENGINES(RoutinesTest);

TEST(RoutineArithmetic, PercentagesAndChoice)
{
    // PercentOf takes a percentage of a value: 200 times 20 over 100 gives 40, and the sign
    // carries through.
    EXPECT_DOUBLE_EQ(PercentOf(200, 20), 40);
    EXPECT_DOUBLE_EQ(PercentOf(-50, 10), -5);
    EXPECT_DOUBLE_EQ(PercentOf(123, 0), 0);
    // PercentShare returns part over whole as a percentage: 5 of 20 is 25 and 30 of 20 is 150, and
    // a zero whole gives 0.
    EXPECT_DOUBLE_EQ(PercentShare(5, 0), 0); // no division by zero
    EXPECT_DOUBLE_EQ(PercentShare(5, 20), 25);
    EXPECT_DOUBLE_EQ(PercentShare(30, 20), 150);
    // IfThenValue returns the second argument when the flag is true and the third otherwise, each
    // as a QVariant.
    EXPECT_EQ(IfThenValue(true, 1, QStringLiteral("b")), QVariant(1));
    EXPECT_EQ(IfThenValue(false, 1, QStringLiteral("b")), QVariant(QStringLiteral("b")));
    // A null third argument comes back null, not converted.
    EXPECT_TRUE(IfThenValue(false, 1, QVariant()).isNull());
}

} // namespace
