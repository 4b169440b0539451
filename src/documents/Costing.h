#pragma once
#include "data/Decimal.h"

#include <optional>

// The purchase costing of one lot, per unit, in exact decimals of two places:
// invoice price less rebate is the net price N, plus dependent costs the
// purchase price P, plus margin the selling price. Rebate, costs and margin are
// each kept as an amount and shown beside it as a percentage (of the invoice
// price, of N and of P); whichever the user enters, the other follows. The
// margin amount is what survives a change of cost: the selling price moves.
//
// leave() runs what leaving one edit of the item dialog does, step by step in
// its order, so the row always holds N = FaktCena - Rabat, P = N + ZavTros and
// ProdCena = P + Marza.
class KalkCosting {
public:
    Decimal kolicina, devCena, faktCena, rabat, zavTros, marza, prodCena;
    // The three percentage edits, as they show.
    Decimal rabatProc, zavTrosProc, marzaProc;

    enum class Edit { Kolicina, DevCena, FaktCena, RabatProc, Rabat, ZavTrosProc, ZavTros, MarzaProc, Marza, ProdCena };
    // `rate`: the exchange rate of the header's currency on the invoice date, for
    // the foreign price (no rate leaves the invoice price as it is).
    void leave(Edit edit, const std::optional<Decimal> &rate = std::nullopt);

    Decimal netoCena() const;      // N
    Decimal nabavnaCena() const;   // P
    Decimal netoVrednost() const;  // quantity x N
    Decimal nabVrednost() const;   // quantity x P

    // The steps leave() is made of.
    void costPercentage();   // zavTrosProc = ZavTros as a percentage of N
    void priceFromMargin();  // marzaProc = Marza as a percentage of P; ProdCena = P + Marza
    void marginFromPrice();  // Marza = ProdCena - P; marzaProc as above

    // p percent of a; b as a percentage of a (0 when a is 0); both to two places.
    static Decimal percentOf(const Decimal &a, const Decimal &p);
    static Decimal percentage(const Decimal &b, const Decimal &a);
    // Money as stored: two places, half away from zero.
    static Decimal money(const Decimal &v);
};

// An invoice item's price: the lot's purchase price raised by pct percent, to the cent.
Decimal priceFromMarkup(const Decimal &purchase, const Decimal &pct);
