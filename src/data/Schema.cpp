#include "Schema.h"

#include "Connection.h"
#include "DbError.h"
#include "SchemaUpgrade.h"

#include <QFile>
#include <QRegularExpression>

void ensureDatabaseResources()
{
    // The resource bundle is registered only on the first call; readResource calls this before
    // each open, so the resources exist whichever entry point runs first.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(database);
        done = true;
    }
}

namespace SchemaNames {

namespace {
QString readResource(const QString &path)
{
    ensureDatabaseResources();
    QFile f(path);
    // A missing resource throws instead of returning empty text, so the dictionary and the script
    // readers never work from an empty schema.
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(DbError::Other, QStringLiteral("Nedostaje opis baze: %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

struct Dictionary {
    QHash<QString, QString> words;                   // lower case -> spelling
    QHash<QString, QHash<QString, QString>> columns; // table in lower case -> its columns
    QStringList tables;
};

const Dictionary &dictionary()
{
    // The lambda runs once, on first use, as a function-static initializer, and its result lives
    // for the rest of the process.
    static const Dictionary dict = [] {
        Dictionary d;
        const QString text = readResource(QStringLiteral(":/database/sqlite/schema.sql"));
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured(0);
            // Mixed or leading-underscore words are names; keywords are all capitals.
            if (w == w.toUpper() && !w.startsWith(QLatin1Char('_')))
                continue;
            d.words.insert(w.toLower(), w);
        }
        // Column names as each table declares them, all-capital ones (NBS, MG) included,
        // and per table, since one name may be spelt two ways (RBr, Rbr).
        static const QRegularExpression table(QStringLiteral("CREATE TABLE\\s+(\\w+)\\s*\\((.*?)\\n\\);"),
                                              QRegularExpression::DotMatchesEverythingOption);
        // Takes the first word of each line in the body; lines that begin a table constraint are
        // dropped by the list below.
        static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s"), QRegularExpression::MultilineOption);
        static const QStringList constraints = {QStringLiteral("PRIMARY"), QStringLiteral("FOREIGN"), QStringLiteral("CHECK"),
                                                QStringLiteral("CONSTRAINT"), QStringLiteral("UNIQUE")};
        for (auto t = table.globalMatch(text); t.hasNext();) {
            const auto m = t.next();
            const QString name = m.captured(1);
            d.words.insert(name.toLower(), name);
            d.tables << name;
            QHash<QString, QString> &cols = d.columns[name.toLower()];
            for (auto c = column.globalMatch(m.captured(2)); c.hasNext();) {
                const QString col = c.next().captured(1);
                if (constraints.contains(col.toUpper()))
                    continue;
                cols.insert(col.toLower(), col);
                // All-capital column names were skipped by the keyword filter above, so they join
                // the global words only here.
                if (col == col.toUpper())
                    d.words.insert(col.toLower(), col);
            }
        }
        // The row version the schema's upgrade gives every table.
        const QString version = QString::fromLatin1(SchemaUpgrade::RowVersionColumn);
        // The row version comes from an upgrade step, not from schema.sql, so it is added by hand
        // to the words and to every table.
        d.words.insert(version.toLower(), version);
        for (auto &cols : d.columns)
            cols.insert(version.toLower(), version);
        return d;
    }();
    return dict;
}
} // namespace

QString spelling(const QString &name)
{
    // Unknown names come back as given: "foo" stays "foo".
    return dictionary().words.value(name.toLower(), name);
}

QString spelling(const QString &table, const QString &column)
{
    const Dictionary &d = dictionary();
    // The table's own spelling wins; an unknown table or column falls back to the global one.
    auto t = d.columns.constFind(table.toLower());
    if (t != d.columns.constEnd()) {
        auto c = t->constFind(column.toLower());
        if (c != t->constEnd())
            return c.value();
    }
    return spelling(column);
}

QString spellingIn(const QString &sql, const QString &name)
{
    if (name.isEmpty())
        return QString();
    qsizetype from = 0;
    // Only whole words count: for "Rbr" in "SELECT RBrX, rbr FROM t", the hit at "RBr" fails
    // because "X" follows, the search resumes one character on, and "rbr" is returned as the SQL
    // writes it.
    while (true) {
        const qsizetype i = sql.indexOf(name, from, Qt::CaseInsensitive);
        if (i < 0)
            return QString();
        const qsizetype e = i + name.size();
        auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
        const bool startOk = i == 0 || !isWord(sql.at(i - 1));
        const bool endOk = e >= sql.size() || !isWord(sql.at(e));
        if (startOk && endOk)
            return sql.mid(i, name.size());
        from = i + 1;
    }
}

QString schemaScript(bool postgres)
{
    return readResource(postgres ? QStringLiteral(":/database/postgresql/schema.sql")
                                 : QStringLiteral(":/database/sqlite/schema.sql"));
}

QString baseRowsScript()
{
    return readResource(QStringLiteral(":/database/base_rows.sql"));
}

QStringList tables()
{
    return dictionary().tables;
}

QStringList pgFunctionScript()
{
    QStringList out;
    for (const QString &stmt : SqlText::splitScript(schemaScript(true)))
        if (stmt.startsWith(QLatin1String("CREATE OR REPLACE FUNCTION"), Qt::CaseInsensitive))
            out << stmt;
    return out;
}

} // namespace SchemaNames

bool Schema::tableExists(const QString &table)
{
    // SQLite counts views as well and compares the name without case; scalar() is null when no row
    // matches. On PostgreSQL, to_regclass resolves the name through the search path and yields
    // NULL when it is absent.
    if (m_c.engine() == Engine::SQLite)
        return !m_c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') "
                                          "AND name = :t COLLATE NOCASE"),
                           {{QStringLiteral("t"), table}})
                    .isNull();
    return m_c.scalar(QStringLiteral("SELECT to_regclass(CAST(:t AS TEXT)) IS NOT NULL"), {{QStringLiteral("t"), table}})
        .toBool();
}

const QList<SchemaColumn> &Schema::columns(const QString &table)
{
    // Lower-case keys let "_Partner" and "_partner" share one cache entry.
    const QString key = table.toLower();
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return it.value();
    QList<SchemaColumn> cols;
    RowStore rs;
    if (m_c.engine() == Engine::SQLite) {
        // Rows come in declaration order; pk is the column's position within the primary key, or
        // 0, which becomes keyPosition.
        m_c.exec(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:t) ORDER BY cid"),
                 {{QStringLiteral("t"), table}}, &rs);
        for (int r = 0; r < rs.rowCount(); ++r) {
            SchemaColumn c;
            // The name is re-spelt through the dictionary so it keeps the table's own spelling.
            c.name = SchemaNames::spelling(table, rs.text(r, 0));
            c.declaredType = rs.text(r, 1);
            c.type = typeFromDeclaration(c.declaredType);
            c.keyPosition = int(rs.integer(r, 4));
            // SQLite lets a non-integer primary key hold NULL; the schema declares them NOT NULL.
            c.notNull = rs.integer(r, 2) != 0;
            // A NULL dflt_value means no default, and defaultText is then "".
            c.hasDefault = !rs.isNull(r, 3);
            c.defaultText = rs.text(r, 3);
            cols << c;
        }
    } else {
        // The key position is the attribute's ordinality within the primary index's indkey, or 0
        // through COALESCE; attnum > 0 and attisdropped leave out system and dropped columns.
        m_c.exec(QStringLiteral(
                     "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                     "pg_get_expr(d.adbin, d.adrelid), "
                     "COALESCE((SELECT CAST(k.n AS INTEGER) FROM pg_index i, unnest(i.indkey) WITH ORDINALITY AS k(att, n) "
                     "  WHERE i.indrelid = a.attrelid AND i.indisprimary AND k.att = a.attnum), 0) "
                     "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                     "WHERE a.attrelid = to_regclass(CAST(:t AS TEXT)) AND a.attnum > 0 AND NOT a.attisdropped "
                     "ORDER BY a.attnum"),
                 {{QStringLiteral("t"), table}}, &rs);
        static const QRegularExpression cast(QStringLiteral("::[A-Za-z ]+(\\([0-9, ]*\\))?(\\[\\])?$"));
        for (int r = 0; r < rs.rowCount(); ++r) {
            SchemaColumn c;
            c.name = SchemaNames::spelling(table, rs.text(r, 0));
            c.declaredType = rs.text(r, 1);
            c.type = typeFromDeclaration(c.declaredType);
            c.notNull = rs.integer(r, 2) != 0;
            c.hasDefault = !rs.isNull(r, 3);
            QString def = rs.text(r, 3);
            // Casts are stripped from the end one at a time: "'N'::bpchar::text" becomes
            // "'N'::bpchar" and then "'N'".
            while (cast.match(def).hasMatch())
                def.remove(cast);
            c.defaultText = def;
            c.keyPosition = int(rs.integer(r, 4));
            cols << c;
        }
    }
    bool versioned = false;
    // The loop walks backwards so that removeAt does not shift entries still to be visited. The
    // comparison ignores case because PostgreSQL reports "rowver".
    for (qsizetype i = cols.size() - 1; i >= 0; --i) {
        if (cols[i].name.compare(QLatin1String(SchemaUpgrade::RowVersionColumn), Qt::CaseInsensitive) == 0) {
            versioned = true;
            cols.removeAt(i);
        }
    }
    m_versioned.insert(key, versioned);
    return m_cache.insert(key, cols).value();
}

bool Schema::hasRowVersion(const QString &table)
{
    columns(table);
    // columns() fills m_versioned as a side effect, so it must run before the lookup.
    return m_versioned.value(table.toLower());
}

const SchemaColumn *Schema::column(const QString &table, const QString &column)
{
    const QList<SchemaColumn> &cols = columns(table);
    for (const SchemaColumn &c : cols)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList Schema::primaryKey(const QString &table)
{
    QList<SchemaColumn> cols = columns(table);
    // The copy keeps the cached order intact. The stable sort puts non-key columns (0) first and
    // key columns in key order, and the 0 entries are then dropped below.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const SchemaColumn &a, const SchemaColumn &b) { return a.keyPosition < b.keyPosition; });
    QStringList out;
    for (const SchemaColumn &c : cols)
        if (c.keyPosition > 0)
            out << c.name;
    return out;
}

bool Schema::isRequired(const QString &table, const QString &column)
{
    const SchemaColumn *c = this->column(table, column);
    // An unknown column counts as not required.
    return c && c->notNull && !c->hasDefault;
}
