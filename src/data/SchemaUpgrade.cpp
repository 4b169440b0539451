#include "SchemaUpgrade.h"

#include "Connection.h"
#include "DbError.h"
#include "Schema.h"

#include <functional>

namespace SchemaUpgrade {

namespace {

const QString VersionTable = QStringLiteral("_VerzijaSeme");

// Step 2. Every table gets a row version: a number that changes with every write
// of the row and is never the same for a row deleted and added again, so a stale
// screen can tell that the row it read is no longer there (Dataset checks it on
// update and delete). A writer that sets a new version itself keeps it (the
// dataset does, to know it without reading again); any other write gets a fresh
// one from the database.
void addRowVersions(Connection &c)
{
    const QString col = QString::fromLatin1(RowVersionColumn);
    if (c.engine() == Engine::PostgreSQL) {
        c.exec(QStringLiteral("CREATE SEQUENCE row_version"));
        c.exec(QStringLiteral("CREATE FUNCTION next_row_version() RETURNS trigger LANGUAGE plpgsql AS $$ "
                              "BEGIN IF NEW.rowver = OLD.rowver THEN NEW.rowver = nextval('row_version'); END IF; "
                              "RETURN NEW; END $$"));
        for (const QString &t : SchemaNames::tables()) {
            // A volatile default numbers the rows already there one by one.
            c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BIGINT NOT NULL DEFAULT nextval('row_version')").arg(t, col));
            c.exec(QStringLiteral("CREATE TRIGGER tr%1_%2 BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION next_row_version()")
                       .arg(t, col));
        }
        return;
    }
    // SQLite cannot give an added column a computed default nor change NEW in a
    // trigger: 0 stands for "none yet", and the triggers write one after the fact.
    for (const QString &t : SchemaNames::tables()) {
        c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BIGINT NOT NULL DEFAULT 0").arg(t, col));
        c.exec(QStringLiteral("UPDATE %1 SET %2 = random()").arg(t, col));
        c.exec(QStringLiteral("CREATE TRIGGER tr%1_%2_ins AFTER INSERT ON %1 FOR EACH ROW WHEN NEW.%2 = 0 "
                              "BEGIN UPDATE %1 SET %2 = random() WHERE rowid = NEW.rowid; END")
                   .arg(t, col));
        c.exec(QStringLiteral("CREATE TRIGGER tr%1_%2_upd AFTER UPDATE ON %1 FOR EACH ROW WHEN NEW.%2 = OLD.%2 "
                              "BEGIN UPDATE %1 SET %2 = random() WHERE rowid = NEW.rowid; END")
                   .arg(t, col));
    }
}

struct Step {
    int version;
    std::function<void(Connection &)> apply;
};

// In order; each brings the database from the version before it to its own.
const std::vector<Step> &steps()
{
    static const std::vector<Step> list = {
        {2, addRowVersions},
        // Step 3. An internal document mark is unique within its document type,
        // held by the database, so two desktops saving the same mark at once
        // cannot both succeed.
        {3, addUniqueMarks},
    };
    return list;
}

} // namespace

void addUniqueMarks(Connection &c)
{
    const bool pg = c.engine() == Engine::PostgreSQL;
    for (const QString &table : {QStringLiteral("_Fakt"), QStringLiteral("_Kalkul")}) {
        const QString index = QStringLiteral("ux%1_IntDok").arg(table);
        const QVariant present =
            pg ? c.scalar(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = :i"),
                          {{QStringLiteral("i"), index.toLower()}})
               : c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = :i"), {{QStringLiteral("i"), index}});
        if (!present.isNull())
            continue;
        const QVariant twice = c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IntDok IS NOT NULL "
                                                       "GROUP BY Oznaka, IntDok HAVING COUNT(*) > 1 LIMIT 1")
                                            .arg(table));
        if (twice.isNull())
            c.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (Oznaka, IntDok)").arg(index, table));
    }
}

int latestVersion()
{
    return steps().empty() ? 1 : steps().back().version;
}

int version(Connection &c)
{
    if (!c.schema().tableExists(VersionTable))
        return 1;
    const QVariant v = c.scalar(QStringLiteral("SELECT MAX(Verzija) FROM %1").arg(VersionTable));
    return v.isNull() ? 1 : v.toInt();
}

void upgrade(Connection &c)
{
    if (version(c) >= latestVersion())
        return;
    {
        Transaction t(c);
        // SQLite's transaction holds the write lock already; PostgreSQL's upgraders queue here.
        if (c.engine() == Engine::PostgreSQL)
            c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(742302)"));
        if (!c.schema().tableExists(VersionTable)) {
            c.exec(QStringLiteral("CREATE TABLE %1 (Verzija INTEGER NOT NULL)").arg(VersionTable));
            c.exec(QStringLiteral("INSERT INTO %1 (Verzija) VALUES (1)").arg(VersionTable));
        }
        // Read again under the lock: another desktop may have upgraded meanwhile.
        const int from = version(c);
        for (const Step &s : steps()) {
            if (s.version <= from)
                continue;
            s.apply(c);
            c.exec(QStringLiteral("UPDATE %1 SET Verzija = %2").arg(VersionTable).arg(s.version));
        }
        t.commit();
    }
    c.schema().invalidate();
}

} // namespace SchemaUpgrade
