#pragma once
#include "ConnectionString.h"
#include "RowStore.h"
#include "SqlText.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <memory>

struct sqlite3;
struct pg_conn;
class Schema;

// One database connection on either engine. Opened through Qt Sql; statements run
// on the engine's own handle so rows go straight into a RowStore with their
// declared types and base columns, and errors keep the engine's codes.
class Connection : public QObject {
    Q_OBJECT
public:
    enum OpenMode { OpenExisting, CreateIfMissing };
    static constexpr int DefaultCommandTimeout = 120;

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void open(const QString &connectionString, OpenMode mode = OpenExisting);
    void close();
    bool isOpen() const;
    Engine engine() const { return m_engine; }
    QString connectionString() const { return m_connectionString; }
    QString databaseName() const;
    QString serverName() const;
    void setCommandTimeout(int seconds);
    int commandTimeout() const { return m_timeout; }

    // Runs one statement; a query's rows go into `out` when given. Types the
    // engine cannot tell (expressions) may be given by column name in `types`.
    // Returns the number of rows changed (or read).
    int exec(const QString &sql, const QVariantMap &params = {}, RowStore *out = nullptr,
             const QHash<QString, TypeInfo> *types = nullptr);
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    void execScript(const QString &script);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }

    QString serverVersion();
    Schema &schema();

    // The file an embedded database lives in: Data Source "(lokalni)" (or empty)
    // means AppFolder/Baze; a folder means that folder; a path ending in .sqlite is the file.
    static QString sqliteFile(const ConnectionString &cs);

    // Test seam: drops the server link as a crash or restart of the server would.
    void simulateConnectionLoss();

signals:
    void aboutToClose();

private:
    int execSqlite(const QString &sql, const QVariantMap &params, RowStore *out,
                   const QHash<QString, TypeInfo> *types);
    int execPg(const QString &sql, const QVariantMap &params, RowStore *out,
               const QHash<QString, TypeInfo> *types);
    [[noreturn]] void throwSqlite(int rc, const QString &sql);
    QString canonicalName(const QString &name, const QString &sql) const;
    void resolvePgBaseColumns(std::vector<ColumnInfo> &cols, const std::vector<std::pair<unsigned, int>> &origins);

    Engine m_engine = Engine::SQLite;
    QString m_qtName;
    QString m_connectionString;
    ConnectionString m_cs;
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    int m_timeout = DefaultCommandTimeout;
    int m_txDepth = 0;
    bool m_txFailed = false; // an inner part rolled back: the outer commit must not pretend
    QElapsedTimer m_running;
    bool m_interrupted = false;
    bool m_resolvingBase = false;
    std::unique_ptr<Schema> m_schema;
    struct PgRelation {
        QString name;
        QHash<int, QString> columns;
    };
    QHash<unsigned, PgRelation> m_pgRelations;

    friend int connectionProgressHandler(void *);
};

// Rolls back unless committed (a failed multi-statement write leaves nothing behind).
class Transaction {
public:
    explicit Transaction(Connection &c) : m_c(c) { m_c.begin(); }
    ~Transaction();
    void commit();

private:
    Connection &m_c;
    bool m_done = false;
};
