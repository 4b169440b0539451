// The cutting primitive and the text helpers of the web routines, as tables.
#include "online/TextCut.h"
#include "online/WebClient.h"

#include <gtest/gtest.h>

namespace {

// rest is what the text holds after the call, because ExtractBetween cuts the text it is given in
// place.
struct CutCase {
    const char *name;
    QString text, start, end;
    QString piece;
    bool found;
    QString rest;
};

TEST(ExtractBetween, CutsAsTheTableSays)
{
    const QString b = QStringLiteral("<b>"), e = QStringLiteral("</b>");
    // The table pins the cut rules: the start marker is searched from the second character on;
    // after a cut the text keeps what follows the end marker's first character; with no start
    // marker the text is emptied yet the cut counts as found; a text under two characters, or an
    // empty marker, gives not found and an empty text.
    const CutCase cases[] = {
        {"piece between markers", QStringLiteral("x<b>EUR</b>y"), b, e, QStringLiteral("EUR"), true, QStringLiteral("/b>y")},
        {"only the end marker's first character is consumed", QStringLiteral("x<b>A</b><b>B</b>"), b, e, QStringLiteral("A"),
         true, QStringLiteral("/b><b>B</b>")},
        {"a start marker at the first character is not seen", QStringLiteral("<b>A</b>"), b, e, QString(), true, QString()},
        {"a start marker at the second character is", QStringLiteral(" <b>A</b>"), b, e, QStringLiteral("A"), true,
         QStringLiteral("/b>")},
        {"no start marker: empty, consumed, still found", QStringLiteral("nothing here"), b, e, QString(), true, QString()},
        {"start without end: the rest, not found", QStringLiteral("x<b>open to the end"), b, e,
         QStringLiteral("open to the end"), false, QString()},
        {"empty piece between adjacent markers", QStringLiteral("x<b></b>z"), b, e, QString(), true, QStringLiteral("/b>z")},
        {"one character: not found, emptied", QStringLiteral("x"), b, e, QString(), false, QString()},
        {"empty text: not found", QString(), b, e, QString(), false, QString()},
        {"empty start marker: not found, emptied", QStringLiteral("x<b>A</b>"), QString(), e, QString(), false, QString()},
        {"empty end marker: not found, emptied", QStringLiteral("x<b>A</b>"), b, QString(), QString(), false, QString()},
        {"markers are case-sensitive", QStringLiteral("x<B>A</B>"), b, e, QString(), true, QString()},
        {"one-character markers, quotes", QStringLiteral(" href=\"t1\">1"), QStringLiteral("\""), QStringLiteral("\""),
         QStringLiteral("t1"), true, QStringLiteral(">1")},
        {"the end marker inside the start marker's text is found after it", QStringLiteral("ab</b>c"), QStringLiteral("b<"),
         QStringLiteral("c"), QStringLiteral("/b>"), true, QString()},
        {"non-ASCII pieces", QStringLiteral("x<b>Đorđe Čavić</b>"), b, e, QStringLiteral("Đorđe Čavić"), true,
         QStringLiteral("/b>")},
    };
    for (const CutCase &c : cases) {
        // A copy, since the call changes its argument and the table stays const.
        QString text = c.text;
        const Extracted r = ExtractBetween(text, c.start, c.end);
        EXPECT_EQ(r.piece, c.piece) << c.name;
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_EQ(text, c.rest) << c.name;
    }
}

TEST(ExtractBetween, AllPiecesEndWithTheEmptyOnesOfTheLastTwoCuts)
{
    // After B the text is "/b> tail": that cut finds no start marker and gives an empty piece,
    // then the empty text gives a second one, not found.
    EXPECT_EQ(ExtractAll(u"x<b>A</b> <b>B</b> tail", u"<b>", u"</b>"),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QString(), QString()}));
    // A text that ends in one character after a cut gives only one empty piece.
    EXPECT_EQ(ExtractAll(u"x<b>A!x", u"<b>", u"!x"), (QStringList{QStringLiteral("A"), QString()}));
    // An empty text still gives one empty piece.
    EXPECT_EQ(ExtractAll(u"", u"<b>", u"</b>"), QStringList{QString()});
}

TEST(ExtractBetween, ALargePageIsCutInLinearTime)
{
    // 200 000 pieces in a 3 MB text: cutting by deleting characters one by one would take hours.
    QString page;
    // Each row is a six-digit zero-padded number.
    for (int i = 0; i < 200000; ++i)
        page += QStringLiteral("<tr>%1</tr>\n").arg(i, 6, 10, QLatin1Char('0'));
    // The leading newline keeps the first <tr> off the first character, where a cut would not see
    // it; 200002 is the 200000 rows plus the two empty trailing pieces.
    const QStringList pieces = ExtractAll(QStringLiteral("\n") + page, u"<tr>", u"</tr>");
    ASSERT_EQ(pieces.size(), 200002);
    EXPECT_EQ(pieces[0], QStringLiteral("000000"));
    EXPECT_EQ(pieces[199999], QStringLiteral("199999"));
}

TEST(WebText, LinesSplitAtEveryKindOfLineBreak)
{
    // A trailing break adds no empty line, "\r\n" counts as one break, and a lone "\r\n" gives one
    // empty line.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("one\r\n"), {QStringLiteral("one")}},
        {QStringLiteral("a\r\nb\rc\nd"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\r\n"), {QString()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Web::splitLines(c.first), c.second) << c.first.toStdString();
}

TEST(WebText, FormValuesEscapeWhatWouldChangeTheForm)
{
    // Letters, digits, '.', and '/-_() pass; a space becomes %20; other characters are escaped as
    // their CP1250 byte, and one CP1250 lacks becomes '?'.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("17.05.2024"), "17.05.2024"},
        {QStringLiteral("Miča"), "Mi%E8a"},
        {QStringLiteral("Đorđe Šić"), "%D0or%F0e%20%8Ai%E6"},
        {QStringLiteral("A&B=C"), "A%26B%3DC"},
        {QStringLiteral("50% #1 *+<>"), "50%25%20%231%20%2A%2B%3C%3E"},
        {QStringLiteral("O'Brien/-_()"), "O'Brien/-_()"},
        {QStringLiteral("tab\there"), "tab%09here"},
        {QStringLiteral("日本"), "??"}, // what CP1250 lacks
    };
    for (const auto &c : cases)
        EXPECT_EQ(Web::formValue(c.first), c.second) << c.first.toStdString();
}

TEST(WebText, QueryValuesOfTheMapSite)
{
    // Here a space becomes '+', and *@._-$!'() are kept while &=/?#% are escaped.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("BULEVAR OSLOBOĐENJA"), "BULEVAR+OSLOBO%D0ENJA"},
        {QStringLiteral("ĐURE JAKŠIĆA"), "%D0URE+JAK%8AI%C6A"},
        {QStringLiteral("*@._-$!'()"), "*@._-$!'()"},
        {QStringLiteral("a&b=c/d?e#f%"), "a%26b%3Dc%2Fd%3Fe%23f%25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Web::queryValue(c.first), c.second) << c.first.toStdString();
}

TEST(WebText, BodiesAreDecodedByTheirDeclaredCharsetElseCp1250)
{
    const QString name = QStringLiteral("ĐORĐEVIĆ");
    const QByteArray cp = "\xD0OR\xD0" "EVI\xC6";
    const QByteArray utf8 = name.toUtf8();
    EXPECT_EQ(Web::decodeBody(utf8, QStringLiteral("text/html; charset=utf-8")), name);
    // A quoted charset name is accepted; a missing or unknown charset falls back to CP1250.
    EXPECT_EQ(Web::decodeBody(utf8, QStringLiteral("text/html; charset=\"UTF-8\"")), name);
    EXPECT_EQ(Web::decodeBody(cp, QStringLiteral("text/html; charset=windows-1250")), name);
    EXPECT_EQ(Web::decodeBody(cp, QStringLiteral("text/html")), name);
    EXPECT_EQ(Web::decodeBody(cp, QString()), name);
    EXPECT_EQ(Web::decodeBody(cp, QStringLiteral("text/html; charset=no-such-charset")), name);
    // Bytes the charset does not define become replacement characters.
    EXPECT_EQ(Web::decodeBody("a\xFF" "b", QStringLiteral("text/html; charset=utf-8")), QStringLiteral("a\uFFFDb"));
    // A byte CP1250 leaves undefined also becomes the replacement character.
    EXPECT_EQ(Web::decodeBody("a\x81" "b", QStringLiteral("text/html; charset=windows-1250")), QStringLiteral("a\uFFFDb"));
}

} // namespace
