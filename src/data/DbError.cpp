/*
 * Implements DbError's constructor and text helpers. The constructor hands the message to
 * std::runtime_error as a std::string, so what() gives the same text that message() returns as a
 * QString. The error kind, statement and any duplicate-key columns are kept alongside it.
 */
#include "DbError.h"

DbError::DbError(Kind kind, const QString &message, const QString &sql)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sql(sql)
{
}

QString DbError::kindName(Kind k)
{
    // The switch has no default, so Other and any unlisted value fall through to the closing
    // return as "Other".
    switch (k) {
    case RefusedDelete: return QStringLiteral("RefusedDelete");
    case DuplicateKey: return QStringLiteral("DuplicateKey");
    case ConstraintFailed: return QStringLiteral("ConstraintFailed");
    case ConnectionFailed: return QStringLiteral("ConnectionFailed");
    case ConnectionLost: return QStringLiteral("ConnectionLost");
    case Timeout: return QStringLiteral("Timeout");
    case RowChanged: return QStringLiteral("RowChanged");
    case DiskFull: return QStringLiteral("DiskFull");
    case Other: break;
    }
    return QStringLiteral("Other");
}

QString DbError::refusedDeleteText(const QString &engineText)
{
    return QStringLiteral("DELETE odbijen: podatak koriste drugi slogovi (%1)").arg(engineText);
}

QString DbError::rowChangedText()
{
    return QStringLiteral("Podatak je u međuvremenu izmenio ili obrisao drugi korisnik.");
}

QString DbError::diskFullText()
{
    return QStringLiteral("Na disku nema dovoljno prostora za upis; ništa nije snimljeno. Oslobodite prostor i pokušajte ponovo.");
}

DbError &DbError::withColumns(const QStringList &columns)
{
    // Clearing first makes a second call replace the columns rather than add to them. Each name is
    // trimmed and lower-cased to match names(), so " Sifra" is stored as "sifra". Returning *this
    // lets a caller chain this onto a newly constructed error.
    m_columns.clear();
    for (const QString &c : columns)
        m_columns << c.trimmed().toLower();
    return *this;
}
