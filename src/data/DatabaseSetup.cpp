#include "DatabaseSetup.h"

#include "Collation.h"
#include "Connection.h"
#include "DbError.h"
#include "DemoData.h"
#include "Schema.h"
#include "SchemaUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace DatabaseSetup {

namespace {
QString maintenanceString(const ConnectionString &cs)
{
    ConnectionString m = cs;
    m.set(QStringLiteral("Initial Catalog"), QStringLiteral("postgres"));
    return m.toString();
}

QString quotedName(const QString &name)
{
    if (!isValidName(name))
        throw DbError(DbError::Other, QStringLiteral("Neispravan naziv baze: \"%1\"").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

bool isValidName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_\\-]{0,62}$"));
    return re.match(name).hasMatch();
}

void createSchema(Connection &c)
{
    Transaction t(c);
    c.execScript(SchemaNames::schemaScript(c.engine() == Engine::PostgreSQL));
    c.execScript(SchemaNames::baseRowsScript());
    SchemaUpgrade::upgrade(c);
    t.commit();
    c.schema().invalidate();
}

void addMissingIndexes(Connection &c)
{
    static const QRegularExpression index(QStringLiteral("^CREATE INDEX (\\w+) ON (\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const bool pg = c.engine() == Engine::PostgreSQL;
    QStringList present;
    RowStore rs;
    c.exec(pg ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
              : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"),
           {}, &rs);
    for (int r = 0; r < rs.rowCount(); ++r)
        present << rs.text(r, 0).toLower();
    for (const QString &stmt : SqlText::splitScript(SchemaNames::schemaScript(pg))) {
        const QRegularExpressionMatch m = index.match(stmt);
        if (!m.hasMatch() || present.contains(m.captured(1).toLower()) || !c.schema().tableExists(m.captured(2)))
            continue;
        try {
            c.exec(stmt);
        } catch (const DbError &) {
        }
    }
}

bool exists(const QString &connectionString)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    if (cs.isSqlite())
        return QFileInfo::exists(Connection::sqliteFile(cs));
    Connection admin;
    admin.open(maintenanceString(cs));
    return !admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), cs.catalog()}})
                .isNull();
}

QStringList databases(const QString &connectionString)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    QStringList out;
    if (cs.isSqlite()) {
        ConnectionString probe = cs;
        probe.set(QStringLiteral("Initial Catalog"), QStringLiteral("x"));
        const QDir dir = QFileInfo(Connection::sqliteFile(probe)).absoluteDir();
        for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files))
            out << fi.completeBaseName();
        Collation::sort(out);
        return out;
    }
    Connection c;
    c.open(connectionString);
    RowStore rs;
    c.exec(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND datname <> 'postgres'"), {}, &rs);
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.text(r, 0);
    Collation::sort(out);
    return out;
}

void create(const QString &connectionString, const Options &options)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    const QString name = cs.catalog().trimmed();
    if (name.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("Nije naveden naziv baze (Initial Catalog)"));
    if (cs.isSqlite()) {
        const QString file = Connection::sqliteFile(cs);
        if (QFileInfo::exists(file)) {
            if (!options.replace)
                throw DbError(DbError::Other, QStringLiteral("Baza već postoji: %1").arg(file));
            if (!QFile::remove(file))
                throw DbError(DbError::Other, QStringLiteral("Ne mogu da obrišem postojeću bazu: %1").arg(file));
        }
        try {
            Connection c;
            c.open(connectionString, Connection::CreateIfMissing);
            createSchema(c);
            if (options.demo)
                createDemoCompany(c);
        } catch (...) {
            QFile::remove(file);
            throw;
        }
        return;
    }
    if (cs.provider().compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::Other, QStringLiteral("Nepoznat dobavljač podataka: \"%1\"").arg(cs.provider()));
    const QString quoted = quotedName(name);
    {
        Connection admin;
        admin.open(maintenanceString(cs));
        const bool there = !admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), name}}).isNull();
        if (there) {
            if (!options.replace)
                throw DbError(DbError::Other, QStringLiteral("Baza već postoji: %1").arg(name));
            admin.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(quoted));
        }
        admin.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoted));
    }
    try {
        Connection c;
        c.open(connectionString);
        createSchema(c);
        if (options.demo)
            createDemoCompany(c);
    } catch (...) {
        try {
            Connection admin;
            admin.open(maintenanceString(cs));
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted));
        } catch (...) {
        }
        throw;
    }
}

} // namespace DatabaseSetup
