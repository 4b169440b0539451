#pragma once
#include <QString>
#include <QVariant>

// Look-ups of the invoice screens, on SharedConnection with every value bound.
namespace Invoices {
// Whether an invoice other than (oznaka, broj) carries the internal document mark,
// over every business line and document type; null oznaka and broj: any invoice.
bool markExists(const QString &intDok, const QVariant &oznaka, const QVariant &broj);

// A partner's first contact person (by Rbr), empty when the partner has none.
struct Contact {
    QString person;
    QString department;
};
Contact firstContact(const QVariant &partner);
} // namespace Invoices
