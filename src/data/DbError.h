#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

// Every engine failure reaches the program as this one exception type; the kind
// tells a screen what it can act on, the text is the engine's own.
class DbError : public std::runtime_error {
public:
    enum Kind {
        RefusedDelete,   // a deletion refused because other rows refer to the row
        DuplicateKey,    // a unique or primary key already holds the value
        ConstraintFailed,// any other constraint (a value too long, a missing required value)
        ConnectionFailed,// the database could not be opened (missing, wrong password, no server)
        ConnectionLost,  // the server went away while working
        Timeout,         // the command ran past the command time-out
        RowChanged,      // the row is no longer what this desktop read: another changed or deleted it
        DiskFull,        // the database's disk has no room for the change
        Other
    };
    DbError(Kind kind, const QString &message, const QString &sql = QString());
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // The columns a duplicate key names, as the engine reports them (lower case):
    // tells the primary key from another unique index.
    QStringList columns() const { return m_columns; }
    DbError &withColumns(const QStringList &columns);
    bool names(const QString &column) const { return m_columns.contains(column.toLower()); }
    static QString kindName(Kind k);
    // The text of a deletion refused by a foreign key: the program recognises it by its first word.
    static QString refusedDeleteText(const QString &engineText);
    // What a stale screen is told when its row was changed or deleted meanwhile.
    static QString rowChangedText();
    static QString diskFullText();

private:
    Kind m_kind;
    QString m_message;
    QString m_sql;
    QStringList m_columns;
};
