// The login against a real PostgreSQL server: passwords over TCP, roles with and
// without rights on the business tables, the operating-system login over the
// local socket, and the lists the administrator's connection gives.
#include "common/TestDatabase.h"
#include "data/Collation.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "login/f_Login.h"
#include "data/IniFile.h"
#include "common/UiHelpers.h"

#include <QCoreApplication>
#include <pwd.h>
#include <unistd.h>

namespace {

// Section of the settings file that writeSettings fills and that the login reads the stored
// server, database, user, mode, admin string and business line from.
const QString kSection = QStringLiteral("SQL_SERVER");

// Name of the process's effective user from the password database, or an empty string when
// getpwuid finds no entry; the operating-system login test compares it with the rolname column of
// pg_roles.
QString osUser()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Each test gets a fresh application folder, a log that records the messages the login shows
// instead of displaying them, a new PostgreSQL test database and a separate administrator
// connection. Every role a test creates is appended to roles so TearDown can drop it again.
class PgLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the value "skip" skips the suite; an unset variable or any other value runs it
        // against the server.
        if (qEnvironmentVariable("VENDROLIS_TEST_PG") == QLatin1String("skip"))
            GTEST_SKIP() << "PostgreSQL explicitly skipped (VENDROLIS_TEST_PG=skip)";
        ProgramNumber = 6;
        try {
            db = std::make_unique<TestDatabase>(TestEngine::PostgreSQL);
            admin.open(TestDatabase::postgresAdminString());
        } catch (const DbError &e) {
            // An unreachable server is a failure, not a skip. FAIL returns from SetUp, so the test
            // body does not run. roles is still empty then, so TearDown runs its loop zero times
            // and never touches the unset db.
            FAIL() << "no test server: " << e.message().toStdString();
        }
        // socketServer is the data source of the administrator's string, which the tests use as
        // the local-socket server. tcpServer is the loopback address with the port from the
        // environment; if that variable is unset, it ends in a bare colon.
        socketServer = ConnectionString::parse(TestDatabase::postgresAdminString()).dataSource();
        tcpServer = QStringLiteral("127.0.0.1:") + qEnvironmentVariable("VENDROLIS_PG_PORT");
    }
    void TearDown() override
    {
        // A role that still holds grants cannot be dropped, so DROP OWNED BY first runs on the
        // test database's own connection, where the grants were made, and only then does the
        // administrator drop the role. A failure is reported and the loop goes on to the next
        // role.
        for (const QString &role : roles) {
            try {
                db->connection().exec(QStringLiteral("DROP OWNED BY %1").arg(role));
                admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (const DbError &e) {
                ADD_FAILURE() << "cannot drop role " << role.toStdString() << ": " << e.message().toStdString();
            }
        }
    }

    // A login role; with `rights` it may read every table of the test database.
    QString createRole(const QString &suffix, const QString &password, bool rights)
    {
        // The process id keeps roles of test processes running at the same time apart: pid 4242
        // with suffix "tls" gives vl_4242_tls. The DROP before CREATE clears a leftover of an
        // earlier run that had the same pid.
        const QString role = QStringLiteral("vl_%1_%2").arg(QCoreApplication::applicationPid()).arg(suffix);
        admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password));
        // The role is recorded before the GRANT, so TearDown drops it even when the GRANT throws.
        roles << role;
        // Grants belong to one database, so they go through the test database's connection and not
        // the administrator's. ALL TABLES covers only the tables that exist at this moment.
        if (rights)
            db->connection().exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        return role;
    }

    // A stored administrator connection to the test server, as after a first start.
    void writeSettings(const QString &server, const QString &user, const QString &mode = QStringLiteral("SQL"))
    {
        IniFile s(SettingsFile());
        s.setValue(kSection, QStringLiteral("SERVER"), server);
        s.setValue(kSection, QStringLiteral("BAZA"), db->name());
        s.setValue(kSection, QStringLiteral("KORISNIK"), user);
        s.setValue(kSection, QStringLiteral("LOG"), mode);
        // The administrator's connection string is stored scrambled; the TLS test below rewrites
        // this key with extra keys to see which of them reach the user's connection.
        s.setValue(kSection, QStringLiteral("conSA"), ScrambleText(TestDatabase::postgresAdminString()));
        s.setValue(kSection, QStringLiteral("Poslovi"), QStringLiteral("Veleprodaja"));
        s.save();
    }

    ScopedAppFolder folder;
    MessageLog messages;
    std::unique_ptr<TestDatabase> db;
    Connection admin;
    QString socketServer, tcpServer;
    QStringList roles;
};

// The postgres user over the local socket with the password field left empty. The expected string
// holds no Password part at all, not even an empty one, and the stored business line "Veleprodaja"
// resolves to code 1.
TEST_F(PgLoginTest, AnEmptyPasswordLeavesNoPasswordPartInTheString)
{
    writeSettings(socketServer, QStringLiteral("postgres"));
    TfLogin login;
    login.aOK->trigger();
    // result() equal to 1 means the user was admitted; on failure the last logged message is
    // printed to show why.
    ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
    EXPECT_EQ(LoginConnectionString, QStringLiteral("Provider=QPSQL;Persist Security Info=False;User ID=postgres;Initial Catalog=%1;Data Source=%2")
                                         .arg(db->name(), socketServer));
    EXPECT_FALSE(LoginConnectionString.contains(QStringLiteral("Password=")));
    EXPECT_EQ(LoginServer, socketServer);
    EXPECT_EQ(BusinessLineCode, 1);
}

// The second wrong password is a prefix of the right one, so a comparison that only checks a
// prefix would admit it. Each refused attempt logs exactly one message and leaves no shared
// connection behind.
TEST_F(PgLoginTest, TwoWrongPasswordsThenTheRightOneConnectWithExactlyItsString)
{
    const QString role = createRole(QStringLiteral("prodavac"), QStringLiteral("Tajna1"), true);
    writeSettings(tcpServer, role);
    TfLogin login;
    for (const QString &wrong : {QStringLiteral("pogresna"), QStringLiteral("Tajna")}) {
        login.mskPassword->setText(wrong);
        login.aOK->trigger();
        EXPECT_NE(login.result(), 1);
        EXPECT_EQ(messages.last(), QStringLiteral("Neispravni korisnički podaci ime i/ili lozinka !!!"));
        EXPECT_EQ(SharedConnection, nullptr);
    }
    // One message per wrong attempt and none more, so the earlier attempts added nothing else to
    // the log.
    EXPECT_EQ(messages.size(), 2);
    login.mskPassword->setText(QStringLiteral("Tajna1"));
    login.aOK->trigger();
    ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
    // The parts come in a fixed order: User ID, Password, Initial Catalog, Data Source. Both the
    // global string and the dialog's own connection must be exactly this.
    const QString expected = QStringLiteral("Provider=QPSQL;Persist Security Info=False;User ID=%1;Password=Tajna1;Initial Catalog=%2;Data Source=%3")
                                 .arg(role, db->name(), tcpServer);
    EXPECT_EQ(LoginConnectionString, expected);
    EXPECT_EQ(login.acConnect.connectionString(), expected);
    EXPECT_TRUE(login.acConnect.isOpen());
    EXPECT_EQ(LoginUser, role);
    EXPECT_EQ(LoginPassword, QStringLiteral("Tajna1"));
    // The password stays out of the settings file.
    IniFile s(SettingsFile());
    s.load();
    // Every key is unscrambled before the check, so the password may appear neither as plain text
    // nor in scrambled form.
    for (const QString &key : s.keys(kSection))
        EXPECT_FALSE(UnscrambleText(s.value(kSection, key)).contains(QStringLiteral("Tajna1"))) << key.toStdString();
}

TEST_F(PgLoginTest, TheAdministratorsTlsKeysGoWithTheUsersConnectionToTheServer)
{
    const QString role = createRole(QStringLiteral("tls"), QStringLiteral("Tajna1"), true);
    struct Case {
        const char *keys;
        bool admitted;
    } cases[] = {
        {";SSL Mode=disable", true},
        // The test server speaks no TLS: a connection that requires it is refused.
        {";SSL Mode=require", false},
    };
    // Each case starts from the stored settings and then replaces conSA with the administrator's
    // string plus the case's keys. The log is cleared so that only this case's messages count.
    for (const Case &c : cases) {
        writeSettings(tcpServer, role);
        IniFile s(SettingsFile());
        s.load();
        s.setValue(kSection, QStringLiteral("conSA"), ScrambleText(TestDatabase::postgresAdminString() + QString::fromLatin1(c.keys)));
        s.save();
        messages.clear();
        TfLogin login;
        login.mskPassword->setText(QStringLiteral("Tajna1"));
        login.aOK->trigger();
        // All logged messages are joined with '|' so a failure shows everything the login said.
        EXPECT_EQ(login.result() == 1, c.admitted) << c.keys << ": " << messages.texts().join(QLatin1Char('|')).toStdString();
        // The keys end the user's string in both cases, so a refusal comes from the server and not
        // from the keys having been dropped.
        EXPECT_TRUE(LoginConnectionString.endsWith(QString::fromLatin1(c.keys))) << LoginConnectionString.toStdString();
        if (c.admitted) {
            // pg_stat_ssl for this connection's own backend shows whether TLS is in use; with SSL
            // Mode=disable it must be false.
            EXPECT_FALSE(login.acConnect.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
        } else {
            EXPECT_EQ(messages.last(), QStringLiteral("Neispravni korisnički podaci ime i/ili lozinka !!!"));
        }
    }
}

// A role without grants, a role with SELECT on the tables, and a name the server does not know.
// Only the second is admitted, and each refusal shows exactly one message.
TEST_F(PgLoginTest, OnlyARoleThatMayReadTheBusinessTablesIsAdmitted)
{
    struct Case {
        const char *what;
        bool rights;
        QString password;
        bool admitted;
        QString message;
    } cases[] = {
        {"no rights", false, QStringLiteral("Lozinka1"), false, QStringLiteral("Nemate pravo pristupa nad bazom %1 !!!")},
        {"SELECT on the tables", true, QStringLiteral("Lozinka2"), true, QString()},
        {"a role that does not exist", false, QString(), false, QStringLiteral("Neispravni korisnički podaci ime i/ili lozinka !!!")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The login's globals from the previous case would otherwise still be set, and the refused
        // cases' checks on LoginUser and SharedConnection would see them.
        ScopedAppFolder::clearLoginState();
        messages.clear();
        // An empty password marks the case of the unknown role. That name is never created, so it
        // is not added to roles. n counts only the created roles, which get the suffixes 1 and 2.
        const QString role = c.password.isEmpty() ? QStringLiteral("vl_nepostoji_%1").arg(QCoreApplication::applicationPid())
                                                  : createRole(QString::number(++n), c.password, c.rights);
        writeSettings(tcpServer, role);
        TfLogin login;
        // The unknown role still types a password, so the refusal comes from the server and not
        // from an empty field.
        login.mskPassword->setText(c.password.isEmpty() ? QStringLiteral("nesto") : c.password);
        login.aOK->trigger();
        EXPECT_EQ(login.result() == 1, c.admitted) << c.what;
        if (c.admitted) {
            EXPECT_TRUE(messages.empty()) << c.what << ": " << messages.last().toStdString();
            EXPECT_EQ(LoginUser, role);
            EXPECT_EQ(SharedConnection, &login.acConnect);
        } else {
            ASSERT_EQ(messages.size(), 1) << c.what;
            // Only the no-rights message carries %1, which is filled with the test database's
            // name.
            EXPECT_EQ(messages[0].text, c.message.contains(QLatin1String("%1")) ? c.message.arg(db->name()) : c.message) << c.what;
            EXPECT_EQ(SharedConnection, nullptr) << c.what;
            EXPECT_FALSE(login.acConnect.isOpen()) << c.what;
            EXPECT_EQ(LoginUser, QString()) << c.what;
        }
    }
}

TEST_F(PgLoginTest, TheOperatingSystemLoginNeedsARoleOfThatNameWithRights)
{
    const QString user = osUser();
    ASSERT_FALSE(user.isEmpty());
    // The test creates and later drops a role with the operating-system user's name, so it skips
    // rather than drop a role the server already had.
    const bool exists = !admin.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = :n"), {{QStringLiteral("n"), user}}).isNull();
    if (exists)
        GTEST_SKIP() << "the test server already has a role named " << user.toStdString();

    // NT mode over the local socket. The stored name "ana" does not appear in the NT connection
    // string, so the server sees the operating-system user.
    writeSettings(socketServer, QStringLiteral("ana"), QStringLiteral("NT"));
    {
        TfLogin login;
        login.aOK->trigger();
        EXPECT_NE(login.result(), 1);
        ASSERT_EQ(messages.size(), 1);
        // With no role of that name, exactly one System message appears with the program's error
        // caption and names the database.
        EXPECT_EQ(messages[0].kind, QStringLiteral("System"));
        EXPECT_EQ(messages[0].caption, QStringLiteral("Vendrolis - erroR"));
        EXPECT_EQ(messages[0].text, QStringLiteral("Nemate pravo pristupa nad bazom : %1\nPokušajte ponovo").arg(db->name()));
    }

    // A role without rights connects, but may not read the business tables.
    admin.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(user));
    // The quoted form is recorded so TearDown's DROP statements name the same case-sensitive role
    // that was created.
    roles << QStringLiteral("\"%1\"").arg(user);
    {
        messages.clear();
        TfLogin login;
        login.aOK->trigger();
        EXPECT_NE(login.result(), 1);
        EXPECT_EQ(messages.size(), 1);
        // After the refusal the login string holds only the integrated-security parts, without
        // catalog or source.
        EXPECT_EQ(LoginConnectionString, QStringLiteral("Provider=QPSQL;Integrated Security=SSPI;Persist Security Info=False"));
    }

    db->connection().exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO \"%1\"").arg(user));
    messages.clear();
    {
        TfLogin login;
        // The name field is emptied, so the admission rests on the operating-system user alone.
        login.edName->clear();
        login.aOK->trigger();
        ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
        EXPECT_EQ(LoginConnectionString, QStringLiteral("Provider=QPSQL;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=%1;Data Source=%2")
                                             .arg(db->name(), socketServer));
        EXPECT_EQ(LoginUser, QStringLiteral("Windows NT Autorizacija"));
    }
    // The next start shows that name in the user field.
    TfLogin next;
    EXPECT_EQ(next.edName->text(), QStringLiteral("Windows NT Autorizacija"));
    EXPECT_EQ(next.authMode(), QStringLiteral("NT"));
}

TEST_F(PgLoginTest, TheAdministratorConnectionListsTheServerDatabasesAndBusinessLines)
{
    writeSettings(socketServer, QStringLiteral("postgres"));
    TfLogin login;
    // Entering the server box lists "(lokalni)" first and then the stored server.
    login.cbServerEnter();
    QStringList servers;
    for (int i = 0; i < login.cbServer->count(); ++i)
        servers << login.cbServer->itemText(i);
    EXPECT_EQ(servers, (QStringList{QStringLiteral("(lokalni)"), socketServer}));

    login.cbBazaEnter();
    QStringList databases;
    for (int i = 0; i < login.cbBaza->count(); ++i)
        databases << login.cbBaza->itemText(i);
    EXPECT_TRUE(databases.contains(db->name()));
    // The server's own databases postgres and template1 are left out of the list.
    EXPECT_FALSE(databases.contains(QStringLiteral("postgres")));
    EXPECT_FALSE(databases.contains(QStringLiteral("template1")));
    EXPECT_EQ(login.cbBaza->currentText(), db->name());

    QStringList sorted = databases;
    Collation::sort(sorted);
    // Collation::sort is the reference order the list has to match.
    EXPECT_EQ(databases, sorted) << "in alphabetical order, as the embedded engine's";

    // At this point the test database holds only the one business line, Veleprodaja.
    login.cbPoslovi->setEditText(QString());
    ASSERT_TRUE(login.cbPosloviDropDown()) << messages.last().toStdString();
    EXPECT_EQ(login.cbPoslovi->count(), 1);
    EXPECT_EQ(login.cbPoslovi->itemText(0), QStringLiteral("Veleprodaja"));
    EXPECT_TRUE(messages.empty());

    // The lines come in alphabetical order (the server returns them as they were added),
    // and a line typed in any case is the catalogue's.
    db->connection().exec(QStringLiteral("INSERT INTO _Poslovi (Sifra, Naziv) VALUES (2, 'Maloprodaja'), (3, 'Šabac promet')"));
    ASSERT_TRUE(login.cbPosloviDropDown()) << messages.last().toStdString();
    QStringList lines;
    for (int i = 0; i < login.cbPoslovi->count(); ++i)
        lines << login.cbPoslovi->itemText(i);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Maloprodaja"), QStringLiteral("Šabac promet"), QStringLiteral("Veleprodaja")}));
    // A name typed with other letter cases is matched to the catalogue entry, and the login takes
    // over both its spelling and its code 3.
    login.cbPoslovi->setEditText(QStringLiteral("šABAC PROMET"));
    login.aOK->trigger();
    ASSERT_EQ(login.result(), 1) << messages.last().toStdString();
    EXPECT_EQ(BusinessLineName, QStringLiteral("Šabac promet"));
    EXPECT_EQ(BusinessLineCode, 3);
}

} // namespace
