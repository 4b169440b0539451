#pragma once
// A real HTTP server on 127.0.0.1, in a thread of its own, for the web routines'
// tests: it serves the pages a test gives it and records every request as it
// saw it. Qt's HTTP server is a technology preview; only this helper uses it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

struct HttpPage {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers; // more headers (Set-Cookie)
    bool neverAnswer = false; // accepts the request and keeps the connection silent
    int delayMs = 0;
    int cutAfter = -1; // sends only this many bytes of the body, then closes the connection

    static HttpPage html(const QByteArray &body, const QByteArray &charset = QByteArray());
    static HttpPage error(int status);
    static HttpPage redirect(const QByteArray &location, int status = 302);
};

struct SeenRequest {
    QByteArray method;    // "GET", "POST"
    QString pathAndQuery; // as sent: "/data/page.php?nbs_dir=..."
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const; // without case; empty when absent
};

class HttpFixture {
public:
    HttpFixture();
    ~HttpFixture();
    HttpFixture(const HttpFixture &) = delete;
    HttpFixture &operator=(const HttpFixture &) = delete;

    quint16 port() const { return m_port; }
    QString base() const; // "http://127.0.0.1:port"
    // The page for a path with its query, or for a path whatever the query; others get 404.
    void serve(const QString &pathOrPathAndQuery, const HttpPage &page);
    // The pages in turn, one a request; the last answers every request after it.
    void serveInTurn(const QString &pathOrPathAndQuery, const QList<HttpPage> &pages);
    QList<SeenRequest> requests() const;
    void clearRequests();

    // A port on 127.0.0.1 where nothing listens: a connection there is refused.
    static quint16 refusedPort();

    class Server;

private:
    friend class Server;
    bool pageFor(const QString &path, const QString &pathAndQuery, HttpPage *out) const;
    void record(const SeenRequest &r);

    QThread m_thread;
    QObject *m_anchor = nullptr;
    Server *m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    mutable QHash<QString, QList<HttpPage>> m_pages;
    QList<SeenRequest> m_requests;
};
