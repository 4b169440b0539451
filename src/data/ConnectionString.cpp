/*
 * Converts between the program's "Key=Value;Key=Value" text and an ordered list of key/value
 * pairs. Keys are matched without regard to case, and each key is kept in the position where it
 * first appeared.
 */
#include "ConnectionString.h"

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString cs;
    // Empty segments are dropped, so "a=1;;b=2" and a trailing ';' both give two pairs.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        // A segment with no '=' still records its trimmed key, with an empty value.
        if (eq < 0) {
            const QString k = p.trimmed();
            if (!k.isEmpty())
                cs.set(k, QString());
            continue;
        }
        // Only the key is trimmed, and the split is at the first '=': "Data Source = x=y" gives
        // key "Data Source" and value " x=y".
        cs.set(p.left(eq).trimmed(), p.mid(eq + 1));
    }
    return cs;
}

QString ConnectionString::toString() const
{
    QStringList out;
    for (const auto &kv : m_items)
        out << kv.first + QLatin1Char('=') + kv.second;
    return out.join(QLatin1Char(';'));
}

QString ConnectionString::value(const QString &key) const
{
    for (const auto &kv : m_items)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    return QString();
}

bool ConnectionString::has(const QString &key) const
{
    for (const auto &kv : m_items)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ConnectionString::set(const QString &key, const QString &value)
{
    // A repeated key overwrites the value in place, so the first spelling and position are kept.
    for (auto &kv : m_items)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
            kv.second = value;
            return;
        }
    m_items.append({key, value});
}

void ConnectionString::remove(const QString &key)
{
    m_items.removeIf([&](const QPair<QString, QString> &kv) {
        return kv.first.compare(key, Qt::CaseInsensitive) == 0;
    });
}

bool ConnectionString::integratedSecurity() const
{
    const QString v = value(QStringLiteral("Integrated Security")).trimmed();
    // Any non-blank value other than "false" or "no" counts as on, e.g. "SSPI" or "true".
    return !v.isEmpty() && v.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
           && v.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
}

bool ConnectionString::isSqlite() const
{
    return provider().compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0;
}

void ConnectionString::splitHostPort(const QString &dataSource, QString *host, int *port)
{
    const QString ds = dataSource.trimmed();
    *port = -1;
    *host = ds;
    // The last ':' is used, so "/socket/dir:5433" gives host "/socket/dir" and port 5433.
    const int colon = ds.lastIndexOf(QLatin1Char(':'));
    // A leading ':' (colon at 0) is not treated as a port separator.
    if (colon > 0) {
        bool ok = false;
        const int p = ds.mid(colon + 1).toInt(&ok);
        // A non-numeric suffix such as "host:abc" or "host:" leaves the whole text as the host and
        // the port as -1.
        if (ok) {
            *port = p;
            *host = ds.left(colon);
        }
    }
}
