// The grid's model under Qt's model checker while its dataset opens, sorts,
// filters, inserts, edits, deletes, requeries and closes.
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "framework/DatasetModel.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>


namespace {

// Every complaint of the model checker, collected while it lives.
QStringList *complaints = nullptr;
// Kept so messages that are not complaints still reach the earlier handler, and so TearDown can
// put it back.
QtMessageHandler previousHandler = nullptr;

// In Warning mode the model tester reports a failed check as a warning whose text contains FAIL.
// Only those are collected, and only while complaints points at a list.
void collect(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (complaints && type != QtDebugMsg && msg.contains(QLatin1String("FAIL")))
        complaints->append(msg);
    else if (previousHandler)
        previousHandler(type, ctx, msg);
}

class ModelCheck : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // seen is a fixture member, so the pointer is valid until TearDown clears it.
        complaints = &seen;
        previousHandler = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        complaints = nullptr;
        ScreenTest::TearDown();
    }
    // What the model shows agrees with the dataset, cell by cell.
    void agrees(const DatasetModel &m, const Dataset &ds, const char *step)
    {
        SCOPED_TRACE(step);
        // A closed dataset counts as zero rows, and then no field index is looked up.
        const int rows = ds.isActive() ? ds.recordCount() : 0;
        ASSERT_EQ(m.rowCount(), rows);
        const int naziv = ds.isActive() ? ds.fieldIndex(QStringLiteral("Naziv")) : -1;
        // Column 1 of the model must show the dataset's display text of Naziv for the same row.
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(m.data(m.index(r, 1), Qt::DisplayRole).toString(), ds.displayTextAt(r, naziv)) << "row " << r;
        // Checked after every step, so the trace names the step that upset the model.
        EXPECT_EQ(seen, QStringList());
    }
    QStringList seen;
};

TEST_P(ModelCheck, TheGridModelStaysConsistentThroughEveryDatasetChange)
{
    // Code i gets the name "Region 9-i", so sorting by Naziv reverses the code order. Descending,
    // the first row is therefore Region 8 (code 1).
    for (int i = 1; i <= 8; ++i)
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                    {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Region %1").arg(9 - i)}});
    Dataset *ds = dmPodaci->adsRegion1;
    DatasetModel model;
    // Warning mode sends failures through the handler above instead of stopping the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataset(ds);
    model.setColumns({GridColumn{QStringLiteral("Sifra"), QString()}, GridColumn{QStringLiteral("Naziv"), QString()}});
    agrees(model, *ds, "closed");

    ds->open();
    agrees(model, *ds, "opened");
    ds->setSort(QStringLiteral("Naziv DESC"));
    agrees(model, *ds, "sorted");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("Region 8"));

    // Of the eight names, only "Region 1" (code 8) matches, which gives the one row checked below.
    ds->setFilterConditions({{QStringLiteral("Naziv"), FilterCondition::Like, QStringLiteral("Region 1"), false}});
    ds->setFiltered(true);
    agrees(model, *ds, "filtered");
    EXPECT_EQ(model.rowCount(), 1);
    ds->setFiltered(false);
    agrees(model, *ds, "unfiltered");

    // Checked while the new row is still pending, as well as after post.
    ds->append();
    ds->fieldByName(QStringLiteral("Sifra")).setValue(9);
    ds->fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Novi"));
    agrees(model, *ds, "appending");
    ds->post();
    agrees(model, *ds, "inserted");
    EXPECT_EQ(model.rowCount(), 9);

    ASSERT_TRUE(ds->locate(QStringLiteral("Sifra"), 3));
    ds->edit();
    ds->fieldByName(QStringLiteral("Naziv")).setValue(QStringLiteral("Izmenjen"));
    ds->post();
    agrees(model, *ds, "edited");

    // Deletes the current row, code 3, just edited: 9 rows become 8.
    ds->deleteRecord();
    agrees(model, *ds, "deleted");
    EXPECT_EQ(model.rowCount(), 8);

    // Written outside the dataset, so only requery brings it in.
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (20, 'Spolja')"));
    ds->requery();
    agrees(model, *ds, "requeried");
    EXPECT_EQ(model.rowCount(), 9);

    ds->close();
    agrees(model, *ds, "closed again");
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_P(ModelCheck, AScreensModelStaysConsistentWhileUsed)
{
    for (int i = 1; i <= 5; ++i)
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                    {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Okrug %1").arg(i)}});
    TfRegion1 form;
    // Attached before the form shows, so the checker also watches the opening done at show.
    QAbstractItemModelTester tester(form.frmMain->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    showActive(&form);
    Dataset *ds = dmPodaci->adsRegion1;
    agrees(*form.frmMain->model(), *ds, "shown");
    clickTitle(form.frmMain, QStringLiteral("Naziv"));
    clickTitle(form.frmMain, QStringLiteral("Sifra"), Qt::ShiftModifier);
    agrees(*form.frmMain->model(), *ds, "sorted by titles");
    QTest::mouseClick(form.filterButton, Qt::LeftButton);
    QTest::mouseClick(form.frmMain->edPretraga, Qt::LeftButton);
    // Lower-case text that must match only "Okrug 3", giving one row.
    type(form.frmMain->edPretraga, QStringLiteral("okrug 3"));
    agrees(*form.frmMain->model(), *ds, "filtered by typing");
    EXPECT_EQ(form.frmMain->model()->rowCount(), 1);
    answerWith(mrYes);
    form.frmMain->dbGrid->setFocus();
    key(Qt::Key_Delete);
    agrees(*form.frmMain->model(), *ds, "deleted");
    EXPECT_EQ(form.frmMain->model()->rowCount(), 0);
    form.frmMain->dbGrid->setFocus();
    // F11, the shortcut of aPostaviFilter, here takes the filter off; the four remaining rows
    // show.
    key(Qt::Key_F11);
    agrees(*form.frmMain->model(), *ds, "filter removed");
    EXPECT_EQ(form.frmMain->model()->rowCount(), 4);
    form.close();
    // The model must still agree with the dataset after the form closes.
    agrees(*form.frmMain->model(), *ds, "closed");
}

VENDROLIS_BOTH_ENGINES(ModelCheck);

} // namespace
