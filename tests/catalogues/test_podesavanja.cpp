// The company data screen: one row that can only be edited, and the company name
// that follows what was stored into the worksheet of the next export.
#include "catalogues/f_Podesavanja.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"
#include "framework/SpreadsheetExport.h"
#include "data/Global.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>


namespace {

class Podesavanja : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // What the login reads from the row.
        CompanyName = QStringLiteral("Moja firma d.o.o.");
        // The refused-save test below gets its required-field message by emptying the phone, so
        // the phone (and postal code) are filled here for the row's other saves to go through.
        conn().exec(QStringLiteral("UPDATE _regi SET regTel = '011/222-333', regPTT = '11000'"));
        // The export hands its file to this opener; recording the path and returning true keeps
        // anything from being opened, lets sheetOfNextExport find the workbook and lets TearDown
        // delete it.
        SetSpreadsheetOpener([this](const QString &path) {
            written << path;
            return true;
        });
    }
    void TearDown() override
    {
        // The opener is reset first because the lambda captures this and must not outlive the
        // fixture.
        SetSpreadsheetOpener({});
        for (const QString &f : written)
            QFile::remove(f);
        ScreenTest::TearDown();
    }
    // Changes the company's name in the dialog and leaves it by `button`.
    void editName(TfPodesavanja &form, const QString &name, bool saveIt)
    {
        // The dialog is held by the grid frame and is the one aEdit opens; if the cast fails the
        // helper stops there.
        auto *d = qobject_cast<TfPodesavanjaDijalog *>(form.frmMain->DataDialog.data());
        ASSERT_NE(d, nullptr);
        // The handler exists before aEdit is triggered because the dialog is driven from inside it
        // while it is shown modally.
        OnModal shown([&](QWidget *) {
            QTest::mouseClick(d->dbedtNaziv, Qt::LeftButton);
            clearByKeys(d->dbedtNaziv);
            type(d->dbedtNaziv, name);
            QTest::mouseClick(saveIt ? d->btnOk : d->btnOdustani, Qt::LeftButton);
            // A refused save leaves the dialog open after Ok; cancelling it then lets trigger()
            // return.
            if (d->isVisible())
                QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
        });
        form.aEdit->trigger();
    }
    QString sheetOfNextExport(TfPodesavanja &form)
    {
        // Comparing the count of recorded paths tells whether this export wrote exactly one new
        // workbook.
        const int before = written.size();
        form.aExcelData->trigger();
        if (written.size() != before + 1) {
            ADD_FAILURE() << "no workbook was written";
            return QString();
        }
        // Where it went is said; that is all that is said.
        EXPECT_EQ(messages.last(), QStringLiteral("Tabela je snimljena u datoteku:\n") + written.last());
        if (!messages.isEmpty())
            messages.removeLast();
        // The workbook is read by a separate python3 process using openpyxl, which prints the
        // sheet names as a JSON array; the first name is returned, so the test sees the export's
        // sheet title.
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import json,sys,openpyxl\nprint(json.dumps(openpyxl.load_workbook(sys.argv[1]).sheetnames))"),
                 written.last()});
        // A 60-second timeout or a failing script, such as one without openpyxl, records the
        // script's error output and returns an empty name.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            ADD_FAILURE() << p.readAllStandardError().toStdString();
            return QString();
        }
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toString();
    }
    // _regi holds a single row, so the scalar is that row's company name.
    QString storedName() { return conn().scalar(QStringLiteral("SELECT regName FROM _regi")).toString(); }

    QStringList written;
    HangGuard guard;
};

// What cannot depend on the database: the actions the screen offers.
class PodesavanjaGui : public Podesavanja {};

TEST_P(PodesavanjaGui, RowCanOnlyBeEditedNeverAddedOrDeleted)
{
    TfPodesavanja form;
    showActive(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Podesavanja programa"));
    // Each tool button in the group is checked: those bound to aInsert or aDelete must be hidden
    // and the rest visible, with the button text naming any that fails.
    for (QToolButton *b : form.fcButtonGroup1->findChildren<QToolButton *>()) {
        if (b->defaultAction() == form.aInsert || b->defaultAction() == form.aDelete)
            EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
        else
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
    }
    // The same rule holds in the menu bar: inside each submenu of mmBrowse, the insert and delete
    // actions are hidden.
    for (QAction *m : form.mmBrowse->actions())
        if (m->menu())
            for (QAction *a : m->menu()->actions())
                if (a == form.aInsert || a == form.aDelete) {
                    EXPECT_FALSE(a->isVisible());
                }
    Dataset *ds = form.frmMain->dataset();
    ASSERT_EQ(ds->recordCount(), 1);
    // Ins and Del go to the focused widget, so they only test the grid if it has the focus.
    ASSERT_TRUE(form.frmMain->dbGrid->hasFocus());
    key(Qt::Key_Insert);
    key(Qt::Key_Delete);
    // The short wait gives any dialog or question a chance to appear before the checks.
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Ins opened a dialog";
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(messageTexts(), QStringList()) << "Del asked to delete";
    // The table is counted as well, so a delete that happened without a question would also fail.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _regi")).toInt(), 1);
    form.close();
}

TEST_P(Podesavanja, SavedNameNamesTheNextExportAndACancelChangesNothing)
{
    TfPodesavanja form;
    showActive(&form);
    // Before any edit, the sheet carries the name set in SetUp.
    EXPECT_EQ(sheetOfNextExport(form), QStringLiteral("Moja firma d.o.o."));

    // After a cancelled edit, neither the in-memory CompanyName nor the stored regName may change.
    editName(form, QStringLiteral("Privremeno ime"), false);
    EXPECT_EQ(CompanyName, QStringLiteral("Moja firma d.o.o."));
    EXPECT_EQ(storedName(), QStringLiteral("Moja firma d.o.o."));

    // After a saved edit, the non-ASCII name must reach the table, CompanyName and the next
    // export's sheet title unchanged.
    editName(form, QStringLiteral("Trgovina Đurić i sin"), true);
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(storedName(), QStringLiteral("Trgovina Đurić i sin"));
    EXPECT_EQ(CompanyName, QStringLiteral("Trgovina Đurić i sin"));
    EXPECT_EQ(sheetOfNextExport(form), QStringLiteral("Trgovina Đurić i sin"));
    form.close();
}

TEST_P(Podesavanja, TheCompanyNameFollowsWhatIsStored)
{
    TfPodesavanja form;
    showActive(&form);
    // The phone edit has no member, so it is found by its object name.
    auto *d = qobject_cast<TfPodesavanjaDijalog *>(form.frmMain->DataDialog.data());
    ASSERT_NE(d, nullptr);
    auto *tel = d->findChild<DbEdit *>(QStringLiteral("dbedtregTel"));
    ASSERT_NE(tel, nullptr);

    // A save the dialog refuses (a required field emptied) leaves the name as stored.
    OnModal refused([&](QWidget *) {
        QTest::mouseClick(tel, Qt::LeftButton);
        clearByKeys(tel);
        QTest::mouseClick(d->dbedtNaziv, Qt::LeftButton);
        clearByKeys(d->dbedtNaziv);
        type(d->dbedtNaziv, QStringLiteral("Nova firma"));
        // The empty phone makes the save fail. The dialog stays open and is cancelled, so the
        // typed name must reach neither the table, CompanyName nor the export.
        save(d);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
    });
    form.aEdit->trigger();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Unos vrednosti u polje je obavezno!")});
    EXPECT_EQ(storedName(), QStringLiteral("Moja firma d.o.o."));
    EXPECT_EQ(CompanyName, QStringLiteral("Moja firma d.o.o."));
    EXPECT_EQ(sheetOfNextExport(form), QStringLiteral("Moja firma d.o.o."));

    // A name longer than its column stops at the column's length, and that is what is stored.
    messages.clear();
    // The name is 51 characters long. With a 50-character column, the stored value and CompanyName
    // are its first 50 characters, and no message is shown.
    const QString tooLong = QStringLiteral("Preduzeće za promet robe na veliko i malo Jovanović");
    ASSERT_GT(tooLong.size(), 50);
    editName(form, tooLong, true);
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(storedName(), tooLong.left(50));
    EXPECT_EQ(CompanyName, tooLong.left(50));
    form.close();
}

VENDROLIS_BOTH_ENGINES(Podesavanja);
VENDROLIS_GUI_ONLY(PodesavanjaGui);

} // namespace
