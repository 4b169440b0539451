// The spreadsheet export on both engines, read back with a real .xlsx reader
// (openpyxl under Debian's python) so the file is checked as a user's program sees it.
#include "common/TestDatabase.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Routines.h"
#include "data/Global.h"
#include "framework/SpreadsheetExport.h"
#include "framework/YUDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Loads the workbook given as the first argument and prints one JSON object: the sheet names, and
// every row of the first sheet as [Python type name, value] pairs. Dates become ISO strings
// because json cannot encode them, and ensure_ascii=False keeps non-ASCII letters as UTF-8 text
// for fromJson.
const char *ReaderScript = R"PY(
import json, sys, datetime
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "rows": []}
for row in wb[wb.sheetnames[0]].iter_rows():
    cells = []
    for c in row:
        v = c.value
        t = type(v).__name__
        if isinstance(v, (datetime.datetime, datetime.date)):
            v = v.isoformat()
        cells.append([t, v])
    out["rows"].append(cells)
print(json.dumps(out, ensure_ascii=False))
)PY";

struct Cell {
    QString type; // Python's name for it: int, float, str, datetime, bool, NoneType
    QVariant value;
};

struct Workbook {
    QStringList sheets;
    QList<QList<Cell>> rows;
    // Returns null past the last row or past the end of a row, so a missing cell fails the
    // caller's ASSERT_NE instead of indexing out of range.
    const Cell *cell(int row, int col) const
    {
        if (row >= rows.size() || col >= rows[row].size())
            return nullptr;
        return &rows[row][col];
    }
};

Workbook readXlsx(const QString &path)
{
    Workbook wb;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(ReaderScript), path});
    // Waits up to 60 s. On a crash, a non-zero exit or a timeout it records a non-fatal failure
    // and returns an empty workbook, so the caller's size assertions fail next.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reading " << path.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return wb;
    }
    // Output that is not JSON gives a null document and an empty object, and so again an empty
    // workbook.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &s : o.value(QStringLiteral("sheets")).toArray())
        wb.sheets << s.toString();
    for (const QJsonValue &r : o.value(QStringLiteral("rows")).toArray()) {
        QList<Cell> cells;
        for (const QJsonValue &c : r.toArray())
            cells << Cell{c.toArray().at(0).toString(), c.toArray().at(1).toVariant()};
        wb.rows << cells;
    }
    return wb;
}

std::string str(const QString &s)
{
    return s.toStdString();
}

// Runs each test against a dataset joining partners, invoices and document kinds. The opener and
// the message box are replaced by recorders, so no program starts and no dialog waits for a
// person.
class SpreadsheetTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // CompanyName is global and the tests set it to name the sheet, so it is saved here and
        // put back in TearDown.
        savedCompany = CompanyName;
        // Records each path it is asked to open and answers with openerResult, so a test can stand
        // in for a machine without a spreadsheet program. TearDown deletes the recorded files.
        SetSpreadsheetOpener([this](const QString &path) {
            opened << path;
            return openerResult;
        });
        // Information texts go to said and every other kind to warnings. Each one is answered with
        // OK.
        SetMessageAnswerer([this](const ShownMessage &m) {
            (m.type == MsgDlgType::Information ? said : warnings) << m.text;
            return int(mrOk);
        });

        // Apostrophes and Serbian letters test text escaping. Partner 2 has a NULL place and
        // discount, and partner 3 has a large fractional discount.
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, HRabat) VALUES "
                                   "(1, :a, 'Novi Sad', 12.5), (2, :b, NULL, NULL), (3, 'Treći', 'Niš', 1234567.89)"),
                    {{QStringLiteral("a"), QStringLiteral("Đorđe O'Brien čćšžđ")}, {QStringLiteral("b"), QStringLiteral("ČĆŠŽĐ 'navodnici'")}});
        // Partner 1's invoice has a date and a two-line note, partner 2's has neither, and partner
        // 3 gets no invoice.
        conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, DatFakture, Napomena) VALUES "
                                   "(2, 1, 1, :d, :n), (2, 2, 2, NULL, NULL)"),
                    {{QStringLiteral("d"), QDate(2024, 3, 5)}, {QStringLiteral("n"), QStringLiteral("Plaćeno\npo ugovoru")}});
        ds.setConnection(&conn());
        // The LEFT JOINs keep partner 3 with empty invoice columns, so the export has three data
        // rows under the header.
        ds.setCommandText(QStringLiteral("SELECT _Partner.Sifra, _Partner.Naziv, _Partner.Mesto, _Partner.HRabat, "
                                         "_Fakt.DatFakture, _Fakt.Napomena, _VrDok.Ulaz "
                                         "FROM _Partner LEFT JOIN _Fakt ON _Fakt.Partner = _Partner.Sifra "
                                         "LEFT JOIN _VrDok ON _VrDok.Oznaka = _Fakt.Oznaka"));
        ds.setIndexFieldNames(QStringLiteral("Sifra"));
        // Labelled fields are exported under their labels; the others keep their field names, as
        // the expected header shows.
        ds.setFieldLabel(QStringLiteral("Naziv"), QStringLiteral("Naziv partnera"));
        ds.setFieldLabel(QStringLiteral("HRabat"), QStringLiteral("Rabat %"));
    }
    void TearDown() override
    {
        CompanyName = savedCompany;
        // The recorders capture this, which is destroyed after the test, so harmless replacements
        // take their place.
        SetSpreadsheetOpener([](const QString &) { return true; });
        SetMessageAnswerer({});
        for (const QString &p : opened)
            QFile::remove(p);
        EngineTest::TearDown();
    }

    Dataset ds{QStringLiteral("adsIzvoz")};
    QStringList opened, warnings, said;
    bool openerResult = true;
    QString savedCompany;
    // Holds the files written straight by WriteSpreadsheet and the blocking file; QTemporaryDir
    // removes it all when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_P(SpreadsheetTest, ExportWritesTypedCellsUnderDisplayLabels)
{
    CompanyName = QStringLiteral("Moja firma d.o.o.");
    ds.open();
    ExportToSpreadsheet(ds);
    EXPECT_TRUE(warnings.isEmpty()) << str(warnings.join(QLatin1Char('|')));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QLatin1String(".xlsx"))) << str(opened[0]);
    // Opened, and where it is said.
    EXPECT_EQ(said, QStringList{QStringLiteral("Tabela je snimljena u datoteku:\n") + QDir::toNativeSeparators(opened[0])});
    // The dataset's controls must be enabled again once the export returns.
    EXPECT_FALSE(ds.controlsDisabled());

    const Workbook wb = readXlsx(opened[0]);
    EXPECT_EQ(wb.sheets, QStringList{QStringLiteral("Moja firma d.o.o.")});
    // One header row plus the three joined rows.
    ASSERT_EQ(wb.rows.size(), 4);
    QStringList header;
    for (const Cell &c : wb.rows[0]) {
        EXPECT_EQ(str(c.type), "str");
        header << c.value.toString();
    }
    EXPECT_EQ(str(header.join(QLatin1Char('|'))), "Sifra|Naziv partnera|Mesto|Rabat %|DatFakture|Napomena|Ulaz");

    // Row 1: partner 1 with its invoice.
    struct Expect {
        int row, col;
        const char *type;
        QVariant value;
    } cells[] = {
        {1, 0, "int", 1},
        {1, 1, "str", QStringLiteral("Đorđe O'Brien čćšžđ")},
        {1, 2, "str", QStringLiteral("Novi Sad")},
        {1, 3, "float", 12.5},
        {1, 4, "datetime", QStringLiteral("2024-03-05T00:00:00")},
        {1, 5, "str", QStringLiteral("Plaćeno\npo ugovoru")},
        {1, 6, "bool", false},
        {2, 0, "int", 2},
        {2, 1, "str", QStringLiteral("ČĆŠŽĐ 'navodnici'")},
        {2, 2, "NoneType", QVariant()}, // NULL leaves the cell empty
        {2, 3, "NoneType", QVariant()},
        {2, 4, "NoneType", QVariant()},
        {3, 0, "int", 3},
        {3, 3, "float", 1234567.89},
        {3, 5, "NoneType", QVariant()}, // no invoice: the joined columns are empty
    };
    for (const Expect &e : cells) {
        const Cell *c = wb.cell(e.row, e.col);
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_EQ(str(c->type), e.type) << e.row << "," << e.col;
        // Floats are compared with EXPECT_DOUBLE_EQ because 1234567.89 passes through text in the
        // file. NoneType cells are checked by type only; everything else is compared as text, so
        // the date matches its ISO string.
        if (QByteArray(e.type) == "float") {
            EXPECT_DOUBLE_EQ(c->value.toDouble(), e.value.toDouble()) << e.row << "," << e.col;
        } else if (QByteArray(e.type) != "NoneType") {
            EXPECT_EQ(str(c->value.toString()), str(e.value.toString())) << e.row << "," << e.col;
        }
    }
}

TEST_P(SpreadsheetTest, ExportFollowsTheShownOrderAndFilter)
{
    CompanyName = QStringLiteral("Firma");
    ds.open();
    ds.setSort(QStringLiteral("Sifra DESC"));
    // Column 0 of the store is Sifra, so partner 2 is dropped. With the descending sort the
    // expected order is 3, then 1.
    ds.setFilterFunction([](const Dataset &d, int row) { return d.store().integer(row, 0) != 2; });
    ds.setFiltered(true);
    ASSERT_EQ(ds.recordCount(), 2);
    ExportToSpreadsheet(ds);
    ASSERT_EQ(opened.size(), 1);
    const Workbook wb = readXlsx(opened[0]);
    // The header plus the two rows left by the filter.
    ASSERT_EQ(wb.rows.size(), 3);
    EXPECT_EQ(wb.rows[1][0].value.toInt(), 3);
    EXPECT_EQ(wb.rows[2][0].value.toInt(), 1);
}

TEST_P(SpreadsheetTest, EmptyDatasetGivesTheHeaderOnly)
{
    Dataset regions;
    regions.setConnection(&conn());
    regions.setCommandText(QStringLiteral("select * from _Region1"));
    regions.open();
    ASSERT_TRUE(regions.isEmpty());
    const QString path = dir.filePath(QStringLiteral("prazno.xlsx"));
    // WriteSpreadsheet writes to the given path under the given sheet name, with neither the
    // opener nor a message. No rows leave only the two column names.
    WriteSpreadsheet(regions, path, QStringLiteral("Regioni"));
    const Workbook wb = readXlsx(path);
    EXPECT_EQ(wb.sheets, QStringList{QStringLiteral("Regioni")});
    ASSERT_EQ(wb.rows.size(), 1);
    ASSERT_EQ(wb.rows[0].size(), 2);
    EXPECT_EQ(str(wb.rows[0][0].value.toString()), "Sifra");
    EXPECT_EQ(str(wb.rows[0][1].value.toString()), "Naziv");
}

// The expected names show the rules: characters forbidden in sheet names become underscores,
// surrounding spaces and a leading apostrophe go, long names are cut to 31 characters, and a name
// left empty becomes List1.
TEST_P(SpreadsheetTest, SheetIsNamedAfterTheCompanyEvenWhenTheNameIsAwkward)
{
    struct Case {
        QString company;
        const char *sheet;
    } cases[] = {
        {QStringLiteral("Trgovina A/B: Novi Sad [centrala]"), "Trgovina A_B_ Novi Sad _central"},
        {QStringLiteral("Preduzeće za promet robe Đurđević i sinovi d.o.o."), "Preduzeće za promet robe Đurđev"},
        {QStringLiteral("'Navodnik' doo"), "Navodnik' doo"},
        {QStringLiteral("  *?  "), "__"},
        {QString(), "List1"},
        {QStringLiteral("'''"), "List1"},
    };
    for (const Case &c : cases) {
        const QString sheet = SpreadsheetSheetName(c.company);
        EXPECT_EQ(str(sheet), c.sheet) << str(c.company);
        // 31 characters is the longest sheet name the xlsx format allows.
        EXPECT_LE(sheet.size(), 31);
    }
    // Each awkward name still exports.
    ds.open();
    // Each pass clears the lists and deletes its own file, so opened holds only the current path
    // and TearDown has nothing left over.
    for (const Case &c : cases) {
        opened.clear();
        warnings.clear();
        CompanyName = c.company;
        ExportToSpreadsheet(ds);
        EXPECT_TRUE(warnings.isEmpty()) << str(c.company);
        ASSERT_EQ(opened.size(), 1) << str(c.company);
        const Workbook wb = readXlsx(opened[0]);
        EXPECT_EQ(wb.sheets, QStringList{SpreadsheetSheetName(c.company)}) << str(c.company);
        EXPECT_EQ(wb.rows.size(), 4) << str(c.company);
        QFile::remove(opened[0]);
    }
}

TEST_P(SpreadsheetTest, FailuresShowOneWarningAndRaiseNothing)
{
    ds.open();
    CompanyName = QStringLiteral("Firma");

    // No program opens the file: where it is, and that it could not be opened.
    openerResult = false;
    // With the opener failing, the file stays written, and the one warning joins where it is with
    // the note that nothing opened it; said stays empty.
    EXPECT_NO_THROW(ExportToSpreadsheet(ds));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFile::exists(opened[0])) << "the file is there all the same";
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Tabela je snimljena u datoteku:\n") + QDir::toNativeSeparators(opened[0])
                                    + QStringLiteral("\nNa ovom računaru nema programa koji otvara tabele (.xlsx), pa nije otvorena.")});
    EXPECT_TRUE(said.isEmpty());
    EXPECT_FALSE(ds.controlsDisabled());
    openerResult = true;

    // The file cannot be written: the temporary folder is a plain file.
    warnings.clear();
    // The first file is deleted before the list is cleared, because TearDown only removes paths
    // still listed.
    for (const QString &p : opened)
        QFile::remove(p);
    opened.clear();
    const QString blocker = dir.filePath(QStringLiteral("nije-folder"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Qt takes the temporary folder from TMPDIR on Unix. Pointing it at a plain file makes the
    // export's file impossible to create. The variable is restored before any assertion, and unset
    // again if it was empty.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", blocker.toUtf8());
    EXPECT_NO_THROW(ExportToSpreadsheet(ds));
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    // The write failure gives one generic warning, and no file is passed to the opener.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Doslo je do greske!")});
    EXPECT_TRUE(opened.isEmpty()); // nothing half-written is opened
    EXPECT_FALSE(ds.controlsDisabled());

    // The writer underneath raises instead.
    EXPECT_THROW(WriteSpreadsheet(ds, blocker + QStringLiteral("/x.xlsx"), QStringLiteral("List")), DbError);
    EXPECT_THROW(WriteSpreadsheet(ds, dir.filePath(QStringLiteral("los.xlsx")), QStringLiteral("a/b")), DbError);
}

// The processes whose parent is this test program, by their command name.
QStringList ourChildren()
{
    QStringList out;
    const QString me = QString::number(QCoreApplication::applicationPid());
    // Entries without a readable stat file are skipped, such as folders that are not processes or
    // processes that ended meanwhile.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // The command name lies between the first '(' and the last ')', since the name itself may
        // hold spaces or parentheses.
        const int open = int(line.indexOf(QLatin1Char('('))), close = int(line.lastIndexOf(QLatin1Char(')')));
        if (open < 0 || close < open)
            continue;
        // After ") " come the state and then the parent pid, so rest[1] is compared with ours.
        // Each match is returned as "name:state".
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest[1] == me)
            out << line.mid(open + 1, close - open - 1) + QLatin1Char(':') + rest[0];
    }
    return out;
}

void writeScript(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    // Owner-only read, write and execute let the shell run the script when it is found on PATH.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The real opener, the desktop's tools stood in for by scripts found first on the
// PATH: a type with a program is opened by a process started apart from this
// one (never our child, so none is left to be reaped), and a type without one is
// told apart without starting anything.
TEST(DesktopOpener, StartsTheProgramApartOrSaysThereIsNone)
{
#if defined(Q_OS_LINUX)
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("opened"));
    const QString choice = bin.filePath(QStringLiteral("default"));
    writeScript(bin.filePath(QStringLiteral("xdg-mime")),
                QStringLiteral("#!/bin/sh\n[ \"$1 $2\" = \"query default\" ] || exit 2\ncat '%1' 2>/dev/null\nexit 0\n").arg(choice));
    writeScript(bin.filePath(QStringLiteral("xdg-open")),
                QStringLiteral("#!/bin/sh\necho \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\nsleep 2\n").arg(marker));
    const QByteArray savedPath = qgetenv("PATH");
    // Prepended, so these scripts are found before the system's own.
    qputenv("PATH", bin.path().toUtf8() + ':' + savedPath);
    SetSpreadsheetOpener({}); // the program's own
    // Restores PATH and the opener on every exit, including an ASSERT's early return.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", savedPath);
        SetSpreadsheetOpener({});
    });
    const QString file = bin.filePath(QStringLiteral("Izvoz 1.xlsx"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // No program for the type: nothing starts.
    EXPECT_FALSE(OpenSpreadsheet(file));
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker));

    // A program: started with the file, and not as a child of ours.
    {
        QFile f(choice);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("libreoffice-calc.desktop\n");
    }
    EXPECT_TRUE(OpenSpreadsheet(file));
    QElapsedTimer t;
    t.start();
    // The program starts apart from this process, so the marker is polled for up to 10 s in 20 ms
    // steps.
    while (!QFile::exists(marker) && t.elapsed() < 10000)
        QTest::qWait(20);
    QFile m(marker);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly)) << "the program was not started";
    EXPECT_EQ(QString::fromUtf8(m.readAll()).trimmed(), file);
    // It is still running (it sleeps), and it is nobody's child here.
    const QStringList children = ourChildren();
    EXPECT_FALSE(children.join(QLatin1Char(' ')).contains(QLatin1String("xdg-open"))) << children.join(QLatin1Char(' ')).toStdString();
#else
    GTEST_SKIP() << "the desktop's tools are those of Linux desktops";
#endif
}

VENDROLIS_BOTH_ENGINES(SpreadsheetTest);

} // namespace
