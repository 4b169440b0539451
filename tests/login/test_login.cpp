// The login on the embedded engine: first start, stored choices, every refusal,
// creating a missing database, the lists and the administrator window.
#include "data/DatabaseSetup.h"
#include "login/f_Login.h"
#include "login/f_LoginSa.h"
#include "login/f_Pitanjce.h"
#include "framework/Guard.h"
#include "data/IniFile.h"
#include "common/UiHelpers.h"

#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QTest>

namespace {

// Section of the settings file that holds the login choices; the first-start test checks its six
// keys in order, and the cancel test checks that the section is absent.
const QString kSection = QStringLiteral("SQL_SERVER");
// Administrator string that the first-run question is expected to produce for the local embedded
// server. It is compared with AdminConnectionString and with the unscrambled conSA value, and
// writeSettings stores it so that the login starts without asking.
const QString kLocalAdmin = QStringLiteral("Provider=QSQLITE;Persist Security Info=False;Data Source=(lokalni)");

// Reads the whole file. It returns an empty array when the file cannot be opened, so a missing
// file compares equal to an empty one. It is used for byte-for-byte comparison of the settings and
// for the ConSA.txt check.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects a combo box's item texts by index, so comparisons against a literal list also check the
// order.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Fixture for the login dialog tests. Its fields are built before SetUp runs, so each test starts
// with its own folder and message log. The tests then create databases and settings in that folder
// as each case needs.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the hooks are installed. The version-file check reads the key "6", which
        // matches this number.
        ProgramNumber = 6;
        installApplicationHooks();
    }

    // Creates an embedded database named by name under the local server before a dialog is built.
    // With demo set, the later tests expect the lines Veleprodaja (code 1) and Maloprodaja (code
    // 2) in it.
    static void createLocal(const QString &name, bool demo = false)
    {
        DatabaseSetup::Options o;
        o.demo = demo;
        DatabaseSetup::create(QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=(lokalni)").arg(name), o);
    }
    // Writes the same six keys, in the same order, that a successful first start stores, so a
    // dialog built afterwards skips the first-run question. The defaults give line Veleprodaja,
    // SQL authentication and the local server.
    static void writeSettings(const QString &admin, const QString &user, const QString &database,
                              const QString &line = QStringLiteral("Veleprodaja"), const QString &mode = QStringLiteral("SQL"),
                              const QString &server = QStringLiteral("(lokalni)"))
    {
        IniFile s(SettingsFile());
        s.setValue(kSection, QStringLiteral("SERVER"), server);
        s.setValue(kSection, QStringLiteral("BAZA"), database);
        s.setValue(kSection, QStringLiteral("KORISNIK"), user);
        s.setValue(kSection, QStringLiteral("LOG"), mode);
        // Scrambled the way the login stores it, because the first-start test expects no provider
        // text in the raw file.
        s.setValue(kSection, QStringLiteral("conSA"), ScrambleText(admin));
        s.setValue(kSection, QStringLiteral("Poslovi"), line);
        // Nothing reaches the file before this call, and the refusal test takes its byte snapshot
        // after it.
        s.save();
    }

    ScopedAppFolder folder;
    // Records every message dialog. Its answers list supplies the replies that confirmation
    // questions receive.
    MessageLog messages;
};

TEST_F(LoginTest, FirstStartAsksForTheServerThenStoresTheSixKeys)
{
    // The database must already exist, or the login would ask whether to create it and the message
    // log would not stay empty.
    createLocal(QStringLiteral("Firma"));
    bool proposed = false;
    // Runs when the first-run window goes modal, which happens inside the TfLogin constructor:
    // proposed is checked right after construction. It records whether the local server and SQL
    // authentication were proposed, then accepts.
    OnModal atFPitanjce([&](QWidget *w) {
        auto *p = static_cast<TfPitanjce *>(w);
        proposed = p->edSerName->text() == QLatin1String("(lokalni)") && p->rbSql->isChecked();
        p->btnOK->click();
    }, named(QStringLiteral("fPitanjce")));
    TfLogin login;
    EXPECT_TRUE(proposed);
    // Non-null only when the first-run question was shown; the second dialog below expects null.
    ASSERT_NE(login.firstRunWindow(), nullptr);
    EXPECT_EQ(login.authMode(), QStringLiteral("SQL"));
    EXPECT_EQ(AdminConnectionString, kLocalAdmin);
    EXPECT_EQ(login.cbServer->currentText(), QStringLiteral("(lokalni)"));
    EXPECT_EQ(login.ImgLogo->pixmap().size(), QSize(256, 107));
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Vendrolis-prijava korisnika"));

    login.edName->setText(QStringLiteral("ana"));
    login.mskPassword->setText(QStringLiteral("svejedno"));
    // The lists are not filled here, so the values are typed into the editable combo boxes.
    login.cbBaza->setEditText(QStringLiteral("Firma"));
    login.cbPoslovi->setEditText(QStringLiteral("Veleprodaja"));
    // A result of 1 is QDialog::Accepted, and the message log must stay empty on success.
    login.aOK->trigger();
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
    ASSERT_EQ(login.result(), 1);
    // Derived from the administrator string: User ID and Initial Catalog are inserted before Data
    // Source, and the typed password appears nowhere in it.
    EXPECT_EQ(LoginConnectionString, QStringLiteral("Provider=QSQLITE;Persist Security Info=False;User ID=ana;Initial Catalog=Firma;Data Source=(lokalni)"));
    // Points at the dialog's own member, so the shared connection lives only as long as this
    // dialog.
    EXPECT_EQ(SharedConnection, &login.acConnect);
    EXPECT_EQ(LoginUser, QStringLiteral("ana"));
    EXPECT_EQ(LoginServer, QStringLiteral("(lokalni)"));
    EXPECT_EQ(LoginDatabase, QStringLiteral("Firma"));
    EXPECT_EQ(BusinessLineName, QStringLiteral("Veleprodaja"));
    EXPECT_EQ(BusinessLineCode, 1);

    IniFile s(SettingsFile());
    s.load();
    // Exact key order as written on first start, no more and no fewer.
    EXPECT_EQ(s.keys(kSection), (QStringList{QStringLiteral("SERVER"), QStringLiteral("BAZA"), QStringLiteral("KORISNIK"),
                                             QStringLiteral("LOG"), QStringLiteral("conSA"), QStringLiteral("Poslovi")}));
    EXPECT_EQ(s.value(kSection, QStringLiteral("SERVER")), QStringLiteral("(lokalni)"));
    EXPECT_EQ(s.value(kSection, QStringLiteral("BAZA")), QStringLiteral("Firma"));
    EXPECT_EQ(s.value(kSection, QStringLiteral("KORISNIK")), QStringLiteral("ana"));
    EXPECT_EQ(s.value(kSection, QStringLiteral("LOG")), QStringLiteral("SQL"));
    EXPECT_EQ(s.value(kSection, QStringLiteral("Poslovi")), QStringLiteral("Veleprodaja"));
    EXPECT_EQ(UnscrambleText(s.value(kSection, QStringLiteral("conSA"))), kLocalAdmin);
    const QByteArray raw = readBytes(SettingsFile());
    // Checked on the raw bytes, so a scrambled value that still held the provider name in plain
    // text would fail here.
    EXPECT_FALSE(raw.contains("QSQLITE")) << "conSA is stored scrambled";
    EXPECT_FALSE(raw.contains("svejedno")) << "no password is stored";

    // Written only after a successful login; the refusal test expects this file to be absent.
    IniFile version(AppFolder + QStringLiteral("Verzija.ini"));
    version.load();
    EXPECT_EQ(version.value(QStringLiteral("Verzija"), QStringLiteral("6")), QStringLiteral(VENDROLIS_VERSION));

    // The next start reads the choices back and asks nothing.
    TfLogin next;
    // A second dialog over the stored settings reads them back instead of asking. The password box
    // stays empty and the administrator string comes from conSA.
    EXPECT_EQ(next.firstRunWindow(), nullptr);
    EXPECT_EQ(next.edName->text(), QStringLiteral("ana"));
    EXPECT_EQ(next.cbServer->currentText(), QStringLiteral("(lokalni)"));
    EXPECT_EQ(next.cbBaza->currentText(), QStringLiteral("Firma"));
    EXPECT_EQ(next.cbPoslovi->currentText(), QStringLiteral("Veleprodaja"));
    EXPECT_EQ(next.mskPassword->text(), QString());
    EXPECT_EQ(AdminConnectionString, kLocalAdmin);
}

TEST_F(LoginTest, TheFirstRunQuestionInsistsOnAServerAndTakesTheAuthenticationChosen)
{
    bool stayedOpen = false;
    OnModal atFPitanjce([&](QWidget *w) {
        auto *p = static_cast<TfPitanjce *>(w);
        // An empty server name is refused first. stayedOpen is read right after the click to prove
        // the question window did not close.
        p->edSerName->clear();
        p->btnOK->click();
        stayedOpen = p->isVisible();
        // A remote server with Windows authentication then gives a QPSQL administrator string with
        // the postgres user and catalog. The login string carries Integrated Security and neither
        // a user nor a catalog.
        p->edSerName->setText(QStringLiteral("db.firma.rs:5432"));
        p->rbNT->setChecked(true);
        p->btnOK->click();
    }, named(QStringLiteral("fPitanjce")));
    TfLogin login;
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Neispravan unos - ime servera je obavezno za unos"));
    EXPECT_EQ(login.authMode(), QStringLiteral("NT"));
    EXPECT_EQ(AdminConnectionString,
              QStringLiteral("Provider=QPSQL;Persist Security Info=False;User ID=postgres;Initial Catalog=postgres;Data Source=db.firma.rs:5432"));
    EXPECT_EQ(LoginConnectionString, QStringLiteral("Provider=QPSQL;Integrated Security=SSPI;Persist Security Info=False"));
}

TEST_F(LoginTest, CancellingTheFirstRunQuestionEndsTheProgramBeforeAnythingIsWritten)
{
    // The two ways to cancel: the cancel button and Escape.
    struct Case {
        const char *how;
        std::function<void(TfPitanjce *)> cancel;
    } cases[] = {
        {"Odustani", [](TfPitanjce *p) { p->Button1->click(); }},
        {"Escape", [](TfPitanjce *p) {
             showActive(p);
             // Falls back to the window itself when nothing has focus, so the key press always has
             // a target.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p, Qt::Key_Escape);
         }},
    };
    for (const Case &c : cases) {
        // A fresh handler for each case. The reference capture of c stays valid because the
        // handler ends with the loop body.
        OnModal atFPitanjce([&](QWidget *w) { c.cancel(static_cast<TfPitanjce *>(w)); }, named(QStringLiteral("fPitanjce")));
        TfLogin login;
        EXPECT_TRUE(login.terminationRequested()) << c.how;
        // After a cancelled first run, exec returns Rejected without the login being shown.
        EXPECT_EQ(login.exec(), QDialog::Rejected) << c.how << ": the login is never shown";
        // The settings file also keeps window places; no login choice is in it.
        IniFile settings(SettingsFile());
        settings.load();
        // Written as a literal; it is the same text as kSection.
        EXPECT_FALSE(settings.hasSection(QStringLiteral("SQL_SERVER"))) << c.how;
    }
}

TEST_F(LoginTest, EveryRefusalKeepsTheLoginOpenAndChangesNoStoredSetting)
{
    createLocal(QStringLiteral("Firma"));
    // A file that is no database, and a database without the business tables.
    {
        // A text file in the database folder, to be refused as not a database.
        QFile junk(AppFolder + QStringLiteral("Baze/Losa.sqlite"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("ovo nije baza podataka, samo tekst koji liči na datoteku");
    }
    {
        Connection c;
        // A real database whose only table is unrelated, so it is a database but not one of this
        // program.
        c.open(QStringLiteral("Provider=QSQLITE;Initial Catalog=Tudja;Data Source=(lokalni)"), Connection::CreateIfMissing);
        c.exec(QStringLiteral("CREATE TABLE nesto (x INTEGER)"));
    }
    {
        // The header of a database, and nothing a database can be read from after it.
        QFile damaged(AppFolder + QStringLiteral("Baze/Ostecena.sqlite"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The 16-byte header string, NUL included, followed by 4080 filler bytes: 4096 bytes in
        // total that start like a database but cannot be read as one.
        damaged.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a'));
        QFile empty(AppFolder + QStringLiteral("Baze/Prazna.sqlite"));
        // Opening for writing creates a zero-length file, which is closed at the end of the block.
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // Builds the absolute path with native separators, since the expected messages quote the file
    // that way.
    const auto baza = [](const QString &name) { return QDir::toNativeSeparators(QDir(AppFolder + QStringLiteral("Baze")).absoluteFilePath(name + QStringLiteral(".sqlite"))); };
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Firma"));
    // Every refused case must leave these exact bytes in the settings file.
    const QByteArray settingsBefore = readBytes(SettingsFile());
    // Each lambda returns the widget that should hold focus after a refusal, so the user lands on
    // the field to correct.
    const auto password = [](TfLogin &l) -> QWidget * { return l.mskPassword; };
    const auto database = [](TfLogin &l) -> QWidget * { return l.cbBaza; };
    const auto name = [](TfLogin &l) -> QWidget * { return l.edName; };
    const auto businessLine = [](TfLogin &l) -> QWidget * { return l.cbPoslovi; };

    struct Case {
        const char *what;
        QString user, database, line;
        QString message;
        std::function<QWidget *(TfLogin &)> focus;
    } cases[] = {
        {"no user name", QString(), QStringLiteral("Firma"), QStringLiteral("Veleprodaja"), QStringLiteral("Ime je obavezno za unos."),
         password},
        {"no database", QStringLiteral("ana"), QString(), QStringLiteral("Veleprodaja"), QStringLiteral("Niste odabrali bazu podataka !!!"),
         password},
        // A file the embedded engine cannot use is named for what is wrong with it, not taken for a wrong password.
        {"not a database file", QStringLiteral("ana"), QStringLiteral("Losa"), QStringLiteral("Veleprodaja"),
         QStringLiteral("Datoteka \"%1\" nije baza podataka (druge je vrste ili je oštećena).").arg(baza(QStringLiteral("Losa"))), database},
        {"a database without the business tables", QStringLiteral("ana"), QStringLiteral("Tudja"), QStringLiteral("Veleprodaja"),
         QStringLiteral("Datoteka \"%1\" je baza podataka, ali ne baza ovog programa: u njoj nema tabela programa.").arg(baza(QStringLiteral("Tudja"))),
         database},
        {"a damaged database", QStringLiteral("ana"), QStringLiteral("Ostecena"), QStringLiteral("Veleprodaja"),
         QStringLiteral("Datoteka \"%1\" je oštećena: ne može da se čita kao baza podataka.").arg(baza(QStringLiteral("Ostecena"))), database},
        {"an empty file", QStringLiteral("ana"), QStringLiteral("Prazna"), QStringLiteral("Veleprodaja"),
         QStringLiteral("Datoteka \"%1\" je prazna, nije baza podataka.").arg(baza(QStringLiteral("Prazna"))), database},
        {"a business line the database does not hold", QStringLiteral("ana"), QStringLiteral("Firma"), QStringLiteral("Maloprodaja"),
         QStringLiteral("Tip poslovanja \"Maloprodaja\" ne postoji u bazi Firma !!!"), businessLine},
        {"no business line", QStringLiteral("ana"), QStringLiteral("Firma"), QString(), QStringLiteral("Tip poslovanja je obavezan za unos."),
         businessLine},
        {"a ';' that would add keys to the connection string", QStringLiteral("ana;Data Source=drugi"), QStringLiteral("Firma"),
         QStringLiteral("Veleprodaja"), QStringLiteral("Znak ';' nije dozvoljen u imenu, lozinci, nazivu baze ni servera."),
         name},
    };
    // Each case uses a new dialog over the same stored settings. Only the user, database and line
    // are typed, and the password box is left as loaded.
    for (const Case &c : cases) {
        messages.clear();
        TfLogin login;
        // The dialog must be the active window, or focusWidget could not be checked.
        ASSERT_TRUE(showActive(&login)) << c.what;
        login.edName->setText(c.user);
        login.cbBaza->setEditText(c.database);
        login.cbPoslovi->setEditText(c.line);
        login.aOK->trigger();
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_EQ(messages[0].text, c.message) << c.what;
        EXPECT_EQ(messages[0].type, MsgDlgType::Warning) << c.what;
        EXPECT_NE(login.result(), 1) << c.what;
        EXPECT_TRUE(login.isVisible()) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), c.focus(login)) << c.what;
        // No case gets far enough to set the shared connection, the user, the database or the
        // business line code.
        EXPECT_EQ(SharedConnection, nullptr) << c.what;
        EXPECT_EQ(LoginUser, QString()) << c.what;
        EXPECT_EQ(LoginDatabase, QString()) << c.what;
        EXPECT_EQ(BusinessLineCode, 0) << c.what;
        EXPECT_EQ(readBytes(SettingsFile()), settingsBefore) << c.what;
        EXPECT_FALSE(QFile::exists(AppFolder + QStringLiteral("Verzija.ini"))) << c.what;
        // Hidden so that the next case's dialog becomes the active window.
        login.hide();
    }
}

TEST_F(LoginTest, AFailedAttemptThenARightOneConnectsWithTheRightString)
{
    createLocal(QStringLiteral("Firma"));
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Firma"));
    TfLogin login;
    login.cbBaza->setEditText(QStringLiteral("Nema"));
    // The database Nema does not exist, so the create question is answered No. Together with the
    // unknown-line warning that makes the two messages checked below.
    messages.answers = {mrNo};
    login.aOK->trigger();
    login.cbBaza->setEditText(QStringLiteral("Firma"));
    login.cbPoslovi->setEditText(QStringLiteral("Nepostojeci"));
    login.aOK->trigger();
    ASSERT_EQ(messages.size(), 2);
    login.cbPoslovi->setEditText(QStringLiteral("Veleprodaja"));
    // Surrounding spaces are trimmed from the name: the string below carries User ID=marko.
    login.edName->setText(QStringLiteral("  marko  "));
    login.aOK->trigger();
    ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
    EXPECT_EQ(LoginConnectionString,
              QStringLiteral("Provider=QSQLITE;Persist Security Info=False;User ID=marko;Initial Catalog=Firma;Data Source=(lokalni)"));
    // The dialog's connection is opened with exactly the published login string.
    EXPECT_EQ(login.acConnect.connectionString(), LoginConnectionString);
    EXPECT_EQ(LoginUser, QStringLiteral("marko"));
}

TEST_F(LoginTest, AMissingEmbeddedDatabaseIsCreatedOnlyWhenTheUserSaysSo)
{
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Nova"));
    const QString file = AppFolder + QStringLiteral("Baze/Nova.sqlite");
    {
        TfLogin login;
        // Answering No leaves no file and no login; the question offers exactly Yes and No.
        messages.answers = {mrNo};
        login.aOK->trigger();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].type, MsgDlgType::Confirmation);
        EXPECT_EQ(messages[0].buttons, mbYes | mbNo);
        EXPECT_EQ(messages[0].text, QStringLiteral("Baza podataka \"Nova\" ne postoji.\nDa li želite da je napravite?"));
        EXPECT_NE(login.result(), 1);
        EXPECT_FALSE(QFile::exists(file));
    }
    messages.clear();
    TfLogin login;
    // Yes creates the file and logs in. The question is the only message, and the new database
    // holds line code 1.
    messages.answers = {mrYes};
    login.aOK->trigger();
    ASSERT_EQ(messages.size(), 1) << messages.last().toStdString();
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(login.result(), 1);
    EXPECT_EQ(LoginDatabase, QStringLiteral("Nova"));
    EXPECT_EQ(BusinessLineCode, 1);
    // The new database holds the schema and the base rows.
    EXPECT_EQ(login.acConnect.scalar(QStringLiteral("SELECT regName FROM _regi")).toString(), QStringLiteral("Moja firma d.o.o."));
}

TEST_F(LoginTest, ANameThatCannotBeADatabaseIsRefusedBeforeAnythingIsCreated)
{
    // The first name would leave the database folder and is refused as invalid. The second has a
    // space and is refused with the list of allowed characters.
    struct Case {
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("../izvan"), QStringLiteral("Neispravan naziv baze: \"../izvan\"")},
        {QStringLiteral("Moja baza"),
         QStringLiteral("Baza \"Moja baza\" ne postoji, a ne može ni da se napravi pod tim nazivom: naziv sme da sadrži samo slova "
                        "bez kvačica, cifre, '_' i '-'.")},
    };
    for (const Case &c : cases) {
        // Overwritten for each case, so the login tries that name as the stored database.
        writeSettings(kLocalAdmin, QStringLiteral("ana"), c.name);
        messages.clear();
        TfLogin login;
        login.aOK->trigger();
        ASSERT_EQ(messages.size(), 1) << c.name.toStdString();
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_NE(login.result(), 1);
    }
    // The first name, resolved from the database folder, would land directly in the application
    // folder, so nothing named izvan may appear there.
    EXPECT_EQ(QDir(AppFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("izvan")),
              QStringList());
    // Neither refusal created a database under the local server.
    EXPECT_TRUE(DatabaseSetup::databases(kLocalAdmin).isEmpty());
}

TEST_F(LoginTest, TheBusinessLineListComesFromTheChosenDatabase)
{
    createLocal(QStringLiteral("Demo"), true);
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Demo"), QStringLiteral("Veleprodaja"));
    TfLogin login;
    login.show();
    // Opening the popup fills the list from the database in the box, keeping the current text.
    login.cbPoslovi->showPopup();
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
    QStringList lines = items(login.cbPoslovi);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Maloprodaja"), QStringLiteral("Veleprodaja")})) << "in alphabetical order";
    // The list must equal its own sorted copy, which confirms the alphabetical order.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Maloprodaja"), QStringLiteral("Veleprodaja")}));
    EXPECT_EQ(login.cbPoslovi->currentText(), QStringLiteral("Veleprodaja"));
    login.cbPoslovi->hidePopup();

    // Picking the second line and logging in files the run under its code.
    login.cbPoslovi->setCurrentIndex(login.cbPoslovi->findText(QStringLiteral("Maloprodaja")));
    login.edName->setText(QStringLiteral("ana"));
    login.aOK->trigger();
    ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
    EXPECT_EQ(BusinessLineName, QStringLiteral("Maloprodaja"));
    EXPECT_EQ(BusinessLineCode, 2);
}

TEST_F(LoginTest, ABusinessLineTypedInAnyCaseIsTheCataloguesLine)
{
    createLocal(QStringLiteral("Demo"), true);
    {
        Connection c;
        c.open(QStringLiteral("Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)"));
        // A third line whose first letter is not ASCII, to check that case folding covers it.
        c.exec(QStringLiteral("INSERT INTO _Poslovi (Sifra, Naziv) VALUES (3, 'Šabac promet')"));
    }
    const struct {
        const char *typed;
        const char *line;
        int code;
    } cases[] = {{"veleprodaja", "Veleprodaja", 1}, {"MALOPRODAJA", "Maloprodaja", 2}, {"šABAC PROMET", "Šabac promet", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The stored line is typed in another case, and the login runs without any typing.
        writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Demo"), QString::fromUtf8(c.typed));
        // Cleared so that a code left by the previous case cannot satisfy the check.
        BusinessLineCode = 0;
        TfLogin login;
        login.aOK->trigger();
        ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
        EXPECT_EQ(BusinessLineName, QString::fromUtf8(c.line));
        EXPECT_EQ(BusinessLineCode, c.code);
        IniFile s(SettingsFile());
        s.load();
        // The stored value is replaced by the catalogue's spelling, for example MALOPRODAJA
        // becomes Maloprodaja.
        EXPECT_EQ(s.value(kSection, QStringLiteral("Poslovi")), QString::fromUtf8(c.line)) << "stored as the catalogue spells it";
        // Cleared so that each case's login starts without the previous case's connection.
        SharedConnection = nullptr;
    }
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(LoginTest, TheBusinessLineListNeedsADatabaseThatCanBeRead)
{
    const QString admin = QStringLiteral("Provider=QPSQL;Persist Security Info=False;User ID=postgres;Password=Tajna1;"
                                         "Initial Catalog=postgres;Data Source=db.firma.rs:5432");
    writeSettings(admin, QStringLiteral("ana"), QString());
    TfLogin login;
    login.show();
    // With no database named, the popup is refused with a warning. The list stays closed and no
    // ConSA.txt is written.
    login.cbPoslovi->showPopup();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Molim vas, prethodno unesite naziv baze"));
    EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
    EXPECT_FALSE(login.cbPoslovi->view()->isVisible());
    EXPECT_FALSE(QFile::exists(AppFolder + QStringLiteral("ConSA.txt")));

    messages.clear();
    // A database that cannot be reached gives an error and leaves ConSA.txt. In it the password
    // value is replaced by four asterisks and the line ends with CRLF.
    login.cbBaza->setEditText(QStringLiteral("Nepostojeca"));
    login.cbPoslovi->showPopup();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Ne mogu da dobijem spisak baza!"));
    EXPECT_EQ(messages[0].type, MsgDlgType::Error);
    // Left for the administrator, without the password in the clear.
    EXPECT_EQ(readBytes(AppFolder + QStringLiteral("ConSA.txt")),
              QByteArray("Provider=QPSQL;Persist Security Info=False;User ID=postgres;Password=****;"
                         "Initial Catalog=postgres;Data Source=db.firma.rs:5432\r\n"));
}

TEST_F(LoginTest, TheServerAndDatabaseListsFollowTheServerBox)
{
    createLocal(QStringLiteral("Firma"));
    createLocal(QStringLiteral("Arhiva"));
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Firma"));
    TfLogin login;
    ASSERT_TRUE(showActive(&login));

    // Entering the database box by Tab fills it; the text typed stays.
    login.cbBaza->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(items(login.cbBaza), (QStringList{QStringLiteral("Arhiva"), QStringLiteral("Firma")}));
    EXPECT_EQ(login.cbBaza->currentText(), QStringLiteral("Firma"));

    // With no server named there is nothing to list, so the database list ends up empty.
    login.cbServer->setEditText(QString());
    login.cbBazaEnter();
    EXPECT_TRUE(items(login.cbBaza).isEmpty());

    // The server list always offers the local entry, and the emptied server text is not replaced.
    login.cbServerEnter();
    EXPECT_EQ(items(login.cbServer), QStringList{QStringLiteral("(lokalni)")});
    EXPECT_EQ(login.cbServer->currentText(), QString());
    // After the administrator string changes, the list also shows that string's Data Source value.
    AdminConnectionString = QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=db.firma.rs:5432");
    login.cbServerEnter();
    EXPECT_EQ(items(login.cbServer), (QStringList{QStringLiteral("(lokalni)"), QStringLiteral("db.firma.rs:5432")}));
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
}

TEST_F(LoginTest, EscapeEndsTheProgram)
{
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Firma"));
    TfLogin login;
    // Runs once exec has shown the login; Escape ends the dialog and asks for the program to end.
    OnModal atFLogin([](QWidget *w) {
        showActive(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }, named(QStringLiteral("fLogin")));
    EXPECT_EQ(login.exec(), QDialog::Rejected);
    EXPECT_TRUE(login.terminationRequested());
    // With stored settings the title carries the business line name instead of the first-run
    // title.
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Vendrolis - Veleprodaja"));
}

TEST_F(LoginTest, EnterPressesTheFocusedButtonNotTheLogin)
{
    createLocal(QStringLiteral("Firma"));
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Firma"));
    {
        // From the password, Tab twice is "Odustani": the program ends, nobody logs in.
        TfLogin login;
        OnModal atFLogin([&](QWidget *) {
            // With a stored user the password box starts focused; the Tab order from it is OK,
            // cancel, then options.
            ASSERT_TRUE(login.mskPassword->hasFocus());
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), login.bbtnCancel);
            // Return acts on the focused button, so this cancels instead of logging in.
            key(Qt::Key_Return);
        }, named(QStringLiteral("fLogin")));
        EXPECT_EQ(login.exec(), QDialog::Rejected);
        EXPECT_TRUE(login.terminationRequested());
        EXPECT_EQ(SharedConnection, nullptr);
    }
    {
        // Three times is the options button: it folds the server part away and the window stays.
        TfLogin login;
        ASSERT_TRUE(showActive(&login));
        login.mskPassword->setFocus();
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), login.btnOptions);
        // Return on the options button folds the server panel and neither logs in nor closes the
        // window.
        key(Qt::Key_Return);
        EXPECT_FALSE(login.pnlServer->isVisible());
        EXPECT_TRUE(login.isVisible());
        EXPECT_EQ(SharedConnection, nullptr) << "no login was attempted";
        // Once is "U redu", which logs in.
        login.mskPassword->setFocus();
        // One Tab from the password reaches OK, and Return logs in with the stored choices.
        key(Qt::Key_Tab);
        key(Qt::Key_Return);
        EXPECT_EQ(login.result(), 1) << messages.last().toStdString();
        EXPECT_EQ(SharedConnection, &login.acConnect);
    }
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(LoginTest, TheOptionsButtonTogglesTheServerPartAndHidesTheAdministratorWindow)
{
    writeSettings(kLocalAdmin, QStringLiteral("ana"), QStringLiteral("Firma"));
    TfLogin login;
    ASSERT_TRUE(showActive(&login));
    EXPECT_TRUE(login.btnOptions->isVisible());
    EXPECT_TRUE(login.pnlServer->isVisible());
    // Folding the server panel must make the window shorter than this.
    const int fullHeight = login.height();
    login.btnOptions->click();
    QApplication::processEvents();
    EXPECT_FALSE(login.pnlServer->isVisible());
    // The button text's arrow shows which way the next click will toggle the panel.
    EXPECT_EQ(login.btnOptions->text(), QStringLiteral("Op&cije -->"));
    EXPECT_LT(login.height(), fullHeight);
    login.btnOptions->click();
    EXPECT_TRUE(login.pnlServer->isVisible());
    EXPECT_EQ(login.btnOptions->text(), QStringLiteral("Op&cije <--"));

    // A plain right click does nothing; Shift+Alt+right click opens the administrator window.
    QTest::mouseClick(login.btnOptions, Qt::RightButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QString shown;
    // The administrator window shows the current administrator string. Its OK button takes the
    // edited text into AdminConnectionString.
    OnModal atFLoginSa([&](QWidget *w) {
        auto *sa = static_cast<TfLoginSa *>(w);
        shown = sa->edtConSa->text();
        EXPECT_FALSE(sa->spOK->icon().isNull());
        EXPECT_EQ(sa->spOK->toolTip(), QStringLiteral("Zatvori prozor"));
        sa->edtConSa->setText(QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=novi:5432"));
        sa->spOK->click();
    }, named(QStringLiteral("fLoginSa")));
    // The window opens on the button press with Shift and Alt held.
    QTest::mousePress(login.btnOptions, Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(shown, kLocalAdmin);
    EXPECT_EQ(AdminConnectionString, QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=novi:5432"));
    // The new string is used at once by the server list.
    login.cbServerEnter();
    EXPECT_TRUE(items(login.cbServer).contains(QStringLiteral("novi:5432")));

    // Escape leaves the administrator window without taking the text.
    OnModal atFLoginSaAgain([&](QWidget *w) {
        auto *sa = static_cast<TfLoginSa *>(w);
        showActive(sa);
        sa->edtConSa->setText(QStringLiteral("nešto drugo"));
        QTest::keyClick(sa->edtConSa, Qt::Key_Escape);
    }, named(QStringLiteral("fLoginSa")));
    // Opens the administrator window directly, without the mouse gesture.
    login.btnOptionsAdminClick();
    EXPECT_EQ(AdminConnectionString, QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=novi:5432"));
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
}

TEST(ConnectionStrings, TheMaskedAdministratorStringHidesOnlyThePassword)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {QStringLiteral("Provider=QPSQL;User ID=postgres;Password=tajna;Data Source=s"),
         QStringLiteral("Provider=QPSQL;User ID=postgres;Password=****;Data Source=s")},
        {QStringLiteral("Provider=QPSQL;user id=sa;PASSWORD=x=y;Data Source=s"),
         QStringLiteral("Provider=QPSQL;user id=sa;PASSWORD=****;Data Source=s")},
        {QStringLiteral("Provider=QPSQL;User ID=postgres;Data Source=s"), QStringLiteral("Provider=QPSQL;User ID=postgres;Data Source=s")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfLogin::maskedConnectionString(c.in), c.out) << c.in.toStdString();
}

} // namespace
