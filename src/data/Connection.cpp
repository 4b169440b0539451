#include "Connection.h"

#include "DbError.h"
#include "Schema.h"
#include "data/Global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>
#include <sys/socket.h>

namespace {

constexpr unsigned OID_BOOL = 16, OID_BYTEA = 17, OID_INT8 = 20, OID_INT2 = 21, OID_INT4 = 23,
                   OID_TEXT = 25, OID_OID = 26, OID_FLOAT4 = 700, OID_FLOAT8 = 701, OID_BPCHAR = 1042,
                   OID_VARCHAR = 1043, OID_DATE = 1082, OID_TIMESTAMP = 1114, OID_TIMESTAMPTZ = 1184,
                   OID_NUMERIC = 1700;

TypeInfo pgType(unsigned oid, int fmod)
{
    TypeInfo t;
    switch (oid) {
    case OID_BOOL: t.type = FieldType::Boolean; break;
    case OID_INT2: t.type = FieldType::SmallInt; break;
    case OID_INT4:
    case OID_OID: t.type = FieldType::Integer; break;
    case OID_INT8: t.type = FieldType::LargeInt; break;
    case OID_FLOAT4:
    case OID_FLOAT8: t.type = FieldType::Float; break;
    case OID_NUMERIC:
        if (fmod >= 4) {
            t.type = FieldType::Decimal;
            t.size = ((fmod - 4) >> 16) & 0xffff;
            t.scale = (fmod - 4) & 0xffff;
        } else {
            t.type = FieldType::Float;
        }
        break;
    case OID_BPCHAR:
        t.type = FieldType::FixedText;
        t.size = fmod >= 4 ? fmod - 4 : 0;
        break;
    case OID_VARCHAR:
        t.type = FieldType::Text;
        t.size = fmod >= 4 ? fmod - 4 : 0;
        break;
    case OID_TEXT: t.type = FieldType::Memo; break;
    case OID_DATE: t.type = FieldType::Date; break;
    case OID_TIMESTAMP:
    case OID_TIMESTAMPTZ: t.type = FieldType::DateTime; break;
    case OID_BYTEA: t.type = FieldType::Blob; break;
    default: t.type = FieldType::Text; break;
    }
    return t;
}

// "2024-03-05" (possibly followed by a time) to a julian day without QString.
bool fastIsoDate(const char *s, size_t n, qint32 *jd)
{
    if (n < 10 || s[4] != '-' || s[7] != '-')
        return false;
    auto dig = [&](int i) { return s[i] >= '0' && s[i] <= '9'; };
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!dig(i))
            return false;
    const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    const int m = (s[5] - '0') * 10 + (s[6] - '0');
    const int d = (s[8] - '0') * 10 + (s[9] - '0');
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    *jd = qint32(date.toJulianDay());
    return true;
}

bool parseInt64(const char *s, size_t n, qint64 *out)
{
    if (n == 0)
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = neg ? -v : v;
    return true;
}

// Exact text of a decimal ("-12.345") to units at `scale`, half away from zero.
bool parseDecimalUnits(const char *s, size_t n, int scale, qint64 *out)
{
    size_t i = 0;
    bool neg = false;
    if (n && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        i = 1;
    }
    qint64 ip = 0;
    bool any = false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        ip = ip * 10 + (s[i] - '0');
        any = true;
    }
    qint64 fp = 0;
    int got = 0;
    bool roundUp = false;
    if (i < n && s[i] == '.') {
        ++i;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
            any = true;
            if (got < scale) {
                fp = fp * 10 + (s[i] - '0');
                ++got;
            } else if (got == scale) {
                roundUp = s[i] >= '5';
                ++got;
            }
        }
    }
    if (i != n) {
        // Exponent form or something else: go through double.
        const double d = QByteArray(s, qsizetype(n)).toDouble(&any);
        if (!any)
            return false;
        *out = roundScaled(d, scale);
        return true;
    }
    if (!any)
        return false;
    for (int k = std::min(got, scale); k < scale; ++k)
        fp *= 10;
    qint64 u = ip * pow10i(scale) + fp + (roundUp ? 1 : 0);
    *out = neg ? -u : u;
    return true;
}

QByteArray pgParamText(const QVariant &v, bool *isNull)
{
    *isNull = v.isNull() || !v.isValid();
    if (*isNull)
        return QByteArray();
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString().toUtf8();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    // The shortest text that reads back as the same double: 2.675 stays "2.675" and
    // rounds like SQLite does, where 17 digits ("2.6749999999999998") rounded down.
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
    case QMetaType::QByteArray: return v.toByteArray();
    default: break;
    }
    return v.toString().toUtf8();
}

QVariant lookupParam(const QVariantMap &params, const QString &name)
{
    auto it = params.constFind(name);
    if (it != params.constEnd())
        return it.value();
    for (auto i = params.constBegin(); i != params.constEnd(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return i.value();
    return QVariant();
}

DbError::Kind kindFromSqlState(const QString &state, bool isDelete)
{
    if (state == QLatin1String("23503"))
        return isDelete ? DbError::RefusedDelete : DbError::ConstraintFailed;
    if (state == QLatin1String("23505"))
        return DbError::DuplicateKey;
    if (state.startsWith(QLatin1String("23")) || state == QLatin1String("22001"))
        return DbError::ConstraintFailed;
    if (state == QLatin1String("57014"))
        return DbError::Timeout;
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return DbError::ConnectionLost;
    if (state == QLatin1String("28P01") || state == QLatin1String("28000") || state == QLatin1String("3D000"))
        return DbError::ConnectionFailed;
    return DbError::Other;
}

QString refusedDeleteText(const QString &engineText)
{
    // The program recognises a refused deletion by this opening word.
    return QStringLiteral("DELETE odbijen: podatak koriste drugi slogovi (%1)").arg(engineText);
}

} // namespace

int connectionProgressHandler(void *p)
{
    auto *c = static_cast<Connection *>(p);
    if (c->m_timeout > 0 && c->m_running.isValid() && c->m_running.elapsed() > qint64(c->m_timeout) * 1000) {
        c->m_interrupted = true;
        return 1;
    }
    return 0;
}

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
        folder = AppFolder + QStringLiteral("Baze");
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
                    if (mode == CreateIfMissing)
                        QDir().mkpath(QFileInfo(file).absolutePath());
                    else
                        error = QStringLiteral("Baza podataka ne postoji: %1").arg(file);
                }
                if (error.isEmpty()) {
                    db.setDatabaseName(file);
                    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_timeout * 1000));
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
            db.setConnectOptions(QStringLiteral("connect_timeout=15;application_name=Vendrolis"));
            if (!db.open())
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
            exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            // Reading the catalogue tells a foreign or damaged file at once.
            exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } else {
            // Server notices ("does not exist, skipping") are not the user's business.
            PQsetNoticeProcessor(m_pg, [](void *, const char *) {}, nullptr);
            exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
            setCommandTimeout(m_timeout);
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
        sqlite3_busy_timeout(m_sqlite, seconds * 1000);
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
        ::shutdown(PQsocket(m_pg), 2);
    }
}

QString Connection::canonicalName(const QString &name, const QString &sql) const
{
    // The statement itself spells its aliases; the schema spells table columns.
    const QString fromSql = SchemaNames::spellingIn(sql, name);
    if (!fromSql.isEmpty())
        return fromSql;
    return SchemaNames::spelling(name);
}

int Connection::exec(const QString &sqlIn, const QVariantMap &params, RowStore *out,
                     const QHash<QString, TypeInfo> *types)
{
    if (!isOpen())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"), sqlIn);
    const QString sql = SqlText::forEngine(sqlIn, m_engine);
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
    if (m_txDepth++ == 0) {
        m_txFailed = false;
        exec(QStringLiteral("BEGIN"));
    }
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
    if (--m_txDepth == 0)
        exec(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        return;
    m_txFailed = m_txDepth > 1;
    m_txDepth = 0;
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
        // The engine may have rolled back already (a lost connection).
    }
}

QString Connection::serverVersion()
{
    if (m_engine == Engine::SQLite)
        return QStringLiteral("SQLite ") + scalar(QStringLiteral("SELECT sqlite_version()")).toString();
    return scalar(QStringLiteral("SELECT version()")).toString();
}

void Connection::throwSqlite(int rc, const QString &sql)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
    const int primary = rc & 0xff;
    DbError::Kind kind = DbError::Other;
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY)
        kind = SqlText::isDeleteStatement(sql) ? DbError::RefusedDelete : DbError::ConstraintFailed;
    else if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)
        kind = DbError::DuplicateKey;
    else if (primary == SQLITE_CONSTRAINT)
        kind = DbError::ConstraintFailed;
    else if (primary == SQLITE_INTERRUPT || primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        kind = DbError::Timeout;
    else if (primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN || primary == SQLITE_CORRUPT)
        kind = DbError::ConnectionFailed;
    else if (primary == SQLITE_IOERR)
        kind = DbError::ConnectionLost;
    if (kind == DbError::RefusedDelete)
        throw DbError(kind, refusedDeleteText(msg), sql);
    if (kind == DbError::Timeout && m_interrupted)
        throw DbError(kind, QStringLiteral("Isteklo je vreme za izvršenje naredbe (%1 s): %2").arg(m_timeout).arg(msg), sql);
    throw DbError(kind, msg, sql);
}

int Connection::execSqlite(const QString &sql, const QVariantMap &params, RowStore *out,
                           const QHash<QString, TypeInfo> *types)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    m_interrupted = false;
    int rc = sqlite3_prepare_v2(m_sqlite, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(sqlite3_extended_errcode(m_sqlite), sql);
    struct Finalize {
        sqlite3_stmt *s;
        ~Finalize() { sqlite3_finalize(s); }
    } fin{st};

    const int np = sqlite3_bind_parameter_count(st);
    std::vector<QByteArray> keep;
    keep.reserve(size_t(np));
    for (int i = 1; i <= np; ++i) {
        const char *pn = sqlite3_bind_parameter_name(st, i);
        if (!pn)
            continue;
        const QVariant v = lookupParam(params, QString::fromUtf8(pn + 1));
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(st, i);
            continue;
        }
        if (v.userType() == qMetaTypeId<Decimal>()) {
            const Decimal d = v.value<Decimal>();
            if (d.scale() == 0)
                sqlite3_bind_int64(st, i, d.units());
            else
                sqlite3_bind_double(st, i, d.toDouble());
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QDate:
            keep.push_back(v.toDate().toString(Qt::ISODate).toUtf8());
            sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            break;
        case QMetaType::QDateTime:
            keep.push_back(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
            sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            break;
        case QMetaType::QByteArray:
            keep.push_back(v.toByteArray());
            sqlite3_bind_blob(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            break;
        default:
            keep.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            break;
        }
    }

    const int nc = sqlite3_column_count(st);
    if (out) {
        std::vector<ColumnInfo> cols{size_t(nc)};
        for (int c = 0; c < nc; ++c) {
            ColumnInfo &ci = cols[size_t(c)];
            ci.name = canonicalName(QString::fromUtf8(sqlite3_column_name(st, c)), sql);
            const char *decl = sqlite3_column_decltype(st, c);
            const char *tbl = sqlite3_column_table_name(st, c);
            const char *orig = sqlite3_column_origin_name(st, c);
            if (tbl)
                ci.baseTable = SchemaNames::spelling(QString::fromUtf8(tbl));
            if (orig)
                ci.baseColumn = SchemaNames::spelling(QString::fromUtf8(orig));
            if (types) {
                for (auto it = types->constBegin(); it != types->constEnd(); ++it)
                    if (it.key().compare(ci.name, Qt::CaseInsensitive) == 0)
                        ci.type = it.value();
            }
            if (ci.type.type == FieldType::Unknown && decl)
                ci.type = typeFromDeclaration(QString::fromUtf8(decl));
            if (ci.type.type == FieldType::Unknown)
                ci.typeFromData = true;
        }
        *out = RowStore(std::move(cols));
    }

    m_running.start();
    int rows = 0;
    while (true) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            m_running.invalidate();
            throwSqlite(sqlite3_extended_errcode(m_sqlite), sql);
        }
        ++rows;
        if (!out)
            continue;
        const int r = out->appendRow();
        for (int c = 0; c < nc; ++c) {
            const int vt = sqlite3_column_type(st, c);
            if (vt == SQLITE_NULL)
                continue;
            ColumnInfo &ci = out->info(c);
            if (ci.type.type == FieldType::Unknown) {
                out->promote(c, vt == SQLITE_INTEGER ? FieldType::LargeInt
                               : vt == SQLITE_FLOAT  ? FieldType::Float
                               : vt == SQLITE_BLOB   ? FieldType::Blob
                                                     : FieldType::Text);
            } else if (ci.typeFromData) {
                // An expression whose values change kind from row to row.
                if (vt == SQLITE_FLOAT && isIntegerType(ci.type.type))
                    out->promote(c, FieldType::Float);
                else if (vt == SQLITE_TEXT && isNumericType(ci.type.type))
                    out->promote(c, FieldType::Text);
            }
            switch (ci.type.type) {
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::LargeInt:
            case FieldType::Boolean:
                if (vt == SQLITE_INTEGER)
                    out->putInt(r, c, sqlite3_column_int64(st, c));
                else if (vt == SQLITE_FLOAT)
                    out->putInt(r, c, roundScaled(sqlite3_column_double(st, c), 0));
                else {
                    qint64 v = 0;
                    const char *s = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                    if (parseInt64(s, size_t(sqlite3_column_bytes(st, c)), &v))
                        out->putInt(r, c, v);
                    else if (ci.type.type == FieldType::Boolean)
                        out->putInt(r, c, (s[0] == 't' || s[0] == 'T' || s[0] == '1') ? 1 : 0);
                }
                break;
            case FieldType::Decimal: {
                const int sc = ci.type.scale;
                if (vt == SQLITE_INTEGER)
                    out->putDecimalUnits(r, c, sqlite3_column_int64(st, c) * pow10i(sc));
                else if (vt == SQLITE_FLOAT)
                    out->putDecimalUnits(r, c, roundScaled(sqlite3_column_double(st, c), sc));
                else {
                    qint64 u = 0;
                    if (parseDecimalUnits(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                          size_t(sqlite3_column_bytes(st, c)), sc, &u))
                        out->putDecimalUnits(r, c, u);
                }
                break;
            }
            case FieldType::Float:
                out->putReal(r, c, sqlite3_column_double(st, c));
                break;
            case FieldType::Date: {
                const char *s = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                qint32 jd = 0;
                if (fastIsoDate(s, size_t(sqlite3_column_bytes(st, c)), &jd))
                    out->putDate(r, c, jd);
                break;
            }
            case FieldType::DateTime: {
                const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
                if (!dt.isValid())
                    dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!dt.isValid())
                    dt = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
                if (dt.isValid())
                    out->putDateTime(r, c, dt.toMSecsSinceEpoch());
                break;
            }
            case FieldType::Text:
            case FieldType::FixedText:
            case FieldType::Memo: {
                const char *s = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                out->putText(r, c, s, size_t(sqlite3_column_bytes(st, c)));
                break;
            }
            case FieldType::Blob:
            case FieldType::Unknown: {
                const void *b = sqlite3_column_blob(st, c);
                out->putVariant(r, c, QByteArray(static_cast<const char *>(b), sqlite3_column_bytes(st, c)));
                break;
            }
            }
        }
    }
    m_running.invalidate();
    return out ? rows : sqlite3_changes(m_sqlite);
}

int Connection::execPg(const QString &sql, const QVariantMap &params, RowStore *out,
                       const QHash<QString, TypeInfo> *types)
{
    QStringList order;
    const QByteArray text = SqlText::toPositional(sql, &order).toUtf8();
    std::vector<QByteArray> values(size_t(order.size()));
    std::vector<const char *> ptrs(size_t(order.size()), nullptr);
    for (int i = 0; i < order.size(); ++i) {
        bool isNull = false;
        values[size_t(i)] = pgParamText(lookupParam(params, order.at(i)), &isNull);
        ptrs[size_t(i)] = isNull ? nullptr : values[size_t(i)].constData();
    }
    if (PQstatus(m_pg) != CONNECTION_OK)
        throw DbError(DbError::ConnectionLost, QStringLiteral("Veza sa serverom je prekinuta"), sql);
    if (!PQsendQueryParams(m_pg, text.constData(), int(order.size()), nullptr, ptrs.data(), nullptr, nullptr, 0)) {
        const QString msg = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        throw DbError(PQstatus(m_pg) != CONNECTION_OK ? DbError::ConnectionLost : DbError::Other, msg, sql);
    }
    if (out)
        PQsetSingleRowMode(m_pg);

    int affected = 0, rows = 0;
    bool haveCols = false;
    QString errState, errText;
    std::vector<std::pair<unsigned, int>> origins;
    int nc = 0;
    while (PGresult *res = PQgetResult(m_pg)) {
        const ExecStatusType status = PQresultStatus(res);
        if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && out && !haveCols && errState.isEmpty()) {
            haveCols = true;
            nc = PQnfields(res);
            std::vector<ColumnInfo> cols{size_t(nc)};
            origins.resize(size_t(nc));
            for (int c = 0; c < nc; ++c) {
                ColumnInfo &ci = cols[size_t(c)];
                ci.name = canonicalName(QString::fromUtf8(PQfname(res, c)), sql);
                ci.type = pgType(PQftype(res, c), PQfmod(res, c));
                if (types)
                    for (auto it = types->constBegin(); it != types->constEnd(); ++it)
                        if (it.key().compare(ci.name, Qt::CaseInsensitive) == 0)
                            ci.type = it.value();
                origins[size_t(c)] = {PQftable(res, c), PQftablecol(res, c)};
            }
            *out = RowStore(std::move(cols));
        }
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            const int nt = PQntuples(res);
            rows += nt;
            if (out && errState.isEmpty()) {
                for (int t = 0; t < nt; ++t) {
                    const int r = out->appendRow();
                    for (int c = 0; c < nc; ++c) {
                        if (PQgetisnull(res, t, c))
                            continue;
                        const char *s = PQgetvalue(res, t, c);
                        const size_t n = size_t(PQgetlength(res, t, c));
                        const ColumnInfo &ci = out->info(c);
                        switch (ci.type.type) {
                        case FieldType::Integer:
                        case FieldType::SmallInt:
                        case FieldType::LargeInt: {
                            qint64 v = 0;
                            if (parseInt64(s, n, &v))
                                out->putInt(r, c, v);
                            else {
                                qint64 u = 0;
                                if (parseDecimalUnits(s, n, 0, &u))
                                    out->putInt(r, c, u);
                            }
                            break;
                        }
                        case FieldType::Boolean:
                            out->putInt(r, c, (s[0] == 't' || s[0] == '1') ? 1 : 0);
                            break;
                        case FieldType::Decimal: {
                            qint64 u = 0;
                            if (parseDecimalUnits(s, n, ci.type.scale, &u))
                                out->putDecimalUnits(r, c, u);
                            break;
                        }
                        case FieldType::Float:
                            out->putReal(r, c, QByteArray::fromRawData(s, qsizetype(n)).toDouble());
                            break;
                        case FieldType::Date: {
                            qint32 jd = 0;
                            if (fastIsoDate(s, n, &jd))
                                out->putDate(r, c, jd);
                            break;
                        }
                        case FieldType::DateTime: {
                            const QString v = QString::fromUtf8(s, qsizetype(n));
                            QDateTime dt = QDateTime::fromString(v.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                            if (dt.isValid())
                                out->putDateTime(r, c, dt.toMSecsSinceEpoch());
                            break;
                        }
                        case FieldType::Blob: {
                            size_t len = 0;
                            unsigned char *b = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &len);
                            out->putVariant(r, c, QByteArray(reinterpret_cast<const char *>(b), qsizetype(len)));
                            PQfreemem(b);
                            break;
                        }
                        default:
                            out->putText(r, c, s, n);
                            break;
                        }
                    }
                }
            }
        } else if (status == PGRES_COMMAND_OK) {
            const char *ct = PQcmdTuples(res);
            affected = (ct && *ct) ? atoi(ct) : 0;
        } else if (status != PGRES_EMPTY_QUERY && errState.isEmpty()) {
            const char *st = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            errState = st ? QString::fromLatin1(st) : QStringLiteral("XX000");
            errText = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            if (errText.startsWith(QLatin1String("ERROR:")))
                errText = errText.mid(6).trimmed();
        }
        PQclear(res);
    }
    if (errState.isEmpty() && PQstatus(m_pg) != CONNECTION_OK) {
        errState = QStringLiteral("08006");
        errText = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    }
    if (!errState.isEmpty()) {
        if (out)
            *out = RowStore();
        DbError::Kind kind = kindFromSqlState(errState, SqlText::isDeleteStatement(sql));
        if (PQstatus(m_pg) != CONNECTION_OK)
            kind = DbError::ConnectionLost;
        if (kind == DbError::RefusedDelete)
            throw DbError(kind, refusedDeleteText(errText), sql);
        throw DbError(kind, errText.isEmpty() ? QStringLiteral("Greška servera (%1)").arg(errState) : errText, sql);
    }
    if (out && haveCols && !m_resolvingBase) {
        std::vector<ColumnInfo> cols;
        for (int c = 0; c < nc; ++c)
            cols.push_back(out->info(c));
        resolvePgBaseColumns(cols, origins);
        for (int c = 0; c < nc; ++c) {
            out->info(c).baseTable = cols[size_t(c)].baseTable;
            out->info(c).baseColumn = cols[size_t(c)].baseColumn;
        }
    }
    return out ? rows : affected;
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
            rel.columns.insert(int(rs.integer(r, 1)), SchemaNames::spelling(rs.text(r, 2)));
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
