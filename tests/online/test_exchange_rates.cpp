// The exchange-rate download against a real HTTP server on 127.0.0.1 serving
// pages of the list's shape, stored on both engines; and vendrolis-db kursna-lista.
#include "common/HttpFixture.h"
#include "common/TestDatabase.h"
#include "common/ToolRun.h"
#include "common/ScopedEnv.h"
#include "data/IniFile.h"
#include "data/Paths.h"
#include "data/RowStore.h"
#include "online/ExchangeRates.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Fields in the order of the seven bold paragraphs that ratePage writes for each currency.
struct Currency {
    QString broj, naziv, sifra, zemlja, jedinica, kupovni, srednji;
};

// At most 14 currencies, the length of both arrays. Currency i gets number 100+i, unit "1", buying
// rate "(100+i),1111" and middle rate "(110+i),8766"; for i=0 that is EUR with 100, "100,1111" and
// "110,8766".
QList<Currency> currencies(int count)
{
    static const char *codes[] = {"EUR", "USD", "CHF", "GBP", "AUD", "CAD", "SEK", "DKK", "NOK", "JPY", "RUB", "CNY", "HRK", "BAM"};
    static const char *names[] = {"Evro",  "Američki dolar", "Švajcarski franak", "Funta", "Australijski dolar",
                                  "Kanadski dolar", "Švedska kruna", "Danska kruna", "Norveška kruna", "Jen",
                                  "Rublja", "Juan", "Kuna", "Konvertibilna marka"};
    QList<Currency> out;
    for (int i = 0; i < count; ++i)
        out << Currency{QString::number(100 + i), QString::fromUtf8(names[i]), QString::fromLatin1(codes[i]),
                        QStringLiteral("Zemlja %1").arg(i), QStringLiteral("1"), QStringLiteral("%1,1111").arg(100 + i),
                        QStringLiteral("%1,8766").arg(110 + i)};
    return out;
}

// A list page: seven bold paragraphs per currency, one currency a line.
QString ratePage(const QList<Currency> &list)
{
    // The page opens with header lines, so no value paragraph stands at the very start of the
    // page, which the parser would not see.
    QString page = QStringLiteral("<html>\r\n<head><title>Kursna lista</title></head>\r\n<body>\r\n<table>\r\n");
    for (const Currency &c : list) {
        page += QStringLiteral("<tr>");
        for (const QString &v : {c.broj, c.naziv, c.sifra, c.zemlja, c.jedinica, c.kupovni, c.srednji})
            page += QStringLiteral("<td><p class=\"bold\">") + v + QStringLiteral("</p></td>");
        page += QStringLiteral("</tr>\r\n");
    }
    return page + QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
}

// The text is encoded as UTF-8 and sent with a utf-8 charset, so names such as "Švajcarski franak"
// arrive intact.
HttpPage utf8Page(const QString &text)
{
    return HttpPage::html(text.toUtf8(), "utf-8");
}

// Path the list is served at; the download posts to it with the query string checked in the first
// test.
const QString kListPath = QStringLiteral("/data/page.php");

// Runs on both engines through EngineTest, with a local HTTP fixture per test standing in for the
// exchange-rate host.
class ExchangeRates : public EngineTest {
protected:
    InternetSettings settings()
    {
        // The host points at the local fixture, and the fixed client address makes the posted form
        // body exact enough to compare.
        InternetSettings s;
        s.exchangeRateHost = server.base();
        s.clientIP = QStringLiteral("10.1.2.3");
        return s;
    }
    ExchangeRateUpdate run(int timeoutMs = 5000)
    {
        // Downloads and stores through the test database's connection string, with a 5-second
        // timeout unless a test gives another.
        return UpdateExchangeRates(db().connectionString(), settings(), timeoutMs);
    }
    RowStore rows(const QString &sql)
    {
        RowStore rs;
        conn().exec(sql, {}, &rs);
        return rs;
    }
    // code -> NBS, JedMere, Iznos of today's rows
    QStringList todaysRates()
    {
        // Today's rows as "code rate unit amount", sorted by code, with the unit rescaled to no
        // decimal places and a null amount written as "null"; EUR from currencies() reads "EUR
        // 110.877 1 null".
        RowStore rs;
        conn().exec(QStringLiteral("SELECT SifDev, NBS, JedMere, Iznos FROM _ValutaDatum WHERE VaziOd = CAST(:d AS DATE) "
                                   "ORDER BY SifDev"),
                    {{QStringLiteral("d"), QDate::currentDate()}}, &rs);
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs.text(r, 0), rs.decimal(r, 1).toString(), rs.decimal(r, 2).rescaled(0).toString(),
                            rs.isNull(r, 3) ? QStringLiteral("null") : rs.text(r, 3));
        return out;
    }
    // Number of rows in the given table.
    int count(const QString &table) { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    HttpFixture server;
};

// Headlines each outcome is expected to give: unreachable host, wrong server answer, page not
// understood, write refused by the database.
const QString kUnreachable = QStringLiteral("Ne mogu da se povezem na NBS-ov server.\nMolim vas proverite da li ste povezani na Internet");
const QString kServerNotRight = QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.");
const QString kNotUnderstood = QStringLiteral("Stranica NBS-a nije kursna lista koju program razume; nijedan kurs nije upisan.");
const QString kRefused = QStringLiteral("Baza nije primila kursnu listu; nijedan kurs nije upisan.");

TEST_P(ExchangeRates, PostsTheFormAndStoresTheFirstTwelveCurrenciesWithTheirUnits)
{
    // Thirteen currencies on the page; only the first twelve may be stored.
    QList<Currency> list = currencies(13);
    // JPY is at index 9.
    list[9].jedinica = QStringLiteral("100"); // JPY is quoted per hundred
    list[9].srednji = QStringLiteral("74,2519");
    server.serve(kListPath, utf8Page(ratePage(list)));
    const ExchangeRateUpdate r = run();
    ASSERT_EQ(r.outcome, ExchangeRateUpdate::Stored) << r.reason.toStdString();
    EXPECT_TRUE(r.message().isEmpty());

    const QList<SeenRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].pathAndQuery, QStringLiteral("/data/page.php?nbs_dir=/KursneListe/&nbs_page=kursnaLista.jsp?lang=sr"));
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The form carries today's date as dd.MM.yyyy, the list type, the export format and the
    // configured client address.
    EXPECT_EQ(seen[0].body, "datum=" + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1()
                                + "&vrsta=1&eksport=html&clientIP=10.1.2.3");

    ASSERT_EQ(r.stored.size(), 12);
    EXPECT_EQ(r.stored[0].sifDev, QStringLiteral("EUR"));
    EXPECT_EQ(r.stored[0].naziv, QStringLiteral("Evro"));
    // The middle rate is rounded to three places: 110,8766 becomes 110.877.
    EXPECT_EQ(r.stored[0].rate.toString(), QStringLiteral("110.877")); // 110,8766 as a rate of three places
    EXPECT_TRUE(r.stored[0].newCurrency);
    EXPECT_FALSE(r.stored[0].updated);
    // The thirteenth currency is not stored.
    EXPECT_EQ(count(QStringLiteral("_Valuta")), 12);
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'BAM'")).isNull());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'CHF'")).toString(),
              QStringLiteral("Švajcarski franak"));
    const QStringList today = todaysRates();
    ASSERT_EQ(today.size(), 12);
    EXPECT_TRUE(today.contains(QStringLiteral("EUR 110.877 1 null")));
    EXPECT_TRUE(today.contains(QStringLiteral("USD 111.877 1 null")));
    // The rate and the unit it is quoted for go together.
    EXPECT_TRUE(today.contains(QStringLiteral("JPY 74.252 100 null"))) << today.join(QLatin1Char('|')).toStdString();
}

TEST_P(ExchangeRates, ASecondRunTheSameDayUpdatesAndAKnownCurrencyKeepsItsName)
{
    // EUR exists before the run under the user's own name, which the download must keep.
    conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Moj evro')"));
    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    ASSERT_EQ(run().outcome, ExchangeRateUpdate::Stored);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'EUR'")).toString(),
              QStringLiteral("Moj evro"));

    // The user's own columns of today's row: the unit follows the page again, the amount stays.
    conn().exec(QStringLiteral("UPDATE _ValutaDatum SET JedMere = 100, Iznos = 5 WHERE SifDev = 'EUR'"));
    QList<Currency> changed = currencies(12);
    changed[0].srednji = QStringLiteral("117,2");
    changed[0].naziv = QStringLiteral("Evro (novi naziv)");
    server.serve(kListPath, utf8Page(ratePage(changed)));
    const ExchangeRateUpdate second = run();
    ASSERT_EQ(second.outcome, ExchangeRateUpdate::Stored) << second.reason.toStdString();
    EXPECT_TRUE(second.stored[0].updated);
    EXPECT_FALSE(second.stored[0].newCurrency);
    EXPECT_EQ(second.stored[0].naziv, QStringLiteral("Moj evro"));
    EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), 12);
    const QStringList today = todaysRates();
    // After the second run the rate is the page's new 117.200, the unit is the page's 1 again and
    // the user's amount of 5 stays; there are still 12 rows, not 24.
    EXPECT_TRUE(today.contains(QStringLiteral("EUR 117.200 1 5.000"))) << today.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'EUR'")).toString(),
              QStringLiteral("Moj evro"));
}

TEST_P(ExchangeRates, AParagraphSplitOverLinesShiftsTheGroupsAndThePageIsRefused)
{
    // The twelfth currency's country spans two lines: its unit's place then holds
    // the country's second line and its rate's place the buying rate. Read by
    // position that would store the wrong rate; the unit that is no number tells.
    QList<Currency> list = currencies(12);
    list[11].zemlja = QStringLiteral("Narodna Republika\r\nKina");
    server.serve(kListPath, utf8Page(ratePage(list)));
    const ExchangeRateUpdate r = run();
    EXPECT_EQ(r.outcome, ExchangeRateUpdate::NotUnderstood);
    // The reason names the misplaced value and the currency it was read for.
    EXPECT_EQ(r.reason, QStringLiteral("Jedinica \"Kina\" valute CNY nije pozitivan broj"));
    EXPECT_TRUE(r.stored.isEmpty());
    EXPECT_EQ(count(QStringLiteral("_Valuta")), 0);
}

TEST_P(ExchangeRates, ARedirectIsFollowedOnTheSameHostOnly)
{
    HttpFixture elsewhere;
    elsewhere.serve(kListPath, utf8Page(ratePage(currencies(12))));
    // "localhost" is another host name than the 127.0.0.1 asked for.
    server.serve(kListPath, HttpPage::redirect(QStringLiteral("http://localhost:%1/data/page.php").arg(elsewhere.port()).toLatin1()));
    ExchangeRateUpdate r = run();
    EXPECT_EQ(r.outcome, ExchangeRateUpdate::Unreachable);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("localhost"))) << r.reason.toStdString();
    // The second server got no request at all, so the redirect was not followed.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(count(QStringLiteral("_Valuta")), 0);

    // A redirect to a path on the same host is followed, and the list found there is stored.
    server.serve(kListPath, HttpPage::redirect("/lista/danas.php"));
    server.serve(QStringLiteral("/lista/danas.php"), utf8Page(ratePage(currencies(12))));
    r = run();
    EXPECT_EQ(r.outcome, ExchangeRateUpdate::Stored) << r.reason.toStdString();
    EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), 12);
}

// One failing download: how the fixture and the settings are arranged, the outcome and headline
// expected, how many whole currencies may be stored, a fragment the reason must contain, and the
// timeout used.
struct Failure {
    const char *name;
    std::function<void(HttpFixture &, InternetSettings &)> arrange;
    ExchangeRateUpdate::Outcome outcome;
    QString headline;
    int groupsStored = 0;
    const char *reason = ""; // a part of the reason given
    int timeoutMs = 10000; // short only where the wait is the point: a loaded machine answers slowly
};

TEST_P(ExchangeRates, EveryFailureNamesWhatFailedAndStoresNothingButTheGroupsOfAListThatEndsEarly)
{
    // Makes an arrange step that serves the given list at the list path.
    auto page = [](QList<Currency> list) {
        return [list](HttpFixture &s, InternetSettings &) { s.serve(kListPath, utf8Page(ratePage(list))); };
    };
    // Twelve currencies with one field of one of them replaced through a pointer to member, such
    // as the code of index 3.
    auto changed = [](int index, QString Currency::*field, const QString &value) {
        QList<Currency> list = currencies(12);
        list[index].*field = value;
        return list;
    };
    // Index 7 is given the code EUR, so EUR appears twice with different rates.
    QList<Currency> twice = currencies(12);
    twice[7].sifra = QStringLiteral("EUR");
    twice[7].srednji = QStringLiteral("1,000");
    // Five whole currencies and then three more paragraphs before the table ends: 5×7+3 = 38
    // values where 12×7 = 84 are expected.
    QString partial = ratePage(currencies(5));
    partial.replace(QStringLiteral("</table>"), QStringLiteral("<p class=\"bold\">999</p><p class=\"bold\">Ostatak</p>"
                                                               "<p class=\"bold\">OST</p></table>"));
    // The whole twelve-currency page as bytes, sent only up to its half in the transfer-cut case.
    const QByteArray whole = ratePage(currencies(12)).toUtf8();
    const Failure cases[] = {
        {"HTTP 404", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::error(404)); },
         ExchangeRateUpdate::Unreachable, kUnreachable, 0, "404"},
        {"HTTP 500", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::error(500)); },
         ExchangeRateUpdate::Unreachable, kUnreachable, 0, "500"},
        {"refused connection",
         [](HttpFixture &, InternetSettings &st) {
             // The host is pointed at a port where the connection is refused.
             st.exchangeRateHost = QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::refusedPort());
         },
         ExchangeRateUpdate::Unreachable, kUnreachable, 0, "nije uspela: server odbija vezu.\n("},
        {"a server that never answers",
         [](HttpFixture &s, InternetSettings &) {
             HttpPage p;
             p.neverAnswer = true;
             s.serve(kListPath, p);
         },
         ExchangeRateUpdate::Unreachable, kUnreachable, 0, "nije odgovorio", 400},
        {"a 50 MB body",
         [](HttpFixture &s, InternetSettings &) {
             // A 50 MB first line of 'x' followed by a second line; the reason must mention MB.
             s.serve(kListPath, HttpPage::html(QByteArray(50 * 1024 * 1024, 'x') + "\r\nsecond line"));
         },
         ExchangeRateUpdate::Unreachable, kUnreachable, 0, "MB"},
        {"a page cut in the middle of the transfer",
         [whole](HttpFixture &s, InternetSettings &) {
             HttpPage p = HttpPage::html(whole, "utf-8");
             // The server stops sending after half of the body.
             p.cutAfter = int(whole.size() / 2);
             s.serve(kListPath, p);
         },
         ExchangeRateUpdate::Unreachable, kUnreachable, 0, "prekinuta"},
        {"a one-line page", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::html("<html>only</html>")); },
         ExchangeRateUpdate::ServerNotRight, kServerNotRight},
        {"an empty page", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::html(QByteArray())); },
         ExchangeRateUpdate::ServerNotRight, kServerNotRight},
        {"a page in UTF-16", [](HttpFixture &s, InternetSettings &) {
             const QString text = ratePage(currencies(12));
             // The raw UTF-16 bytes are sent with no charset, so no whole currency can be read
             // from them.
             s.serve(kListPath, HttpPage::html(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)));
         },
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood, 0, "nijedne cele valute"},
        {"fewer than 84 values", [partial](HttpFixture &s, InternetSettings &) { s.serve(kListPath, utf8Page(partial)); },
         ExchangeRateUpdate::Incomplete, QStringLiteral("Kursna lista NBS-a je kraća od očekivane: upisane su samo njene cele valute (5)."),
         5, "5 cele valute od 12"},
        {"a code longer than three letters", page(changed(3, &Currency::sifra, QStringLiteral("EURO"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood, 0, "\"EURO\" (4. valuta)"},
        {"a code in lower case", page(changed(3, &Currency::sifra, QStringLiteral("gbp"))), ExchangeRateUpdate::NotUnderstood,
         kNotUnderstood, 0, "\"gbp\""},
        {"a code with an invisible character", page(changed(3, &Currency::sifra, QStringLiteral("GB\u200B"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood, 0, "\"GB\\u200B\""},
        {"a code in Hebrew letters", page(changed(3, &Currency::sifra, QStringLiteral("\u05E9\u05E7\u05DC"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood, 0, "nije od tri velika latinična slova"},
        {"a code with a space", page(changed(3, &Currency::sifra, QStringLiteral("GB "))), ExchangeRateUpdate::NotUnderstood,
         kNotUnderstood},
        {"a code twice: the second would overwrite the first", page(twice), ExchangeRateUpdate::NotUnderstood, kNotUnderstood, 0,
         "Valuta EUR je na listi dva puta"},
        {"a negative rate", page(changed(1, &Currency::srednji, QStringLiteral("-117,1734"))), ExchangeRateUpdate::NotUnderstood,
         kNotUnderstood, 0, "Kurs \"-117.1734\" valute USD nije pozitivan broj"},
        {"a zero rate", page(changed(11, &Currency::srednji, QStringLiteral("0,0000"))), ExchangeRateUpdate::NotUnderstood,
         kNotUnderstood, 0, "CNY"},
        {"a rate that rounds to zero", page(changed(11, &Currency::srednji, QStringLiteral("0,0004"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood},
        {"a rate that is not a number", page(changed(1, &Currency::srednji, QStringLiteral("117,x"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood},
        {"a rate with thousands grouped", page(changed(5, &Currency::srednji, QStringLiteral("1.117,87"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood},
        {"a rate too large for its column", page(changed(5, &Currency::srednji, QStringLiteral("1234567890123456"))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood},
        {"a unit of zero", page(changed(9, &Currency::jedinica, QStringLiteral("0"))), ExchangeRateUpdate::NotUnderstood,
         kNotUnderstood, 0, "Jedinica \"0\" valute JPY"},
        {"a new currency's name longer than 30", page(changed(2, &Currency::naziv, QString(31, QLatin1Char('N')))),
         ExchangeRateUpdate::NotUnderstood, kNotUnderstood, 0, "duži od 30"},
    };
    // Each case starts with empty tables and fresh settings, so a case's data or changed host does
    // not carry over into the next.
    for (const Failure &c : cases) {
        conn().exec(QStringLiteral("DELETE FROM _ValutaDatum"));
        conn().exec(QStringLiteral("DELETE FROM _Valuta"));
        InternetSettings st = settings();
        c.arrange(server, st);
        const ExchangeRateUpdate r = UpdateExchangeRates(db().connectionString(), st, c.timeoutMs);
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.reason.toStdString();
        EXPECT_EQ(r.headline(), c.headline) << c.name;
        EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.reason))) << c.name << ": " << r.reason.toStdString();
        // The reason stands below the headline.
        if (c.outcome != ExchangeRateUpdate::ServerNotRight) {
            EXPECT_EQ(r.message(), c.headline + QLatin1Char('\n') + r.reason) << c.name;
        }
        // Stored groups, rate rows and currency rows must agree, so no currency row is written
        // without its rate.
        EXPECT_EQ(r.stored.size(), c.groupsStored) << c.name;
        EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), c.groupsStored) << c.name;
        // No currency without its rate.
        EXPECT_EQ(count(QStringLiteral("_Valuta")), c.groupsStored) << c.name;
    }
}

TEST_P(ExchangeRates, AWriteTheDatabaseRefusesLeavesNoRowOfTheRun)
{
    // The trigger that refuses GBP is written in each engine's own syntax: RAISE(ABORT) on SQLite,
    // a plpgsql function raising an exception on PostgreSQL.
    if (GetParam() == TestEngine::SQLite)
        conn().exec(QStringLiteral("CREATE TRIGGER refuse_gbp BEFORE INSERT ON _ValutaDatum WHEN NEW.SifDev = 'GBP' "
                                   "BEGIN SELECT RAISE(ABORT, 'GBP nije dozvoljen'); END"));
    else {
        conn().exec(QStringLiteral("CREATE FUNCTION refuse_gbp() RETURNS trigger AS $$ BEGIN IF NEW.SifDev = 'GBP' THEN "
                                   "RAISE EXCEPTION 'GBP nije dozvoljen'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        conn().exec(QStringLiteral("CREATE TRIGGER refuse_gbp BEFORE INSERT ON _ValutaDatum FOR EACH ROW EXECUTE FUNCTION refuse_gbp()"));
    }
    // GBP is index 3, so EUR, USD and CHF are written before the refusal; the checks below require
    // none of them to remain.
    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    const ExchangeRateUpdate r = run();
    EXPECT_EQ(r.outcome, ExchangeRateUpdate::Refused);
    EXPECT_EQ(r.headline(), kRefused);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("GBP nije dozvoljen"))) << r.reason.toStdString();
    EXPECT_TRUE(r.stored.isEmpty());
    // EUR, USD and CHF came before GBP: gone with it.
    EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), 0);
    EXPECT_EQ(count(QStringLiteral("_Valuta")), 0);
}

TEST_P(ExchangeRates, TheAddressesComeFromTheSettingsFile)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("vendrolis.ini")));
    // The address is written with a trailing slash, which the expectation below shows is not kept
    // in exchangeRateHost.
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base() + QStringLiteral("/"));
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("ClientIP"), QStringLiteral("192.0.2.7"));
    ini.save();
    const InternetSettings s = InternetSettings::fromFile(ini.path());
    EXPECT_EQ(s.exchangeRateHost, server.base());
    EXPECT_EQ(s.clientIP, QStringLiteral("192.0.2.7"));
    // Without a file the program's own constants hold.
    const InternetSettings none = InternetSettings::fromFile(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(none.exchangeRateHost, InternetSettings().exchangeRateHost);
    EXPECT_EQ(none.exchangeRateHost, QStringLiteral("https://www.nbs.rs"));

    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    ASSERT_EQ(UpdateExchangeRates(db().connectionString(), s, 5000).outcome, ExchangeRateUpdate::Stored);
    ASSERT_EQ(server.requests().size(), 1);
    // The client address read from the file ends the posted body.
    EXPECT_TRUE(server.requests()[0].body.endsWith("&clientIP=192.0.2.7"));
}

TEST_P(ExchangeRates, TheCommandLineToolStoresTodaysListAndSaysWhatFailed)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("mirror.ini")));
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    ini.save();
    // Subcommand, connection string and --ini with the file that points the tool at the fixture.
    const QStringList args{QStringLiteral("kursna-lista"), db().connectionString(), QStringLiteral("--ini"), ini.path()};

    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    ToolRun r = tool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << r.out.toStdString();
    // One line per stored currency: code, name and rate separated by tabs, the rate with three
    // places.
    EXPECT_EQ(lines[0], QStringLiteral("EUR\tEvro\t110.877"));
    EXPECT_EQ(lines[1], QStringLiteral("USD\tAmerički dolar\t111.877"));
    EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), 12);

    // A list cut short: the whole groups before it are printed and stored, the exit says it failed.
    conn().exec(QStringLiteral("DELETE FROM _ValutaDatum"));
    conn().exec(QStringLiteral("DELETE FROM _Valuta"));
    // Four currencies: the tool prints and stores those four but exits with 1 and the
    // incomplete-list headline.
    server.serve(kListPath, utf8Page(ratePage(currencies(4))));
    r = tool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Kursna lista NBS-a je kraća od očekivane"))) << r.err.toStdString();

    // A bad value anywhere: nothing stored, nothing printed, the reason given.
    conn().exec(QStringLiteral("DELETE FROM _ValutaDatum"));
    conn().exec(QStringLiteral("DELETE FROM _Valuta"));
    QList<Currency> negative = currencies(12);
    negative[1].srednji = QStringLiteral("-117,1734");
    server.serve(kListPath, utf8Page(ratePage(negative)));
    r = tool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    // The error output is exactly the headline, a newline, "Razlog: " with the reason, and a final
    // newline.
    EXPECT_EQ(r.err, kNotUnderstood + QStringLiteral("\nRazlog: Kurs \"-117.1734\" valute USD nije pozitivan broj\n"));
    EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), 0);

    server.serve(kListPath, HttpPage::html("one line"));
    r = tool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.")));

    // A missing connection string exits with 2, apart from the download failures' 1.
    r = tool({QStringLiteral("kursna-lista")});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_P(ExchangeRates, TheToolReadsTheProgramsOneSettingsFileAndTheOldNameOnce)
{
    // The tool installed as a package puts it: no shipped files beside it, so
    // both it and the program keep their settings in the user's config folder.
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    // A copy of the built tool in a temporary usr/bin, so that Paths::decide treats it as
    // installed.
    const QString installed = bin + QStringLiteral("/vendrolis-db");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"), installed));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config");
    // HOME and the XDG folders point into the temporary root, so neither the tool nor the test
    // touches the user's real configuration.
    ScopedEnv homeEnv("HOME", home), configEnv("XDG_CONFIG_HOME", config),
        dataEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    Paths::set(Paths::decide(bin));
    struct Restore {
        // Resets the folders to default-constructed ones at scope exit, also when an ASSERT below
        // returns early.
        ~Restore() { Paths::set(Paths::Folders()); }
    } restore;
    ASSERT_TRUE(Paths::current().installed);
    const QString settings = config + QStringLiteral("/vendrolis/Vendrolis.ini");
    ASSERT_EQ(SettingsFile().toStdString(), settings.toStdString());
    const QStringList args{QStringLiteral("kursna-lista"), db().connectionString()};
    // The environment is taken after ScopedEnv has set it, so the child tool sees the temporary
    // HOME and XDG folders.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    server.serve(kListPath, utf8Page(ratePage(currencies(12))));

    // The address set where the tool used to read it, beside the program's own choices.
    IniFile old(config + QStringLiteral("/vendrolis/vendrolis.ini"));
    old.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    old.save();
    WriteIniString(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER"), QStringLiteral("(lokalni)"));
    ToolRun r = tool(args, installed, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(server.requests().size(), 1);
    // After the run the old file no longer exists, and the address is now in the program's file
    // next to its own choice.
    EXPECT_FALSE(QFileInfo::exists(old.path()));
    // The program reads the address from the one file now, its own choices kept.
    EXPECT_EQ(InternetSettings::load().exchangeRateHost, server.base());
    EXPECT_EQ(ReadIniString(QStringLiteral("SQL_SERVER"), QStringLiteral("SERVER"), QString()), QStringLiteral("(lokalni)"));

    // What the program's file says next is what the tool does: the old file is
    // not read again. A closed port first, then the server again.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    WriteIniString(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), nowhere);
    r = tool(args, installed, env);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    // The request count stays at 1: the tool tried the closed port from the program's file, not
    // the address from the old file.
    EXPECT_EQ(server.requests().size(), 1);
    WriteIniString(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    r = tool(args, installed, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(server.requests().size(), 2);
}

// Instantiates every ExchangeRates test for both engines.
VENDROLIS_BOTH_ENGINES(ExchangeRates);

// ---------------------------------------------------------------- parsing, no network

TEST(ParseExchangeRateList, ReadsTheBoldParagraphsAsTheListDoes)
{
    // Each case pairs the lines of a page with the values the parser must return, in order.
    struct Case {
        const char *name;
        QStringList lines;
        QStringList values;
    };
    const Case cases[] = {
        {"values in order, decimal commas as points",
         {QStringLiteral("<td><p class=\"bold\">978</p></td><td><p class=\"bold\">Evro</p></td>"),
          QStringLiteral("<td><p class=\"bold\">117,8766</p></td>")},
         {QStringLiteral("978"), QStringLiteral("Evro"), QStringLiteral("117.8766")}},
        {"italic and line-break tags go, upper-case ones and other markup stay",
         {QStringLiteral("x<p class=\"bold\"><i>Evro</i><br></p> <p class=\"bold\"><I>Dolar</I><BR><b>!</b></p>")},
         {QStringLiteral("Evro"), QStringLiteral("<I>Dolar</I><BR><b>!</b>")}},
        {"a paragraph over two lines gives two values",
         {QStringLiteral("x<p class=\"bold\">Narodna Republika"), QStringLiteral("Kina</p>")},
         {QStringLiteral("Narodna Republika"), QStringLiteral("Kina")}},
        {"empty paragraphs are left out", {QStringLiteral("x<p class=\"bold\"></p><p class=\"bold\">A</p>")}, {QStringLiteral("A")}},
        {"commas become points in names too", {QStringLiteral("x<p class=\"bold\">Kina, NR</p>")}, {QStringLiteral("Kina. NR")}},
        {"other classes are not values", {QStringLiteral("x<p class=\"Bold\">A</p><p>B</p><p class='bold'>C</p>")}, {}},
        {"a paragraph at the very start of the page is not seen",
         {QStringLiteral("<p class=\"bold\">A</p><p class=\"bold\">B</p>")},
         {QStringLiteral("B")}},
        {"an unclosed paragraph takes the rest of the page",
         {QStringLiteral("x<p class=\"bold\">A"), QStringLiteral("B")},
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"values are not trimmed", {QStringLiteral("x<p class=\"bold\"> 1 </p>")}, {QStringLiteral(" 1 ")}},
        {"no page", {}, {}},
    };
    // ParseExchangeRateList takes the page as a list of lines and returns the contents of the bold
    // paragraphs.
    for (const Case &c : cases)
        EXPECT_EQ(ParseExchangeRateList(c.lines), c.values) << c.name;
}

} // namespace
