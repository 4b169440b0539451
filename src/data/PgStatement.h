#pragma once
#include "RowStore.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// One PostgreSQL statement: named parameters sent as text in positional order,
// result columns typed from the server's description (NUMERIC(p,s) keeps its
// scale) or from the caller's `types`, rows read in single-row mode straight
// into a RowStore.
class PgStatement {
public:
    PgStatement(pg_conn *pg, const QString &sql);

    // Dates go as 'YYYY-MM-DD' (a QDateTime as its day). False when nothing could be sent.
    bool send(const QVariantMap &params, bool readRows);
    QString sendError() const;
    // Reads every result; throws DbError. Returns the rows read into `out`, or the rows changed.
    int finish(RowStore *out, const QHash<QString, TypeInfo> *types);
    bool returnedRows() const { return m_described; } // a result set came back (perhaps empty)
    // Table and column number each result column comes from (0 for an expression).
    const std::vector<std::pair<unsigned, int>> &origins() const { return m_origins; }

private:
    void describe(const pg_result *res, RowStore &out, const QHash<QString, TypeInfo> *types);
    void readRows(const pg_result *res, RowStore &out) const;

    pg_conn *m_pg;
    QString m_sql;
    QByteArray m_text;
    QStringList m_order;
    std::vector<std::pair<unsigned, int>> m_origins;
    bool m_described = false;
};
