/*
 * Shared database routines run on the shared connection: numbering new rows, reading single
 * values, checking that rows exist, asking stored procedures, and a few percentage helpers.
 * Routines that build SQL pass every table and column name and every expression through SqlText's
 * checks, and send the condition's values as bound parameters, never pasted into the text.
 * PostNumbered pairs NextKey with the dataset's post in a retry loop, so a number another desktop
 * has just taken is skipped. Every routine except NextKey and PostNumbered goes through shared(),
 * which throws before any SQL is built when no open connection exists.
 */
#include "Routines.h"

#include "Connection.h"
#include "DataModules.h"
#include "Dataset.h"
#include "DbError.h"
#include "data/Global.h"

#include <QDir>
#include <QDateTime>
#include <QRegularExpression>

namespace {
// Throws ConnectionFailed when the connection object is missing or closed, so callers never get a
// reference to a closed connection.
Connection &shared()
{
    if (!SharedConnection || !SharedConnection->isOpen())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"));
    return *SharedConnection;
}

// An empty condition adds nothing; otherwise the leading space lets the clause be appended
// straight after a FROM. The bound values travel separately in condition.params.
QString whereClause(const SqlCondition &c)
{
    return c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + SqlText::checkedExpression(c.text);
}

} // namespace

int GetNextKey(const QString &table, const QString &keyColumn, const SqlCondition &condition)
{
    return NextKey(shared(), table, keyColumn, condition);
}

int NextKey(Connection &c, const QString &table, const QString &keyColumn, const SqlCondition &condition)
{
    // The CAST makes a text key compare as a number, and COALESCE gives 1 when no row meets the
    // condition. For keys 1, 2 and 9 the result is 10.
    const QString sql = QStringLiteral("SELECT COALESCE(MAX(CAST(%1 AS INTEGER)) + 1, 1) AS maxa FROM %2")
                            .arg(SqlText::checkedIdentifier(keyColumn), SqlText::checkedIdentifier(table))
                        + whereClause(condition);
    return int(c.scalar(sql, condition.params).toLongLong());
}

int PostNumbered(Dataset &ds, const QString &table, const QString &keyColumn, const SqlCondition &condition, int attempts)
{
    // Uses the dataset's own connection rather than the shared one, so the look-up and the insert
    // happen in the same session and the same transaction.
    Connection *c = ds.connection();
    if (!c)
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"));
    Field &key = ds.fieldByName(keyColumn);
    // Inside a transaction a refused insert would end it on PostgreSQL: each try
    // gets a savepoint of its own.
    const bool nested = c->inTransaction();
    for (int attempt = 1;; ++attempt) {
        // The key is read again on every try, so after a collision the row gets the number after
        // the one that was just taken.
        const int number = NextKey(*c, table, keyColumn, condition);
        key.setValue(number);
        if (nested)
            c->exec(QStringLiteral("SAVEPOINT numbered"));
        try {
            ds.post();
            if (nested)
                c->exec(QStringLiteral("RELEASE SAVEPOINT numbered"));
            return number;
        } catch (const DbError &e) {
            // When the connection is lost, the savepoint is gone with the session, so no rollback
            // is tried and the error is raised as it is.
            if (nested && e.kind() != DbError::ConnectionLost) {
                c->exec(QStringLiteral("ROLLBACK TO SAVEPOINT numbered"));
                c->exec(QStringLiteral("RELEASE SAVEPOINT numbered"));
            }
            // Another desktop saved this number between the look-up and the insert:
            // the next free one, unless it keeps happening. A duplicate of another
            // unique column (an internal mark) is the caller's to report.
            const bool numberTaken = e.kind() == DbError::DuplicateKey && (e.columns().isEmpty() || e.names(keyColumn));
            // A duplicate that reports no columns counts as the number being taken. With attempts
            // at 1 or less, the first collision is raised.
            if (!numberTaken || attempt >= attempts)
                throw;
        }
    }
}

// Only the first field whose base column matches, ignoring case, decides the answer. A field with
// no base table, such as a computed column, is never required.
bool IsRequiredColumn(const Dataset &dataset, const QString &columnName)
{
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const Field &f = dataset.field(i);
        if (f.baseColumn().compare(columnName, Qt::CaseInsensitive) != 0)
            continue;
        if (f.baseTable().isEmpty())
            return false;
        return withProcedure(dmPodaciZajednicke ? dmPodaciZajednicke->spVratiNotNullDefValue : nullptr,
                        QStringLiteral("sp_VratiNotNullDefValue"), &shared(), [&](StoredProc &p) {
                            // The procedure expects the table name wrapped in apostrophes. Any row
                            // it returns means the column is required.
                            p.setParameter(QStringLiteral("@Tabele"), QLatin1Char('\'') + f.baseTable() + QLatin1Char('\''));
                            p.setParameter(QStringLiteral("@column_name"), f.baseColumn());
                            p.open();
                            return !p.isEmpty();
                        });
    }
    return false;
}

// The table is optional, so a bare expression can be selected. The value is cleared before the row
// check, so it is null when no row is found, and only the first row is read.
void LookupValue(const QString &resultColumn, const QString &expression, const QString &table, QVariant &value,
                 const SqlCondition &condition)
{
    QString sql = QStringLiteral("SELECT ") + SqlText::checkedExpression(expression);
    if (!table.trimmed().isEmpty())
        sql += QStringLiteral(" FROM ") + SqlText::checkedIdentifier(table);
    sql += whereClause(condition);
    RowStore rs;
    shared().exec(sql, condition.params, &rs);
    value = QVariant();
    if (rs.rowCount() == 0)
        return;
    int c = rs.indexOf(resultColumn);
    if (c < 0)
        throw DbError(DbError::Other, QStringLiteral("Polje '%1' nije pronađeno").arg(resultColumn));
    value = rs.value(0, c);
}

bool RowExists(const QString &expression, const QString &table, const SqlCondition &condition)
{
    // LIMIT 1 stops the query at the first matching row. The expression is aliased as Polje only
    // so that the select list has a name.
    const QString sql = QStringLiteral("SELECT %1 AS Polje FROM %2")
                            .arg(SqlText::checkedExpression(expression), SqlText::checkedIdentifier(table))
                        + whereClause(condition) + QStringLiteral(" LIMIT 1");
    RowStore rs;
    shared().exec(sql, condition.params, &rs);
    return rs.rowCount() > 0;
}

void FindValue(const QString &resultColumn, const QString &what, const QString &from, QVariant &value,
               const SqlCondition &condition)
{
    value = withProcedure(dmPodaciZajednicke ? dmPodaciZajednicke->spNadji : nullptr, QStringLiteral("sp_Nadji"), &shared(),
                     [&](StoredProc &p) {
                         p.setParameter(QStringLiteral("@sta"), what);
                         p.setParameter(QStringLiteral("@odakle"), from);
                         // The condition text goes to the procedure as it is, and each bound value
                         // is passed as a procedure parameter under its own name.
                         p.setParameter(QStringLiteral("@uslov"), condition.text);
                         for (auto it = condition.params.begin(); it != condition.params.end(); ++it)
                             p.setParameter(it.key(), it.value());
                         p.open();
                         if (p.isEmpty())
                             return QVariant();
                         return p.fieldByName(resultColumn).value();
                     });
}

double TariffRate(int tariff, const QDate &date)
{
    // No date, no rate: 0 % would be a wrong answer, not a missing one.
    if (!date.isValid())
        throw DbError(DbError::Other, QStringLiteral("Stopa PDV se ne može odrediti bez datuma."));
    return withProcedure(dmPodaciZajednicke ? dmPodaciZajednicke->spTarife : nullptr, QStringLiteral("sp_Tarife"), &shared(),
                    [&](StoredProc &p) {
                        p.setParameter(QStringLiteral("@tarifa"), tariff);
                        p.setParameter(QStringLiteral("@datum"), date);
                        p.open();
                        // No row, or a null Procenat, gives a rate of 0.0.
                        if (p.isEmpty() || p.fieldByName(QStringLiteral("Procenat")).isNull())
                            return 0.0;
                        return p.fieldByName(QStringLiteral("Procenat")).asFloat();
                    });
}

QVariant IfThenValue(bool condition, const QVariant &a, const QVariant &b)
{
    return condition ? a : b;
}

double PercentOf(double value, double percent)
{
    // For a value of 200 and 20 percent, the result is 40.
    return value * percent / 100.0;
}

double PercentShare(double part, double whole)
{
    // For a part of 25 and a whole of 200, the result is 12.5. A whole of exactly 0 gives 0
    // instead of a division by zero.
    return whole == 0.0 ? 0.0 : part * 100.0 / whole;
}
