// The administrator's tool: creates a company database on either engine.
#include "data/DatabaseSetup.h"
#include "data/DbError.h"
#include "data/Global.h"

#include <QCoreApplication>
#include <QTextStream>

static int usage(QTextStream &err)
{
    err << "Upotreba: vendrolis-db create [--demo] [--replace] \"<connection string>\"\n"
           "  Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)   (ili folder)\n"
           "  Provider=QPSQL;User ID=ana;Password=...;Initial Catalog=firma;Data Source=host:5432\n";
    err.flush();
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initAppFolder();
    QTextStream out(stdout), err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() != QLatin1String("create"))
        return usage(err);
    args.removeFirst();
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
