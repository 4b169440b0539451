/*
 * Builds and rewrites SQL text around named parameters. SqlCondition pairs a piece of SQL with its
 * bound values and combines conditions with AND. scanParams is the one tokenizer behind
 * parameterNames and toPositional: it finds ':name' while skipping quotes, comments and '::'
 * casts. The remaining functions adapt casts for SQLite, split scripts into statements, and check
 * identifiers and expressions that are pasted into SQL, throwing DbError on bad ones.
 */
#include "SqlText.h"

#include "DbError.h"

#include <QHash>
#include <QRegularExpression>
#include <atomic>

SqlCondition SqlCondition::equals(const QString &column, const QVariant &value)
{
    // A process-wide counter gives each call a new name (c1, c2, ...), so conditions joined with
    // && don't overwrite each other's values; the column must pass checkedIdentifier or the call
    // throws.
    static std::atomic<int> counter{0};
    const QString p = QStringLiteral("c%1").arg(++counter);
    return SqlCondition(SqlText::checkedIdentifier(column) + QStringLiteral(" = :") + p, {{p, value}});
}

SqlCondition SqlCondition::operator&&(const SqlCondition &o) const
{
    // An empty side drops out, so no "() AND (...)" is built.
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    SqlCondition r(QLatin1Char('(') + text + QStringLiteral(") AND (") + o.text + QLatin1Char(')'), params);
    // The parameter maps merge; a name present on both sides keeps the right side's value.
    for (auto it = o.params.begin(); it != o.params.end(); ++it)
        r.params.insert(it.key(), it.value());
    return r;
}

namespace SqlText {

namespace {
// Walks the SQL and calls `onParam(start, length, name)` for each named parameter.
template <typename F>
void scanParams(const QString &sql, F onParam)
{
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A quoted literal or identifier is skipped whole; a doubled quote inside it is an escaped
        // quote, and an unclosed quote runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            ++i;
            while (i < n) {
                if (sql.at(i) == q) {
                    if (i + 1 < n && sql.at(i + 1) == q) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote.
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // '::' is a PostgreSQL cast, not a parameter.
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            // A name needs at least one character and may not begin with a digit, so ':5' and a
            // lone ':' are passed over.
            if (j > i + 1 && !sql.at(i + 1).isDigit()) {
                onParam(i, j - i, sql.mid(i + 1, j - i - 1));
                i = j;
                continue;
            }
        }
        ++i;
    }
}
} // namespace

QStringList parameterNames(const QString &sql)
{
    QStringList out;
    scanParams(sql, [&](int, int, const QString &name) { out << name; });
    return out;
}

QString toPositional(const QString &sql, QStringList *order)
{
    QString out;
    int last = 0;
    order->clear();
    QHash<QString, int> numbers; // a long VALUES list must not cost the square of its names
    scanParams(sql, [&](int start, int len, const QString &name) {
        out += sql.mid(last, start - last);
        // Names match without regard to case: the first spelling seen goes into order and later
        // ones reuse its number, so ":a OR :A AND :b" becomes "$1 OR $1 AND $2" with order [a, b].
        const QString key = name.toLower();
        int idx = numbers.value(key, -1);
        if (idx < 0) {
            order->append(name);
            idx = int(order->size()) - 1;
            numbers.insert(key, idx);
        }
        out += QLatin1Char('$') + QString::number(idx + 1);
        last = start + len;
    });
    out += sql.mid(last);
    return out;
}

QVariant parameterValue(const QVariantMap &params, const QString &name)
{
    // Exact name first, then a case-insensitive scan; no match gives an invalid QVariant, which
    // SqliteStatement::bind binds as NULL.
    auto it = params.constFind(name);
    if (it != params.constEnd())
        return it.value();
    for (auto i = params.constBegin(); i != params.constEnd(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return i.value();
    return QVariant();
}

QString forEngine(const QString &sql, Engine engine)
{
    // Only SQLite text is rewritten; any other engine gets the text unchanged.
    if (engine != Engine::SQLite)
        return sql;
    static const QRegularExpression re(
        QStringLiteral("CAST\\s*\\(\\s*(:[A-Za-z_][A-Za-z0-9_]*)\\s+AS\\s+(?:DATE|TIMESTAMP|BOOLEAN|NUMERIC(?:\\s*\\(\\s*\\d+\\s*,\\s*\\d+\\s*\\))?|N?VARCHAR(?:\\s*\\(\\s*\\d+\\s*\\))?|TEXT)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = sql;
    // Only a cast of a named parameter is stripped: "CAST(:d AS DATE)" becomes ":d", while
    // CAST(col AS DATE) stays as written.
    s.replace(re, QStringLiteral("\\1"));
    return s;
}

QStringList splitScript(const QString &script)
{
    QStringList out;
    QString cur;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        const QString t = line.trimmed();
        // Blank lines and whole-line "--" comments are dropped before lines are joined.
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        cur += line + QLatin1Char('\n');
        // A statement closes only on a line whose trimmed text ends in ';', so a ';' in the middle
        // of a line doesn't split; text left without a final ';' becomes the last statement.
        if (t.endsWith(QLatin1Char(';'))) {
            QString stmt = cur.trimmed();
            // Drops the ';'; a line holding nothing but ';' yields no statement.
            stmt.chop(1);
            if (!stmt.trimmed().isEmpty())
                out << stmt.trimmed();
            cur.clear();
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

bool isIdentifier(const QString &name)
{
    // ASCII names with at most one qualifier: "t.Sifra" passes, while "a.b.c" and "x y" don't.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

QString checkedIdentifier(const QString &name)
{
    const QString t = name.trimmed();
    if (!isIdentifier(t))
        throw DbError(DbError::Other, QStringLiteral("Neispravan naziv u SQL naredbi: %1").arg(name));
    return t;
}

QString checkedExpression(const QString &expr)
{
    // Rejects quotes, semicolons, backslashes and comment openers; the trimmed text is what is
    // returned.
    static const QRegularExpression bad(QStringLiteral("['\";\\\\]|--|/\\*"));
    if (expr.trimmed().isEmpty() || bad.match(expr).hasMatch())
        throw DbError(DbError::Other, QStringLiteral("Neispravan izraz u SQL naredbi: %1").arg(expr));
    return expr.trimmed();
}

bool isDeleteStatement(const QString &sql)
{
    // Decided by the leading keyword alone, without regard to case.
    return sql.trimmed().startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
}

} // namespace SqlText
