// What the database says about itself, on both engines: keys, defaults,
// required columns and types through Schema, the framework procedures the
// screens call by name, and every table and column the program relies on.
#include "common/TestDatabase.h"
#include "data/DbError.h"
#include "data/Procedures.h"
#include "data/Schema.h"

#include <QDate>

namespace {

// Fixture over EngineTest, so each test here reads the schema and the framework procedures through
// conn(). The one test that branches on GetParam() picks the SQLite or the PostgreSQL catalog
// query.
class MetadataTest : public EngineTest {
protected:
    // A procedure's rows as "a|b|c; d|e|f", in the order it gives them.
    std::string run(const QString &name, const QVariantMap &params = {})
    {
        // A fresh StoredProc per call, so parameters set by one call never carry into the next.
        StoredProc p;
        p.setConnection(&conn());
        p.setProcedureName(name);
        // Keys are passed through unchanged, so callers write each parameter name exactly as the
        // procedure expects it, with its "@" prefix.
        for (auto it = params.begin(); it != params.end(); ++it)
            p.setParameter(it.key(), it.value());
        // When open() throws DbError, for an unknown procedure or a rejected parameter, the error
        // leaves run unchanged, and the EXPECT_THROW checks below rely on that.
        p.open();
        QStringList rows;
        // Walking from first to eof keeps the procedure's own row order. For example, two rows of
        // two cells give "a|b; c|d", and no rows give an empty string, which the tests check with
        // empty().
        for (p.first(); !p.eof(); p.next()) {
            QStringList cells;
            // Cells are taken by position through asString, so dates and decimals appear as
            // asString formats them, e.g. "01.01.2005" in the tariff test.
            for (int i = 0; i < p.fieldCount(); ++i)
                cells << p.field(i).asString();
            rows << cells.join(QLatin1Char('|'));
        }
        // Returns std::string so EXPECT_EQ can compare with a plain literal and print both sides
        // on failure.
        return rows.join(QStringLiteral("; ")).toStdString();
    }
};

TEST_P(MetadataTest, PrimaryKeysComeInKeyOrder)
{
    Schema &s = conn().schema();
    // Keys come in the order of their key positions, e.g. Oznaka, Broj, Rbr, and not in
    // alphabetical order.
    EXPECT_EQ(s.primaryKey(QStringLiteral("_FaktStav")), QStringList({QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("Rbr")}));
    EXPECT_EQ(s.primaryKey(QStringLiteral("_ValutaDatum")), QStringList({QStringLiteral("SifDev"), QStringLiteral("VaziOd")}));
    // The lower-case "_partner" still finds the table, so lookups ignore case. An unknown table
    // gives an empty list rather than throwing.
    EXPECT_EQ(s.primaryKey(QStringLiteral("_partner")), QStringList({QStringLiteral("Sifra")}));
    EXPECT_TRUE(s.primaryKey(QStringLiteral("_NoSuchTable")).empty());
    EXPECT_TRUE(s.tableExists(QStringLiteral("_Fakt")));
    EXPECT_TRUE(s.tableExists(QStringLiteral("_fakt")));
    EXPECT_FALSE(s.tableExists(QStringLiteral("_NoSuchTable")));
}

TEST_P(MetadataTest, DefaultsAndRequiredColumns)
{
    Schema &s = conn().schema();
    // column() returns a pointer that is null for a missing column, so ASSERT_NE ends the test
    // before a null is dereferenced.
    const SchemaColumn *oznaka = s.column(QStringLiteral("_Kalkul"), QStringLiteral("Oznaka"));
    ASSERT_NE(oznaka, nullptr);
    EXPECT_TRUE(oznaka->notNull);
    EXPECT_TRUE(oznaka->hasDefault);
    EXPECT_EQ(oznaka->defaultText, QStringLiteral("1"));
    // keyPosition counts from 1 for key columns. The check over all tables at the end treats 0 as
    // not in the key.
    EXPECT_EQ(oznaka->keyPosition, 1);
    // The lower-case "broj" still finds Broj.
    const SchemaColumn *broj = s.column(QStringLiteral("_Kalkul"), QStringLiteral("broj"));
    ASSERT_NE(broj, nullptr);
    EXPECT_FALSE(broj->hasDefault);
    EXPECT_EQ(broj->keyPosition, 2);
    EXPECT_EQ(s.column(QStringLiteral("_Kalkul"), QStringLiteral("NoSuchColumn")), nullptr);

    // Collects the required columns in the schema's column order, so the expected list also checks
    // that order.
    QStringList required;
    for (const SchemaColumn &c : s.columns(QStringLiteral("_regi")))
        if (s.isRequired(QStringLiteral("_regi"), c.name))
            required << c.name;
    EXPECT_EQ(required, QStringList({QStringLiteral("Sifra"), QStringLiteral("regPTT"), QStringLiteral("regTel")}));
    EXPECT_FALSE(s.isRequired(QStringLiteral("_Fakt"), QStringLiteral("Oznaka"))); // has a default
    // Broj of _Fakt must be given, while Kolicina of _KalkulStav need not be.
    EXPECT_TRUE(s.isRequired(QStringLiteral("_Fakt"), QStringLiteral("Broj")));
    EXPECT_FALSE(s.isRequired(QStringLiteral("_KalkulStav"), QStringLiteral("Kolicina")));
}

TEST_P(MetadataTest, ColumnTypes)
{
    // A size of 0 skips the size check, and scale is checked only for Decimal, so zeros in those
    // places check nothing.
    struct Case {
        const char *table, *column;
        FieldType type;
        int size, scale;
    } cases[] = {
        {"_Magacin", "Naziv", FieldType::FixedText, 10, 0},
        {"_PartnerKontakt", "RBr", FieldType::FixedText, 10, 0},
        {"_Partner", "HRabat", FieldType::Decimal, 18, 2},
        {"_ValutaDatum", "Iznos", FieldType::Decimal, 18, 3},
        {"_TarifeDatum", "Procenat", FieldType::Decimal, 18, 0},
        {"_Fakt", "Napomena", FieldType::Memo, 0, 0},
        {"_VrDok", "Ulaz", FieldType::Boolean, 0, 0},
        {"_Fakt", "DatFakture", FieldType::Date, 0, 0},
        {"_KalkulStav", "RokTrajanja", FieldType::Date, 0, 0},
        {"_Partner", "Naziv", FieldType::Text, 70, 0},
        {"_Valuta", "SifDev", FieldType::Text, 3, 0},
        {"_Partner", "Sifra", FieldType::Integer, 0, 0},
    };
    for (const Case &c : cases) {
        const SchemaColumn *col = conn().schema().column(QString::fromLatin1(c.table), QString::fromLatin1(c.column));
        ASSERT_NE(col, nullptr) << c.table << "." << c.column;
        // The message carries declaredType, the engine's own type text, so a mismatch shows what
        // the engine reported.
        EXPECT_EQ(col->type.type, c.type) << c.table << "." << c.column << " declared " << col->declaredType.toStdString();
        if (c.size) {
            EXPECT_EQ(col->type.size, c.size) << c.table << "." << c.column;
        }
        if (c.type == FieldType::Decimal) {
            EXPECT_EQ(col->type.scale, c.scale) << c.table << "." << c.column;
        }
    }
}

TEST_P(MetadataTest, RequiredAndDefaultColumnProcedures)
{
    // @Tabele takes a comma-separated list of quoted table names as one string. Rows come back as
    // table|column.
    EXPECT_EQ(run(QStringLiteral("sp_VratiNotNullDefValue"), {{QStringLiteral("@Tabele"), QStringLiteral("'_regi'")}}),
              "_regi|Sifra; _regi|regPTT; _regi|regTel");
    // @column_name narrows the result to one column and matches without case: "regptt" gives
    // regPTT.
    EXPECT_EQ(run(QStringLiteral("sp_VratiNotNullDefValue"), {{QStringLiteral("@Tabele"), QStringLiteral("'_Fakt','_regi'")},
                                                              {QStringLiteral("@column_name"), QStringLiteral("regptt")}}),
              "_regi|regPTT");
    // No row comes back for Oznaka of _Fakt, in line with isRequired returning false for it above.
    EXPECT_TRUE(run(QStringLiteral("sp_VratiNotNullDefValue"), {{QStringLiteral("@Tabele"), QStringLiteral("'_Fakt'")},
                                                                {QStringLiteral("@column_name"), QStringLiteral("Oznaka")}})
                    .empty());

    // Defaults as the engine keeps them, without casts.
    EXPECT_EQ(run(QStringLiteral("sp_VratiKoloneSaDefValue"), {{QStringLiteral("@Tabele"), QStringLiteral("'_Kalkul','_Fakt'")}}),
              "Oznaka|1; Oznaka|2");
    // The procedure answers both with and without the ";1" suffix. Here the defaults come back in
    // column order.
    EXPECT_EQ(run(QStringLiteral("sp_VratiKoloneSaDefValue;1"), {{QStringLiteral("@Tabele"), QStringLiteral("'_FaktStav'")}}),
              "Kolicina|0; Cena|0; Rabat|0; HRabat|0; ProcPDV|0");
    // Text in @Tabele that is not a list of quoted names is refused with DbError rather than run.
    EXPECT_THROW(run(QStringLiteral("sp_VratiKoloneSaDefValue"), {{QStringLiteral("@Tabele"), QStringLiteral("'_Fakt; drop'")}}), DbError);
}

TEST_P(MetadataTest, KeyAndColumnProcedures)
{
    // Key columns come one per row, in key order.
    EXPECT_EQ(run(QStringLiteral("sp_PrimarniKljucevi;1"), {{QStringLiteral("@table_name"), QStringLiteral("_FaktStav")}}),
              "Oznaka; Broj; Rbr");
    EXPECT_TRUE(run(QStringLiteral("sp_PrimarniKljucevi"), {{QStringLiteral("@table_name"), QStringLiteral("_NoSuchTable")}}).empty());

    // COLUMN_NAME | NULLABLE | COLUMN_DEF | IS_NULLABLE
    EXPECT_EQ(run(QStringLiteral("sp_Kolone"), {{QStringLiteral("@table_name"), QStringLiteral("_Kalkul")}}),
              "Oznaka|0|1|NO; Broj|0||NO; Partner|1||YES; IntDok|1||YES; KontaktOsoba|1||YES; Odeljenje|1||YES; "
              "DatFakture|1||YES; DatKalkul|1||YES; DatValute|1||YES; SifDev|1||YES; Napomena|1||YES; Magacin|1||YES; "
              "TipPosla|1||YES");
    // @column_name is a LIKE pattern. "%" matches any run of characters, so "Dat%" gives the three
    // date columns.
    EXPECT_EQ(run(QStringLiteral("sp_Kolone"), {{QStringLiteral("@table_name"), QStringLiteral("_Kalkul")},
                                                {QStringLiteral("@column_name"), QStringLiteral("Dat%")}}),
              "DatFakture|1||YES; DatKalkul|1||YES; DatValute|1||YES");
    // "_" matches exactly one character. DatFakture and DatValute fit "Dat_a%e", while DatKalkul
    // matches up to "Ka" but does not end in "e".
    EXPECT_EQ(run(QStringLiteral("sp_Kolone"), {{QStringLiteral("@table_name"), QStringLiteral("_Kalkul")},
                                                {QStringLiteral("@column_name"), QStringLiteral("Dat_a%e")}}),
              "DatFakture|1||YES; DatValute|1||YES");
    // The lower-case "naziv" matches, and the column comes back in the schema's spelling, Naziv.
    EXPECT_EQ(run(QStringLiteral("sp_Kolone"), {{QStringLiteral("@table_name"), QStringLiteral("_Region1")},
                                                {QStringLiteral("@column_name"), QStringLiteral("naziv")}}),
              "Naziv|1||YES");
}

TEST_P(MetadataTest, NadjiReturnsOneColumnNamedAsAsked)
{
    // The name holds "&" and an apostrophe, and it goes in as a bound value.
    conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (3, :n), (11, 'Drugi')"),
                {{QStringLiteral("n"), QStringLiteral("Ćirić & O'Neil")}});
    StoredProc p;
    p.setConnection(&conn());
    // @sta is the selected expression and @odakle the table. The single result column is named
    // after the expression text itself.
    p.setProcedureName(QStringLiteral("sp_Nadji;1"));
    p.setParameter(QStringLiteral("@sta"), QStringLiteral("MAX(Sifra)"));
    p.setParameter(QStringLiteral("@odakle"), QStringLiteral("_Partner"));
    p.open();
    ASSERT_EQ(p.fieldCount(), 1);
    EXPECT_EQ(p.field(0).fieldName(), QStringLiteral("MAX(Sifra)"));
    // MAX over Sifra 3 and 11 gives 11.
    EXPECT_EQ(p.field(0).asInteger(), 11);
    p.close();
    p.setParameter(QStringLiteral("@sta"), QStringLiteral("Sifra"));
    // ":ime" inside @uslov is filled from the parameter named ime, which has no "@".
    p.setParameter(QStringLiteral("@uslov"), QStringLiteral("Naziv = :ime"));
    p.setParameter(QStringLiteral("ime"), QStringLiteral("Ćirić & O'Neil"));
    p.open();
    ASSERT_EQ(p.recordCount(), 1);
    EXPECT_EQ(p.fieldByName(QStringLiteral("Sifra")).asInteger(), 3);
    p.close();
    p.setParameter(QStringLiteral("@uslov"), QStringLiteral("Naziv = 'x'")); // values are bound, never written in
    // A condition holding a quoted literal makes open throw instead of running.
    EXPECT_THROW(p.open(), DbError);
}

TEST_P(MetadataTest, TarifeGivesTheRateValidOnTheDay)
{
    conn().exec(QStringLiteral("INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Opšta')"));
    // Tariff 1 has two rates: 18 from 1 Jan 2005 and 20 from 1 Oct 2012.
    conn().exec(QStringLiteral("INSERT INTO _TarifeDatum (Sifra, VaziOd, Procenat) VALUES (1, :a, 18), (1, :b, 20)"),
                {{QStringLiteral("a"), QDate(2005, 1, 1)}, {QStringLiteral("b"), QDate(2012, 10, 1)}});
    auto rate = [&](const QDate &d) {
        return run(QStringLiteral("sp_Tarife;1"), {{QStringLiteral("@tarifa"), 1}, {QStringLiteral("@datum"), d}});
    };
    // The rate in force has the latest VaziOd not after the day. On 30 Sep 2012 the 2005 row still
    // applies, while 1 Oct 2012 already gets 20, so the start day itself counts.
    EXPECT_EQ(rate(QDate(2012, 9, 30)), "1|01.01.2005|18");
    EXPECT_EQ(rate(QDate(2012, 10, 1)), "1|01.10.2012|20");
    // Before the first VaziOd no rate applies, so the result is empty.
    EXPECT_TRUE(rate(QDate(2004, 12, 31)).empty());
}

TEST_P(MetadataTest, YearsComeFromTheDocuments)
{
    // With no documents, both procedures give the current year, and the catalog marks it True.
    const QString now = QString::number(QDate::currentDate().year());
    EXPECT_EQ(run(QStringLiteral("sp_VratiMaxGodinu;1")), now.toStdString());
    EXPECT_EQ(run(QStringLiteral("sp_VratiKatalogGodine;1")), (now + QStringLiteral("|True")).toStdString());

    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, DatFakture) VALUES (2, 1, :a), (2, 2, :b), (2, 3, NULL)"),
                {{QStringLiteral("a"), QDate(2019, 3, 1)}, {QStringLiteral("b"), QDate(2017, 12, 31)}});
    conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, DatKalkul) VALUES (1, 1, :a), (1, 2, :b)"),
                {{QStringLiteral("a"), QDate(2021, 1, 1)}, {QStringLiteral("b"), QDate(2019, 6, 6)}});
    // The highest year across _Fakt.DatFakture and _Kalkul.DatKalkul: 2021 from _Kalkul beats 2019
    // from _Fakt, and the NULL date counts for nothing.
    EXPECT_EQ(run(QStringLiteral("sp_VratiMaxGodinu")), "2021");
    // Each year appears once, in ascending order, and only the latest is True. 2019 occurs in both
    // tables yet is listed once.
    EXPECT_EQ(run(QStringLiteral("sp_VratiKatalogGodine")),
              "2017|False; 2019|False; 2021|True");
}

TEST_P(MetadataTest, LatinToCyrillic)
{
    // The cases cover digraphs mapping to single letters, in mixed and upper case; digits,
    // punctuation and the apostrophe passing through; and an empty input giving an empty result.
    struct Case {
        const char *latin, *cyrillic;
    } cases[] = {
        {"Ljubljana Džak Njegoš", "Љубљана Џак Његош"},
        {"LJUBAV NJIVA DŽEP", "ЉУБАВ ЊИВА ЏЕП"},
        {"Đurđevac Ćićevac Čačak Žabalj Šid", "Ђурђевац Ћићевац Чачак Жабаљ Шид"},
        {"Knez 12, O'Hara", "Кнез 12, О'Хара"},
        {"", ""},
    };
    // Literals are UTF-8 source text, read with fromUtf8. The result is compared as the UTF-8
    // bytes that run produces.
    for (const Case &c : cases)
        EXPECT_EQ(run(QStringLiteral("sp_ConvertLatinToCyrillic;1"), {{QStringLiteral("@latin"), QString::fromUtf8(c.latin)}}),
                  std::string(c.cyrillic))
            << c.latin;
}

TEST_P(MetadataTest, UnknownProcedureRaises)
{
    // The catalog lookup ignores case and accepts the ";1" suffix. An unknown name gives null.
    EXPECT_NE(ProcedureCatalog::find(QStringLiteral("SP_NADJI;1")), nullptr);
    EXPECT_EQ(ProcedureCatalog::find(QStringLiteral("sp_NemaGa")), nullptr);
    StoredProc p;
    p.setConnection(&conn());
    p.setProcedureName(QStringLiteral("sp_NemaGa;1"));
    // Neither open nor execProc runs an unknown procedure, and the failed open leaves the
    // procedure inactive.
    EXPECT_THROW(p.open(), DbError);
    EXPECT_FALSE(p.isActive());
    EXPECT_THROW(p.execProc(), DbError);
}

// Every table and column the program relies on, with its primary key.
struct TableCase {
    // Columns and key are comma-separated lists in schema order, compared without case.
    const char *table, *columns, *key;
};
// Its number of entries is also the table count the final check expects the database to hold.
const TableCase Tables[] = {
    {"_Region1", "Sifra,Naziv", "Sifra"},
    {"_Region2", "Sifra,Naziv", "Sifra"},
    {"_Region3", "Sifra,Naziv", "Sifra"},
    {"_Grupa1", "Sifra,Naziv", "Sifra"},
    {"_Grupa2", "Sifra,Naziv", "Sifra"},
    {"_Grupa3", "Sifra,Naziv", "Sifra"},
    {"_Grupa4", "Sifra,Naziv", "Sifra"},
    {"_Poslovi", "Sifra,Naziv", "Sifra"},
    {"_Radnici", "Sifra,Naziv", "Sifra"},
    {"_Magacin", "Sifra,Naziv", "Sifra"},
    {"_VrDok", "Oznaka,Naziv,Ulaz,Tip", "Oznaka"},
    {"_Partner", "Sifra,Naziv,Mesto,Pib,Adresa,Region1,Region2,Region3,HRabat", "Sifra"},
    {"_PartnerKontakt", "Partner,RBr,Telefon1,Telefon2,KontaktOsoba,Odeljenje", "Partner,RBr"},
    {"_Tarife", "Sifra,Naziv", "Sifra"},
    {"_TarifeDatum", "Sifra,VaziOd,Procenat", "Sifra,VaziOd"},
    {"_Artikli", "Sifra,Naziv,Grupa1,Grupa2,Grupa3,Grupa4,Tarifa,Pakovanje,JedMere,KatBroj,Posao,InvBroj,Analiza", "Sifra"},
    {"_Valuta", "SifDev,Naziv", "SifDev"},
    {"_ValutaDatum", "SifDev,VaziOd,Iznos,JedMere,NBS", "SifDev,VaziOd"},
    {"_regi", "Sifra,regName,regAdresa,regMesto,regPTT,regTel,regFax,regEmail,regDrzava,regPib,regBanka,regMaticni,regWeb,regSifraDelat", "Sifra"},
    {"_Kalkul", "Oznaka,Broj,Partner,IntDok,KontaktOsoba,Odeljenje,DatFakture,DatKalkul,DatValute,SifDev,Napomena,Magacin,TipPosla", "Oznaka,Broj"},
    {"_KalkulStav", "Oznaka,Broj,Rbr,SifArt,Kolicina,DevCena,FaktCena,Rabat,ZavTros,Marza,RokTrajanja,ProdCena", "Oznaka,Broj,Rbr"},
    {"_Fakt", "Oznaka,Broj,Partner,IntDok,KontaktOsoba,Odeljenje,DatFakture,DatValute,Napomena,Magacin,TipPosla,Radnik", "Oznaka,Broj"},
    {"_FaktStav", "Oznaka,Broj,Rbr,SifArt,Kolicina,Cena,Rabat,HRabat,Tarifa,ProcPDV,KalkOznaka,KalkBroj,KalkRbr", "Oznaka,Broj,Rbr"},
    {"_FaktUplate", "Oznaka,Broj,Rbr,Iznos,DatUpl,Opis", "Oznaka,Broj,Rbr"},
    {"_Meseci", "Sifra,Naziv", "Sifra"},
    {"_IEImenik", "Sifra,Ime,Prezime,Ulica,Broj,Grad,Telefon,MG", "Sifra"},
};

// Joins the names with commas and lowers them, to match the form of the TableCase strings.
QString lowerJoined(const QStringList &l)
{
    return l.join(QLatin1Char(',')).toLower();
}

TEST_P(MetadataTest, EveryTableAndColumnExistsWithItsPrimaryKey)
{
    Schema &s = conn().schema();
    for (const TableCase &t : Tables) {
        const QString table = QString::fromLatin1(t.table);
        ASSERT_TRUE(s.tableExists(table)) << t.table;
        QStringList cols;
        for (const SchemaColumn &c : s.columns(table))
            cols << c.name;
        // Names compare without case: PostgreSQL folds them, the program looks them up without case.
        EXPECT_EQ(lowerJoined(cols), QString::fromLatin1(t.columns).toLower()) << t.table;
        EXPECT_EQ(lowerJoined(s.primaryKey(table)), QString::fromLatin1(t.key).toLower()) << t.table;
        for (const SchemaColumn &c : s.columns(table)) {
            // Every key column must be NOT NULL, on both engines.
            if (c.keyPosition > 0) {
                EXPECT_TRUE(c.notNull) << t.table << "." << c.name.toStdString();
            }
        }
    }
    // Nothing more than these (the schema files are kept equal) and the record of the schema's version.
    const QString countSql = GetParam() == TestEngine::SQLite
                                 ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                                  "AND name <> '_VerzijaSeme'")
                                 : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public' "
                                                  "AND table_name <> '_verzijaseme'");
    // A table added to the schema but not to Tables changes this count and fails the test.
    EXPECT_EQ(conn().scalar(countSql).toInt(), int(std::size(Tables)));
}

VENDROLIS_BOTH_ENGINES(MetadataTest);

} // namespace
