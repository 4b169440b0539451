#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>

enum class Engine { SQLite, PostgreSQL };

// A piece of SQL with its own bound values, used for the conditions that the
// shared routines take: "Naziv = :naziv" with {naziv: "O'Brien"}. Values are
// never pasted into the text.
struct SqlCondition {
    SqlCondition() = default;
    SqlCondition(const QString &t) : text(t) {}
    SqlCondition(const char *t) : text(QString::fromUtf8(t)) {}
    SqlCondition(const QString &t, const QVariantMap &p) : text(t), params(p) {}
    // column = value, with the value bound under a fresh name.
    static SqlCondition equals(const QString &column, const QVariant &value);
    SqlCondition operator&&(const SqlCondition &other) const;
    bool isEmpty() const { return text.trimmed().isEmpty(); }

    QString text;
    QVariantMap params;
};

namespace SqlText {
// Named parameters (":name") in order of appearance, skipping literals, quoted
// identifiers, comments and "::" casts.
QStringList parameterNames(const QString &sql);
// Rewrites ":name" to "$1".. for PostgreSQL; `order` receives the names per number.
QString toPositional(const QString &sql, QStringList *order);
// The value bound to a parameter name (found without case); null when none is given.
QVariant parameterValue(const QVariantMap &params, const QString &name);
// SQLite has no DATE/BOOLEAN/NUMERIC casts worth the name (CAST('2024-01-05' AS DATE)
// yields 2024): CAST(:x AS DATE|TIMESTAMP|BOOLEAN|NUMERIC|VARCHAR|TEXT) becomes :x there.
QString forEngine(const QString &sql, Engine engine);
// Statements of a script: split on ';' at the end of a line, comments dropped.
QStringList splitScript(const QString &script);
// Identifiers and simple expressions that code (never a user) passes as SQL text.
bool isIdentifier(const QString &name);      // _Partner, Sifra, t.Sifra
QString checkedIdentifier(const QString &name); // throws DbError when not one
QString checkedExpression(const QString &expr); // no quotes, semicolons or comments
bool isDeleteStatement(const QString &sql);
} // namespace SqlText
