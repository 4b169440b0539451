// The report's workbook, read back with a real .xlsx reader (openpyxl): shown
// columns in their order, group rows heading their rows as outline levels, typed
// cells in the grid's formats, the footer last; and what a failure says.
#include "ReportFixture.h"

#include "framework/SpreadsheetExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Python program run with python3 -c, with the workbook path as argv[1]. It prints one JSON
// object: the sheet names, the first sheet's summaryBelow outline setting, and for each row its
// outline level and its cells as [type name, value, number format]. Dates become ISO text so
// json.dumps can write them. The type name is taken from the value before that conversion, so a
// date cell still reports "datetime".
const char *ReaderScript = R"PY(
import json, sys, datetime
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb[wb.sheetnames[0]]
out = {"sheets": wb.sheetnames, "summaryBelow": ws.sheet_properties.outlinePr.summaryBelow, "rows": []}
for row in ws.iter_rows():
    r = row[0].row
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, (datetime.datetime, datetime.date)):
            v = v.isoformat()
        cells.append([type(c.value).__name__, v, c.number_format])
    out["rows"].append({"level": ws.row_dimensions[r].outline_level, "cells": cells})
print(json.dumps(out, ensure_ascii=False))
)PY";

// One cell as the script reports it. type is the Python type name, such as "int", "float" or
// "datetime", and format is openpyxl's number_format.
struct Cell {
    QString type, format;
    QVariant value;
};
// level is the row's outline level; rows outside any outline read as 0.
struct Row {
    int level = 0;
    QList<Cell> cells;
};
// summaryBelow starts true, which is also what readXlsx assumes when the key is absent.
struct Sheet {
    QStringList sheets;
    bool summaryBelow = true;
    QList<Row> rows;
};

// Runs the reader script and parses what it prints. On failure it records a non-fatal test failure
// with the script's stderr and returns an empty Sheet, so the callers' size checks then fail
// instead of indexing into nothing.
Sheet readXlsx(const QString &path)
{
    Sheet s;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(ReaderScript), path});
    // waitForFinished also returns false when python3 cannot be started, so a missing interpreter
    // lands here too; the limit is 120 seconds.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reading " << path.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return s;
    }
    // Output that is not valid JSON gives an empty object, so sheets and rows stay empty.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &v : o.value(QStringLiteral("sheets")).toArray())
        s.sheets << v.toString();
    s.summaryBelow = o.value(QStringLiteral("summaryBelow")).toBool(true);
    for (const QJsonValue &r : o.value(QStringLiteral("rows")).toArray()) {
        Row row;
        row.level = r.toObject().value(QStringLiteral("level")).toInt();
        for (const QJsonValue &c : r.toObject().value(QStringLiteral("cells")).toArray())
            row.cells << Cell{c.toArray().at(0).toString(), c.toArray().at(2).toString(), c.toArray().at(1).toVariant()};
        s.rows << row;
    }
    return s;
}

std::string str(const QString &s)
{
    return s.toStdString();
}

// Swaps the spreadsheet opener and the save dialog for lambdas that record each call and return
// values the test controls, so exports run without a dialog or another program.
class ReportExportTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp so that it is already in effect while the base prepares the
        // session.
        demo = true;
        ScreenTest::SetUp();
        // With no session from the base, nothing here is installed and the test body is skipped or
        // stopped by the failure.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Records every path handed to the opener; openerResult lets a test act as if no program
        // could open it.
        SetSpreadsheetOpener([this](const QString &path) {
            opened << path;
            return openerResult;
        });
        // Returns chosen as the user's answer; the cancelled export clears chosen, and then
        // nothing is written or opened.
        SetReportSaveDialog([this](QWidget *, const QString &suggested) {
            suggestions << suggested;
            return chosen;
        });
        // The lambdas read chosen through this at call time, so setting it after they are
        // installed still takes effect.
        chosen = dir.filePath(QStringLiteral("izvestaj.xlsx"));
    }
    void TearDown() override
    {
        // The report goes first, while the session and hooks it may use are still in place.
        report.reset();
        // Puts back an opener that accepts without recording, and clears the dialog hook, so later
        // suites see neither test's lists.
        SetSpreadsheetOpener([](const QString &) { return true; });
        SetReportSaveDialog({});
        ScreenTest::TearDown();
    }
    int col(const char *f) { return report->cxGrid1->columnOfField(QString::fromLatin1(f)); }

    std::unique_ptr<TestReport> report;
    QTemporaryDir dir;
    QString chosen;
    QStringList opened, suggestions;
    bool openerResult = true;
};

// Export of a report with a hidden column, a moved column, one group level and a sort, read back
// cell by cell.
TEST_P(ReportExportTest, GroupedReportBecomesAnOutlinedSheetWithTypedCellsAndTheFooterLast)
{
    report = std::make_unique<TestReport>();
    ASSERT_TRUE(showActive(report.get()));
    ReportGrid *g = report->cxGrid1;
    ReportModel *m = g->model();
    // Hiding Mesto and moving Cena to the front checks that the sheet follows what is shown, in
    // the order shown.
    g->setColumnVisible(col("Mesto"), false);
    g->header()->moveSection(g->header()->visualIndex(col("Cena")), 0);
    g->groupBy(col("NazivPartnera"));
    // false means ascending here, so group members run by invoice number.
    g->setSortOrder({{col("BrojFakture"), false}});
    // Opened or closed on screen, every group goes into the sheet.
    g->view()->expand(m->index(0, 0));

    report->aExcel->trigger();
    ASSERT_EQ(opened, QStringList{chosen});
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Tabela je snimljena u datoteku:\n") + chosen});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].type, MsgDlgType::Information);
    ASSERT_EQ(suggestions.size(), 1);
    // The suggested file name is the form's object name with .xlsx.
    EXPECT_TRUE(suggestions[0].endsWith(QLatin1String("fTestIzvestaj.xlsx")));

    const Sheet s = readXlsx(chosen);
    EXPECT_EQ(s.sheets, QStringList{QStringLiteral("Test izveštaj")});
    EXPECT_FALSE(s.summaryBelow); // a group's row stands above its rows
    const QList<int> cols = g->shownColumns();
    // 9 declared columns, less the hidden Mesto and the grouped partner, leaves 7.
    ASSERT_EQ(cols.size(), 7); // without the hidden place and the grouped partner
    ASSERT_FALSE(s.rows.isEmpty());
    QStringList header;
    for (const Cell &c : s.rows[0].cells)
        header << c.value.toString();
    // The duplicated caption appears twice, once for Rabat and once for HRabat.
    EXPECT_EQ(str(header.join(QLatin1Char('|'))), "Cena|Dat. fakture|Broj fakture|Naziv artikla|Količina|Rabat vr.|Rabat vr.");

    const int groups = m->rowCount();
    // One header row, one row per group, every detail row, including those of closed groups, and
    // one footer. Example: 5 groups over 30 items gives 1 + 5 + 30 + 1 = 37 rows.
    ASSERT_EQ(s.rows.size(), 1 + groups + m->detailCount() + 1);
    // A field's position in shownColumns is its column in the sheet, since the sheet follows that
    // list.
    const int ci = int(cols.indexOf(col("Cena"))), di = int(cols.indexOf(col("DatFakture"))), bi = int(cols.indexOf(col("BrojFakture"))),
              ki = int(cols.indexOf(col("Kolicina"))), ri = int(cols.indexOf(col("Rabat"))), hi = int(cols.indexOf(col("HRabat")));
    // at walks the sheet rows in step with the model; 1 skips the header.
    int at = 1;
    for (int gr = 0; gr < groups; ++gr) {
        const QModelIndex gi = m->index(gr, 0);
        const Row &head = s.rows[at++];
        SCOPED_TRACE(str(m->groupText(gi)));
        EXPECT_EQ(head.level, 0);
        EXPECT_EQ(head.cells[0].value.toString(), m->groupText(gi));
        ASSERT_GT(head.cells.size(), ri);
        // openpyxl reads a whole-number value as int and others as float, so either type passes.
        EXPECT_TRUE(head.cells[ki].type == QStringLiteral("float") || head.cells[ki].type == QStringLiteral("int"));
        // Both sides are taken to two decimals, so the float read from the sheet is compared as a
        // Decimal, not with floating equality.
        EXPECT_EQ(Decimal::fromDouble(head.cells[ki].value.toDouble(), 2), m->groupSum(gi, col("Kolicina"))->rescaled(2));
        EXPECT_EQ(Decimal::fromDouble(head.cells[ri].value.toDouble(), 2), m->groupSum(gi, col("Rabat"))->rescaled(2));
        for (int k = 0; k < m->rowCount(gi); ++k) {
            const Row &r = s.rows[at++];
            // The child index maps to a view row, and the view row maps to a storage row, to reach
            // the stored value behind it.
            const int vr = m->viewRowOf(m->index(k, 0, gi));
            EXPECT_EQ(r.level, 1);
            const RowStore &st = report->ads.store();
            const int sr = report->ads.storageRow(vr);
            EXPECT_EQ(r.cells[bi].value.toInt(), st.integer(sr, report->ads.fieldIndex(QStringLiteral("BrojFakture"))));
            EXPECT_EQ(Decimal::fromDouble(r.cells[ki].value.toDouble(), 2), st.decimal(sr, report->ads.fieldIndex(QStringLiteral("Kolicina"))));
            EXPECT_EQ(Decimal::fromDouble(r.cells[ci].value.toDouble(), 2), st.decimal(sr, report->ads.fieldIndex(QStringLiteral("Cena"))));
            if (gr == 0 && k == 0) {
                EXPECT_EQ(r.cells[ki].format, QStringLiteral("#,##0.00;-#,##0.00"));
                EXPECT_EQ(r.cells[hi].format, QStringLiteral("General")); // shown as it is
                EXPECT_EQ(r.cells[di].type, QStringLiteral("datetime"));
                EXPECT_EQ(r.cells[di].format, QStringLiteral("dd.mm.yyyy"));
                // The date cell's ISO text is "YYYY-MM-DDTHH:MM:SS", so its first 10 characters
                // are the date part.
                EXPECT_EQ(r.cells[di].value.toString().left(10),
                          st.date(sr, report->ads.fieldIndex(QStringLiteral("DatFakture"))).toString(Qt::ISODate));
                EXPECT_EQ(r.cells[bi].type, QStringLiteral("int"));
            }
        }
    }
    // After the loop, at stands just past the last detail row, which is the footer.
    const Row &footer = s.rows[at];
    EXPECT_EQ(footer.level, 0);
    EXPECT_EQ(Decimal::fromDouble(footer.cells[ki].value.toDouble(), 2), m->sum(col("Kolicina"))->rescaled(2));
    EXPECT_EQ(Decimal::fromDouble(footer.cells[ri].value.toDouble(), 2), m->sum(col("Rabat"))->rescaled(2));
}

TEST_P(ReportExportTest, UngroupedEmptyAndCancelledExports)
{
    report = std::make_unique<TestReport>();
    ASSERT_TRUE(showActive(report.get()));
    // Cancelled: nothing written, nothing opened.
    chosen.clear();
    report->aExcel->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // Without groups every row is at the first level.
    chosen = dir.filePath(QStringLiteral("ravno.xlsx"));
    report->aExcel->trigger();
    Sheet s = readXlsx(chosen);
    // No groups: the header, one row per record and the footer.
    ASSERT_EQ(s.rows.size(), 1 + report->ads.recordCount() + 1);
    for (const Row &r : s.rows)
        EXPECT_EQ(r.level, 0);

    // An empty report: the captions and a footer of zeros.
    report->ads.setFilterConditions({{QStringLiteral("Mesto"), FilterCondition::Equals, QStringLiteral("nema"), false}});
    report->ads.setFiltered(true);
    chosen = dir.filePath(QStringLiteral("prazno.xlsx"));
    report->aExcel->trigger();
    s = readXlsx(chosen);
    // Only the captions row and the footer remain.
    ASSERT_EQ(s.rows.size(), 2);
    const int ki = int(report->cxGrid1->shownColumns().indexOf(col("Kolicina")));
    EXPECT_EQ(s.rows[1].cells[ki].value.toDouble(), 0.0);
}

TEST_P(ReportExportTest, FailuresSayWhatHappenedAndAdviseClosingTheSpreadsheet)
{
    report = std::make_unique<TestReport>();
    ASSERT_TRUE(showActive(report.get()));
    // Suffix of every write-failure message, after the prefix and the reason.
    const QString advice = QStringLiteral("\n Ukoliko je Excel otvoren, molim vas, zatvorite ga i pokušajte ponovo");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool opens;
    } cases[] = {
        {"a folder that does not exist", [this] { chosen = dir.filePath(QStringLiteral("nema/izvestaj.xlsx")); }, false},
        {"a file that is a folder", [this] {
             chosen = dir.filePath(QStringLiteral("folder.xlsx"));
             // A folder under the file's name makes writing the file itself fail.
             QDir().mkpath(chosen);
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages and the opener's list are cleared each round, so each case is judged alone.
        messages.clear();
        opened.clear();
        c.arrange();
        report->aExcel->trigger();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
        const QString text = messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Došlo je do greške: "))) << str(text);
        EXPECT_TRUE(text.endsWith(advice)) << str(text);
        // The reason is there between the two.
        EXPECT_GT(text.size(), QStringLiteral("Došlo je do greške: ").size() + advice.size());
        EXPECT_EQ(opened.isEmpty(), !c.opens);
        EXPECT_TRUE(report->isVisible()); // the report stays as it was
    }
    // No program opens it: the file is written, and the message says where and why
    // it is not open (no advice about a spreadsheet program that is not there).
    messages.clear();
    opened.clear();
    chosen = dir.filePath(QStringLiteral("dobro.xlsx"));
    // The opener now reports failure, so the file is written but the message explains why it was
    // not opened.
    openerResult = false;
    report->aExcel->trigger();
    EXPECT_EQ(opened, QStringList{chosen});
    EXPECT_TRUE(QFile::exists(chosen));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
    EXPECT_EQ(messages[0].text, QStringLiteral("Tabela je snimljena u datoteku:\n") + chosen
                                    + QStringLiteral("\nNa ovom računaru nema programa koji otvara tabele (.xlsx), pa nije otvorena."));
}

} // namespace

// These GUI tests are instantiated for the SQLite engine alone.
VENDROLIS_ONE_ENGINE(ReportExportTest);
