// The exchange-rate download against a real HTTP server on 127.0.0.1 serving
// pages of the list's shape, stored on both engines; and vendrolis-db kursna-lista.
#include "common/HttpFixture.h"
#include "common/TestDatabase.h"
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

struct Currency {
    QString broj, naziv, sifra, zemlja, jedinica, kupovni, srednji;
};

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
    QString page = QStringLiteral("<html>\r\n<head><title>Kursna lista</title></head>\r\n<body>\r\n<table>\r\n");
    for (const Currency &c : list) {
        page += QStringLiteral("<tr>");
        for (const QString &v : {c.broj, c.naziv, c.sifra, c.zemlja, c.jedinica, c.kupovni, c.srednji})
            page += QStringLiteral("<td><p class=\"bold\">") + v + QStringLiteral("</p></td>");
        page += QStringLiteral("</tr>\r\n");
    }
    return page + QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
}

HttpPage utf8Page(const QString &text)
{
    return HttpPage::html(text.toUtf8(), "utf-8");
}

const QString kListPath = QStringLiteral("/data/page.php");

class ExchangeRates : public EngineTest {
protected:
    InternetSettings settings()
    {
        InternetSettings s;
        s.exchangeRateHost = server.base();
        s.clientIP = QStringLiteral("10.1.2.3");
        return s;
    }
    ExchangeRateUpdate run(int timeoutMs = 5000)
    {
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
    int count(const QString &table) { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    HttpFixture server;
};

TEST_P(ExchangeRates, PostsTheFormAndStoresTheFirstTwelveCurrencies)
{
    server.serve(kListPath, utf8Page(ratePage(currencies(13))));
    const ExchangeRateUpdate r = run();
    ASSERT_EQ(r.outcome, ExchangeRateUpdate::Stored) << r.reason.toStdString();
    EXPECT_TRUE(r.message().isEmpty());

    const QList<SeenRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].pathAndQuery, QStringLiteral("/data/page.php?nbs_dir=/KursneListe/&nbs_page=kursnaLista.jsp?lang=sr"));
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].body, "datum=" + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1()
                                + "&vrsta=1&eksport=html&clientIP=10.1.2.3");

    ASSERT_EQ(r.stored.size(), 12);
    EXPECT_EQ(r.stored[0].sifDev, QStringLiteral("EUR"));
    EXPECT_EQ(r.stored[0].naziv, QStringLiteral("Evro"));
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
}

TEST_P(ExchangeRates, ASecondRunTheSameDayUpdatesAndAKnownCurrencyKeepsItsName)
{
    conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Moj evro')"));
    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    ASSERT_EQ(run().outcome, ExchangeRateUpdate::Stored);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'EUR'")).toString(),
              QStringLiteral("Moj evro"));

    // The user's own columns of today's row: the unit goes back to 1, the amount stays.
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
    EXPECT_TRUE(today.contains(QStringLiteral("EUR 117.200 1 5.000"))) << today.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'EUR'")).toString(),
              QStringLiteral("Moj evro"));
}

TEST_P(ExchangeRates, ParagraphsSplitOverLinesShiftTheGroups)
{
    // The twelfth currency's country spans two lines: its seventh value is then
    // the buying rate, exactly as the list is read.
    QList<Currency> list = currencies(12);
    list[11].zemlja = QStringLiteral("Narodna Republika\r\nKina");
    server.serve(kListPath, utf8Page(ratePage(list)));
    const ExchangeRateUpdate r = run();
    ASSERT_EQ(r.outcome, ExchangeRateUpdate::Stored) << r.reason.toStdString();
    ASSERT_EQ(r.stored.size(), 12);
    EXPECT_EQ(r.stored[11].sifDev, QStringLiteral("CNY"));
    EXPECT_EQ(r.stored[11].rate.toString(), QStringLiteral("111.111"));
}

struct Failure {
    const char *name;
    std::function<void(HttpFixture &, InternetSettings &)> arrange;
    ExchangeRateUpdate::Outcome outcome;
    int groupsStored;
    int timeoutMs = 10000; // short only where the wait is the point: a loaded machine answers slowly
};

TEST_P(ExchangeRates, EveryFailureWarnsAndKeepsOnlyWholeGroupsWrittenBeforeIt)
{
    auto page = [](QList<Currency> list) {
        return [list](HttpFixture &s, InternetSettings &) { s.serve(kListPath, utf8Page(ratePage(list))); };
    };
    QList<Currency> longCode = currencies(12);
    longCode[3].sifra = QStringLiteral("EURO");
    QList<Currency> notANumber = currencies(12);
    notANumber[1].srednji = QStringLiteral("117,x");
    QList<Currency> grouped = currencies(12);
    grouped[5].srednji = QStringLiteral("1.117,87");
    QList<Currency> longName = currencies(12);
    longName[2].naziv = QString(31, QLatin1Char('N'));
    QString partial = ratePage(currencies(5));
    partial.replace(QStringLiteral("</table>"), QStringLiteral("<p class=\"bold\">999</p><p class=\"bold\">Ostatak</p>"
                                                               "<p class=\"bold\">OST</p></table>"));
    const Failure cases[] = {
        {"HTTP 404", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::error(404)); },
         ExchangeRateUpdate::Failed, 0},
        {"HTTP 500", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::error(500)); },
         ExchangeRateUpdate::Failed, 0},
        {"refused connection",
         [](HttpFixture &, InternetSettings &st) {
             st.exchangeRateHost = QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::refusedPort());
         },
         ExchangeRateUpdate::Failed, 0},
        {"a server that never answers",
         [](HttpFixture &s, InternetSettings &) {
             HttpPage p;
             p.neverAnswer = true;
             s.serve(kListPath, p);
         },
         ExchangeRateUpdate::Failed, 0, 400},
        {"a 50 MB body",
         [](HttpFixture &s, InternetSettings &) {
             s.serve(kListPath, HttpPage::html(QByteArray(50 * 1024 * 1024, 'x') + "\r\nsecond line"));
         },
         ExchangeRateUpdate::Failed, 0},
        {"a one-line page", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::html("<html>only</html>")); },
         ExchangeRateUpdate::ServerNotRight, 0},
        {"an empty page", [](HttpFixture &s, InternetSettings &) { s.serve(kListPath, HttpPage::html(QByteArray())); },
         ExchangeRateUpdate::ServerNotRight, 0},
        {"a page in UTF-16", [](HttpFixture &s, InternetSettings &) {
             const QString text = ratePage(currencies(12));
             s.serve(kListPath, HttpPage::html(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)));
         },
         ExchangeRateUpdate::Failed, 0},
        {"fewer than 84 values", [partial](HttpFixture &s, InternetSettings &) { s.serve(kListPath, utf8Page(partial)); },
         ExchangeRateUpdate::Failed, 5},
        {"a code longer than three letters", page(longCode), ExchangeRateUpdate::Failed, 3},
        {"a rate that is not a number", page(notANumber), ExchangeRateUpdate::Failed, 1},
        {"a rate with thousands grouped", page(grouped), ExchangeRateUpdate::Failed, 5},
        {"a new currency's name longer than 30", page(longName), ExchangeRateUpdate::Failed, 2},
    };
    for (const Failure &c : cases) {
        conn().exec(QStringLiteral("DELETE FROM _ValutaDatum"));
        conn().exec(QStringLiteral("DELETE FROM _Valuta"));
        InternetSettings st = settings();
        c.arrange(server, st);
        const ExchangeRateUpdate r = UpdateExchangeRates(db().connectionString(), st, c.timeoutMs);
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.reason.toStdString();
        EXPECT_EQ(r.message(), c.outcome == ExchangeRateUpdate::ServerNotRight
                                   ? QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.")
                                   : QStringLiteral("Ne mogu da se povezem na NBS-ov server.\n"
                                                    "Molim vas proverite da li ste povezani na Internet"))
            << c.name;
        EXPECT_EQ(r.stored.size(), c.groupsStored) << c.name;
        EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), c.groupsStored) << c.name;
        // No currency without its rate: a group is written whole or not at all.
        EXPECT_EQ(count(QStringLiteral("_Valuta")), c.groupsStored) << c.name;
        if (c.outcome == ExchangeRateUpdate::Failed) {
            EXPECT_FALSE(r.reason.isEmpty()) << c.name;
        }
    }
}

TEST_P(ExchangeRates, TheAddressesComeFromTheSettingsFile)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("vendrolis.ini")));
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base() + QStringLiteral("/"));
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("ClientIP"), QStringLiteral("192.0.2.7"));
    ini.save();
    const InternetSettings s = InternetSettings::fromFile(ini.path());
    EXPECT_EQ(s.exchangeRateHost, server.base());
    EXPECT_EQ(s.clientIP, QStringLiteral("192.0.2.7"));
    // Without a file the program's own constants hold.
    const InternetSettings none = InternetSettings::fromFile(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(none.exchangeRateHost, InternetSettings().exchangeRateHost);
    EXPECT_TRUE(none.exchangeRateHost.startsWith(QLatin1String("http://")));

    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    ASSERT_EQ(UpdateExchangeRates(db().connectionString(), s, 5000).outcome, ExchangeRateUpdate::Stored);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.endsWith("&clientIP=192.0.2.7"));
}

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

ToolRun tool(const QStringList &args, const QString &program = QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"),
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "vendrolis-db did not finish";
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_P(ExchangeRates, TheCommandLineToolStoresTodaysListAndSaysWhatFailed)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("mirror.ini")));
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    ini.save();
    const QStringList args{QStringLiteral("kursna-lista"), db().connectionString(), QStringLiteral("--ini"), ini.path()};

    server.serve(kListPath, utf8Page(ratePage(currencies(12))));
    ToolRun r = tool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("EUR\tEvro\t110.877"));
    EXPECT_EQ(lines[1], QStringLiteral("USD\tAmerički dolar\t111.877"));
    EXPECT_EQ(count(QStringLiteral("_ValutaDatum")), 12);

    // A list cut short: the whole groups before it are printed and stored, the exit says it failed.
    conn().exec(QStringLiteral("DELETE FROM _ValutaDatum"));
    conn().exec(QStringLiteral("DELETE FROM _Valuta"));
    server.serve(kListPath, utf8Page(ratePage(currencies(4))));
    r = tool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Ne mogu da se povezem na NBS-ov server.\n"))) << r.err.toStdString();

    server.serve(kListPath, HttpPage::html("one line"));
    r = tool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.")));

    r = tool({QStringLiteral("kursna-lista")});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_P(ExchangeRates, TheToolReadsTheProgramsOneSettingsFileAndTheOldNameOnce)
{
    // The tool installed as a package puts it: no shipped files beside it, so
    // both it and the program keep their settings in the user's config folder.
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString installed = bin + QStringLiteral("/vendrolis-db");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"), installed));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config");
    ScopedEnv homeEnv("HOME", home), configEnv("XDG_CONFIG_HOME", config),
        dataEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    Paths::set(Paths::decide(bin));
    struct Restore {
        ~Restore() { Paths::set(Paths::Folders()); }
    } restore;
    ASSERT_TRUE(Paths::current().installed);
    const QString settings = config + QStringLiteral("/vendrolis/Vendrolis.ini");
    ASSERT_EQ(SettingsFile().toStdString(), settings.toStdString());
    const QStringList args{QStringLiteral("kursna-lista"), db().connectionString()};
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
    EXPECT_EQ(server.requests().size(), 1);
    WriteIniString(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    r = tool(args, installed, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(server.requests().size(), 2);
}

VENDROLIS_BOTH_ENGINES(ExchangeRates);

// ---------------------------------------------------------------- parsing, no network

TEST(ParseExchangeRateList, ReadsTheBoldParagraphsAsTheListDoes)
{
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
    for (const Case &c : cases)
        EXPECT_EQ(ParseExchangeRateList(c.lines), c.values) << c.name;
}

} // namespace
