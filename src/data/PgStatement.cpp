/*
 * Runs one PostgreSQL statement through libpq's asynchronous calls and turns the outcome into a
 * RowStore, a count of changed rows, or a DbError. The constructor rewrites the named parameters
 * into positional ones once and records which name fills each position. send() renders each value
 * as text in that order and starts the query, in single-row mode when rows are wanted. finish()
 * then drains every result: the first result set types the columns, and each row is appended as it
 * arrives. Both calls go to the same connection, send() first.
 */
#include "PgStatement.h"

#include "ColumnReader.h"
#include "DbError.h"
#include "SqlText.h"

#include <QLocale>
#include <libpq-fe.h>

namespace {

// Built-in PostgreSQL type OIDs, compared with PQftype() in pgType(); any other OID is read as
// Text.
constexpr unsigned OID_BOOL = 16, OID_BYTEA = 17, OID_INT8 = 20, OID_INT2 = 21, OID_INT4 = 23,
                   OID_TEXT = 25, OID_OID = 26, OID_FLOAT4 = 700, OID_FLOAT8 = 701, OID_BPCHAR = 1042,
                   OID_VARCHAR = 1043, OID_DATE = 1082, OID_TIMESTAMP = 1114, OID_TIMESTAMPTZ = 1184,
                   OID_NUMERIC = 1700;

// Maps a type OID and modifier to a FieldType. A NUMERIC modifier is ((precision << 16) | scale) +
// 4: NUMERIC(12,2) gives 786438, minus 4 is 786434, so size 12 and scale 2. For bpchar and varchar
// the modifier is the length plus 4, so varchar(50) gives size 50, and -1 (no length) gives size
// 0.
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
        // NUMERIC(p,s) and CAST(... AS NUMERIC(p,s)) carry their scale; a bare NUMERIC does not.
        if (fmod >= 4) {
            t.type = FieldType::Decimal;
            t.size = ((fmod - 4) >> 16) & 0xffff;
            t.scale = (fmod - 4) & 0xffff;
        } else {
            // With no modifier there is no declared scale to keep, so the column is read as a
            // Float.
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

// Renders one parameter as text, the form libpq sends when no formats are given. *isNull tells
// send() to pass a null pointer, which the server takes as SQL NULL. Booleans become 't' or 'f',
// and any kind not matched below goes through QVariant::toString().
QByteArray paramText(const QVariant &v, bool *isNull)
{
    *isNull = v.isNull() || !v.isValid();
    if (*isNull)
        return QByteArray();
    // Decimal is a registered custom type, so it is matched by userType() before the switch on
    // built-in ids.
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString().toUtf8();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toUtf8();
    // Stored dates are whole days, and a range must include its last day whatever time the value carries.
    case QMetaType::QDateTime: return v.toDateTime().date().toString(Qt::ISODate).toUtf8();
    // The shortest text that reads back as the same double: 2.675 stays "2.675" and
    // rounds like SQLite does, where 17 digits ("2.6749999999999998") rounded down.
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
    // A byte array is sent as its own bytes, unconverted.
    case QMetaType::QByteArray: return v.toByteArray();
    default: break;
    }
    return v.toString().toUtf8();
}

// Maps a SQLSTATE to a DbError kind. Order matters because prefix tests follow exact codes:
// "23503" is tested before the "23" class so that on a DELETE it becomes RefusedDelete, and
// "23505" becomes DuplicateKey rather than ConstraintFailed.
DbError::Kind kindFromSqlState(const QString &state, bool isDelete)
{
    if (state == QLatin1String("23503"))
        return isDelete ? DbError::RefusedDelete : DbError::ConstraintFailed;
    if (state == QLatin1String("23505"))
        return DbError::DuplicateKey;
    if (state.startsWith(QLatin1String("23")) || state == QLatin1String("22001"))
        return DbError::ConstraintFailed;
    if (state == QLatin1String("53100"))
        return DbError::DiskFull;
    if (state == QLatin1String("57014"))
        return DbError::Timeout;
    // Every state of class "08" and every state beginning "57P" counts as a lost connection.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return DbError::ConnectionLost;
    if (state == QLatin1String("28P01") || state == QLatin1String("28000") || state == QLatin1String("3D000"))
        return DbError::ConnectionFailed;
    return DbError::Other;
}

} // namespace

// m_order gets, for each positional placeholder, the parameter name whose value send() puts there.
// m_text keeps the rewritten SQL as UTF-8 for libpq.
PgStatement::PgStatement(pg_conn *pg, const QString &sql)
    : m_pg(pg), m_sql(sql)
{
    m_text = SqlText::toPositional(sql, &m_order).toUtf8();
}

bool PgStatement::send(const QVariantMap &params, bool readRows)
{
    // values owns the text bytes and ptrs points into it, so both must live until
    // PQsendQueryParams returns. A null entry in ptrs sends NULL.
    std::vector<QByteArray> values(size_t(m_order.size()));
    std::vector<const char *> ptrs(size_t(m_order.size()), nullptr);
    for (int i = 0; i < m_order.size(); ++i) {
        bool isNull = false;
        values[size_t(i)] = paramText(SqlText::parameterValue(params, m_order.at(i)), &isNull);
        ptrs[size_t(i)] = isNull ? nullptr : values[size_t(i)].constData();
    }
    // With null paramTypes the server infers each parameter's type. Null lengths and formats mean
    // every value is null-terminated text, and the final 0 asks for text results, which readRows()
    // relies on.
    if (!PQsendQueryParams(m_pg, m_text.constData(), int(m_order.size()), nullptr, ptrs.data(), nullptr, nullptr, 0))
        return false;
    // libpq accepts single-row mode only right after the query is sent and before any result is
    // fetched, so this must follow PQsendQueryParams directly.
    if (readRows)
        PQsetSingleRowMode(m_pg);
    return true;
}

QString PgStatement::sendError() const
{
    return QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
}

// Builds out's columns from the first result. A type the caller declared for a column name wins
// over the one derived from the OID and modifier. Assigning a fresh RowStore drops whatever out
// held. m_origins is sized to the same column count.
void PgStatement::describe(const pg_result *res, RowStore &out, const QHash<QString, TypeInfo> *types)
{
    const int nc = PQnfields(res);
    std::vector<ColumnInfo> cols{size_t(nc)};
    m_origins.resize(size_t(nc));
    for (int c = 0; c < nc; ++c) {
        ColumnInfo &ci = cols[size_t(c)];
        ci.name = QString::fromUtf8(PQfname(res, c));
        if (!ColumnReader::declaredType(types, ci.name, &ci.type))
            ci.type = pgType(PQftype(res, c), PQfmod(res, c));
        m_origins[size_t(c)] = {PQftable(res, c), PQftablecol(res, c)};
    }
    out = RowStore(std::move(cols));
}

// Appends every row of one result to out. In single-row mode each result holds one row, and the
// closing TUPLES_OK result holds none. SQL NULL cells are skipped and keep whatever appendRow()
// gave them.
void PgStatement::readRows(const pg_result *res, RowStore &out) const
{
    const int nt = PQntuples(res);
    const int nc = out.columnCount();
    for (int t = 0; t < nt; ++t) {
        const int r = out.appendRow();
        for (int c = 0; c < nc; ++c) {
            if (PQgetisnull(res, t, c))
                continue;
            const char *s = PQgetvalue(res, t, c);
            const size_t n = size_t(PQgetlength(res, t, c));
            // With text results a bytea value arrives escaped. It is decoded into raw bytes,
            // copied, and the libpq buffer freed.
            if (out.info(c).type.type == FieldType::Blob) {
                size_t len = 0;
                unsigned char *b = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &len);
                out.putVariant(r, c, QByteArray(reinterpret_cast<const char *>(b), qsizetype(len)));
                PQfreemem(b);
            } else {
                ColumnReader::putText(out, r, c, s, n);
            }
        }
    }
}

// Drains every pending result, as libpq needs before the connection takes another query. Rows go
// into out only until the first error, and a later error does not replace the first one's state,
// text and detail.
int PgStatement::finish(RowStore *out, const QHash<QString, TypeInfo> *types)
{
    int affected = 0, rows = 0;
    QString errState, errText, errDetail;
    while (PGresult *res = PQgetResult(m_pg)) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            rows += PQntuples(res);
            if (out && errState.isEmpty()) {
                // Only the first row-bearing result describes the columns; later single-row
                // results reuse that description.
                if (!m_described) {
                    describe(res, *out, types);
                    m_described = true;
                }
                readRows(res, *out);
            }
        } else if (status == PGRES_COMMAND_OK) {
            const char *ct = PQcmdTuples(res);
            // PQcmdTuples gives the affected count as text, and an empty string for commands that
            // report none.
            affected = (ct && *ct) ? atoi(ct) : 0;
        } else if (status != PGRES_EMPTY_QUERY && errState.isEmpty()) {
            const char *st = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            // An error result without a SQLSTATE is recorded as "XX000".
            errState = st ? QString::fromLatin1(st) : QStringLiteral("XX000");
            errText = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            const char *detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
            errDetail = detail ? QString::fromUtf8(detail) : QString();
            if (errText.startsWith(QLatin1String("ERROR:")))
                errText = errText.mid(6).trimmed();
        }
        PQclear(res);
    }
    // A connection that dropped without any error result is still reported, under "08006", so a
    // partial result is not returned as if complete.
    const bool lost = PQstatus(m_pg) != CONNECTION_OK;
    if (errState.isEmpty() && lost) {
        errState = QStringLiteral("08006");
        errText = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    }
    if (!errState.isEmpty()) {
        // On error out is emptied, so a caller never keeps part of a result.
        if (out)
            *out = RowStore();
        // A dropped connection gives ConnectionLost whatever SQLSTATE the recorded error carried.
        const DbError::Kind kind = lost ? DbError::ConnectionLost : kindFromSqlState(errState, SqlText::isDeleteStatement(m_sql));
        if (kind == DbError::RefusedDelete)
            throw DbError(kind, DbError::refusedDeleteText(errText), m_sql);
        if (kind == DbError::DiskFull)
            throw DbError(kind, DbError::diskFullText() + QStringLiteral(" (%1)").arg(errText), m_sql);
        if (kind == DbError::DuplicateKey) {
            // DETAIL: Key (oznaka, intdok)=(2, A-1) already exists.
            QStringList columns;
            // The key columns are the text between the first '(' and ")=" of the detail, split on
            // commas. With the detail shown above, that text is "oznaka, intdok".
            const int open = errDetail.indexOf(QLatin1Char('('));
            const int close = errDetail.indexOf(QLatin1String(")="));
            if (open >= 0 && close > open)
                columns = errDetail.mid(open + 1, close - open - 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            throw DbError(kind, errText, m_sql).withColumns(columns);
        }
        throw DbError(kind, errText.isEmpty() ? QStringLiteral("Greška servera (%1)").arg(errState) : errText, m_sql);
    }
    // With out given, the count is the rows received; otherwise it is the affected count of the
    // last command result.
    return out ? rows : affected;
}
