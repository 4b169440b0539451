/*
 * Answers the invoice screens' database questions with every value bound. Every function except
 * lotStockForPosting and missingRateText runs on the shared connection through shared(), which
 * throws when that connection is absent or closed. Integer keys are compared through CAST(... AS
 * INTEGER) so bound values match alike on both engines. Money columns are declared as two-place
 * decimals through a type map handed to exec, and most results are read from a RowStore.
 */
#include "Invoices.h"

#include "Connection.h"
#include "DbError.h"
#include "Format.h"
#include "InvoiceRule.h"
#include "Procedures.h"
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
    // Both parts are needed to name the invoice itself; with either one null, no invoice is
    // excluded and any invoice with the mark counts.
    const bool other = !oznaka.isNull() && !broj.isNull();
    QVariantMap params{{QStringLiteral("m"), intDok}};
    QString sql = QStringLiteral("SELECT 1 FROM _Fakt WHERE IntDok = :m");
    if (other) {
        // Leaving out the invoice being edited means saving it again under its own mark is not
        // reported as a clash.
        sql += QStringLiteral(" AND NOT (Oznaka = CAST(:o AS INTEGER) AND Broj = CAST(:b AS INTEGER))");
        params.insert(QStringLiteral("o"), oznaka);
        params.insert(QStringLiteral("b"), broj);
    }
    RowStore rs;
    shared().exec(sql + QStringLiteral(" LIMIT 1"), params, &rs);
    return rs.rowCount() > 0;
}

QVariant Invoices::lotStockForPosting(Connection &c, const QVariant &oznaka, const QVariant &broj, const QVariant &rbr)
{
    const QVariantMap params{{QStringLiteral("o"), oznaka}, {QStringLiteral("b"), broj}, {QStringLiteral("r"), rbr}};
    const QString lot = QStringLiteral(" WHERE ks.Oznaka = CAST(:o AS INTEGER) AND ks.Broj = CAST(:b AS INTEGER) "
                                       "AND ks.Rbr = CAST(:r AS INTEGER)");
    // The row lock is taken before the stock is read, so a second posting from the same lot waits
    // and then sees the first one's item.
    if (c.engine() == Engine::PostgreSQL)
        c.exec(QStringLiteral("SELECT 1 FROM _KalkulStav ks") + lot + QStringLiteral(" FOR UPDATE"), params);
    TypeInfo money;
    money.type = FieldType::Decimal;
    money.size = 18;
    money.scale = 2;
    const QHash<QString, TypeInfo> types{{QStringLiteral("Stanje"), money}};
    RowStore rs;
    // Example: a lot of 10 with items taking 3 and 4 reads 3. COALESCE makes a lot with no items
    // read its whole quantity.
    c.exec(QStringLiteral("SELECT ks.Kolicina - COALESCE((SELECT SUM(fs.Kolicina) FROM _FaktStav fs WHERE fs.KalkOznaka = ks.Oznaka "
                          "AND fs.KalkBroj = ks.Broj AND fs.KalkRbr = ks.Rbr), 0) AS Stanje FROM _KalkulStav ks")
               + lot,
           params, &rs, &types);
    return rs.rowCount() > 0 ? rs.value(0, 0) : QVariant();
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

QList<QDate> Invoices::datesWithoutRate(const QString &currency, const QVariant &odMeseca, const QVariant &doMeseca)
{
    // The procedure returns one row per date in DatFakture, and the list keeps the order the
    // procedure returns them in.
    StoredProc p(QStringLiteral("spDaniBezKursa"));
    p.setConnection(&shared());
    p.setProcedureName(QStringLiteral("DaniBezKursa"));
    p.setParameter(QStringLiteral("@SifDev"), currency);
    p.setParameter(QStringLiteral("@OdMeseca"), odMeseca);
    p.setParameter(QStringLiteral("@DoMeseca"), doMeseca);
    p.open();
    QList<QDate> dates;
    for (p.first(); !p.eof(); p.next())
        dates << p.fieldByName(QStringLiteral("DatFakture")).asDate();
    return dates;
}

QString Invoices::missingRateText(const QString &currency, const QList<QDate> &dates)
{
    constexpr int shown = 10;
    QStringList days;
    // At most ten dates are listed; thirteen dates give ten listed plus ' i još 3 dana'.
    for (int i = 0; i < dates.size() && i < shown; ++i)
        days << Format::date(dates.at(i));
    QString text = QStringLiteral("Za valutu %1 nema kursa na dan fakture: %2").arg(currency.trimmed().toUpper(), days.join(QStringLiteral(", ")));
    if (dates.size() > shown)
        text += QStringLiteral(" i još %1 dana").arg(dates.size() - shown);
    return text + QStringLiteral(".\nUnesite kurs u katalogu valuta.");
}

Invoices::Standing Invoices::standing(int oznaka, int broj)
{
    TypeInfo money;
    money.type = FieldType::Decimal;
    money.size = 18;
    money.scale = 2;
    const QHash<QString, TypeInfo> types{{QStringLiteral("Ukupno"), money}, {QStringLiteral("Uplaceno"), money}};
    RowStore rs;
    // Ukupno sums each item's rounded total by the invoice rule. The LEFT JOIN keeps an invoice
    // whose partner row is missing, which then reads with an empty partner name.
    shared().exec(QStringLiteral("SELECT f.IntDok, p.Naziv, "
                                 "COALESCE((SELECT SUM(%1) FROM _FaktStav s WHERE s.Oznaka = f.Oznaka AND s.Broj = f.Broj), 0) AS Ukupno, "
                                 "COALESCE((SELECT SUM(u.Iznos) FROM _FaktUplate u WHERE u.Oznaka = f.Oznaka AND u.Broj = f.Broj), 0) "
                                 "AS Uplaceno "
                                 "FROM _Fakt f LEFT JOIN _Partner p ON p.Sifra = f.Partner "
                                 "WHERE f.Oznaka = CAST(:o AS INTEGER) AND f.Broj = CAST(:b AS INTEGER)")
                      .arg(InvoiceSql::total(QStringLiteral("s"))),
                  {{QStringLiteral("o"), oznaka}, {QStringLiteral("b"), broj}}, &rs, &types);
    Standing st;
    // An unknown invoice gives found set to false and zero amounts.
    if (rs.rowCount() == 0)
        return st;
    st.found = true;
    st.intDok = rs.value(0, 0).toString().trimmed();
    st.partner = rs.value(0, 1).toString().trimmed();
    st.total = rs.decimal(0, 2);
    st.paid = rs.decimal(0, 3);
    // Owed turns negative when more has been paid than the total.
    st.owed = st.total - st.paid;
    return st;
}
