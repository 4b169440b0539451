/*
 * Serves canned HTTP pages on a local port from a server living in its own thread, recording each
 * request it receives. Tests register pages per path, or per path with query, through serve or
 * serveInTurn and read back requests. The server thread looks pages up through pageFor and appends
 * through record; one mutex guards both the page table and the request list. Because answers are
 * written straight to the socket, a page can be delayed, cut short or never answered.
 */
#include "HttpFixture.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {
// Reason phrase for the status line; codes not listed get the word Status.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
} // namespace

// Writes its answers on the socket itself, so a page can come late or never.
class HttpFixture::Server : public QAbstractHttpServer {
public:
    explicit Server(HttpFixture *owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        SeenRequest seen;
        // The method's enum name, upper-cased, such as GET.
        seen.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()))).toUpper();
        const QUrl url = request.url();
        const QString path = url.path(QUrl::FullyEncoded);
        seen.pathAndQuery = url.hasQuery() ? path + QLatin1Char('?') + url.query(QUrl::FullyEncoded) : path;
        seen.headers = request.headers();
        seen.body = request.body();
        m_owner->record(seen);

        HttpPage page;
        // A page for the exact path and query wins over one for the bare path; with neither, a 404
        // page is sent.
        if (!m_owner->pageFor(path, seen.pathAndQuery, &page))
            page = HttpPage::error(404);
        // Returning true without writing leaves the client waiting on an open connection.
        if (page.neverAnswer)
            return true;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(page.status) + ' ' + reason(page.status) + "\r\n";
        answer += "Content-Type: " + page.contentType + "\r\n";
        // Content-Length is the full body size even when cutAfter shortens the body, so the client
        // gets a truncated body and then the disconnect.
        answer += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n";
        for (const auto &h : page.headers)
            answer += h.first + ": " + h.second + "\r\n";
        answer += "\r\n";
        answer += page.cutAfter >= 0 ? page.body.left(page.cutAfter) : page.body;
        // The socket may be gone when a delayed send fires; the QPointer turns the send into a
        // no-op then.
        QPointer<QTcpSocket> s(socket);
        const bool cut = page.cutAfter >= 0;
        auto send = [s, answer, cut] {
            if (!s)
                return;
            s->write(answer);
            if (cut)
                s->disconnectFromHost();
        };
        if (page.delayMs > 0)
            QTimer::singleShot(page.delayMs, this, send);
        else
            send();
        return true;
    }
    // Empty: every request is answered in handleRequest.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    HttpFixture *m_owner;
};

HttpPage HttpPage::html(const QByteArray &body, const QByteArray &charset)
{
    HttpPage p;
    p.body = body;
    // An empty charset leaves the bare text/html type.
    p.contentType = charset.isEmpty() ? QByteArray("text/html") : "text/html; charset=" + charset;
    return p;
}

HttpPage HttpPage::error(int status)
{
    HttpPage p;
    p.status = status;
    p.body = "<html><body>" + QByteArray::number(status) + "</body></html>";
    return p;
}

HttpPage HttpPage::redirect(const QByteArray &location, int status)
{
    HttpPage p;
    p.status = status;
    // Carries only the Location header and an empty body.
    p.headers << qMakePair(QByteArray("Location"), location);
    return p;
}

QByteArray SeenRequest::header(const QByteArray &name) const
{
    // First header whose name matches regardless of case; an empty array if none does.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// The server is created and listens inside the worker thread. The blocking invocation makes the
// constructor wait, so m_port is set when it returns.
HttpFixture::HttpFixture()
{
    m_thread.start();
    m_anchor = new QObject;
    m_anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_anchor,
        [this] {
            m_server = new Server(this);
            m_port = m_server->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
}

HttpFixture::~HttpFixture()
{
    // The server is deleted in its own thread before that thread stops; the anchor goes last.
    QMetaObject::invokeMethod(
        m_anchor,
        [this] {
            delete m_server;
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_anchor;
}

QString HttpFixture::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpFixture::serve(const QString &pathOrPathAndQuery, const HttpPage &page)
{
    serveInTurn(pathOrPathAndQuery, {page});
}

void HttpFixture::serveInTurn(const QString &pathOrPathAndQuery, const QList<HttpPage> &pages)
{
    QMutexLocker lock(&m_mutex);
    // Replaces any pages already registered under the same key.
    m_pages.insert(pathOrPathAndQuery, pages);
}

QList<SeenRequest> HttpFixture::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void HttpFixture::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

bool HttpFixture::pageFor(const QString &path, const QString &pathAndQuery, HttpPage *out) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_pages.constFind(pathAndQuery);
    if (it == m_pages.constEnd())
        it = m_pages.constFind(path);
    if (it == m_pages.constEnd() || it->isEmpty())
        return false;
    *out = it->first();
    // The next request gets the next page; the last one stays.
    if (it->size() > 1) {
        const QString key = it.key();
        m_pages[key].removeFirst();
    }
    return true;
}

void HttpFixture::record(const SeenRequest &r)
{
    QMutexLocker lock(&m_mutex);
    m_requests << r;
}

// Listens on a free port chosen by the system, then closes it and returns that port, on which
// nothing listens at that moment, for tests of refused connections.
quint16 HttpFixture::refusedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}
