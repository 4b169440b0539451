// The administrator's tool: creates a company database on either engine, and
// fetches today's exchange rates where no desktop is (a nightly job).
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "online/ExchangeRates.h"
#include "online/InternetSettings.h"

#include <QCoreApplication>
#include <QTextStream>

static int usage(QTextStream &err)
{
    err << "Upotreba: vendrolis-db create [--demo] [--replace] \"<connection string>\"\n"
           "          vendrolis-db kursna-lista \"<connection string>\" [--ini <datoteka>]\n"
           "  Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)   (ili folder)\n"
           "  Provider=QPSQL;User ID=ana;Password=...;Initial Catalog=firma;Data Source=host:5432\n"
           "kursna-lista upisuje danasnji kurs sa kursne liste NBS i ispisuje red po valuti:\n"
           "  sifra, naziv i kurs, razdvojeni tabulatorom. Adresu liste cita iz odeljka [Internet]\n"
           "  programske datoteke podesavanja (vendrolis.ini pored programa) ili iz --ini datoteke.\n";
    err.flush();
    return 2;
}

static int create(QStringList args, QTextStream &out, QTextStream &err)
{
    DatabaseSetup::Options opts;
    QString cs;
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            opts.demo = true;
        else if (a == QLatin1String("--replace"))
            opts.replace = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage(err);
        else if (cs.isEmpty())
            cs = a;
        else
            return usage(err);
    }
    if (cs.isEmpty())
        return usage(err);
    try {
        DatabaseSetup::create(cs, opts);
    } catch (const DbError &e) {
        err << "Greška: " << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << "Greška: " << e.what() << "\n";
        return 1;
    }
    out << "Baza je napravljena" << (opts.demo ? " sa demo podacima" : "") << ".\n";
    return 0;
}

static int exchangeRates(QStringList args, QTextStream &out, QTextStream &err)
{
    QString cs;
    // The desktop program's settings file beside this tool, unless another is named.
    QString ini = AppFolder + QStringLiteral("vendrolis.ini");
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--ini") && i + 1 < args.size())
            ini = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !cs.isEmpty())
            return usage(err);
        else
            cs = a;
    }
    if (cs.isEmpty())
        return usage(err);
    const ExchangeRateUpdate run = UpdateExchangeRates(cs, InternetSettings::fromFile(ini));
    for (const StoredRate &r : run.stored)
        out << r.sifDev << '\t' << r.naziv << '\t' << r.rate.toString() << '\n';
    out.flush();
    if (run.outcome == ExchangeRateUpdate::Stored)
        return 0;
    err << run.message() << '\n';
    if (!run.reason.isEmpty())
        err << "Razlog: " << run.reason << '\n';
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initAppFolder();
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);
    const QString command = args.takeFirst();
    if (command == QLatin1String("create"))
        return create(args, out, err);
    if (command == QLatin1String("kursna-lista"))
        return exchangeRates(args, out, err);
    return usage(err);
}
