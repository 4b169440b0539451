// Ten desktops (threads, each with its own connection) saving invoices, items
// from one lot and changes of one shared payment at once, on SQLite and, when
// given a server, on PostgreSQL. Prints the throughput and every anomaly counted
// afterwards (duplicate numbers or marks, gaps, lost saves, overwritten changes,
// stock taken twice, errors); the exit code is 1 when there is any.
//
//   bench_desktops [--desktops N] [--seconds S] [--pg "<administrator connection string>"]
#include "common/DesktopRace.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int desktops = 10;
    double seconds = 20;
    QString pg;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--desktops"))
            desktops = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toDouble();
        else if (args[i] == QLatin1String("--pg"))
            pg = args[i + 1];
    }
    int anomalies = 0;
    auto run = [&](const char *engine, const QString &cs) {
        DatabaseSetup::Options o;
        o.replace = true;
        DatabaseSetup::create(cs, o);
        prepareDesktopRace(cs);
        const DesktopRaceResult r = runDesktopRace(cs, desktops, 1 << 30, seconds);
        std::printf("%s: %s", engine, qPrintable(r.report()));
        anomalies += r.anomalies();
    };
    QTemporaryDir dir;
    run("SQLite", QStringLiteral("Provider=QSQLITE;Initial Catalog=desktops;Data Source=%1").arg(dir.path()));
    if (!pg.isEmpty()) {
        ConnectionString cs = ConnectionString::parse(pg);
        cs.set(QStringLiteral("Initial Catalog"), QStringLiteral("bench_desktops"));
        run("PostgreSQL", cs.toString());
    }
    return anomalies == 0 ? 0 : 1;
}
