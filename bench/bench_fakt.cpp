// Times the invoice screen on the generated company as a user meets it: the
// screen opening (the invoice list with every total, its first invoice's
// items, painted), an item saved and its invoice's totals read again, the item
// dialog opening with its lot chooser, and the chooser narrowed keystroke by
// keystroke. See README.md.
#include "GeneratedCompany.h"

#include "data/ConnectionString.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "data/Global.h"
#include "data/Routines.h"
#include "documents/DocumentScreens.h"
#include "documents/f_Fakt.h"
#include "documents/f_FaktStavkeDijalog.h"
#include "framework/Guard.h"
#include "framework/YUDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each line is flushed at once, so progress shows while long steps run.
void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// best is the smallest sample. median takes index size / 2 of the sorted copy, the upper middle
// for an even count: {1, 2, 3, 4} gives 3. Both give 0 when empty.
struct Timing {
    std::vector<double> ms;
    double best() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

// The events processed after f count in the time, so posted work and painting are included.
double timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Everything the action posted, painting included.
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// The data module globals are created from LoginConnectionString and deleted before returning, so
// the next engine starts with new modules.
bool measure(const QString &engine, const QString &cs, int runs)
{
    LoginConnectionString = cs;
    dmPodaci = new TdmPodaci;
    dmPodaci->DataModuleCreate();
    dmPodaciZajednicke = new TdmPodaciZajednicke;
    dmPodaciZajednicke->DataModuleCreate();
    BusinessLineCode = 1;
    BusinessLineName = QStringLiteral("Veleprodaja");
    CallerFormName = QStringLiteral("fUI");

    Timing open, refresh, chooser, keystroke;
    int invoices = 0, lots = 0, narrowed = 0;
    // Each run builds a new form, so every open sample includes reading the invoice list.
    for (int run = 0; run < runs; ++run) {
        auto *form = new TfFakt;
        form->resize(1200, 800);
        open.ms.push_back(timed([&] {
            form->show();
            QApplication::processEvents();
            form->frmMain->dbGrid->viewport()->repaint();
        }));
        invoices = form->frmMain->dataset()->recordCount();
        Dataset *items = form->frmFaktStav->dataset();
        // Reading recordCount makes the first invoice's items load outside any timing.
        items->recordCount(); // the first invoice's items, read

        // The item dialog: the stock list of the line read and shown.
        auto *d = static_cast<TfFaktStavkeDijalog *>(form->frmFaktStav->DataDialog.data());
        // With the items grid active, a new row is appended, so the dialog shown next edits that
        // new item.
        form->setActiveGrid(form->frmFaktStav);
        items->append();
        chooser.ms.push_back(timed([&] {
            d->show();
            QApplication::processEvents();
            d->cbNazivArt->grid()->viewport()->repaint();
        }));
        lots = d->cbNazivArt->dataset()->recordCount();
        // A name typed letter by letter into the chooser, each narrowing the grid.
        const QString typed = QStringLiteral("ka");
        // Each character of "ka" is its own sample, giving two keystroke samples per run.
        for (const QChar c : typed) {
            keystroke.ms.push_back(timed([&] {
                QTest::keyClick(d->cbNazivArt->edit(), c.toLatin1());
                d->cbNazivArt->grid()->viewport()->repaint();
            }));
        }
        narrowed = d->cbNazivArt->dataset()->recordCount();
        // The first of them as the item, saved; then the list's row of its invoice read again.
        Dataset *stock = d->cbNazivArt->dataset();
        // The current row of the narrowed chooser supplies the article and the receipt item for
        // the new item.
        stock->first();
        Dataset *inv = form->frmMain->dataset();
        items->fieldByName(QStringLiteral("Oznaka")).setValue(inv->fieldByName(QStringLiteral("Oznaka")).value());
        items->fieldByName(QStringLiteral("Broj")).setValue(inv->fieldByName(QStringLiteral("Broj")).value());
        items->fieldByName(QStringLiteral("SifArt")).setValue(stock->fieldByName(QStringLiteral("Sifra")).value());
        items->fieldByName(QStringLiteral("KalkOznaka")).setValue(stock->fieldByName(QStringLiteral("Oznaka")).value());
        items->fieldByName(QStringLiteral("KalkBroj")).setValue(stock->fieldByName(QStringLiteral("Broj")).value());
        items->fieldByName(QStringLiteral("KalkRbr")).setValue(stock->fieldByName(QStringLiteral("Rbr")).value());
        items->fieldByName(QStringLiteral("Kolicina")).setValue(1);
        // Decimal(12345, 2) is a price of 123.45.
        items->fieldByName(QStringLiteral("Cena")).setValue(QVariant::fromValue(Decimal(qint64(12345), 2)));
        d->hide();
        // Posts the item, given the table, the Rbr column and a condition on this invoice's Oznaka
        // and Broj.
        PostNumbered(*items, QStringLiteral("_FaktStav"), QStringLiteral("Rbr"),
                     SqlCondition::equals(QStringLiteral("Oznaka"), items->fieldByName(QStringLiteral("Oznaka")).value())
                         && SqlCondition::equals(QStringLiteral("Broj"), items->fieldByName(QStringLiteral("Broj")).value()));
        // The key is built from the written values before the clock starts, so only refreshing the
        // row, rowWritten and repainting are timed.
        QVariantList key;
        for (const QString &k : items->rowKey())
            key << items->writeValue(items->fieldByName(k));
        refresh.ms.push_back(timed([&] {
            items->refreshRow(key);
            form->rowWritten(form->frmFaktStav);
            form->frmMain->dbGrid->viewport()->repaint();
        }));
        // Leaves the company as it was.
        items->deleteRecord();
        form->rowWritten(form->frmFaktStav);
        form->close();
        delete form;
        // Processing events after delete lets anything the closed form posted run before the next
        // run's timing.
        QApplication::processEvents();
    }
    say(QStringLiteral("  %1: %2 invoices of line 1, %3 lots in stock, %4 after typing \"ka\"").arg(engine).arg(invoices).arg(lots).arg(narrowed));
    bool met = true;
    // A step is met only when its median is strictly below the limit. One miss makes the whole
    // engine's result false.
    auto line = [&](const char *what, const Timing &t, double limit) {
        const bool ok = t.median() < limit;
        met = met && ok;
        say(QStringLiteral("  %1 %2  best %3 ms  median %4 ms  %5 (< %6 ms)")
                .arg(engine, -10)
                .arg(QString::fromLatin1(what), -32)
                .arg(t.best(), 8, 'f', 1)
                .arg(t.median(), 8, 'f', 1)
                .arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED"))
                .arg(limit, 0, 'f', 0));
    };
    line("open TfFakt", open, 1000);
    line("item saved: invoice row again", refresh, 100);
    line("open item dialog (lot chooser)", chooser, 500);
    line("chooser narrowed, a keystroke", keystroke, 100);
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is chosen unless QT_QPA_PLATFORM is set, so the benchmark runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installApplicationHooks();
    setProgramFormats();
    // Every message box is answered with mrOk, so no dialog waits for a user.
    SetMessageAnswerer([](const ShownMessage &) { return mrOk; });
    CompanyBenchOptions opt;
    opt.runs = 5;
    // runs is 5 unless the options set another value.
    opt.read(app.arguments()); // anything else is ignored here
    const int runs = opt.runs;
    const bool reuse = opt.reuse;
    QString dir = opt.dir;
    const QString pg = opt.pg;
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);
    AppFolder = dir + QLatin1Char('/');
    registerDocumentScreens();
    bool met = true;
    try {
        GeneratedCompany company;
        const QString sqlite = QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_fakt;Data Source=%1").arg(dir);
        if (!reuse || !company.isPresent(sqlite)) {
            say(QStringLiteral("generating the company (SQLite)..."));
            company.create(sqlite);
        }
        // measure runs before && met, so PostgreSQL is still measured when SQLite missed a target.
        met = measure(QStringLiteral("SQLite"), sqlite, runs) && met;
        if (!pg.isEmpty()) {
            const QString cs = withCatalog(pg, QStringLiteral("bench_fakt"));
            if (!reuse || !company.isPresent(cs)) {
                say(QStringLiteral("generating the company (PostgreSQL)..."));
                company.create(cs);
            }
            met = measure(QStringLiteral("PostgreSQL"), cs, runs) && met;
        }
    } catch (const DbError &e) {
        say(QStringLiteral("error: ") + e.message());
        return 1;
    }
    // Exit code 0 when every target is met, 2 when one is missed, 1 on a database error.
    return met ? 0 : 2;
}
