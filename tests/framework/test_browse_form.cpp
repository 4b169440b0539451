// The browse form on real catalogue screens: its actions, the edit dialog it
// opens, deleting, refreshing, column layouts and the chooser (lookup) mode.
#include "framework/Screens.h"
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"
#include "data/Global.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QMenuBar>
#include <QTemporaryDir>


namespace {

class BrowseForm : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        LookUpKeyField.clear();
        LookUpKeyValue = QVariant();
        // Index i picks the name for code i, and the empty first entry only pads index 0. So the
        // codes run 1 Srem, 2 Banat, 3 Bačka, 4 Mačva, 5 Pomoravlje and 6 Šumadija, and the tests
        // below rely on that order.
        for (int i = 1; i <= 6; ++i)
            addRegion(i, QStringList{{}, "Srem", "Banat", "Bačka", "Mačva", "Pomoravlje", "Šumadija"}[i]);
    }
    void addRegion(int code, const QString &name)
    {
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                    {{QStringLiteral("s"), code}, {QStringLiteral("n"), name}});
    }
    // Counts straight in the database, not through a screen's dataset, so a test can compare what
    // was stored with what the grid shows.
    int regionCount() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(); }

    // Opens TfRegion1 as a chooser on `start`; `act` runs while it shows.
    QVariant choose(const QVariant &start, const std::function<void(TcData &)> &act)
    {
        std::unique_ptr<TcMain> made(Screens::create(QStringLiteral("TfRegion1")));
        auto *form = qobject_cast<TcData *>(made.get());
        // LookUpKeyValue works both ways: it names the row the chooser opens on and, as the return
        // below shows, holds the key it hands back. In the cases below, 5 opens on code 5, while
        // null or 99 falls to the first row.
        LookUpKeyField.clear();
        LookUpKeyValue = start;
        // Set before exec, so the form opens as a chooser and not as a plain browse screen.
        form->LookUpMode = true;
        // The OnModal lives until choose returns, so its destructor fails the test if the chooser
        // never came up as the active modal window.
        OnModal shown([&](QWidget *w) {
            EXPECT_EQ(w, form);
            act(*form);
            // Each act is expected to close the chooser itself; rejecting it otherwise lets exec
            // return instead of waiting for the HangGuard.
            if (form->isVisible()) {
                ADD_FAILURE() << "the chooser did not close";
                form->reject();
            }
        });
        // exec runs a nested event loop, and the OnModal timer fires inside it.
        form->exec();
        form->LookUpMode = false;
        // Whatever the chooser wrote into the shared key on closing.
        return LookUpKeyValue;
    }

    // Built with the fixture, so its single-shot timer (15000 ms by default) runs over the whole
    // test and closes any modal window still open.
    HangGuard guard;
};

// What cannot depend on the database: captions, keys, column layouts.
class BrowseFormGui : public BrowseForm {};

TEST_P(BrowseFormGui, ActionsCarryTheirCaptionsHintsAndKeys)
{
    TfRegion1 form;
    // Each row pairs an action with its caption (& marks the mnemonic), its status tip and its
    // shortcut; an empty QKeySequence means no shortcut is expected.
    const struct {
        QAction *a;
        const char *caption;
        const char *hint;
        QKeySequence key;
    } table[] = {
        {form.aExit, "&Izlaz", "Izlaz", {}},
        {form.aFirst, "&Prvi", "Prelazak na prvi zapis", {}},
        {form.aPrior, "Pre&thodni", "Prelazak na prethodni zapis", {}},
        {form.aNext, "Sle&deći", "Prelazak na sledeći slog", {}},
        {form.aLast, "P&oslednji", "Prelazak na poslednji zapis", {}},
        {form.aInsert, "&Unos", "Unos novog podatka", QKeySequence(Qt::Key_Insert)},
        {form.aDelete, "&Brisanje", "Brisanje označenog podatka", QKeySequence(Qt::Key_Delete)},
        {form.aEdit, "&Izmena", "Izmena označenog podatka", {}},
        {form.aPost, "&Snimanje", "Snimanje podataka", {}},
        {form.aCancel, "&Odustajanje", "Odustajanje od započete akcije", {}},
        {form.aRefresh, "&Osvežavanje", "Osvežavanje tabele", QKeySequence(Qt::Key_F5)},
        {form.aHelp, "&Uputstvo", "Uputstvo za rad sa programom", QKeySequence(Qt::Key_F1)},
        {form.aPrint, "&Štampa", "Štampanje", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {form.aFind, "&Pretraga", "Pretraga po tabeli", {}},
        {form.aPrinterSetup, "Podešavanje štampača", "", {}},
        {form.aKal, "&Kalkulator", "", QKeySequence(Qt::Key_F3)},
        {form.aPrekidStampe, "Prekidanje štampe", "", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {form.aPostaviFilter, "Postavi  filter", "Postavi  filter", QKeySequence(Qt::Key_F11)},
        {form.aSkiniFilter, "Skini filter", "Skini filter", QKeySequence(Qt::Key_F12)},
        {form.aExcelData, "Prebaci u E&xcel", "", {}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.a->objectName().toStdString());
        // fromUtf8 because several captions hold non-ASCII letters such as ć and Š.
        EXPECT_EQ(row.a->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.a->statusTip(), QString::fromUtf8(row.hint));
        EXPECT_EQ(row.a->shortcut(), row.key);
    }
    // Without a print job or a printing screen these cannot act.
    EXPECT_FALSE(form.aPrint->isEnabled());
    EXPECT_FALSE(form.aFind->isEnabled());
    EXPECT_FALSE(form.aPrekidStampe->isEnabled());

    // The bar: two rows of six, each button showing its action.
    auto *grid = qobject_cast<QGridLayout *>(form.fcButtonGroup1->layout());
    // Stops here, because the bar is read below by grid position.
    ASSERT_NE(grid, nullptr);
    const QList<QAction *> top{form.aInsert, form.aPrior, form.aLast, form.aDelete, form.aRefresh, form.aExcelData};
    const QList<QAction *> bottom{form.aEdit, form.aNext, form.aFirst, form.aPostaviFilter, form.aKal, form.aExit};
    // Row 0 must hold the top list and row 1 the bottom list. For example, cell (1, 5) must be
    // aExit, which is the button the chooser test clicks as Izlaz.
    for (int c = 0; c < 6; ++c) {
        for (int r = 0; r < 2; ++r) {
            auto *b = qobject_cast<QToolButton *>(grid->itemAtPosition(r, c)->widget());
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->defaultAction(), (r == 0 ? top : bottom)[c]) << "row " << r << " column " << c;
        }
    }
    // The filter button is the one in cell (1, 3), which shows aPostaviFilter.
    EXPECT_EQ(form.filterButton, grid->itemAtPosition(1, 3)->widget());

    QStringList menus;
    for (QAction *m : form.mmBrowse->actions())
        menus << m->text();
    EXPECT_EQ(menus, (QStringList{"&Opcije", "&Urediti", "&Kretanje", "&Pomoć"}));
    QStringList opcije;
    // Items of the first menu (Opcije), with each separator written as "-" so its place is checked
    // too.
    for (QAction *a : form.mmBrowse->actions().first()->menu()->actions())
        opcije << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(opcije, (QStringList{"&Unos", "&Izmena", "-", "&Brisanje", "-", "&Osvežavanje", "&Štampa",
                                   "Podešavanje štampača", "Prebaci u E&xcel", "-", "&Izlaz"}));
}

TEST_P(BrowseForm, EnterAndDoubleClickOpenTheRowForEditing)
{
    // The cursor starts on code 1, and Down moves it to code 2 (Banat). Enter and a double click
    // must both open that row's dialog in edit mode.
    TfRegion1 form;
    showActive(&form);
    Dataset *ds = dmPodaci->adsRegion1;
    // Without focus on the grid the keys below would go nowhere.
    ASSERT_TRUE(form.frmMain->dbGrid->hasFocus());
    key(Qt::Key_Down);
    ASSERT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Banat"));
    int opened = 0;
    // Each OnModal below ends in its own scope, so its destructor checks that the dialog came up
    // before the next way is tried.
    auto check = [&](QWidget *w) {
        ++opened;
        auto *dlg = qobject_cast<TfRegion1Dijalog *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Izmena podataka"));
        EXPECT_EQ(dlg->dbedtNaziv->text(), QStringLiteral("Banat"));
        EXPECT_EQ(ds->state(), DatasetState::Edit);
        dlg->aCancel->trigger();
    };
    {
        OnModal dialog(check);
        key(Qt::Key_Return);
    }
    EXPECT_EQ(opened, 1);
    {
        OnModal dialog(check);
        // Row 1, column 1 is Naziv of the Banat row, the same row Down selected.
        const QRect row = form.frmMain->dbGrid->visualRect(form.frmMain->model()->index(1, 1));
        doubleClick(form.frmMain->dbGrid->viewport(), row.center());
    }
    EXPECT_EQ(opened, 2);
    // Cancel in both dialogs must leave no edit pending.
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    form.close();
}

TEST_P(BrowseForm, InsertWithTheDialogShowingReopensItForANewRow)
{
    TfRegion1 form;
    showActive(&form);
    Dataset *ds = dmPodaci->adsRegion1;
    QStringList titles;
    // Two OnModal objects live at once; the title filters keep each one on its own dialog. This
    // one runs on the insert dialog that Ins opens.
    OnModal insert(
        [&](QWidget *again) {
            titles << again->windowTitle();
            auto *d = qobject_cast<TfRegion1Dijalog *>(again);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(ds->state(), DatasetState::Insert);
            EXPECT_EQ(d->dbedtNaziv->text(), QString());
            EXPECT_TRUE(d->dbedtNaziv->hasFocus());
            type(d->dbedtNaziv, QStringLiteral("Kosovo"));
            d->cbKont->setChecked(false);
            // The dialog supplies a code itself; only the name was typed, and the checks below
            // expect 7, the next code after the six seeded ones.
            d->aSave->trigger();
        },
        [](QWidget *w) { return w->windowTitle() == QStringLiteral("Unos podataka"); });
    OnModal edit(
        [&](QWidget *w) {
            titles << w->windowTitle();
            auto *dlg = qobject_cast<TfRegion1Dijalog *>(w);
            ASSERT_NE(dlg, nullptr);
            type(dlg->dbedtNaziv, QStringLiteral("Izmenjeno"));
            // "Izmenjeno" is typed but not saved when Ins arrives.
            form.aInsert->trigger(); // Ins while the edit dialog shows
            EXPECT_FALSE(dlg->isVisible()) << "the edit dialog closes first";
        },
        [](QWidget *w) { return w->windowTitle() == QStringLiteral("Izmena podataka"); });
    // Opens the edit dialog on the first row, code 1 (Srem).
    form.aEdit->trigger();
    EXPECT_EQ(titles, (QStringList{"Izmena podataka", "Unos podataka"}));
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 7")).toString(), QStringLiteral("Kosovo"));
    // The unsaved "Izmenjeno" must be dropped, not written to code 1.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 1")).toString(), QStringLiteral("Srem"))
        << "the row being edited was not changed";
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    form.close();
}

TEST_P(BrowseForm, DeleteAsksAndNoLeavesTheRow)
{
    TfRegion1 form;
    showActive(&form);
    Dataset *ds = dmPodaci->adsRegion1;
    key(Qt::Key_Down);
    // The fixture gives this reply to the next message box and records the box in messages.
    answerWith(mrNo);
    key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Obrisati podatak !!! "));
    EXPECT_EQ(messages[0].type, MsgDlgType::Confirmation);
    EXPECT_EQ(messages[0].buttons, MsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(regionCount(), 6);
    EXPECT_EQ(ds->recordCount(), 6);
    // After No, the cursor stays on the row it was on.
    EXPECT_EQ(current(ds, QStringLiteral("Sifra")), QStringLiteral("2"));

    answerWith(mrYes);
    key(Qt::Key_Delete);
    EXPECT_EQ(regionCount(), 5);
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 2")).isNull());
    EXPECT_EQ(ds->recordCount(), 5);
    // Panel 1 reads record 2 of 5: the cursor stays at the position of the deleted row.
    EXPECT_EQ(form.frmMain->panelText(1), QStringLiteral("Slog: 2 od 5"));
    form.close();
}

TEST_P(BrowseFormGui, TheDeleteQuestionAnswersWithTheButtonEnterIsPressedOn)
{
    TfRegion1 form;
    ASSERT_TRUE(showActive(&form));
    Dataset *ds = dmPodaci->adsRegion1;
    // An empty answerer lets the real question window show, so keys answer it.
    SetMessageAnswerer({}); // the real question, answered by keys
    const struct {
        const char *what;
        QList<Qt::Key> keys;
        bool deleted;
    } cases[] = {
        {"Tab to Ne, Enter", {Qt::Key_Tab, Qt::Key_Return}, false},
        {"arrow to Ne, Enter", {Qt::Key_Right, Qt::Key_Return}, false},
        {"Esc", {Qt::Key_Escape}, false},
        {"Enter on Da", {Qt::Key_Return}, true},
    };
    // Only the last case deletes, so the expected count falls just once.
    int rows = regionCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The question window took the focus. Each round moves down one more row, so each case
        // acts on a different code.
        form.frmMain->dbGrid->setFocus();
        key(Qt::Key_Down);
        const QString code = current(ds, QStringLiteral("Sifra"));
        QString question;
        {
            OnModal asked([&](QWidget *w) {
                // The cast relies on the filter passed below, which accepts only the TMessageForm
                // window.
                question = static_cast<TMessageForm *>(w)->message->text();
                for (Qt::Key k : c.keys)
                    key(k);
            }, named(QStringLiteral("TMessageForm")));
            // Delete opens the question; the OnModal scope closes right after, so a question that
            // never showed fails the case.
            key(Qt::Key_Delete);
        }
        // Gives the form its keys back for the next round.
        activate(&form);
        EXPECT_EQ(question, QStringLiteral("Obrisati podatak !!! "));
        if (c.deleted)
            --rows;
        EXPECT_EQ(regionCount(), rows);
        EXPECT_EQ(ds->recordCount(), rows);
        // Looks the code up in the database, so the checks hold whichever row the grid is on.
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1 WHERE Sifra = :s"), {{QStringLiteral("s"), code}}).toInt(),
                  c.deleted ? 0 : 1);
    }
    form.close();
}

TEST_P(BrowseFormGui, DeleteInAnEmptyGridSaysSoWithoutAsking)
{
    // Nothing is seeded into the second-level table, so the grid is empty.
    TfRegion2 form; // no regions of the second level
    ASSERT_TRUE(showActive(&form));
    ASSERT_TRUE(form.frmMain->dataset()->isEmpty());
    key(Qt::Key_Delete);
    // Exactly one message, with only OK: no confirmation is asked first.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Nema podataka za brisanje"));
    EXPECT_EQ(messages[0].buttons, MsgDlgButtons(mbOK));
    form.close();
}

TEST_P(BrowseForm, ADeleteTheDatabaseRefusesIsReportedAndTheRowStays)
{
    // An article whose Posao is 1 is added first, and the test then expects deleting the one
    // _Poslovi row to be refused.
    conn().exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv, Posao) VALUES (1, 'Brašno', 1)"));
    TfPoslovi form;
    showActive(&form);
    Dataset *ds = dmPodaci->adsPoslovi;
    ASSERT_EQ(ds->recordCount(), 1);
    answerWith(mrYes);
    key(Qt::Key_Delete);
    // Message 0 is the confirmation answered Yes; message 1 is the refusal.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("Ne mozete obrisati ovaj podatak"))) << messages[1].text.toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Poslovi")).toInt(), 1);
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Veleprodaja"));
    form.close();
}

TEST_P(BrowseForm, RefreshKeepsTheRowAndTheFilter)
{
    TfRegion1 form;
    showActive(&form);
    Dataset *ds = dmPodaci->adsRegion1;
    TfrmGrid *f = form.frmMain;
    // After this click, the text typed below is matched on Naziv, as panel 4 later shows with
    // Naziv LIKE 'ba%'.
    clickTitle(f, QStringLiteral("Naziv"));
    // This click turns the filter on; the same button at the second click turns it off.
    QTest::mouseClick(form.filterButton, Qt::LeftButton);
    QTest::mouseClick(f->edPretraga, Qt::LeftButton);
    type(f->edPretraga, QStringLiteral("ba"));
    ASSERT_EQ(columnValues(ds, QStringLiteral("Naziv")), (QStringList{"Banat", "Bačka"}));
    // Code 3 is Bačka, one of the two rows the filter lets through.
    ASSERT_TRUE(ds->locate(QStringLiteral("Sifra"), 3));

    // Baranja starts with "ba" and must appear after refresh; Zlatibor must not.
    addRegion(7, QStringLiteral("Baranja"));
    addRegion(8, QStringLiteral("Zlatibor"));
    f->dbGrid->setFocus();
    key(Qt::Key_F5);
    EXPECT_EQ(f->panelText(4), QStringLiteral("Naziv LIKE 'ba%'"));
    EXPECT_TRUE(ds->isFiltered());
    QStringList names = columnValues(ds, QStringLiteral("Naziv"));
    // Sorted, so the check does not depend on the grid's order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Banat", "Baranja", "Bačka"}));
    EXPECT_EQ(current(ds, QStringLiteral("Sifra")), QStringLiteral("3"));
    // The record number counts within the three filtered rows.
    EXPECT_EQ(f->panelText(1), QStringLiteral("Slog: %1 od 3").arg(ds->recNo()));

    // Without a filter the new rows show and the place is kept.
    QTest::mouseClick(form.filterButton, Qt::LeftButton); // "Skini filter"
    ASSERT_FALSE(ds->isFiltered());
    // "Aaa" would come first by name, yet the cursor must stay on code 3.
    addRegion(9, QStringLiteral("Aaa"));
    key(Qt::Key_F5);
    EXPECT_EQ(ds->recordCount(), 9);
    EXPECT_EQ(current(ds, QStringLiteral("Sifra")), QStringLiteral("3"));
    EXPECT_EQ(messageTexts(), QStringList());
    form.close();
}

TEST_P(BrowseFormGui, ColumnLayoutIsSavedOnCloseAndLoadedNextTime)
{
    const QString file = AppFolder + QStringLiteral("Tabele/fRegion1_frmMain");
    // A fresh folder is required, so the test proves that closing creates it.
    ASSERT_FALSE(QDir(AppFolder + QStringLiteral("Tabele")).exists());
    {
        TfRegion1 form;
        showActive(&form);
        QHeaderView *h = form.frmMain->dbGrid->horizontalHeader();
        // Section 1 is Naziv; moving it to visual position 0 puts it before Šifra.
        h->resizeSection(1, 222);
        h->moveSection(1, 0); // Naziv before Šifra
        form.close();
    }
    ASSERT_TRUE(QFile::exists(file)) << "the folder is created and the layout written";
    {
        TfRegion1 form;
        showActive(&form);
        QHeaderView *h = form.frmMain->dbGrid->horizontalHeader();
        EXPECT_EQ(h->sectionSize(1), 222);
        // logicalIndex(0) == 1 means the loaded layout put Naziv first.
        EXPECT_EQ(h->logicalIndex(0), 1) << "Naziv comes first again";
        form.close();
    }
}

TEST_P(BrowseFormGui, ADamagedLayoutFileIsIgnored)
{
    TfRegion1 designed;
    // The width the form has when no layout file is read, used as the expected value for every
    // damaged file.
    const int designedWidth = designed.frmMain->dbGrid->horizontalHeader()->sectionSize(1);
    const QString file = AppFolder + QStringLiteral("Tabele/fRegion1_frmMain");
    // An unreadable file, a non-numeric count, and a bad width with an unknown field. The explicit
    // length 24 keeps the bytes after the embedded zero.
    const QByteArray damaged[] = {
        QByteArray("\x01\xff\xfe garbage \x00\x02 [[[", 24),
        "[Kolone]\nBroj=dva\n",
        "[Kolone]\nBroj=2\n[Kolona0]\nPolje=Naziv\nSirina=široko\n[Kolona1]\nPolje=Nepostojece\nSirina=40\n",
    };
    for (const QByteArray &content : damaged) {
        // The file is rewritten every round, because closing the form writes its layout back to
        // the same path.
        QDir().mkpath(AppFolder + QStringLiteral("Tabele"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        // Built after the file is written, so it reads the damaged layout. It must fall back to
        // the designed columns, load its six rows and show no message.
        TfRegion1 form;
        showActive(&form);
        QHeaderView *h = form.frmMain->dbGrid->horizontalHeader();
        EXPECT_EQ(h->sectionSize(1), designedWidth);
        EXPECT_EQ(h->count(), 2);
        EXPECT_FALSE(h->isSectionHidden(0));
        EXPECT_FALSE(h->isSectionHidden(1));
        EXPECT_EQ(dmPodaci->adsRegion1->recordCount(), 6);
        EXPECT_EQ(messageTexts(), QStringList());
        form.close();
    }
}

TEST_P(BrowseForm, ChooserOpensOnTheKeyOrOnTheFirstRow)
{
    Dataset *ds = dmPodaci->adsRegion1;
    const struct {
        QVariant start;
        const char *expected;
    } cases[] = {{5, "5"}, {QVariant(), "1"}, {99, "1"}, {QStringLiteral("5"), "5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start.toString().toStdString());
        QString at;
        const QVariant back = choose(c.start, [&](TcData &form) {
            at = current(ds, QStringLiteral("Sifra"));
            // Codes 1 to 6 sit in order, so the record number equals the expected code.
            EXPECT_EQ(form.frmMain->panelText(1), QStringLiteral("Slog: %1 od 6").arg(QLatin1String(c.expected)));
            form.aExit->trigger();
        });
        EXPECT_EQ(at, QLatin1String(c.expected));
        EXPECT_EQ(back.toString(), QLatin1String(c.expected));
    }
}

TEST_P(BrowseForm, EveryWayOfClosingTheChooserHandsBackTheCurrentKey)
{
    const struct {
        const char *how;
        std::function<void(TcData &)> close;
    } ways[] = {
        {"Izlaz", [](TcData &f) { QTest::mouseClick(qobject_cast<QToolButton *>(
                                                        qobject_cast<QGridLayout *>(f.fcButtonGroup1->layout())->itemAtPosition(1, 5)->widget()),
                                                    Qt::LeftButton); }},
        {"Enter", [](TcData &) { key(Qt::Key_Return); }},
        {"double click",
         [](TcData &f) {
             // Row 3 is code 4, the row the two Down keys reach, so the double click chooses the
             // row already current.
             const QRect r = f.frmMain->dbGrid->visualRect(f.frmMain->model()->index(3, 1));
             doubleClick(f.frmMain->dbGrid->viewport(), r.center());
         }},
        {"Esc", [](TcData &) { key(Qt::Key_Escape); }},
        {"close box", [](TcData &f) { f.close(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        // Starts on code 2; two Down keys reach code 4, and every way of closing, Esc and the
        // close box included, must hand back 4.
        const QVariant back = choose(2, [&](TcData &form) {
            ASSERT_TRUE(form.frmMain->dbGrid->hasFocus());
            key(Qt::Key_Down);
            key(Qt::Key_Down); // on 4
            w.close(form);
        });
        EXPECT_EQ(back.toInt(), 4);
    }
    EXPECT_EQ(messageTexts(), QStringList());
}

TEST_P(BrowseForm, ChooserSortedByNameHandsBackTheRowAndRestoresTheOrder)
{
    Dataset *ds = dmPodaci->adsRegion1;
    QString chosen;
    const QVariant back = choose(QVariant(), [&](TcData &form) {
        // One click on the title sorts by Naziv descending, as the next line asserts.
        clickTitle(form.frmMain, QStringLiteral("Naziv"));
        ASSERT_EQ(ds->sort(), QStringLiteral("Naziv DESC"));
        form.frmMain->dbGrid->setFocus();
        // Ctrl+Home goes to the first row, so one Down reaches the second name.
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Down); // second by name, descending
        chosen = current(ds, QStringLiteral("Sifra"));
        key(Qt::Key_Escape);
    });
    EXPECT_EQ(chosen, QStringLiteral("1")) << "Šumadija, Srem, ...";
    EXPECT_EQ(back.toString(), chosen);
    // After the chooser closes, the shared dataset must be back to code order with no filter, so
    // other screens using it see it as before.
    EXPECT_EQ(ds->indexFieldNames(), QStringLiteral("Sifra"));
    EXPECT_EQ(columnValues(ds, QStringLiteral("Sifra")), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_FALSE(ds->isFiltered());
}

TEST_P(BrowseForm, ACatalogueOpenedAgainReadsItsDataAfresh)
{
    for (int round = 0; round < 2; ++round) {
        // A new form each round; the count it shows must include the row added after the previous
        // round.
        std::unique_ptr<TcMain> made(Screens::create(QStringLiteral("TfRegion1")));
        auto *form = qobject_cast<TcData *>(made.get());
        ASSERT_NE(form, nullptr);
        int seen = -1;
        OnModal shown([&](QWidget *) {
            seen = form->frmMain->dataset()->recordCount();
            form->aExit->trigger();
        });
        form->exec();
        // Round 0 sees the six seeded rows, then code 7 is added; round 1 must see seven.
        EXPECT_EQ(seen, 6 + round);
        addRegion(7 + round, QStringLiteral("Novi %1").arg(round));
    }
}

VENDROLIS_BOTH_ENGINES(BrowseForm);
VENDROLIS_GUI_ONLY(BrowseFormGui);

} // namespace
