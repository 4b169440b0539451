/*
 * Checks an e-invoice in UBL XML and returns a list of problems, each prefixed with the rule it
 * breaks. parse turns the bytes into a tree of Node objects, and problems then runs checkStructure
 * over that tree against the table in aggregates. Next it checks the profile's codes and party
 * identifiers, then walks every element for currency and decimal rules, and last it recomputes the
 * sums from the lines and tax subtotals. Amounts go through amountOf, so a missing or unreadable
 * figure counts as zero and shows up as a sum that does not match.
 */
#pragma once
// An e-invoice read back as the receiving system reads it: the UBL 2.1 Invoice
// structure of the elements the Serbian profile uses (their order within each
// aggregate, which are required, which may repeat, namespaces, amounts with a
// currency and at most two decimals) and EN 16931's arithmetic rules. Each
// problem is reported with the rule it breaks, so a test can show that the
// check notices a document that breaks it.
#include "data/Decimal.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <vector>

namespace Ubl {

inline const QString InvoiceNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
inline const QString CacNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
inline const QString CbcNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");

// One element of the parsed document: its namespace, local name, own character data, attributes,
// and the child elements it owns in document order.
struct Node {
    QString ns, name, text;
    QHash<QString, QString> attributes;
    std::vector<std::unique_ptr<Node>> kids;

    // Returns the first child with this local name; the namespace is not compared, so a later
    // child of the same name is never returned here.
    const Node *child(const QString &n) const
    {
        for (const auto &k : kids)
            if (k->name == n)
                return k.get();
        return nullptr;
    }
    std::vector<const Node *> children(const QString &n) const
    {
        std::vector<const Node *> out;
        for (const auto &k : kids)
            if (k->name == n)
                out.push_back(k.get());
        return out;
    }
    // A descendant by a path of names ("LegalMonetaryTotal/PayableAmount"); null when absent.
    const Node *at(const QString &path) const
    {
        const Node *n = this;
        for (const QString &part : path.split(QLatin1Char('/'))) {
            // Once a step finds nothing, every later step stays null, so a path through an absent
            // aggregate gives null instead of failing.
            n = n ? n->child(part) : nullptr;
        }
        return n;
    }
    QString textAt(const QString &path) const
    {
        const Node *n = at(path);
        return n ? n->text : QString();
    }
};

// The parsed document; null with `error` set when it is not well-formed XML.
inline std::unique_ptr<Node> parse(const QByteArray &xml, QString *error = nullptr)
{
    QXmlStreamReader r(xml);
    std::unique_ptr<Node> root;
    // Holds the open elements from the root down to the current one; each new element becomes a
    // child of the top entry.
    std::vector<Node *> stack;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            auto n = std::make_unique<Node>();
            n->ns = r.namespaceUri().toString();
            n->name = r.name().toString();
            for (const QXmlStreamAttribute &a : r.attributes())
                n->attributes.insert(a.name().toString(), a.value().toString());
            Node *raw = n.get();
            if (stack.empty())
                root = std::move(n);
            else
                stack.back()->kids.push_back(std::move(n));
            stack.push_back(raw);
        } else if (r.isCharacters() && !stack.empty() && !r.isWhitespace()) {
            stack.back()->text += r.text().toString();
        } else if (r.isEndElement()) {
            // Pops the element that just closed, so character data after it goes back to its
            // parent.
            stack.pop_back();
        }
    }
    // On any reader error, the partly built tree is dropped and only the message is passed back.
    if (r.hasError()) {
        if (error)
            *error = r.errorString();
        return nullptr;
    }
    return root;
}

// The aggregates of UBL 2.1 the profile's invoices use, each with the children it
// may hold in the order the UBL schema fixes. A name ending in '*' may repeat,
// in '!' is required (UBL or EN 16931), '+' both.
inline const std::map<QString, QStringList> &aggregates()
{
    // Built once on first use and shared by every later check.
    static const std::map<QString, QStringList> a = {
        {QStringLiteral("Invoice"),
         QStringLiteral("UBLVersionID CustomizationID! ProfileID ID! IssueDate! DueDate InvoiceTypeCode! Note* TaxPointDate "
                        "DocumentCurrencyCode! TaxCurrencyCode BuyerReference InvoicePeriod! OrderReference BillingReference* "
                        "ContractDocumentReference AdditionalDocumentReference* AccountingSupplierParty! "
                        "AccountingCustomerParty! PayeeParty Delivery PaymentMeans* PaymentTerms AllowanceCharge* TaxTotal+ "
                        "LegalMonetaryTotal! InvoiceLine+")
             .split(QLatin1Char(' '))},
        {QStringLiteral("InvoicePeriod"), QStringLiteral("StartDate EndDate DescriptionCode").split(QLatin1Char(' '))},
        {QStringLiteral("AccountingSupplierParty"), {QStringLiteral("Party!")}},
        {QStringLiteral("AccountingCustomerParty"), {QStringLiteral("Party!")}},
        {QStringLiteral("Party"),
         QStringLiteral("EndpointID! PartyIdentification* PartyName PostalAddress! PartyTaxScheme* PartyLegalEntity! Contact")
             .split(QLatin1Char(' '))},
        {QStringLiteral("PartyIdentification"), {QStringLiteral("ID!")}},
        {QStringLiteral("PartyName"), {QStringLiteral("Name!")}},
        {QStringLiteral("PostalAddress"),
         QStringLiteral("StreetName AdditionalStreetName BuildingNumber CityName PostalZone CountrySubentity AddressLine Country!")
             .split(QLatin1Char(' '))},
        {QStringLiteral("Country"), {QStringLiteral("IdentificationCode!")}},
        {QStringLiteral("PartyTaxScheme"), {QStringLiteral("CompanyID!"), QStringLiteral("TaxScheme!")}},
        {QStringLiteral("TaxScheme"), {QStringLiteral("ID!")}},
        {QStringLiteral("PartyLegalEntity"), {QStringLiteral("RegistrationName!"), QStringLiteral("CompanyID")}},
        {QStringLiteral("Contact"), QStringLiteral("Name Telephone ElectronicMail").split(QLatin1Char(' '))},
        {QStringLiteral("Delivery"), {QStringLiteral("ActualDeliveryDate")}},
        {QStringLiteral("PaymentMeans"),
         QStringLiteral("PaymentMeansCode! PaymentDueDate PaymentID PayeeFinancialAccount").split(QLatin1Char(' '))},
        {QStringLiteral("PayeeFinancialAccount"), {QStringLiteral("ID!"), QStringLiteral("Name")}},
        {QStringLiteral("TaxTotal"), {QStringLiteral("TaxAmount!"), QStringLiteral("TaxSubtotal*")}},
        {QStringLiteral("TaxSubtotal"), QStringLiteral("TaxableAmount! TaxAmount! TaxCategory!").split(QLatin1Char(' '))},
        {QStringLiteral("TaxCategory"),
         QStringLiteral("ID! Percent TaxExemptionReasonCode TaxExemptionReason TaxScheme!").split(QLatin1Char(' '))},
        {QStringLiteral("ClassifiedTaxCategory"),
         QStringLiteral("ID! Percent TaxExemptionReasonCode TaxExemptionReason TaxScheme!").split(QLatin1Char(' '))},
        {QStringLiteral("LegalMonetaryTotal"),
         QStringLiteral("LineExtensionAmount! TaxExclusiveAmount! TaxInclusiveAmount! AllowanceTotalAmount ChargeTotalAmount "
                        "PrepaidAmount PayableRoundingAmount PayableAmount!")
             .split(QLatin1Char(' '))},
        {QStringLiteral("InvoiceLine"),
         QStringLiteral("ID! Note InvoicedQuantity! LineExtensionAmount! AllowanceCharge* Item! Price!").split(QLatin1Char(' '))},
        {QStringLiteral("Item"),
         QStringLiteral("Description Name! SellersItemIdentification StandardItemIdentification ClassifiedTaxCategory!")
             .split(QLatin1Char(' '))},
        {QStringLiteral("SellersItemIdentification"), {QStringLiteral("ID!")}},
        {QStringLiteral("Price"), {QStringLiteral("PriceAmount!"), QStringLiteral("BaseQuantity")}},
    };
    return a;
}

// Walks one element and all its descendants, appending a line to `out` for each structural fault
// found; `where` is the path used in those messages.
inline void checkStructure(const Node &n, const QString &where, QStringList &out)
{
    const auto &all = aggregates();
    const auto spec = all.find(n.name);
    // A name the table does not list is treated as a basic component: it must have no children and
    // must be in the cbc namespace.
    if (spec == all.end()) {
        if (!n.kids.empty())
            out << QStringLiteral("UBL: %1 is not an aggregate the profile uses").arg(where);
        if (n.ns != CbcNs)
            out << QStringLiteral("UBL: %1 is not in the cbc namespace").arg(where);
        return;
    }
    // Invoice is exempt here because problems already checked the root's namespace before calling
    // this function.
    if (n.name != QLatin1String("Invoice") && n.ns != CacNs)
        out << QStringLiteral("UBL: %1 is not in the cac namespace").arg(where);
    QStringList names;
    QHash<QString, QString> marks;
    // Strips the trailing marks from each table entry, so "TaxTotal+" becomes the name TaxTotal
    // with the mark "+".
    for (QString s : spec->second) {
        QString mark;
        while (s.endsWith(QLatin1Char('*')) || s.endsWith(QLatin1Char('!')) || s.endsWith(QLatin1Char('+'))) {
            mark += s.back();
            s.chop(1);
        }
        names << s;
        marks.insert(s, mark);
    }
    int last = -1;
    QHash<QString, int> count;
    for (const auto &k : n.kids) {
        // A child's position in the schema's sequence; a name the aggregate does not list is
        // reported and its subtree is not checked.
        const int pos = int(names.indexOf(k->name));
        if (pos < 0) {
            out << QStringLiteral("UBL: %1 may not hold %2").arg(where, k->name);
            continue;
        }
        // Example for Invoice: ID (position 3) followed by CustomizationID (position 1) is
        // reported as out of order. Keeping the highest position seen means one misplaced child is
        // reported once and does not flag everything after it.
        if (pos < last)
            out << QStringLiteral("UBL: %1/%2 out of order").arg(where, k->name);
        last = std::max(last, pos);
        ++count[k->name];
        checkStructure(*k, where + QLatin1Char('/') + k->name, out);
    }
    for (const QString &s : names) {
        const QString mark = marks.value(s);
        // A "+" mark counts as both required and repeatable.
        const bool required = mark.contains(QLatin1Char('!')) || mark.contains(QLatin1Char('+'));
        const bool repeats = mark.contains(QLatin1Char('*')) || mark.contains(QLatin1Char('+'));
        if (required && count.value(s) == 0)
            out << QStringLiteral("UBL: %1 lacks %2").arg(where, s);
        if (!repeats && count.value(s) > 1)
            out << QStringLiteral("UBL: %1 holds %2 more than once").arg(where, s);
    }
}

// A missing node or text Decimal cannot parse counts as zero. Every amount is rescaled to two
// places so that sums and comparisons line up.
inline Decimal amountOf(const Node *n)
{
    if (!n)
        return Decimal(0, 2);
    return Decimal::parse(n->text).value_or(Decimal(0, 2)).rescaled(2);
}

// Everything wrong with the document; empty when it is a valid invoice of the profile.
inline QStringList problems(const QByteArray &xml)
{
    QStringList out;
    QString error;
    const std::unique_ptr<Node> root = parse(xml, &error);
    // Only a document that parses is checked further; the reader's message is the only problem
    // returned.
    if (!root)
        return {QStringLiteral("XML: ") + error};
    // The rest of the checks assume a UBL Invoice root, so any other root stops the check here.
    if (root->name != QLatin1String("Invoice") || root->ns != InvoiceNs)
        return {QStringLiteral("UBL: the root is not a UBL 2.1 Invoice")};
    checkStructure(*root, QStringLiteral("Invoice"), out);

    // Codes and identifiers of the Serbian profile.
    if (root->textAt(QStringLiteral("CustomizationID"))
        != QLatin1String("urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.rs:srbdt:2021"))
        out << QStringLiteral("RS: customization identifier");
    // The text must be one of the four listed codes; an absent element reads as empty text and is
    // reported.
    if (!QStringList{QStringLiteral("380"), QStringLiteral("381"), QStringLiteral("383"), QStringLiteral("386")}
             .contains(root->textAt(QStringLiteral("InvoiceTypeCode"))))
        out << QStringLiteral("RS: invoice type code");
    if (!QStringList{QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("35"), QStringLiteral("432")}
             .contains(root->textAt(QStringLiteral("InvoicePeriod/DescriptionCode"))))
        out << QStringLiteral("RS: VAT point date code");
    const QString currency = root->textAt(QStringLiteral("DocumentCurrencyCode"));
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
    // Each of these dates is checked only when it is present, and its text must be exactly
    // four-digit year, two-digit month and two-digit day.
    for (const char *d : {"IssueDate", "DueDate", "Delivery/ActualDeliveryDate"}) {
        const Node *n = root->at(QLatin1String(d));
        if (n && !isoDate.match(n->text).hasMatch())
            out << QStringLiteral("UBL: %1 is not a date").arg(QLatin1String(d));
    }
    static const QRegularExpression pib(QStringLiteral("^(\\d{9}|\\d{13})$"));
    for (const char *role : {"AccountingSupplierParty", "AccountingCustomerParty"}) {
        const Node *party = root->at(QLatin1String(role) + QStringLiteral("/Party"));
        if (!party)
            continue;
        const Node *endpoint = party->child(QStringLiteral("EndpointID"));
        // An endpoint present on the party must carry schemeID 9948 and a number of exactly 9 or
        // 13 digits.
        if (endpoint && (endpoint->attributes.value(QStringLiteral("schemeID")) != QLatin1String("9948")
                         || !pib.match(endpoint->text).hasMatch()))
            out << QStringLiteral("RS: %1 endpoint is not a PIB under scheme 9948").arg(QLatin1String(role));
        // Each tax scheme's CompanyID must be "RS" followed by the endpoint's text, for example
        // RS101234567 for endpoint 101234567. Without an endpoint, only the bare "RS" matches.
        for (const Node *tax : party->children(QStringLiteral("PartyTaxScheme")))
            if (tax->textAt(QStringLiteral("CompanyID")) != QStringLiteral("RS") + (endpoint ? endpoint->text : QString()))
                out << QStringLiteral("RS: %1 VAT number is not RS and its PIB").arg(QLatin1String(role));
    }

    // Amounts: the document's currency, at most two decimals (BR-DEC).
    static const QRegularExpression twoPlaces(QStringLiteral("^-?\\d+(\\.\\d{1,2})?$"));
    // Depth-first walk over every element including the root, so the order of these reports
    // follows that walk and not the document order.
    std::vector<const Node *> stack{root.get()};
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        for (const auto &k : n->kids)
            stack.push_back(k.get());
        // Any element whose name ends in Amount is covered, for example TaxAmount, PayableAmount
        // and PriceAmount, and each must name the document's currency.
        if (n->name.endsWith(QLatin1String("Amount"))) {
            if (n->attributes.value(QStringLiteral("currencyID")) != currency)
                out << QStringLiteral("UBL: %1 without the document currency").arg(n->name);
            // PriceAmount only needs the currency, since the two-decimal limit is not applied to
            // it.
            if (n->name != QLatin1String("PriceAmount") && !twoPlaces.match(n->text).hasMatch())
                out << QStringLiteral("BR-DEC: %1 %2").arg(n->name, n->text);
        }
        // A quantity is reported when its unitCode is missing or empty, or when its text is not a
        // number Decimal can parse.
        if (n->name == QLatin1String("InvoicedQuantity")
            && (n->attributes.value(QStringLiteral("unitCode")).isEmpty() || !Decimal::parse(n->text)))
            out << QStringLiteral("BR-23: quantity without a unit");
    }

    // EN 16931 arithmetic.
    const Node *totals = root->child(QStringLiteral("LegalMonetaryTotal"));
    const Node *taxTotal = root->child(QStringLiteral("TaxTotal"));
    // Without these two aggregates the sums below cannot be checked; checkStructure has already
    // reported them as missing.
    if (!totals || !taxTotal)
        return out;
    // Reads a figure from LegalMonetaryTotal; optional totals that are absent, such as
    // AllowanceTotalAmount, count as zero in the formulas.
    const auto total = [&](const char *name) { return amountOf(totals->child(QLatin1String(name))); };
    Decimal lineSum(0, 2);
    using Key = std::pair<QString, Decimal>; // category, rate
    // Sum of line amounts per pair of category and rate, later compared with the tax subtotal for
    // the same pair.
    std::map<Key, Decimal> taxableByCategory;
    for (const Node *line : root->children(QStringLiteral("InvoiceLine"))) {
        const Decimal amount = amountOf(line->child(QStringLiteral("LineExtensionAmount")));
        lineSum = lineSum + amount;
        const Node *cat = line->at(QStringLiteral("Item/ClassifiedTaxCategory"));
        // A line without a tax category still counts toward lineSum, but it belongs to no category
        // total.
        if (!cat)
            continue;
        const QString id = cat->textAt(QStringLiteral("ID"));
        // A missing or unparseable Percent becomes -1. A standard-rated line then fails BR-S-05,
        // and a line of any other category fails its own -05 rule because -1 is not zero.
        const Decimal rate = Decimal::parse(cat->textAt(QStringLiteral("Percent"))).value_or(Decimal(-1, 0)).rescaled(2);
        if (id == QLatin1String("S") && rate <= Decimal(0, 0))
            out << QStringLiteral("BR-S-05: standard rated line %1 without a positive rate").arg(line->textAt(QStringLiteral("ID")));
        if (id != QLatin1String("S") && !rate.isZero())
            out << QStringLiteral("BR-%1-05: line %2 of category %1 with a rate").arg(id, line->textAt(QStringLiteral("ID")));
        Decimal &t = taxableByCategory[{id, rate}];
        t = t + amount;
    }
    // The sum of the lines must equal the stated line total exactly, to the cent.
    if (lineSum != total("LineExtensionAmount"))
        out << QStringLiteral("BR-CO-10: lines %1, total %2").arg(lineSum.toString(), total("LineExtensionAmount").toString());
    // Tax-exclusive amount = line total − allowances + charges, for example 1000.00 − 50.00 + 0 =
    // 950.00.
    if (total("TaxExclusiveAmount") != total("LineExtensionAmount") - total("AllowanceTotalAmount") + total("ChargeTotalAmount"))
        out << QStringLiteral("BR-CO-13: tax-exclusive amount");
    Decimal vat(0, 2);
    std::map<Key, int> seen;
    // Only the first TaxTotal found is read, both here and for the VAT total below.
    for (const Node *s : taxTotal->children(QStringLiteral("TaxSubtotal"))) {
        const Decimal taxable = amountOf(s->child(QStringLiteral("TaxableAmount")));
        const Decimal tax = amountOf(s->child(QStringLiteral("TaxAmount")));
        vat = vat + tax;
        const QString id = s->textAt(QStringLiteral("TaxCategory/ID"));
        const Decimal rate = Decimal::parse(s->textAt(QStringLiteral("TaxCategory/Percent"))).value_or(Decimal(-1, 0)).rescaled(2);
        const Key key{id, rate};
        // Each extra subtotal for the same category and rate adds its own report.
        if (++seen[key] > 1)
            out << QStringLiteral("BR-CO-17: two subtotals of %1 %2").arg(id, rate.toString());
        const auto lines = taxableByCategory.find(key);
        // The subtotal must match a line group with the same category and rate exactly. Both rates
        // were rescaled the same way, so "18" on a line and "18.00" on a subtotal give the same
        // key.
        if (lines == taxableByCategory.end() || lines->second != taxable)
            out << QStringLiteral("BR-%1-08: subtotal %2 %3 is not the sum of its lines").arg(id, rate.toString(), taxable.toString());
        const bool exemptText = !s->textAt(QStringLiteral("TaxCategory/TaxExemptionReason")).isEmpty()
                                || !s->textAt(QStringLiteral("TaxCategory/TaxExemptionReasonCode")).isEmpty();
        if (id == QLatin1String("S")) {
            // The VAT of a rate within one unit of its taxable amount at the rate, as
            // the rule's own check allows for rows rounded one by one.
            const Decimal expected = taxable.percent(rate, 2);
            // Example: a taxable amount of 1000.00 at 20 gives an expected 200.00. A tax of 200.40
            // differs by 0.40 and passes, while 201.00 differs by 1.00 and is reported.
            const Decimal diff = tax > expected ? tax - expected : expected - tax;
            if (diff >= Decimal(1, 0))
                out << QStringLiteral("BR-S-09: %1 %% of %2 is not %3").arg(rate.toString(), taxable.toString(), tax.toString());
            if (exemptText)
                out << QStringLiteral("BR-S-10: standard rate with an exemption reason");
        } else {
            if (!tax.isZero())
                out << QStringLiteral("BR-%1-09: VAT of an untaxed category").arg(id);
            // Category Z must have no exemption reason, and every other category that is not S
            // must give a text or a code.
            if (id == QLatin1String("Z") ? exemptText : !exemptText)
                out << QStringLiteral("BR-%1-10: exemption reason").arg(id);
        }
    }
    // Reports every line group (category and rate) that no tax subtotal covers.
    for (const auto &entry : taxableByCategory)
        if (!seen.count(entry.first))
            out << QStringLiteral("BR-%1-01: lines of %1 %2 without a subtotal").arg(entry.first.first, entry.first.second.toString());
    // The subtotals' tax amounts must add up to the TaxAmount of the first TaxTotal.
    if (vat != amountOf(taxTotal->child(QStringLiteral("TaxAmount"))))
        out << QStringLiteral("BR-CO-14: VAT total is not the sum of the subtotals");
    // Tax-inclusive amount = tax-exclusive amount + that total VAT.
    if (total("TaxInclusiveAmount") != total("TaxExclusiveAmount") + amountOf(taxTotal->child(QStringLiteral("TaxAmount"))))
        out << QStringLiteral("BR-CO-15: tax-inclusive amount");
    // Amount due = tax-inclusive amount − prepaid amount + rounding, with absent parts counting as
    // zero.
    if (total("PayableAmount") != total("TaxInclusiveAmount") - total("PrepaidAmount") + total("PayableRoundingAmount"))
        out << QStringLiteral("BR-CO-16: amount due");
    // A positive amount due needs either a DueDate or a PaymentTerms element at the root.
    if (total("PayableAmount") > Decimal(0, 0) && !root->child(QStringLiteral("DueDate"))
        && !root->child(QStringLiteral("PaymentTerms")))
        out << QStringLiteral("BR-CO-25: an amount due without a due date");
    return out;
}

} // namespace Ubl
