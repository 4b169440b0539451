// The invoice and the receipt printed from the templates delivered with the
// program, read back from the PDF as a reader sees them.
#include "PrintFixture.h"
#include "common/UiHelpers.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "framework/DocumentPrint.h"
#include "framework/TemplateReport.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <QFile>
#include <algorithm>



namespace {

// Prints the invoice and the receipt from the template reports into PDF files in a scratch folder,
// then reads each page back as text and as positioned words, so the checks see what a reader of
// the document sees. Each test first seeds documents through the fixture with addInvoice or direct
// inserts. It then builds a TemplateReport with invoiceReport or receiptReport, against either
// resourceFolder() or a scratch folder holding copied templates, writes it with writePdf and
// inspects it with pdfPages, pdfWords and linesWith. The interactive actions printInvoice and
// printReceipt are watched for a modal previewer, and the warnings they raise collect in messages.
// Each fixture is registered through VENDROLIS_BOTH_ENGINES.
QString shipped(const QString &path)
{
    // Resolves a relative path such as Stampa/StampaFakt.html against resourceFolder(). The
    // failure cases use it to copy exactly one shipped file into the scratch folder.
    return QDir(resourceFolder()).filePath(path);
}

// Adds the hand-worked R-15 invoice and a print-to-PDF helper to PrintTest. ReceiptPrint derives
// from this class, so its tests run on the same base setup.
class DocumentPrint : public PrintTest {
protected:
    // The invoice of the 18 % / 8 % rates with a second rebate on two rows; the
    // expected figures are worked out by hand, each row rounded to the cent (the
    // net price per unit from the exact base: 237,2625 / 2,5 = 94,905 -> 94,91).
    void addR15()
    {
        // The row fields are: code, name, unit, quantity, price, rebate amount, second rebate
        // percent and VAT rate, as the expected printed rows bear out. For row 1 that gives 10 ×
        // 40,00 = 400,00, less the 20,00 rebate and 2 % of 400,00 = 8,00, which leaves 372,00.
        addInvoice(5, 15, QStringLiteral("R-15"),
                   {{QStringLiteral("8600001000011"), QStringLiteral("Brašno T-500"), QStringLiteral("kg"), QStringLiteral("10"),
                     QStringLiteral("40.00"), QStringLiteral("20.00"), QStringLiteral("2.00"), QStringLiteral("18")},
                    {QStringLiteral("8600002000028"), QStringLiteral("Mleko 2,8% mm"), QStringLiteral("l"), QStringLiteral("3"),
                     QStringLiteral("33.33"), QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("8")},
                    {QStringLiteral("8600003000035"), QStringLiteral("Sok od jabuke"), QStringLiteral("kom"), QStringLiteral("7"),
                     QStringLiteral("12.35"), QStringLiteral("1.50"), QStringLiteral("0.00"), QStringLiteral("18")},
                    {QStringLiteral("8600004000042"), QStringLiteral("Šećer kristal"), QStringLiteral("kg"), QStringLiteral("2.5"),
                     QStringLiteral("99.90"), QStringLiteral("0.00"), QStringLiteral("5.00"), QStringLiteral("8")}});
    }

    // Builds the report for document oznaka/broj from the shipped templates, writes it to name in
    // the scratch folder and returns one text per page. A failed write is only an EXPECT, so the
    // caller's page-count assertion is what stops the test.
    QStringList printInvoicePdf(int oznaka, int broj, const QString &name = QStringLiteral("faktura.pdf"))
    {
        TemplateReport report = invoiceReport(oznaka, broj, resourceFolder());
        const QString pdf = scratchFile(name);
        EXPECT_TRUE(report.writePdf(pdf));
        return pdfPages(pdf);
    }
};

TEST_P(DocumentPrint, TheInvoicePrintsItsTitleItemsAndFiguresThatAddUp)
{
    addR15();
    const QStringList pages = printInvoicePdf(5, 15);
    // Four rows fit on one page, and every check below reads pages[0] alone.
    ASSERT_EQ(pages.size(), 1);
    const QString &text = pages[0];

    // The title keeps its two spaces: the gap before the mark is twice the one before "br.".
    EXPECT_EQ(linesWith(text, {QStringLiteral("Račun br. R-15")}).size(), 1) << text.toStdString();
    // Re-reads the same file, named by printInvoicePdf's default, as words that carry their
    // horizontal extents. The line text alone would not show how wide a gap is.
    const std::vector<PdfWord> words = pdfWords(scratchFile(QStringLiteral("faktura.pdf")));
    const auto title = std::find_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == QStringLiteral("Račun"); });
    // Guards the reads of title[1] and title[2]: the title word must be found and be followed by
    // two more words.
    ASSERT_TRUE(title != words.end() && title + 2 < words.end());
    ASSERT_EQ(title[1].text, QStringLiteral("br."));
    ASSERT_EQ(title[2].text, QStringLiteral("R-15"));
    // A gap runs from the end of one word to the start of the next. One space gives a ratio near 1
    // and two spaces near 2; the 0.25 tolerance accepts ratios from 1.75 to 2.25.
    const double oneSpace = title[1].xMin - title[0].xMax, twoSpaces = title[2].xMin - title[1].xMax;
    EXPECT_NEAR(twoSpaces / oneSpace, 2.0, 0.25);
    // Each entry is a set of words that one printed line must hold together, so a label and its
    // value must share a line.
    const QStringList buyer[] = {{QStringLiteral("Kafana 'Kod Mike' & sinovi")}, {QStringLiteral("Kisačka 14")},
                                 {QStringLiteral("Milan Jovanović")}, {QStringLiteral("PIB: 100200300")},
                                 {QStringLiteral("Datum prometa dobara:"), QStringLiteral("08.10.2025")},
                                 {QStringLiteral("Rok plaćanja:"), QStringLiteral("15 dana")},
                                 {QStringLiteral("Račun sastavio:"), QStringLiteral("Jelena Đorđević")}};
    // Only presence is required here, so these lines may also repeat elsewhere on the page.
    for (const QStringList &words : buyer)
        EXPECT_FALSE(linesWith(text, words).isEmpty()) << words.join(QLatin1Char(' ')).toStdString();

    // Rbr, Lager br., Naziv, Cena, Rabat %, Rabat, Kol., j.m., PDV, neto price, amount.
    const QStringList items[] = {
        QStringLiteral("1 8600001000011 Brašno T-500 40,00 5,00 20,00 10,00 kg 18% 37,20 372,00").split(QLatin1Char(' ')),
        QStringLiteral("2 8600002000028 Mleko 2,8% mm 33,33 0,00 0,00 3,00 l 8% 33,33 99,99").split(QLatin1Char(' ')),
        QStringLiteral("3 8600003000035 Sok od jabuke 12,35 1,74 1,50 7,00 kom 18% 12,14 84,95").split(QLatin1Char(' ')),
        QStringLiteral("4 8600004000042 Šećer kristal 99,90 0,00 0,00 2,50 kg 8% 94,91 237,26").split(QLatin1Char(' ')),
    };
    // Each row must appear exactly once. Row 3, for example: 7 × 12,35 = 86,45, less the 1,50
    // rebate = 84,95. The 1,50 is 1,74 % of 86,45, and 84,95 / 7 = 12,135…, printed as 12,14 per
    // unit.
    for (const QStringList &words : items)
        EXPECT_EQ(linesWith(text, words).size(), 1) << words.join(QLatin1Char(' ')).toStdString() << "\n" << text.toStdString();

    // VAT at each rate over its own items only; the total is the amounts plus the VAT.
    EXPECT_EQ(linesWith(text, {QStringLiteral("Ukupno:"), QStringLiteral("794,20")}).size(), 1);
    // The 18 % rows are 1 and 3: (372,00 + 84,95) × 0,18 = 82,251, printed as 82,25.
    EXPECT_EQ(linesWith(text, {QStringLiteral("PDV 18%:"), QStringLiteral("82,25")}).size(), 1);
    // The 8 % rows are 2 and 4: (99,99 + 237,26) × 0,08 = 26,98.
    EXPECT_EQ(linesWith(text, {QStringLiteral("PDV 8%:"), QStringLiteral("26,98")}).size(), 1);
    // 794,20 + 82,25 + 26,98 = 903,43.
    EXPECT_EQ(linesWith(text, {QStringLiteral("Svega:"), QStringLiteral("903,43")}).size(), 1);

    // The company in the page footer.
    for (const QString &company : {QStringLiteral("e-mail: office@mojafirma.rs telefon/fax: 021/555-333"),
                                   QStringLiteral("adresa: Bulevar oslobođenja 1, 21000 Novi Sad, Srbija"),
                                   QStringLiteral("www.mojafirma.rs"), QStringLiteral("Strana 1 od 1")})
        EXPECT_FALSE(linesWith(text, {company}).isEmpty()) << company.toStdString();
    // Its bank line is its own, from the company data: no other bank or account.
    EXPECT_EQ(linesWith(text, {QStringLiteral("Banka Primer a.d., 160-123456-78")}).size(), 1) << text.toStdString();
    // Checked against the whole page text, not one line, so these literals may appear nowhere on
    // the printed page.
    EXPECT_FALSE(text.contains(QStringLiteral("Intesa"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("160-0000412578901-57"))) << text.toStdString();
}

// Sixty items run over several pages: every page has the column header and the
// footer with its number and the company's lines; every item is printed once.
TEST_P(DocumentPrint, ALongInvoiceHasItsHeaderAndFooterOnEveryPage)
{
    addInvoice(5, 16, QStringLiteral("R-16"), manyItems(60));
    const QStringList pages = printInvoicePdf(5, 16);
    // At least two pages are needed, or the header and footer repetition below would prove
    // nothing.
    ASSERT_GE(pages.size(), 2);
    QStringList printed;
    // Exactly two digits follow the word. The numbers are collected in page order, so the
    // comparison after the loop catches a row that is lost, repeated or reordered at a page break.
    static const QRegularExpression item(QStringLiteral("Artikal (\\d\\d)"));
    for (int p = 0; p < pages.size(); ++p) {
        // Tags each failure with the 1-based page number.
        SCOPED_TRACE(p + 1);
        // The column headings are split on '|' because several of them contain spaces. Each page
        // must hold the header line exactly once.
        EXPECT_EQ(linesWith(pages[p], QStringLiteral("Rbr|Lager br.|Naziv robe|Cena|Rabat %|Rabat|Kol.|j.m.|PDV|Cena / j.m.|"
                                                     "Iznos (din.)").split(QLatin1Char('|'))).size(), 1)
            << pages[p].toStdString();
        // The footer carries the page's own number and the total read back, e.g. "Strana 2 od 3"
        // on the second of three pages.
        EXPECT_EQ(linesWith(pages[p], {QStringLiteral("Strana %1 od %2").arg(p + 1).arg(pages.size())}).size(), 1);
        // The signature labels must share one line on every page, not only on the last.
        EXPECT_EQ(linesWith(pages[p], {QStringLiteral("Robu primio:"), QStringLiteral("Račun sastavio:")}).size(), 1);
        EXPECT_EQ(linesWith(pages[p], {QStringLiteral("e-mail: office@mojafirma.rs")}).size(), 1);
        EXPECT_EQ(linesWith(pages[p], {QStringLiteral("www.mojafirma.rs")}).size(), 1);
        for (auto it = item.globalMatch(pages[p]); it.hasNext();)
            printed << it.next().captured(1);
    }
    QStringList all;
    // arg(i, 2, 10, '0') pads to two digits, e.g. 7 becomes "07", to match what the regex
    // captures.
    for (int i = 1; i <= 60; ++i)
        all << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    // Ordered equality: every item from 01 to 60 is printed exactly once, across all pages.
    EXPECT_EQ(printed, all);
    // Odd quantities 1..59 at 18 % (9.000,00), even ones 2..60 at 8 % (9.300,00), all at 10,00.
    EXPECT_EQ(linesWith(pages.last(), {QStringLiteral("Ukupno:"), QStringLiteral("18.300,00")}).size(), 1);
    // 9.000,00 × 18 % = 1.620,00.
    EXPECT_EQ(linesWith(pages.last(), {QStringLiteral("PDV 18%:"), QStringLiteral("1.620,00")}).size(), 1);
    // 9.300,00 × 8 % = 744,00.
    EXPECT_EQ(linesWith(pages.last(), {QStringLiteral("PDV 8%:"), QStringLiteral("744,00")}).size(), 1);
    // 18.300,00 + 1.620,00 + 744,00 = 20.664,00.
    EXPECT_EQ(linesWith(pages.last(), {QStringLiteral("Svega:"), QStringLiteral("20.664,00")}).size(), 1);
}

TEST_P(DocumentPrint, AnInvoiceWithoutItemsPrintsNoRows)
{
    // An empty item list, so the report has to cope with a detail section that has no rows.
    addInvoice(5, 18, QStringLiteral("R-18"), {});
    const QStringList pages = printInvoicePdf(5, 18);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Račun br. R-18")}).size(), 1);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Ukupno:"), QStringLiteral("0,00")}).size(), 1);
    EXPECT_EQ(linesWith(pages[0], {QStringLiteral("Svega:"), QStringLiteral("0,00")}).size(), 1);
    // The regex matches any rate, so no VAT line of any kind may appear when there are no items.
    EXPECT_FALSE(pages[0].contains(QRegularExpression(QStringLiteral("PDV \\d+%:"))));
    // A unit cell between spaces is how a printed item row would show, so its absence means no row
    // was printed.
    EXPECT_FALSE(pages[0].contains(QStringLiteral(" kom ")));
}

// The print action: the previewer with the invoice, or, when the template or the
// logo is missing, a message naming the file and no previewer.
TEST_P(DocumentPrint, PrintingShowsThePreviewerOrSaysWhatIsMissing)
{
    addR15();
    HangGuard guard;
    {
        QString caption;
        int pagesShown = 0;
        // Runs when the print action opens its modal window. It records the caption and the
        // previewer's page count, then rejects the window through a queued call, so the reject is
        // handled by the window's own event loop once the callback returns.
        OnModal preview([&](QWidget *w) {
            caption = w->windowTitle();
            if (auto *pw = w->findChild<QPrintPreviewWidget *>())
                pagesShown = pw->pageCount();
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
        printInvoice(5, 15);
        // The caption keeps the title's two spaces before the document mark.
        EXPECT_EQ(caption, QStringLiteral("Pregled štampe: Račun br.  R-15"));
        EXPECT_EQ(pagesShown, 1);
        // A successful print raises no message.
        EXPECT_TRUE(messages.isEmpty()) << messageTexts().join(QLatin1Char('\n')).toStdString();
    }

    // From here on, the scratch folder stands in as the resource folder, so each case controls
    // which of the two files exists.
    const QString folder = scratch.path();
    QDir(folder).mkpath(QStringLiteral("Stampa"));
    QDir(folder).mkpath(QStringLiteral("Graphics"));
    // Each case copies one file, and the message must name the other one by its full native path.
    const struct {
        const char *what;
        const char *copy;
        QString message;
    } cases[] = {
        {"no logo", "Stampa/StampaFakt.html",
         QStringLiteral("Nije pronađena slika za štampu: ") + QDir::toNativeSeparators(scratchFile(QStringLiteral("Graphics/Logo.jpg")))},
        {"no template", "Graphics/Logo.jpg",
         QStringLiteral("Nije pronađen šablon za štampu: ") + QDir::toNativeSeparators(scratchFile(QStringLiteral("Stampa/StampaFakt.html")))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed before each copy. Otherwise the second case would still hold the
        // first case's file and would have both.
        for (const char *f : {"Stampa/StampaFakt.html", "Graphics/Logo.jpg"})
            QFile::remove(scratchFile(QString::fromLatin1(f)));
        ASSERT_TRUE(QFile::copy(shipped(QString::fromLatin1(c.copy)), scratchFile(QString::fromLatin1(c.copy))));
        // Clears the messages of the previous case, so the comparison below sees this case's
        // messages alone.
        messages.clear();
        bool previewShown = false;
        // Polls every 5 ms for any modal widget. One that appears is recorded and closed, so a
        // previewer shown by mistake fails the test instead of blocking it.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                previewShown = true;
                w->close();
            }
        });
        watch.start(5);
        // Prints from the scratch folder instead of the shipped resources.
        printInvoice(5, 15, nullptr, folder);
        EXPECT_FALSE(previewShown);
        EXPECT_EQ(messageTexts(), QStringList{c.message});
        // value(0) returns a default entry when the list is empty, so this read cannot go out of
        // range.
        EXPECT_EQ(messages.value(0).type, MsgDlgType::Warning);
    }
}

// The demo company's invoices are of today's rates (20 %, 10 %, 0 %) and carry
// second rebates: the printed summary has a VAT line for each rate on the
// invoice, and the amounts plus those lines are the total the procedure gives.
class DemoPrint : public ScreenTest {
protected:
    // Sets demo before the base SetUp runs, so it is already in place during that setup.
    void SetUp() override
    {
        demo = true;
        ScreenTest::SetUp();
    }
    // Gives this fixture its own scratch folder, because it derives from ScreenTest and not
    // PrintTest.
    QTemporaryDir scratch;
};

TEST_P(DemoPrint, ARealInvoiceHasALineForEachRateAndAddsUp)
{
    const int oznaka = 2, broj = 34; // six items at 20, 10 and 0 %, with a house rebate
    const QString pdf = scratch.filePath(QStringLiteral("demo.pdf"));
    ASSERT_TRUE(invoiceReport(oznaka, broj, resourceFolder()).writePdf(pdf));
    // Joins the pages with a form feed, so one regex search covers every page.
    const QString text = pdfPages(pdf).join(QLatin1Char('\f'));
    // Finds the label followed by whitespace and a figure with dot thousands and a comma before
    // two decimals, e.g. "Svega: 1.234,56". A failed parse gives -1, which cannot equal any real
    // total.
    const auto amountAfter = [&](const QString &label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("\\s+([0-9.]+,\\d\\d)")).match(text);
        EXPECT_TRUE(m.hasMatch()) << label.toStdString() << "\n" << text.toStdString();
        return Decimal::parseUser(m.captured(1)).value_or(Decimal(-1, 0));
    };
    Decimal vat(0, 2);
    QStringList rates;
    static const QRegularExpression vatLine(QStringLiteral("PDV (\\d+)%:\\s+([0-9.]+,\\d\\d)"));
    // Reads every VAT line in the order it appears, keeping its rate as text and summing its
    // amount.
    for (auto it = vatLine.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rates << m.captured(1);
        // The regex has already matched the money format, so the parse result is dereferenced
        // without a check.
        vat = vat + *Decimal::parseUser(m.captured(2));
    }
    // The exact list also fixes the order of the rates on the page and forbids a repeated line.
    EXPECT_EQ(rates, (QStringList{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("0")}));
    const Decimal total = amountAfter(QStringLiteral("Svega:"));
    // The printed amount plus the sum of all VAT lines must give the printed total.
    EXPECT_EQ(amountAfter(QStringLiteral("Ukupno:")) + vat, total);
    // Recomputes each row as price × quantity, less the rebate, less HRabat percent of the gross,
    // then rounds it with round_money before summing. This is the same per-row rounding the
    // printed rows use.
    const QVariant expected = conn().scalar(QStringLiteral("SELECT SUM(round_money(s.Cena * s.Kolicina - s.Rabat - "
                                                          "divide(s.Cena * s.Kolicina * s.HRabat, 100))) FROM _FaktStav s "
                                                          "WHERE s.Oznaka = 2 AND s.Broj = 34"));
    EXPECT_EQ(amountAfter(QStringLiteral("Ukupno:")), Decimal::fromDouble(expected.toDouble(), 2));
    // At least one rate must have produced a nonzero VAT amount.
    EXPECT_GT(vat, Decimal(0, 2));
}

// The receipt list and its items as the receipts screen holds them: the print
// shows the selected receipt and exactly the items under it.
class ReceiptPrint : public DocumentPrint {
protected:
    void SetUp() override
    {
        DocumentPrint::SetUp();
        // Stops here when the base setup failed or skipped the test, so the inserts below never
        // run against a fixture that is not ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        // A second receipt with items of its own; the first is the fixture's lots.
        addInvoice(5, 17, QStringLiteral("R-17"),
                   {{QStringLiteral("8600101000017"), QStringLiteral("Kafa mlevena"), QStringLiteral("kom"), QStringLiteral("1"),
                     QStringLiteral("1.00"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("18")},
                    {QStringLiteral("8600102000014"), QStringLiteral("Čaj planinski"), QStringLiteral("kom"), QStringLiteral("1"),
                     QStringLiteral("1.00"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("18")}});
        // The receipt header uses TipPosla 1, which matches the @TipPosla parameter set on the
        // receipt list below, so the list includes this receipt.
        conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, TipPosla) "
                                   "VALUES (1, 2, 2, 'UF-2025/0047', :d, :v, 1)"),
                    {{QStringLiteral("d"), QDate(2025, 11, 3)}, {QStringLiteral("v"), QDate(2025, 12, 3)}});
        int rbr = 0;
        for (const auto &[name, code] : {std::pair{"Jogurt 1,5 l", "8600900000101"}, std::pair{"Sir gauda", "8600900000102"},
                                         std::pair{"Pavlaka 20% mm 400 g", "8600900000103"}}) {
            // Takes the next free article code as the highest plus one, or 1 on an empty table, so
            // the three new articles never collide with existing ones.
            const int article = conn().scalar(QStringLiteral("SELECT COALESCE(MAX(Sifra), 0) + 1 FROM _Artikli")).toInt();
            conn().exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv, JedMere, InvBroj, Posao) VALUES (:s, :n, 'kom', :i, 1)"),
                        {{QStringLiteral("s"), article}, {QStringLiteral("n"), QString::fromUtf8(name)},
                         {QStringLiteral("i"), QString::fromUtf8(code)}});
            ++rbr;
            // Quantities are 12 × rbr plus a half: 12.50, 24.50 and 36.50, the figures the receipt
            // test expects.
            conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina) VALUES (1, 2, :r, :a, :k)"),
                        {{QStringLiteral("r"), rbr}, {QStringLiteral("a"), article},
                         {QStringLiteral("k"), money(QStringLiteral("%1.50").arg(rbr * 12))}});
        }
        // The receipt list and its items as the receipts screen holds them.
        dmPodaci->adsKalkul->setParameter(QStringLiteral("@TipPosla"), 1);
        // Links the items to the receipt list on Oznaka and Broj, so the item dataset follows the
        // current receipt.
        dmPodaci->adsKalkulStavke->setMaster(dmPodaci->adsKalkul, {{QStringLiteral("Oznaka"), QStringLiteral("Oznaka")},
                                                                    {QStringLiteral("Broj"), QStringLiteral("Broj")}});
        // The master is opened before the detail, so the detail is filtered by a current receipt
        // from the start.
        dmPodaci->adsKalkul->open();
        dmPodaci->adsKalkulStavke->open();
    }
    Dataset &receipts() { return *dmPodaci->adsKalkul; }
    Dataset &items() { return *dmPodaci->adsKalkulStavke; }
};

TEST_P(ReceiptPrint, TheReceiptListsExactlyItsOwnItems)
{
    receipts().last(); // UF-2025/0047, whose items the screen now shows
    // receiptReport prints the current record of receipts() with the rows items() holds for it.
    TemplateReport report = receiptReport(receipts(), items(), resourceFolder());
    const QString pdf = scratchFile(QStringLiteral("prijemnica.pdf"));
    ASSERT_TRUE(report.writePdf(pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString &text = pages[0];
    EXPECT_EQ(linesWith(text, {QStringLiteral("Prijemnica broj: UF-2025/0047")}).size(), 1) << text.toStdString();
    EXPECT_EQ(linesWith(text, {QStringLiteral("Dobavljač: Mlekara Panonija a.d.")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Datum: 03.11.2025")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Datum plaćanja: 03.12.2025")}).size(), 1);
    EXPECT_EQ(linesWith(text, {QStringLiteral("Rbr"), QStringLiteral("Inv. broj"), QStringLiteral("Naziv artikla"),
                               QStringLiteral("Količina")}).size(), 1);
    // Each line holds the row number, inventory code, article name and quantity, checked as a
    // group.
    const QStringList lines[] = {
        QStringLiteral("1|8600900000101|Jogurt 1,5 l|12,50").split(QLatin1Char('|')),
        QStringLiteral("2|8600900000102|Sir gauda|24,50").split(QLatin1Char('|')),
        QStringLiteral("3|8600900000103|Pavlaka 20% mm 400 g|36,50").split(QLatin1Char('|')),
    };
    for (const QStringList &words : lines)
        EXPECT_EQ(linesWith(text, words).size(), 1) << words.join(QLatin1Char(' ')).toStdString() << "\n" << text.toStdString();
    // Nothing of the other receipt.
    for (const QString &other : {QStringLiteral("Brašno"), QStringLiteral("Mleko 2,8%"), QStringLiteral("Kafa"), QStringLiteral("Čaj")})
        EXPECT_FALSE(text.contains(other)) << other.toStdString();
    EXPECT_EQ(linesWith(text, {QStringLiteral("Strana 1")}).size(), 1);
    // The print date is the current date in dd.MM.yyyy form.
    EXPECT_EQ(linesWith(text, {QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))}).size(), 1);
}

// Each print reads the template again: editing the file changes the next print.
TEST_P(ReceiptPrint, AnEditedTemplateChangesTheNextPrint)
{
    // The receipt template is copied into a scratch Stampa folder, so the test can edit it.
    QDir(scratch.path()).mkpath(QStringLiteral("Stampa"));
    const QString copy = scratchFile(QStringLiteral("Stampa/StampaKalk.html"));
    ASSERT_TRUE(QFile::copy(shipped(QStringLiteral("Stampa/StampaKalk.html")), copy));
    // Gives the owner read and write rights, so the truncating write below can open the copy even
    // if it kept a read-only mode from its source.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    // Each call builds a new report from the scratch folder. The second print therefore shows
    // whether the template is read again on each print.
    const auto printed = [&](const QString &name) {
        TemplateReport report = receiptReport(receipts(), items(), scratch.path());
        const QString pdf = scratchFile(name);
        EXPECT_TRUE(report.writePdf(pdf));
        return pdfPages(pdf).join(QLatin1Char('\f'));
    };
    const QString first = printed(QStringLiteral("1.pdf"));
    EXPECT_TRUE(first.contains(QStringLiteral("Dobavljač:")));

    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Changes the supplier label in the template text only, leaving the data placeholders around
    // it untouched.
    text.replace(QStringLiteral("Dobavljač:"), QStringLiteral("Isporučilac robe:"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();

    const QString second = printed(QStringLiteral("2.pdf"));
    // The new label must be followed by the supplier's name from the data, and the old label must
    // be gone.
    EXPECT_TRUE(second.contains(QStringLiteral("Isporučilac robe: Mlekara Panonija a.d.")));
    EXPECT_FALSE(second.contains(QStringLiteral("Dobavljač:")));
}

// Without its template the print says where it looked, and shows no previewer.
TEST_P(ReceiptPrint, AMissingTemplateIsSaidAndNothingIsShown)
{
    HangGuard guard;
    bool previewShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            previewShown = true;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(5);
    // The scratch folder has no Stampa/StampaKalk.html, so the template is missing.
    printReceipt(receipts(), items(), nullptr, scratch.path());
    // Lets pending events run before the checks.
    QApplication::processEvents();
    EXPECT_FALSE(previewShown);
    // Exactly one message: the missing template is reported once.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("Nije pronađen šablon za štampu: ")
                                    + QDir::toNativeSeparators(scratchFile(QStringLiteral("Stampa/StampaKalk.html"))));
    EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
}

// Runs the invoice tests under both registrations.
VENDROLIS_BOTH_ENGINES(DocumentPrint);
// ReceiptPrint tests are registered separately, even though the class derives from DocumentPrint.
VENDROLIS_BOTH_ENGINES(ReceiptPrint);
VENDROLIS_BOTH_ENGINES(DemoPrint);

} // namespace
