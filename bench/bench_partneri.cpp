// The partner screen over a large catalogue, driven by keys as a user does:
// opening it, one arrow key moving the partner row until its contacts show, and
// an arrow key held down over many partners (the statements it runs are counted).
// See README.md.
#include "catalogues/CatalogueScreens.h"
#include "catalogues/f_Partneri.h"
#include "data/ConnectionString.h"
#include "data/DataModules.h"
#include "data/DatabaseSetup.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "framework/Guard.h"
#include "framework/YUDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Partners 1..rows with their region; each has 0 to 6 contacts, `perPartner` on average.
void fill(Connection &c, int rows, int perPartner)
{
    // Names include non-ASCII letters and an apostrophe, so the grids and statements handle such
    // text.
    const char *names[] = {"Jovanović", "Petrović", "Nikolić", "Marković", "Đorđević", "Stojanović", "Ilić", "O'Hara"};
    const char *places[] = {"Novi Sad", "Beograd", "Niš", "Kragujevac", "Subotica", "Čačak"};
    // A fixed seed gives every run and engine the same names, places, regions and contact counts.
    std::mt19937 rng(20261212);
    // All inserts go in one transaction and are committed once at the end.
    Transaction t(c);
    // Three regions are inserted, and every partner picks one of them, 1 to 3.
    for (int r = 1; r <= 3; ++r)
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
               {{QStringLiteral("s"), r}, {QStringLiteral("n"), QStringLiteral("Region %1").arg(r)}});
    // Up to 200 partners go into one multi-row INSERT with numbered named parameters, which bounds
    // the size of each statement and its parameter map.
    const int batch = 200;
    for (int start = 1; start <= rows; start += batch) {
        QStringList partners, contacts;
        QVariantMap p, k;
        // The bound clamps the last batch. For example, rows 450 gives the batches 1–200, 201–400
        // and 401–450.
        for (int i = start; i < std::min(rows + 1, start + batch); ++i) {
            const QString n = QString::number(i);
            partners << QStringLiteral("(:s%1, :n%1, :m%1, :r%1)").arg(n);
            p.insert(QStringLiteral("s") + n, i);
            p.insert(QStringLiteral("n") + n, QStringLiteral("Firma %1 %2").arg(QString::fromUtf8(names[rng() % 8])).arg(i));
            p.insert(QStringLiteral("m") + n, QString::fromUtf8(places[rng() % 6]));
            p.insert(QStringLiteral("r") + n, int(rng() % 3) + 1);
            // The count is uniform over 0..2·perPartner, so it averages perPartner. For example,
            // perPartner 3 gives 0 to 6 contacts.
            const int count = int(rng() % unsigned(2 * perPartner + 1));
            for (int j = 1; j <= count; ++j) {
                // The suffix "partner_index" keeps placeholders unique within a batch. For
                // example, partner 17's second contact binds p17_2, b17_2, o17_2 and t17_2.
                const QString m = n + QLatin1Char('_') + QString::number(j);
                contacts << QStringLiteral("(:p%1, :b%1, :o%1, :t%1)").arg(m);
                k.insert(QStringLiteral("p") + m, i);
                k.insert(QStringLiteral("b") + m, QString::number(j));
                k.insert(QStringLiteral("o") + m, QStringLiteral("Osoba %1").arg(QString::fromUtf8(names[rng() % 8])));
                k.insert(QStringLiteral("t") + m, QStringLiteral("021/%1").arg(rng() % 1000000));
            }
        }
        c.exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, Region1) VALUES ") + partners.join(QLatin1Char(',')), p);
        // A batch can end with no contacts, and a bare "VALUES " would not be a valid statement,
        // so that insert is skipped.
        if (!contacts.isEmpty())
            c.exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba, Telefon1) VALUES ")
                       + contacts.join(QLatin1Char(',')),
                   k);
    }
    t.commit();
}

// Collects milliseconds across all runs. median takes the upper middle element without averaging,
// e.g. four samples give the third smallest.
struct Timing {
    std::vector<double> ms;
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    double worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

double sinceMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs events until the contacts have read once more than `before` statements, or 2 s.
bool waitForRead(quint64 before)
{
    // Polls in 5 ms slices until the connection's statement count moves past before, giving up
    // after 2 s. The final processEvents lets work queued by the read run. The result is true only
    // if at least one statement ran.
    QElapsedTimer t;
    t.start();
    while (dmPodaci->acConnect.statementCount() == before && t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    return dmPodaci->acConnect.statementCount() > before;
}

void measure(const QString &engine, const QString &cs, int runs, int steps, int held)
{
    LoginConnectionString = cs;
    dmPodaci = new TdmPodaci;
    dmPodaci->DataModuleCreate();
    dmPodaciZajednicke = new TdmPodaciZajednicke;
    dmPodaciZajednicke->DataModuleCreate();
    // These timings gather samples from every run, because this benchmark has no warm-up pass.
    Timing open, keyMove, contactsShown, query, heldKeys;
    quint64 heldStatements = 0;
    int partners = 0;
    for (int run = 0; run < runs; ++run) {
        auto *form = new TfPartneri;
        QElapsedTimer t;
        t.start();
        form->show();
        QApplication::processEvents();
        // Both grids are repainted synchronously so the open time includes painting the partners
        // and their contacts.
        form->frmMain->dbGrid->viewport()->repaint();
        form->frmPartneriKontakti->dbGrid->viewport()->repaint();
        open.ms.push_back(sinceMs(t));
        partners = dmPodaci->adsPartner->recordCount();
        // Start somewhere in the middle, as a user who searched would.
        dmPodaci->adsPartner->setRecNo(partners / 2);
        // This waits for the contacts read triggered by the jump, so the first step starts from a
        // settled screen. Its result is ignored.
        waitForRead(dmPodaci->acConnect.statementCount());
        QWidget *grid = form->frmMain->dbGrid;
        for (int s = 0; s < steps; ++s) {
            // The count is taken before the key press, so waitForRead detects the contacts read
            // caused by this step.
            const quint64 before = dmPodaci->acConnect.statementCount();
            t.restart();
            QTest::keyClick(grid, Qt::Key_Down);
            QApplication::processEvents();
            form->frmMain->dbGrid->viewport()->repaint();
            // The row move is timed before waiting for contacts. contactsShown keeps the same
            // start, so it includes the move, the wait and the contacts paint.
            keyMove.ms.push_back(sinceMs(t));
            // A missed read is reported, but its time, up to about 2 s of waiting, is still
            // recorded.
            if (!waitForRead(before))
                say(QStringLiteral("  the contacts did not follow"));
            form->frmPartneriKontakti->dbGrid->viewport()->repaint();
            contactsShown.ms.push_back(sinceMs(t));
            // The read itself, once more for the same partner.
            QElapsedTimer r;
            r.start();
            // Requeries the contacts of the partner already shown, timing the read without key
            // handling or painting.
            dmPodaci->adsPartnerKontakti->requery();
            query.ms.push_back(sinceMs(r));
        }
        // An arrow key held down: auto-repeat every 30 ms, painting as it goes.
        const quint64 before = dmPodaci->acConnect.statementCount();
        t.restart();
        for (int i = 0; i < held; ++i) {
            // The autorepeat flag is set on every press after the first, as a keyboard reports a
            // held key. The 30 ms wait below stands for the repeat interval.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(grid, &press);
            QApplication::processEvents();
            form->frmMain->dbGrid->viewport()->repaint();
            form->frmPartneriKontakti->dbGrid->viewport()->repaint();
            QTest::qWait(30);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &release);
        // The average per press includes the 30 ms wait, so values near 30 ms mean the screen kept
        // pace with the repeat.
        heldKeys.ms.push_back(sinceMs(t) / held);
        // during counts statements run while the key was down. inAll also includes any read that
        // follows the release, found by waiting once more.
        const quint64 during = dmPodaci->acConnect.statementCount() - before;
        waitForRead(dmPodaci->acConnect.statementCount());
        const quint64 inAll = dmPodaci->acConnect.statementCount() - before;
        // Only the largest statement count of any hold is kept for the verdict.
        heldStatements = std::max(heldStatements, inAll);
        // The counts line is printed once, on the first run.
        if (run == 0) {
            const int contacts = dmPodaci->acConnect.scalar(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt")).toInt();
            say(QStringLiteral("  %1: %2 partners, %3 contacts; held Down over %4 partners: %5 statements while held, %6 in all")
                    .arg(engine)
                    .arg(partners)
                    .arg(contacts)
                    .arg(held)
                    .arg(during)
                    .arg(inAll));
        }
        form->close();
        delete form;
        // Lets events still pending after the form is deleted run before the next run opens a new
        // screen.
        QApplication::processEvents();
    }
    // Negative widths left-align the engine and label. Only judged lines get a verdict, which
    // compares the worst sample against 300 ms.
    auto line = [&](const char *what, const Timing &t, bool judged) {
        say(QStringLiteral("  %1 %2  best %3 ms  median %4 ms  worst %5 ms  %6")
                .arg(engine, -10)
                .arg(QString::fromLatin1(what), -34)
                .arg(t.best(), 7, 'f', 1)
                .arg(t.median(), 7, 'f', 1)
                .arg(t.worst(), 7, 'f', 1)
                .arg(!judged ? QString() : t.worst() < 300.0 ? QStringLiteral("OK (< 300 ms)") : QStringLiteral("OVER 300 ms")));
    };
    line("open screen", open, true);
    line("Down: partner row moved", keyMove, true);
    line("Down: until its contacts show", contactsShown, true);
    line("  the contacts' read alone", query, false);
    line("held Down: per auto-repeat (30 ms)", heldKeys, false);
    // A hold passes when it ran at most one statement in all, including the read after the
    // release.
    say(QStringLiteral("  %1 held Down: at most %2 statement(s) per hold (%3)")
            .arg(engine, -10)
            .arg(heldStatements)
            .arg(heldStatements <= 1 ? QStringLiteral("OK") : QStringLiteral("MORE THAN ONE")));
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display, unless the
    // environment already picks one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installApplicationHooks();
    registerCatalogueScreens();
    QTemporaryDir dir;
    AppFolder = dir.path() + QLatin1Char('/');
    // Every message the screens raise is printed and answered with OK, so no message box waits for
    // a user.
    SetMessageAnswerer([](const ShownMessage &m) {
        say(QStringLiteral("  message: ") + m.text);
        return int(mrOk);
    });
    // Only --rows, --runs and --pg are read. The contacts average, the single steps and the held
    // presses keep these values, and unrecognised arguments are ignored.
    int rows = 100000, contacts = 3, runs = 3, steps = 20, held = 100;
    QString pg;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size())
            pg = args[++i];
    }
    try {
        say(QStringLiteral("Partner screen over %1 partners with about %2 contacts each; %3 runs, %4 single steps, %5 held")
                .arg(rows).arg(contacts).arg(runs).arg(steps).arg(held));
        const QString lite = QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_partneri;Data Source=%1").arg(dir.path());
        // The SQLite database lives in the temporary folder, so it is created and filled fresh on
        // every launch.
        DatabaseSetup::create(lite, {});
        {
            Connection c;
            c.open(lite);
            fill(c, rows, contacts);
        }
        measure(QStringLiteral("SQLite"), lite, runs, steps, held);
        if (!pg.isEmpty()) {
            ConnectionString cs = ConnectionString::parse(pg);
            cs.set(QStringLiteral("Initial Catalog"), QStringLiteral("bench_partneri"));
            DatabaseSetup::Options o;
            // The PostgreSQL catalog is created with replace set, since it lives on the server
            // rather than in the temporary folder.
            o.replace = true;
            DatabaseSetup::create(cs.toString(), o);
            {
                Connection c;
                c.open(cs.toString());
                fill(c, rows, contacts);
                // ANALYZE after the load gives PostgreSQL statistics for the newly filled tables
                // before anything is timed.
                c.exec(QStringLiteral("ANALYZE"));
            }
            measure(QStringLiteral("PostgreSQL"), cs.toString(), runs, steps, held);
        }
    } catch (const DbError &e) {
        say(QStringLiteral("error: ") + e.message());
        return 1;
    }
    return 0;
}
