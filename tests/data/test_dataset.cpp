// The dataset on both engines: states, sort, filter, locate, bookmarks, and
// writes that go to the base table only.
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"

#include <QSignalSpy>

namespace {

// Each test starts with ten regions, codes 1 to 10 in the order of the names array. ds covers the
// whole table, keyed by Sifra, but is not yet opened.
class DatasetTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The names mix cases and the letters Č, Ć, Š, Ž, and include an apostrophe. Code is
        // position plus one, so Zrenjanin is 3, Šabac 5, Novi Sad 7, O'Hara 8, Žabalj 9 and
        // Cerovac 10.
        const char *names[] = {"Čačak", "beograd", "Zrenjanin", "Ćuprija", "Šabac", "ada", "Novi Sad", "O'Hara", "Žabalj", "Cerovac"};
        int code = 1;
        for (const char *n : names)
            conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                        {{QStringLiteral("s"), code++}, {QStringLiteral("n"), QString::fromUtf8(n)}});
        ds.setConnection(&conn());
        ds.setCommandText(QStringLiteral("select * from _Region1"));
        // Ordering by Sifra makes recNo equal to the code, which the navigation test relies on.
        ds.setIndexFieldNames(QStringLiteral("Sifra"));
    }
    // eof only turns true when next() is called on the last row, or after last(). The loop
    // therefore reads every row once and leaves the cursor on the last row.
    QStringList names(Dataset &d)
    {
        QStringList out;
        d.first();
        while (!d.eof()) {
            out << d.fieldByName(QStringLiteral("Naziv")).asString();
            d.next();
        }
        return out;
    }
    Dataset ds{QStringLiteral("adsTest")};
};

TEST_P(DatasetTest, OpensWithTypedFieldsInSchemaSpelling)
{
    ds.open();
    // A freshly opened dataset is in Browse state and on its first row.
    ASSERT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 10);
    EXPECT_EQ(ds.recNo(), 1);
    ASSERT_EQ(ds.fieldCount(), 2);
    // PostgreSQL folds names; the program sees them as the schema writes them.
    EXPECT_EQ(ds.field(0).fieldName(), QStringLiteral("Sifra"));
    EXPECT_EQ(ds.field(1).fieldName(), QStringLiteral("Naziv"));
    EXPECT_EQ(ds.field(0).dataType(), FieldType::Integer);
    EXPECT_EQ(ds.field(1).dataType(), FieldType::Text);
    // Naziv holds 50 characters; the length test shows 51 being refused.
    EXPECT_EQ(ds.field(1).size(), 50);
    EXPECT_EQ(ds.field(1).baseTable(), QStringLiteral("_Region1"));
    EXPECT_EQ(ds.field(1).baseColumn(), QStringLiteral("Naziv"));
    EXPECT_EQ(ds.baseTable(), QStringLiteral("_Region1"));
}

// Walking past either end leaves the cursor on the boundary row instead of throwing. last() sets
// eof, prior() clears it, and first() sets bof.
TEST_P(DatasetTest, NavigationAndBounds)
{
    ds.open();
    ds.last();
    EXPECT_EQ(ds.recNo(), 10);
    EXPECT_TRUE(ds.eof());
    ds.next();
    EXPECT_EQ(ds.recNo(), 10);
    ds.prior();
    EXPECT_EQ(ds.recNo(), 9);
    EXPECT_FALSE(ds.eof());
    ds.first();
    EXPECT_TRUE(ds.bof());
    ds.prior();
    EXPECT_EQ(ds.recNo(), 1);
    ds.setRecNo(5);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 5);
}

// Changing the sort keeps the current row. Text is compared without case, and Č and Ć follow C, Š
// follows S, and Ž follows Z.
TEST_P(DatasetTest, SortsSerbianOrderWithoutCaseAndKeepsTheCurrentRow)
{
    ds.open();
    ds.setRecNo(3); // Zrenjanin
    ds.setSort(QStringLiteral("Naziv ASC"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Zrenjanin"));
    EXPECT_EQ(names(ds), QStringList({QStringLiteral("ada"), QStringLiteral("beograd"), QStringLiteral("Cerovac"),
                                      QStringLiteral("Čačak"), QStringLiteral("Ćuprija"), QStringLiteral("Novi Sad"),
                                      QStringLiteral("O'Hara"), QStringLiteral("Šabac"), QStringLiteral("Zrenjanin"),
                                      QStringLiteral("Žabalj")}));
    ds.setSort(QStringLiteral("Naziv DESC"));
    EXPECT_EQ(names(ds).first(), QStringLiteral("Žabalj"));
    EXPECT_EQ(ds.sort(), QStringLiteral("Naziv DESC"));
    // An unknown field makes setSort throw and keep the previous sort.
    EXPECT_THROW(ds.setSort(QStringLiteral("NoSuchField")), DbError);
    EXPECT_EQ(ds.sort(), QStringLiteral("Naziv DESC"));
}

// 'ada' (6), 'ada' (11) and 'Ada' (12) compare equal under the case-blind order. Sifra DESC then
// decides among them: 12, 11, 6.
TEST_P(DatasetTest, MultiColumnSortAndIndexFieldNames)
{
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (11, 'ada'), (12, 'Ada')"));
    ds.open();
    ds.setSort(QStringLiteral("Naziv ASC, Sifra DESC"));
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 12);
    ds.next();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 11);
    ds.next();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 6);
    // Setting index field names replaces the Naziv, Sifra sort, so the first row is code 1 again.
    ds.setIndexFieldNames(QStringLiteral("Sifra"));
    EXPECT_EQ(ds.indexFieldNames(), QStringLiteral("Sifra"));
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 1);
}

// The cases use the three LocateOptions flags as follows. The first makes matching ignore case.
// The second allows a match on the start of the text ("novi" finds Novi Sad). The third lets the
// text match anywhere ("sad" is only found with it). "zabalj" misses, because z does not match ž.
TEST_P(DatasetTest, LocatesCaseInsensitivePartialAndAnywhere)
{
    ds.open();
    struct Case {
        const char *text;
        LocateOptions opt;
        bool found;
        int code;
    } cases[] = {
        {"ČA", {true, true, false}, true, 1},
        {"novi", {true, true, false}, true, 7},
        {"sad", {true, true, false}, false, 0},
        {"sad", {true, true, true}, true, 7},
        {"o'h", {true, true, false}, true, 8},  // an apostrophe is just a letter
        {"%ab", {true, true, false}, false, 0}, // and '%' is not a wildcard
        {"ab", {true, true, true}, true, 5},
        {"zabalj", {true, true, false}, false, 0},
    };
    for (const Case &c : cases) {
        // Each search starts from the first row.
        ds.first();
        const bool found = ds.locate(QStringLiteral("Naziv"), QString::fromUtf8(c.text), c.opt);
        EXPECT_EQ(found, c.found) << c.text;
        if (found) {
            EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), c.code) << c.text;
        }
    }
    ASSERT_TRUE(ds.locate(QStringLiteral("Sifra"), 9));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Žabalj"));
    // Text that is not a number, given for an integer field, finds nothing instead of throwing.
    EXPECT_FALSE(ds.locate(QStringLiteral("Sifra"), QStringLiteral("abc")));
}

TEST_P(DatasetTest, FilterConditionsAndText)
{
    ds.open();
    // The fourth flag of a condition picks where the text may match. False matches only the start,
    // so "c" finds Cerovac but not Šabac. True matches anywhere, so "AB" finds Šabac and Žabalj.
    // Case is ignored either way.
    ds.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("c"), false}});
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1); // Cerovac; č and ć are letters of their own
    ds.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("AB"), true}});
    EXPECT_EQ(ds.recordCount(), 2); // Šabac, Žabalj
    // Several conditions must all hold. Only Šabac both contains "ab" and has code 5.
    ds.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("ab"), true},
                            {QStringLiteral("Sifra"), FilterCondition::Equals, QStringLiteral("5"), false}});
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Šabac"));
    ds.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("O'"), false}});
    EXPECT_EQ(ds.recordCount(), 1);
    // A value that is not a number, used on the integer field, matches no row and does not throw.
    ds.setFilterConditions({{QStringLiteral("Sifra"), FilterCondition::Equals, QStringLiteral("x"), false}});
    EXPECT_EQ(ds.recordCount(), 0);
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 10);
}

// requery reloads from the database and keeps the sort, the filter and the current row by code.
// After the inserts, "ab" anywhere gives Šabac, Žabalj and Zabrežje (3 rows), and under Naziv DESC
// Žabalj comes first.
TEST_P(DatasetTest, RequeryKeepsSortFilterAndPlace)
{
    ds.open();
    ds.setSort(QStringLiteral("Naziv DESC"));
    ds.setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("ab"), true}});
    ds.setFiltered(true);
    ASSERT_TRUE(ds.locate(QStringLiteral("Sifra"), 5));
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (20, 'Zabrežje')"));
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (21, 'Bor')"));
    ds.requery();
    EXPECT_TRUE(ds.isFiltered());
    EXPECT_EQ(ds.recordCount(), 3); // Zabrežje came, Bor is filtered out
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 5);
    ds.first();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Žabalj"));
}

// A bookmark still finds its row after a resort. Once a filter hides the row (Sifra = 2 hides code
// 4), the bookmark is invalid and gotoBookmark throws.
TEST_P(DatasetTest, BookmarksSurviveSortAndFilter)
{
    ds.open();
    ds.setRecNo(4);
    const Bookmark b = ds.bookmark();
    ds.setSort(QStringLiteral("Naziv ASC"));
    ds.first();
    ds.gotoBookmark(b);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 4);
    ds.setFilterConditions({{QStringLiteral("Sifra"), FilterCondition::Equals, QStringLiteral("2"), false}});
    ds.setFiltered(true);
    EXPECT_FALSE(ds.bookmarkValid(b));
    EXPECT_THROW(ds.gotoBookmark(b), DbError);
}

TEST_P(DatasetTest, InsertEditCancelAndDeleteWriteTheDatabase)
{
    ds.open();
    // The spy must see at least the change into Insert and the change back to Browse.
    QSignalSpy states(&ds, &Dataset::stateChanged);
    ds.append();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Naziv")).isNull());
    ds.fieldByName(QStringLiteral("Sifra")).setValue(30);
    // Every Serbian letter in both cases, plus single quotes, must be stored exactly as given.
    ds.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Đurđevo čćšžđ ČĆŠŽĐ 'x'"));
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 11);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Sifra")).asInteger(), 30);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 30")).toString(),
              QStringLiteral("Đurđevo čćšžđ ČĆŠŽĐ 'x'"));
    EXPECT_GE(states.count(), 2);

    ds.edit();
    ds.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Izmenjeno"));
    // cancel restores the value read from the database, not the edited one.
    ds.cancel();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Đurđevo čćšžđ ČĆŠŽĐ 'x'"));

    ds.edit();
    ds.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Izmenjeno"));
    ds.post();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 30")).toString(), QStringLiteral("Izmenjeno"));

    // Deleting removes the row both from the dataset and from the table.
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 10);
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 30")).isNull());
}

// A refused post leaves the row in Insert state with the user's values, so the user can correct it
// and post again. Code 3 gives DuplicateKey, and a 51-character name gives ConstraintFailed.
TEST_P(DatasetTest, FailedPostKeepsTheRowInItsStateWithTheUsersValues)
{
    ds.open();
    ds.append();
    ds.fieldByName(QStringLiteral("Sifra")).setValue(3); // exists already
    ds.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Dupli"));
    try {
        ds.post();
        FAIL() << "a duplicate key was accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::DuplicateKey) << e.message().toStdString();
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Dupli"));
    ds.fieldByName(QStringLiteral("Naziv")).setValue(QString(51, QLatin1Char('x')));
    ds.fieldByName(QStringLiteral("Sifra")).setValue(40);
    try {
        ds.post();
        FAIL() << "a name longer than its column was accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConstraintFailed) << e.message().toStdString();
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    // cancel drops the pending row, so the count is 10 again.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 10);
}

TEST_P(DatasetTest, ATextLongerThanItsColumnIsRefusedNamingTheFieldBeforeTheEngineSeesIt)
{
    // Length is counted in characters, not bytes: fifty copies of š fit Naziv(50). _Magacin's
    // Naziv takes 10 characters, so "Čačak - sk" fits and the 17-character name does not.
    const struct {
        const char *table;
        QString name;
        bool fits;
    } cases[] = {
        {"_Region1", QString(50, QChar(0x0161)), true}, // š, fifty of them
        {"_Region1", QString(51, QLatin1Char('a')), false},
        {"_Magacin", QStringLiteral("Čačak - sk"), true},
        {"_Magacin", QStringLiteral("Čačak - skladište"), false},
    };
    // Codes run 101 to 104, one per case, so the rows that fit never collide.
    int code = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Dataset d;
        d.setConnection(&conn());
        d.setCommandText(QStringLiteral("select * from %1").arg(QLatin1String(c.table)));
        // The refusal message names the field by this label, not by its column name.
        d.setFieldLabel(QStringLiteral("Naziv"), QStringLiteral("Naziv magacina"));
        d.open();
        d.append();
        d.fieldByName(QStringLiteral("Sifra")).setValue(++code);
        d.fieldByName(QStringLiteral("Naziv")).setValue(c.name);
        if (c.fits) {
            d.post();
            // Trimmed because the _Magacin name is fixed-width text and comes back padded with
            // spaces.
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM %1 WHERE Sifra = :s").arg(QLatin1String(c.table)),
                                    {{QStringLiteral("s"), code}}).toString().trimmed(),
                      c.name);
            continue;
        }
        try {
            d.post();
            ADD_FAILURE() << "a text longer than its column was accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::ConstraintFailed);
            EXPECT_EQ(e.message(), QStringLiteral("Tekst u polju \"Naziv magacina\" je predugačak: polje prima najviše %1 znakova.")
                                       .arg(QLatin1String(c.table) == QLatin1String("_Magacin") ? 10 : 50));
        }
        // The refusal leaves the row in Insert state, and it is cancelled before d goes out of
        // scope.
        EXPECT_EQ(d.state(), DatasetState::Insert);
        d.cancel();
    }
}

VENDROLIS_BOTH_ENGINES(DatasetTest);

// A joined dataset: partners with the names of their regions.
class JoinedDatasetTest : public EngineTest {};

// With _Partner as the base table, post and delete write only that table. NazRegion1, which comes
// from the joined _Region1, can be set but is never written.
TEST_P(JoinedDatasetTest, PostAndDeleteTouchOnlyTheBaseTable)
{
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Sremski')"));
    conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region1, HRabat) VALUES (1, 'Prvi', 1, 2.5)"));
    Dataset p(QStringLiteral("adsPartner"));
    p.setConnection(&conn());
    p.setCommandText(QStringLiteral("SELECT _Region1.Naziv AS NazRegion1, _Partner.* FROM _Partner "
                                    "LEFT OUTER JOIN _Region1 ON _Partner.Region1 = _Region1.Sifra"));
    p.setBaseTable(QStringLiteral("_Partner"));
    p.open();
    ASSERT_EQ(p.recordCount(), 1);
    EXPECT_EQ(p.fieldByName(QStringLiteral("NazRegion1")).asString(), QStringLiteral("Sremski"));
    EXPECT_EQ(p.fieldByName(QStringLiteral("NazRegion1")).baseTable(), QStringLiteral("_Region1"));
    EXPECT_EQ(p.fieldByName(QStringLiteral("HRabat")).dataType(), FieldType::Decimal);
    // 2.5 stored in a two-place decimal column reads back as Decimal(250, 2).
    EXPECT_EQ(p.fieldByName(QStringLiteral("HRabat")).asDecimal(), Decimal(250, 2));

    p.edit();
    p.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Drugi"));
    p.fieldByName(QStringLiteral("NazRegion1")).setValue(QStringLiteral("ne piše se"));
    // The text uses a decimal comma; 3.456 must come back as 3.46.
    p.fieldByName(QStringLiteral("HRabat")).setValue(QStringLiteral("3,456"));
    p.post();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 1")).toString(), QStringLiteral("Sremski"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Partner WHERE Sifra = 1")).toString(), QStringLiteral("Drugi"));
    // Rounded half away from zero to the column's two places, on both engines.
    EXPECT_EQ(p.fieldByName(QStringLiteral("HRabat")).asDecimal(), Decimal(346, 2));

    p.deleteRecord();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 1);
}

// The contact row references partner 7, so the engine refuses the delete. The error kind is
// RefusedDelete, its message starts with DELETE, and the row stays both in the dataset and in the
// table.
TEST_P(JoinedDatasetTest, RefusedDeletionSaysDeleteAndKeepsTheRow)
{
    conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv) VALUES (7, 'Kupac')"));
    conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) VALUES (7, '1', 'Ana')"));
    Dataset p(QStringLiteral("adsPartner"));
    p.setConnection(&conn());
    p.setCommandText(QStringLiteral("select * from _Partner"));
    p.open();
    try {
        p.deleteRecord();
        FAIL() << "a partner with contacts was deleted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::RefusedDelete);
        EXPECT_TRUE(e.message().startsWith(QLatin1String("DELETE"))) << e.message().toStdString();
    }
    EXPECT_EQ(p.recordCount(), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 1);
}

// After post, the row is read back as the engine stored it. Fixed-width text comes back padded,
// and columns the user left unset get the engine's default.
TEST_P(JoinedDatasetTest, FixedTextAndDefaultsComeBackAsStored)
{
    Dataset m(QStringLiteral("adsMagacini"));
    m.setConnection(&conn());
    m.setCommandText(QStringLiteral("select * from _Magacin"));
    m.open();
    m.append();
    m.fieldByName(QStringLiteral("Sifra")).setValue(1);
    m.fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Mali"));
    m.post();
    EXPECT_EQ(m.fieldByName(QStringLiteral("Naziv")).dataType(), FieldType::FixedText);
    // Naziv is ten characters wide, so "Mali" comes back with six trailing spaces.
    EXPECT_EQ(m.fieldByName(QStringLiteral("Naziv")).asString(), QStringLiteral("Mali      "));
    // A whole-value locate for "Mali" with partial matching off still finds the padded "Mali
    // ".
    ASSERT_TRUE(m.locate(QStringLiteral("Naziv"), QStringLiteral("Mali"), LocateOptions{true, false, false}));

    Dataset f(QStringLiteral("adsFakt"));
    f.setConnection(&conn());
    f.setCommandText(QStringLiteral("select * from _Fakt"));
    f.open();
    f.append();
    f.fieldByName(QStringLiteral("Broj")).setValue(1);
    f.fieldByName(QStringLiteral("DatFakture")).setValue(QDate(2026, 2, 28));
    f.post();
    // The engine's default fills the document type the user left alone.
    EXPECT_EQ(f.fieldByName(QStringLiteral("Oznaka")).asInteger(), 2);
    EXPECT_EQ(f.fieldByName(QStringLiteral("DatFakture")).asDate(), QDate(2026, 2, 28));
}

VENDROLIS_BOTH_ENGINES(JoinedDatasetTest);

} // namespace
