#include "DbError.h"

DbError::DbError(Kind kind, const QString &message, const QString &sql)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sql(sql)
{
}

QString DbError::kindName(Kind k)
{
    switch (k) {
    case RefusedDelete: return QStringLiteral("RefusedDelete");
    case DuplicateKey: return QStringLiteral("DuplicateKey");
    case ConstraintFailed: return QStringLiteral("ConstraintFailed");
    case ConnectionFailed: return QStringLiteral("ConnectionFailed");
    case ConnectionLost: return QStringLiteral("ConnectionLost");
    case Timeout: return QStringLiteral("Timeout");
    case Other: break;
    }
    return QStringLiteral("Other");
}

QString DbError::refusedDeleteText(const QString &engineText)
{
    return QStringLiteral("DELETE odbijen: podatak koriste drugi slogovi (%1)").arg(engineText);
}
