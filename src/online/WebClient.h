#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

// A failed web request: why it failed, in words a user can pass on.
class WebError : public std::runtime_error {
public:
    enum Kind {
        NoConnection, // refused, no route, name not found
        HttpStatus,   // the server answered with an error status
        Timeout,      // no complete answer within the time-out
        TooLarge,     // the answer is larger than the client accepts
        Interrupted,  // the connection closed before the whole answer came
        Redirected,   // the server sent us to another host, which is not followed
        Cancelled,    // the caller stopped it (abort())
        Other
    };
    WebError(Kind kind, const QString &message, int status = 0, const QByteArray &body = QByteArray());
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    int status() const { return m_status; }
    // What an error answer (HttpStatus) said, within the body limit.
    QByteArray body() const { return m_body; }

private:
    Kind m_kind;
    QString m_message;
    int m_status;
    QByteArray m_body;
};

// An answer of status 2xx, its body decoded by the charset it declares (CP1250
// when it declares none).
struct WebReply {
    int status = 0;
    QByteArray body;
    QString contentType;
    QString text;
};

// HTTP requests that look synchronous to the caller: a local event loop that
// lets no user input through runs until the answer is complete, the time-out
// passes, the body grows past the limit, abort() is called or the stop flag is
// set. Screens run it on a thread of their own (BackgroundWork). One
// client keeps its cookies from one request to the next. A redirect is followed
// only on the same host, and never from https to plain http.
class WebClient : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxBody = 10 * 1024 * 1024;

    explicit WebClient(QObject *parent = nullptr);
    ~WebClient() override;

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    void setMaxBody(qint64 bytes) { m_maxBody = bytes; }
    qint64 maxBody() const { return m_maxBody; }
    // Headers sent with every request (Accept, User-Agent); none by default.
    void setDefaultHeader(const QByteArray &name, const QByteArray &value);
    // Stops the request under way at once: it throws WebError::Cancelled.
    void abort();
    // A flag another thread sets to stop the requests of this client (the
    // client's own thread looks at it every few milliseconds while it waits).
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

    WebReply get(const QUrl &url);
    WebReply post(const QUrl &url, const QByteArray &contentType, const QByteArray &body);

private:
    WebReply run(const QUrl &url, const QByteArray *contentType, const QByteArray *body);

    QNetworkAccessManager *m_nam;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_maxBody = DefaultMaxBody;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_busy = false;
    bool m_cancelled = false;
    QNetworkReply *m_current = nullptr;
    const std::atomic<bool> *m_stop = nullptr;
};

namespace Web {
// Why a connection failed, in Serbian, for the network library's error code
// (refused, timed out, host not found, ...); empty where there is no better
// word than the library's own text.
QString connectionFailureReason(int networkError);
// The text of a body: the charset of the Content-Type header (UTF-8, windows-1250,
// ISO-8859-1 and whatever else Qt knows), else CP1250; bytes the charset does not
// define become replacement characters.
QString decodeBody(const QByteArray &body, const QString &contentType);
// Lines split at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString &text);
// A form field's value as CP1250 bytes (what the page lacks as '?'), with space,
// '#', '%', '*', '+', '<', '>', '&', '=', control characters and bytes from 0x80
// up as '%' and two upper-case hex digits; everything else as it is.
QByteArray formValue(const QString &value);
// A query value the way the map site expects it: letters, digits and * @ . _ - $ ! ' ( )
// as they are, space as '+', every other CP1250 byte as '%' and two hex digits.
QByteArray queryValue(const QString &value);
} // namespace Web
