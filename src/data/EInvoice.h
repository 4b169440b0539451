#pragma once
#include "Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

class Connection;

// An invoice as the state's e-invoice system takes it: a UBL 2.1 Invoice in
// the Serbian profile of EN 16931. The document is read from the same rows
// the printed invoice is made of (the print procedures and the company row),
// so each of its amounts is one the print shows: a line's amount is the
// printed row amount, its VAT the printed row VAT, the totals their sums.
namespace EInvoice {

inline constexpr const char *CustomizationId = "urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.rs:srbdt:2021";
inline constexpr const char *Currency = "RSD";

struct Party {
    QString name, pib, mb;          // PIB: the endpoint and VAT number; MB: the registration number
    QString street, city, postalCode;
    QString country = QStringLiteral("RS");
    QString jbkjs, email;           // a public-sector buyer's number; a contact address
    QString account;                // the seller's bank account, paid into
};

struct Line {
    int rbr = 0;
    QString name, sellerCode;       // the article's name and inventory number
    QString unit;                   // the article's unit as typed (kom, kg ...)
    Decimal quantity{0, 2};
    Decimal netPrice{0, 2};         // the printed net price per unit
    Decimal amount{0, 2};           // the printed row amount: the base after both rebates
    Decimal vat{0, 2};              // the printed VAT of the row
    Decimal rate{0, 2};             // VAT percent
    QString tariff;                 // the tariff's name: category and exemption for a zero rate
};

struct Document {
    QString number;                 // the internal document mark the print's title carries
    QDate issueDate, dueDate;
    bool advance = false;           // an advance invoice (386), else a commercial one (380)
    QString note;
    Party seller, buyer;
    std::vector<Line> lines;
};

// The VAT category of a line and, for one that is not taxed, why.
struct TaxCategory {
    QString id;                     // S, E, Z, O, AE, R, SS, OE, N
    QString exemptionCode;          // PDV-RS-... when the tariff's name carries one
    QString exemptionText;
    bool operator<(const TaxCategory &o) const { return id < o.id; }
};
// S for a positive rate; for 0 % the category a tariff's name carries as a
// word of its own (E when it names none) and the exemption code it carries.
TaxCategory categoryOf(const Decimal &rate, const QString &tariff);

// The UN/ECE code of a unit as users type it; empty for one it does not know.
QString unitCode(const QString &unit);

struct Subtotal {
    TaxCategory category;
    Decimal rate{0, 2}, taxable{0, 2}, vat{0, 2};
};
struct Totals {
    Decimal lines{0, 2}, vat{0, 2}, withVat{0, 2};
    std::vector<Subtotal> subtotals; // by rate, highest first, as the print lists them
};
Totals totalsOf(const Document &d);

// What the profile requires that the document lacks, in words for the user
// ("PIB kupca", "jedinica mere stavke 2 (pak)"); empty when nothing is missing.
QStringList missing(const Document &d);

// The XML text (UTF-8). Call only for a document that misses nothing.
QByteArray toXml(const Document &d);

class Error : public std::runtime_error {
public:
    enum Kind { NotFound, MissingData };
    Error(Kind kind, const QString &message, const QStringList &missing = {});
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QStringList missingData() const { return m_missing; }

private:
    Kind m_kind;
    QString m_message;
    QStringList m_missing;
};

// The invoice (oznaka, broj) as printed, with the company and the buyer.
// Throws Error: NotFound when there is no such invoice.
Document read(Connection &c, int oznaka, int broj);
// read() and toXml(); throws Error: MissingData naming what is missing.
QByteArray xmlFor(Connection &c, int oznaka, int broj);

} // namespace EInvoice
