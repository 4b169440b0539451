/*
 * Talks to the SEF public API over one WebClient that carries the Accept and ApiKey headers on
 * every request. SefSettings::fromFile supplies the base address and the key, and request() joins
 * the address, a path and an encoded query, then posts XML or sends a GET. upload() and status()
 * catch each WebError and turn it into a SefError through failure(). Every message passes through
 * withoutKey() before it is thrown. Answers are read as JSON with member names matched in any
 * case, and detailOf() pulls a readable reason out of an error body.
 */
#include "Sef.h"

#include "WebClient.h"
#include "data/IniFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace {

const QString UploadPath = QStringLiteral("/api/publicApi/sales-invoice/ubl");
const QString StatusPath = QStringLiteral("/api/publicApi/sales-invoice");

// A member of a JSON object whatever the case of its name.
QJsonValue member(const QJsonObject &o, const QString &name)
{
    // A linear scan that returns the first member, in the object's iteration order, whose name
    // equals `name` ignoring case.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    // The undefined value, which scalarText turns into an empty string, so callers see a missing
    // member as empty text.
    return QJsonValue();
}

// Strings come back as they are. Numbers come back as whole numbers, truncated by the qint64
// conversion (12345.0 gives "12345", 3.7 gives "3"). Anything else, including null, bools, objects
// and a missing member, comes back empty, and callers treat empty as absent.
QString scalarText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return QString();
}

// What an error answer says: its message where it is JSON that has one, else its text.
QString detailOf(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not JSON, or that is JSON of another shape, leaves an empty object. The name
    // loop then finds nothing and the raw text is used.
    QJsonObject o = doc.isObject() ? doc.object() : QJsonObject();
    if (doc.isArray() && !doc.array().isEmpty() && doc.array().first().isObject())
        o = doc.array().first().toObject();
    // The first of these names with a non-empty scalar wins, in this order.
    for (const char *name : {"Message", "ErrorMessage", "error", "title"}) {
        const QString m = scalarText(member(o, QLatin1String(name)));
        if (!m.isEmpty())
            return m.simplified();
    }
    QString text = QString::fromUtf8(body).simplified();
    // A long answer, such as an HTML error page, is cut to 300 characters plus an ellipsis so the
    // message stays readable.
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("…");
    return text;
}

} // namespace

SefError::SefError(Kind kind, const QString &message, int status)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_status(status)
{
}

SefSettings SefSettings::fromFile(const QString &iniPath)
{
    SefSettings s;
    IniFile ini(iniPath);
    ini.load();
    // A missing or blank Adresa keeps the default address.
    const QString address = ini.value(QStringLiteral("SEF"), QStringLiteral("Adresa")).trimmed();
    if (!address.isEmpty())
        s.address = address;
    // The paths are joined to the address as text.
    while (s.address.endsWith(QLatin1Char('/')))
        s.address.chop(1);
    // An empty key is allowed here; request() refuses to send anything until one is set.
    s.apiKey = ini.value(QStringLiteral("SEF"), QStringLiteral("ApiKey")).trimmed();
    return s;
}

SefClient::SefClient(const SefSettings &settings) : m_settings(settings), m_web(std::make_unique<WebClient>())
{
    // Set once for the client's lifetime, so every request, upload or status, carries the key as a
    // header.
    m_web->setDefaultHeader("Accept", "application/json");
    m_web->setDefaultHeader("ApiKey", m_settings.apiKey.toUtf8());
}

SefClient::~SefClient() = default;

void SefClient::setTimeout(int ms)
{
    m_web->setTimeout(ms);
}

QString SefClient::freshRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString SefClient::withoutKey(QString text) const
{
    // Only a non-empty key is searched for. Every occurrence of its text becomes "***".
    if (!m_settings.apiKey.isEmpty())
        text.replace(m_settings.apiKey, QStringLiteral("***"));
    return text;
}

QByteArray SefClient::request(const QString &path, const QString &query, const QByteArray *xml)
{
    // Checked before any network traffic, so nothing is sent without a key.
    if (m_settings.apiKey.isEmpty())
        throw SefError(SefError::NoKey, QStringLiteral("U podešavanjima nije upisan API ključ SEF-a (ApiKey u odeljku [SEF])."));
    // Plain text concatenation, which is why fromFile strips trailing slashes from the address.
    // The query arrives already fully encoded.
    QUrl url(m_settings.address + path);
    url.setQuery(query);
    // WebErrors from the client are not caught here; upload() and status() handle them. Only the
    // body is kept.
    const WebReply reply = xml ? m_web->post(url, "application/xml", *xml) : m_web->get(url);
    return reply.body;
}

namespace {

// The error a failed request gives, in words for the user.
SefError failure(const WebError &e, const QString &what)
{
    // Maps a client failure to a SefError. 401 and 403 become KeyRefused, and any other status
    // becomes Refused with detailOf's reason appended, e.g. status 500 with body {"message":"x"}
    // gives "SEF je odbio fakturu (greška 500): x". NoConnection and Redirected become
    // NoConnection, Timeout and Interrupted become NoAnswer, and the rest become BadAnswer.
    switch (e.kind()) {
    case WebError::HttpStatus:
        if (e.status() == 401 || e.status() == 403)
            return SefError(SefError::KeyRefused,
                            QStringLiteral("SEF nije prihvatio API ključ (greška %1); proverite ApiKey u odeljku [SEF] podešavanja.")
                                .arg(e.status()),
                            e.status());
        {
            const QString detail = detailOf(e.body());
            return SefError(SefError::Refused,
                            QStringLiteral("SEF je odbio %1 (greška %2)%3").arg(what).arg(e.status())
                                .arg(detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail),
                            e.status());
        }
    case WebError::NoConnection:
    case WebError::Redirected:
        return SefError(SefError::NoConnection, QStringLiteral("SEF nije dostupan: %1").arg(e.message()));
    case WebError::Timeout:
    case WebError::Interrupted:
        return SefError(SefError::NoAnswer, QStringLiteral("SEF nije odgovorio: %1").arg(e.message()));
    default:
        // Reached by TooLarge, Cancelled and Other.
        return SefError(SefError::BadAnswer, QStringLiteral("Razgovor sa SEF-om nije uspeo: %1").arg(e.message()));
    }
}

} // namespace

SefIds SefClient::upload(const QByteArray &xml, const QString &requestId)
{
    SefIds ids;
    // The id is fixed before the loop, so a retry carries the same requestId query item.
    ids.requestId = requestId.isEmpty() ? freshRequestId() : requestId;
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("requestId"), ids.requestId);
    q.addQueryItem(QStringLiteral("sendToCir"), QStringLiteral("No"));
    QByteArray body;
    // At most two attempts, and only a Timeout or an Interrupted answer triggers the second one.
    for (int attempt = 1;; ++attempt) {
        try {
            body = request(UploadPath, q.toString(QUrl::FullyEncoded), &xml);
            break;
        } catch (const WebError &e) {
            // The request may have reached the system even though no complete answer came back.
            const bool lost = e.kind() == WebError::Timeout || e.kind() == WebError::Interrupted;
            if (lost && attempt < 2)
                continue; // the same request id: the system keeps one invoice
            // After the second loss the request id is put in the message so the user can resend
            // under it.
            if (lost)
                throw SefError(SefError::NoAnswer,
                               withoutKey(QStringLiteral("SEF nije potvrdio prijem fakture ni posle ponovljenog slanja (%1). "
                                                         "Faktura je možda primljena: pošaljite je ponovo sa istim zahtevom %2, "
                                                         "pa je SEF neće primiti dvaput.")
                                              .arg(e.message(), ids.requestId)));
            // failure() builds the text, then it is rebuilt through withoutKey while its kind and
            // status are kept.
            const SefError f = failure(e, QStringLiteral("fakturu"));
            throw SefError(f.kind(), withoutKey(f.message()), f.status());
        }
    }
    // An unparsable or non-object answer gives an empty object, so salesInvoiceId stays empty and
    // the throw below fires.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject o = doc.object();
    ids.invoiceId = scalarText(member(o, QStringLiteral("InvoiceId")));
    ids.purchaseInvoiceId = scalarText(member(o, QStringLiteral("PurchaseInvoiceId")));
    ids.salesInvoiceId = scalarText(member(o, QStringLiteral("SalesInvoiceId")));
    // Only the sales invoice id is required; invoiceId and purchaseInvoiceId may stay empty.
    if (ids.salesInvoiceId.isEmpty())
        throw SefError(SefError::BadAnswer,
                       withoutKey(QStringLiteral("SEF je primio zahtev %1, ali u odgovoru nema broja fakture: %2")
                                      .arg(ids.requestId, detailOf(body))));
    return ids;
}

QString SefClient::status(const QString &salesInvoiceId)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("invoiceId"), salesInvoiceId);
    QByteArray body;
    try {
        // A single attempt, with no retry, unlike upload().
        body = request(StatusPath, q.toString(QUrl::FullyEncoded), nullptr);
    } catch (const WebError &e) {
        const SefError f = failure(e, QStringLiteral("upit o statusu fakture ") + salesInvoiceId);
        throw SefError(f.kind(), withoutKey(f.message()), f.status());
    }
    // A numeric Status would come back as its integer text.
    const QString status = scalarText(member(QJsonDocument::fromJson(body).object(), QStringLiteral("Status")));
    if (status.isEmpty())
        throw SefError(SefError::BadAnswer,
                       withoutKey(QStringLiteral("U odgovoru SEF-a nema statusa fakture %1: %2").arg(salesInvoiceId, detailOf(body))));
    return status;
}
