/*
 * Runs SQL on SQLite for the program: it registers the divide and round_money functions, maps
 * engine result codes to DbError kinds, and wraps one prepared statement. A SqliteStatement is
 * prepared in its constructor, then bound, described and stepped. After each step that returns
 * true, readRow copies the current row into a RowStore whose columns came from describe. A
 * column's type comes from the caller's types, from its declared type or, for an expression, from
 * its own values as rows are read.
 */
#include "SqliteStatement.h"

#include "ColumnReader.h"
#include "Schema.h"
#include "SqlText.h"

#define SQLITE_ENABLE_COLUMN_METADATA 1
#include <sqlite3.h>

namespace {

// The program's arithmetic in SQL; PostgreSQL defines the same names in its schema script.
//   divide(a, b)             real division (whole amounts too: 10 / 4 is 2.5); a zero or
//                            missing divisor gives NULL instead of an error
//   round_money(x [, p])     x rounded half away from zero to p places (2 when omitted),
//                            taking a binary double as the decimal it stands for (2.675 -> 2.68)
// Result columns built with them are declared Decimal in exec's `types`, so both engines
// read the same decimal.
void sqlDivide(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL in gives NULL out, as SQL arithmetic does.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both arguments are read as doubles, so a whole-number divisor of 0 is caught as well.
    const double b = sqlite3_value_double(argv[1]);
    if (b == 0.0) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / b);
}

void sqlRoundMoney(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A missing second argument means 2 places; a count outside 0..15 fails the call as an SQL
    // error.
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 2;
    if (places < 0 || places > 15) {
        sqlite3_result_error(ctx, "round_money: places must be between 0 and 15", -1);
        return;
    }
    // An integer, or text that reads as one, has nothing to round and is returned whole.
    if (sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    // An exception must not pass back through SQLite's C code, so one thrown by roundScaled or
    // pow10i becomes an SQL error.
    try {
        sqlite3_result_double(ctx, double(roundScaled(sqlite3_value_double(argv[0]), places)) / double(pow10i(places)));
    } catch (const std::exception &) {
        sqlite3_result_error(ctx, "round_money: value out of range", -1);
    }
}

} // namespace

DbError sqliteError(sqlite3 *db, int rc, const QString &sql)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // The extended code keeps its primary result in the low byte: SQLITE_CONSTRAINT_UNIQUE yields
    // SQLITE_CONSTRAINT.
    const int primary = rc & 0xff;
    DbError::Kind kind = DbError::Other;
    // The extended constraint codes are tested before the primary SQLITE_CONSTRAINT, which catches
    // the rest; a foreign-key failure on a DELETE means other rows still refer to the one being
    // deleted.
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
    else if (primary == SQLITE_FULL)
        kind = DbError::DiskFull;
    else if (primary == SQLITE_IOERR)
        kind = DbError::ConnectionLost;
    if (kind == DbError::RefusedDelete)
        return DbError(kind, DbError::refusedDeleteText(msg), sql);
    if (kind == DbError::DiskFull)
        return DbError(kind, DbError::diskFullText() + QStringLiteral(" (%1)").arg(msg), sql);
    // Column names are taken after the ':' with their table prefixes dropped, so the sample
    // message gives [Oznaka, IntDok].
    if (kind == DbError::DuplicateKey) {
        // "UNIQUE constraint failed: _Fakt.Oznaka, _Fakt.IntDok"
        QStringList columns;
        const int colon = msg.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            for (const QString &part : msg.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                columns << part.section(QLatin1Char('.'), -1).trimmed();
        return DbError(kind, msg, sql).withColumns(columns);
    }
    // Busy and locked get a message telling the user to try again; an interrupt is a Timeout too
    // but keeps the engine's own text.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DbError(kind, QStringLiteral("Baza je zauzeta: drugi korisnik upravo upisuje podatke. Pokušajte ponovo. (%1)").arg(msg), sql);
    return DbError(kind, msg, sql);
}

void registerSqliteFunctions(sqlite3 *db)
{
    // Deterministic and innocuous mean the same result for the same arguments and no side effects,
    // which lets SQLite use the functions in index expressions, views and triggers.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "divide", 2, flags, nullptr, &sqlDivide, nullptr, nullptr, nullptr);
    // round_money is registered for one and for two arguments; the same C function tells them
    // apart by argc.
    sqlite3_create_function_v2(db, "round_money", 1, flags, nullptr, &sqlRoundMoney, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "round_money", 2, flags, nullptr, &sqlRoundMoney, nullptr, nullptr, nullptr);
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // The byte length is passed so SQLite need not search for the end of the text; with no tail
    // pointer, only the first statement is prepared.
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_st, nullptr);
    // A failed prepare throws from the constructor, so no SqliteStatement object exists
    // afterwards.
    if (rc != SQLITE_OK)
        throw sqliteError(m_db, sqlite3_extended_errcode(m_db), sql);
}

SqliteStatement::~SqliteStatement()
{
    // sqlite3_finalize accepts a null statement.
    sqlite3_finalize(m_st);
}

void SqliteStatement::bind(const QVariantMap &params)
{
    const int np = sqlite3_bind_parameter_count(m_st);
    // SQLITE_STATIC tells SQLite not to copy texts or blobs, so their bytes are held in m_keep
    // until the next bind or the statement's end; clearing it drops the previous call's buffers.
    m_keep.clear();
    m_keep.reserve(size_t(np));
    auto bindText = [&](int i, QByteArray text) {
        m_keep.push_back(std::move(text));
        sqlite3_bind_text(m_st, i, m_keep.back().constData(), int(m_keep.back().size()), SQLITE_STATIC);
    };
    for (int i = 1; i <= np; ++i) {
        // Positional '?' parameters have no name and are left as they are.
        const char *pn = sqlite3_bind_parameter_name(m_st, i);
        if (!pn)
            continue;
        // pn + 1 skips the prefix character (the ':' of ":naziv"); parameterValue looks the name
        // up without regard to case.
        const QVariant v = SqlText::parameterValue(params, QString::fromUtf8(pn + 1));
        // A missing or null value binds SQL NULL.
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(m_st, i);
            continue;
        }
        if (v.userType() == qMetaTypeId<Decimal>()) {
            const Decimal d = v.value<Decimal>();
            // A Decimal with no decimal places binds exactly, as an integer of its units; one with
            // decimals goes as a double.
            if (d.scale() == 0)
                sqlite3_bind_int64(m_st, i, d.units());
            else
                sqlite3_bind_double(m_st, i, d.toDouble());
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Every integer kind binds as 64-bit, and Bool binds as 1 or 0.
            sqlite3_bind_int64(m_st, i, v.toLongLong());
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(m_st, i, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(m_st, i, v.toDouble());
            break;
        // Dates are text that compares by day: a time would put "2024-03-05 10:00"
        // after "2024-03-05" and drop the boundary day from a range.
        case QMetaType::QDate:
            bindText(i, v.toDate().toString(Qt::ISODate).toUtf8());
            break;
        case QMetaType::QDateTime:
            bindText(i, v.toDateTime().date().toString(Qt::ISODate).toUtf8());
            break;
        case QMetaType::QByteArray:
            m_keep.push_back(v.toByteArray());
            sqlite3_bind_blob(m_st, i, m_keep.back().constData(), int(m_keep.back().size()), SQLITE_STATIC);
            break;
        default:
            // Anything else binds as its string form.
            bindText(i, v.toString().toUtf8());
            break;
        }
    }
}

std::vector<ColumnInfo> SqliteStatement::describe(const QHash<QString, TypeInfo> *types) const
{
    const int nc = sqlite3_column_count(m_st);
    std::vector<ColumnInfo> cols{size_t(nc)};
    for (int c = 0; c < nc; ++c) {
        ColumnInfo &ci = cols[size_t(c)];
        ci.name = QString::fromUtf8(sqlite3_column_name(m_st, c));
        // Base table and column are present only for plain column references; an expression gets
        // neither.
        if (const char *tbl = sqlite3_column_table_name(m_st, c))
            ci.baseTable = SchemaNames::spelling(QString::fromUtf8(tbl));
        if (const char *orig = sqlite3_column_origin_name(m_st, c))
            ci.baseColumn = SchemaNames::spelling(ci.baseTable, QString::fromUtf8(orig));
        // A type given in `types` for this column name wins, and the declared type is not
        // consulted.
        if (ColumnReader::declaredType(types, ci.name, &ci.type))
            continue;
        if (const char *decl = sqlite3_column_decltype(m_st, c))
            ci.type = typeFromDeclaration(QString::fromUtf8(decl));
        // An expression has no declared type, so it stays Unknown and is marked for readRow to
        // type from its values.
        ci.typeFromData = ci.type.type == FieldType::Unknown;
    }
    return cols;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code is an error, and the extended code decides its kind.
    throw sqliteError(m_db, sqlite3_extended_errcode(m_db), m_sql);
}

void SqliteStatement::readRow(RowStore &out, int r) const
{
    const int nc = out.columnCount();
    for (int c = 0; c < nc; ++c) {
        const int vt = sqlite3_column_type(m_st, c);
        // NULL cells are not written into the store.
        if (vt == SQLITE_NULL)
            continue;
        const ColumnInfo &ci = out.info(c);
        // Example: an expression column first seeing 3 becomes LargeInt, a later 2.5 promotes it
        // to Float, and text arriving in a numeric column promotes it to Text.
        if (ci.typeFromData) {
            // An expression without a declared type takes the kind of its values.
            if (ci.type.type == FieldType::Unknown)
                out.promote(c, vt == SQLITE_INTEGER ? FieldType::LargeInt
                               : vt == SQLITE_FLOAT  ? FieldType::Float
                               : vt == SQLITE_BLOB   ? FieldType::Blob
                                                     : FieldType::Text);
            else if (vt == SQLITE_FLOAT && isIntegerType(ci.type.type))
                out.promote(c, FieldType::Float);
            else if (vt == SQLITE_TEXT && isNumericType(ci.type.type))
                out.promote(c, FieldType::Text);
        }
        switch (vt) {
        case SQLITE_INTEGER:
            ColumnReader::putInteger(out, r, c, sqlite3_column_int64(m_st, c));
            break;
        case SQLITE_FLOAT:
            ColumnReader::putReal(out, r, c, sqlite3_column_double(m_st, c));
            break;
        case SQLITE_BLOB:
            // Bytes are kept as a blob only in a Blob column; in any other column a blob is read
            // as text.
            if (ci.type.type == FieldType::Blob) {
                out.putVariant(r, c, QByteArray(static_cast<const char *>(sqlite3_column_blob(m_st, c)), sqlite3_column_bytes(m_st, c)));
                break;
            }
            [[fallthrough]];
        default:
            ColumnReader::putText(out, r, c, reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)),
                                  size_t(sqlite3_column_bytes(m_st, c)));
            break;
        }
    }
}

int SqliteStatement::changes() const
{
    // sqlite3_changes counts the rows changed by the connection's most recent INSERT, UPDATE or
    // DELETE, not only this statement's.
    return sqlite3_changes(m_db);
}
