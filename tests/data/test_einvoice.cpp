// The e-invoice of an invoice: the UBL document read back as the receiving
// system reads it (structure and EN 16931 arithmetic), its figures those of
// the printed invoice, and what it lacks named.
#include "DocumentFixture.h"
#include "common/TestDatabase.h"
#include "common/UblCheck.h"
#include "data/EInvoice.h"

#include <QDate>

namespace {

Decimal dec(const char *text)
{
    // Takes the parse result without checking it, so every text passed to dec must be a
    // well-formed number; the 2 is the scale it is read at.
    return *Decimal::parse(QString::fromLatin1(text), 2);
}

// Taken together, the cases give the rule. Any non-zero rate is S whatever the tariff says. At
// rate 0, a standalone O, AE or Z token picks that category, and the default is E. A PDV-RS-…
// token becomes the exemption code. E, O and AE keep the whole tariff name as the reason, while Z
// carries neither code nor reason.
TEST(EInvoiceRules, CategoriesFromRateAndTariffName)
{
    // Each case pairs a rate and a tariff name with the expected category id, exemption code and
    // exemption text; an empty string means none is expected.
    const struct {
        const char *rate;
        const char *tariff;
        const char *id, *code, *reason;
    } cases[] = {
        {"20", "Opšta stopa", "S", "", ""},
        {"10", "Oslobođeno PDV-RS-24-1-2", "S", "", ""}, // a rate is taxed whatever the name says
        {"0", "Oslobođeno", "E", "", "Oslobođeno"},
        {"0", "Oslobođeno PDV-RS-24-1-16", "E", "PDV-RS-24-1-16", "Oslobođeno PDV-RS-24-1-16"},
        {"0", "Izvoz (O) PDV-RS-24-1-2", "O", "PDV-RS-24-1-2", "Izvoz (O) PDV-RS-24-1-2"},
        {"0", "Obrnuto AE PDV-RS-10-2-1", "AE", "PDV-RS-10-2-1", "Obrnuto AE PDV-RS-10-2-1"},
        {"0", "Nulta stopa Z PDV-RS-24-1-1", "Z", "", ""}, // zero rated: no reason at all
        {"0", "Evropa", "E", "", "Evropa"},                 // an E inside a word is no category
    };
    for (const auto &c : cases) {
        // The trace names the failing tariff, since one test covers every case.
        SCOPED_TRACE(c.tariff);
        // The rate is read at two places through dec, so "0" and "0.00" are the same input.
        const EInvoice::TaxCategory cat = EInvoice::categoryOf(dec(c.rate), QString::fromUtf8(c.tariff));
        EXPECT_EQ(cat.id, QLatin1String(c.id));
        EXPECT_EQ(cat.exemptionCode, QLatin1String(c.code));
        EXPECT_EQ(cat.exemptionText, QString::fromUtf8(c.reason));
    }
}

// Units are matched after trimming, without regard to case and ignoring a trailing dot ("Kom."
// gives H87). An empty or unknown unit gives an empty code rather than an error.
TEST(EInvoiceRules, UnitsAsUsersTypeThem)
{
    // The last two pairs pin down that neither an empty unit nor an unknown one such as "kesa"
    // gets any code.
    const std::pair<const char *, const char *> cases[] = {
        {"kom", "H87"}, {"Kom.", "H87"}, {" kg ", "KGM"}, {"l", "LTR"}, {"lit", "LTR"}, {"m²", "MTK"},
        {"m3", "MTQ"},  {"pak", "XPK"},  {"g", "GRM"},    {"", ""},     {"kesa", ""},
    };
    for (const auto &[unit, code] : cases)
        EXPECT_EQ(EInvoice::unitCode(QString::fromUtf8(unit)), QLatin1String(code)) << unit;
}

// A document as the reader would give it: two rates, a zero-rated exempt line.
EInvoice::Document sample()
{
    // The figures are the printed ones. 10 x 37.20 = 372.00 with 74.40 at 20 %, and 3 x 33.33 =
    // 99.99 with 10.00 at 10 %, so the totals checked below are 709.25 net, 84.40 VAT and 793.65
    // payable.
    EInvoice::Document d;
    d.number = QStringLiteral("F-2025/0007");
    d.issueDate = QDate(2025, 10, 8);
    d.dueDate = QDate(2025, 10, 23);
    // Aggregate initialisation is positional, so these ten values must stay in the order of the
    // seller type's fields. The empty QString leaves one of them unset.
    d.seller = {QStringLiteral("Moja firma d.o.o."), QStringLiteral("101234567"), QStringLiteral("08123456"),
                QStringLiteral("Bulevar oslobođenja 1"), QStringLiteral("Novi Sad"), QStringLiteral("21000"),
                QStringLiteral("RS"), QString(), QStringLiteral("office@mojafirma.rs"), QStringLiteral("160-0000000123456-78")};
    // The ampersand and angle brackets make the writer escape text; the test reads the name back
    // unchanged after parsing.
    d.buyer.name = QStringLiteral("Kupac & sinovi <d.o.o.>");
    d.buyer.pib = QStringLiteral("100200300");
    d.buyer.street = QStringLiteral("Kisačka 14");
    d.buyer.city = QStringLiteral("Novi Sad");
    d.lines = {
        {1, QStringLiteral("Brašno"), QStringLiteral("8600001000011"), QStringLiteral("kg"), dec("10"), dec("37.20"), dec("372.00"),
         dec("74.40"), dec("20"), QStringLiteral("Opšta stopa")},
        {2, QStringLiteral("Mleko"), QString(), QStringLiteral("l"), dec("3"), dec("33.33"), dec("99.99"), dec("10.00"), dec("10"),
         QStringLiteral("Posebna stopa")},
        {3, QStringLiteral("Knjiga"), QString(), QStringLiteral("kom"), dec("2.5"), dec("94.91"), dec("237.26"), dec("0"), dec("0"),
         QStringLiteral("Oslobođeno PDV-RS-24-1-16")},
    };
    return d;
}

TEST(EInvoiceDocument, AWellFormedDocumentPassesEveryCheck)
{
    const EInvoice::Document d = sample();
    // missing(d) is called a second time only to print the gaps when the check fails.
    EXPECT_TRUE(EInvoice::missing(d).isEmpty()) << EInvoice::missing(d).join(QLatin1Char('\n')).toStdString();
    const QByteArray xml = EInvoice::toXml(d);
    // Comparing against an empty list prints every problem found, along with the whole XML, when
    // the document breaks a rule.
    EXPECT_EQ(Ubl::problems(xml), QStringList()) << xml.toStdString();

    const auto root = Ubl::parse(xml);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->textAt(QStringLiteral("ID")), QStringLiteral("F-2025/0007"));
    // 380 is the UNTDID 1001 code for a commercial invoice; the advance invoice further down gets
    // 386 instead.
    EXPECT_EQ(root->textAt(QStringLiteral("InvoiceTypeCode")), QStringLiteral("380"));
    EXPECT_EQ(root->textAt(QStringLiteral("InvoicePeriod/DescriptionCode")), QStringLiteral("35"));
    // For an ordinary invoice the delivery date is written, and here it equals the issue date.
    EXPECT_EQ(root->textAt(QStringLiteral("Delivery/ActualDeliveryDate")), QStringLiteral("2025-10-08"));
    EXPECT_EQ(root->textAt(QStringLiteral("DueDate")), QStringLiteral("2025-10-23"));
    EXPECT_EQ(root->textAt(QStringLiteral("AccountingCustomerParty/Party/PartyName/Name")), QStringLiteral("Kupac & sinovi <d.o.o.>"));
    EXPECT_EQ(root->textAt(QStringLiteral("PaymentMeans/PayeeFinancialAccount/ID")), QStringLiteral("160-0000000123456-78"));
    // 372.00 + 99.99 + 237.26 = 709.25, the sum of the lines' own amounts.
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/LineExtensionAmount")), QStringLiteral("709.25"));
    // 74.40 + 10.00 + 0.00 = 84.40.
    EXPECT_EQ(root->textAt(QStringLiteral("TaxTotal/TaxAmount")), QStringLiteral("84.40"));
    // 709.25 net + 84.40 VAT = 793.65.
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount")), QStringLiteral("793.65"));
    // Highest rate first, as the print lists them; the exempt line with its reason.
    const auto subtotals = root->child(QStringLiteral("TaxTotal"))->children(QStringLiteral("TaxSubtotal"));
    // One subtotal per distinct rate, so the three lines give three subtotals.
    ASSERT_EQ(subtotals.size(), 3u);
    const QStringList expected[] = {{QStringLiteral("S"), QStringLiteral("20"), QStringLiteral("372.00"), QStringLiteral("74.40")},
                                    {QStringLiteral("S"), QStringLiteral("10"), QStringLiteral("99.99"), QStringLiteral("10.00")},
                                    {QStringLiteral("E"), QStringLiteral("0"), QStringLiteral("237.26"), QStringLiteral("0.00")}};
    for (size_t i = 0; i < subtotals.size(); ++i)
        EXPECT_EQ((QStringList{subtotals[i]->textAt(QStringLiteral("TaxCategory/ID")), subtotals[i]->textAt(QStringLiteral("TaxCategory/Percent")),
                               subtotals[i]->textAt(QStringLiteral("TaxableAmount")), subtotals[i]->textAt(QStringLiteral("TaxAmount"))}),
                  expected[i]);
    // The reason code is the PDV-RS token taken out of the third line's tariff name.
    EXPECT_EQ(subtotals[2]->textAt(QStringLiteral("TaxCategory/TaxExemptionReasonCode")), QStringLiteral("PDV-RS-24-1-16"));
    const auto lines = root->children(QStringLiteral("InvoiceLine"));
    ASSERT_EQ(lines.size(), 3u);
    // "kom" maps to H87 through the unit table tested above.
    EXPECT_EQ(lines[2]->child(QStringLiteral("InvoicedQuantity"))->attributes.value(QStringLiteral("unitCode")), QStringLiteral("H87"));
    // The quantity 2.5 is written with two decimals.
    EXPECT_EQ(lines[2]->textAt(QStringLiteral("InvoicedQuantity")), QStringLiteral("2.50"));
    EXPECT_EQ(lines[0]->textAt(QStringLiteral("Price/PriceAmount")), QStringLiteral("37.20"));
    EXPECT_EQ(lines[0]->textAt(QStringLiteral("Item/SellersItemIdentification/ID")), QStringLiteral("8600001000011"));
    // A line with an empty item id gets no SellersItemIdentification element at all, rather than
    // an empty one.
    EXPECT_FALSE(lines[1]->at(QStringLiteral("Item/SellersItemIdentification")));
}

// The check is only worth its name if it notices a document that breaks a rule.
TEST(EInvoiceDocument, TheCheckNoticesEveryBrokenRule)
{
    // The good document is built once; each case edits its own copy, so no case depends on
    // another.
    const QByteArray good = EInvoice::toXml(sample());
    using Edit = std::pair<const char *, const char *>; // every occurrence of the first becomes the second
    // what labels the trace, edits are applied in order, and rule is the prefix that at least one
    // reported problem must start with.
    const struct {
        const char *what;
        std::vector<Edit> edits;
        const char *rule;
    } cases[] = {
        {"a line amount off by a cent", {{">99.99</cbc:LineExtensionAmount>", ">99.98</cbc:LineExtensionAmount>"}}, "BR-CO-10"},
        {"a subtotal's VAT off by a cent", {{">10.00</cbc:TaxAmount>", ">10.01</cbc:TaxAmount>"}}, "BR-CO-14"},
        {"the amount due", {{">793.65</cbc:PayableAmount>", ">793.66</cbc:PayableAmount>"}}, "BR-CO-16"},
        {"the tax-inclusive total", {{">793.65</cbc:TaxInclusiveAmount>", ">793.64</cbc:TaxInclusiveAmount>"}}, "BR-CO-15"},
        {"a rate's VAT far from its rate", {{">74.40</cbc:TaxAmount>", ">76.40</cbc:TaxAmount>"}, {">84.40</cbc:TaxAmount>", ">86.40</cbc:TaxAmount>"},
                                            {">793.65<", ">795.65<"}}, "BR-S-09"},
        {"three decimals", {{">793.65</cbc:PayableAmount>", ">793.650</cbc:PayableAmount>"}}, "BR-DEC"},
        {"no currency", {{"<cbc:TaxableAmount currencyID=\"RSD\">372.00<", "<cbc:TaxableAmount>372.00<"}}, "UBL"},
        {"the issue date after the type code",
         {{"<cbc:IssueDate>2025-10-08</cbc:IssueDate>", ""},
          {"<cbc:InvoiceTypeCode>", "<cbc:IssueDate>2025-10-08</cbc:IssueDate><cbc:InvoiceTypeCode>"}}, "UBL"},
        {"an exempt line without its reason",
         {{"<cbc:TaxExemptionReason>Oslobođeno PDV-RS-24-1-16</cbc:TaxExemptionReason>", ""},
          {"<cbc:TaxExemptionReasonCode>PDV-RS-24-1-16</cbc:TaxExemptionReasonCode>", ""}}, "BR-E-10"},
        {"the wrong profile", {{"urn:mfin.gov.rs:srbdt:2021", "urn:mfin.gov.rs:srbdt:2019"}}, "RS"},
        {"a VAT number without RS", {{"<cbc:CompanyID>RS101234567</cbc:CompanyID>", "<cbc:CompanyID>101234567</cbc:CompanyID>"}}, "RS"},
        {"a unit-less quantity", {{" unitCode=\"KGM\"", ""}}, "BR-23"},
        {"a subtotal that is not its lines' sum", {{">372.00</cbc:TaxableAmount>", ">372.01</cbc:TaxableAmount>"}}, "BR-S-08"},
    };
    // The unedited document must pass, so any problem found below comes from the edits.
    EXPECT_EQ(Ubl::problems(good), QStringList());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bad = good;
        for (const Edit &e : c.edits) {
            // If the writer's output changes so that a searched text no longer occurs, replace
            // would silently do nothing. This ASSERT stops the case before it checks an unedited
            // document.
            ASSERT_TRUE(bad.contains(QByteArray(e.first))) << e.first;
            // QByteArray::replace changes every occurrence. That is why ">793.65<" in the BR-S-09
            // case moves both the tax-inclusive and the payable amount, leaving only the 20 %
            // subtotal's VAT out of line with its rate.
            bad.replace(QByteArray(e.first), QByteArray(e.second));
        }
        // An edit can break more than one rule: a cent off a line also breaks the line sum. So
        // only the expected rule is looked for, not the complete list.
        const QStringList found = Ubl::problems(bad);
        // Matching by prefix lets a problem carry its explanation after the rule id.
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const QString &p) { return p.startsWith(QLatin1String(c.rule)); }))
            << found.join(QLatin1Char('\n')).toStdString();
    }
}

// A public-sector buyer with every optional field, and one with none of them.
TEST(EInvoiceDocument, TheBuyersOptionalFieldsAppearOnlyWhenGiven)
{
    // full adds the four optional buyer fields to the sample, while bare keeps the sample as it
    // is.
    EInvoice::Document full = sample();
    full.buyer.mb = QStringLiteral("07654321");
    full.buyer.postalCode = QStringLiteral("21000");
    full.buyer.jbkjs = QStringLiteral("12345");
    full.buyer.email = QStringLiteral("nabavka@kupac.rs");
    const EInvoice::Document bare = sample();
    // Both documents go through the same checks, and each expectation switches on which one is
    // being tested.
    for (const EInvoice::Document *d : std::initializer_list<const EInvoice::Document *>{&full, &bare}) {
        const QByteArray xml = EInvoice::toXml(*d);
        EXPECT_EQ(Ubl::problems(xml), QStringList());
        const auto root = Ubl::parse(xml);
        const Ubl::Node *buyer = root->at(QStringLiteral("AccountingCustomerParty/Party"));
        ASSERT_TRUE(buyer);
        // Comparing the pointers tells the two documents apart without looking at their fields.
        const bool all = d == &full;
        // Where a field is absent, textAt gives an empty QString, which shows the element is left
        // out rather than written empty.
        EXPECT_EQ(buyer->textAt(QStringLiteral("PartyLegalEntity/CompanyID")), all ? QStringLiteral("07654321") : QString());
        EXPECT_EQ(buyer->textAt(QStringLiteral("PostalAddress/PostalZone")), all ? QStringLiteral("21000") : QString());
        // The public-sector number is written with a JBKJS: prefix.
        EXPECT_EQ(buyer->textAt(QStringLiteral("PartyIdentification/ID")), all ? QStringLiteral("JBKJS:12345") : QString());
        EXPECT_EQ(buyer->textAt(QStringLiteral("Contact/ElectronicMail")), all ? QStringLiteral("nabavka@kupac.rs") : QString());
        // The registration name and the endpoint are written whether or not the optional fields
        // are set.
        EXPECT_EQ(buyer->textAt(QStringLiteral("PartyLegalEntity/RegistrationName")), QStringLiteral("Kupac & sinovi <d.o.o.>"));
        // The buyer's endpoint is the bare PIB, without the RS that the seller's CompanyID
        // carries.
        EXPECT_EQ(buyer->textAt(QStringLiteral("EndpointID")), QStringLiteral("100200300"));
    }
}

// ------------------------------------------------------------------ from the database

class EInvoiceDb : public EngineTest {
protected:
    // Both fixtures are filled for every test, so each test starts from the same invoices.
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base setup failed, or was skipped because the engine is unavailable, there is
        // no usable connection to fill.
        if (HasFatalFailure() || IsSkipped())
            return;
        fillDocumentFixture(conn());
        fillCompany(conn());
    }

    // Reads the invoice keyed by oznaka and broj straight from the database. Its rule problems are
    // checked with EXPECT, not ASSERT, so the parsed tree is still returned and the caller's own
    // checks still run.
    std::unique_ptr<Ubl::Node> document(int oznaka, int broj)
    {
        const QByteArray xml = EInvoice::xmlFor(conn(), oznaka, broj);
        const QStringList found = Ubl::problems(xml);
        EXPECT_EQ(found, QStringList()) << xml.toStdString();
        return Ubl::parse(xml);
    }

    // Returns the list of missing data the reader reports. When xmlFor does not throw, the list is
    // empty, so a test expecting gaps fails on the comparison.
    QStringList missingFor(int oznaka, int broj)
    {
        try {
            EInvoice::xmlFor(conn(), oznaka, broj);
        } catch (const EInvoice::Error &e) {
            // Missing data must be its own kind of error, separate from NotFound, which the gap
            // test checks first.
            EXPECT_EQ(e.kind(), EInvoice::Error::MissingData) << e.message().toStdString();
            // The message must contain "nedostaje: " followed by the same list the error returns,
            // joined with ", ", so what the user reads and what the code returns agree.
            EXPECT_TRUE(e.message().contains(QStringLiteral("nedostaje: ") + e.missingData().join(QStringLiteral(", "))))
                << e.message().toStdString();
            return e.missingData();
        }
        return {};
    }
};

// Invoice 2/1: rates 18 and 8 %, both rebates, two of its lots bought in euros.
// Each row as the print gives it (worked out under the fixture):
//   1: 4 kom x 100.00 - 20.00 - 2 % = 372.00, VAT 66.96, net 93.00
//   2: 4 kom x 10.00 - 8.00          =  32.00, VAT  5.76, net  8.00
//   3: 3 kg x 33.33                  =  99.99, VAT  8.00, net 33.33
//   4: 3 kom x 33.33 - 1.00 - 3 %    =  95.99, VAT  7.68, net 32.00
TEST_P(EInvoiceDb, TwoRatesBothRebatesAndLotsBoughtInEuros)
{
    // The same document check as above, but the figures come from the fixture's rows instead of a
    // hand-built Document.
    const auto root = document(2, 1);
    ASSERT_TRUE(root);
    // The UBL ID is the invoice's text number, not its key 2/1.
    EXPECT_EQ(root->textAt(QStringLiteral("ID")), QStringLiteral("R-15"));
    EXPECT_EQ(root->textAt(QStringLiteral("IssueDate")), QStringLiteral("2024-03-15"));
    EXPECT_EQ(root->textAt(QStringLiteral("DueDate")), QStringLiteral("2024-04-10"));
    EXPECT_EQ(root->textAt(QStringLiteral("InvoiceTypeCode")), QStringLiteral("380"));
    EXPECT_EQ(root->textAt(QStringLiteral("DocumentCurrencyCode")), QStringLiteral("RSD"));

    const Ubl::Node *seller = root->at(QStringLiteral("AccountingSupplierParty/Party"));
    ASSERT_TRUE(seller);
    EXPECT_EQ(seller->textAt(QStringLiteral("EndpointID")), QStringLiteral("101234567"));
    EXPECT_EQ(seller->textAt(QStringLiteral("PartyLegalEntity/CompanyID")), QStringLiteral("08123456"));
    EXPECT_EQ(seller->textAt(QStringLiteral("PostalAddress/StreetName")), QStringLiteral("Bulevar oslobođenja 1"));
    EXPECT_EQ(seller->textAt(QStringLiteral("PostalAddress/PostalZone")), QStringLiteral("21000"));
    EXPECT_EQ(seller->textAt(QStringLiteral("PostalAddress/Country/IdentificationCode")), QStringLiteral("RS"));
    EXPECT_EQ(root->textAt(QStringLiteral("PaymentMeans/PayeeFinancialAccount/ID")), QStringLiteral("160-0000000123456-78"));
    const Ubl::Node *buyer = root->at(QStringLiteral("AccountingCustomerParty/Party"));
    ASSERT_TRUE(buyer);
    EXPECT_EQ(buyer->textAt(QStringLiteral("PartyName/Name")), QStringLiteral("Kupac O'Brien"));
    EXPECT_EQ(buyer->textAt(QStringLiteral("EndpointID")), QStringLiteral("200200200"));
    EXPECT_EQ(buyer->textAt(QStringLiteral("PostalAddress/CityName")), QStringLiteral("Čačak"));
    // The partner row has no public-sector number here, so PartyIdentification is absent.
    EXPECT_FALSE(buyer->child(QStringLiteral("PartyIdentification")));

    // Each row is split on spaces into the six values compared below, in the order the comment
    // gives.
    const QStringList rows[] = {
        // quantity, unit, amount, net price, category, rate
        QStringLiteral("4.00 H87 372.00 93.00 S 18").split(QLatin1Char(' ')),
        QStringLiteral("4.00 H87 32.00 8.00 S 18").split(QLatin1Char(' ')),
        QStringLiteral("3.00 KGM 99.99 33.33 S 8").split(QLatin1Char(' ')),
        QStringLiteral("3.00 H87 95.99 32.00 S 8").split(QLatin1Char(' ')),
    };
    const auto lines = root->children(QStringLiteral("InvoiceLine"));
    ASSERT_EQ(lines.size(), std::size(rows));
    for (size_t i = 0; i < lines.size(); ++i) {
        const Ubl::Node *l = lines[i];
        // Line ids count from 1 in the order of the invoice's rows.
        EXPECT_EQ(l->textAt(QStringLiteral("ID")), QString::number(i + 1));
        EXPECT_EQ((QStringList{l->textAt(QStringLiteral("InvoicedQuantity")),
                               l->child(QStringLiteral("InvoicedQuantity"))->attributes.value(QStringLiteral("unitCode")),
                               l->textAt(QStringLiteral("LineExtensionAmount")), l->textAt(QStringLiteral("Price/PriceAmount")),
                               l->textAt(QStringLiteral("Item/ClassifiedTaxCategory/ID")),
                               l->textAt(QStringLiteral("Item/ClassifiedTaxCategory/Percent"))}),
                  rows[i]);
    }
    // Two rates give two subtotals, with 18 % before 8 %, highest first.
    const auto subtotals = root->child(QStringLiteral("TaxTotal"))->children(QStringLiteral("TaxSubtotal"));
    ASSERT_EQ(subtotals.size(), 2u);
    // 372.00 + 32.00 = 404.00 at 18 %.
    EXPECT_EQ(subtotals[0]->textAt(QStringLiteral("TaxableAmount")), QStringLiteral("404.00"));
    // 66.96 + 5.76 = 72.72, which is also 18 % of 404.00.
    EXPECT_EQ(subtotals[0]->textAt(QStringLiteral("TaxAmount")), QStringLiteral("72.72"));
    // 99.99 + 95.99 = 195.98 at 8 %.
    EXPECT_EQ(subtotals[1]->textAt(QStringLiteral("TaxableAmount")), QStringLiteral("195.98"));
    // 8.00 + 7.68 = 15.68, and 8 % of 195.98 = 15.6784 also rounds to 15.68.
    EXPECT_EQ(subtotals[1]->textAt(QStringLiteral("TaxAmount")), QStringLiteral("15.68"));
    // 72.72 + 15.68 = 88.40.
    EXPECT_EQ(root->textAt(QStringLiteral("TaxTotal/TaxAmount")), QStringLiteral("88.40"));
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/LineExtensionAmount")), QStringLiteral("599.98"));
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/TaxExclusiveAmount")), QStringLiteral("599.98"));
    // 599.98 + 88.40 = 688.38, with no rounding or prepaid amount between the two totals.
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/TaxInclusiveAmount")), QStringLiteral("688.38"));
    EXPECT_EQ(root->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount")), QStringLiteral("688.38"));
}

// An exempt article's tariff names its exemption; an advance invoice's type makes it 386.
TEST_P(EInvoiceDb, AnExemptTariffAndAnAdvanceInvoice)
{
    // Tariff 3's name carries the exemption token that categoryOf turns into E with code
    // PDV-RS-24-1-16.
    conn().exec(QStringLiteral("INSERT INTO _Tarife (Sifra, Naziv) VALUES (3, 'Oslobođeno PDV-RS-24-1-16')"));
    conn().exec(QStringLiteral("UPDATE _Artikli SET Tarifa = 3 WHERE Sifra = 3"));
    // Invoice 2/3 gets a due date so that a missing date is not reported and xmlFor returns a
    // document.
    conn().exec(QStringLiteral("UPDATE _Fakt SET DatValute = '2024-03-31' WHERE Oznaka = 2 AND Broj = 3"));
    // A second line is added to 2/3: article 3, one piece at 55.55, rate 0, under the exempt
    // tariff.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                               "KalkOznaka, KalkBroj, KalkRbr) VALUES (2, 3, 2, 3, 1, 55.55, 0, 0, 0, 1, 3, 2)"));
    // Document type 4 carries Tip 2, which is what makes its invoices advance invoices.
    conn().exec(QStringLiteral("INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (4, 'Avansna faktura', FALSE, 2)"));
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, TipPosla) "
                               "VALUES (4, 1, 2, 'AF-1', '2024-03-01', '2024-03-08', 1)"));
    // The advance invoice's one line is 2 x 50.00 at 20 %.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, "
                               "KalkOznaka, KalkBroj, KalkRbr) VALUES (4, 1, 1, 1, 2, 50, 0, 0, 20, 1, 2, 1)"));

    const auto exempt = document(2, 3);
    ASSERT_TRUE(exempt);
    const auto subtotals = exempt->child(QStringLiteral("TaxTotal"))->children(QStringLiteral("TaxSubtotal"));
    // The existing taxed line and the new zero-rate line give two subtotals, with the exempt one
    // second.
    ASSERT_EQ(subtotals.size(), 2u);
    EXPECT_EQ(subtotals[1]->textAt(QStringLiteral("TaxCategory/ID")), QStringLiteral("E"));
    EXPECT_EQ(subtotals[1]->textAt(QStringLiteral("TaxCategory/TaxExemptionReasonCode")), QStringLiteral("PDV-RS-24-1-16"));
    EXPECT_EQ(subtotals[1]->textAt(QStringLiteral("TaxableAmount")), QStringLiteral("55.55"));
    // textAt returns the first InvoiceLine, the fixture's taxed line, so it stays S.
    EXPECT_EQ(exempt->textAt(QStringLiteral("InvoiceLine/Item/ClassifiedTaxCategory/ID")), QStringLiteral("S"));
    EXPECT_EQ(exempt->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount")), QStringLiteral("79.15")); // 20.00 + 3.60 + 55.55

    const auto advance = document(4, 1);
    ASSERT_TRUE(advance);
    // The advance invoice gets type code 386, a different period description code and no Delivery
    // element.
    EXPECT_EQ(advance->textAt(QStringLiteral("InvoiceTypeCode")), QStringLiteral("386"));
    EXPECT_EQ(advance->textAt(QStringLiteral("InvoicePeriod/DescriptionCode")), QStringLiteral("432"));
    EXPECT_FALSE(advance->child(QStringLiteral("Delivery")));
    // 2 x 50.00 = 100.00, plus 20 % VAT = 120.00.
    EXPECT_EQ(advance->textAt(QStringLiteral("LegalMonetaryTotal/PayableAmount")), QStringLiteral("120.00"));
}

// Every gap is named in one message, the invoice is never half-written.
TEST_P(EInvoiceDb, WhatIsMissingIsNamed)
{
    // An invoice that does not exist is NotFound, not a list of gaps, and the message names its
    // key.
    try {
        EInvoice::xmlFor(conn(), 2, 99);
        // Reached only when xmlFor returned instead of throwing.
        ADD_FAILURE() << "an invoice that does not exist";
    } catch (const EInvoice::Error &e) {
        EXPECT_EQ(e.kind(), EInvoice::Error::NotFound);
        EXPECT_EQ(e.message(), QStringLiteral("Faktura 2/99 ne postoji."));
    }

    // Invoice 2/2 has no rows, and that is its only gap.
    EXPECT_EQ(missingFor(2, 2), QStringList{QStringLiteral("stavke fakture")});

    // Each of these four updates breaks one field. The test then checks that every gap is reported
    // in a single error, in the order company, buyer, lines, due date.
    conn().exec(QStringLiteral("UPDATE _Partner SET Pib = NULL, Mesto = '' WHERE Sifra = 2"));
    // Article 2 is on the third row of 2/1, so the gap names item 3 by its row number, not by the
    // article's code.
    conn().exec(QStringLiteral("UPDATE _Artikli SET JedMere = 'kesa' WHERE Sifra = 2"));
    // The PIB has 7 digits, not 9, and its text is quoted back. "Nemačka" is neither Srbija nor a
    // two-letter code.
    conn().exec(QStringLiteral("UPDATE _regi SET regPib = '1012345', regMaticni = NULL, regDrzava = 'Nemačka'"));
    conn().exec(QStringLiteral("UPDATE _Fakt SET DatValute = NULL WHERE Oznaka = 2 AND Broj = 1"));
    EXPECT_EQ(missingFor(2, 1), (QStringList{QStringLiteral("ispravan PIB firme (9 cifara, a ne \"1012345\")"),
                                             QStringLiteral("matični broj firme"),
                                             QStringLiteral("država firme (Srbija ili oznaka zemlje od dva slova)"),
                                             QStringLiteral("PIB kupca"), QStringLiteral("mesto kupca"),
                                             QStringLiteral("jedinica mere stavke 3 (\"kesa\" nije poznata jedinica)"),
                                             QStringLiteral("datum valute")}));

    // A zero rate with no tariff gives no reason for the exemption.
    conn().exec(QStringLiteral("UPDATE _FaktStav SET ProcPDV = 0 WHERE Oznaka = 2 AND Broj = 3"));
    // Every row of 2/3 becomes zero-rated without an exempt tariff. contains is used because other
    // gaps may be listed as well.
    EXPECT_TRUE(missingFor(2, 3).contains(QStringLiteral("tarifa stavke 1 (stopa 0 %: razlog oslobođenja)")));
}

// The partner's registration and public-sector numbers, postal code and e-mail
// reach the buyer wherever the partner's row carries them.
TEST_P(EInvoiceDb, ThePartnersOwnNumbersReachTheBuyer)
{
    // These columns are added only here, and the other tests read 2/1 without them, so the reader
    // takes the buyer's optional numbers only where _Partner has them.
    for (const char *column : {"MB VARCHAR(20)", "PTT VARCHAR(10)", "JBKJS VARCHAR(10)", "Email VARCHAR(100)"})
        conn().exec(QStringLiteral("ALTER TABLE _Partner ADD COLUMN ") + QLatin1String(column));
    conn().exec(QStringLiteral("UPDATE _Partner SET MB = '07654321', PTT = '32000', JBKJS = '12345', Email = 'kupac@primer.rs' "
                               "WHERE Sifra = 2"));
    // The same invoice as in the first database test, now with the partner's extra columns filled.
    const auto root = document(2, 1);
    ASSERT_TRUE(root);
    const Ubl::Node *buyer = root->at(QStringLiteral("AccountingCustomerParty/Party"));
    ASSERT_TRUE(buyer);
    EXPECT_EQ(buyer->textAt(QStringLiteral("PartyLegalEntity/CompanyID")), QStringLiteral("07654321"));
    EXPECT_EQ(buyer->textAt(QStringLiteral("PostalAddress/PostalZone")), QStringLiteral("32000"));
    // The partner's JBKJS column comes out with the same JBKJS: prefix as a hand-built buyer's.
    EXPECT_EQ(buyer->textAt(QStringLiteral("PartyIdentification/ID")), QStringLiteral("JBKJS:12345"));
    EXPECT_EQ(buyer->textAt(QStringLiteral("Contact/ElectronicMail")), QStringLiteral("kupac@primer.rs"));

    // Two digits instead of five makes the number invalid. It is then the only gap, and its text
    // is quoted back.
    conn().exec(QStringLiteral("UPDATE _Partner SET JBKJS = '12' WHERE Sifra = 2"));
    EXPECT_EQ(missingFor(2, 1), QStringList{QStringLiteral("ispravan JBKJS kupca (5 cifara, a ne \"12\")")});
}

VENDROLIS_BOTH_ENGINES(EInvoiceDb);

} // namespace
