#pragma once
#include "FieldType.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Connection;

// The program's spelling of table and column names ("_Partner", "HRabat"):
// PostgreSQL folds unquoted names to lower case, the screens look names up
// without case and show them as the schema writes them.
namespace SchemaNames {
QString spelling(const QString &name);                   // schema spelling, or the name as given
QString spelling(const QString &table, const QString &column); // as that table declares it
QString spellingIn(const QString &sql, const QString &name); // how `sql` writes it, or empty
QString schemaScript(bool postgres);                     // the bundled schema
QString baseRowsScript();
QStringList tables();                                    // the program's tables, in schema order
// The statements of the PostgreSQL schema that define the program's SQL functions.
QStringList pgFunctionScript();
} // namespace SchemaNames

struct SchemaColumn {
    QString name;
    QString declaredType;
    TypeInfo type;
    bool notNull = false;
    bool hasDefault = false;
    QString defaultText; // as the engine keeps it, casts removed: "0", "'N'"
    int keyPosition = 0; // 1.. within the primary key, 0 when not part of it
};

// What the database itself says about its tables; read once per table and connection.
class Schema {
public:
    explicit Schema(Connection &c) : m_c(c) {}

    bool tableExists(const QString &table);
    const QList<SchemaColumn> &columns(const QString &table);
    const SchemaColumn *column(const QString &table, const QString &column);
    // The table keeps a row version (SchemaUpgrade), which columns() leaves out:
    // it is the database's record of writes, not a column of the program.
    bool hasRowVersion(const QString &table);
    QStringList primaryKey(const QString &table);
    // A value must come from the client: not nullable and without a default.
    bool isRequired(const QString &table, const QString &column);
    void invalidate()
    {
        m_cache.clear();
        m_versioned.clear();
    }

private:
    Connection &m_c;
    QHash<QString, QList<SchemaColumn>> m_cache; // key: table in lower case
    QHash<QString, bool> m_versioned;            // the same key
};

void ensureDatabaseResources();
