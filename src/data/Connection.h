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
struct pg_result;
class Schema;

// One database connection on either engine. Opened through Qt Sql; statements run
// on the engine's own handle (SqliteStatement, PgStatement) so rows go straight into
// a RowStore with their declared types and base columns, and errors keep the engine's codes.
//
// Arithmetic in SQL text, the same on both engines: divide(a, b) is real division
// that gives NULL for a zero or missing divisor, round_money(x [, places]) rounds half
// away from zero to two places (or `places`). Declare the columns they compute as
// Decimal in exec's `types` so both engines read back the same decimal.
//
// Dates bind as dates: a QDateTime parameter is its day, so a range includes its last
// day and a DATE column stores whole days.
//
// SQLite runs in WAL mode with a busy timeout, so several desktops can share a file;
// a transaction takes the write lock at its start. A PostgreSQL link that the server
// dropped while no transaction was open is opened again on the next command.
class Connection : public QObject {
    Q_OBJECT
public:
    enum OpenMode { OpenExisting, CreateIfMissing };
    static constexpr int DefaultCommandTimeout = 120;
    // How long a SQLite statement waits for another desktop's write to finish.
    static constexpr int BusyTimeout = 5;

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

    // Runs one statement; a query's rows go into `out` when given. `types` declares the
    // type of result columns by name (any column: an expression, an aggregate, or a
    // table column read another way); a declared Decimal is rounded half away from zero
    // to its scale. Returns the number of rows changed (or read).
    int exec(const QString &sql, const QVariantMap &params = {}, RowStore *out = nullptr,
             const QHash<QString, TypeInfo> *types = nullptr);
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Statements run on this connection so far, as a query log would count them.
    quint64 statementCount() const { return m_statements; }
    void execScript(const QString &script);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }

    QString serverVersion();
    Schema &schema();

    // The file an embedded database lives in: Data Source "(lokalni)" (or empty)
    // means the embedded databases' folder (Paths::databaseFolder()); a folder means that folder; a path ending in .sqlite is the file.
    static QString sqliteFile(const ConnectionString &cs);

    // Test seam: drops the server link as a crash or restart of the server would.
    void simulateConnectionLoss();
    // Test seam: the text of every statement run from now on is appended to `log`
    // (nullptr stops it), so a test can see what SQL a call built.
    void logStatements(QStringList *log) { m_log = log; }

signals:
    void aboutToClose();

private:
    int execSqlite(const QString &sql, const QVariantMap &params, RowStore *out,
                   const QHash<QString, TypeInfo> *types);
    int execPg(const QString &sql, const QVariantMap &params, RowStore *out,
               const QHash<QString, TypeInfo> *types);
    bool pgLinkUsable();
    void reconnectPg();
    void setUpPgSession();
    void ensurePgFunctions();
    void nameColumns(std::vector<ColumnInfo> &cols, const QString &sql) const;
    void resolvePgBaseColumns(std::vector<ColumnInfo> &cols, const std::vector<std::pair<unsigned, int>> &origins);

    Engine m_engine = Engine::SQLite;
    QString m_qtName;
    QString m_connectionString;
    ConnectionString m_cs;
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    int m_timeout = DefaultCommandTimeout;
    int m_txDepth = 0;
    quint64 m_statements = 0;
    bool m_txFailed = false; // an inner part rolled back: the outer commit must not pretend
    bool m_pgFatal = false;  // the server announced it is ending the session
    QElapsedTimer m_running;
    bool m_interrupted = false;
    bool m_resolvingBase = false;
    QStringList *m_log = nullptr;
    std::unique_ptr<Schema> m_schema;
    struct PgRelation {
        QString name;
        QHash<int, QString> columns;
    };
    QHash<unsigned, PgRelation> m_pgRelations;

    friend int connectionProgressHandler(void *);
    friend void connectionNoticeReceiver(void *, const pg_result *);
};

// Rolls back unless committed (a failed multi-statement write leaves nothing behind).
class Transaction {
public:
    explicit Transaction(Connection &c) : m_c(c) { m_c.begin(); }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    Transaction(Transaction &&) = delete;
    Transaction &operator=(Transaction &&) = delete;
    void commit();

private:
    Connection &m_c;
    bool m_done = false;
};
