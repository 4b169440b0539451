#include "Connection.h"

#include "DbError.h"
#include "PgStatement.h"
#include "Schema.h"
#include "SqliteStatement.h"
#include "data/Global.h"
#include "data/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QRandomGenerator>
#include <QUuid>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>

int connectionProgressHandler(void *p)
{
    auto *c = static_cast<Connection *>(p);
    if (c->m_timeout > 0 && c->m_running.isValid() && c->m_running.elapsed() > qint64(c->m_timeout) * 1000) {
        c->m_interrupted = true;
        return 1;
    }
    return 0;
}

// Server notices ("does not exist, skipping") are not the user's business; a FATAL
// one that arrives while the link is idle says the server is ending the session.
void connectionNoticeReceiver(void *p, const pg_result *res)
{
    const char *severity = PQresultErrorField(res, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        static_cast<Connection *>(p)->m_pgFatal = true;
}

namespace {

// The embedded engine's log: checkpointed every this many pages, cut back to this size after.
constexpr int LogPages = 256;
constexpr qint64 LogBytes = 1024 * 1024;

// Folds the log into the database and empties it, so the room it held is the
// disk's again; a reader still in it only means it stays as it is for now.
void giveBackLogSpace(sqlite3 *db)
{
    if (db && sqlite3_get_autocommit(db))
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// Waits for another desktop's write to end, up to `limit` milliseconds. SQLite's own
// wait sleeps ever longer, up to a tenth of a second between looks, so with many
// desktops saving one that has waited a while keeps losing the lock to those that
// look more often; here every waiter looks every millisecond or two.
int waitForWriter(void *limit, int count)
{
    thread_local QElapsedTimer waited;
    if (count == 0)
        waited.start();
    if (waited.elapsed() >= reinterpret_cast<qintptr>(limit))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + QRandomGenerator::global()->bounded(1500)));
    return 1;
}

// "SSL Mode" and "SSL Root Cert" of the connection string as the server link's
// sslmode and sslrootcert; a value that is not one of libpq's is refused rather
// than left to its default. Returns the complaint, empty when all is well.
QString tlsOptions(const ConnectionString &cs, QString *options)
{
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    const QString mode = cs.value(QStringLiteral("SSL Mode")).trimmed().toLower();
    if (!mode.isEmpty()) {
        if (!modes.contains(mode))
            return QStringLiteral("SSL Mode \"%1\" nije poznat (može: %2)").arg(mode, modes.join(QStringLiteral(", ")));
        *options += QStringLiteral(";sslmode=") + mode;
    }
    const QString root = cs.value(QStringLiteral("SSL Root Cert")).trimmed();
    if (!root.isEmpty()) {
        // The options reach libpq as one line in which ';' separates them.
        if (root.contains(QLatin1Char(';')))
            return QStringLiteral("SSL Root Cert ne sme sadržati znak ';': %1").arg(root);
        QString quoted = root;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        *options += QStringLiteral(";sslrootcert='") + quoted + QLatin1Char('\'');
    }
    return QString();
}

} // namespace

Connection::Connection(QObject *parent) : QObject(parent) {}

Connection::~Connection()
{
    close();
}

QString Connection::sqliteFile(const ConnectionString &cs)
{
    const QString ds = cs.dataSource().trimmed();
    QString catalog = cs.catalog().trimmed();
    if (ds.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive))
        return QFileInfo(ds).absoluteFilePath();
    QString folder;
    if (ds.isEmpty() || ds.compare(localServerName(), Qt::CaseInsensitive) == 0)
        folder = Paths::databaseFolder();
    else
        folder = ds;
    if (!catalog.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive))
        catalog += QStringLiteral(".sqlite");
    return QDir(folder).absoluteFilePath(catalog);
}

void Connection::open(const QString &connectionString, OpenMode mode)
{
    close();
    m_connectionString = connectionString;
    m_cs = ConnectionString::parse(connectionString);
    m_engine = m_cs.isSqlite() ? Engine::SQLite : Engine::PostgreSQL;
    if (!m_cs.isSqlite() && m_cs.provider().compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::ConnectionFailed,
                      QStringLiteral("Nepoznat dobavljač podataka: \"%1\"").arg(m_cs.provider()));
    m_qtName = QStringLiteral("vendrolis-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_cs.isSqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_qtName);
        if (!db.isValid())
            error = QStringLiteral("Upravljački program baze nije dostupan (%1)").arg(m_cs.provider());
        else if (m_engine == Engine::SQLite) {
            if (m_cs.catalog().trimmed().isEmpty())
                error = QStringLiteral("Nije navedena baza podataka");
            else {
                const QString file = sqliteFile(m_cs);
                if (!QFileInfo::exists(file)) {
                    if (mode == CreateIfMissing) {
                        QDir().mkpath(QFileInfo(file).absolutePath());
                        // A new database is readable by its owner only; SQLite gives its
                        // -wal, -shm and journal files the database file's mode.
                        QFile created(file);
                        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                            error = QStringLiteral("Ne mogu da napravim bazu %1: %2").arg(file, created.errorString());
                    } else {
                        error = QStringLiteral("Baza podataka ne postoji: %1").arg(file);
                    }
                }
                if (error.isEmpty()) {
                    db.setDatabaseName(file);
                    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::min(m_timeout, BusyTimeout) * 1000));
                    if (!db.open())
                        error = db.lastError().text();
                }
            }
        } else {
            QString host;
            int port = -1;
            ConnectionString::splitHostPort(m_cs.dataSource(), &host, &port);
            if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
                db.setHostName(host);
            else if (!m_cs.integratedSecurity() && !host.isEmpty())
                db.setHostName(host);
            if (port > 0)
                db.setPort(port);
            if (!m_cs.catalog().trimmed().isEmpty())
                db.setDatabaseName(m_cs.catalog().trimmed());
            if (!m_cs.integratedSecurity()) {
                db.setUserName(m_cs.user());
                db.setPassword(m_cs.password());
            }
            QString options = QStringLiteral("connect_timeout=15;application_name=Vendrolis");
            error = tlsOptions(m_cs, &options);
            db.setConnectOptions(options);
            if (error.isEmpty() && !db.open())
                error = db.lastError().text().trimmed();
        }
        if (error.isEmpty()) {
            const QVariant h = db.driver()->handle();
            if (m_engine == Engine::SQLite && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                m_sqlite = *static_cast<sqlite3 *const *>(h.constData());
            else if (m_engine == Engine::PostgreSQL && h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
                m_pg = *static_cast<pg_conn *const *>(h.constData());
            else
                error = QStringLiteral("Veza sa bazom nema upotrebljiv rukovalac (%1)").arg(QString::fromLatin1(h.typeName()));
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(m_qtName);
        m_qtName.clear();
        m_sqlite = nullptr;
        m_pg = nullptr;
        throw DbError(DbError::ConnectionFailed, error);
    }
    try {
        if (m_engine == Engine::SQLite) {
            sqlite3_extended_result_codes(m_sqlite, 1);
            sqlite3_progress_handler(m_sqlite, 20000, &connectionProgressHandler, this);
            setCommandTimeout(m_timeout);
            registerSqliteFunctions(m_sqlite);
            exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            // Reading the catalogue tells a foreign or damaged file at once.
            exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            // Readers never wait for a writer. A file on read-only media stays in its own mode.
            try {
                exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                // The log stays small: folded into the file every 256 pages and cut
                // back after, so on a nearly full disk it never holds the room a save needs.
                exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(LogPages));
                exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(LogBytes));
            } catch (const DbError &) {
            }
        } else {
            setUpPgSession();
            ensurePgFunctions();
        }
    } catch (const DbError &e) {
        close();
        throw DbError(DbError::ConnectionFailed, e.message());
    }
    m_schema = std::make_unique<Schema>(*this);
}

void Connection::close()
{
    if (m_qtName.isEmpty())
        return;
    emit aboutToClose();
    m_schema.reset();
    m_pgRelations.clear();
    m_sqlite = nullptr;
    m_pg = nullptr;
    m_txDepth = 0;
    m_pgFatal = false;
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
    m_qtName.clear();
}

bool Connection::isOpen() const
{
    return m_sqlite || m_pg;
}

QString Connection::databaseName() const
{
    return m_cs.catalog();
}

QString Connection::serverName() const
{
    return m_engine == Engine::SQLite ? localServerName() : m_cs.dataSource();
}

void Connection::setCommandTimeout(int seconds)
{
    m_timeout = seconds;
    if (m_sqlite)
        sqlite3_busy_handler(m_sqlite, &waitForWriter, reinterpret_cast<void *>(qintptr(std::min(seconds, BusyTimeout)) * 1000));
    if (m_pg)
        exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(seconds) * 1000));
}

Schema &Connection::schema()
{
    if (!m_schema)
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"));
    return *m_schema;
}

void Connection::simulateConnectionLoss()
{
    if (m_pg) {
        // Closing the socket under libpq is what a server crash looks like to it.
        ::shutdown(PQsocket(m_pg), SHUT_RDWR);
    }
}

void Connection::setUpPgSession()
{
    PQsetNoticeReceiver(m_pg, &connectionNoticeReceiver, this);
    m_pgFatal = false;
    exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
    // Dates come back as YYYY-MM-DD whatever the server's own setting.
    exec(QStringLiteral("SET DateStyle TO ISO"));
    setCommandTimeout(m_timeout);
}

void Connection::ensurePgFunctions()
{
    // A database made before divide and round_money existed gets them; the maintenance
    // database (no program tables) is left alone.
    const bool missing = scalar(QStringLiteral(
                                    "SELECT to_regclass('_vrdok') IS NOT NULL AND (to_regprocedure('divide(numeric,numeric)') IS NULL "
                                    "OR to_regprocedure('round_money(numeric,integer)') IS NULL)"))
                             .toBool();
    if (!missing)
        return;
    try {
        for (const QString &stmt : SchemaNames::pgFunctionScript())
            exec(stmt);
    } catch (const DbError &) {
        // A login that may not create functions: a query that uses them says so itself.
    }
}

bool Connection::pgLinkUsable()
{
    if (PQstatus(m_pg) != CONNECTION_OK || m_pgFatal)
        return false;
    // A server restarted while we were idle has told so on the socket: a FATAL notice
    // and the end of the stream. Looking costs no round trip.
    pollfd p{PQsocket(m_pg), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && PQconsumeInput(m_pg))
        PQisBusy(m_pg); // parses what came: a notice reaches connectionNoticeReceiver
    return PQstatus(m_pg) == CONNECTION_OK && !m_pgFatal;
}

void Connection::reconnectPg()
{
    PQreset(m_pg);
    m_pgRelations.clear();
    if (PQstatus(m_pg) != CONNECTION_OK)
        throw DbError(DbError::ConnectionLost,
                      QStringLiteral("Veza sa serverom je prekinuta: %1").arg(QString::fromUtf8(PQerrorMessage(m_pg)).trimmed()));
    setUpPgSession();
}

void Connection::nameColumns(std::vector<ColumnInfo> &cols, const QString &sql) const
{
    for (ColumnInfo &ci : cols) {
        // A table column keeps its table's spelling (PostgreSQL folds it to lower case);
        // an alias or expression is spelt as the statement writes it.
        if (!ci.baseColumn.isEmpty() && ci.name.compare(ci.baseColumn, Qt::CaseInsensitive) == 0) {
            ci.name = ci.baseColumn;
            continue;
        }
        const QString fromSql = SchemaNames::spellingIn(sql, ci.name);
        ci.name = fromSql.isEmpty() ? SchemaNames::spelling(ci.name) : fromSql;
    }
}

int Connection::exec(const QString &sqlIn, const QVariantMap &params, RowStore *out,
                     const QHash<QString, TypeInfo> *types)
{
    if (!isOpen())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"), sqlIn);
    // PostgreSQL would cut such a text at the NUL, SQLite would keep it whole: neither stores it.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.value().typeId() == QMetaType::QString && it.value().toString().contains(QChar(0)))
            throw DbError(DbError::ConstraintFailed,
                          QStringLiteral("Tekst sadrži znak NUL, koji se ne može upisati (vrednost :%1)").arg(it.key()), sqlIn);
    const QString sql = SqlText::forEngine(sqlIn, m_engine);
    ++m_statements;
    if (m_log)
        m_log->append(sql);
    return m_engine == Engine::SQLite ? execSqlite(sql, params, out, types) : execPg(sql, params, out, types);
}

QVariant Connection::scalar(const QString &sql, const QVariantMap &params)
{
    RowStore rs;
    exec(sql, params, &rs);
    if (rs.rowCount() == 0 || rs.columnCount() == 0)
        return QVariant();
    return rs.value(0, 0);
}

void Connection::execScript(const QString &script)
{
    for (const QString &stmt : SqlText::splitScript(script))
        exec(stmt);
}

void Connection::begin()
{
    if (m_txDepth == 0) {
        m_txFailed = false;
        // SQLite: take the write lock now, waiting for another desktop's save, rather
        // than fail half-way when a read turns into a write.
        exec(m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    ++m_txDepth;
}

void Connection::commit()
{
    if (m_txDepth == 0) {
        if (m_txFailed) {
            m_txFailed = false;
            throw DbError(DbError::Other, QStringLiteral("Transakcija je već poništena; ništa nije upisano"));
        }
        return;
    }
    // COMMIT runs while the transaction still counts as open: a link lost on the way
    // is reported, never taken for a fresh start on a new link.
    if (m_txDepth == 1)
        exec(QStringLiteral("COMMIT"));
    --m_txDepth;
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        return;
    m_txFailed = m_txDepth > 1;
    m_txDepth = 0;
    // A lost link took the transaction with it on the server.
    if (m_engine == Engine::PostgreSQL && !pgLinkUsable())
        return;
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
        // The engine may have rolled back already.
    }
    // A save the disk had no room for grew the log in vain.
    if (m_sqlite) {
        const QString log = QString::fromUtf8(sqlite3_db_filename(m_sqlite, "main")) + QStringLiteral("-wal");
        if (QFileInfo(log).size() > LogBytes)
            giveBackLogSpace(m_sqlite);
    }
}

QString Connection::serverVersion()
{
    if (m_engine == Engine::SQLite)
        return QStringLiteral("SQLite ") + scalar(QStringLiteral("SELECT sqlite_version()")).toString();
    return scalar(QStringLiteral("SELECT version()")).toString();
}

int Connection::execSqlite(const QString &sql, const QVariantMap &params, RowStore *out,
                           const QHash<QString, TypeInfo> *types)
{
    m_interrupted = false;
    try {
        SqliteStatement st(m_sqlite, sql);
        st.bind(params);
        if (out) {
            std::vector<ColumnInfo> cols = st.describe(types);
            nameColumns(cols, sql);
            *out = RowStore(std::move(cols));
        }
        m_running.start();
        int rows = 0;
        while (st.step()) {
            ++rows;
            if (out)
                st.readRow(*out, out->appendRow());
        }
        m_running.invalidate();
        return out ? rows : st.changes();
    } catch (const DbError &e) {
        m_running.invalidate();
        if (e.kind() == DbError::DiskFull)
            giveBackLogSpace(m_sqlite);
        if (e.kind() == DbError::Timeout && m_interrupted)
            throw DbError(DbError::Timeout,
                          QStringLiteral("Isteklo je vreme za izvršenje naredbe (%1 s): %2").arg(m_timeout).arg(e.message()), sql);
        throw;
    }
}

int Connection::execPg(const QString &sql, const QVariantMap &params, RowStore *out,
                       const QHash<QString, TypeInfo> *types)
{
    if (!pgLinkUsable()) {
        // Inside a transaction the work so far is gone with the link: say so rather
        // than run the rest of it on a new one.
        if (inTransaction())
            throw DbError(DbError::ConnectionLost, QStringLiteral("Veza sa serverom je prekinuta"), sql);
        reconnectPg();
    }
    PgStatement st(m_pg, sql);
    if (!st.send(params, out != nullptr)) {
        // Nothing reached the server, so sending again on a new link runs it once.
        if (PQstatus(m_pg) != CONNECTION_OK && !inTransaction())
            reconnectPg();
        if (!st.send(params, out != nullptr))
            throw DbError(PQstatus(m_pg) != CONNECTION_OK ? DbError::ConnectionLost : DbError::Other, st.sendError(), sql);
    }
    const int rows = st.finish(out, types);
    if (out && st.returnedRows() && !m_resolvingBase) {
        std::vector<ColumnInfo> cols;
        for (int c = 0; c < out->columnCount(); ++c)
            cols.push_back(out->info(c));
        resolvePgBaseColumns(cols, st.origins());
        nameColumns(cols, sql);
        for (int c = 0; c < out->columnCount(); ++c)
            out->info(c) = cols[size_t(c)];
    }
    return rows;
}

void Connection::resolvePgBaseColumns(std::vector<ColumnInfo> &cols, const std::vector<std::pair<unsigned, int>> &origins)
{
    QList<unsigned> missing;
    for (const auto &o : origins)
        if (o.first != 0 && !m_pgRelations.contains(o.first) && !missing.contains(o.first))
            missing << o.first;
    m_resolvingBase = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{m_resolvingBase};
    for (unsigned oid : missing) {
        RowStore rs;
        execPg(QStringLiteral("SELECT c.relname, a.attnum, a.attname FROM pg_class c "
                              "JOIN pg_attribute a ON a.attrelid = c.oid "
                              "WHERE c.oid = CAST(:oid AS OID) AND a.attnum > 0 AND NOT a.attisdropped"),
               {{QStringLiteral("oid"), qlonglong(oid)}}, &rs, nullptr);
        PgRelation rel;
        for (int r = 0; r < rs.rowCount(); ++r) {
            rel.name = SchemaNames::spelling(rs.text(r, 0));
            rel.columns.insert(int(rs.integer(r, 1)), SchemaNames::spelling(rs.text(r, 0), rs.text(r, 2)));
        }
        m_pgRelations.insert(oid, rel);
    }
    for (size_t c = 0; c < cols.size(); ++c) {
        const auto &o = origins[c];
        if (o.first == 0)
            continue;
        const PgRelation &rel = m_pgRelations[o.first];
        cols[c].baseTable = rel.name;
        cols[c].baseColumn = rel.columns.value(o.second);
    }
}

Transaction::~Transaction()
{
    if (!m_done)
        m_c.rollback();
}

void Transaction::commit()
{
    m_c.commit();
    m_done = true;
}
