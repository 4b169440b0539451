/*
 * Computes the invoice rule twice: in C++ on Decimal values for one item and for running sums, and
 * as SQL text that builds the same figures from the columns of an aliased row. In both, the base
 * is rounded once, after both rebates are taken from the exact value, and VAT and total build on
 * that rounded base. The SQL base and net price share one unrounded expression, exactBase.
 */
#include "InvoiceRule.h"

namespace {

Decimal cents(const Decimal &v)
{
    return v.rescaled(2);
}

// p percent of v with every place it has: nothing is rounded yet.
Decimal exactPercent(const Decimal &v, const Decimal &p)
{
    // The scale v.scale() + p.scale() + 2 holds every digit of v × p / 100. For example, V 30.00
    // (2 places) at 5.00 percent needs at most 6 places, giving 1.500000 with nothing lost.
    return v.percent(p, v.scale() + p.scale() + 2);
}

} // namespace

Decimal InvoiceItem::value() const
{
    return cena * kolicina;
}

Decimal InvoiceItem::percentOfValue(const Decimal &pct) const
{
    return value().percent(pct, 2);
}

Decimal InvoiceItem::secondRebate() const
{
    return percentOfValue(hRabat);
}

Decimal InvoiceItem::shareOfValue(const Decimal &amount) const
{
    return amount.percentageOf(value(), 2);
}

Decimal InvoiceItem::base() const
{
    const Decimal v = value();
    // Worked example: Cena 10, Kolicina 3, Rabat 1.00 and HRabat 5 give V 30 and an unrounded
    // second rebate of 1.5, so the base is 27.50. At ProcPDV 20 the VAT is 5.50 and the total
    // 33.00.
    return cents(v - rabat - exactPercent(v, hRabat));
}

Decimal InvoiceItem::vat() const
{
    return base().percent(procPDV, 2);
}

Decimal InvoiceItem::total() const
{
    return base() + vat();
}

std::optional<Decimal> InvoiceItem::perUnit(const Decimal &amount) const
{
    return amount.dividedBy(kolicina, 2);
}

void InvoiceTotals::add(const InvoiceItem &item)
{
    const Decimal b = item.base(), v = item.vat();
    base = base + b;
    vat = vat + v;
    total = total + b + v;
    // Rescaling the key gives every rate the same two places, so one tariff written as 20 or 20.00
    // keeps one line. A rate seen for the first time starts from a default-constructed Decimal.
    Decimal &line = vatByRate[item.procPDV.rescaled(2)];
    line = line + v;
}

// The engines: divide() is real division with no value for a zero divisor,
// round_money() rounds half away from zero (two places unless told), both
// defined alike for SQLite and PostgreSQL.
QString InvoiceSql::value(const QString &s)
{
    return QStringLiteral("(%1.Cena * %1.Kolicina)").arg(s);
}

QString InvoiceSql::secondRebate(const QString &s)
{
    return QStringLiteral("divide(%1.Cena * %1.Kolicina * %1.HRabat, 100)").arg(s);
}

namespace {
// V less both rebates, before rounding.
QString exactBase(const QString &s)
{
    return QStringLiteral("(%1.Cena * %1.Kolicina - %1.Rabat - %2)").arg(s, InvoiceSql::secondRebate(s));
}
} // namespace

QString InvoiceSql::base(const QString &s)
{
    // exactBase already yields a parenthesized expression, so appending it directly forms the
    // argument list of round_money.
    return QStringLiteral("round_money%1").arg(exactBase(s));
}

QString InvoiceSql::vat(const QString &s)
{
    return QStringLiteral("round_money(divide(%1 * COALESCE(%2.ProcPDV, 0), 100))").arg(base(s), s);
}

QString InvoiceSql::total(const QString &s)
{
    return QStringLiteral("round_money(%1 + %2)").arg(base(s), vat(s));
}

QString InvoiceSql::perUnit(const QString &amount, const QString &s, int places)
{
    return QStringLiteral("round_money(divide(%1, %2.Kolicina), %3)").arg(amount, s).arg(places);
}

QString InvoiceSql::netPrice(const QString &s)
{
    return perUnit(exactBase(s), s);
}

QString InvoiceSql::purchasePrice(const QString &ks)
{
    return QStringLiteral("(%1.FaktCena - %1.Rabat + %1.ZavTros)").arg(ks);
}

QString InvoiceSql::rate(const QString &v)
{
    return QStringLiteral("COALESCE(%1.Iznos, %1.NBS)").arg(v);
}

QString InvoiceSql::rateOn(const QString &currency, const QString &date)
{
    const QString r = rate(QStringLiteral("vkd"));
    return QStringLiteral("(SELECT %1 FROM _ValutaDatum vkd WHERE vkd.SifDev = %2 AND vkd.VaziOd <= %3 "
                          "AND %1 IS NOT NULL ORDER BY vkd.VaziOd DESC LIMIT 1)")
        .arg(r, currency, date);
}
