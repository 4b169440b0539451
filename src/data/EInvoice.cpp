/*
 * Turns a stored invoice into a UBL Invoice XML. read() builds a Document from the invoice header
 * in _Fakt, the print procedures sp_StampaFakt and sp_StampaFaktStav, the partner's row, the first
 * row of _regi and each item's tariff. missing() then lists, in Serbian, the fields it finds
 * lacking. toXml() writes the document, using totalsOf() for the per-rate VAT subtotals and
 * categoryOf() and unitCode() for the tax category and unit codes. xmlFor() runs these three in
 * that order and throws an Error instead of returning XML while anything is listed as missing.
 */
#include "EInvoice.h"

#include "Connection.h"
#include "Procedures.h"
#include "RowStore.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <map>

namespace EInvoice {

// Keeps the kind, the readable message and the list of missing fields, so a caller can show them
// apart; what() gives the same message as a std::string.
Error::Error(Kind kind, const QString &message, const QStringList &missing)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_missing(missing)
{
}

// Any positive rate is the standard category "S" with no exemption fields. For a zero rate the
// tariff's name decides the category. For example, "Oslobođeno (O) PDV-RS-A1" gives code
// "PDV-RS-A1", id "O" and the whole trimmed name as reason text.
TaxCategory categoryOf(const Decimal &rate, const QString &tariff)
{
    TaxCategory c;
    if (rate > Decimal(0, 0)) {
        c.id = QStringLiteral("S");
        return c;
    }
    // Finds an exemption code such as "PDV-RS-A1" anywhere in the tariff name; the first match is
    // kept.
    static const QRegularExpression code(QStringLiteral("PDV-RS-[0-9A-Za-z]+(?:-[0-9A-Za-z]+)*"));
    const QRegularExpressionMatch m = code.match(tariff);
    if (m.hasMatch())
        c.exemptionCode = m.captured(0);
    // A category named as a word of its own: "Oslobođeno (O)", "Nulta stopa Z".
    QString rest = tariff;
    // The code is cut out first, so its own letters cannot be read as a category word.
    rest.remove(code);
    // The first word that equals one of these ids, case-sensitively, wins. A lower-case "o" is no
    // match, and a name with no such word stays "E".
    static const QStringList ids = {QStringLiteral("AE"), QStringLiteral("OE"), QStringLiteral("SS"), QStringLiteral("E"),
                                    QStringLiteral("Z"), QStringLiteral("O"), QStringLiteral("R"), QStringLiteral("N")};
    static const QRegularExpression word(QStringLiteral("[^\\p{L}\\p{N}]+"));
    c.id = QStringLiteral("E");
    for (const QString &w : rest.split(word, Qt::SkipEmptyParts))
        if (ids.contains(w)) {
            c.id = w;
            break;
        }
    // A zero-rated supply gives no reason; every other untaxed one gives one.
    if (c.id == QLatin1String("Z"))
        c.exemptionCode.clear();
    else
        c.exemptionText = tariff.trimmed();
    return c;
}

// Maps a unit of measure to its code, or returns an empty string when it is unknown; missing()
// reports that empty string as an unknown unit.
QString unitCode(const QString &unit)
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("kom"), QStringLiteral("H87")},   {QStringLiteral("komad"), QStringLiteral("H87")},
        {QStringLiteral("kos"), QStringLiteral("H87")},   {QStringLiteral("kg"), QStringLiteral("KGM")},
        {QStringLiteral("g"), QStringLiteral("GRM")},     {QStringLiteral("gr"), QStringLiteral("GRM")},
        {QStringLiteral("t"), QStringLiteral("TNE")},     {QStringLiteral("l"), QStringLiteral("LTR")},
        {QStringLiteral("lit"), QStringLiteral("LTR")},   {QStringLiteral("litar"), QStringLiteral("LTR")},
        {QStringLiteral("ml"), QStringLiteral("MLT")},    {QStringLiteral("m"), QStringLiteral("MTR")},
        {QStringLiteral("m2"), QStringLiteral("MTK")},    {QStringLiteral("m3"), QStringLiteral("MTQ")},
        {QStringLiteral("km"), QStringLiteral("KMT")},    {QStringLiteral("h"), QStringLiteral("HUR")},
        {QStringLiteral("sat"), QStringLiteral("HUR")},   {QStringLiteral("dan"), QStringLiteral("DAY")},
        {QStringLiteral("pak"), QStringLiteral("XPK")},   {QStringLiteral("par"), QStringLiteral("PR")},
        {QStringLiteral("kut"), QStringLiteral("XBX")},   {QStringLiteral("set"), QStringLiteral("SET")},
    };
    // The name is normalised before lookup: " Kom. " becomes "kom" and "m²" becomes "m2", both of
    // which are in the table.
    QString key = unit.trimmed().toLower();
    while (key.endsWith(QLatin1Char('.')))
        key.chop(1);
    key.replace(QStringLiteral("²"), QStringLiteral("2")).replace(QStringLiteral("³"), QStringLiteral("3"));
    return codes.value(key);
}

// Adds up the line amounts and VAT, and groups the lines by rate and category. The map orders its
// keys with std::greater, so a 20 % group comes before a 10 % group. Within a rate the category
// ids run in reverse alphabetical order, so "Z" comes before "E".
Totals totalsOf(const Document &d)
{
    Totals t;
    // Highest rate first, as the print's VAT lines; within a rate, by category.
    std::map<std::pair<Decimal, QString>, Subtotal, std::greater<>> by;
    for (const Line &l : d.lines) {
        t.lines = t.lines + l.amount;
        t.vat = t.vat + l.vat;
        const TaxCategory cat = categoryOf(l.rate, l.tariff);
        // The key takes the rate at two decimals, so 20.0 and 20.00 fall into the same subtotal.
        Subtotal &s = by[{l.rate.rescaled(2), cat.id}];
        // A new subtotal has an empty category id, so its category and rate are set only from the
        // first line of its group.
        if (s.category.id.isEmpty()) {
            s.category = cat;
            s.rate = l.rate.rescaled(2);
        }
        s.taxable = s.taxable + l.amount;
        s.vat = s.vat + l.vat;
    }
    // The total with VAT is the sum of the line amounts plus the sum of the VAT, not a sum of
    // rounded subtotals.
    t.withVat = t.lines + t.vat;
    for (auto &entry : by)
        t.subtotals.push_back(entry.second);
    return t;
}

namespace {

// Checks for exactly count characters, each a digit; an empty string is never valid.
bool digitsOnly(const QString &s, int count)
{
    if (s.size() != count)
        return false;
    for (QChar ch : s)
        if (!ch.isDigit())
            return false;
    return true;
}

// A seller's or buyer's tax number: nine digits (a person's thirteen).
bool validPib(const QString &pib)
{
    return digitsOnly(pib, 9) || digitsOnly(pib, 13);
}

// Appends one message for each problem with a party; whose names the party inside the message.
// Only the seller must have a registration number and a street, while both parties need a name, a
// valid PIB, a city and a country.
void partyMissing(const Party &p, const QString &whose, bool seller, QStringList &out)
{
    if (p.name.trimmed().isEmpty())
        out << (seller ? QStringLiteral("naziv firme") : QStringLiteral("naziv kupca"));
    if (p.pib.isEmpty())
        out << QStringLiteral("PIB ") + whose;
    else if (!validPib(p.pib))
        out << QStringLiteral("ispravan PIB %1 (9 cifara, a ne \"%2\")").arg(whose, p.pib);
    if (seller && p.mb.isEmpty())
        out << QStringLiteral("matični broj ") + whose;
    if (seller && p.street.trimmed().isEmpty())
        out << QStringLiteral("adresa ") + whose;
    if (p.city.trimmed().isEmpty())
        out << QStringLiteral("mesto ") + whose;
    if (p.country.isEmpty())
        out << QStringLiteral("država %1 (Srbija ili oznaka zemlje od dva slova)").arg(whose);
    // A JBKJS is optional, but a given one must be five digits.
    if (!p.jbkjs.isEmpty() && !digitsOnly(p.jbkjs, 5))
        out << QStringLiteral("ispravan JBKJS %1 (5 cifara, a ne \"%2\")").arg(whose, p.jbkjs);
}

} // namespace

// Collects every problem instead of stopping at the first one, so the user can see all of them in
// a single message. An empty list means the document can be written.
QStringList missing(const Document &d)
{
    QStringList out;
    if (d.number.trimmed().isEmpty())
        out << QStringLiteral("broj fakture (interni dokument)");
    if (!d.issueDate.isValid())
        out << QStringLiteral("datum fakture");
    partyMissing(d.seller, QStringLiteral("firme"), true, out);
    partyMissing(d.buyer, QStringLiteral("kupca"), false, out);
    if (d.lines.empty())
        out << QStringLiteral("stavke fakture");
    // Items are named by their rbr, so each message points at the line to correct.
    for (const Line &l : d.lines) {
        if (unitCode(l.unit).isEmpty())
            out << QStringLiteral("jedinica mere stavke %1 (\"%2\" nije poznata jedinica)").arg(l.rbr).arg(l.unit.trimmed());
        if (l.rate.isZero() && l.tariff.trimmed().isEmpty())
            out << QStringLiteral("tarifa stavke %1 (stopa 0 %: razlog oslobođenja)").arg(l.rbr);
    }
    // Something to pay needs a day to pay it by; an advance invoice always has one.
    if (!d.dueDate.isValid() && (d.advance || totalsOf(d).withVat > Decimal(0, 0)))
        out << QStringLiteral("datum valute");
    return out;
}

namespace {

// The namespaces are the format's fixed names, written as they stand.
const QString InvoiceNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
const QString Cac = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString Cbc = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");

// Monetary amounts are always written with two decimals; a value of 5 becomes "5.00".
QString amountText(const Decimal &d)
{
    return d.rescaled(2).toString();
}

// A number without the zeros after its point: 20, 2.5.
QString plainText(const Decimal &d)
{
    QString s = d.toString();
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// Wraps QXmlStreamWriter with helpers for the two element namespaces. Each cac() opens an element
// that a later end() must close. Elements appear in the output in the order the helpers are
// called.
class Writer {
public:
    explicit Writer(QByteArray *out) : w(out) { w.setAutoFormatting(true); }

    // Chooses the namespace from the second character of ns: "cac" gives the aggregate namespace
    // and anything else gives the basic one.
    void start(const char *ns, const char *name) { w.writeStartElement(ns[1] == 'a' ? Cac : Cbc, QLatin1String(name)); }
    void end() { w.writeEndElement(); }
    void cac(const char *name) { w.writeStartElement(Cac, QLatin1String(name)); }
    void cbc(const char *name, const QString &text) { w.writeTextElement(Cbc, QLatin1String(name), text); }
    // Trims the text and writes nothing at all when it is blank, so optional elements are left out
    // rather than written empty.
    void cbcIf(const char *name, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            cbc(name, text.trimmed());
    }
    // Every amount carries the currency attribute and is written through amountText, which gives
    // two decimals.
    void amount(const char *name, const Decimal &d)
    {
        w.writeStartElement(Cbc, QLatin1String(name));
        w.writeAttribute(QStringLiteral("currencyID"), QLatin1String(Currency));
        w.writeCharacters(amountText(d));
        w.writeEndElement();
    }
    void withAttribute(const char *name, const char *attribute, const QString &value, const QString &text)
    {
        w.writeStartElement(Cbc, QLatin1String(name));
        w.writeAttribute(QLatin1String(attribute), value);
        w.writeCharacters(text);
        w.writeEndElement();
    }
    void vatScheme()
    {
        cac("TaxScheme");
        cbc("ID", QStringLiteral("VAT"));
        end();
    }
    // Writes a tax category under the given element name; the exemption code and reason are left
    // out when empty, as they are for "S" and "Z".
    void category(const char *element, const TaxCategory &c, const Decimal &rate)
    {
        cac(element);
        cbc("ID", c.id);
        cbc("Percent", plainText(rate));
        cbcIf("TaxExemptionReasonCode", c.exemptionCode);
        cbcIf("TaxExemptionReason", c.exemptionText);
        vatScheme();
        end();
    }

    // Writes one party: its PIB as the endpoint and again with an "RS" prefix as the VAT number,
    // its name twice, its address and legal data. The JBKJS and e-mail blocks appear only when
    // those are given. The last two end() calls close "Party" and the role element.
    void party(const char *role, const Party &p)
    {
        cac(role);
        cac("Party");
        withAttribute("EndpointID", "schemeID", QStringLiteral("9948"), p.pib);
        if (!p.jbkjs.isEmpty()) {
            cac("PartyIdentification");
            cbc("ID", QStringLiteral("JBKJS:") + p.jbkjs);
            end();
        }
        cac("PartyName");
        cbc("Name", p.name.trimmed());
        end();
        cac("PostalAddress");
        cbcIf("StreetName", p.street);
        cbcIf("CityName", p.city);
        cbcIf("PostalZone", p.postalCode);
        cac("Country");
        cbc("IdentificationCode", p.country);
        end();
        end();
        cac("PartyTaxScheme");
        cbc("CompanyID", QStringLiteral("RS") + p.pib);
        vatScheme();
        end();
        cac("PartyLegalEntity");
        cbc("RegistrationName", p.name.trimmed());
        cbcIf("CompanyID", p.mb);
        end();
        if (!p.email.trimmed().isEmpty()) {
            cac("Contact");
            cbc("ElectronicMail", p.email.trimmed());
            end();
        }
        end();
        end();
    }

    QXmlStreamWriter w;
};

} // namespace

// Writes the whole document in memory and returns the bytes. missing() should pass first, because
// nothing here checks for blank fields that the format requires.
QByteArray toXml(const Document &d)
{
    const Totals t = totalsOf(d);
    QByteArray out;
    Writer x(&out);
    // Calls for the document and the root element go straight to the underlying writer.
    QXmlStreamWriter &w = x.w;
    w.writeStartDocument();
    // The namespaces are declared before the root element is opened, so they go on the root and
    // every child uses the cac and cbc prefixes.
    w.writeDefaultNamespace(InvoiceNs);
    w.writeNamespace(Cac, QStringLiteral("cac"));
    w.writeNamespace(Cbc, QStringLiteral("cbc"));
    w.writeStartElement(InvoiceNs, QStringLiteral("Invoice"));

    x.cbc("CustomizationID", QLatin1String(CustomizationId));
    x.cbc("ID", d.number.trimmed());
    x.cbc("IssueDate", d.issueDate.toString(Qt::ISODate));
    if (d.dueDate.isValid())
        x.cbc("DueDate", d.dueDate.toString(Qt::ISODate));
    x.cbc("InvoiceTypeCode", d.advance ? QStringLiteral("386") : QStringLiteral("380"));
    x.cbcIf("Note", d.note);
    x.cbc("DocumentCurrencyCode", QLatin1String(Currency));
    // When VAT falls due: on delivery ("datum prometa"), for an advance on payment.
    x.cac("InvoicePeriod");
    x.cbc("DescriptionCode", d.advance ? QStringLiteral("432") : QStringLiteral("35"));
    x.end();
    x.party("AccountingSupplierParty", d.seller);
    x.party("AccountingCustomerParty", d.buyer);
    // Only a delivery invoice states a delivery, dated the same day as the invoice.
    if (!d.advance) {
        x.cac("Delivery");
        x.cbc("ActualDeliveryDate", d.issueDate.toString(Qt::ISODate));
        x.end();
    }
    // Payment means are written only when an account was found in the company's bank text.
    if (!d.seller.account.isEmpty()) {
        x.cac("PaymentMeans");
        x.cbc("PaymentMeansCode", QStringLiteral("30")); // credit transfer
        x.cac("PayeeFinancialAccount");
        x.cbc("ID", d.seller.account);
        x.end();
        x.end();
    }

    x.cac("TaxTotal");
    x.amount("TaxAmount", t.vat);
    for (const Subtotal &s : t.subtotals) {
        x.cac("TaxSubtotal");
        x.amount("TaxableAmount", s.taxable);
        x.amount("TaxAmount", s.vat);
        x.category("TaxCategory", s.category, s.rate);
        x.end();
    }
    x.end();

    // There are no allowances or prepayments, so the amount without tax equals the line total, and
    // the amount to pay equals the total with VAT.
    x.cac("LegalMonetaryTotal");
    x.amount("LineExtensionAmount", t.lines);
    x.amount("TaxExclusiveAmount", t.lines);
    x.amount("TaxInclusiveAmount", t.withVat);
    x.amount("AllowanceTotalAmount", Decimal(0, 2));
    x.amount("PrepaidAmount", Decimal(0, 2));
    x.amount("PayableAmount", t.withVat);
    x.end();

    for (const Line &l : d.lines) {
        x.cac("InvoiceLine");
        x.cbc("ID", QString::number(l.rbr));
        // The unit code here is the same lookup missing() checked, so it is never empty once that
        // check has passed.
        x.withAttribute("InvoicedQuantity", "unitCode", unitCode(l.unit), l.quantity.toString());
        x.amount("LineExtensionAmount", l.amount);
        x.cac("Item");
        x.cbc("Name", l.name.trimmed());
        if (!l.sellerCode.trimmed().isEmpty()) {
            x.cac("SellersItemIdentification");
            x.cbc("ID", l.sellerCode.trimmed());
            x.end();
        }
        x.category("ClassifiedTaxCategory", categoryOf(l.rate, l.tariff), l.rate);
        x.end();
        x.cac("Price");
        x.amount("PriceAmount", l.netPrice);
        x.end();
        x.end();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// ------------------------------------------------------------------ reading

namespace {

// A print procedure's rows, in the order the print lists them.
RowStore rowsOf(Connection &c, const QString &procedure, int oznaka, int broj)
{
    // Runs the procedure with the invoice's document type and number as parameters.
    StoredProc p;
    p.setConnection(&c);
    p.setProcedureName(procedure);
    p.setParameter(QStringLiteral("@Oznaka"), oznaka);
    p.setParameter(QStringLiteral("@Broj"), broj);
    p.open();
    const RowStore &all = p.store();
    // Copying the store and then clearing it keeps the column layout without the rows. Rows are
    // then copied in the procedure's loaded order through storageRow, and null cells are left
    // unset.
    RowStore out = all;
    out.clear();
    for (int i = 0; i < p.loadedRecordCount(); ++i) {
        const int r = p.storageRow(i), o = out.appendRow();
        for (int col = 0; col < all.columnCount(); ++col)
            if (!all.isNull(r, col))
                out.setValue(o, col, all.value(r, col));
    }
    return out;
}

// A column that is absent or null reads as an empty string, and other values are trimmed.
QString text(const RowStore &rs, int row, const char *column)
{
    const int c = rs.indexOf(QLatin1String(column));
    return c < 0 || rs.isNull(row, c) ? QString() : rs.text(row, c).trimmed();
}

// A column that is absent or null reads as 0.00, and every value is rescaled to two decimals.
Decimal money(const RowStore &rs, int row, const char *column)
{
    const int c = rs.indexOf(QLatin1String(column));
    return c < 0 || rs.isNull(row, c) ? Decimal(0, 2) : rs.decimal(row, c).rescaled(2);
}

QDate dateOf(const RowStore &rs, int row, const char *column)
{
    const int c = rs.indexOf(QLatin1String(column));
    return c < 0 || rs.isNull(row, c) ? QDate() : rs.value(row, c).toDate();
}

// Serbia by its name or code; another country by its two-letter code.
QString countryCode(const QString &name)
{
    const QString n = name.trimmed();
    static const QStringList serbia = {QString(), QStringLiteral("srbija"), QStringLiteral("serbia"),
                                       QStringLiteral("republika srbija"), QStringLiteral("rs"), QStringLiteral("srb")};
    if (serbia.contains(n.toLower()))
        return QStringLiteral("RS");
    static const QRegularExpression two(QStringLiteral("^[A-Za-z]{2}$"));
    return two.match(n).hasMatch() ? n.toUpper() : QString();
}

// The bank account in the company's bank text ("Banka a.d., 355-1000412578-63"),
// written as the 18 digits of the Serbian form: bank, account, check digits.
QString accountIn(const QString &bank)
{
    static const QRegularExpression account(QStringLiteral("(\\d{3})-(\\d{1,13})-(\\d{2})"));
    const QRegularExpressionMatch m = account.match(bank);
    if (!m.hasMatch())
        return QString();
    return m.captured(1) + QLatin1Char('-') + m.captured(2).rightJustified(13, QLatin1Char('0')) + QLatin1Char('-') + m.captured(3);
}

// Spaces, dots and dashes people put into numbers.
QString digitsOf(const QString &s)
{
    QString out = s.trimmed();
    out.remove(QRegularExpression(QStringLiteral("[\\s.\\-/]")));
    return out;
}

} // namespace

// Reads in a fixed order: the header, the print header, the partner, the company, the tariffs and
// then the print items. Only a missing header throws; any other missing source leaves its fields
// empty for missing() to report.
Document read(Connection &c, int oznaka, int broj)
{
    const QVariantMap key{{QStringLiteral("o"), oznaka}, {QStringLiteral("b"), broj}};
    RowStore head;
    c.exec(QStringLiteral("SELECT f.Partner, f.DatValute, f.Napomena, v.Naziv AS NazivDokumenta FROM _Fakt f "
                          "LEFT JOIN _VrDok v ON v.Oznaka = f.Oznaka "
                          "WHERE f.Oznaka = CAST(:o AS INTEGER) AND f.Broj = CAST(:b AS INTEGER)"),
           key, &head);
    if (head.rowCount() == 0)
        throw Error(Error::NotFound, QStringLiteral("Faktura %1/%2 ne postoji.").arg(oznaka).arg(broj));

    Document d;
    d.dueDate = dateOf(head, 0, "DatValute");
    d.note = text(head, 0, "Napomena");
    // The document type says whether it is an advance invoice ("Avansna faktura").
    d.advance = text(head, 0, "NazivDokumenta").startsWith(QLatin1String("avans"), Qt::CaseInsensitive);

    // The header and the rows exactly as the print reads them.
    const RowStore printed = rowsOf(c, QStringLiteral("sp_StampaFakt"), oznaka, broj);
    // Number, date and buyer come from the print's first row, so the XML shows what the printed
    // invoice shows.
    if (printed.rowCount() > 0) {
        d.number = text(printed, 0, "IntDok");
        d.issueDate = dateOf(printed, 0, "DatFakture");
        d.buyer.name = text(printed, 0, "Naziv");
        d.buyer.street = text(printed, 0, "Adresa");
        d.buyer.city = text(printed, 0, "Mesto");
        d.buyer.pib = digitsOf(text(printed, 0, "PIB"));
    }
    // What the partner carries beyond the print: registration and public-sector
    // numbers, postal code and e-mail, where its row has them.
    const int partner = head.isNull(0, head.indexOf(QStringLiteral("Partner"))) ? -1
                                                                                 : int(head.integer(0, head.indexOf(QStringLiteral("Partner"))));
    if (partner >= 0) {
        RowStore p;
        c.exec(QStringLiteral("SELECT * FROM _Partner WHERE Sifra = CAST(:s AS INTEGER)"), {{QStringLiteral("s"), partner}}, &p);
        if (p.rowCount() > 0) {
            d.buyer.mb = digitsOf(text(p, 0, "MB"));
            d.buyer.postalCode = text(p, 0, "PTT");
            d.buyer.jbkjs = digitsOf(text(p, 0, "JBKJS"));
            d.buyer.email = text(p, 0, "Email");
        }
    }

    RowStore regi;
    // The company is the _regi row with the lowest Sifra.
    c.exec(QStringLiteral("SELECT * FROM _regi ORDER BY Sifra"), {}, &regi);
    if (regi.rowCount() > 0) {
        d.seller.name = text(regi, 0, "regName");
        d.seller.pib = digitsOf(text(regi, 0, "regPib"));
        d.seller.mb = digitsOf(text(regi, 0, "regMaticni"));
        d.seller.street = text(regi, 0, "regAdresa");
        d.seller.city = text(regi, 0, "regMesto");
        d.seller.postalCode = text(regi, 0, "regPTT");
        d.seller.country = countryCode(text(regi, 0, "regDrzava"));
        d.seller.email = text(regi, 0, "regEmail");
        d.seller.account = accountIn(text(regi, 0, "regBanka"));
    } else {
        d.seller.country = QStringLiteral("RS");
    }

    // The tariff of each row: the item's own, else its article's.
    RowStore tariffs;
    // The item's own tariff comes before its article's. Items whose article is missing from
    // _Artikli drop out of this join and so get no tariff.
    c.exec(QStringLiteral("SELECT s.Rbr, t.Naziv FROM _FaktStav s INNER JOIN _Artikli a ON a.Sifra = s.SifArt "
                          "LEFT JOIN _Tarife t ON t.Sifra = COALESCE(s.Tarifa, a.Tarifa) "
                          "WHERE s.Oznaka = CAST(:o AS INTEGER) AND s.Broj = CAST(:b AS INTEGER)"),
           key, &tariffs);
    // Keyed by Rbr, which is how each printed item finds its tariff below.
    QHash<qint64, QString> tariffOf;
    for (int r = 0; r < tariffs.rowCount(); ++r)
        tariffOf.insert(tariffs.integer(r, 0), text(tariffs, r, "Naziv"));

    const RowStore items = rowsOf(c, QStringLiteral("sp_StampaFaktStav"), oznaka, broj);
    const int rbrCol = items.indexOf(QStringLiteral("Rbr"));
    for (int r = 0; r < items.rowCount(); ++r) {
        Line l;
        l.rbr = int(items.integer(r, rbrCol));
        l.name = text(items, r, "Naziv");
        l.sellerCode = text(items, r, "InvBroj");
        l.unit = text(items, r, "JedMere");
        // Quantity and rate also go through money() and so are rescaled to two decimals; a null
        // one becomes zero.
        l.quantity = money(items, r, "Kolicina");
        l.netPrice = money(items, r, "CenaNeto");
        l.amount = money(items, r, "Osnovica");
        l.vat = money(items, r, "PorezUkupan");
        l.rate = money(items, r, "ProcPDV");
        l.tariff = tariffOf.value(l.rbr);
        d.lines.push_back(l);
    }
    return d;
}

// Reads, checks and writes the invoice. With anything missing it throws MissingData, whose message
// names the invoice and joins every gap, and whose list is kept for the caller.
QByteArray xmlFor(Connection &c, int oznaka, int broj)
{
    const Document d = read(c, oznaka, broj);
    const QStringList lacks = missing(d);
    if (!lacks.isEmpty())
        throw Error(Error::MissingData,
                    QStringLiteral("Faktura %1 (%2/%3) ne može u e-fakturu; nedostaje: %4.")
                        .arg(d.number.isEmpty() ? QStringLiteral("bez broja") : d.number)
                        .arg(oznaka)
                        .arg(broj)
                        .arg(lacks.join(QStringLiteral(", "))),
                    lacks);
    return toXml(d);
}

} // namespace EInvoice
