// Times a browse form over a large catalogue as a user drives it: opening the
// form, a title click that sorts, one keystroke of incremental search and one
// keystroke of filter, each including the repaint. See README.md.
#include "data/ConnectionString.h"
#include "data/DataModules.h"
#include "data/DatabaseSetup.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "framework/YUDlg.h"
#include "framework/c_Data.h"
#include "framework/Guard.h"
#include "data/Global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Flushes after each line so progress shows at once even when output is piped.
void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The partner catalogue as its screen shows it: partners with their region names.
class BrowsePartners : public TcData {
public:
    BrowsePartners()
    {
        setObjectName(QStringLiteral("fBenchPartneri"));
        resize(1000, 700);
        frmMain->setDataset(dmPodaci->adsPartner);
        // Naziv must stay the second column (section 1), because measure clicks that header
        // section to sort and search. NazRegion1 shows region names, which fill provides for codes
        // 1 to 3.
        frmMain->setColumns({{QStringLiteral("Sifra"), QStringLiteral("Šifra"), 60},
                             {QStringLiteral("Naziv"), QString(), 220},
                             {QStringLiteral("Mesto"), QString(), 120},
                             {QStringLiteral("Pib"), QString(), 90},
                             {QStringLiteral("Adresa"), QString(), 160},
                             {QStringLiteral("Region1"), QString(), 50},
                             {QStringLiteral("NazRegion1"), QStringLiteral("Naziv regiona1"), 120},
                             {QStringLiteral("HRabat"), QString(), 60}});
        FormCreate();
    }
    void FormShow() override
    {
        // Opening the dataset here, before the base FormShow, puts the catalogue query inside the
        // timed form opening.
        dmPodaci->adsPartner->open();
        TcData::FormShow();
    }
};

void fill(Connection &c, int rows)
{
    const char *first[] = {"Kafana", "Prodavnica", "Trgovina", "Market", "Apoteka", "Pekara", "Butik", "Salon", "Stovarište", "Dragstor"};
    const char *names[] = {"Jovanović", "Petrović", "Nikolić", "Marković", "Đorđević", "Stojanović", "Ilić", "Stanković",
                           "Pavlović", "Milošević", "Čolić", "Šarić", "Žižić", "Ćirić", "O'Hara", "Kovačević"};
    const char *places[] = {"Novi Sad", "Beograd", "Niš", "Kragujevac", "Subotica", "Zrenjanin", "Čačak", "Šabac", "Užice", "Sombor"};
    // Fixed seed: each call restarts the generator, so the SQLite and PostgreSQL databases get the
    // same partners.
    std::mt19937 rng(20261212);
    // Regions and partners all go in one transaction, committed at the end.
    Transaction t(c);
    for (int r = 1; r <= 3; ++r)
        c.exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
               {{QStringLiteral("s"), r}, {QStringLiteral("n"), QStringLiteral("Region %1").arg(r)}});
    // Rows go in multi-row INSERTs of 200, with parameters suffixed by row number, so row 201
    // binds :s201 to :h201. The last batch is shorter when rows is not a multiple of 200.
    const int batch = 200;
    for (int start = 1; start <= rows; start += batch) {
        QStringList values;
        QVariantMap p;
        for (int i = start; i < std::min(rows + 1, start + batch); ++i) {
            const QString k = QString::number(i);
            values << QStringLiteral("(:s%1, :n%1, :m%1, :p%1, :a%1, :r%1, :h%1)").arg(k);
            p.insert(QStringLiteral("s") + k, i);
            p.insert(QStringLiteral("n") + k, QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(first[rng() % 10]),
                                                                          QString::fromUtf8(names[rng() % 16])).arg(i));
            p.insert(QStringLiteral("m") + k, QString::fromUtf8(places[rng() % 10]));
            // Pib runs from 100000000 to 999999998, always nine digits.
            p.insert(QStringLiteral("p") + k, QString::number(100000000 + rng() % 899999999));
            p.insert(QStringLiteral("a") + k, QStringLiteral("Ulica %1 br. %2").arg(rng() % 300).arg(rng() % 90 + 1));
            p.insert(QStringLiteral("r") + k, int(rng() % 3) + 1);
            p.insert(QStringLiteral("h") + k, QVariant::fromValue(Decimal(qint64(rng() % 2000), 2)));
        }
        c.exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa, Region1, HRabat) VALUES ") + values.join(QLatin1Char(',')), p);
    }
    t.commit();
}

struct Timing {
    std::vector<double> ms;
    // best and median both read ms directly, so they need at least one run.
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const
    {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        // For an even count this takes the upper middle value, e.g. [1, 2, 3, 4] gives 3.
        return s[s.size() / 2];
    }
};

double timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Everything the action posted, painting included.
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

void measure(const QString &engine, const QString &cs, int runs)
{
    // Fresh data modules are created per engine, then deleted and nulled at the end, so the next
    // call starts from new ones for its own connection string.
    LoginConnectionString = cs;
    dmPodaci = new TdmPodaci;
    dmPodaci->DataModuleCreate();
    dmPodaciZajednicke = new TdmPodaciZajednicke;
    dmPodaciZajednicke->DataModuleCreate();
    Timing open, sort, search, filter;
    int rowsSeen = 0;
    for (int run = 0; run < runs; ++run) {
        auto *form = new BrowsePartners;
        // Opening time counts the show, the queued events and a forced synchronous repaint of the
        // grid.
        open.ms.push_back(timed([&] {
            form->show();
            QApplication::processEvents();
            form->frmMain->dbGrid->viewport()->repaint();
        }));
        rowsSeen = dmPodaci->adsPartner->recordCount();
        QHeaderView *h = form->frmMain->dbGrid->horizontalHeader();
        // The click lands 20 pixels into the Naziv header section, at half the header's height.
        const QPoint naziv(h->sectionViewportPosition(1) + 20, h->height() / 2);
        sort.ms.push_back(timed([&] { QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, naziv); }));
        // The title click opened the search bar on Naziv; one keystroke searches.
        search.ms.push_back(timed([&] { QTest::keyClick(form->frmMain->edPretraga, Qt::Key_T); }));
        // Clears the search text untimed and lets its events run, so the filter keystroke starts
        // from an empty bar.
        form->frmMain->edPretraga->clear();
        QApplication::processEvents();
        // "Postavi filter" turns the bar into a filter; one keystroke filters.
        form->aPostaviFilter->trigger();
        QApplication::processEvents();
        filter.ms.push_back(timed([&] { QTest::keyClick(form->frmMain->edPretraga, Qt::Key_M); }));
        // Rows left after the 'm' filter, reported on the first run only together with the opened
        // row count.
        const int left = dmPodaci->adsPartner->recordCount();
        if (run == 0)
            say(QStringLiteral("  %1: %2 rows; filter 'm' on Naziv leaves %3").arg(engine).arg(rowsSeen).arg(left));
        // Closes and deletes the form each run, so every run times the opening of a new one.
        form->close();
        delete form;
        QApplication::processEvents();
    }
    auto line = [&](const char *what, const Timing &t) {
        // Engine and action are left-aligned to 10 and 22 characters. The verdict compares the
        // median, not the best, with 300 ms.
        say(QStringLiteral("  %1 %2  best %3 ms  median %4 ms  %5")
                .arg(engine, -10)
                .arg(QString::fromLatin1(what), -22)
                .arg(t.best(), 7, 'f', 1)
                .arg(t.median(), 7, 'f', 1)
                .arg(t.median() < 300.0 ? QStringLiteral("OK (< 300 ms)") : QStringLiteral("OVER 300 ms")));
    };
    line("open form", open);
    line("title-click sort", sort);
    line("search keystroke", search);
    line("filter keystroke", filter);
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is already chosen, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installApplicationHooks();
    QTemporaryDir dir;
    AppFolder = dir.path() + QLatin1Char('/');
    // Any message box is printed and answered OK, so no dialog blocks a timed action.
    SetMessageAnswerer([](const ShownMessage &m) {
        say(QStringLiteral("  message: ") + m.text);
        return int(mrOk);
    });
    int rows = 100000, runs = 5;
    QString pg;
    const QStringList args = app.arguments();
    // Unknown arguments and flags without a value are ignored; rows defaults to 100000 and runs to
    // 5.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size())
            pg = args[++i];
    }
    try {
        say(QStringLiteral("Browse form over %1 partners, %2 runs each").arg(rows).arg(runs));
        // The SQLite file goes in the fresh temporary directory, so no replace option is needed.
        const QString lite = QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_browse;Data Source=%1").arg(dir.path());
        DatabaseSetup::create(lite, {});
        {
            Connection c;
            c.open(lite);
            fill(c, rows);
        }
        measure(QStringLiteral("SQLite"), lite, runs);
        if (!pg.isEmpty()) {
            ConnectionString cs = ConnectionString::parse(pg);
            // PostgreSQL uses its own bench_browse catalogue, replaced on every run, and is
            // measured only when --pg is given.
            cs.set(QStringLiteral("Initial Catalog"), QStringLiteral("bench_browse"));
            DatabaseSetup::Options o;
            o.replace = true;
            DatabaseSetup::create(cs.toString(), o);
            {
                Connection c;
                c.open(cs.toString());
                fill(c, rows);
                // Planner statistics are gathered after filling and before measuring.
                c.exec(QStringLiteral("ANALYZE"));
            }
            measure(QStringLiteral("PostgreSQL"), cs.toString(), runs);
        }
    } catch (const DbError &e) {
        // A database error stops the benchmark with exit status 1.
        say(QStringLiteral("error: ") + e.message());
        return 1;
    }
    return 0;
}
