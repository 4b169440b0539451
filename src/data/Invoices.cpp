#include "Invoices.h"

#include "Connection.h"
#include "DbError.h"
#include "RowStore.h"
#include "data/Global.h"

namespace {
Connection &shared()
{
    if (!SharedConnection || !SharedConnection->isOpen())
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"));
    return *SharedConnection;
}
} // namespace

bool Invoices::markExists(const QString &intDok, const QVariant &oznaka, const QVariant &broj)
{
    const bool other = !oznaka.isNull() && !broj.isNull();
    QVariantMap params{{QStringLiteral("m"), intDok}};
    QString sql = QStringLiteral("SELECT 1 FROM _Fakt WHERE IntDok = :m");
    if (other) {
        sql += QStringLiteral(" AND NOT (Oznaka = CAST(:o AS INTEGER) AND Broj = CAST(:b AS INTEGER))");
        params.insert(QStringLiteral("o"), oznaka);
        params.insert(QStringLiteral("b"), broj);
    }
    RowStore rs;
    shared().exec(sql + QStringLiteral(" LIMIT 1"), params, &rs);
    return rs.rowCount() > 0;
}

Invoices::Contact Invoices::firstContact(const QVariant &partner)
{
    RowStore rs;
    shared().exec(QStringLiteral("SELECT KontaktOsoba, Odeljenje FROM _PartnerKontakt WHERE Partner = CAST(:p AS INTEGER) "
                                 "ORDER BY LENGTH(TRIM(RBr)), RBr LIMIT 1"),
                  {{QStringLiteral("p"), partner}}, &rs);
    Contact c;
    if (rs.rowCount() > 0) {
        c.person = rs.value(0, 0).toString().trimmed();
        c.department = rs.value(0, 1).toString().trimmed();
    }
    return c;
}
