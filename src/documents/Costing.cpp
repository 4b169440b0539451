#include "Costing.h"

#include <algorithm>

Decimal KalkCosting::money(const Decimal &v)
{
    return v.rescaled(2);
}

Decimal KalkCosting::percentOf(const Decimal &a, const Decimal &p)
{
    // a x p is exact; dividing by 100 is two more places.
    const Decimal product = a * p;
    return Decimal(product.units(), product.scale() + 2).rescaled(2);
}

Decimal KalkCosting::percentage(const Decimal &b, const Decimal &a)
{
    const Decimal num = money(b), den = money(a);
    if (den.isZero())
        return Decimal::fromInt(0, 2);
    // b / a x 100 to two places: units(b) x 10^4 / units(a), half away from zero.
    const __int128 n = static_cast<__int128>(num.units()) * 10000;
    const __int128 d = den.units();
    __int128 q = n / d;
    const __int128 r = n % d;
    const bool negative = (n < 0) != (d < 0);
    const __int128 absR = r < 0 ? -r : r, absD = d < 0 ? -d : d;
    if (absR * 2 >= absD)
        q += negative ? -1 : 1;
    return Decimal(static_cast<qint64>(q), 2);
}

Decimal KalkCosting::netoCena() const
{
    return money(faktCena - rabat);
}

Decimal KalkCosting::nabavnaCena() const
{
    return money(faktCena - rabat + zavTros);
}

Decimal KalkCosting::netoVrednost() const
{
    return money(kolicina * netoCena());
}

Decimal KalkCosting::nabVrednost() const
{
    return money(kolicina * nabavnaCena());
}

void KalkCosting::costPercentage()
{
    zavTrosProc = percentage(zavTros, netoCena());
}

void KalkCosting::priceFromMargin()
{
    marzaProc = percentage(marza, nabavnaCena());
    prodCena = money(nabavnaCena() + marza);
}

void KalkCosting::marginFromPrice()
{
    marza = money(prodCena - nabavnaCena());
    marzaProc = percentage(marza, nabavnaCena());
}

void KalkCosting::leave(Edit edit, const std::optional<Decimal> &rate)
{
    // The labels' steps (net and purchase values) only read; the dialog shows
    // them after these.
    switch (edit) {
    case Edit::DevCena:
        // The rate as returned, whatever unit it is quoted for.
        if (rate)
            faktCena = money(devCena * *rate);
        costPercentage();
        priceFromMargin();
        break;
    case Edit::Kolicina:
    case Edit::FaktCena:
        costPercentage();
        priceFromMargin();
        break;
    case Edit::RabatProc:
        rabat = percentOf(faktCena, rabatProc);
        costPercentage();
        priceFromMargin();
        break;
    case Edit::Rabat:
        rabatProc = percentage(rabat, faktCena);
        costPercentage();
        priceFromMargin();
        break;
    case Edit::ZavTrosProc:
        zavTros = percentOf(netoCena(), zavTrosProc);
        priceFromMargin();
        break;
    case Edit::ZavTros:
        costPercentage();
        priceFromMargin();
        break;
    case Edit::MarzaProc:
        marza = percentOf(nabavnaCena(), marzaProc);
        priceFromMargin();
        break;
    case Edit::Marza:
        priceFromMargin();
        break;
    case Edit::ProdCena:
        marginFromPrice();
        break;
    }
}

Decimal readAmount(const QString &text)
{
    const auto d = Decimal::parseUser(text.trimmed(), 2);
    return d ? d->rescaled(2) : Decimal::fromInt(0, 2);
}

namespace {

// p percent of a, exactly.
Decimal exactPercentOf(const Decimal &a, const Decimal &p)
{
    const Decimal product = a * p;
    return Decimal(product.units(), product.scale() + 2);
}

} // namespace

Decimal FaktFigures::itemValue() const
{
    return cena * kolicina;
}

Decimal FaktFigures::rebateFromPercent(const Decimal &pct) const
{
    return KalkCosting::money(exactPercentOf(itemValue(), pct));
}

Decimal FaktFigures::secondRebate() const
{
    return rebateFromPercent(hRabat);
}

Decimal FaktFigures::base() const
{
    return itemValue() - rabat - secondRebate();
}

Decimal FaktFigures::vat() const
{
    return KalkCosting::money(exactPercentOf(base(), procPDV));
}

Decimal FaktFigures::shareOfItemValue(const Decimal &amount) const
{
    // Both on one scale (exact), then amount / V x 100 to two places.
    const Decimal v = itemValue();
    const int scale = std::max(v.scale(), amount.scale());
    const __int128 d = v.rescaled(scale).units();
    if (d == 0)
        return Decimal::fromInt(0, 2);
    const __int128 n = static_cast<__int128>(amount.rescaled(scale).units()) * 10000;
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 absR = r < 0 ? -r : r, absD = d < 0 ? -d : d;
    if (absR * 2 >= absD)
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return Decimal(static_cast<qint64>(q), 2);
}

Decimal FaktFigures::priceFromMarkup(const Decimal &purchase, const Decimal &pct)
{
    return KalkCosting::money(purchase + exactPercentOf(purchase, pct));
}
