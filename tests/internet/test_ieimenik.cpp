// The phone directory screen driven as a person drives it, against a local HTTP
// server standing in for the white pages and the city map.
#include "common/HttpFixture.h"
#include "common/ScreenFixture.h"
#include "common/UiHelpers.h"
#include "data/DataModules.h"
#include "data/IniFile.h"
#include "framework/BackgroundWork.h"
#include "framework/Screens.h"
#include "internet/f_IEImenik.h"
#include "online/WebClient.h"
#include "online/WhitePages.h"
#include "../online/WhitePagesPages.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Catches what the program hands to the browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the browser, in order; the tests count and compare them.
    QList<QUrl> opened;
public slots:
    // The slot's name matters: setUrlHandler is given "open" by name, so renaming it would break
    // the link.
    void open(const QUrl &url) { opened << url; }
};

// Turns UTF-8 literals into a DirectoryEntry, in the order of the parameters.
DirectoryEntry entry(const char *ime, const char *prezime, const char *telefon, const char *ulica, const char *broj,
                     const char *grad)
{
    return {QString::fromUtf8(ime),   QString::fromUtf8(prezime), QString::fromUtf8(telefon),
            QString::fromUtf8(ulica), QString::fromUtf8(broj),    QString::fromUtf8(grad)};
}

// Fixture that points the Imenik and Mapa settings at the local server, serves a plain search
// page, and routes http URLs to Browser so no real browser opens. The form is created per test
// through open().
class Imenik : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        IniFile ini(SettingsFile());
        // The settings are saved before any form exists; the tooltips checked later show these
        // values.
        ini.setValue(QStringLiteral("Internet"), QStringLiteral("Imenik"), server.base() + QStringLiteral("/WhitePages/"));
        ini.setValue(QStringLiteral("Internet"), QStringLiteral("Mapa"), server.base());
        ini.save();
        server.serve(QStringLiteral("/WhitePages/"), HttpPage::html("<html>Pretraga</html>"));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }
    void TearDown() override
    {
        // The URL handler is removed before the fixture's Browser member is destroyed, and the
        // form is deleted before the base fixture tears down.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        form.reset();
        ScreenTest::TearDown();
    }
    TfIEImenik *open()
    {
        // The form is created through the registry by class name and then cast. `form` owns it, so
        // TearDown deletes it.
        form.reset(static_cast<TfIEImenik *>(Screens::create(QStringLiteral("TfIEImenik"))));
        showActive(form.get());
        return form.get();
    }
    // Stores four entries under area 021 and one under 016. The 021 entries include a Belgrade
    // street, a Novi Sad one and a Subotica one for the map test, plus the house number "50%" to
    // show that it is matched literally.
    void seed()
    {
        StoreFoundEntries({entry("MARKO", "PETROVIĆ", "021/100", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD"),
                           entry("ĐORĐE", "ĆIRIĆ", "021/200", "FUTOŠKA", "50%", "NOVI SAD"),
                           entry("ANA", "JOVIĆ", "021/300", "ZMAJ JOVINA", "4", "SUBOTICA"),
                           entry("MARIJA", "ILIĆ", "021/400", "ĐURE JAKŠIĆA", "1", "BEOGRAD")},
                          QStringLiteral("021"));
        StoreFoundEntries({entry("MARKO", "MARKOVIĆ", "016/1", "JUŽNOMORAVSKA", "3", "LESKOVAC")}, QStringLiteral("016"));
    }
    // Rows left in the grid's dataset after the current filters.
    int rows() { return form->frmMain->dataset()->recordCount(); }
    // The search runs behind the window: waits until it ended and its outcome is shown.
    bool finished() { return form->backgroundWork()->waitForFinished(30000); }
    // Types one character into the focused edit as a key press (č, ć, đ included).
    static void type(QWidget *w, const QString &text)
    {
        // Each character is sent with Key_unknown and its text, so letters outside the keyboard
        // layout reach the edit as typed text and fire the same handlers as a real keystroke.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    HttpFixture server;
    Browser browser;
    // Destroyed in TearDown, before the base fixture's own TearDown.
    std::unique_ptr<TfIEImenik> form;
};

// Checks that the class is registered, then that the registry returns the directory form with its
// object name set.
TEST_P(Imenik, TheMainWindowsActionOpensItThroughTheRegistry)
{
    ASSERT_TRUE(Screens::exists(QStringLiteral("TfIEImenik")));
    std::unique_ptr<TcMain> w(Screens::create(QStringLiteral("TfIEImenik")));
    ASSERT_TRUE(qobject_cast<TfIEImenik *>(w.get()));
    EXPECT_EQ(w->objectName(), QStringLiteral("fIEImenik"));
}

TEST_P(Imenik, OpensOnNoviSadWithItsFieldsTownsColumnsAndNoEditing)
{
    seed();
    TfIEImenik *f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Telefonski imenik Srbije"));
    QStringList captions;
    for (QLabel *l : f->Panel1->findChildren<QLabel *>())
        captions << l->text();
    for (const char *c : {"Ime:", "Prezime:", "Ulica:", "Broj:", "Telefon:", "Mrežna grupa:"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
    EXPECT_EQ(f->CheckBox1->text(), QStringLiteral("Prikaži sve"));
    EXPECT_EQ(f->btnInternet->text(), QStringLiteral("Kreni pretragu po Internetu"));
    EXPECT_EQ(f->btnMapa->text(), QStringLiteral("Nađi ulicu na Internetu"));
    EXPECT_EQ(f->btnInternet->toolTip(), QStringLiteral("Pretraga telefonskog imenika preko sajta ") + server.base()
                                              + QStringLiteral("/WhitePages/"));
    EXPECT_EQ(f->btnMapa->toolTip(), QStringLiteral("Prikaz ulice na mapi grada preko sajta ") + server.base());

    // The area list has 33 fixed items and cannot be edited, so only listed codes can be chosen.
    // Novi Sad 021 is preselected, and SelectedAreaCode matches it.
    ASSERT_EQ(f->cbxMG->count(), 33);
    EXPECT_EQ(f->cbxMG->itemText(0), QStringLiteral("Beograd 011"));
    EXPECT_EQ(f->cbxMG->itemText(32), QStringLiteral("Zrenjanin 023"));
    EXPECT_FALSE(f->cbxMG->isEditable());
    EXPECT_EQ(f->cbxMG->currentText(), QStringLiteral("Novi Sad 021"));
    EXPECT_EQ(f->SelectedAreaCode, QStringLiteral("021"));

    QStringList titles;
    for (int c = 0; c < f->frmMain->model()->columnCount(); ++c)
        titles << f->frmMain->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Šifra"), QStringLiteral("Ime"), QStringLiteral("Prezime"), QStringLiteral("Ulica"),
                                   QStringLiteral("Broj"), QStringLiteral("Grad"), QStringLiteral("Telefon"),
                                   QStringLiteral("Mrežna grupa")}));
    EXPECT_EQ(rows(), 4); // the entries of 021 only

    // Neither Ins, nor Enter, nor a double click opens anything, and nothing is written.
    EXPECT_FALSE(f->aInsert->isEnabled());
    EXPECT_FALSE(f->aEdit->isEnabled());
    // Insert, Return and a double click are sent to the grid. processEvents lets any dialog they
    // might open appear before the loop looks for visible dialogs.
    f->frmMain->dbGrid->setFocus();
    QTest::keyClick(f->frmMain->dbGrid, Qt::Key_Insert);
    QTest::keyClick(f->frmMain->dbGrid, Qt::Key_Return);
    const QRect cell = f->frmMain->dbGrid->visualRect(f->frmMain->model()->index(0, 1));
    QTest::mouseDClick(f->frmMain->dbGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w != f && qobject_cast<QDialog *>(w) && w->isVisible()) << w->objectName().toStdString();
    // The dataset stays in Browse, so no insert or edit was started.
    EXPECT_EQ(f->frmMain->dataset()->state(), DatasetState::Browse);
    EXPECT_TRUE(messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_P(Imenik, TypingNarrowsAtEveryKeystrokeAndTheTownAndShowAllDecide)
{
    seed();
    TfIEImenik *f = open();
    f->edtPrezime->setFocus();
    QList<int> counts;
    // The letters are typed in lowercase against uppercase surnames. A count of 4 after "ć" shows
    // that matching ignores case and finds the text anywhere in the surname, not only at its
    // start.
    for (QChar c : QStringLiteral("ćir")) {
        type(f->edtPrezime, QString(c));
        counts << rows();
    }
    EXPECT_EQ(counts, (QList<int>{4, 1, 1})); // every surname of 021 has a ć; then only ĆIRIĆ
    EXPECT_EQ(f->frmMain->dataset()->fieldByName(QStringLiteral("Prezime")).asString(), QStringLiteral("ĆIRIĆ"));

    // With everything shown the typed text does not narrow, across every area.
    QTest::mouseClick(f->CheckBox1, Qt::LeftButton);
    // Checking "Prikaži sve" shows all five entries from both areas, and "zzz" typed meanwhile
    // changes nothing. Unchecking applies both typed filters at once and leaves no rows; clearing
    // both edits restores the four 021 rows.
    EXPECT_EQ(rows(), 5);
    type(f->edtIme, QStringLiteral("zzz"));
    EXPECT_EQ(rows(), 5);
    QTest::mouseClick(f->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(rows(), 0);
    f->edtIme->clear();
    f->edtPrezime->clear();
    EXPECT_EQ(rows(), 4);

    // "50%" is a house number, not a pattern.
    type(f->edtBroj, QStringLiteral("50%"));
    // One row means that only the entry numbered "50%" matches.
    EXPECT_EQ(rows(), 1);
    f->edtBroj->clear();

    // The area code is taken from the chosen item and the rows are filtered again. Leskovac 016
    // holds the one seeded entry and Jagodina 035 holds none.
    f->cbxMG->setCurrentText(QStringLiteral("Leskovac 016"));
    EXPECT_EQ(f->SelectedAreaCode, QStringLiteral("016"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(f->frmMain->dataset()->fieldByName(QStringLiteral("MG")).asString(), QStringLiteral("016"));
    f->cbxMG->setCurrentText(QStringLiteral("Jagodina 035"));
    EXPECT_EQ(f->SelectedAreaCode, QStringLiteral("035"));
    EXPECT_EQ(rows(), 0);
    // A text longer than the column is stopped at the keyboard.
    f->edtUlica->setText(QString(60, QLatin1Char('x')));
    EXPECT_EQ(f->edtUlica->text().size(), 50);
    EXPECT_TRUE(messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_P(Imenik, TheWebSearchFillsTheDirectoryAndRestoresTheCursor)
{
    // The first result page has two entries and lists page links; t2 adds a third entry, so three
    // rows are stored. The directory starts empty, with no seed.
    server.serve(QStringLiteral("/WhitePages/ResultPage.asp"),
                 HttpPage::html(whitePage({{QStringLiteral("Petrović, Marko"), QStringLiteral("021/1"),
                                            QStringLiteral("Bulevar oslobođenja 12, Novi Sad")},
                                           {QStringLiteral("Petrović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}},
                                          {QStringLiteral("t1"), QStringLiteral("t2")})
                                    .toUtf8(),
                                "utf-8"));
    server.serve(QStringLiteral("/WhitePages/t2"),
                 HttpPage::html(whitePage({{QStringLiteral("Petrović, Ivan"), QStringLiteral("021/3"), QStringLiteral("Zmaj Jovina 4, Novi Sad")}})
                                    .toUtf8(),
                                "utf-8"));
    TfIEImenik *f = open();
    EXPECT_EQ(rows(), 0);
    f->edtPrezime->setFocus();
    type(f->edtPrezime, QStringLiteral("petrović"));
    QTest::mouseClick(f->btnInternet, Qt::LeftButton);
    // Waits up to 30 seconds for the background search. ASSERT stops the test if the search never
    // ends.
    ASSERT_TRUE(finished());
    EXPECT_EQ(rows(), 3);
    // The wait cursor must be gone once the search is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    const QList<SeenRequest> seen = server.requests();
    ASSERT_FALSE(seen.isEmpty());
    // The exact body pins the field order, the selected area code, how the typed surname is
    // encoded and the fixed submit pair.
    EXPECT_EQ(seen[0].body, "Telefon=&Ulica=&MG=021&Ime=&Broj=&Mesto=&Prezime=petrovi%E6&submit.x=34&submit.y=12&");
    // Typing narrows what was found.
    type(f->edtIme, QStringLiteral("iv"));
    // Rows found on the web are filtered by typing like stored ones, and "iv" leaves only the
    // third entry.
    EXPECT_EQ(rows(), 1);
}

TEST_P(Imenik, AFailedSearchReachesTheHandlerWithItsReasonAndShowsWhatWasStored)
{
    // The first page gives one entry, and t2 answers 404. The message must name the status and the
    // form class, and the entry already read stays stored.
    server.serve(QStringLiteral("/WhitePages/ResultPage.asp"),
                 HttpPage::html(whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}},
                                          {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")})
                                    .toUtf8(),
                                "utf-8"));
    server.serve(QStringLiteral("/WhitePages/t2"), HttpPage::error(404));
    TfIEImenik *f = open();
    QTest::mouseClick(f->btnInternet, Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("404"))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("TfIEImenik")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(rows(), 1);

    // A server that never answers, with the time-out shortened.
    messages.clear();
    // This page never replies. A 300 ms time-out ends the wait quickly with a "nije odgovorio"
    // message, and the earlier row is kept.
    HttpPage silent;
    silent.neverAnswer = true;
    server.serve(QStringLiteral("/WhitePages/ResultPage.asp"), silent);
    f->setWebTimeout(300);
    QTest::mouseClick(f->btnInternet, Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("nije odgovorio"))) << messages[0].text.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(rows(), 1);
}

TEST_P(Imenik, WhileASearchWaitsTheWindowWorksAndPrekiniOrEscStopsItKeepingWhatWasStored)
{
    // Two entries on the first page. t2 never answers and the time-out is a minute, so the search
    // is still waiting when the test stops it.
    server.serve(QStringLiteral("/WhitePages/ResultPage.asp"),
                 HttpPage::html(whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")},
                                           {QStringLiteral("Ilić, Ivan"), QStringLiteral("021/3"), QStringLiteral("Zmaj Jovina 4, Novi Sad")}},
                                          {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4")})
                                    .toUtf8(),
                                "utf-8"));
    HttpPage silent;
    silent.neverAnswer = true;
    server.serve(QStringLiteral("/WhitePages/t2"), silent);
    TfIEImenik *f = open();
    f->setWebTimeout(60000);

    // The stop by the button, then by Esc: neither closes the window.
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Prekini");
        server.clearRequests();
        QTest::mouseClick(f->btnInternet, Qt::LeftButton);
        ASSERT_TRUE(f->backgroundWork()->running());
        auto *stop = f->frmMain->sbGrid->findChild<QPushButton *>(QStringLiteral("btnPrekini"));
        auto *said = f->frmMain->sbGrid->findChild<QLabel *>(QStringLiteral("lblRadSeObavlja"));
        ASSERT_TRUE(stop && said);
        // The second page is awaited: the status bar tells how far it got.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 2; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return said->text().contains(QStringLiteral("1 od 5")); }, 5000));
        EXPECT_EQ(said->text(), QStringLiteral("Pretraga po Internetu: pročitano strana 1 od 5"));
        EXPECT_TRUE(stop->isVisible());
        EXPECT_FALSE(f->btnInternet->isEnabled()) << "one search at a time";
        // Meanwhile the window takes keys: typing narrows what is stored already.
        f->edtIme->setFocus();
        type(f->edtIme, QStringLiteral("iv"));
        EXPECT_EQ(rows(), 1);
        // clearByKeys deletes the text by keystrokes, so the filter reacts as it does to typing
        // and both rows return.
        clearByKeys(f->edtIme);
        EXPECT_EQ(rows(), 2);

        QElapsedTimer clock;
        clock.start();
        if (byEsc) {
            f->frmMain->dbGrid->setFocus();
            QTest::keyClick(f->frmMain->dbGrid, Qt::Key_Escape);
        } else {
            QTest::mouseClick(stop, Qt::LeftButton);
        }
        ASSERT_TRUE(finished());
        // The stop must end the search well inside the one-minute time-out.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(stop->isVisible());
        EXPECT_TRUE(f->btnInternet->isEnabled());
        // The two rows from the first page stay, and no request is made after the stop.
        EXPECT_EQ(rows(), 2);
        EXPECT_EQ(server.requests().size(), 2);
        // A stop is no failure.
        EXPECT_TRUE(messages.isEmpty()) << messageTexts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_P(Imenik, ARefusedConnectionIsToldInSerbianWithTheLibrarysWordsBelow)
{
    // The directory URL points at a port where the fixture refuses connections. The message must
    // give the Serbian explanation, then the library's own wording in parentheses on a new line.
    IniFile ini(SettingsFile());
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("Imenik"),
                 QStringLiteral("http://127.0.0.1:%1/WhitePages/").arg(HttpFixture::refusedPort()));
    ini.save();
    TfIEImenik *f = open();
    QTest::mouseClick(f->btnInternet, Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_EQ(messages.size(), 1);
    const QString text = messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("nije uspela: server odbija vezu.\n("))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << text.toStdString();
}

TEST_P(Imenik, TheMapButtonHandsTheStreetsMapToTheBrowser)
{
    seed();
    // The served page names the map only inside its onload call. The form must take that relative
    // path and open it resolved under /s/.
    server.serve(QStringLiteral("/s/ppsrc_old.asp"),
                 HttpPage::html("<html><body onload=\"mapa('mapa.asp?id=77')\" background=\"p.gif\"></body></html>", "utf-8"));
    TfIEImenik *f = open();
    Dataset *ds = f->frmMain->dataset();

    // The map request is made for the current row, here the Belgrade entry. The exact path pins
    // the town code and how the street is encoded.
    ASSERT_TRUE(ds->locate(QStringLiteral("Prezime"), QStringLiteral("ILIĆ")));
    QTest::mouseClick(f->btnMapa, Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(server.base() + QStringLiteral("/s/mapa.asp?id=77")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].pathAndQuery,
              QStringLiteral("/s/ppsrc_old.asp?Grad=mBg&Tekst=%D0URE+JAK%8AI%C6A&I1.x=18&I1.y=10"));

    // The Subotica entry is outside the two supported towns, so an Information message is shown
    // instead.
    ASSERT_TRUE(ds->locate(QStringLiteral("Prezime"), QStringLiteral("JOVIĆ")));
    QTest::mouseClick(f->btnMapa, Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Pretraga je moguća samo za Beograd ili Novi Sad")});
    EXPECT_EQ(messages[0].type, MsgDlgType::Information);

    messages.clear();
    // When the page reports no address, the message is shown in Serbian, nothing new reaches the
    // browser, and the cursor is restored.
    server.serve(QStringLiteral("/s/ppsrc_old.asp"),
                 HttpPage::html("<html>Nije pronadjena ni jedna adresa odnosno objekat</html>", "utf-8"));
    ASSERT_TRUE(ds->locate(QStringLiteral("Prezime"), QStringLiteral("PETROVIĆ")));
    QTest::mouseClick(f->btnMapa, Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Nije nađena nijedna adresa")});
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

VENDROLIS_BOTH_ENGINES(Imenik);

} // namespace

#include "test_ieimenik.moc"
