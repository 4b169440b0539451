/*
 * Creates, probes and lists company databases for two engines: an SQLite file or a database on a
 * PostgreSQL server. create checks the catalog name and passes the work to createSqlite or
 * createPostgres. Each builds the database under a partial name, fills it through createSchema
 * and, if asked, the demo company, and only then removes any database of the real name and moves
 * the built one into its place; on any failure it deletes the partial one. exists and databases
 * take the same two routes: a file check or folder listing for SQLite, and a pg_database query for
 * the server. addMissingIndexes runs those index statements of the schema script that a database
 * lacks.
 */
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
#include <QThread>

namespace DatabaseSetup {

namespace {
// A database is built under a name of its own and given its real one only when
// whole, so a create that fails or is killed half-way never leaves behind
// something that looks like a database: the next create finds the name free and
// clears away the half-built one.
const QString PartialSuffix = QStringLiteral("__u_izradi");

// Administrative statements run from the postgres database, because a connection to the database
// being created, renamed or dropped would hold it open. Every other part of the connection string
// is kept.
QString maintenanceString(const ConnectionString &cs)
{
    ConnectionString m = cs;
    m.set(QStringLiteral("Initial Catalog"), QStringLiteral("postgres"));
    return m.toString();
}

QString quotedName(const QString &name)
{
    // The name is spliced into statement text, where no parameter can stand, so it is checked
    // first. The accepted pattern holds no double quote, so the quoting cannot be closed early.
    if (!isValidName(name))
        throw DbError(DbError::Other, QStringLiteral("Neispravan naziv baze: \"%1\"").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

bool isValidName(const QString &name)
{
    // One to 63 characters, the longest identifier PostgreSQL keeps: letters, digits and
    // underscores, with hyphens allowed after the first character. "firma_2" and "firma-2" pass;
    // "-firma", "my db" and a 64-character name do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_\\-]{0,62}$"));
    return re.match(name).hasMatch();
}

void createSchema(Connection &c)
{
    // Schema, base rows and upgrade share one transaction, so a throw from any of them leaves
    // commit unreached.
    Transaction t(c);
    // The engine picks the variant of the schema script; addMissingIndexes reads the same script
    // with the same flag.
    c.execScript(SchemaNames::schemaScript(c.engine() == Engine::PostgreSQL));
    c.execScript(SchemaNames::baseRowsScript());
    SchemaUpgrade::upgrade(c);
    t.commit();
    // Invalidated only after the commit, so later lookups such as tableExists and primaryKey see
    // the tables just made.
    c.schema().invalidate();
}

void addMissingIndexes(Connection &c)
{
    // Anchored at the start, it captures the index name and then the table. A CREATE UNIQUE INDEX
    // statement does not match this pattern.
    static const QRegularExpression index(QStringLiteral("^CREATE INDEX (\\w+) ON (\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const bool pg = c.engine() == Engine::PostgreSQL;
    // Index names are lower-cased on both sides, so "IX_A" in the script counts as present when
    // the database has ix_a.
    QStringList present;
    RowStore rs;
    // PostgreSQL lists only the current schema's indexes. SQLite lists every index in the file,
    // including its own automatic ones, whose names never match the script's.
    c.exec(pg ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
              : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"),
           {}, &rs);
    for (int r = 0; r < rs.rowCount(); ++r)
        present << rs.text(r, 0).toLower();
    for (const QString &stmt : SqlText::splitScript(SchemaNames::schemaScript(pg))) {
        const QRegularExpressionMatch m = index.match(stmt);
        if (!m.hasMatch() || present.contains(m.captured(1).toLower()) || !c.schema().tableExists(m.captured(2)))
            continue;
        // A statement that fails is passed over and the next one is tried; the database keeps
        // working without that index.
        try {
            c.exec(stmt);
        } catch (const DbError &) {
        }
    }
}

// For SQLite the presence of the file decides. For PostgreSQL a maintenance connection looks the
// catalog up in pg_database, with the name bound as a parameter. A half-built database under its
// partial name never counts, since its name differs.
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
    // SQLite names are the base names of the *.sqlite files in the database folder. The listing is
    // not recursive, so a file still being built inside its hidden partial folder stays out.
    if (cs.isSqlite()) {
        ConnectionString probe = cs;
        // Only the folder of the path that sqliteFile returns is used; the file name is dropped.
        probe.set(QStringLiteral("Initial Catalog"), QStringLiteral("x"));
        const QDir dir = QFileInfo(Connection::sqliteFile(probe)).absoluteDir();
        for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files))
            out << fi.completeBaseName();
        Collation::sort(out);
        return out;
    }
    Connection c;
    // This branch uses the caller's own connection string, not the maintenance one. Templates,
    // postgres and databases still under their partial name are left out, and the rest are sorted
    // by Collation.
    c.open(connectionString);
    RowStore rs;
    c.exec(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND datname <> 'postgres'"), {}, &rs);
    for (int r = 0; r < rs.rowCount(); ++r)
        if (!rs.text(r, 0).endsWith(PartialSuffix))
            out << rs.text(r, 0);
    Collation::sort(out);
    return out;
}

namespace {
// The hidden folder beside the database file where it is built: for /data/firma.sqlite it is
// /data/.firma followed by PartialSuffix. The file keeps its own name inside it, so the last step
// is a plain move.
QString partialFolder(const QString &file)
{
    const QFileInfo fi(file);
    return fi.absoluteDir().filePath(QLatin1Char('.') + fi.completeBaseName() + PartialSuffix);
}

// Removes the database file and the -wal, -shm and -journal files SQLite keeps beside it. A name
// that does not exist is simply not removed.
void removeSqliteFiles(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

void createSqlite(const ConnectionString &cs, const Options &options)
{
    const QString file = Connection::sqliteFile(cs);
    // Without replace, an existing file stops the create before anything is touched.
    if (QFileInfo::exists(file) && !options.replace)
        throw DbError(DbError::Other, QStringLiteral("Baza već postoji: %1").arg(file));
    QDir partial(partialFolder(file));
    // Whatever a failed or killed earlier create left in the partial folder is cleared before
    // building again.
    partial.removeRecursively();
    if (!QDir().mkpath(partial.path()))
        throw DbError(DbError::Other, QStringLiteral("Ne mogu da napravim folder %1").arg(partial.path()));
    const QString built = partial.filePath(QFileInfo(file).fileName());
    ConnectionString inPartial = cs;
    inPartial.set(QStringLiteral("Data Source"), built);
    try {
        {
            // The connection lives only in this inner block, so it is gone before the file is
            // checked and moved.
            Connection c;
            c.open(inPartial.toString(), Connection::CreateIfMissing);
            createSchema(c);
            if (options.demo)
                createDemoCompany(c);
            // The log folded into the file, so the file alone is the whole database.
            c.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // Leaving WAL mode after the checkpoint lets the file close with no -wal beside it.
            // The check that follows refuses to move a file whose log stayed behind.
            c.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        if (QFileInfo::exists(built + QStringLiteral("-wal")))
            throw DbError(DbError::Other, QStringLiteral("Baza %1 nije zatvorena do kraja").arg(built));
        // With replace, the old file and its companion files are removed first. QFile::rename does
        // not overwrite, and no -wal or -shm of the old database may stay beside the new file.
        if (QFileInfo::exists(file)) {
            removeSqliteFiles(file);
            // If the old file is still there, the create stops, and the built file goes with the
            // partial folder.
            if (QFileInfo::exists(file))
                throw DbError(DbError::Other, QStringLiteral("Ne mogu da obrišem postojeću bazu: %1").arg(file));
        }
        if (!QFile::rename(built, file))
            throw DbError(DbError::Other, QStringLiteral("Ne mogu da premestim novu bazu u %1").arg(file));
    } catch (...) {
        // On any failure the partial folder is removed. The old database is kept unless its
        // removal above already took place.
        partial.removeRecursively();
        throw;
    }
    partial.removeRecursively();
}

void createPostgres(const ConnectionString &cs, const Options &options)
{
    const QString name = cs.catalog().trimmed();
    const QString quoted = quotedName(name);
    // The name is cut so that name plus suffix stays within 63 characters: with the 10-character
    // suffix, a 63-character name keeps its first 53. The result is built from the checked name
    // and a fixed suffix, so it is quoted without a second check.
    const QString partialName = name.left(63 - PartialSuffix.size()) + PartialSuffix;
    const QString partialQuoted = QLatin1Char('"') + partialName + QLatin1Char('"');
    ConnectionString inPartial = cs;
    inPartial.set(QStringLiteral("Initial Catalog"), partialName);
    Connection admin;
    admin.open(maintenanceString(cs));
    // One create of a name at a time. A killed create's session keeps the lock until
    // the server has finished its last statement (a CREATE DATABASE runs to its end).
    admin.exec(QStringLiteral("SELECT pg_advisory_lock(742303, hashtext(CAST(:n AS TEXT)))"), {{QStringLiteral("n"), name}});
    // Asks pg_database through the admin session that holds the lock, with the name bound as a
    // parameter.
    const auto exists = [&](const QString &db) {
        return !admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), db}}).isNull();
    };
    // Checked under the lock, so two creates of one name cannot both find it free.
    if (exists(name) && !options.replace)
        throw DbError(DbError::Other, QStringLiteral("Baza već postoji: %1").arg(name));
    // What an earlier create left half-built.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(partialQuoted));
    // template0 lets the encoding be named whatever encoding template1 has.
    admin.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(partialQuoted));
    try {
        {
            Connection c;
            // The new database is filled over its own connection, which the end of the block
            // closes before the rename.
            c.open(inPartial.toString());
            createSchema(c);
            if (options.demo)
                createDemoCompany(c);
        }
        // With replace, the old database is dropped only now, after the new one is complete; FORCE
        // ends its open sessions.
        if (exists(name))
            admin.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(quoted));
        // The session just closed may still be ending on the server.
        for (int attempt = 0;; ++attempt) {
            try {
                admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(partialQuoted, quoted));
                break;
            } catch (const DbError &) {
                if (attempt >= 50)
                    throw;
                admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :n AND pid <> pg_backend_pid()"),
                           {{QStringLiteral("n"), partialName}});
                QThread::msleep(100);
            }
        }
    } catch (...) {
        // Cleanup failures are swallowed, so the error that stopped the create is the one
        // rethrown.
        try {
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(partialQuoted));
        } catch (...) {
        }
        throw;
    }
}
} // namespace

// An empty or blank catalog stops the create before any connection is made. SQLite is recognised
// from the connection string itself, and any provider other than QPSQL (in any letter case) is
// refused.
void create(const QString &connectionString, const Options &options)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    const QString name = cs.catalog().trimmed();
    if (name.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("Nije naveden naziv baze (Initial Catalog)"));
    if (cs.isSqlite()) {
        createSqlite(cs, options);
        return;
    }
    if (cs.provider().compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) != 0)
        throw DbError(DbError::Other, QStringLiteral("Nepoznat dobavljač podataka: \"%1\"").arg(cs.provider()));
    createPostgres(cs, options);
}

} // namespace DatabaseSetup
