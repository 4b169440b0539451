// Times the goods receipts screen on the generated company as a person meets it:
// opening it (receipts of the business line, the first receipt's items, the
// window painted), moving to the next receipt (its items read and painted) and
// opening a lot for editing (its dialog prepared and painted). See README.md.
#include "GeneratedCompany.h"

#include "data/ConnectionString.h"
#include "data/DataModules.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "documents/f_Kalkul.h"
#include "framework/Guard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Writes one line to standard output and flushes at once, so each line shows up as soon as it is
// said, even when the output is piped.
void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Parses the connection string and replaces its Initial Catalog, so a server connection given on
// the command line points at the benchmark's own database.
QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

// Returns the first three space-separated fields of /proc/loadavg (the 1, 5 and 15 minute
// averages), or "?" where that file cannot be opened.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Takes the vector by value, so sorting leaves the caller's samples in order. For an odd count it
// takes the middle value, e.g. {3, 1, 2} gives 2. For an even count it averages the two middle
// ones, e.g. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

QString ms(double v)
{
    return QStringLiteral("%1 ms").arg(v, 0, 'f', 1);
}

// Holds the per-run milliseconds of the three steps. receipts and items are overwritten on every
// run, so they report the last run's counts.
struct Times {
    std::vector<double> open, next, lot;
    int receipts = 0, items = 0;
};

// Sets the globals the form reads (connection string, both data modules, business line, caller
// name) before any TfKalkul is built. It then opens the screen runs + 1 times and drops the data
// modules at the end, so the next engine starts from fresh ones.
void measure(const QString &cs, int runs, Times &t)
{
    LoginConnectionString = cs;
    dmPodaci = new TdmPodaci;
    dmPodaci->DataModuleCreate();
    dmPodaciZajednicke = new TdmPodaciZajednicke;
    dmPodaciZajednicke->DataModuleCreate();
    BusinessLineName = QStringLiteral("Veleprodaja");
    BusinessLineCode = 1;
    CallerFormName = QStringLiteral("fUI");
    // `<=` gives runs + 1 passes. Pass 0 is the warm-up, and its times are dropped at the
    // `continue` below.
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        auto *form = new TfKalkul;
        form->show();
        // processEvents lets the queued work of show() run. The synchronous repaint makes the open
        // time include painting the window.
        QApplication::processEvents();
        form->repaint();
        const double open = clock.nsecsElapsed() / 1e6;
        t.receipts = form->frmMain->dataset()->loadedRecordCount();
        t.items = form->frmKalkulStavke->dataset()->loadedRecordCount();
        // An empty item grid would make the next-receipt and lot timings meaningless, so the whole
        // measurement stops here.
        if (t.items == 0)
            throw DbError(DbError::Other, QStringLiteral("the first receipt shows no items"));

        // The next receipt: its items read at once (as after the cursor rests) and painted.
        form->frmMain->dbGrid->setFocus();
        // The clock restarts only after focus is set, so the next-receipt time covers just the
        // key, the item read and the paint.
        clock.restart();
        QTest::keyClick(form->frmMain->dbGrid, Qt::Key_Down);
        form->frmKalkulStavke->dataset()->recordCount();
        QApplication::processEvents();
        form->repaint();
        const double next = clock.nsecsElapsed() / 1e6;

        // A lot opened for editing: the dialog prepared and painted, then closed.
        form->setActiveGrid(form->frmKalkulStavke);
        double lot = 0;
        // The zero-delay timer runs on the next pass of an event loop, which can happen while
        // aEdit's dialog is up. It paints the dialog, stops the lot time, then rejects the dialog
        // so the trigger can return. If no dialog exists when it fires, lot stays 0 and that zero
        // is still recorded.
        QTimer::singleShot(0, form, [&] {
            if (auto *d = form->frmKalkulStavke->DataDialog.data()) {
                d->repaint();
                lot = clock.nsecsElapsed() / 1e6;
                d->reject();
            }
        });
        // Restarted after the timer is queued, so the lot time spans the trigger up to the
        // dialog's paint.
        clock.restart();
        form->aEdit->trigger();
        form->close();
        delete form;
        if (run == 0)
            continue; // warm-up
        t.open.push_back(open);
        t.next.push_back(next);
        t.lot.push_back(lot);
    }
    // Deleted in the reverse order of creation, and nulled so nothing keeps a dangling global
    // between engines.
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display, but it respects
    // a platform already chosen in the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendrolis"));
    installApplicationHooks();
    setProgramFormats();
    CompanyBenchOptions opt;
    // On unreadable options the usage line is printed and the exit code is 1.
    if (!opt.read(QApplication::arguments())) {
        say(QStringLiteral("usage: bench_kalkul [--runs N] [--dir FOLDER] [--pg CONNECTION] [--reuse]"));
        return 1;
    }
    const int runs = opt.runs;
    const bool reuse = opt.reuse;
    QString dir = opt.dir;
    const QString pg = opt.pg;
    try {
        // The temporary folder is used only when no --dir is given, and it is removed when it goes
        // out of scope.
        QTemporaryDir temp;
        if (dir.isEmpty())
            dir = temp.path();
        dir = QDir(dir).absolutePath();
        QDir().mkpath(dir);
        AppFolder = dir + QLatin1Char('/');
        // SQLite is always measured in the chosen folder. PostgreSQL is measured only when --pg is
        // given, and then on the catalog bench_kalkul.
        QList<QPair<QString, QString>> engines{
            {QStringLiteral("SQLite"), QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_kalkul;Data Source=%1").arg(dir)}};
        if (!pg.isEmpty())
            engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QStringLiteral("bench_kalkul"))};
        const GeneratedCompany company;
        say(QStringLiteral("load average before: %1").arg(loadAverage()));
        bool met = true;
        for (const auto &e : engines) {
            // With --reuse, generation is skipped only when the company is already present in that
            // database.
            if (!reuse || !company.isPresent(e.second)) {
                say(QStringLiteral("%1: generating the company").arg(e.first));
                company.create(e.second);
            }
            Times t;
            measure(e.second, runs, t);
            const double open = median(t.open);
            say(QStringLiteral("%1: %2 receipts, %3 items under the first")
                    .arg(e.first)
                    .arg(t.receipts)
                    .arg(t.items));
            say(QStringLiteral("%1: open %2 (best %3), next receipt %4, lot dialog %5 (medians of %6)")
                    .arg(e.first, ms(open), ms(*std::min_element(t.open.begin(), t.open.end())), ms(median(t.next)),
                         ms(median(t.lot)))
                    .arg(runs));
            // The target is a median open time under 1000 ms on every engine measured. A miss on
            // any engine gives exit code 2.
            met = met && open < 1000;
        }
        say(QStringLiteral("load average after: %1").arg(loadAverage()));
        say(met ? QStringLiteral("target met: the screen opens in under 1 s") : QStringLiteral("target missed"));
        return met ? 0 : 2;
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
}
