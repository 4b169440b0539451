// The local settings files: sections, keys without case, the Central European
// code page, damaged files, and the scrambled administrator string.
#include "data/IniFile.h"
#include "common/UiHelpers.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as empty bytes.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates the file, so each call leaves exactly the given bytes. If the open fails,
// ASSERT_TRUE returns only from this void helper and the calling test goes on.
void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

class IniTest : public ::testing::Test {
protected:
    ScopedAppFolder folder;
};

TEST_F(IniTest, ValuesRoundTripWithKeysAndSectionsWithoutCaseAndInOrder)
{
    const QString path = folder.path(QStringLiteral("proba.ini"));
    {
        IniFile ini(path);
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER"), QStringLiteral("(lokalni)"));
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("BAZA"), QStringLiteral("Firma"));
        ini.setValue(QStringLiteral("fMain"), QStringLiteral("Gore"), QStringLiteral("10"));
        // The lowercase section and key match the existing SQL_SERVER and BAZA. The value Firma
        // becomes Druga, while the stored names keep their first spelling and BAZA keeps its place
        // after SERVER.
        ini.setValue(QStringLiteral("sql_server"), QStringLiteral("baza"), QStringLiteral("Druga"));
        ini.save();
    }
    IniFile ini(path);
    ini.load();
    // Sections and keys come back in the order they were first set, and lookups match whatever the
    // case of the asked names.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("SQL_SERVER"), QStringLiteral("fMain")}));
    EXPECT_EQ(ini.keys(QStringLiteral("Sql_Server")), (QStringList{QStringLiteral("SERVER"), QStringLiteral("BAZA")}));
    EXPECT_EQ(ini.value(QStringLiteral("SQL_SERVER"), QStringLiteral("Baza")), QStringLiteral("Druga"));
    EXPECT_EQ(ini.value(QStringLiteral("FMAIN"), QStringLiteral("GORE")), QStringLiteral("10"));
    // A missing key returns the third argument, here nema.
    EXPECT_EQ(ini.value(QStringLiteral("fMain"), QStringLiteral("Levo"), QStringLiteral("nema")), QStringLiteral("nema"));
    // The raw bytes show CRLF line ends and key=value with no blanks around '='.
    EXPECT_TRUE(readBytes(path).contains("[SQL_SERVER]\r\nSERVER=(lokalni)\r\nBAZA=Druga\r\n"));
}

TEST_F(IniTest, TextIsStoredInTheCentralEuropeanCodePage)
{
    struct Case {
        QString value;
        QByteArray stored; // the bytes in the file
        QString readBack;
    } cases[] = {
        {QStringLiteral("čćšžđ"), QByteArray("\xE8\xE6\x9A\x9E\xF0"), QStringLiteral("čćšžđ")},
        {QStringLiteral("ČĆŠŽĐ"), QByteArray("\xC8\xC6\x8A\x8E\xD0"), QStringLiteral("ČĆŠŽĐ")},
        {QStringLiteral("Niš €"), QByteArray("Ni\x9A \x80"), QStringLiteral("Niš €")},
        // What the page cannot hold is stored, and read back, as '?'.
        {QStringLiteral("Жабљак 中"), QByteArray("?????? ?"), QStringLiteral("?????? ?")},
    };
    for (const Case &c : cases) {
        // Every case reuses one path, and save writes the whole file anew, so the expected bytes
        // hold only this case's section.
        const QString path = folder.path(QStringLiteral("cp.ini"));
        IniFile ini(path);
        ini.setValue(QStringLiteral("S"), QStringLiteral("k"), c.value);
        ini.save();
        // The file holds the section header, the key, the encoded value and CRLF, then one blank
        // CRLF line that closes the section.
        EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nk=") + c.stored + QByteArray("\r\n\r\n")) << c.value.toStdString();
        IniFile back(path);
        back.load();
        // Storable letters come back whole, while each character saved as '?' stays '?'. For
        // Жабљак 中 that is six of them, a blank, and one more.
        EXPECT_EQ(back.value(QStringLiteral("S"), QStringLiteral("k")), c.readBack) << c.value.toStdString();
    }
}

TEST_F(IniTest, ADamagedOrForeignFileIsReadForWhatItHoldsAndNothingElse)
{
    const QString path = folder.path(QStringLiteral("losa.ini"));
    struct Case {
        const char *what;
        QByteArray content;
        QString expected; // value of [S] k
    } cases[] = {
        {"binary junk", QByteArray("\x00\x01\xff\xfe\x89PNG\r\n\x1a\n", 12), QString()},
        {"keys before any section", QByteArray("k=1\nx=2\n"), QString()},
        {"a line without '=' and an empty key", QByteArray("[S]\ngarbage\n=5\nk=7\n"), QStringLiteral("7")},
        {"unix line ends and blanks around names", QByteArray("  [ S ]  \n k =8\n"), QStringLiteral("8")},
        {"an unclosed section", QByteArray("[S\nk=9\n"), QString()},
    };
    // Binary junk and keys before any section give no value. A line without '=' and a line with an
    // empty key are skipped, so k=7 is read. LF line ends and the blanks around the section name
    // and key are trimmed, giving 8. An unclosed "[S" starts no section, so k=9 belongs to none.
    for (const Case &c : cases) {
        // The junk case builds its array with an explicit length of 12 because it holds a zero
        // byte, which would end a plain C string early.
        writeBytes(path, c.content);
        IniFile ini(path);
        ini.load();
        EXPECT_EQ(ini.value(QStringLiteral("S"), QStringLiteral("k")), c.expected) << c.what;
    }
}

TEST_F(IniTest, GeometryRoutinesReadDefaultsAndIntegers)
{
    // No file at all.
    EXPECT_EQ(ReadIniString(QStringLiteral("fX"), QStringLiteral("Gore"), QStringLiteral("d")), QStringLiteral("d"));
    // With no file at all, both read routines return the given default.
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fX"), QStringLiteral("Gore"), 5), 5);

    struct Case {
        QString stored;
        int expected;
    } cases[] = {
        {QStringLiteral("42"), 42}, {QStringLiteral("-7"), -7},  {QStringLiteral(" 12 "), 12},
        {QStringLiteral("abc"), 5}, {QStringLiteral("1.5"), 5}, {QString(), 5},
    };
    // Each text is written with WriteIniString and read back as an integer. 42 and -7 parse, and "
    // 12 " gives 12 once its blanks are trimmed. abc, 1.5 and an empty text all fall back to the
    // default 5.
    for (const Case &c : cases) {
        WriteIniString(QStringLiteral("fX"), QStringLiteral("Gore"), c.stored);
        EXPECT_EQ(ReadIniInteger(QStringLiteral("fX"), QStringLiteral("Gore"), 5), c.expected) << c.stored.toStdString();
    }
    // The integer is stored as the text 480 and found again under FX/visina, because section and
    // key match without case. An unknown section, fY, gives the default 3.
    WriteIniInteger(QStringLiteral("fX"), QStringLiteral("Visina"), 480);
    EXPECT_EQ(ReadIniString(QStringLiteral("FX"), QStringLiteral("visina"), QString()), QStringLiteral("480"));
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fY"), QStringLiteral("Visina"), 3), 3);
    // The file is named after the program's title.
    EXPECT_EQ(GeometryFile(), AppFolder + QStringLiteral("Vendrolis.ini"));
}

TEST_F(IniTest, AFileThatCannotBeWrittenRaises)
{
    // A folder where the file should be.
    QDir().mkpath(folder.path(QStringLiteral("zauzeto.ini")));
    // A folder already sits at this path, so save cannot write the file and throws
    // std::runtime_error.
    IniFile ini(folder.path(QStringLiteral("zauzeto.ini")));
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_THROW(ini.save(), std::runtime_error);
}

TEST(Scramble, EveryCharacterButCarriageReturnMovesBy128AndBack)
{
    struct Case {
        const char *what;
        QString text;
        QString unscrambled; // what comes back
    } cases[] = {
        {"ascii connection string", QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=db:5432"),
         QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=db:5432")},
        {"carriage return kept", QStringLiteral("a\rb\rc"), QStringLiteral("a\rb\rc")},
        {"Serbian letters", QStringLiteral("Lozinka=čćšžđ"), QStringLiteral("Lozinka=čćšžđ")},
        {"outside the code page", QStringLiteral("ключ"), QStringLiteral("????")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        const QString s = ScrambleText(c.text);
        ASSERT_EQ(s.size(), c.text.size()) << c.what;
        // Cp1250::encode gives one byte per character, so in and out have the equal lengths
        // asserted above and can be compared index by index.
        const QByteArray in = Cp1250::encode(c.text), out = Cp1250::encode(s);
        for (int i = 0; i < in.size(); ++i) {
            // Every byte except CR moves by 128 modulo 256. For example, P (0x50) becomes 0xD0,
            // and adding 128 to 0xD0 gives 0x50 again.
            if (in[i] == '\r')
                EXPECT_EQ(out[i], '\r') << c.what << " at " << i;
            else
                EXPECT_EQ(int(static_cast<unsigned char>(out[i])), (static_cast<unsigned char>(in[i]) + 128) % 256)
                    << c.what << " at " << i;
        }
        // Characters outside the code page are already '?' before the move, so ключ comes back as
        // four question marks, and an empty text stays empty.
        EXPECT_EQ(UnscrambleText(s), c.unscrambled) << c.what;
    }
    // An ASCII string comes out with the top bit set everywhere.
    for (char b : Cp1250::encode(ScrambleText(QStringLiteral("User ID=sa"))))
        EXPECT_GE(static_cast<unsigned char>(b), 0x80);
}

TEST_F(IniTest, AScrambledStringSurvivesTheSettingsFile)
{
    // The values in this string contain ';', '=', '[' and ']', and once scrambled the string must
    // still read back whole.
    const QString admin = QStringLiteral("Provider=QPSQL;Persist Security Info=False;User ID=postgres;Password=x=y[z];"
                                         "Initial Catalog=postgres;Data Source=10.0.0.5:5432");
    IniFile ini(SettingsFile());
    ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("conSA"), ScrambleText(admin));
    ini.save();
    IniFile back(SettingsFile());
    back.load();
    // The lookup spells the section and key in other case. The raw file bytes must not show
    // postgres in plain text.
    EXPECT_EQ(UnscrambleText(back.value(QStringLiteral("sql_server"), QStringLiteral("CONSA"))), admin);
    EXPECT_FALSE(readBytes(SettingsFile()).contains("postgres"));
}

TEST_F(IniTest, EveryCharacterOfAStoredAdministratorStringReadsBackUnchanged)
{
    // Every character the code page holds that a one-line text can: Š and Ť would
    // scramble into a line feed and a carriage return.
    QByteArray all;
    // Collects the byte values 1 to 255 in order, without LF and CR, to be decoded through the
    // code page.
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            all += char(b);
    const struct {
        const char *what;
        QString text;
    } cases[] = {
        {"Š and Ť in a password", QStringLiteral("Provider=QPSQL;User ID=ana;Password=ŠŤšť;Data Source=db:5432")},
        {"every character", Cp1250::decode(all)},
    };
    for (const auto &c : cases) {
        IniFile ini(SettingsFile());
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("conSA"), ScrambleText(c.text));
        // A second key after conSA shows the scrambled value did not run into the next line:
        // Poslovi keeps its value and the section still lists exactly those two keys.
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("Poslovi"), QStringLiteral("Veleprodaja"));
        ini.save();
        IniFile back(SettingsFile());
        back.load();
        EXPECT_EQ(UnscrambleText(back.value(QStringLiteral("SQL_SERVER"), QStringLiteral("conSA"))), c.text) << c.what;
        EXPECT_EQ(back.value(QStringLiteral("SQL_SERVER"), QStringLiteral("Poslovi")), QStringLiteral("Veleprodaja")) << c.what;
        EXPECT_EQ(back.keys(QStringLiteral("SQL_SERVER")), (QStringList{QStringLiteral("conSA"), QStringLiteral("Poslovi")})) << c.what;
    }
}

TEST_F(IniTest, RewritingAKeyKeepsCommentsForeignLinesAndTheByteOrderMark)
{
    const QString path = folder.path(QStringLiteral("rucno.ini"));
    const struct {
        const char *what;
        QByteArray bom;
        QByteArray (*encode)(const QString &);
    } files[] = {
        {"a file in the code page", QByteArray(), [](const QString &t) { return Cp1250::encode(t); }},
        {"a file an editor saved as UTF-8", QByteArray("\xEF\xBB\xBF"), [](const QString &t) { return t.toUtf8(); }},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.what);
        // A hand-written file with a leading comment, a comment inside the section, a line with no
        // '=', a blank line and a second section.
        const QString before = QStringLiteral("; podešavanja programa\r\n"
                                              "[SQL_SERVER]\r\n"
                                              "; server se menja samo uz administratora\r\n"
                                              "SERVER=stari\r\n"
                                              "red koji program ne razume\r\n"
                                              "\r\n"
                                              "[Drugo]\r\n"
                                              "x=1\r\n");
        // The same text is written once in the code page with no mark, and once as UTF-8 after the
        // three-byte mark.
        writeBytes(path, f.bom + f.encode(before));
        IniFile ini(path);
        ini.load();
        EXPECT_EQ(ini.value(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER")), QStringLiteral("stari"));
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER"), QStringLiteral("novi"));
        // SERVER is changed where it stands. The new BAZA goes right after SERVER, the section's
        // last key, and ahead of the line with no '='.
        ini.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("BAZA"), QStringLiteral("Šabac"));
        ini.save();
        const QString after = QStringLiteral("; podešavanja programa\r\n"
                                             "[SQL_SERVER]\r\n"
                                             "; server se menja samo uz administratora\r\n"
                                             "SERVER=novi\r\n"
                                             "BAZA=Šabac\r\n"
                                             "red koji program ne razume\r\n"
                                             "\r\n"
                                             "[Drugo]\r\n"
                                             "x=1\r\n"
                                             "\r\n");
        // The comments, the foreign line, the blank line and [Drugo] all stay. One blank CRLF line
        // is added at the end, and the file's mark and encoding are kept.
        EXPECT_EQ(readBytes(path), f.bom + f.encode(after));
        // And a second rewrite changes nothing more.
        IniFile again(path);
        again.load();
        EXPECT_EQ(again.value(QStringLiteral("sql_server"), QStringLiteral("baza")), QStringLiteral("Šabac"));
        again.save();
        // Loading and saving the rewritten file again gives identical bytes, so the trailing blank
        // line is not added a second time.
        EXPECT_EQ(readBytes(path), f.bom + f.encode(after));
    }
}

TEST_F(IniTest, SettingsAndWindowPlacesAreOneFileWhateverTheProgramIsCalled)
{
    // The program and vendrolis-db read the same file, so its name does not come
    // from the program file's.
    EXPECT_EQ(SettingsFile(), AppFolder + QStringLiteral("Vendrolis.ini"));
    EXPECT_EQ(GeometryFile(), SettingsFile());

    // Sharing the one file, the login and the windows keep each other's sections.
    IniFile settings(GeometryFile());
    // The file is loaded before the change so that saving keeps any sections it already holds.
    settings.load();
    settings.setValue(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER"), QStringLiteral("(lokalni)"));
    settings.save();
    // WriteIniInteger writes fMain into the same file, and reading both values back shows that
    // neither write dropped the other's section.
    WriteIniInteger(QStringLiteral("fMain"), QStringLiteral("Gore"), 40);
    IniFile back(GeometryFile());
    back.load();
    EXPECT_EQ(back.value(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER")), QStringLiteral("(lokalni)"));
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fMain"), QStringLiteral("Gore"), 0), 40);
    // Exactly one .ini file in the application folder, listed by name without case, shows that no
    // second file was made.
    EXPECT_EQ(QDir(AppFolder).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name | QDir::IgnoreCase),
              QStringList{QStringLiteral("Vendrolis.ini")});
}

} // namespace
