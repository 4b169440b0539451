// Sending e-invoices to a stand-in of the state's e-invoice system, a real HTTP
// server on 127.0.0.1: the requests as the system sees them, its answers, error
// answers, time-outs and a lost answer with its retry; and vendrolis-db
// efaktura --posalji. The API key is never in a message.
#include "common/HttpFixture.h"
#include "common/TestDatabase.h"
#include "common/ToolRun.h"
#include "data/DocumentFixture.h"
#include "data/EInvoice.h"
#include "data/IniFile.h"
#include "online/Sef.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// Every test checks that this value never shows in a URL, an error message or tool output; one
// error case puts it inside the system's own answer to check that it is masked.
const QString Key = QStringLiteral("7f1c2a90-tajni-kljuc-5d3e");
// The request check compares only the part before '?' with this path, because the request id and
// the sendToCir flag ride in the query.
const QString UploadPath = QStringLiteral("/api/publicApi/sales-invoice/ubl");
// The status request is expected as this path followed by "?invoiceId=" and the id asked for.
const QString StatusPath = QStringLiteral("/api/publicApi/sales-invoice");
// The body holds a non-ASCII letter, so the byte-for-byte body checks also show that the client
// does not re-encode the invoice.
const QByteArray Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice>Račun R-15</Invoice>\n";

// Builds a JSON answer with status 200 unless another is given, with a UTF-8 content type.
HttpPage json(const QByteArray &body, int status = 200)
{
    HttpPage p;
    p.status = status;
    p.body = body;
    p.contentType = "application/json; charset=utf-8";
    return p;
}

// The ids come as JSON numbers, yet the tests expect them back as strings: 101 becomes "101".
const HttpPage Accepted = json(R"({"InvoiceId":101,"PurchaseInvoiceId":202,"SalesInvoiceId":303})");

// Everything after the first '?' is parsed as the query; a path without '?' gives an empty query,
// so every queryItemValue on it is empty.
QUrlQuery queryOf(const SeenRequest &r)
{
    return QUrlQuery(r.pathAndQuery.section(QLatin1Char('?'), 1));
}

// Each test gets its own HttpFixture, and settings() points a client at it with the test key.
class Sef : public ::testing::Test {
protected:
    SefSettings settings() const
    {
        SefSettings s;
        s.address = server.base();
        s.apiKey = Key;
        return s;
    }
    HttpFixture server;
};

TEST_F(Sef, AnUploadCarriesTheInvoiceTheKeyAndAFreshRequestId)
{
    server.serve(UploadPath, Accepted);
    SefClient sef(settings());
    const SefIds first = sef.upload(Xml);
    EXPECT_EQ(first.invoiceId, QStringLiteral("101"));
    EXPECT_EQ(first.purchaseInvoiceId, QStringLiteral("202"));
    EXPECT_EQ(first.salesInvoiceId, QStringLiteral("303"));
    // Only its request id is used, to show that two uploads never share one.
    const SefIds second = sef.upload(Xml);

    const QList<SeenRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    // Only lowercase hex in 8-4-4-4-12 groups matches, so an upper-case or braced id fails.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (const SeenRequest &r : seen) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.pathAndQuery.section(QLatin1Char('?'), 0, 0), UploadPath);
        EXPECT_TRUE(uuid.match(queryOf(r).queryItemValue(QStringLiteral("requestId"))).hasMatch()) << r.pathAndQuery.toStdString();
        // Every upload must carry sendToCir=No.
        EXPECT_EQ(queryOf(r).queryItemValue(QStringLiteral("sendToCir")), QStringLiteral("No"));
        EXPECT_EQ(r.header("ApiKey"), Key.toUtf8());
        EXPECT_EQ(r.header("Content-Type"), "application/xml");
        EXPECT_EQ(r.header("Accept"), "application/json");
        EXPECT_EQ(r.body, Xml);
        EXPECT_FALSE(r.pathAndQuery.contains(Key)); // the key is in a header only
    }
    // Each invoice its own request id, the one the answer is filed under.
    EXPECT_EQ(queryOf(seen[0]).queryItemValue(QStringLiteral("requestId")), first.requestId);
    EXPECT_EQ(queryOf(seen[1]).queryItemValue(QStringLiteral("requestId")), second.requestId);
    EXPECT_NE(first.requestId, second.requestId);

    // A request id given (a retry the user starts) is sent as it is.
    server.clearRequests();
    // A given id comes back unchanged in SefIds; value(0) yields an empty SeenRequest if nothing
    // arrived, so the comparison fails without crashing.
    EXPECT_EQ(sef.upload(Xml, QStringLiteral("11111111-2222-3333-4444-555555555555")).requestId,
              QStringLiteral("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(queryOf(server.requests().value(0)).queryItemValue(QStringLiteral("requestId")),
              QStringLiteral("11111111-2222-3333-4444-555555555555"));
}

TEST_F(Sef, TheStatusIsReadBack)
{
    // The answer carries more fields than Status; only Status is returned.
    server.serve(StatusPath, json(R"({"InvoiceId":101,"Status":"Approved","SalesInvoiceId":303})"));
    SefClient sef(settings());
    EXPECT_EQ(sef.status(QStringLiteral("303")), QStringLiteral("Approved"));
    ASSERT_EQ(server.requests().size(), 1);
    const SeenRequest r = server.requests()[0];
    EXPECT_EQ(r.method, "GET");
    // The id passed to status() goes out as invoiceId, here the sales invoice id 303.
    EXPECT_EQ(r.pathAndQuery, StatusPath + QStringLiteral("?invoiceId=303"));
    EXPECT_EQ(r.header("ApiKey"), Key.toUtf8());
}

// Each failure says what happened in Serbian, with the system's own words where
// it gave some, and never the key.
TEST_F(Sef, ErrorAnswersAreSaidWithoutTheKey)
{
    // Each case gives the answer served, the error kind expected and a piece of text the message
    // must contain.
    const struct {
        const char *what;
        HttpPage page;
        SefError::Kind kind;
        const char *says;
    } cases[] = {
        {"a refused invoice", json(R"({"Message":"Faktura sa brojem R-15 već postoji."})", 400), SefError::Refused,
         "SEF je odbio fakturu (greška 400): Faktura sa brojem R-15 već postoji."},
        {"a refused key", json(R"({"Message":"Unauthorized"})", 401), SefError::KeyRefused,
         "SEF nije prihvatio API ključ (greška 401); proverite ApiKey u odeljku [SEF] podešavanja."},
        {"a server fault", HttpPage::error(500), SefError::Refused, "SEF je odbio fakturu (greška 500)"},
        {"an answer that echoes the key", json(QByteArray(R"({"Message":"Kljuc )") + Key.toUtf8() + R"( nije aktivan"})", 400),
         SefError::Refused, "SEF je odbio fakturu (greška 400): Kljuc *** nije aktivan"},
        {"an answer without the invoice's id", json(R"({"InvoiceId":101})"), SefError::BadAnswer, "u odgovoru nema broja fakture"},
    };
    // Each serve call sets the upload answer for that case only, and a fresh client is built for
    // each.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.serve(UploadPath, c.page);
        SefClient sef(settings());
        try {
            sef.upload(Xml);
            // ADD_FAILURE is not fatal, so the remaining cases still run when one upload wrongly
            // succeeds.
            ADD_FAILURE() << "no error";
        } catch (const SefError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            // Only containment is checked, so the message may add text around these words; in the
            // echo case the key must appear as ***.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(Key)) << e.message().toStdString();
            // what() is checked on its own, since the key could reach it even when message() is
            // masked.
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(Key));
        }
    }

    // Nothing listening, and no key at all: no request goes out without one.
    SefSettings nowhere = settings();
    // Nothing listens on refusedPort, which must give NoConnection instead of NoAnswer.
    nowhere.address = QStringLiteral("http://127.0.0.1:%1").arg(HttpFixture::refusedPort());
    SefSettings keyless = settings();
    // An empty key must fail as NoKey before any request is made.
    keyless.apiKey.clear();
    // Cleared so the emptiness check below counts only these two clients; the unreachable one
    // cannot reach the fixture, so it shows the keyless client sent nothing.
    server.clearRequests();
    for (const auto &[s, kind] : {std::pair{nowhere, SefError::NoConnection}, std::pair{keyless, SefError::NoKey}}) {
        SefClient sef(s);
        try {
            sef.upload(Xml);
            ADD_FAILURE() << "no error";
        } catch (const SefError &e) {
            EXPECT_EQ(e.kind(), kind) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(Key));
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// The answer lost (no answer in time, or the connection closed in the middle of
// it): the invoice goes once more under the same request id, so the system
// files one invoice; lost twice, the message gives the id to send it with again.
TEST_F(Sef, ALostAnswerIsRetriedUnderTheSameRequestId)
{
    HttpPage silent;
    silent.neverAnswer = true;
    HttpPage cut = Accepted;
    cut.cutAfter = 10;
    // Both ways of losing an answer must lead to exactly one resend.
    for (const HttpPage &lost : {silent, cut}) {
        SCOPED_TRACE(lost.neverAnswer ? "no answer" : "answer cut short");
        server.clearRequests();
        // The first upload gets the lost answer and the second gets the accepted one.
        server.serveInTurn(UploadPath, {lost, Accepted});
        SefClient sef(settings());
        // A short time-out keeps the silent case from stalling the test.
        sef.setTimeout(700);
        const SefIds ids = sef.upload(Xml);
        EXPECT_EQ(ids.salesInvoiceId, QStringLiteral("303"));
        const QList<SeenRequest> seen = server.requests();
        // Exactly two requests: one resend, no more.
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(queryOf(seen[0]).queryItemValue(QStringLiteral("requestId")), ids.requestId);
        EXPECT_EQ(queryOf(seen[1]).queryItemValue(QStringLiteral("requestId")), ids.requestId);
        // The resend carries the same bytes as well as the same request id.
        EXPECT_EQ(seen[1].body, seen[0].body);
    }

    server.clearRequests();
    // Every request now goes unanswered, so both tries time out.
    server.serve(UploadPath, silent);
    SefClient sef(settings());
    sef.setTimeout(500);
    try {
        sef.upload(Xml);
        ADD_FAILURE() << "no error";
    } catch (const SefError &e) {
        EXPECT_EQ(e.kind(), SefError::NoAnswer);
        const QList<SeenRequest> seen = server.requests();
        // The client gives up after one resend and reports NoAnswer.
        ASSERT_EQ(seen.size(), 2);
        const QString id = queryOf(seen[0]).queryItemValue(QStringLiteral("requestId"));
        EXPECT_EQ(queryOf(seen[1]).queryItemValue(QStringLiteral("requestId")), id);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("SEF nije potvrdio prijem fakture ni posle ponovljenog slanja")))
            << e.message().toStdString();
        // The request id is in the message so the user can resend under it, as the tool's --zahtev
        // option does below.
        EXPECT_TRUE(e.message().contains(QStringLiteral("sa istim zahtevom ") + id)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(Key));
    }
}

TEST_F(Sef, SettingsComeFromTheSefSectionWithTheDemoSystemByDefault)
{
    // The settings file does not exist yet, so fromFile must fall back to the demo system's
    // address and an empty key.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vendrolis.ini"));
    SefSettings s = SefSettings::fromFile(path);
    EXPECT_EQ(s.address, QStringLiteral("https://demoefaktura.mfin.gov.rs"));
    EXPECT_TRUE(s.apiKey.isEmpty());
    IniFile ini(path);
    // A lowercase section and key name, with spaces and a trailing slash in the value: the read
    // must match names case-insensitively and drop both.
    ini.setValue(QStringLiteral("sef"), QStringLiteral("adresa"), QStringLiteral(" https://efaktura.mfin.gov.rs/ "));
    ini.setValue(QStringLiteral("SEF"), QStringLiteral("ApiKey"), Key);
    ini.save();
    s = SefSettings::fromFile(path);
    EXPECT_EQ(s.address, QStringLiteral("https://efaktura.mfin.gov.rs"));
    EXPECT_EQ(s.apiKey, Key);
}

// vendrolis-db efaktura --posalji: the invoice the export writes, sent with the
// settings file's address and key; the ids on standard output.
class SefTool : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The base setup may have failed or skipped this engine; going on would work on a missing
        // connection.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The export reads the document and company data these two calls put in.
        fillDocumentFixture(conn());
        fillCompany(conn());
        IniFile ini(dir.filePath(QStringLiteral("Vendrolis.ini")));
        // The tool takes both the address and the key from this file, so the upload reaches this
        // test's fixture.
        ini.setValue(QStringLiteral("SEF"), QStringLiteral("Adresa"), server.base());
        ini.setValue(QStringLiteral("SEF"), QStringLiteral("ApiKey"), Key);
        ini.save();
    }
    ToolRun send(const QStringList &more = {})
    {
        // The same two numbers are given to EInvoice::xmlFor below to build the expected body.
        return tool(QStringList{QStringLiteral("efaktura"), db().connectionString(), QStringLiteral("2"), QStringLiteral("1"),
                                QStringLiteral("--posalji"), QStringLiteral("--ini"), dir.filePath(QStringLiteral("Vendrolis.ini"))}
                    + more);
    }
    QTemporaryDir dir;
    HttpFixture server;
};

TEST_P(SefTool, SendsTheExportedInvoiceAndPrintsItsIds)
{
    server.serve(UploadPath, Accepted);
    ToolRun r = send();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const SeenRequest seen = server.requests()[0];
    // The body sent must be exactly the export's XML for the same document.
    EXPECT_EQ(seen.body, EInvoice::xmlFor(conn(), 2, 1));
    const QString id = queryOf(seen).queryItemValue(QStringLiteral("requestId"));
    // The request id is printed first, so a user can resend with --zahtev if the answer is lost.
    EXPECT_EQ(r.out, QStringLiteral("Zahtev: %1\nInvoiceId: 101\nPurchaseInvoiceId: 202\nSalesInvoiceId: 303\n").arg(id));

    // Again under the request id of a send whose answer was lost.
    server.clearRequests();
    // With --zahtev the given id is sent as it is instead of a new one.
    r = send({QStringLiteral("--zahtev"), id});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(queryOf(server.requests().value(0)).queryItemValue(QStringLiteral("requestId")), id);

    server.serve(StatusPath, json(R"({"Status":"Sent"})"));
    // efaktura-status takes the sales invoice id and prints only the status the system gives.
    r = tool({QStringLiteral("efaktura-status"), QStringLiteral("303"), QStringLiteral("--ini"), dir.filePath(QStringLiteral("Vendrolis.ini"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Sent\n"));
}

TEST_P(SefTool, AFailedSendExitsNonZeroAndNeverShowsTheKey)
{
    server.serve(UploadPath, json(R"({"Message":"Neispravan PIB kupca."})", 400));
    ToolRun r = send();
    // On failure, standard output stays empty and standard error holds the client's message after
    // a fixed prefix.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("Greška: SEF je odbio fakturu (greška 400): Neispravan PIB kupca.\n"));

    // An invoice that cannot be an e-invoice is not sent at all.
    server.clearRequests();
    // With the buyer's PIB gone, the export must refuse before any request is made.
    conn().exec(QStringLiteral("UPDATE _Partner SET Pib = NULL WHERE Sifra = 2"));
    r = send();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nedostaje: PIB kupca"))) << r.err.toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    // Neither stream may show the key in the refused case either.
    for (const QString &text : {r.out, r.err})
        EXPECT_FALSE(text.contains(Key));
}

// Runs the TEST_P tests of SefTool for each parameter the macro supplies.
VENDROLIS_BOTH_ENGINES(SefTool);

} // namespace
