// The white-pages search, its result pages, storing into _IEImenik on both
// engines, the local filter and the city map, against a real HTTP server on
// 127.0.0.1; and the page parsing as a table of cases.
#include "WhitePagesPages.h"
#include "common/HttpFixture.h"
#include "common/TestDatabase.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/IniFile.h"
#include "data/Procedures.h"
#include "data/RowStore.h"
#include "data/TextMatchQuery.h"
#include "online/WhitePages.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// Builds a DirectoryEntry from UTF-8 literals, so Serbian letters in the source survive. The brace
// list fills the fields in declaration order, which is the same order the comparison in the parse
// test reads them back: ime, prezime, telefon, ulica, broj, grad.
DirectoryEntry entry(const char *ime, const char *prezime, const char *telefon, const char *ulica, const char *broj,
                     const char *grad)
{
    return {QString::fromUtf8(ime),   QString::fromUtf8(prezime), QString::fromUtf8(telefon),
            QString::fromUtf8(ulica), QString::fromUtf8(broj),    QString::fromUtf8(grad)};
}

// ---------------------------------------------------------------- parsing, no network

struct ParseCase {
    const char *name;
    QString page;
    // Expected entries in page order; an empty list is expected whenever problem is set, because a
    // page that did not parse whole yields no entries at all.
    QList<DirectoryEntry> entries;
    // Expected link targets in page order, followed by the two empty cuts the parser appends to
    // every list, even when the page has no links.
    QStringList links;
    const char *problem = ""; // why the page did not parse whole; empty when it did
};

TEST(ParseWhitePage, CutsEntriesAndLinksAsTheServiceWritesThem)
{
    // The input form "SURNAME, NAME" is split at the comma: the text after the last comma becomes
    // ime and the text before the first comma becomes prezime, as the several-commas case shows.
    const QString petrovic = QStringLiteral("PETROVIĆ, MARKO");
    const QString bulevar = QStringLiteral("Bulevar oslobođenja 12, Novi Sad");
    // Expected cut of the page made from petrovic and bulevar. The address "Bulevar oslobođenja
    // 12, Novi Sad" becomes street, number word and town, each upper-cased.
    const DirectoryEntry marko = entry("MARKO", "PETROVIĆ", "021/123-456", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD");
    const QStringList none{QString(), QString()}; // the two empty cuts that end every list
    // Two entries, the page ending right after the first one's row.
    const QString twoRows = whitePage({{petrovic, QStringLiteral("021/1"), bulevar}, {QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), bulevar}});
    // Keeps the page up to the end of the first "</TR>" found after "<TABLE border", adding the
    // tag's 5 characters. For example, if that tag starts at index 300, left(305) ends the text on
    // the row's closing tag. The text never reaches "</TABLE>", which is why the parser reports an
    // unclosed table.
    const QString cutOff = twoRows.left(twoRows.indexOf(QStringLiteral("</TR>"), twoRows.indexOf(QStringLiteral("<TABLE border"))) + 5);
    // The expected values show fixed offsets in the cutting. The first name starts two characters
    // past the comma, so "PETROVIĆ,MARKO" gives "ARKO". Without a comma, the surname drops the
    // last character. The town also starts two past the address comma, so an address with no comma
    // loses the town's first letter. The paging row, recognised by its phone cell, is skipped. A
    // row starting directly with "<TR><TD>" and no table is not seen.
    const ParseCase cases[] = {
        {"a name with a comma and an address with one", whitePage({{petrovic, QStringLiteral("021/123-456"), bulevar}}),
         {marko}, none},
        {"cells are upper-cased, Serbian letters too",
         whitePage({{QStringLiteral("Đorđević, Đorđe"), QStringLiteral("011/22"), QStringLiteral("Čika Ljubina 3, Beograd")}}),
         {entry("ĐORĐE", "ĐORĐEVIĆ", "011/22", "ČIKA LJUBINA", "3", "BEOGRAD")}, none},
        {"a comma without a space costs the first name its first letter",
         whitePage({{QStringLiteral("PETROVIĆ,MARKO"), QStringLiteral("1"), bulevar}}),
         {entry("ARKO", "PETROVIĆ", "1", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD")}, none},
        {"a name without a comma: the whole as first name, all but its last letter as surname",
         whitePage({{QStringLiteral("PREDUZEĆE DOO"), QStringLiteral("1"), bulevar}}),
         {entry("PREDUZEĆE DOO", "PREDUZEĆE DO", "1", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD")}, none},
        {"several commas: first name after the last, surname before the first",
         whitePage({{QStringLiteral("A, B, C"), QStringLiteral("1"), bulevar}}),
         {entry("C", "A", "1", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD")}, none},
        {"an address without a comma: the town lacks its first letter, no street or number",
         whitePage({{petrovic, QStringLiteral("1"), QStringLiteral("Novi Sad")}}),
         {entry("MARKO", "PETROVIĆ", "1", "", "", "OVI SAD")}, none},
        {"an address whose street has no number word",
         whitePage({{petrovic, QStringLiteral("1"), QStringLiteral("Salajka, Novi Sad")}}),
         {entry("MARKO", "PETROVIĆ", "1", "", "SALAJKA", "NOVI SAD")}, none},
        {"the paging row is skipped",
         whitePage({{petrovic, QStringLiteral("021/1"), bulevar}, {QStringLiteral("x"), QStringLiteral("Strana 1 2 3"), QStringLiteral("y")},
                    {QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}}),
         {entry("MARKO", "PETROVIĆ", "021/1", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD"),
          entry("ANA", "JOVIĆ", "021/2", "FUTOŠKA", "1", "NOVI SAD")},
         none},
        {"one link target", whitePage({{petrovic, QStringLiteral("021/123-456"), bulevar}}, {QStringLiteral("t1")}),
         {marko}, {QStringLiteral("t1"), QString(), QString()}},
        {"two link targets", whitePage({{petrovic, QStringLiteral("021/123-456"), bulevar}}, {QStringLiteral("t1"), QStringLiteral("t2")}),
         {marko}, {QStringLiteral("t1"), QStringLiteral("t2"), QString(), QString()}},
        {"four link targets",
         whitePage({{petrovic, QStringLiteral("021/123-456"), bulevar}},
                   {QStringLiteral("ResultPage.asp?p=1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4")}),
         {marko},
         {QStringLiteral("ResultPage.asp?p=1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4"), QString(), QString()}},
        {"no table", QStringLiteral("<html><body>Nema rezultata</body></html>"), {}, none},
        // A broken page stores nothing: what the cutting would take from it is garbage.
        {"a table row without its closing tag",
         QStringLiteral("<TABLE><TR> <TD><B>PETROVIĆ, MARKO</B></TD><TD>1</TD><TD>") + bulevar + QStringLiteral("</TD><TD></TD>"),
         {}, none, "red tabele bez kraja"},
        {"an unclosed cell swallows the rest", QStringLiteral("<TABLE><TR> <TD><B>PETROVIĆ, MARKO</B></TD><TD>1</TR></TABLE>"), {}, none,
         "polje tabele bez kraja"},
        {"missing cells: the phone and address would come from the next record",
         QStringLiteral("<TABLE><TR> <TD><B>A, B</B></TD></TR><TR> <TD><B>C, D</B></TD><TD>2</TD><TD>Ulica 5, Grad</TD><TD></TD></TR></TABLE>"),
         {}, none, "zapis bez telefona ili adrese"},
        {"a record whose address is missing at the end of the table",
         QStringLiteral("<TABLE><TR> <TD><B>A, B</B></TD><TD>2</TD></TR></TABLE>"), {}, none, "zapis bez telefona ili adrese"},
        {"a lone bold tag",
         QStringLiteral("<TABLE><TR> <TD> <B>PETROVIĆ, MARKO</TD><TD>1</TD><TD>") + bulevar + QStringLiteral("</TD><TD></TD></TR></TABLE>"),
         {}, none, "ime bez kraja"},
        {"a page cut off after a whole row, inside its table",
         cutOff,
         {}, none, "tabela bez kraja"},
        {"a cell right after the row's tag, at the start of the rows' text, is not seen",
         QStringLiteral("<TR><TD><B>A, B</B></TD><TD>1</TD><TD>Ulica 5, Grad</TD><TD></TD></TR>"), {}, none},
        {"one character", QStringLiteral("<"), {}, none},
        {"nothing", QString(), {}, none},
    };
    // ParseWhitePage takes the page as a list of lines, so each text is split on CRLF, the same
    // separator the broken pages in this file use.
    for (const ParseCase &c : cases) {
        const WhitePage p = ParseWhitePage(c.page.split(QStringLiteral("\r\n")));
        // Links and problem are checked before the entry count. A case that fails on its entries
        // still reports these two first.
        EXPECT_EQ(p.links, c.links) << c.name;
        EXPECT_EQ(p.problem, QString::fromUtf8(c.problem)) << c.name;
        // ASSERT returns from the whole test on a count mismatch, so the cases after a failing one
        // are not run.
        ASSERT_EQ(p.entries.size(), c.entries.size()) << c.name;
        for (int i = 0; i < c.entries.size(); ++i) {
            const DirectoryEntry &a = p.entries[i], &b = c.entries[i];
            // Compared as string lists so a mismatch prints all six fields of both entries side by
            // side.
            EXPECT_EQ(QStringList({a.ime, a.prezime, a.telefon, a.ulica, a.broj, a.grad}),
                      QStringList({b.ime, b.prezime, b.telefon, b.ulica, b.broj, b.grad}))
                << c.name << " entry " << i;
        }
    }
}

TEST(WhitePagesRequest, TheNinePiecesInOrderWithTypedTextEscaped)
{
    DirectorySearch s;
    s.ime = QStringLiteral("Miča");
    s.prezime = QStringLiteral("A&B=C");
    s.ulica = QStringLiteral("Bulevar oslobođenja");
    s.broj = QStringLiteral("12a");
    s.telefon = QStringLiteral("021/45");
    s.areaCode = QStringLiteral("021");
    // The body always carries nine pieces in this fixed order, each followed by '&', the last one
    // included. Pieces not set are sent empty, as Mesto is here, and MG carries the area code. '&'
    // and '=' in the surname become %26 and %3D so they cannot split fields, and a space becomes
    // %20. Each Serbian letter becomes one escaped byte, so the body is not UTF-8. The '/' in the
    // phone is left as is.
    EXPECT_EQ(WhitePagesRequestBody(s), "Telefon=021/45&Ulica=Bulevar%20oslobo%F0enja&MG=021&Ime=Mi%E8a&Broj=12a&Mesto=&"
                                        "Prezime=A%26B%3DC&submit.x=34&submit.y=12&");
}

// ---------------------------------------------------------------- against the server, both engines

class WhitePages : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A failed or skipped base setup, for example an engine that cannot be reached, leaves the
        // fixture unprepared. Going on would use a missing connection.
        if (HasFatalFailure() || IsSkipped())
            return;
        prepareDirectoryClient(web);
        // Five seconds per request. Tests that depend on the wait set their own timeout.
        web.setTimeout(5000);
        // The trailing slash makes relative link targets such as "Strana2.asp?p=2" resolve under
        // /WhitePages/, as the request paths checked below show.
        base = server.base() + QStringLiteral("/WhitePages/");
        // The area code is stored as the MG column of every entry the search adds, the last field
        // of each stored() row.
        search.areaCode = QStringLiteral("021");
        // The base address itself, which the last link of a long list names.
        server.serve(QStringLiteral("/WhitePages/"), HttpPage::html("<html><body>Pretraga</body></html>"));
    }
    // Returns one "Sifra|Ime|Prezime|Ulica|Broj|Grad|Telefon|MG" string per row, ordered by Sifra.
    // Sifra counts from 1 in the order entries were stored, so whole rows can be compared as plain
    // strings.
    QStringList stored()
    {
        RowStore rs;
        conn().exec(QStringLiteral("SELECT Sifra, Ime, Prezime, Ulica, Broj, Grad, Telefon, MG FROM _IEImenik ORDER BY Sifra"), {},
                    &rs);
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c)
                cells << rs.text(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Any charset other than "utf-8" is served as CP1250 bytes under that name. A test can
    // therefore give the same text in both encodings and expect the same stored result.
    void servePage(const QString &path, const QString &text, const QByteArray &charset = "utf-8")
    {
        server.serve(path, charset == "utf-8" ? HttpPage::html(text.toUtf8(), charset)
                                              : HttpPage::html(Cp1250::encode(text), charset));
    }

    // Serving a path again replaces its page, which the table-driven tests rely on. requests()
    // lists every request seen until clearRequests().
    HttpFixture server;
    WebClient web;
    QString base;
    // Shared by all searches of a test. Tests change its fields between runs, and each change
    // carries over to later runs.
    DirectorySearch search;
};

TEST_P(WhitePages, TheSearchAsTheServerSawItThenEveryFurtherPageWithTheCookie)
{
    // Three link targets. The first names the page already in hand, so only the second and third
    // are fetched, followed by the base address.
    HttpPage first = HttpPage::html(whitePage({{QStringLiteral("Petrović, Marko"), QStringLiteral("021/1"),
                                                QStringLiteral("Bulevar oslobođenja 12, Novi Sad")}},
                                              {QStringLiteral("ResultPage.asp?p=1"), QStringLiteral("Strana2.asp?p=2"),
                                               QStringLiteral("Strana3.asp?p=3")})
                                        .toUtf8(),
                                    "utf-8");
    // The session cookie is sent only with the first answer. Every later request must carry it
    // back, which the loop below checks.
    first.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("ASPSESSIONIDQ=abc123; path=/"));
    server.serve(QStringLiteral("/WhitePages/ResultPage.asp"), first);
    servePage(QStringLiteral("/WhitePages/Strana2.asp"),
              whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}}));
    servePage(QStringLiteral("/WhitePages/Strana3.asp"),
              whitePage({{QStringLiteral("Ilić, Ivan"), QStringLiteral("021/3"), QStringLiteral("Zmaj Jovina 4, Novi Sad")}}));
    search.ime = QStringLiteral("Miča");
    search.prezime = QStringLiteral("A&B");

    // One entry from each of the three pages; the base page has no table and adds nothing.
    EXPECT_EQ(RunWhitePagesSearch(web, base, search).added, 3);

    const QList<SeenRequest> seen = server.requests();
    QStringList paths;
    for (const SeenRequest &r : seen)
        paths << r.method + QLatin1Char(' ') + r.pathAndQuery;
    // The first link is the page in hand; after the last one comes the base address itself.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("POST /WhitePages/ResultPage.asp"), QStringLiteral("GET /WhitePages/Strana2.asp?p=2"),
                                  QStringLiteral("GET /WhitePages/Strana3.asp?p=3"), QStringLiteral("GET /WhitePages/")}));
    // Asserted only after the path list, so the indexes below are valid and a wrong request count
    // still shows which paths were asked for.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // Only the typed pieces and MG carry text. The "&" in the surname arrives as %26 and "č" as
    // one escaped byte, matching WhitePagesRequestBody.
    EXPECT_EQ(seen[0].body, "Telefon=&Ulica=&MG=021&Ime=Mi%E8a&Broj=&Mesto=&Prezime=A%26B&submit.x=34&submit.y=12&");
    for (const SeenRequest &r : seen) {
        EXPECT_EQ(r.header("Accept"), "text/html, */*");
        EXPECT_TRUE(r.header("User-Agent").contains("Vendrolis")) << r.header("User-Agent").toStdString();
    }
    // Nothing has been received before the POST, so it has no cookie. Later requests send back
    // only the name=value pair, without the path attribute.
    EXPECT_TRUE(seen[0].header("Cookie").isEmpty());
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].header("Cookie"), "ASPSESSIONIDQ=abc123") << i;

    // Entries are upper-cased and numbered 1 to 3 in the order the pages were read. MG comes from
    // search.areaCode, not from the page.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1|MARKO|PETROVIĆ|BULEVAR OSLOBOĐENJA|12|NOVI SAD|021/1|021"),
                                     QStringLiteral("2|ANA|JOVIĆ|FUTOŠKA|1|NOVI SAD|021/2|021"),
                                     QStringLiteral("3|IVAN|ILIĆ|ZMAJ JOVINA|4|NOVI SAD|021/3|021")}));
}

TEST_P(WhitePages, OneLinkTargetFetchesNothingMoreTwoFetchTheSecondAndTheBase)
{
    // Each pair holds the link targets and the requests expected. With one target, that target is
    // the page in hand and nothing more is fetched. With two, the second target and then the base
    // are fetched.
    const std::pair<QStringList, QStringList> cases[] = {
        {{QStringLiteral("t1")}, {QStringLiteral("POST /WhitePages/ResultPage.asp")}},
        {{QStringLiteral("t1"), QStringLiteral("t2")},
         {QStringLiteral("POST /WhitePages/ResultPage.asp"), QStringLiteral("GET /WhitePages/t2"), QStringLiteral("GET /WhitePages/")}},
    };
    servePage(QStringLiteral("/WhitePages/t2"), whitePage({}));
    for (const auto &c : cases) {
        // Requests are cleared per case so each case's list holds only its own run. Stored entries
        // are not cleared, but the paths do not depend on them.
        server.clearRequests();
        servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
                  whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}}, c.first));
        RunWhitePagesSearch(web, base, search);
        QStringList paths;
        for (const SeenRequest &r : server.requests())
            paths << r.method + QLatin1Char(' ') + r.pathAndQuery;
        EXPECT_EQ(paths, c.second) << c.first.size();
    }
}

TEST_P(WhitePages, BothCharsetsStoreTheSameNameAndTheSameSearchTwiceAddsNothing)
{
    const QString page = whitePage({{QStringLiteral("Đorđević, Đorđe"), QStringLiteral("011/1"), QStringLiteral("Kneza Miloša 7, Beograd")},
                                    {QStringLiteral("O'Brien, Pat"), QStringLiteral("011/2"), QStringLiteral("Nemanjina 4, Beograd")}});
    search.areaCode = QStringLiteral("011");
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"), page, "utf-8");
    EXPECT_EQ(RunWhitePagesSearch(web, base, search).added, 2);
    // The same page in CP1250 decodes to the same text. Its two entries match the stored ones and
    // are added again as zero.
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"), page, "windows-1250");
    EXPECT_EQ(RunWhitePagesSearch(web, base, search).added, 0);
    // No charset declared: CP1250.
    server.serve(QStringLiteral("/WhitePages/ResultPage.asp"), HttpPage::html(Cp1250::encode(page)));
    EXPECT_EQ(RunWhitePagesSearch(web, base, search).added, 0);
    // The apostrophe in O'BRIEN is stored as typed, on both engines.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1|ĐORĐE|ĐORĐEVIĆ|KNEZA MILOŠA|7|BEOGRAD|011/1|011"),
                                     QStringLiteral("2|PAT|O'BRIEN|NEMANJINA|4|BEOGRAD|011/2|011")}));
    // The same entry under another area is another entry.
    search.areaCode = QStringLiteral("021");
    // MG is part of what makes an entry a duplicate, so the same two entries under 021 are added
    // anew.
    EXPECT_EQ(RunWhitePagesSearch(web, base, search).added, 2);
}

TEST_P(WhitePages, AFailureStopsTheSearchAndKeepsWhatEarlierPagesStored)
{
    struct Case {
        const char *name;
        HttpPage third;
        WebError::Kind kind;
        // The 400 ms timeout applies only to the silent case. The other cases get 10 s so a slow
        // machine does not turn them into timeouts.
        int timeoutMs = 10000; // short only where the wait is the point: a loaded machine answers slowly
    };
    HttpPage silent;
    silent.neverAnswer = true;
    // Each case makes the third further page fail in a different way: an HTTP status error, a body
    // over the size limit, or no answer before the timeout.
    const Case cases[] = {
        {"404", HttpPage::error(404), WebError::HttpStatus},
        {"11 MB body", HttpPage::html(QByteArray(11 * 1024 * 1024, ' ')), WebError::TooLarge},
        {"never answers", silent, WebError::Timeout, 400},
    };
    for (const Case &c : cases) {
        web.setTimeout(c.timeoutMs);
        // The table is emptied per case so the count checked after each run holds only that run's
        // entries.
        conn().exec(QStringLiteral("DELETE FROM _IEImenik"));
        // Targets t1, t2 and t3: t1 is the page in hand, t2 adds one entry and t3 fails.
        servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
                  whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}},
                            {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
        servePage(QStringLiteral("/WhitePages/t2"),
                  whitePage({{QStringLiteral("Ilić, Ivan"), QStringLiteral("021/3"), QStringLiteral("Zmaj Jovina 4, Novi Sad")}}));
        server.serve(QStringLiteral("/WhitePages/t3"), c.third);
        try {
            // The search must throw. Returning normally is reported as a failure of the case.
            RunWhitePagesSearch(web, base, search);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const WebError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.message().toStdString();
            EXPECT_FALSE(e.message().isEmpty());
        }
        // Two rows, from the first page and from t2. Each page is stored as soon as it is read, so
        // a later failure does not undo earlier pages.
        EXPECT_EQ(stored().size(), 2) << c.name;
    }
    // Nothing listens: the very first request fails, nothing stored.
    conn().exec(QStringLiteral("DELETE FROM _IEImenik"));
    try {
        // refusedPort gives a port with nothing listening, so the very first POST fails with
        // NoConnection.
        RunWhitePagesSearch(web, QStringLiteral("http://127.0.0.1:%1/WhitePages/").arg(HttpFixture::refusedPort()), search);
        ADD_FAILURE() << "refused: no failure";
    } catch (const WebError &e) {
        EXPECT_EQ(e.kind(), WebError::NoConnection) << e.message().toStdString();
    }
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(WhitePages, ATextLongerThanItsColumnIsRefusedTheSameOnBothEngines)
{
    // The second address's street is 60 'U's before " 4", so the cut street holds 60 characters
    // against the 50 the error names.
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
              whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")},
                         {QStringLiteral("Ilić, Ivan"), QStringLiteral("021/3"), QString(60, QLatin1Char('U')) + QStringLiteral(" 4, Novi Sad")}}));
    try {
        RunWhitePagesSearch(web, base, search);
        ADD_FAILURE() << "no failure";
    } catch (const DbError &e) {
        // Both engines report the column length as ConstraintFailed with the same message, thrown
        // out of RunWhitePagesSearch as a DbError.
        EXPECT_EQ(e.kind(), DbError::ConstraintFailed);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Polje Ulica može imati najviše 50 znakova"))) << e.message().toStdString();
    }
    // The page is stored whole or not at all: its first entry is not kept either.
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(WhitePages, FurtherPagesAreBoundedAndThoseLeftOutAreReported)
{
    QStringList targets;
    // 2000 targets, all under the same path "p" with different queries. One served page answers
    // each of them.
    for (int i = 1; i <= 2000; ++i)
        targets << QStringLiteral("p?n=%1").arg(i);
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
              whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}}, targets));
    servePage(QStringLiteral("/WhitePages/p"), whitePage({}));
    const WhitePagesRun run = RunWhitePagesSearch(web, base, search);
    // The second to the 51st target; the 1949 after them and the base address are left.
    EXPECT_EQ(server.requests().size(), 51);
    EXPECT_EQ(server.requests().last().pathAndQuery, QStringLiteral("/WhitePages/p?n=51"));
    // pagesRead counts the first page too: 1 + 50 = 51.
    EXPECT_EQ(run.pagesRead, 51);
    EXPECT_EQ(run.pagesLeftOut, 1950);
    // Only the first page has an entry; every further page is empty.
    EXPECT_EQ(run.added, 1);
    EXPECT_EQ(run.summary(), QStringLiteral("Rezultat ima još 1950 strana koje nisu pročitane; suzite pretragu."));

    server.clearRequests();
    SearchControl fewer;
    fewer.maxFurtherPages = 3;
    // With a bound of 3, 2000 - 3 = 1997 further pages are left out, and the requests are the POST
    // plus three GETs.
    EXPECT_EQ(RunWhitePagesSearch(web, base, search, fewer).pagesLeftOut, 1997);
    EXPECT_EQ(server.requests().size(), 4);
}

TEST_P(WhitePages, APageThatDidNotParseWholeStoresNothingAndTheOthersStillDo)
{
    // The first row has only its name cell, so the parser refuses the whole page rather than
    // taking the phone and address from the next record.
    const QString broken = QStringLiteral("<TABLE><TR> <TD><B>Garbić, Zoran</B></TD></TR><TR> <TD><B>Ilić, Ivan</B></TD>"
                                          "<TD>021/3</TD><TD>Zmaj Jovina 4, Novi Sad</TD><TD></TD></TR></TABLE>\r\n");
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
              whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")}},
                        {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
    servePage(QStringLiteral("/WhitePages/t2"), broken);
    servePage(QStringLiteral("/WhitePages/t3"),
              whitePage({{QStringLiteral("Lukić, Mila"), QStringLiteral("021/4"), QStringLiteral("Dunavska 2, Novi Sad")}}));
    // Pages read: the first page, the broken t2, t3, and the base page. The base has no table, so
    // it counts as read without being refused.
    WhitePagesRun run = RunWhitePagesSearch(web, base, search);
    EXPECT_EQ(run.added, 2);
    // Sifra 2 goes to LUKIĆ because the broken page stored nothing in between.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1|ANA|JOVIĆ|FUTOŠKA|1|NOVI SAD|021/2|021"),
                                     QStringLiteral("2|MILA|LUKIĆ|DUNAVSKA|2|NOVI SAD|021/4|021")}));
    EXPECT_EQ(run.pagesRead, 4);
    // Pages are numbered from 1 with the first page, so the broken t2 is "strana 2". The summary
    // counts refused pages against all pages read.
    EXPECT_EQ(run.summary(), QStringLiteral("Sa 1 od 4 pročitanih strana ništa nije upisano, jer nisu razumljive "
                                            "(strana 2: zapis bez telefona ili adrese)."));

    // A first page that did not parse whole: nothing stored, its links not followed.
    conn().exec(QStringLiteral("DELETE FROM _IEImenik"));
    server.clearRequests();
    // The links come before the broken table. They would be found, but a refused first page stops
    // the search before they are followed.
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
              QStringLiteral("<P><A HREF=\"t1\">1</a> <A HREF=\"t2\">2</a> <A HREF=\"t3\">3</a> </P>\r\n") + broken);
    run = RunWhitePagesSearch(web, base, search);
    EXPECT_EQ(run.added, 0);
    EXPECT_TRUE(stored().isEmpty());
    // Only the POST, as none of the first page's links is followed.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(run.pagesRefused, QStringList{QStringLiteral("strana 1: zapis bez telefona ili adrese")});
}

TEST_P(WhitePages, AStopKeepsWhatWasStoredAndAsksForNothingMore)
{
    servePage(QStringLiteral("/WhitePages/ResultPage.asp"),
              whitePage({{QStringLiteral("Jović, Ana"), QStringLiteral("021/2"), QStringLiteral("Futoška 1, Novi Sad")},
                         {QStringLiteral("Ilić, Ivan"), QStringLiteral("021/3"), QStringLiteral("Zmaj Jovina 4, Novi Sad")}},
                        {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4")}));
    servePage(QStringLiteral("/WhitePages/t2"),
              whitePage({{QStringLiteral("Lukić, Mila"), QStringLiteral("021/4"), QStringLiteral("Dunavska 2, Novi Sad")}}));
    // Stopped as soon as the second page has been asked for: its entries are not stored.
    SearchControl control;
    // Checked by the search between its steps. It becomes true once the t2 request is on the
    // server, so the stop falls after that fetch and before its entry is stored.
    control.stopRequested = [&] { return server.requests().size() >= 2; };
    WhitePagesRun run = RunWhitePagesSearch(web, base, search, control);
    EXPECT_TRUE(run.stopped);
    // Both entries come from the first page, stored before the stop took effect.
    EXPECT_EQ(run.added, 2);
    EXPECT_EQ(stored().size(), 2);
    // Neither t3, t4 nor the base is asked for after the stop.
    EXPECT_EQ(server.requests().size(), 2);

    // Stopped while a page is awaited: the request is given up at once, no failure.
    conn().exec(QStringLiteral("DELETE FROM _IEImenik"));
    server.clearRequests();
    HttpPage silent;
    silent.neverAnswer = true;
    server.serve(QStringLiteral("/WhitePages/t2"), silent);
    // A 60 s timeout, so the 20 s bound below can only be met by the abort, not by the request
    // timing out.
    web.setTimeout(60000);
    QTimer watch;
    // Polls every 20 ms and aborts once t2 has been requested. The timer can only fire while the
    // search waits, so the client's wait has to process Qt events.
    QObject::connect(&watch, &QTimer::timeout, [this] {
        if (server.requests().size() >= 2)
            web.abort();
    });
    watch.start(20);
    QElapsedTimer clock;
    clock.start();
    // An abort ends the run as stopped rather than throwing a WebError.
    run = RunWhitePagesSearch(web, base, search);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.added, 2);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_P(WhitePages, TheDuplicateCheckLooksTheEntryUpByAnIndexOfAllItsColumns)
{
    // Many entries of one name, as a search for a common surname brings.
    {
        // All 2000 inserts commit together as one transaction.
        Transaction t(conn());
        for (int i = 1; i <= 2000; ++i)
            conn().exec(QStringLiteral("INSERT INTO _IEImenik (Sifra, Ime, Prezime, Ulica, Broj, Grad, Telefon, MG) "
                                       "VALUES (:s, 'MARKO', 'PETROVIĆ', 'FUTOŠKA', '1', 'NOVI SAD', :t, '021')"),
                        {{QStringLiteral("s"), i}, {QStringLiteral("t"), QStringLiteral("021/%1").arg(i)}});
        t.commit();
    }
    // Refreshes the planner's statistics so the plan below reflects 2000 rows that share every
    // column but the phone.
    conn().exec(QStringLiteral("ANALYZE"));
    // Fills the procedure catalog so the duplicate check can be looked up by name.
    registerDirectoryProcedures();
    const Procedure *check = ProcedureCatalog::find(QStringLiteral("sp_IEProveraDaliPostoji"));
    ASSERT_TRUE(check);
    // Bound by name to the check's SQL. The phone 021/77 is not among the stored rows, so only the
    // phone tells it apart from them.
    const QVariantMap values{{QStringLiteral("Ime"), QStringLiteral("MARKO")},     {QStringLiteral("Prezime"), QStringLiteral("PETROVIĆ")},
                             {QStringLiteral("Ulica"), QStringLiteral("FUTOŠKA")}, {QStringLiteral("Broj"), QStringLiteral("1")},
                             {QStringLiteral("Telefon"), QStringLiteral("021/77")}, {QStringLiteral("MG"), QStringLiteral("021")}};
    RowStore plan;
    const bool sqlite = GetParam() == TestEngine::SQLite;
    // SQLite needs EXPLAIN QUERY PLAN to give readable plan lines; the other engine's EXPLAIN
    // already gives text.
    conn().exec((sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + check->sql, values, &plan);
    QStringList lines;
    // The plan text is in the last column of both engines' output, whatever the columns before it.
    for (int r = 0; r < plan.rowCount(); ++r)
        lines << plan.text(r, plan.columnCount() - 1);
    const QString text = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("ix_IEImenik_Zapis"), Qt::CaseInsensitive)) << text.toStdString();
    // Every column of the check is a condition of the index, the phone included.
    EXPECT_TRUE(text.contains(sqlite ? QStringLiteral("Telefon=?") : QStringLiteral("(telefon)::text ="), Qt::CaseInsensitive))
        << text.toStdString();
    // A "Filter:" line would mean some condition is checked on rows after the index lookup rather
    // than by the index itself.
    EXPECT_FALSE(text.contains(QStringLiteral("Filter:"))) << text.toStdString();
}

// ---------------------------------------------------------------- the local filter

class DirectoryFilterTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        registerDirectoryProcedures();
        // Stored in this order they get Sifra 1 to 4, and the 016 entry below gets 5; the expected
        // keys in the tests depend on it. The '%', '_' and apostrophe in these fields test that
        // the filter matches them as plain characters.
        const QList<DirectoryEntry> area021 = {
            entry("MARKO", "PETROVIĆ", "021/100", "BULEVAR OSLOBOĐENJA", "12", "NOVI SAD"),
            entry("ĐORĐE", "ĆIRIĆ", "021/200", "ĆIRPANOVA", "50%", "NOVI SAD"),
            entry("ANA", "O'BRIEN", "021/300", "ZMAJ_JOVINA", "4", "NOVI SAD"),
            entry("ŽIVKO", "ŠARIĆ", "021/400", "FUTOŠKA", "1", "NOVI SAD"),
        };
        StoreFoundEntries(area021, QStringLiteral("021"));
        StoreFoundEntries({entry("MARKO", "MARKOVIĆ", "016/1", "JUŽNOMORAVSKA", "3", "LESKOVAC")}, QStringLiteral("016"));
        ds.setConnection(&conn());
        // Ordering by Sifra makes keys() return ascending keys, comparable to the expected lists.
        ds.setIndexFieldNames(QStringLiteral("Sifra"));
    }
    QList<int> keys(const DirectoryFilter &f)
    {
        // The filter replaces whatever the dataset held, so each call sees only its own filter's
        // rows.
        ApplyDirectoryFilter(ds, f);
        QList<int> out;
        for (ds.first(); !ds.eof(); ds.next())
            out << int(ds.fieldByName(QStringLiteral("Sifra")).asInteger());
        return out;
    }
    TextMatchQuery ds;
};

TEST_P(DirectoryFilterTest, EachTypedTextNarrowsWithinTheAreaWithoutRegardToCase)
{
    struct Case {
        const char *name;
        DirectoryFilter filter;
        QList<int> keys;
    };
    // The area defaults to 021, so most cases never see entry 5.
    auto f = [](const char *ime, const char *prezime, const char *ulica, const char *broj, const char *telefon,
                const char *area = "021", bool all = false) {
        DirectoryFilter d;
        d.ime = QString::fromUtf8(ime);
        d.prezime = QString::fromUtf8(prezime);
        d.ulica = QString::fromUtf8(ulica);
        d.broj = QString::fromUtf8(broj);
        d.telefon = QString::fromUtf8(telefon);
        d.areaCode = QString::fromLatin1(area);
        d.showAll = all;
        return d;
    };
    // "ark" matches MARKO in entry 1 only, because the other MARKO is in area 016. A lone "%"
    // matches only "50%" and "_" matches only ZMAJ_JOVINA, so neither acts as a wildcard. "marko"
    // with "ić" needs both texts to hold at once, which leaves entry 1.
    const Case cases[] = {
        {"nothing typed: the whole area", f("", "", "", "", ""), {1, 2, 3, 4}},
        {"another area", f("", "", "", "", "", "016"), {5}},
        {"an area without entries", f("", "", "", "", "", "035"), {}},
        {"a first name anywhere in the name", f("ark", "", "", "", ""), {1}},
        {"Serbian letters without regard to case", f("", "ćir", "", "", ""), {2}},
        {"đ and ž lower-case", f("đor", "", "", "", ""), {2}},
        {"ž", f("žiV", "", "", "", ""), {4}},
        {"a street", f("", "", "oslobo", "", ""), {1}},
        {"a percent sign is a character", f("", "", "", "50%", ""), {2}},
        {"a lone percent sign", f("", "", "", "%", ""), {2}},
        {"an underscore is a character", f("", "", "_", "", ""), {3}},
        {"an apostrophe", f("", "o'b", "", "", ""), {3}},
        {"a phone", f("", "", "", "", "/300"), {3}},
        {"every typed text must hold", f("marko", "ić", "", "", ""), {1}},
        {"texts that exclude each other", f("ana", "šarić", "", "", ""), {}},
        {"showing everything ignores the texts and the area", f("zzz", "", "", "", "", "021", true), {1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keys(c.filter), c.keys) << c.name;
}

TEST_P(DirectoryFilterTest, TheGridsOwnFilterAndARefreshWorkOnTopOfTheTypedTexts)
{
    DirectoryFilter f;
    f.areaCode = QStringLiteral("021");
    f.ime = QStringLiteral("a");
    ApplyDirectoryFilter(ds, f);
    // Entries with an "a" in the first name under 021: MARKO and ANA. ĐORĐE and ŽIVKO have none.
    ASSERT_EQ(ds.recordCount(), 2); // MARKO, ANA
    // The grid's own condition keeps O'BRIEN out of those two, leaving 1.
    ds.setFilterConditions({FilterCondition{QStringLiteral("Prezime"), FilterCondition::Like, QStringLiteral("o'"), false}});
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFiltered(false); // the grid's filter off: the typed texts still hold
    EXPECT_EQ(ds.recordCount(), 2);
    // SARA has an "a" and MG 021, so after requery the typed texts include her. The columns not
    // named stay empty.
    conn().exec(QStringLiteral("INSERT INTO _IEImenik (Sifra, Ime, Prezime, MG) VALUES (9, 'SARA', 'X', '021')"));
    ds.requery();
    EXPECT_EQ(ds.recordCount(), 3);
}

// ---------------------------------------------------------------- the city map

TEST(CityMap, TheSearchAddressAndWhatTheAnswerOpens)
{
    HttpFixture server;
    WebClient web;
    prepareDirectoryClient(web);
    web.setTimeout(5000);
    const QString site = server.base();
    // The map address is the text between the quotes of mapa(...) in the onload attribute. It is
    // resolved under the search address's /s/ folder.
    const QString found = QStringLiteral("<html><body onload=\"mapa('karta.asp?x=1&y=2')\" background=\"b.gif\"></body></html>");

    struct Case {
        const char *name;
        QString grad, ulica;
        QString answer;
        MapLookup::Result result;
        QString query; // what the server saw; empty when nothing was asked
        QString url;
    };
    // The whole search address, which the lookup returns when the answer names no map or an empty
    // one.
    const QString search = site + QStringLiteral("/s/ppsrc_old.asp?Grad=mNs&Tekst=FUTO%8AKA&I1.x=18&I1.y=10");
    // Only the exact upper-case town names get a town code, mNs or mBg; any other town returns
    // TownNotSupported without a request. In the street, each Serbian letter becomes one escaped
    // byte and a space becomes '+', unlike the %20 of the white-pages body. Text cut from
    // mapa(...) is appended after /s/, so "//elsewhere.example/x" stays a path on the map site.
    const Case cases[] = {
        {"Novi Sad", QStringLiteral("NOVI SAD"), QStringLiteral("FUTOŠKA"), found, MapLookup::Found,
         QStringLiteral("/s/ppsrc_old.asp?Grad=mNs&Tekst=FUTO%8AKA&I1.x=18&I1.y=10"), site + QStringLiteral("/s/karta.asp?x=1&y=2")},
        {"Beograd, a street with Đ and spaces", QStringLiteral("BEOGRAD"), QStringLiteral("ĐURE JAKŠIĆA"), found, MapLookup::Found,
         QStringLiteral("/s/ppsrc_old.asp?Grad=mBg&Tekst=%D0URE+JAK%8AI%C6A&I1.x=18&I1.y=10"),
         site + QStringLiteral("/s/karta.asp?x=1&y=2")},
        {"not found", QStringLiteral("NOVI SAD"), QStringLiteral("FUTOŠKA"),
         QStringLiteral("<html>Nije pronadjena ni jedna adresa odnosno objekat</html>"), MapLookup::NotFound,
         QStringLiteral("/s/ppsrc_old.asp?Grad=mNs&Tekst=FUTO%8AKA&I1.x=18&I1.y=10"), QString()},
        {"an empty cut: the search address itself", QStringLiteral("NOVI SAD"), QStringLiteral("FUTOŠKA"),
         QStringLiteral("<html><body onload=\"mapa('')\" background=\"b.gif\"></body></html>"), MapLookup::Found,
         QStringLiteral("/s/ppsrc_old.asp?Grad=mNs&Tekst=FUTO%8AKA&I1.x=18&I1.y=10"), search},
        {"no map in the answer: the search address", QStringLiteral("NOVI SAD"), QStringLiteral("FUTOŠKA"),
         QStringLiteral("<html>nothing</html>"), MapLookup::Found,
         QStringLiteral("/s/ppsrc_old.asp?Grad=mNs&Tekst=FUTO%8AKA&I1.x=18&I1.y=10"), search},
        {"a cut text that names another site stays on the map site", QStringLiteral("NOVI SAD"), QStringLiteral("FUTOŠKA"),
         QStringLiteral("x onload=\"mapa('//elsewhere.example/x')\" background"), MapLookup::Found,
         QStringLiteral("/s/ppsrc_old.asp?Grad=mNs&Tekst=FUTO%8AKA&I1.x=18&I1.y=10"),
         site + QStringLiteral("/s///elsewhere.example/x")},
        {"Subotica is not searched", QStringLiteral("SUBOTICA"), QStringLiteral("KORZO"), QString(), MapLookup::TownNotSupported,
         QString(), QString()},
        {"only the exact upper-case town", QStringLiteral("Novi Sad"), QStringLiteral("FUTOŠKA"), QString(),
         MapLookup::TownNotSupported, QString(), QString()},
    };
    for (const Case &c : cases) {
        server.clearRequests();
        // The answer is served as UTF-8; the cases here depend only on its ASCII markers.
        server.serve(QStringLiteral("/s/ppsrc_old.asp"), HttpPage::html(c.answer.toUtf8(), "utf-8"));
        const MapLookup m = FindStreetOnMap(web, site, c.grad, c.ulica);
        EXPECT_EQ(m.result, c.result) << c.name;
        // Both sides go through QUrl so they are compared in the same normalised form; an empty
        // expected URL means no URL at all.
        EXPECT_EQ(m.url.toString(), c.url.isEmpty() ? QString() : QUrl(c.url).toString()) << c.name;
        const QList<SeenRequest> seen = server.requests();
        // An empty expected query means the lookup must not reach the server at all.
        if (c.query.isEmpty()) {
            EXPECT_TRUE(seen.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(seen.size(), 1) << c.name;
        EXPECT_EQ(seen[0].method, "GET") << c.name;
        EXPECT_EQ(seen[0].pathAndQuery, c.query) << c.name;
    }
}

VENDROLIS_BOTH_ENGINES(WhitePages);
VENDROLIS_BOTH_ENGINES(DirectoryFilterTest);

} // namespace
