// The procedure catalogue: declared parameters checked on every call, values
// taken in their declared types, and named queries called as procedures are.
#include "common/TestDatabase.h"
#include "data/DbError.h"
#include "data/Procedures.h"

#include <QDate>
#include <functional>

namespace {

// A list query as the documents and reports declare theirs.
void declareTestQuery()
{
    // Each optional parameter drops its own filter when missing, since CAST(:p AS ...) IS NULL
    // then holds for every row; Mesto has no such clause, so without it no row matches. Parameters
    // are declared with '@' while the statement names them with ':', and the declared HRabat
    // column and Sifra key are what the dataset later reports as field type and row key.
    ProcedureCatalog::add(Procedure::query(QStringLiteral("TestPartneriIzMesta"),
                                           QStringLiteral("SELECT Sifra, Naziv, HRabat FROM _Partner WHERE Mesto = :Mesto "
                                                          "AND (CAST(:OdSifre AS INTEGER) IS NULL OR Sifra >= CAST(:OdSifre AS INTEGER)) "
                                                          "AND (CAST(:MinRabat AS NUMERIC(18,2)) IS NULL OR HRabat >= CAST(:MinRabat AS NUMERIC(18,2)))"))
                              .param(QStringLiteral("@Mesto"), FieldType::Text, 50)
                              .param(QStringLiteral("@OdSifre"), FieldType::Integer)
                              .param(QStringLiteral("@MinRabat"), FieldType::Decimal, 18, 2)
                              .column(QStringLiteral("HRabat"), FieldType::Decimal, 18, 2)
                              .key(QStringLiteral("Sifra")));
}

// Built once, on the first call, and never added to the catalogue: it serves only to check values,
// and its name is what the error messages must carry. Its statement uses none of the eight
// parameters, one for each kind of type converted.
const Procedure &typedProcedure()
{
    static const Procedure p = Procedure::query(QStringLiteral("TestTipovi"), QStringLiteral("SELECT 1"))
                                   .param(QStringLiteral("@Ceo"), FieldType::Integer)
                                   .param(QStringLiteral("@Mali"), FieldType::SmallInt)
                                   .param(QStringLiteral("@Iznos"), FieldType::Decimal, 18, 2)
                                   .param(QStringLiteral("@Kurs"), FieldType::Float)
                                   .param(QStringLiteral("@Datum"), FieldType::Date)
                                   .param(QStringLiteral("@Trenutak"), FieldType::DateTime)
                                   .param(QStringLiteral("@Ulaz"), FieldType::Boolean)
                                   .param(QStringLiteral("@Naziv"), FieldType::Text, 50);
    return p;
}

// The found parameter is dereferenced unchecked, so param must be one of the names declared above,
// given without '@'.
QVariant checked(const QString &param, const QVariant &v)
{
    const Procedure &p = typedProcedure();
    return p.checkedValue(*p.findParam(param), v);
}

TEST(ProcedureParameters, ValuesTakeTheDeclaredType)
{
    // With a comma as decimal separator, "1,5" gives 1.50 at scale 2, and "1.234,567" reads the
    // dot as a thousands separator and rounds to 1234.57, held as 123457 at scale 2; "05.01.2024"
    // is day first, so 5 January; a date and time passed for a date loses its time, while a date
    // passed for a date-time stays a QDate. 2147483647 and -32768 sit at the ends of their types'
    // ranges.
    struct Case {
        const char *param;
        QVariant given;
        QVariant taken;
    } cases[] = {
        {"Ceo", QStringLiteral("12"), 12},
        {"Ceo", QStringLiteral(" -7 "), -7},
        {"Ceo", QVariant::fromValue(Decimal(1200, 2)), 12},
        {"Ceo", 12.0, 12},
        {"Ceo", qlonglong(2147483647), 2147483647},
        {"Mali", QStringLiteral("-32768"), -32768},
        {"Iznos", QStringLiteral("1,5"), QVariant::fromValue(Decimal(150, 2))},
        {"Iznos", QStringLiteral("1.234,567"), QVariant::fromValue(Decimal(123457, 2))},
        {"Iznos", 3, QVariant::fromValue(Decimal(300, 2))},
        {"Kurs", QStringLiteral("117.25"), 117.25},
        {"Datum", QStringLiteral("2024-02-29"), QDate(2024, 2, 29)},
        {"Datum", QStringLiteral("05.01.2024"), QDate(2024, 1, 5)},
        {"Datum", QDateTime(QDate(2024, 1, 5), QTime(17, 30)), QDate(2024, 1, 5)}, // whole days
        {"Trenutak", QDate(2024, 1, 5), QDate(2024, 1, 5)},
        {"Trenutak", QStringLiteral("2024-01-05 17:30:00"), QDateTime(QDate(2024, 1, 5), QTime(17, 30))},
        {"Ulaz", QStringLiteral("da"), true},
        {"Ulaz", 0, false},
        {"Naziv", 15, QStringLiteral("15")},
        {"Naziv", QStringLiteral("O'Brien; DROP"), QStringLiteral("O'Brien; DROP")},
        {"Ceo", QVariant(), QVariant()}, // missing stays missing
        {"Datum", QVariant(QMetaType(QMetaType::QDate)), QVariant()}, // a date edit left empty
        {"Datum", QStringLiteral(" "), QVariant()},
    };
    for (const Case &c : cases) {
        const QVariant got = checked(QString::fromLatin1(c.param), c.given);
        // Type and null-ness are checked on their own, so a right value in the wrong type, or a
        // null of the right type, is caught even where equality alone would not tell.
        EXPECT_EQ(got.isNull(), c.taken.isNull()) << c.param << " " << c.given.toString().toStdString();
        EXPECT_EQ(got.typeId(), c.taken.typeId()) << c.param << " " << c.given.toString().toStdString();
        EXPECT_EQ(got, c.taken) << c.param << " " << c.given.toString().toStdString() << " gave " << got.toString().toStdString();
    }
}

TEST(ProcedureParameters, AValueOfTheWrongTypeIsAnErrorNamingTheParameter)
{
    // Set against the accepted cases: 12.0 and 12.00 were taken but 2.5 and 12.50 are not whole;
    // 3000000000 is above the largest 32-bit integer and 40000 above the small integer's 32767; an
    // empty text is an error for a number, whereas a blank text for a date was taken as null; 0
    // was false but 2 is neither; 31 February is no date.
    struct Case {
        const char *param;
        QVariant given;
    } cases[] = {
        {"Ceo", QStringLiteral("12a")},
        {"Ceo", QStringLiteral("")},
        {"Ceo", 2.5},
        {"Ceo", QVariant::fromValue(Decimal(1250, 2))},
        {"Ceo", qlonglong(3000000000LL)},
        {"Ceo", QDate(2024, 1, 1)},
        {"Ceo", true},
        {"Mali", 40000},
        {"Iznos", QStringLiteral("x")},
        {"Iznos", QDate(2024, 1, 1)},
        {"Kurs", QStringLiteral("1e")},
        {"Datum", QStringLiteral("31.02.2024")},
        {"Datum", QStringLiteral("abc")},
        {"Datum", 20240105},
        {"Trenutak", QStringLiteral("2024-13-01")},
        {"Ulaz", QStringLiteral("možda")},
        {"Ulaz", 2},
        {"Naziv", QByteArray("\x01\x02")},
    };
    for (const Case &c : cases) {
        try {
            checked(QString::fromLatin1(c.param), c.given);
            ADD_FAILURE() << c.param << " took " << c.given.toString().toStdString();
        } catch (const DbError &e) {
            // Each refusal must name the parameter with its '@' and the procedure it belongs to.
            EXPECT_TRUE(e.message().contains(QLatin1Char('@') + QString::fromLatin1(c.param)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("TestTipovi"))) << e.message().toStdString();
        }
    }
}

TEST(ProcedureCatalogue, RefusesADeclarationThatDoesNotHoldTogether)
{
    // Each case gives the text its refusal must contain, and the check after the try shows a
    // refused declaration leaves nothing in the catalogue. "sifra" after "@Sifra" counts as the
    // same name, so '@' and case are ignored in comparing; the last two cases differ only in the
    // condition's type, so the last is refused for its reach from outside.
    struct Case {
        const char *what;
        Procedure p;
        const char *named;
    } cases[] = {
        {"a parameter the statement uses is not declared",
         Procedure::query(QStringLiteral("TestLos1"), QStringLiteral("SELECT * FROM _Partner WHERE Sifra = :Sifra AND Mesto = :Mesto"))
             .param(QStringLiteral("@Sifra"), FieldType::Integer),
         "Mesto"},
        {"a parameter declared twice",
         Procedure::query(QStringLiteral("TestLos2"), QStringLiteral("SELECT * FROM _Partner WHERE Sifra = :Sifra"))
             .param(QStringLiteral("@Sifra"), FieldType::Integer)
             .param(QStringLiteral("sifra"), FieldType::Integer),
         "sifra"},
        {"neither a statement nor code", Procedure::query(QStringLiteral("TestLos3"), QString()), "TestLos3"},
        {"both a statement and code",
         Procedure::code(QStringLiteral("TestLos4"), [](Connection &, const QVariantMap &, RowStore &) {}), "TestLos4"},
        {"a condition that is not a text parameter",
         Procedure::code(QStringLiteral("TestLos5"), [](Connection &, const QVariantMap &, RowStore &) {})
             .param(QStringLiteral("@uslov"), FieldType::Integer)
             .condition(QStringLiteral("@uslov")),
         "uslov"},
        {"a condition on an entry that callers outside the program may run",
         Procedure::code(QStringLiteral("TestLos6"), [](Connection &, const QVariantMap &, RowStore &) {})
             .param(QStringLiteral("@uslov"), FieldType::Text, 100)
             .condition(QStringLiteral("@uslov")),
         "samo za kod programa"},
    };
    // A code entry gets no statement from its builder, so the fourth case gains one here; the
    // array holds its own Procedure values, so this changes the one ProcedureCatalog::add is
    // given.
    cases[3].p.sql = QStringLiteral("SELECT 1");
    for (const Case &c : cases) {
        try {
            ProcedureCatalog::add(c.p);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.named))) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(ProcedureCatalog::find(c.p.name), nullptr) << c.what;
    }
}

// Partners 1, 3 and 4 are in Čačak with HRabat 0, 2.5 and 10; partner 2 is in Niš with 5. q is
// bound to the query that SetUp declares again before every test.
class ProcedureCallTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        declareTestQuery();
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, HRabat) VALUES "
                                   "(1, 'Prvi', 'Čačak', 0), (2, 'Drugi', 'Niš', 5), (3, 'Treći', 'Čačak', 2.5), (4, 'Četvrti', 'Čačak', 10)"));
        q.setConnection(&conn());
        q.setProcedureName(QStringLiteral("TestPartneriIzMesta"));
    }
    // Closes after reading, so the next call opens again with whatever parameters were set since.
    QList<int> codes()
    {
        QList<int> out;
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << int(q.fieldByName(QStringLiteral("Sifra")).asInteger());
        q.close();
        return out;
    }
    StoredProc q{QStringLiteral("spTest")};
};

TEST_P(ProcedureCallTest, ANamedQueryIsCalledAsAProcedure)
{
    // Traced: Mesto alone gives 1, 3, 4; OdSifre "3" keeps Sifra >= 3, so 3 and 4; with OdSifre
    // cleared and MinRabat "2,5", HRabat >= 2.50 keeps 3 (2.5) and 4 (10). "minrabat", in lower
    // case and without '@', still finds @MinRabat.
    q.setParameter(QStringLiteral("@Mesto"), QStringLiteral("Čačak"));
    EXPECT_EQ(codes(), QList<int>({1, 3, 4})); // what is left out is missing, so no limit
    q.setParameter(QStringLiteral("@OdSifre"), QStringLiteral("3")); // the text of a number, as an edit gives it
    EXPECT_EQ(codes(), QList<int>({3, 4}));
    q.setParameter(QStringLiteral("@OdSifre"), QVariant());
    q.setParameter(QStringLiteral("minrabat"), QStringLiteral("2,5"));
    EXPECT_EQ(codes(), QList<int>({3, 4}));
    // Opened once more so the field type and row key, both taken from the declaration, can be
    // read.
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("HRabat")).dataType(), FieldType::Decimal);
    EXPECT_EQ(q.rowKey(), QStringList({QStringLiteral("Sifra")}));
}

TEST_P(ProcedureCallTest, AMisspeltOrMistypedParameterNeverRunsAsNull)
{
    try {
        // A name that is not declared is refused at once, and the message lists the declared
        // names, separated by commas.
        q.setParameter(QStringLiteral("@Mestoo"), QStringLiteral("Čačak"));
        FAIL() << "a misspelt parameter was taken";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("@Mestoo"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("@Mesto,"))) << "the message lists what there is";
    }
    // A value of the wrong type is refused when set, and the parameter stays null rather than
    // holding it.
    EXPECT_THROW(q.setParameter(QStringLiteral("@OdSifre"), QStringLiteral("tri")), DbError);
    EXPECT_TRUE(q.parameter(QStringLiteral("OdSifre")).isNull());

    // Given before the procedure is named, the same checks run when it opens.
    StoredProc late(QStringLiteral("spLate"));
    late.setConnection(&conn());
    late.setParameter(QStringLiteral("@Mesto"), QStringLiteral("Niš"));
    late.setParameter(QStringLiteral("@OdSifre"), QStringLiteral("x"));
    late.setProcedureName(QStringLiteral("TestPartneriIzMesta"));
    try {
        late.open();
        FAIL() << "opened with a parameter that is not a number";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("@OdSifre"))) << e.message().toStdString();
    }
    late.setParameter(QStringLiteral("@OdSifre"), 2);
    late.open();
    EXPECT_EQ(late.recordCount(), 1);

    // An unknown procedure name is found out at open.
    StoredProc none(QStringLiteral("spNone"));
    none.setConnection(&conn());
    none.setProcedureName(QStringLiteral("sp_NePostoji"));
    EXPECT_THROW(none.open(), DbError);
}

TEST_P(ProcedureCallTest, AConditionsOwnValuesAreTheOnlyOthersTaken)
{
    StoredProc p(QStringLiteral("spNadji"));
    p.setConnection(&conn());
    p.setProcedureName(QStringLiteral("sp_Nadji"));
    p.setParameter(QStringLiteral("@sta"), QStringLiteral("Naziv"));
    p.setParameter(QStringLiteral("@odakle"), QStringLiteral("_Partner"));
    // "sifra" is accepted although no condition names it yet; which extra values belong is decided
    // at open, against the condition set by then.
    p.setParameter(QStringLiteral("sifra"), 3); // its condition may come later
    p.setParameter(QStringLiteral("@uslov"), QStringLiteral("Sifra = :sifra"));
    p.open();
    EXPECT_EQ(p.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Treći"));
    p.close();
    // A misspelt name is taken here too and refused only at open, since the condition does not
    // mention it.
    p.setParameter(QStringLiteral("@sat"), QStringLiteral("Mesto"));
    try {
        p.open();
        FAIL() << "a value the condition does not name was taken";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("@sat"))) << e.message().toStdString();
    }
}

TEST_P(ProcedureCallTest, ARowOfAProcedureThatIsCodeIsPickedInMemory)
{
    StoredProc p(QStringLiteral("spVratiKoloneSaDefValue"));
    p.setConnection(&conn());
    p.setProcedureName(QStringLiteral("sp_VratiKoloneSaDefValue"));
    p.setParameter(QStringLiteral("@Tabele"), QStringLiteral("'_KalkulStav'"));
    // With COLUMN_NAME as the row key, refreshRow looks a row up by its column name: a present one
    // is Updated, an absent one reports Absent, and neither changes the row count. @Tabele is
    // given as a quoted literal, quotes included.
    p.setRowKey(QStringLiteral("COLUMN_NAME"));
    p.open();
    ASSERT_GT(p.recordCount(), 1);
    const int rows = p.recordCount();
    EXPECT_EQ(p.refreshRow({QStringLiteral("Marza")}), RowRefresh::Updated);
    EXPECT_EQ(p.refreshRow({QStringLiteral("NemaTakve")}), RowRefresh::Absent);
    EXPECT_EQ(p.recordCount(), rows);
}

// A value every parameter takes; a text is `marker` at most as long as declared.
QVariant probeValue(const ProcedureParam &pp, const QString &marker)
{
    // Integers get 1, decimals and floats the text "1", which converts, dates 15 March 2024 and
    // flags true; every other type gets the marker cut to its declared size, so a size of 3 gives
    // "Zq9" and passes the length check the last test enforces.
    switch (pp.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: return 1;
    case FieldType::Decimal:
    case FieldType::Float: return QStringLiteral("1");
    case FieldType::Date:
    case FieldType::DateTime: return QDate(2024, 3, 15);
    case FieldType::Boolean: return true;
    default: break;
    }
    return pp.size > 0 ? marker.left(pp.size) : marker;
}

// Runs an entry with a marker in every text parameter; returns the engine's or
// the catalogue's complaint, empty when it ran.
QString runWithMarkers(Connection &c, const Procedure &p, QStringList *markers)
{
    StoredProc sp(QStringLiteral("spProbe"));
    sp.setConnection(&c);
    sp.setProcedureName(p.name);
    try {
        for (int i = 0; i < p.params.size(); ++i) {
            const ProcedureParam &pp = p.params[i];
            // Each marker carries its parameter's index, so no two are alike; text ones are
            // recorded as set, after cutting, so the caller searches the log for exactly what was
            // passed.
            const QVariant v = probeValue(pp, QStringLiteral("Zq9Xw%1").arg(i));
            if (pp.type == FieldType::Text || pp.type == FieldType::FixedText || pp.type == FieldType::Memo)
                *markers << v.toString();
            sp.setParameter(QLatin1Char('@') + pp.name, v);
        }
        // Entries given as code, and statements whose first word is SELECT or WITH, return rows
        // and are opened; any other statement is executed. "  select x" trims and upper-cases to
        // SELECT.
        const QString head = p.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (p.run || head == QLatin1String("SELECT") || head == QLatin1String("WITH"))
            sp.open();
        else
            sp.execProc();
    } catch (const DbError &e) {
        // Only a DbError becomes the complaint; any other exception leaves this function.
        return e.message();
    }
    return QString();
}

TEST_P(ProcedureCallTest, NoEntryTheCommandLineReachesPutsAParameterIntoItsSql)
{
    // The entries the command line may reach must leave out sp_Nadji, which builds SQL from a
    // parameter, and include the five named.
    const QStringList reachable = ProcedureCatalog::namesCallableFromOutside();
    EXPECT_FALSE(reachable.contains(QStringLiteral("sp_Nadji"), Qt::CaseInsensitive));
    for (const char *n : {"sp_Valuta", "FaktLista", "sp_Kolone", "sp_NaStanju", "sp_IzvSpisakFaktura"})
        EXPECT_TRUE(reachable.contains(QString::fromLatin1(n))) << n;

    QStringList log;
    // Every statement run on this connection is appended to log from here until logging is
    // switched off at the end.
    conn().logStatements(&log);
    // The probe sees SQL built from a parameter: the finder, which builds it so, shows it.
    {
        QStringList markers;
        // A check on the probe itself: the finder's second marker must show up in the log, else
        // finding no marker below would prove nothing.
        runWithMarkers(conn(), *ProcedureCatalog::find(QStringLiteral("sp_Nadji")), &markers);
        EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(markers.value(1), Qt::CaseInsensitive)) << log.join(QLatin1Char('\n')).toStdString();
    }
    for (const QString &name : reachable) {
        log.clear();
        QStringList markers;
        // Each reachable entry must run with its markers, and no logged statement may contain any
        // of them, ignoring case, so text values reach the engine only as bound values.
        const QString complaint = runWithMarkers(conn(), *ProcedureCatalog::find(name), &markers);
        EXPECT_TRUE(complaint.isEmpty()) << name.toStdString() << ": " << complaint.toStdString();
        for (const QString &statement : log)
            for (const QString &m : markers)
                EXPECT_FALSE(statement.contains(m, Qt::CaseInsensitive))
                    << name.toStdString() << " put " << m.toStdString() << " into: " << statement.toStdString();
    }
    // Logging is switched off before log, a local, goes out of scope.
    conn().logStatements(nullptr);
}

TEST_P(ProcedureCallTest, ANulOrATextLongerThanDeclaredIsRefusedTheSameOnBothEngines)
{
    conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro')"));
    // One EUR rate valid from 1 March 2024, so the rate asked for 5 March is 117.5, compared as
    // 117500 at scale 3.
    conn().exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere) VALUES ('EUR', '2024-03-01', 117.5, 1)"));
    const QString withNul = QStringLiteral("PET") + QChar(0) + QStringLiteral("ROVIĆ");
    auto rate = [this](const QVariant &code) {
        StoredProc p(QStringLiteral("spValuta"));
        p.setConnection(&conn());
        p.setProcedureName(QStringLiteral("sp_Valuta"));
        p.setParameter(QStringLiteral("@SifDev"), code);
        p.setParameter(QStringLiteral("@datum"), QDate(2024, 3, 5));
        p.open();
        // An empty result gives a default Decimal.
        return p.isEmpty() ? Decimal() : p.fieldByName(QStringLiteral("Iznos")).asDecimal();
    };
    EXPECT_EQ(rate(QStringLiteral("EUR")), Decimal(117500, 3));

    struct Case {
        const char *what;
        std::function<void()> run;
        const char *says;
    };
    // Every case must fail as ConstraintFailed with the given text: a NUL is refused on all three
    // paths a value takes (a statement's bound value, a procedure parameter, a posted row), and a
    // 13-character code for a 3-character parameter is refused, not cut short.
    const Case cases[] = {
        {"a NUL in a statement's value",
         [&] {
             conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (9, :n)"), {{QStringLiteral("n"), withNul}});
         },
         "NUL"},
        {"a NUL in a procedure's parameter", [&] { rate(QStringLiteral("E") + QChar(0) + QStringLiteral("U")); }, "NUL"},
        {"a NUL in a row posted from a dataset",
         [&] {
             Dataset ds(QStringLiteral("adsPartner"));
             ds.setConnection(&conn());
             ds.setCommandText(QStringLiteral("SELECT Sifra, Naziv FROM _Partner"));
             ds.open();
             ds.append();
             ds.fieldByName(QStringLiteral("Sifra")).setValue(10);
             ds.fieldByName(QStringLiteral("Naziv")).setValue(withNul);
             ds.post();
         },
         "NUL"},
        // PostgreSQL would have cut it to "EUR" and answered with EUR's rate.
        {"a code longer than the parameter's three letters", [&] { rate(QStringLiteral("EURO-anything")); },
         "sp_Valuta: parametar @SifDev prima najviše 3 znakova, a vrednost 'EURO-anything' ima 13"},
    };
    for (const Case &c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::ConstraintFailed) << c.what;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.what << ": " << e.message().toStdString();
        }
    }
    // Neither NUL row, Sifra 9 or 10, was written.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner WHERE Sifra IN (9, 10)")).toInt(), 0);
}

VENDROLIS_BOTH_ENGINES(ProcedureCallTest);

} // namespace
