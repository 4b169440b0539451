// Where the local files are: beside a program run from its own folder, in the
// user's freedesktop folders when installed; the print templates copied for the
// user on first use; a settings file of the old name merged once.
#include "common/ScopedEnv.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Global.h"
#include "data/IniFile.h"
#include "data/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Turns a QString into a std::string so that a failing EXPECT_EQ prints both paths as readable
// text.
std::string str(const QString &s)
{
    return s.toStdString();
}

// Makes every missing parent folder first, since opening for writing does not create them; the
// ASSERT_TRUE returns only from this helper, so the calling test goes on after the failure is
// recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << str(path);
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so comparing a missing file with expected
// bytes fails instead of throwing.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A machine of its own: a home, the user's freedesktop folders, an installed
// prefix (<root>/usr/bin, <root>/usr/share/vendrolis with the shipped files) and
// a build tree (<root>/build/bin with the shipped files beside the program).
class PathsTest : public ::testing::Test {
protected:
    // The ScopedEnv members are built after root because they are declared after it, so
    // root.path() is already the temporary folder when HOME, XDG_CONFIG_HOME and XDG_DATA_HOME are
    // pointed inside it. The same three shipped files go under both the prefix's share folder and
    // the build tree's program folder, so each decision finds them where it looks.
    PathsTest()
        : home("HOME", root.path() + QStringLiteral("/home")),
          config("XDG_CONFIG_HOME", root.path() + QStringLiteral("/home/cfg")),
          data("XDG_DATA_HOME", root.path() + QStringLiteral("/home/podaci"))
    {
        for (const QString &base : {prefixShare(), buildBin()}) {
            writeFile(base + QStringLiteral("Stampa/StampaFakt.html"), "<p>faktura {{Broj}}</p>");
            writeFile(base + QStringLiteral("Graphics/Logo.jpg"), "logo");
            writeFile(base + QStringLiteral("Help/Pomoc.html"), "<h1>Pomoc</h1>");
        }
        QDir().mkpath(prefixBin());
        m_savedAppFolder = AppFolder;
    }
    // Puts back the default folders and the AppFolder seen before the test, so a decision made
    // here does not reach the next test.
    ~PathsTest() override
    {
        Paths::set(Paths::Folders());
        AppFolder = m_savedAppFolder;
    }
    // Each folder ends in a slash, so an expected path is built by appending a relative name, as
    // in prefixShare() + "Stampa/StampaFakt.html".
    QString prefixBin() const { return root.path() + QStringLiteral("/usr/bin/"); }
    QString prefixShare() const { return root.path() + QStringLiteral("/usr/share/vendrolis/"); }
    QString buildBin() const { return root.path() + QStringLiteral("/build/bin/"); }
    QString userConfig() const { return root.path() + QStringLiteral("/home/cfg/vendrolis/"); }
    QString userData() const { return root.path() + QStringLiteral("/home/podaci/vendrolis/"); }
    // As the program does at start, for a program file in `folder`.
    void startIn(const QString &folder)
    {
        // AppFolder takes the user's data folder for an installed program and the shipped folder
        // otherwise, which the checks after each startIn call rely on.
        const Paths::Folders f = Paths::decide(folder);
        Paths::set(f);
        AppFolder = f.installed ? f.data : f.shipped;
    }

    QTemporaryDir root;
    ScopedEnv home, config, data;

private:
    QString m_savedAppFolder;
};

TEST_F(PathsTest, TheProgramsFolderDecidesBetweenBesideItAndTheUsersFolders)
{
    // An empty config or data means the decision gives no user folder: a program run beside its
    // files keeps everything there.
    struct Case {
        const char *what;
        QString programFolder;
        bool installed;
        QString shipped, config, data;
    } cases[] = {
        {"build tree", buildBin(), false, buildBin(), QString(), QString()},
        {"build tree without the slash", root.path() + QStringLiteral("/build/bin"), false, buildBin(), QString(), QString()},
        {"installed under a prefix", prefixBin(), true, prefixShare(), userConfig(), userData()},
        {"installed, named with dots", root.path() + QStringLiteral("/usr/lib/../bin"), true, prefixShare(), userConfig(), userData()},
    };
    for (const Case &c : cases) {
        // The second and fourth cases show the folder is normalised: "/build/bin" gains its slash,
        // and "/usr/lib/../bin" resolves to the prefix's bin, so both answer as their plain forms
        // do.
        const Paths::Folders f = Paths::decide(c.programFolder);
        EXPECT_EQ(f.installed, c.installed) << c.what;
        EXPECT_EQ(str(f.shipped), str(c.shipped)) << c.what;
        EXPECT_EQ(str(f.config), str(c.config)) << c.what;
        EXPECT_EQ(str(f.data), str(c.data)) << c.what;
    }

    // Without the freedesktop variables: the folders they default to in the home.
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt), noData("XDG_DATA_HOME", std::nullopt);
    // With both variables unset for this scope, the user folders fall back to HOME/.config and
    // HOME/.local/share, each with vendrolis appended.
    const Paths::Folders f = Paths::decide(prefixBin());
    EXPECT_EQ(str(f.config), str(root.path() + QStringLiteral("/home/.config/vendrolis/")));
    EXPECT_EQ(str(f.data), str(root.path() + QStringLiteral("/home/.local/share/vendrolis/")));
}

TEST_F(PathsTest, EveryLocalFileFollowsTheDecision)
{
    // "(lokalni)" as the data source puts the embedded database among the local files, named after
    // the catalog: Demo gives Baze/Demo.sqlite under the data folder or beside the program.
    const auto sqlite = [] {
        return Connection::sqliteFile(ConnectionString::parse(QStringLiteral("Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)")));
    };
    // installed is a full path, beside is relative to buildBin(). Settings and window places share
    // one file, and help and pictures come from the shipped share folder when installed, not from
    // the user's config.
    struct Case {
        const char *what;
        std::function<QString()> path;
        QString installed, beside; // beside: the path under the build tree's program folder
    } cases[] = {
        {"settings", SettingsFile, userConfig() + QStringLiteral("Vendrolis.ini"), QStringLiteral("Vendrolis.ini")},
        {"window places", GeometryFile, userConfig() + QStringLiteral("Vendrolis.ini"), QStringLiteral("Vendrolis.ini")},
        {"version", Paths::versionFile, userConfig() + QStringLiteral("Verzija.ini"), QStringLiteral("Verzija.ini")},
        {"administrator string", Paths::adminConnectionDump, userConfig() + QStringLiteral("ConSA.txt"), QStringLiteral("ConSA.txt")},
        {"embedded database", sqlite, userData() + QStringLiteral("Baze/Demo.sqlite"), QStringLiteral("Baze/Demo.sqlite")},
        {"grid layout", [] { return Paths::gridLayoutFile(QStringLiteral("fPartneri_frmMain")); },
         userConfig() + QStringLiteral("Tabele/fPartneri_frmMain"), QStringLiteral("Tabele/fPartneri_frmMain")},
        {"report layouts", Paths::reportLayoutFolder, userConfig() + QStringLiteral("Izvestaji/"), QStringLiteral("Izvestaji/")},
        {"lot chooser layout", Paths::lotChooserLayoutFile, userConfig() + QStringLiteral("fFaktStavkeDijalog.ini"),
         QStringLiteral("fFaktStavkeDijalog.ini")},
        {"help", Paths::helpFile, prefixShare() + QStringLiteral("Help/Pomoc.html"), QStringLiteral("Help/Pomoc.html")},
        {"picture", [] { return Paths::picture(QStringLiteral("logo.bmp")); }, prefixShare() + QStringLiteral("Graphics/logo.bmp"),
         QStringLiteral("Graphics/logo.bmp")},
        {"logo, the user has none", [] { return Paths::printPicture(QStringLiteral("Logo.jpg")); },
         prefixShare() + QStringLiteral("Graphics/Logo.jpg"), QStringLiteral("Graphics/Logo.jpg")},
    };

    // An installed start: every path below must land in the user's folders or in the prefix's
    // share folder.
    startIn(prefixBin());
    EXPECT_EQ(str(AppFolder), str(userData()));
    for (const Case &c : cases)
        EXPECT_EQ(str(c.path()), str(c.installed)) << "installed: " << c.what;

    // A second decision replaces the first within one test, so the same lookups now answer beside
    // the program.
    startIn(buildBin());
    EXPECT_EQ(str(AppFolder), str(buildBin()));
    for (const Case &c : cases)
        EXPECT_EQ(str(c.path()), str(buildBin() + c.beside)) << "beside: " << c.what;
    // Beside the program the template is the shipped file itself, never a copy.
    EXPECT_EQ(str(Paths::printTemplate(QStringLiteral("StampaFakt.html"))), str(buildBin() + QStringLiteral("Stampa/StampaFakt.html")));
    // Both user folders are still absent after every lookup above, the installed ones included, so
    // asking for a path never creates its folder.
    EXPECT_FALSE(QFileInfo::exists(userData()));
    EXPECT_FALSE(QFileInfo::exists(userConfig()));
}

TEST_F(PathsTest, AnInstalledProgramCopiesTheShippedTemplateOnceAndKeepsTheUsersEdits)
{
    const QString shipped = prefixShare() + QStringLiteral("Stampa/StampaFakt.html");
    // The shipped template is made read-only; the copy checked below must still be writable by its
    // owner, so it cannot simply keep the source's permissions.
    QFile::setPermissions(shipped, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    startIn(prefixBin());

    const QString own = userData() + QStringLiteral("Stampa/StampaFakt.html");
    // No copy exists before the first request for the template.
    EXPECT_FALSE(QFileInfo::exists(own));
    // ASSERT, since the steps below write into this path.
    ASSERT_EQ(str(Paths::printTemplate(QStringLiteral("StampaFakt.html"))), str(own));
    EXPECT_EQ(readFile(own), QByteArray("<p>faktura {{Broj}}</p>"));
    EXPECT_TRUE(QFileInfo(own).permissions() & QFileDevice::WriteOwner);

    // The user's change survives the next print; the shipped file is never touched.
    writeFile(own, "<p>naša faktura {{Broj}}</p>");
    // A second request finds the user's copy and returns it without copying over it.
    EXPECT_EQ(str(Paths::printTemplate(QStringLiteral("StampaFakt.html"))), str(own));
    EXPECT_EQ(readFile(own), QByteArray("<p>naša faktura {{Broj}}</p>"));
    EXPECT_EQ(readFile(shipped), QByteArray("<p>faktura {{Broj}}</p>"));

    // A template the package does not ship is not made up: the missing path is named.
    EXPECT_EQ(str(Paths::printTemplate(QStringLiteral("Nema.html"))), str(prefixShare() + QStringLiteral("Stampa/Nema.html")));
    // Asking for a template that is not shipped returns the shipped path that does not exist, and
    // no empty copy is made in the user's folder.
    EXPECT_FALSE(QFileInfo::exists(userData() + QStringLiteral("Stampa/Nema.html")));

    // The user's own logo takes the shipped one's place on the invoice.
    writeFile(userData() + QStringLiteral("Graphics/Logo.jpg"), "nas logo");
    // Once the user has a Graphics/Logo.jpg of their own, printPicture prefers it; without one it
    // gives the shipped file, as the "logo, the user has none" case of the previous test shows.
    EXPECT_EQ(str(Paths::printPicture(QStringLiteral("Logo.jpg"))), str(userData() + QStringLiteral("Graphics/Logo.jpg")));
}

TEST_F(PathsTest, ASettingsFileOfTheOldNameIsMergedOnce)
{
    // Each case starts from this folder emptied, so no file is left over from the case before.
    const QString dir = root.path() + QStringLiteral("/spajanje/");
    const QString old = dir + QStringLiteral("vendrolis.ini");
    // The two names differ only in the case of their first letter, so on a case-sensitive file
    // system they are two files.
    const QString into = dir + QStringLiteral("Vendrolis.ini");
    // Loads the merged file afresh on each call, so it reports what is on disk; "(nema)" comes
    // back for a key the file lacks.
    const auto value = [&](const QString &section, const QString &key) {
        IniFile f(into);
        f.load();
        return f.value(section, key, QStringLiteral("(nema)"));
    };

    struct Case {
        const char *what;
        QByteArray oldText, currentText; // empty current: no file yet
        QString kursnaLista, server, gore;
    } cases[] = {
        {"both files: what the current file holds wins",
         "[Internet]\r\nKursnaLista=http://ogledalo.example\r\n[SQL_SERVER]\r\nSERVER=stari\r\n",
         "[SQL_SERVER]\r\nSERVER=(lokalni)\r\n[fMain]\r\nGore=40\r\n",
         QStringLiteral("http://ogledalo.example"), QStringLiteral("(lokalni)"), QStringLiteral("40")},
        {"only the old file", "[Internet]\r\nkursnalista=http://ogledalo.example\r\n[SQL_SERVER]\r\nSERVER=stari\r\n", QByteArray(),
         QStringLiteral("http://ogledalo.example"), QStringLiteral("stari"), QStringLiteral("(nema)")},
        {"keys told apart without case", "[internet]\r\nKURSNALISTA=http://stara.example\r\n",
         "[Internet]\r\nKursnaLista=http://nova.example\r\n", QStringLiteral("http://nova.example"),
         QStringLiteral("(nema)"), QStringLiteral("(nema)")},
    };
    // In the first case SERVER is in both files and the current "(lokalni)" is kept, while
    // KursnaLista, found only in the old file, is added; in the second the merged file is made
    // from the old one alone; in the third "[internet]" and "KURSNALISTA" match "[Internet]" and
    // "KursnaLista", so the current value is kept and no second key is written.
    for (const Case &c : cases) {
        QDir(dir).removeRecursively();
        writeFile(old, c.oldText);
        // An empty currentText leaves the merged file unwritten, so the merge has to create it.
        if (!c.currentText.isEmpty())
            writeFile(into, c.currentText);
        // true means a merge took place.
        EXPECT_TRUE(Paths::mergeOldSettings(old, into)) << c.what;
        EXPECT_EQ(str(value(QStringLiteral("Internet"), QStringLiteral("KursnaLista"))), str(c.kursnaLista)) << c.what;
        EXPECT_EQ(str(value(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER"))), str(c.server)) << c.what;
        EXPECT_EQ(str(value(QStringLiteral("fMain"), QStringLiteral("Gore"))), str(c.gore)) << c.what;
        // The old file is gone afterwards, and its bytes survive unchanged under the old name plus
        // ".spojeno".
        EXPECT_FALSE(QFileInfo::exists(old)) << c.what;
        EXPECT_EQ(readFile(old + QStringLiteral(".spojeno")), c.oldText) << c.what;

        // Read once: a value changed afterwards stays changed at the next start.
        IniFile f(into);
        f.load();
        f.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), QStringLiteral("http://izmenjeno.example"));
        f.save();
        // The old file having been renamed, a second call finds nothing to merge and returns
        // false, so the edit just saved is not overwritten.
        EXPECT_FALSE(Paths::mergeOldSettings(old, into)) << c.what;
        EXPECT_EQ(str(value(QStringLiteral("Internet"), QStringLiteral("KursnaLista"))), str(QStringLiteral("http://izmenjeno.example"))) << c.what;
    }

    // Nothing to merge: no file is made, and a file is never merged into itself.
    QDir(dir).removeRecursively();
    // With no old file, false is returned and the merged file is not created.
    EXPECT_FALSE(Paths::mergeOldSettings(old, into));
    EXPECT_FALSE(QFileInfo::exists(into));
    writeFile(into, "[SQL_SERVER]\r\nSERVER=(lokalni)\r\n");
    // The same path given as both old and merged file is refused, leaving its contents byte for
    // byte as they were.
    EXPECT_FALSE(Paths::mergeOldSettings(into, into));
    EXPECT_EQ(readFile(into), QByteArray("[SQL_SERVER]\r\nSERVER=(lokalni)\r\n"));
}

} // namespace
