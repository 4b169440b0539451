#pragma once
#include "DbError.h"
#include "RowStore.h"

#include <QHash>
#include <QVariantMap>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQLite statement: binds named parameters, describes its result
// columns and reads a row into a RowStore.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const QString &sql); // throws DbError
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // Dates bind as 'YYYY-MM-DD' (a QDateTime as its day), decimals as numbers.
    void bind(const QVariantMap &params);
    // Names as the engine gives them, the declared column types (or `types`), base table and column.
    std::vector<ColumnInfo> describe(const QHash<QString, TypeInfo> *types) const;
    bool step(); // true while a row is ready; throws DbError
    void readRow(RowStore &out, int row) const;
    int changes() const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    QString m_sql;
    std::vector<QByteArray> m_keep; // bound texts live until the statement ends
};

// The engine's error as the program's: kind from the extended result code, text from the engine.
DbError sqliteError(sqlite3 *db, int rc, const QString &sql);

// Registers the program's SQL functions (divide, round_money) on a freshly opened database.
void registerSqliteFunctions(sqlite3 *db);
