// Every invoice of the demo company as an e-invoice and as printed: the PDF read
// back with pdftotext shows, field by field and to the cent, what the XML says.
#include "PrintFixture.h"
#include "common/UblCheck.h"
#include "data/EInvoice.h"
#include "data/RowStore.h"
#include "framework/DocumentPrint.h"
#include "framework/TemplateReport.h"

namespace {

// Sets the demo flag before the base SetUp runs, so that set-up already sees it. Setting it after
// the call would come too late for anything SetUp reads from the flag.
class DemoEInvoice : public ScreenTest {
protected:
    void SetUp() override
    {
        demo = true;
        ScreenTest::SetUp();
    }
    // Holds one PDF per invoice, named after its mark and number, such as 3-17.pdf. QTemporaryDir
    // deletes the folder and its files when the fixture is destroyed.
    QTemporaryDir scratch;
};

// "1234.5" as the print writes an amount: "1.234,50".
QString printed(const QString &machine)
{
    // Text that does not parse falls back to Decimal(0, 0) rather than failing. The pattern is
    // still built, and the match against the printed text then decides the outcome.
    return Decimal::parse(machine).value_or(Decimal(0, 0)).format(2);
}

QString esc(const QString &s)
{
    // Names and amounts go into regular expressions, so they are escaped first. Otherwise the dot
    // in "1.234,50" would match any character, and a name with brackets or a plus sign would
    // change the pattern.
    return QRegularExpression::escape(s);
}

// For each invoice, the test builds the UBL XML, validates and parses it, prints the same invoice
// to PDF and reads it back as text. Every XML field checked below must then appear in that text.
TEST_P(DemoEInvoice, EveryInvoiceMatchesItsPrintToTheCent)
{
    RowStore invoices;
    conn().exec(QStringLiteral("SELECT f.Oznaka, f.Broj, v.Naziv FROM _Fakt f LEFT JOIN _VrDok v ON v.Oznaka = f.Oznaka "
                               "ORDER BY f.Oznaka, f.Broj"),
                {}, &invoices);
    // Sets a floor on the invoice count, so an empty or shrunken demo database cannot let the loop
    // pass without checking anything.
    ASSERT_GE(invoices.rowCount(), 20);
    int advances = 0, exempt = 0;
    for (int i = 0; i < invoices.rowCount(); ++i) {
        const int oznaka = int(invoices.integer(i, 0)), broj = int(invoices.integer(i, 1));
        // Labels every failure inside this iteration with the invoice it came from.
        SCOPED_TRACE(QStringLiteral("faktura %1/%2").arg(oznaka).arg(broj).toStdString());
        QByteArray xml;
        try {
            // When xmlFor throws for one invoice, the failure is recorded and the loop moves on,
            // so the remaining invoices are still compared.
            xml = EInvoice::xmlFor(conn(), oznaka, broj);
        } catch (const EInvoice::Error &e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        // Compares against an empty list rather than testing for emptiness, so gtest prints every
        // reported problem when there are any.
        EXPECT_EQ(Ubl::problems(xml), QStringList());
        const auto root = Ubl::parse(xml);
        // An ASSERT returns from the whole test function, not just this iteration. A parse failure
        // therefore stops the checks on all later invoices.
        ASSERT_TRUE(root);

        const QString pdf = scratch.filePath(QStringLiteral("%1-%2.pdf").arg(oznaka).arg(broj));
        ASSERT_TRUE(invoiceReport(oznaka, broj, resourceFolder()).writePdf(pdf));
        // Pages are joined with newlines. With MultilineOption, ^ and $ in the patterns then
        // anchor at printed line boundaries, across page breaks too.
        const QString text = pdfPages(pdf).join(QLatin1Char('\n'));
        const auto has = [&](const QString &pattern) {
            const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
            // Each pattern is a non-fatal expectation. A miss prints the pattern and the whole
            // page text, so one bad field does not hide the others.
            EXPECT_TRUE(re.match(text).hasMatch()) << pattern.toStdString() << "\n" << text.toStdString();
        };

        // The document: its mark in the title, its date, its type.
        const QString typeName = invoices.text(i, 2);
        // The trailing (\s|$) stops ID 12 from matching the start of a printed 123.
        has(esc(typeName) + QStringLiteral("\\s+br\\.\\s+") + esc(root->textAt(QStringLiteral("ID"))) + QStringLiteral("(\\s|$)"));
        const QDate issued = QDate::fromString(root->textAt(QStringLiteral("IssueDate")), Qt::ISODate);
        // IssueDate is read as an ISO date and printed in the dd.MM.yyyy form the invoice uses.
        has(QStringLiteral("Datum prometa dobara:\\s+") + esc(issued.toString(QStringLiteral("dd.MM.yyyy"))));
        const bool advance = typeName.startsWith(QLatin1String("Avans"));
        advances += advance;
        // Document types whose name starts with "Avans" must carry type code 386; every other type
        // must carry 380. The advance count feeds the check at the end.
        EXPECT_EQ(root->textAt(QStringLiteral("InvoiceTypeCode")), advance ? QStringLiteral("386") : QStringLiteral("380"));

        // The buyer as printed; the seller as the page footer shows the company.
        const Ubl::Node *buyer = root->at(QStringLiteral("AccountingCustomerParty/Party"));
        ASSERT_TRUE(buyer);
        has(esc(buyer->textAt(QStringLiteral("PartyName/Name"))));
        // The buyer's PIB must end at whitespace or at the end of a line, so a longer number that
        // merely starts with it does not pass.
        has(QStringLiteral("PIB:\\s+") + esc(buyer->textAt(QStringLiteral("EndpointID"))) + QStringLiteral("(\\s|$)"));
        const Ubl::Node *seller = root->at(QStringLiteral("AccountingSupplierParty/Party"));
        ASSERT_TRUE(seller);
        // The seller's PIB and company ID must stand together on one line, in the form the footer
        // prints them.
        has(QStringLiteral("PIB:\\s+") + esc(seller->textAt(QStringLiteral("EndpointID"))) + QStringLiteral(",\\s+matični broj:\\s+")
            + esc(seller->textAt(QStringLiteral("PartyLegalEntity/CompanyID"))));

        // Each line: number, inventory number, ..., quantity, unit, VAT rate, net price, amount.
        for (const Ubl::Node *line : root->children(QStringLiteral("InvoiceLine"))) {
            // Counts a line as exempt only when its rate text is exactly "0".
            const QString rate = line->textAt(QStringLiteral("Item/ClassifiedTaxCategory/Percent"));
            exempt += rate == QLatin1String("0");
            // Anchored at both ends, the pattern must match one whole printed row. In it, .* spans
            // the description columns between the inventory number and the quantity, and \S+
            // stands for the unit.
            has(QStringLiteral("^\\s*") + esc(line->textAt(QStringLiteral("ID"))) + QStringLiteral("\\s+")
                + esc(line->textAt(QStringLiteral("Item/SellersItemIdentification/ID"))) + QStringLiteral("\\s+.*\\s")
                + esc(printed(line->textAt(QStringLiteral("InvoicedQuantity")))) + QStringLiteral("\\s+\\S+\\s+") + esc(rate)
                + QStringLiteral("%\\s+") + esc(printed(line->textAt(QStringLiteral("Price/PriceAmount")))) + QStringLiteral("\\s+")
                + esc(printed(line->textAt(QStringLiteral("LineExtensionAmount")))) + QStringLiteral("\\s*$"));
        }

        // The summary: the amounts, a VAT line per rate, the total.
        has(QStringLiteral("Ukupno:\\s+") + esc(printed(root->textAt(QStringLiteral("LegalMonetaryTotal/LineExtensionAmount"))))
            + QStringLiteral("\\s*$"));
        // There must be one printed VAT line per tax subtotal. The count of "PDV n%:" lines in the
        // text must equal the number of subtotals, so the print shows no extra rate and none is
        // missing.
        const auto subtotals = root->child(QStringLiteral("TaxTotal"))->children(QStringLiteral("TaxSubtotal"));
        static const QRegularExpression vatLine(QStringLiteral("PDV \\d+%:"));
        EXPECT_EQ(int(text.count(vatLine)), int(subtotals.size()));
        for (const Ubl::Node *s : subtotals)
            has(QStringLiteral("PDV ") + esc(s->textAt(QStringLiteral("TaxCategory/Percent"))) + QStringLiteral("%:\\s+")
                + esc(printed(s->textAt(QStringLiteral("TaxAmount")))) + QStringLiteral("\\s*$"));
        has(QStringLiteral("Svega:\\s+") + esc(printed(root->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount"))))
            + QStringLiteral("\\s*$"));
        // The two totals are compared as text, so "100.00" and "100.0" would count as a
        // difference.
        EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/TaxInclusiveAmount")),
                  root->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount")));
    }
    // The demo holds both kinds of invoice and exempt goods, so both paths were compared.
    EXPECT_GT(advances, 0);
    // Both counters must be above zero. That proves the demo data took the advance path and the
    // zero-rate path at least once.
    EXPECT_GT(exempt, 0);
}

// A TEST_P only runs once its fixture is instantiated with parameters, which this macro does for
// the fixture.
VENDROLIS_BOTH_ENGINES(DemoEInvoice);

} // namespace
