// The template report: what a template can say about its data, page parts on
// every page, faulty templates, the previewer with its PDF export, and the browse
// form's printer setup and print abort.
#include "PrintFixture.h"
#include "common/UiHelpers.h"
#include "data/Dataset.h"
#include "framework/PrintJob.h"
#include "framework/SaveDialog.h"
#include "framework/TemplateReport.h"
#include "framework/c_Data.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>



namespace {

// Fixture that builds one scratch table of three rows and opens `rows` over it, ordered by Rbr, so
// every test sees the rows in the same order. The text holds characters HTML must escape, a run of
// two spaces, letters outside ASCII and a two-line note. Cena and Stopa are two-place decimals,
// Kurs has three places, and Prazno is never written, so it stays NULL.
class TemplateReportTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // If the base fixture could not prepare the connection, stop here: the statements below
        // would only add errors on top of a missing database.
        if (HasFatalFailure() || IsSkipped())
            return;
        conn().exec(QStringLiteral("CREATE TABLE t_stavke (Rbr INTEGER, Naziv NVARCHAR(50), Cena NUMERIC(18,2), "
                                   "Stopa NUMERIC(18,2), Dat DATE, Napomena TEXT, Kurs NUMERIC(18,3), Prazno NUMERIC(18,2))"));
        // Every value is bound as a parameter, so quotes, ampersands and angle brackets reach the
        // table unchanged. Cena and Stopa go through money(), and Kurs is parsed with three
        // decimal places, so the report sees decimals rather than floating-point numbers.
        const auto row = [this](int rbr, const QString &naziv, const QString &cena, const QString &stopa, QDate dat,
                                const QString &napomena) {
            conn().exec(QStringLiteral("INSERT INTO t_stavke (Rbr, Naziv, Cena, Stopa, Dat, Napomena, Kurs) "
                                       "VALUES (:r, :n, :c, :s, :d, :m, :k)"),
                        {{QStringLiteral("r"), rbr}, {QStringLiteral("n"), naziv}, {QStringLiteral("c"), money(cena)},
                         {QStringLiteral("s"), money(stopa)}, {QStringLiteral("d"), dat}, {QStringLiteral("m"), napomena},
                         {QStringLiteral("k"), QVariant::fromValue(*Decimal::parse(QStringLiteral("117.180"), 3))}});
        };
        // The three dates fall on both sides of a year change, and only row 1 has a note, so the
        // other notes come out empty.
        row(1, QStringLiteral("Kafana 'Kod Mike' & <sinovi>"), QStringLiteral("1234.50"), QStringLiteral("20"),
            QDate(2025, 10, 8), QStringLiteral("prvi red\ndrugi red"));
        row(2, QStringLiteral("br.  R-15"), QStringLiteral("10.00"), QStringLiteral("10"), QDate(2025, 12, 31), QString());
        row(3, QStringLiteral("Šećer"), QStringLiteral("0.25"), QStringLiteral("20"), QDate(2026, 1, 2), QString());
        // `rows` must be open before a test hands it to a report. Tests that insert more rows call
        // requery() so the dataset sees them.
        rows.setConnection(&conn());
        rows.setCommandText(QStringLiteral("SELECT * FROM t_stavke ORDER BY Rbr"));
        rows.open();
    }
    // Writes the template as UTF-8 into the scratch folder, truncating any earlier file of the
    // same name so a loop can reuse one name. It returns the full path the report is to load.
    QString writeTemplate(const QString &name, const QString &text)
    {
        QFile f(scratchFile(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return f.fileName();
    }
    Dataset rows;
};

TEST_P(TemplateReportTest, TemplatesNameValuesSumsGroupsAndCalculations)
{
    // With row 2 current, top-level names such as S.Naziv, S.Cena and S.Rbr read that row, while
    // S.Rows, S.Count and S.Sum cover all three rows.
    rows.setRecNo(2); // the source's own fields are those of the current row
    // Each case pairs a template with the body it must produce once trimmed. Sum.Cena is 1234.50 +
    // 10.00 + 0.25 = 1244.75, shown as 1.244,75 with Serbian separators and as 1244.75 through
    // Raw. The first Calc case gives 1244.75 − 0,75 + Rbr 2 = 1.246,00. Grouping on Stopa puts 20
    // first, with rows 1 and 3 summing to 1.234,75 over a count of 2, then 10 with row 2 alone.
    // Unknown or non-numeric names in Calc come out as a bracketed marker rather than an error.
    const struct {
        const char *tmpl;
        QString expected;
    } cases[] = {
        {"{{S.Naziv}}", QStringLiteral("br. &nbsp;R-15")},
        {"{{#S.Rows}}{{Naziv}}|{{/S.Rows}}", QStringLiteral("Kafana &#39;Kod Mike&#39; &amp; &lt;sinovi&gt;|br. &nbsp;R-15|Šećer|")},
        {"{{S.Cena}} {{S.Raw.Cena}} {{S.Plain.Cena}}", QStringLiteral("10,00 10.00 10")},
        {"{{#S.Rows}}{{Cena}}/{{Plain.Cena}};{{/S.Rows}}", QStringLiteral("1.234,50/1234,5;10,00/10;0,25/0,25;")},
        {"{{S.Kurs}}", QStringLiteral("117,180")},
        {"{{S.Dat}} {{S.Raw.Dat}}", QStringLiteral("31.12.2025 2025-12-31")},
        {"[{{S.Rbr}}][{{S.Prazno}}]", QStringLiteral("[2][]")},
        {"{{#S.Rows}}{{Napomena}}|{{/S.Rows}}", QStringLiteral("prvi red<br>drugi red|||")},
        {"{{S.Count}} {{S.Sum.Cena}} {{S.Sum.Raw.Cena}}", QStringLiteral("3 1.244,75 1244.75")},
        // Groups: largest value first, each with its own rows' sums.
        {"{{#S.By.Stopa}}{{Plain.Stopa}}={{Sum.Cena}}/{{Count}}:{{#Rows}}{{Rbr}}{{/Rows}};{{/S.By.Stopa}}",
         QStringLiteral("20=1.234,75/2:13;10=10,00/1:2;")},
        {"{{#Calc}}S.Sum.Cena - 0,75 + S.Rbr{{/Calc}}", QStringLiteral("1.246,00")},
        {"{{#Calc}} - S.Cena + 1.000,00{{/Calc}}", QStringLiteral("990,00")},
        {"{{#S.Rows}}{{#Calc}}Cena + 1{{/Calc}};{{/S.Rows}}", QStringLiteral("1.235,50;11,00;1,25;")},
        {"{{#Calc}}S.Nema + 1{{/Calc}}", QStringLiteral("[Calc: S.Nema?]")},
        {"{{#Calc}}S.Naziv + 1{{/Calc}}", QStringLiteral("[Calc: S.Naziv?]")},
        {"{{mVrDok}}", QStringLiteral("Račun br. &nbsp;R-15")},
        // Names without regard to case, as fields are found.
        {"{{s.NAZIV}} {{S.raw.cena}} {{MVRDOK}}", QStringLiteral("br. &nbsp;R-15 10.00 Račun br. &nbsp;R-15")},
        {"{{#s.by.STOPA}}{{plain.stopa}};{{/s.by.STOPA}}", QStringLiteral("20;10;")},
        {"{{PrintDate}}", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
    };
    // Each case overwrites the same t.html and builds a new report, so nothing from an earlier
    // case carries into the next. SCOPED_TRACE names the template in any failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tmpl);
        TemplateReport report(writeTemplate(QStringLiteral("t.html"), QString::fromUtf8(c.tmpl)));
        report.addDataSource(QStringLiteral("S"), rows);
        // mVrDok is a plain text value, not a field. Its case shows it escaped like field text,
        // with the double space turned into a non-breaking one.
        report.setText(QStringLiteral("mVrDok"), QStringLiteral("Račun br.  R-15"));
        report.build();
        EXPECT_EQ(report.bodyHtml().trimmed(), c.expected);
    }
}

// Each case runs one faulty action and expects a PrintError whose message starts with the given
// Serbian prefix. Paths are compared in native separator form. The template and PDF cases check
// only the prefix because the text after it is not fixed here.
TEST_P(TemplateReportTest, AReportThatCannotBeMadeSaysWhyInSerbian)
{
    // `broken` opens S.Rows but never closes it. `notAPicture` is text saved under a .jpg name.
    // `missing` points into a folder that is never created.
    const QString broken = writeTemplate(QStringLiteral("broken.html"), QStringLiteral("<p>{{#S.Rows}}{{Rbr}}</p>"));
    const QString notAPicture = writeTemplate(QStringLiteral("slika.jpg"), QStringLiteral("nije slika"));
    const QString missing = scratchFile(QStringLiteral("Stampa/nema.html"));
    const struct {
        const char *what;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"missing template", [&] { TemplateReport(missing).build(); },
         QStringLiteral("Nije pronađen šablon za štampu: ") + QDir::toNativeSeparators(missing)},
        {"unclosed section", [&] {
             TemplateReport r(broken);
             r.addDataSource(QStringLiteral("S"), rows);
             r.build();
         },
         QStringLiteral("Greška u šablonu za štampu ") + QDir::toNativeSeparators(broken) + QStringLiteral(": ")},
        {"missing picture", [&] { TemplateReport(broken).loadPicture(QStringLiteral("Picture1"), missing + QStringLiteral(".jpg")); },
         QStringLiteral("Nije pronađena slika za štampu: ") + QDir::toNativeSeparators(missing + QStringLiteral(".jpg"))},
        {"not a picture", [&] { TemplateReport(broken).loadPicture(QStringLiteral("Picture1"), notAPicture); },
         QStringLiteral("Slika za štampu se ne može pročitati: ") + QDir::toNativeSeparators(notAPicture)},
        {"unwritable PDF", [&] {
             // The output lies under folders that do not exist, so writing must end in a
             // PrintError; returning false would fall through to "no error".
             TemplateReport(writeTemplate(QStringLiteral("ok.html"), QStringLiteral("<p>x</p>")))
                 .writePdf(scratchFile(QStringLiteral("nema/fascikle/izlaz.pdf")));
         },
         QStringLiteral("PDF datoteka se ne može upisati: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // If act returns normally, the case fails with "no error". A message with the wrong prefix
        // is printed in full.
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const PrintError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.message().toStdString();
        }
    }
}

// Page parts are printed on every page, with that page's number; the column
// header of a table repeats on every page the table runs onto, and every row is
// printed once, in order, between them.
TEST_P(TemplateReportTest, PagePartsAndTheColumnHeaderStandOnEveryPage)
{
    // Adding 147 rows gives 150 in all, enough with 11pt cells to run over at least three pages.
    // Each Rbr is printed in brackets so the rowMark pattern below can find every printed row.
    for (int i = 4; i <= 150; ++i)
        conn().exec(QStringLiteral("INSERT INTO t_stavke (Rbr, Naziv, Cena, Stopa) VALUES (:r, :n, 1, 20)"),
                    {{QStringLiteral("r"), i}, {QStringLiteral("n"), QStringLiteral("Red%1").arg(i)}});
    rows.requery();
    TemplateReport report(writeTemplate(
        QStringLiteral("strane.html"),
        QStringLiteral("<html><head><style>td { font-size: 11pt; }</style></head><body>"
                       "<header><p>VRH {{Page}}</p></header>"
                       "<table><thead><tr><th>Kolona A</th><th>Kolona B</th></tr></thead>"
                       "{{#S.Rows}}<tr><td>[{{Rbr}}]</td><td>{{Cena}}</td></tr>{{/S.Rows}}</table>"
                       "<p>KRAJ TELA</p>"
                       "<footer><p>Strana {{Page}} od {{Pages}}</p></footer></body></html>")));
    report.addDataSource(QStringLiteral("S"), rows);
    const QString pdf = scratchFile(QStringLiteral("strane.pdf"));
    ASSERT_TRUE(report.writePdf(pdf));
    // pdfPages gives the text of each page. Splitting without empty parts makes the first line the
    // header part and the last line the footer part.
    const QStringList pages = pdfPages(pdf);
    ASSERT_GE(pages.size(), 3);
    QList<int> seen;
    static const QRegularExpression rowMark(QStringLiteral("\\[(\\d+)\\]"));
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        const QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3);
        // The header carries that page's number, and the footer carries that number together with
        // the total page count.
        EXPECT_EQ(lines.first().trimmed(), QStringLiteral("VRH %1").arg(p + 1));
        EXPECT_EQ(lines.last().trimmed(), QStringLiteral("Strana %1 od %2").arg(p + 1).arg(pages.size()));
        // Exactly one line holding both column titles per page means the thead repeats on every
        // page, and only once.
        EXPECT_EQ(linesWith(pages[p], {QStringLiteral("Kolona"), QStringLiteral("A"), QStringLiteral("Kolona"),
                                       QStringLiteral("B")}).size(), 1);
        // Collects the bracketed numbers in page order. Comparing them with 1 to 150 proves that
        // every row is printed once and in order, with none lost or doubled at a page break.
        for (auto it = rowMark.globalMatch(pages[p]); it.hasNext();)
            seen << it.next().captured(1).toInt();
    }
    QList<int> all;
    for (int i = 1; i <= 150; ++i)
        all << i;
    EXPECT_EQ(seen, all);
    // The paragraph after the table must still be printed, on the last page.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("KRAJ TELA")));
}

// The previewer comes up modally with the pages, and its export (Ctrl+E) writes
// the PDF the user names.
TEST_P(TemplateReportTest, ThePreviewerShowsThePagesAndExportsAPdf)
{
    // A short body with a footer fits one page, and the preview is expected to show exactly that.
    TemplateReport report(writeTemplate(QStringLiteral("p.html"),
                                        QStringLiteral("<p>Pregled {{S.Naziv}}</p><footer>Strana {{Page}}</footer>")));
    report.addDataSource(QStringLiteral("S"), rows);
    report.setTitle(QStringLiteral("Račun br. 7/2025"));
    const QString pdf = scratchFile(QStringLiteral("izvoz.pdf"));
    HangGuard guard;
    int pagesShown = 0;
    QString caption;
    // The first callback runs on the modal window the second lambda selects, the one named
    // PrintPreview. It records the window title and page count, then drives the export.
    OnModal preview([&](QWidget *w) {
        caption = w->windowTitle();
        if (auto *pw = w->findChild<QPrintPreviewWidget *>())
            pagesShown = pw->pageCount();
        // The export action is found by its object name. ASSERT_NE inside the lambda only returns
        // from the lambda.
        auto *exportPdf = w->findChild<QAction *>(QStringLiteral("aIzvozPDF"));
        ASSERT_NE(exportPdf, nullptr);
        // A nested handler for the save dialog the export opens. It checks the Serbian labels, the
        // starting folder and the proposed name. The title's slash becomes a hyphen in that name,
        // since a file name cannot hold one.
        OnModal ask([&](QWidget *d) {
            auto *dlg = qobject_cast<QFileDialog *>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->objectName(), QStringLiteral("dlgIzvozPDF"));
            // Serbian where the user looks, opening in the documents folder.
            EXPECT_EQ(dlg->labelText(QFileDialog::LookIn), QStringLiteral("Pogledaj u:"));
            EXPECT_EQ(dlg->labelText(QFileDialog::FileName), QStringLiteral("Naziv datoteke:"));
            EXPECT_EQ(dlg->labelText(QFileDialog::FileType), QStringLiteral("Vrsta datoteke:"));
            EXPECT_EQ(dlg->labelText(QFileDialog::Accept), QStringLiteral("&Snimi"));
            EXPECT_EQ(dlg->labelText(QFileDialog::Reject), QStringLiteral("&Odustani"));
            EXPECT_EQ(QDir(dlg->directory()).absolutePath(), QDir(DocumentsFolder()).absolutePath());
            EXPECT_TRUE(dlg->selectedFiles().value(0).endsWith(QStringLiteral("Račun br. 7-2025.pdf")));
            // The name typed where a person types it.
            auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The full path is typed into the dialog's own name field and the dialog is accepted,
            // as a user would do it, rather than choosing the file through the API.
            name->setText(pdf);
            QMetaObject::invokeMethod(dlg, "accept");
        });
        // From the keyboard: the toolbar's button takes no focus, its shortcut does.
        QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        // The queued reject closes the preview only after the key press has been handled, and that
        // lets preview() return.
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
    }, [](QWidget *w) { return w->objectName() == QLatin1String("PrintPreview"); });
    // preview() blocks until the window closes; the handlers above run meanwhile.
    report.preview(nullptr);
    EXPECT_EQ(caption, QStringLiteral("Pregled štampe: Račun br. 7/2025"));
    EXPECT_EQ(pagesShown, 1);
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // The PDF text holds the raw characters, so the HTML escaping does not show in print.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Pregled Kafana 'Kod Mike' & <sinovi>")));
}

// The browse form's printer setup chooses the program's printer; its abort is on
// only while a run goes, stops it after the page it is on, says so, and leaves no
// half-written file.
TEST_P(TemplateReportTest, TheBrowseFormSetsUpThePrinterAndStopsARun)
{
    // Before any run, the print abort action is off.
    TcData form;
    EXPECT_FALSE(form.aPrekidStampe->isEnabled());

    HangGuard guard;
    {
        // The pointer comparison shows that the setup dialog works on the program's own printer
        // object, not a copy. The dialog is then cancelled.
        QPrinter *chosen = nullptr;
        QString caption;
        OnModal setup([&](QWidget *w) {
            if (auto *dlg = qobject_cast<QPrintDialog *>(w))
                chosen = dlg->printer();
            caption = w->windowTitle();
            // The reject is queued so it arrives after the dialog's event loop is running.
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
        form.aPrinterSetup->trigger();
        EXPECT_EQ(chosen, programPrinter());
        EXPECT_EQ(caption, QStringLiteral("Podešavanje štampača"));
    }

    // Enough rows for several pages, so a stop after the first page leaves work undone.
    for (int i = 4; i <= 150; ++i)
        conn().exec(QStringLiteral("INSERT INTO t_stavke (Rbr, Naziv) VALUES (:r, 'Red')"), {{QStringLiteral("r"), i}});
    rows.requery();
    TemplateReport report(writeTemplate(QStringLiteral("dugo.html"),
                                        QStringLiteral("<table>{{#S.Rows}}<tr><td>{{Rbr}}</td></tr>{{/S.Rows}}</table>")));
    report.addDataSource(QStringLiteral("S"), rows);
    const QString pdf = scratchFile(QStringLiteral("prekinuto.pdf"));
    bool enabledWhileRunning = false;
    bool progressShown = false;
    // Runs between the first and the second page.
    QTimer::singleShot(0, [&] {
        enabledWhileRunning = form.aPrekidStampe->isEnabled();
        auto *progress = QApplication::activeModalWidget();
        progressShown = qobject_cast<QProgressDialog *>(progress) != nullptr;
        // Triggering the abort from inside the run is what must make the writePdf call below stop
        // and return false.
        form.aPrekidStampe->trigger();
    });
    // A stopped run returns false rather than throwing, unlike the write failures in the earlier
    // test.
    EXPECT_FALSE(report.writePdf(pdf));
    EXPECT_TRUE(enabledWhileRunning);
    EXPECT_TRUE(progressShown);
    // Exactly one message is expected, and it is of the Information type, not an error.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Štampa prekinuta")});
    EXPECT_EQ(messages.value(0).type, MsgDlgType::Information);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(form.aPrekidStampe->isEnabled());

    // The next run is whole again.
    EXPECT_TRUE(report.writePdf(pdf));
    // After an abort, the next run is not stopped early: it writes the whole table over at least
    // two pages.
    EXPECT_GE(pdfPages(pdf).size(), 2);
}

// The suite runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(SQLite, TemplateReportTest, ::testing::Values(TestEngine::SQLite), engineName);

} // namespace
