#pragma once
#include "Decimal.h"

#include <QString>
#include <map>
#include <optional>

// The figures of an invoice, by one rule that every place reads: the item
// dialog in C++ below, the lists, the print and the reports through the SQL
// expressions of InvoiceSql, which give the same cents on both engines.
//
// An item's value V is Cena x Kolicina, exact. Its base (Osnovica) is V less
// its rebate (Rabat, an amount) less its second rebate (HRabat percent of V),
// rounded to the cent. Its VAT is the base x ProcPDV / 100 (the rate of its
// tariff on the invoice date, taken when the item was entered), to the cent,
// and its total the base plus the VAT. An invoice's base, VAT and total are the
// sums of its items' rounded figures, and the VAT line of a rate the sum of the
// VAT of that rate's items. Rounding is half away from zero throughout.
struct InvoiceItem {
    Decimal cena, kolicina, rabat, hRabat, procPDV;

    Decimal value() const;                                 // V, exact
    Decimal percentOfValue(const Decimal &pct) const;      // pct percent of V, to the cent
    Decimal secondRebate() const;                          // HRabat percent of V, to the cent
    Decimal shareOfValue(const Decimal &amount) const;     // amount as a percentage of V, two places
    Decimal base() const;
    Decimal vat() const;
    Decimal total() const;
    // An amount of the item per unit, to the cent; none for a zero quantity.
    std::optional<Decimal> perUnit(const Decimal &amount) const;
};

struct InvoiceTotals {
    Decimal base{0, 2}, vat{0, 2}, total{0, 2};
    std::map<Decimal, Decimal> vatByRate; // ProcPDV -> the VAT of its items

    void add(const InvoiceItem &item);
};

// The same rule as SQL expressions over a row of _FaktStav named `s` (an alias),
// for both engines; each gives a value the caller declares a two-place decimal.
namespace InvoiceSql {
QString value(const QString &s);
QString secondRebate(const QString &s); // unrounded, as the lists show it
QString base(const QString &s);
QString vat(const QString &s);
QString total(const QString &s);
// `amount` (an expression) per unit of the item, rounded to `places`; no value
// for a zero quantity.
QString perUnit(const QString &amount, const QString &s, int places = 2);
// The net price per unit: the base before it is rounded, over the quantity, to
// the cent; no value for a zero quantity.
QString netPrice(const QString &s);
// The purchase price of a lot, a row of _KalkulStav named `ks`:
// FaktCena - Rabat + ZavTros.
QString purchasePrice(const QString &ks);
// The rate a row of _ValutaDatum named `v` gives: its Iznos, or its NBS where
// the user typed none (the shape the rate download writes).
QString rate(const QString &v);
// The exchange rate of a currency on a date (both expressions): that of the
// newest row of _ValutaDatum up to the date that has one; no value when none has.
QString rateOn(const QString &currency, const QString &date);
} // namespace InvoiceSql
