#pragma once
#include <QList>
#include <QPair>
#include <QString>

// The program's connection string: "Key=Value;Key=Value", keys without case.
// Provider QSQLITE (embedded) or QPSQL (server).
class ConnectionString {
public:
    ConnectionString() = default;
    static ConnectionString parse(const QString &text);
    QString toString() const;

    QString value(const QString &key) const;
    bool has(const QString &key) const;
    void set(const QString &key, const QString &value);
    void remove(const QString &key);

    QString provider() const { return value(QStringLiteral("Provider")); }
    QString user() const { return value(QStringLiteral("User ID")); }
    QString password() const { return value(QStringLiteral("Password")); }
    QString catalog() const { return value(QStringLiteral("Initial Catalog")); }
    QString dataSource() const { return value(QStringLiteral("Data Source")); }
    bool integratedSecurity() const;
    bool isSqlite() const;

    // Data Source "host", "host:port", "/socket/dir" or "/socket/dir:port".
    static void splitHostPort(const QString &dataSource, QString *host, int *port);

private:
    QList<QPair<QString, QString>> m_items;
};

// Name the embedded engine goes by in server lists.
inline QString localServerName() { return QStringLiteral("(lokalni)"); }
