/*
 * Runs HTTP requests that look synchronous. get() and post() both go through run(), which refuses
 * to nest, builds the request with the default headers and waits in a local event loop. While it
 * waits, timer, progress, redirect and stop-flag handlers may abort the reply. After the loop the
 * flags those handlers set are checked in a fixed order and each becomes a WebError; otherwise the
 * body is decoded. The Web helpers give error words, charset decoding, line splitting and CP1250
 * form and query encoding.
 */
#include "WebClient.h"

#include "data/IniFile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <cstring>
#include <memory>

WebError::WebError(Kind kind, const QString &message, int status, const QByteArray &body)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_status(status), m_body(body)
{
}

WebClient::WebClient(QObject *parent) : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    // The jar belongs to the manager, so cookies persist across the requests of one client.
    m_nam->setCookieJar(new QNetworkCookieJar(m_nam));
    // Requests go straight to the host whatever proxy the system sets.
    m_nam->setProxy(QNetworkProxy::NoProxy);
}

WebClient::~WebClient() = default;

void WebClient::setDefaultHeader(const QByteArray &name, const QByteArray &value)
{
    // Names are compared ignoring case, so setting a header again replaces its value instead of
    // sending it twice.
    for (auto &h : m_headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    m_headers.append({name, value});
}

WebReply WebClient::get(const QUrl &url)
{
    return run(url, nullptr, nullptr);
}

WebReply WebClient::post(const QUrl &url, const QByteArray &contentType, const QByteArray &body)
{
    return run(url, &contentType, &body);
}

void WebClient::abort()
{
    // run() resets m_cancelled when it starts, so an abort() between requests does not stop the
    // next one.
    m_cancelled = true;
    if (m_current)
        m_current->abort();
}

namespace {
// A redirect stays on the host asked for and never drops https.
bool followable(const QUrl &from, const QUrl &to)
{
    if (to.host().compare(from.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (to.scheme() != QLatin1String("http") && to.scheme() != QLatin1String("https"))
        return false;
    return !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
}
} // namespace

WebReply WebClient::run(const QUrl &url, const QByteArray *contentType, const QByteArray *body)
{
    // The local loop lets timers and sockets run; a second request from one of them would nest.
    if (m_busy)
        throw WebError(WebError::Other, QStringLiteral("Prethodni zahtev ka serveru još traje"));
    m_busy = true;
    m_cancelled = m_stop && m_stop->load();
    // On every exit from run(), including throws, this clears m_busy and m_current, so the client
    // can run again and abort() never reaches a released reply.
    struct Busy {
        bool &b;
        QNetworkReply *&current;
        ~Busy()
        {
            b = false;
            current = nullptr;
        }
    } busy{m_busy, m_current};

    QNetworkRequest req(url);
    for (const auto &h : m_headers)
        req.setRawHeader(h.first, h.second);
    if (contentType)
        req.setRawHeader("Content-Type", *contentType);
    // Qt then announces each redirect and waits for redirectAllowed(), so every hop passes through
    // followable().
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // The reply is released with deleteLater whichever way run() is left.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(body ? m_nam->post(req, *body) : m_nam->get(req),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    m_current = reply.get();
    bool timedOut = false, tooLarge = false;
    QUrl refusedRedirect;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // abort() makes the reply finish, which quits the loop; timedOut records why it finished.
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // total comes from Content-Length, so a body declared larger than m_maxBody is aborted at the
    // first progress report, before it downloads.
    connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > m_maxBody || total > m_maxBody) {
            tooLarge = true;
            reply->abort();
        }
    });
    QUrl at = url; // where the request stands after the redirects followed so far
    connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl &to) {
        // Resolved against the latest hop, so relative locations work and each hop is checked
        // against the one before it.
        const QUrl target = at.resolved(to);
        if (followable(at, target)) {
            at = target;
            emit reply->redirectAllowed();
            return;
        }
        refusedRedirect = target;
        reply->abort();
    });
    QTimer stopWatch;
    if (m_stop) {
        // The stop flag is polled every 25 ms on this thread; abort() sets m_cancelled.
        connect(&stopWatch, &QTimer::timeout, &loop, [&] {
            if (m_stop->load())
                abort();
        });
        stopWatch.start(25);
    }
    timer.start(m_timeoutMs);
    // A stop flag already set when run() started aborts at once, and the loop is skipped.
    if (m_cancelled)
        reply->abort();
    // Timers and sockets keep running while keys and clicks wait.
    if (!reply->isFinished() && !m_cancelled)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    // User info and the query are left out of every message.
    const QString where = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    // The flags are checked before reply->error() because each of these aborts also sets a network
    // error, and the flag names the real cause.
    if (m_cancelled)
        throw WebError(WebError::Cancelled, QStringLiteral("Zahtev ka serveru %1 je prekinut").arg(where));
    if (timedOut)
        throw WebError(WebError::Timeout,
                       QStringLiteral("Server %1 nije odgovorio za %2 s").arg(where).arg(m_timeoutMs / 1000.0, 0, 'g', 3));
    if (tooLarge)
        throw WebError(WebError::TooLarge,
                       QStringLiteral("Odgovor servera %1 je veći od %2 MB").arg(where).arg(m_maxBody / (1024 * 1024)));
    if (refusedRedirect.isValid())
        throw WebError(WebError::Redirected,
                       QStringLiteral("Server %1 upućuje na drugu adresu (%2); tamo se ne ide")
                           .arg(where, refusedRedirect.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    // The status is 0 when no HTTP answer came at all.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any 3xx that was not followed also ends here. Up to m_maxBody bytes of the body travel with
    // the error for the caller's detail.
    if (status >= 300)
        throw WebError(WebError::HttpStatus,
                       QStringLiteral("Server %1 je odgovorio greškom %2 %3")
                           .arg(where)
                           .arg(status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()),
                       status, reply->read(m_maxBody));
    // A status came, then the connection broke before the whole body.
    if (reply->error() != QNetworkReply::NoError && status > 0)
        throw WebError(WebError::Interrupted, QStringLiteral("Veza sa serverom %1 je prekinuta pre kraja odgovora.\n(%2)")
                                                   .arg(where, reply->errorString()),
                       status);
    if (reply->error() != QNetworkReply::NoError) {
        // The reason in Serbian; the library's own words below it, for whoever helps.
        const QString reason = Web::connectionFailureReason(reply->error());
        throw WebError(WebError::NoConnection,
                       reason.isEmpty() ? QStringLiteral("Veza sa serverom %1 nije uspela.\n(%2)").arg(where, reply->errorString())
                                        : QStringLiteral("Veza sa serverom %1 nije uspela: %2.\n(%3)").arg(where, reason, reply->errorString()));
    }
    WebReply out;
    out.status = status;
    out.body = reply->readAll();
    // A second check on the bytes actually read, for a body whose progress never crossed the
    // limit.
    if (out.body.size() > m_maxBody)
        throw WebError(WebError::TooLarge,
                       QStringLiteral("Odgovor servera %1 je veći od %2 MB").arg(where).arg(m_maxBody / (1024 * 1024)));
    out.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    out.text = Web::decodeBody(out.body, out.contentType);
    return out;
}

namespace Web {

QString connectionFailureReason(int networkError)
{
    // The int is cast back to the library's enum, and an empty result makes run() show only the
    // library's text.
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("server odbija vezu");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("server je prekinuo vezu");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server nije pronađen (proverite adresu i vezu sa Internetom)");
    case QNetworkReply::TimeoutError: return QStringLiteral("server ne odgovara (isteklo je vreme čekanja)");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("zaštićena veza nije uspostavljena");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError: return QStringLiteral("mreža nije dostupna");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return QStringLiteral("posrednički (proxy) server nije dostupan");
    default: return QString();
    }
}

namespace {
QString cp1250(const QByteArray &body)
{
    QString s = Cp1250::decode(body);
    // The five bytes the page leaves undefined.
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        if (u == 0x81 || u == 0x83 || u == 0x88 || u == 0x90 || u == 0x98)
            c = QChar(QChar::ReplacementCharacter);
    }
    return s;
}

QString charsetOf(const QString &contentType)
{
    // Matches "charset", an optional quote and the value up to a quote, semicolon or space. E.g.
    // 'text/html; charset="UTF-8"' gives "utf-8".
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(contentType);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

char hexDigit(int v)
{
    return "0123456789ABCDEF"[v & 0xF];
}

// E.g. byte 0x20 becomes "%20".
void escape(QByteArray &out, unsigned char b)
{
    out += '%';
    out += hexDigit(b >> 4);
    out += hexDigit(b);
}
} // namespace

QString decodeBody(const QByteArray &body, const QString &contentType)
{
    const QString cs = charsetOf(contentType);
    // A missing charset or any CP1250 name uses cp1250(); a name Qt cannot decode falls back to it
    // too.
    if (cs.isEmpty() || cs == QLatin1String("windows-1250") || cs == QLatin1String("cp1250")
        || cs == QLatin1String("x-cp1250"))
        return cp1250(body);
    QStringDecoder dec(cs.toLatin1().constData());
    if (!dec.isValid())
        return cp1250(body);
    return dec.decode(body);
}

// E.g. "a\r\nb\n" gives ["a","b"] and "a\n\nb" gives ["a","","b"]; an empty text gives an empty
// list.
QStringList splitLines(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        out << text.mid(start);
    return out;
}

QByteArray formValue(const QString &value)
{
    const QByteArray bytes = Cp1250::encode(value);
    QByteArray out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // E.g. "a b&c" gives "a%20b%26c".
        if (b < 0x20 || b >= 0x7F || std::strchr(" #%*+<>&=", ch))
            escape(out, b);
        else
            out += ch;
    }
    return out;
}

QByteArray queryValue(const QString &value)
{
    const QByteArray bytes = Cp1250::encode(value);
    QByteArray out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // strchr finds the terminator when searching for a zero byte, so the `ch &&` test keeps
        // byte 0 from being passed through and sends it to escape. E.g. "a b/c" gives "a+b%2Fc".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || (ch && std::strchr("*@._-$!'()", ch)))
            out += ch;
        else if (ch == ' ')
            out += '+';
        else
            escape(out, b);
    }
    return out;
}

} // namespace Web
