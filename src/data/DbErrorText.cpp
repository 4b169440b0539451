/*
 * Turns a database error into a user-facing explanation. It first tests the engine's message text,
 * case-insensitively, against known phrases for a full disk, a read-only database and a lock, in
 * that order. Only then does it fall back to the error's kind, and any unmatched case yields an
 * empty string.
 */
#include "DbErrorText.h"

#include "DbError.h"

#include <QStringList>

QString DbErrorExplanation(const DbError &e)
{
    const QString text = e.message();
    // True when any listed phrase occurs in the message; an empty list gives false.
    const auto any = [&text](std::initializer_list<const char *> parts) {
        for (const char *p : parts)
            if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
                return true;
        return false;
    };
    // SQLite's and PostgreSQL's own words for each.
    if (any({"database or disk is full", "no space left on device", "could not extend file", "disk full"}))
        return QStringLiteral("Disk je pun: podaci nisu upisani. Oslobodite prostor na disku pa pokušajte ponovo.");
    if (any({"readonly database", "read-only database", "read-only transaction", "permission denied", "read only"}))
        return QStringLiteral("Baza je dostupna samo za čitanje: podaci nisu upisani. Proverite prava pristupa bazi.");
    if (any({"database is locked", "database table is locked", "could not obtain lock", "lock timeout", "deadlock detected"}))
        return QStringLiteral("Bazu trenutno koristi neko drugi (zaključana je): podaci nisu upisani. Pokušajte ponovo za trenutak.");
    // Reached only when no phrase matched, so a message naming a full disk wins over a
    // lost-connection kind.
    switch (e.kind()) {
    case DbError::ConnectionLost:
        return QStringLiteral("Veza sa serverom baze je prekinuta: podaci nisu upisani. Proverite mrežu i server pa pokušajte ponovo.");
    case DbError::ConnectionFailed:
        return QStringLiteral("Baza nije dostupna. Proverite server, naziv baze i prava pristupa.");
    case DbError::Timeout:
        return QStringLiteral("Server baze nije odgovorio na vreme: podaci nisu upisani. Pokušajte ponovo.");
    default:
        return QString();
    }
}
