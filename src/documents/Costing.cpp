/*
 * Computes the per-unit purchase costing of one lot on Decimals rounded to two places. The three
 * static helpers do all the rounding. The getters derive N and P from the stored amounts, and
 * leave() dispatches on which edit was left to recompute the dependent amounts and percentages.
 * priceFromMarkup prices an invoice item from a lot's purchase price and a markup percentage.
 */
#include "Costing.h"

Decimal KalkCosting::money(const Decimal &v)
{
    return v.rescaled(2);
}

Decimal KalkCosting::percentOf(const Decimal &a, const Decimal &p)
{
    return a.percent(p, 2);
}

Decimal KalkCosting::percentage(const Decimal &b, const Decimal &a)
{
    // Both operands are rounded to money first, so the percentage is taken between the stored
    // two-place amounts.
    return money(b).percentageOf(money(a), 2);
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

// Example: faktCena 100.00 and rabatProc 10 give rabat 10.00 and N 90.00. With zavTros 9.00,
// zavTrosProc is 10.00. With marza 19.80, P is 99.00, marzaProc is 20.00 and prodCena is 118.80.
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
        // Costs are taken as a percentage of N, so this must follow any rebate change in the same
        // pass.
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
        // Every branch except ProdCena ends in priceFromMargin, so the margin amount is kept and
        // the selling price moves.
        priceFromMargin();
        break;
    case Edit::ProdCena:
        // An entered selling price is the only path that changes the margin amount itself.
        marginFromPrice();
        break;
    }
}

// Example: purchase 12.34 with pct 15 gives a raise of 1.8510 at 2+0+2 places, a total of 14.1910,
// and a price of 14.19.
Decimal priceFromMarkup(const Decimal &purchase, const Decimal &pct)
{
    // The raise is exact at the operands' places plus two; the price is rounded once.
    return KalkCosting::money(purchase + purchase.percent(pct, purchase.scale() + pct.scale() + 2));
}
