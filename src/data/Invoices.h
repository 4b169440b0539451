#pragma once
#include "Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

class Connection;

// Look-ups of the invoice screens, on SharedConnection with every value bound.
namespace Invoices {
// Whether an invoice other than (oznaka, broj) carries the internal document mark,
// over every business line and document type; null oznaka and broj: any invoice.
bool markExists(const QString &intDok, const QVariant &oznaka, const QVariant &broj);

// A lot's stock as it stands now (what it received less what every invoice item
// takes), read on `c` inside the transaction that posts an item from it. The
// lot is locked first (its row on PostgreSQL; SQLite's transaction holds the
// write lock already), so desktops taking from one lot at once read it in turn,
// each after the other's item. Null when the lot is gone.
QVariant lotStockForPosting(Connection &c, const QVariant &oznaka, const QVariant &broj, const QVariant &rbr);

// A partner's first contact person (by Rbr), empty when the partner has none.
struct Contact {
    QString person;
    QString department;
};
Contact firstContact(const QVariant &partner);

// Where an invoice stands: its mark and buyer, its total with VAT by the invoice
// rule, what has been paid and what is still owed.
struct Standing {
    bool found = false;
    QString intDok, partner;
    Decimal total{0, 2}, paid{0, 2}, owed{0, 2};
};
Standing standing(int oznaka, int broj);

// The invoice dates, within the month bounds (null: none), on which the invoice
// item list in `currency` would have no rate to divide by; empty when every
// date has one.
QList<QDate> datesWithoutRate(const QString &currency, const QVariant &odMeseca, const QVariant &doMeseca);
// What a report says instead of showing amounts it cannot convert: the currency
// and its dates without a rate (the first ten, and how many more).
QString missingRateText(const QString &currency, const QList<QDate> &dates);
} // namespace Invoices
