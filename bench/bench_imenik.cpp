// Times the phone directory's local filter over a large directory as a user
// types: each keystroke reads the area's entries again and narrows them by the
// typed texts, then the grid repaints. See README.md.
#include "data/ConnectionString.h"
#include "data/DataModules.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "framework/Guard.h"
#include "framework/Screens.h"
#include "framework/YUDlg.h"
#include "internet/f_IEImenik.h"
#include "shell/AllScreens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Entries as the search stores them: upper case, Serbian letters, all in area 021
// (the worst case: every keystroke reads all of them).
void fill(Connection &c, int rows)
{
    // The arrays have 16, 16 and 10 entries, matching the % 16, % 16 and % 10 below.
    const char *names[] = {"MARKO", "ANA", "ĐORĐE", "JELENA", "NIKOLA", "MILICA", "ŽIVKO", "SNEŽANA", "DRAGAN", "IVANA",
                           "ČEDOMIR", "ŠPIRO", "LJUBICA", "NEMANJA", "TAMARA", "VUK"};
    const char *surnames[] = {"JOVANOVIĆ", "PETROVIĆ", "NIKOLIĆ", "MARKOVIĆ", "ĐORĐEVIĆ", "STOJANOVIĆ", "ILIĆ", "STANKOVIĆ",
                              "PAVLOVIĆ", "MILOŠEVIĆ", "ČOLIĆ", "ŠARIĆ", "ŽIŽIĆ", "ĆIRIĆ", "O'HARA", "KOVAČEVIĆ"};
    const char *streets[] = {"BULEVAR OSLOBOĐENJA", "FUTOŠKA", "ZMAJ JOVINA", "ĐURE JAKŠIĆA", "NARODNOG FRONTA",
                             "JEVREJSKA", "MAKSIMA GORKOG", "ŠAFARIKOVA", "ČIRPANOVA", "ŽELEZNIČKA"};
    // A fixed seed gives the same entries on each run and on both engines.
    std::mt19937 rng(20261213);
    Transaction t(c);
    const int batch = 50;
    // 50 rows per INSERT, each placeholder suffixed with its row number. Example: 120 rows give
    // batches 1–50, 51–100 and 101–120, the last ending at min(121, 151).
    for (int start = 1; start <= rows; start += batch) {
        QStringList values;
        QVariantMap p;
        for (int i = start; i < std::min(rows + 1, start + batch); ++i) {
            const QString k = QString::number(i);
            values << QStringLiteral("(:s%1, :i%1, :p%1, :u%1, :b%1, 'NOVI SAD', :t%1, '021')").arg(k);
            p.insert(QStringLiteral("s") + k, i);
            p.insert(QStringLiteral("i") + k, QString::fromUtf8(names[rng() % 16]));
            p.insert(QStringLiteral("p") + k, QString::fromUtf8(surnames[rng() % 16]));
            p.insert(QStringLiteral("u") + k, QString::fromUtf8(streets[rng() % 10]));
            p.insert(QStringLiteral("b") + k, QString::number(rng() % 150 + 1));
            // The telephone number is "021/" followed by 4000000 plus a value from 0 to 999998.
            p.insert(QStringLiteral("t") + k, QStringLiteral("021/%1").arg(4000000 + int(rng() % 999999)));
        }
        c.exec(QStringLiteral("INSERT INTO _IEImenik (Sifra, Ime, Prezime, Ulica, Broj, Grad, Telefon, MG) VALUES ")
                   + values.join(QLatin1Char(',')),
               p);
    }
    t.commit();
}

// best and median read the samples without checks, so each Timing needs at least one sample; step
// adds one per run.
struct Timing {
    QString what;
    std::vector<double> ms;
    int rows = 0;
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

double timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// The text is sent with Qt::Key_unknown, so letters outside Latin-1, such as 'ž', still reach the
// edit as typed text.
void key(QWidget *w, const QString &text)
{
    QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
}

void measure(const QString &engine, const QString &cs, int runs)
{
    LoginConnectionString = cs;
    dmPodaci = new TdmPodaci;
    dmPodaci->DataModuleCreate();
    dmPodaciZajednicke = new TdmPodaciZajednicke;
    dmPodaciZajednicke->DataModuleCreate();
    std::vector<Timing> steps;
    // Steps are indexed by their order in a run. The first run creates each Timing with its row
    // count, and later runs only add samples.
    auto step = [&](int i, const QString &what, int rows, double ms) {
        if (int(steps.size()) <= i)
            steps.push_back(Timing{what, {}, rows});
        steps[size_t(i)].ms.push_back(ms);
    };
    for (int run = 0; run < runs; ++run) {
        // The screen is created by its registered name and cast. unique_ptr deletes it at the end
        // of the run.
        std::unique_ptr<TfIEImenik> f(static_cast<TfIEImenik *>(Screens::create(QStringLiteral("TfIEImenik"))));
        Dataset *ds = f->frmMain->dataset();
        int i = 0;
        step(i++, QStringLiteral("open form"), 0, timed([&] {
                 f->show();
                 QApplication::processEvents();
                 f->frmMain->dbGrid->viewport()->repaint();
             }));
        // The first step's row count is read after the form opened, replacing the 0 given at
        // creation.
        steps[0].rows = ds->recordCount();
        f->edtPrezime->setFocus();
        // Types "pet" into Prezime, one timed step per letter.
        for (const QString &c : {QStringLiteral("p"), QStringLiteral("e"), QStringLiteral("t")}) {
            const double ms = timed([&] { key(f->edtPrezime, c); });
            step(i++, QStringLiteral("Prezime keystroke '%1'").arg(c), ds->recordCount(), ms);
        }
        f->edtIme->setFocus();
        {
            const double ms = timed([&] { key(f->edtIme, QStringLiteral("ž")); });
            step(i++, QStringLiteral("Ime keystroke 'ž'"), ds->recordCount(), ms);
        }
        {
            // The backspace removes the 'ž'. The three backspaces that follow empty Prezime again,
            // so each run ends where it started.
            const double ms = timed([&] { QTest::keyClick(f->edtIme, Qt::Key_Backspace); });
            step(i++, QStringLiteral("Ime backspace"), ds->recordCount(), ms);
        }
        f->edtPrezime->setFocus();
        for (int k = 0; k < 3; ++k) {
            const double ms = timed([&] { QTest::keyClick(f->edtPrezime, Qt::Key_Backspace); });
            step(i++, QStringLiteral("Prezime backspace %1").arg(k + 1), ds->recordCount(), ms);
        }
        {
            // Only the first click is timed; the second click, untimed, restores the checkbox.
            const double ms = timed([&] { QTest::mouseClick(f->CheckBox1, Qt::LeftButton); });
            step(i++, QStringLiteral("'Prikaži sve'"), ds->recordCount(), ms);
        }
        QTest::mouseClick(f->CheckBox1, Qt::LeftButton);
        QApplication::processEvents();
        {
            const double ms = timed([&] { f->cbxMG->setCurrentText(QStringLiteral("Leskovac 016")); });
            step(i++, QStringLiteral("town Leskovac 016"), ds->recordCount(), ms);
        }
        f->close();
        f.reset();
        QApplication::processEvents();
    }
    bool ok = true;
    // Every step has a 300 ms target. A miss is only printed; main's exit code does not depend on
    // it.
    for (const Timing &t : steps) {
        ok = ok && t.median() < 300.0;
        say(QStringLiteral("  %1 %2 %3 rows  best %4 ms  median %5 ms  %6")
                .arg(engine, -10)
                .arg(t.what, -24)
                .arg(t.rows, 6)
                .arg(t.best(), 7, 'f', 1)
                .arg(t.median(), 7, 'f', 1)
                .arg(t.median() < 300.0 ? QStringLiteral("OK (< 300 ms)") : QStringLiteral("OVER 300 ms")));
    }
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
    if (!ok)
        say(QStringLiteral("  %1: a step missed its target").arg(engine));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installApplicationHooks();
    registerAllScreens();
    QTemporaryDir dir;
    AppFolder = dir.path() + QLatin1Char('/');
    // Each message is printed and answered with mrOk, so no dialog blocks the run.
    SetMessageAnswerer([](const ShownMessage &m) {
        say(QStringLiteral("  message: ") + m.text);
        return int(mrOk);
    });
    int rows = 100000, runs = 5;
    QString pg;
    const QStringList args = app.arguments();
    // Unknown arguments, and an option with no value after it, are ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size())
            pg = args[++i];
    }
    try {
        say(QStringLiteral("Phone directory filter over %1 entries, %2 runs each").arg(rows).arg(runs));
        const QString lite = QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_imenik;Data Source=%1").arg(dir.path());
        // SQLite is created with default options in the new temporary folder. PostgreSQL below is
        // created with replace set.
        DatabaseSetup::create(lite, {});
        {
            // The fill connection lives in its own block, so it is closed before the screens open
            // theirs.
            Connection c;
            c.open(lite);
            fill(c, rows);
        }
        measure(QStringLiteral("SQLite"), lite, runs);
        if (!pg.isEmpty()) {
            ConnectionString cs = ConnectionString::parse(pg);
            cs.set(QStringLiteral("Initial Catalog"), QStringLiteral("bench_imenik"));
            DatabaseSetup::Options o;
            o.replace = true;
            DatabaseSetup::create(cs.toString(), o);
            {
                Connection c;
                c.open(cs.toString());
                fill(c, rows);
                // ANALYZE refreshes PostgreSQL's planner statistics after the bulk load, before
                // the timings.
                c.exec(QStringLiteral("ANALYZE"));
            }
            measure(QStringLiteral("PostgreSQL"), cs.toString(), runs);
        }
    } catch (const DbError &e) {
        say(QStringLiteral("error: ") + e.message());
        return 1;
    }
    return 0;
}
