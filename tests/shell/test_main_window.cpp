// The main window after a real login on the embedded engine, its exit question,
// and the hubs it opens.
#include "data/DataModules.h"
#include "data/DatabaseSetup.h"
#include "login/f_Login.h"
#include "login/f_SerVer.h"
#include "data/IniFile.h"
#include "data/Messages.h"
#include "common/UiHelpers.h"
#include "shell/f_Katalozi.h"
#include "shell/f_Main.h"
#include "shell/f_UI.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <memory>

namespace {

const QString kAdmin = QStringLiteral("Provider=QSQLITE;Persist Security Info=False;Data Source=(lokalni)");

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the Firma database on the embedded engine, then writes the SQL_SERVER settings;
        // the server, database and user written here are the texts the first test expects in the
        // status bar panels, and Poslovi is the text after "Vendrolis - " in the window title.
        DatabaseSetup::create(QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=(lokalni)"), {});
        IniFile s(SettingsFile());
        const QString sec = QStringLiteral("SQL_SERVER");
        s.setValue(sec, QStringLiteral("SERVER"), QStringLiteral("(lokalni)"));
        s.setValue(sec, QStringLiteral("BAZA"), QStringLiteral("Firma"));
        s.setValue(sec, QStringLiteral("KORISNIK"), QStringLiteral("ana"));
        s.setValue(sec, QStringLiteral("LOG"), QStringLiteral("SQL"));
        // conSA holds kAdmin passed through ScrambleText, so the settings file never carries that
        // connection string as plain text.
        s.setValue(sec, QStringLiteral("conSA"), ScrambleText(kAdmin));
        s.setValue(sec, QStringLiteral("Poslovi"), QStringLiteral("Veleprodaja"));
        // The settings are saved to the file here so they are on disk before any test calls
        // start().
        s.save();
    }
    // Destroys the window in TearDown, before the fixture's members are destroyed, so it goes
    // while the message log and the scoped folder still exist.
    void TearDown() override { main.reset(); }

    // Path of the database file SetUp creates; the test where the database disappears removes this
    // file.
    QString databaseFile() const { return AppFolder + QStringLiteral("Baze/Firma.sqlite"); }

    // Creates the main window; `atLogin` acts in the login window while it is up.
    void start(std::function<void(TfLogin *)> atLogin = [](TfLogin *l) { l->aOK->trigger(); })
    {
        // The login window is shown modally while TfMain is being constructed, so the handler for
        // the widget named fLogin must be armed before make_unique. The default handler just
        // triggers aOK and accepts the settings written in SetUp.
        OnModal atFLogin([atLogin](QWidget *w) { atLogin(static_cast<TfLogin *>(w)); }, named(QStringLiteral("fLogin")));
        main = std::make_unique<TfMain>();
    }

    // Scoped application folder; AppFolder, the settings file and the database file all resolve
    // inside it.
    ScopedAppFolder folder;
    // Collects the messages shown during a test; its answers list supplies the replies, as the
    // exit question test does with mrNo and mrYes.
    MessageLog messages;
    // Empty until start() runs; reset in TearDown.
    std::unique_ptr<TfMain> main;
};

TEST_F(MainWindowTest, ALoginFillsCaptionStatusBarDataModulesAndCompanyName)
{
    start();
    ASSERT_TRUE(main->loginSucceeded());
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Vendrolis - Veleprodaja"));
    // Panels 0 to 2 echo the SERVER, BAZA and KORISNIK values written in SetUp, each with a
    // leading space.
    EXPECT_EQ(main->panels[0]->text(), QStringLiteral(" Server: (lokalni)"));
    EXPECT_EQ(main->panels[1]->text(), QStringLiteral(" Baza podataka: Firma"));
    EXPECT_EQ(main->panels[2]->text(), QStringLiteral(" Korisnik: ana"));
    EXPECT_EQ(main->panels[3]->text(), QString());
    EXPECT_EQ(ProgramNumber, 6);
    ASSERT_NE(dmPodaci, nullptr);
    ASSERT_NE(dmPodaciZajednicke, nullptr);
    // The common module's connection is the one left shared.
    EXPECT_EQ(SharedConnection, &dmPodaciZajednicke->acConnect);
    EXPECT_TRUE(dmPodaci->acConnect.isOpen());

    // The company name is read only once the window is shown, which is why it is checked after
    // showActive; the empty-table and missing-database tests also show the window before checking
    // it.
    ASSERT_TRUE(showActive(main.get()));
    EXPECT_EQ(CompanyName, QStringLiteral("Moja firma d.o.o."));
    EXPECT_EQ(QApplication::focusWidget(), main->bIzvestaji);
    EXPECT_FALSE(main->isMaximized());
}

TEST_F(MainWindowTest, TheProgramsStartRoutesTheDataLayersWarningsToTheMessageDialog)
{
    // Clears the warning sink first, so the routing checked below can only come from the program's
    // start.
    DataMessages::setWarningSink({}); // as before the program starts
    start();
    ASSERT_TRUE(main->loginSucceeded());
    // Clears what the start produced, so the one entry left is the warning sent below.
    messages.clear();
    DataMessages::warning(QStringLiteral("Doslo je do greske!"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].kind, QStringLiteral("YUMessageDlg"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Doslo je do greske!"));
    EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
}

TEST_F(MainWindowTest, AnEmptyCompanyTableLeavesCompanyNameEmpty)
{
    {
        // The connection lives in its own scope, so it is closed before start() opens the
        // database.
        Connection c;
        c.open(QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=(lokalni)"));
        c.exec(QStringLiteral("DELETE FROM _regi"));
    }
    // A stale value proves that showing the window clears CompanyName rather than leaving the old
    // one.
    CompanyName = QStringLiteral("stara vrednost");
    start();
    main->show();
    EXPECT_EQ(CompanyName, QString());
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
}

TEST_F(MainWindowTest, DataModulesThatCannotConnectAreReportedAndStartUpGoesOn)
{
    // The database disappears between the login and the data modules.
    start([this](TfLogin *l) {
        l->aOK->trigger();
        // Runs after OK, so the login itself succeeds and only the data modules find no database.
        QFile::remove(databaseFile());
    });
    ASSERT_TRUE(main->loginSucceeded());
    // One report for each data module, in the order TdmPodaci then TdmPodaciZajednicke; on failure
    // all texts are joined with | for the output.
    ASSERT_EQ(messages.size(), 2) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Objekat : TdmPodaci\n")));
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("Objekat : TdmPodaciZajednicke\n")));
    EXPECT_NE(dmPodaci, nullptr);
    EXPECT_NE(dmPodaciZajednicke, nullptr);
    EXPECT_FALSE(dmPodaciZajednicke->acConnect.isOpen());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Vendrolis - Veleprodaja"));
    EXPECT_EQ(main->panels[1]->text(), QStringLiteral(" Baza podataka: Firma"));

    // Showing still works, but the company lookup adds a third report, this time naming TfMain,
    // and CompanyName stays empty.
    main->show();
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[2].text.contains(QStringLiteral("Objekat : TfMain\n")));
    EXPECT_EQ(CompanyName, QString());
}

TEST_F(MainWindowTest, ACancelledLoginEndsTheStartWithoutDataModules)
{
    start([](TfLogin *l) {
        showActive(l);
        // Escape goes to the focused widget, or to the login window itself if nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : l, Qt::Key_Escape);
    });
    EXPECT_FALSE(main->loginSucceeded());
    EXPECT_EQ(dmPodaci, nullptr);
    EXPECT_EQ(dmPodaciZajednicke, nullptr);
    // With the login cancelled, no data module is created and LoginServer stays empty.
    EXPECT_EQ(LoginServer, QString());
}

TEST_F(MainWindowTest, TheExitQuestionKeepsTheWindowOnNoAndClosesAndSavesOnYes)
{
    start();
    ASSERT_TRUE(showActive(main.get()));
    // A known position and size, so the saved values can be compared against it after Yes.
    main->move(30, 40);
    main->resize(660, 560);
    const QRect before = main->geometry();

    struct Attempt {
        const char *how;
        std::function<void()> close;
    } attempts[] = {
        {"close box", [this] { main->close(); }},
        {"Escape", [this] { QTest::keyClick(main.get(), Qt::Key_Escape); }},
    };
    // The close box and Escape both lead to the same question; each answer of No must leave the
    // window visible, unmoved, not maximized, and write no fMain section to the geometry file.
    for (const Attempt &a : attempts) {
        messages.clear();
        messages.answers = {mrNo};
        a.close();
        ASSERT_EQ(messages.size(), 1) << a.how;
        EXPECT_EQ(messages[0].text, QStringLiteral("Želite li da izadjete iz programa ?"));
        EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
        EXPECT_EQ(messages[0].buttons, mbYes | mbNo);
        EXPECT_TRUE(main->isVisible()) << a.how;
        EXPECT_EQ(main->geometry(), before) << a.how;
        EXPECT_FALSE(main->isMaximized());
        IniFile geometry(GeometryFile());
        geometry.load();
        EXPECT_FALSE(geometry.hasSection(QStringLiteral("fMain"))) << a.how << ": nothing is saved on No";
    }

    // Yes closes the window and writes Gore, Levo, Sirina and Visina from its geometry. The x and
    // y are compared with the current geometry, not with 30 and 40.
    messages.answers = {mrYes};
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fMain"), QStringLiteral("Gore"), -1), main->geometry().y());
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fMain"), QStringLiteral("Levo"), -1), main->geometry().x());
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fMain"), QStringLiteral("Sirina"), -1), 660);
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fMain"), QStringLiteral("Visina"), -1), 560);
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fMain"), QStringLiteral("Status"), -1), 1);
}

TEST_F(MainWindowTest, F2OpensTheCatalogueHubWhereF1IsHelpAndF2Nothing)
{
    start();
    ASSERT_TRUE(showActive(main.get()));
    bool opened = false;
    QString helpTopic;
    bool helpOwnedByHub = false;
    QStringList modalsInHub;
    OnModal atFKatalozi([&](QWidget *w) {
        opened = true;
        auto *hub = static_cast<TfKatalozi *>(w);
        showActive(hub);
        EXPECT_EQ(hub->windowTitle(), QStringLiteral("Katalozi"));
        EXPECT_EQ(QApplication::focusWidget(), hub->buttons.first());
        QTest::keyClick(hub, Qt::Key_F1);
        // The help window is found among the top-level widgets by its object name; the fragment of
        // its source URL is the help topic.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("fHelp") && top->isVisible()) {
                helpTopic = top->findChild<QTextBrowser *>()->source().fragment();
                helpOwnedByHub = top->parentWidget() == hub;
                top->close();
            }
        // F2 inside the hub must open nothing; any modal other than the hub is recorded by name.
        QTest::keyClick(hub, Qt::Key_F2);
        if (QApplication::activeModalWidget() != hub)
            modalsInHub << QApplication::activeModalWidget()->objectName();
        // Rejecting ends the hub's modal loop, so the F2 press on the main window returns.
        hub->reject();
    }, named(QStringLiteral("fKatalozi")));
    QTest::keyClick(main.get(), Qt::Key_F2);
    EXPECT_TRUE(opened);
    EXPECT_EQ(helpTopic, QStringLiteral("Dobro"));
    // A help window beside a modal hub must belong to it, or it takes no input.
    EXPECT_TRUE(helpOwnedByHub);
    EXPECT_TRUE(modalsInHub.isEmpty());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(MainWindowTest, F1OpensTheDocumentHubWhichMarksItselfAsTheCaller)
{
    start();
    ASSERT_TRUE(showActive(main.get()));
    bool opened = false;
    OnModal atFUI([&](QWidget *w) {
        opened = true;
        auto *hub = static_cast<TfUI *>(w);
        showActive(hub);
        EXPECT_EQ(QApplication::focusWidget(), hub->bUlaz);
        for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2}) {
            // Another name is set before each key, so the check below proves the hub wrote fUI
            // itself.
            CallerFormName = QStringLiteral("fIzvSpisakFaktura");
            // A document screen the hub opens is closed again as soon as it is up.
            QTimer closer;
            // Polls every 10 ms and closes whatever modal widget other than the hub is visible, so
            // the key press returns instead of waiting on the opened screen.
            QObject::connect(&closer, &QTimer::timeout, [hub] {
                QWidget *shown = QApplication::activeModalWidget();
                if (shown && shown != hub && shown->isVisible())
                    shown->close();
            });
            closer.start(10);
            activate(hub); // again, after the screen the last key opened
            QTest::keyClick(hub, key);
            EXPECT_EQ(CallerFormName, QStringLiteral("fUI"));
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor must not outlive the call";
        }
        hub->reject();
    }, named(QStringLiteral("fUI")));
    QTest::keyClick(main.get(), Qt::Key_F1);
    EXPECT_TRUE(opened);
}

TEST_F(MainWindowTest, TheCatalogueHubHasTwoColumnsInTheTabOrderOfItsTable)
{
    // Built on its own, without a login, since only the layout is checked.
    TfKatalozi hub;
    hub.resize(640, 520);
    hub.show();
    const QStringList expected = {QStringLiteral("Artikli"),  QStringLiteral("Grupa1"),   QStringLiteral("Grupa2"),
                                  QStringLiteral("Grupa3"),   QStringLiteral("Grupa4"),   QStringLiteral("Magacini"),
                                  QStringLiteral("Partneri"), QStringLiteral("Poslovi"),  QStringLiteral("Region1"),
                                  QStringLiteral("Region2"),  QStringLiteral("Region3"),  QStringLiteral("Tarife"),
                                  QStringLiteral("Vrsta dokumenta"), QStringLiteral("Valute"), QStringLiteral("Radnici")};
    QStringList order;
    QWidget *w = hub.buttons.first();
    // Walks the focus chain from the first button and keeps only push buttons; the inner loop
    // skips any other widget, and the increment steps past the button just recorded.
    for (int i = 0; i < expected.size(); ++i, w = w->nextInFocusChain()) {
        while (!qobject_cast<QPushButton *>(w))
            w = w->nextInFocusChain();
        order << static_cast<QPushButton *>(w)->text();
    }
    EXPECT_EQ(order, expected);
    // Indices 0 to 7 must lie in the left half and the rest in the right; with 15 buttons that is
    // 8 on the left and 7 on the right.
    for (int i = 0; i < hub.buttons.size(); ++i) {
        const bool left = i < 8;
        EXPECT_EQ(hub.buttons[i]->x() < hub.width() / 2, left) << hub.buttons[i]->text().toStdString();
    }
    // The ninth button, index 8, heads the right column level with the first.
    EXPECT_EQ(hub.buttons[8]->y(), hub.buttons[0]->y()) << "the right column starts at the top";
}

TEST_F(MainWindowTest, TheMenuOffersTheServerWindowAndTheAboutPicture)
{
    start();
    ASSERT_TRUE(showActive(main.get()));
    QString server;
    OnModal atFSerVer([&](QWidget *w) {
        // Only the label text is read, then the server window is rejected.
        server = static_cast<TfSerVer *>(w)->lblServer->text();
        static_cast<QDialog *>(w)->reject();
    }, named(QStringLiteral("fSerVer")));
    main->Server1->trigger();
    EXPECT_EQ(server, QStringLiteral("Naziv servera: (lokalni)"));
    // The menu opens from the keyboard with Alt and its letter.
    ASSERT_TRUE(activate(main.get()));
    // Alt+V must open the Vendrolis1 menu as the active popup.
    key(Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), main->Vendrolis1);
    main->Vendrolis1->close();
    // Lets the popup finish closing before the about window is opened.
    QApplication::processEvents();

    QRect aboutGeometry;
    QSize picture;
    bool closedByClick = false;
    OnModal atFAbout([&](QWidget *w) {
        auto *about = static_cast<TFAbout *>(w);
        // Lets pending events run first, so the geometry read is the one the window ends up with
        // once shown.
        QApplication::processEvents();
        aboutGeometry = about->geometry();
        picture = about->fcImager1->pixmap().size();
        QTest::mouseClick(about->fcImager1, Qt::LeftButton);
        closedByClick = !about->isVisible();
        // Rejects only if the click did not close it, so the modal loop ends either way.
        if (!closedByClick)
            about->reject();
    }, named(QStringLiteral("FAbout")));
    main->Oprogramu1->trigger();
    // The about window is expected to cover exactly the main window's screen.
    EXPECT_EQ(aboutGeometry, main->screen()->geometry());
    EXPECT_EQ(picture, QSize(300, 188));
    EXPECT_TRUE(closedByClick);
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
}


TEST_F(MainWindowTest, ARightClickOnTheCatalogueButtonOffersTheCommonCatalogues)
{
    start();
    ASSERT_TRUE(showActive(main.get()));
    // A right click at (20, 20) inside the catalogue button must show pmKatalozi with its 12
    // actions in this order.
    QTest::mouseClick(main->bKatalozi, Qt::RightButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_TRUE(main->pmKatalozi->isVisible());
    QStringList captions;
    for (QAction *a : main->pmKatalozi->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Partneri"), QStringLiteral("Artikli"), QStringLiteral("Grupe1"),
                                     QStringLiteral("Grupe2"), QStringLiteral("Grupe3"), QStringLiteral("Tarife"),
                                     QStringLiteral("Region1"), QStringLiteral("Region2"), QStringLiteral("Region3"),
                                     QStringLiteral("Magacini"), QStringLiteral("Vrste dokumenata"), QStringLiteral("Poslovi")}));
    main->pmKatalozi->hide();
    // The keyboard's menu key asks through the context menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10));
    // Sent straight to the button, with Keyboard as the reason, just as the menu key does; the
    // same menu must appear.
    QApplication::sendEvent(main->bKatalozi, &key);
    EXPECT_TRUE(main->pmKatalozi->isVisible());
    main->pmKatalozi->hide();
}

} // namespace
