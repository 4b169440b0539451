// Times the document procedures and list queries on the generated company,
// each against the same statement run bare through the engine. See README.md.
#include "GeneratedCompany.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Global.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void say(const QString &s)
{
    std::fputs(s.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

QString withCatalog(const QString &cs, const QString &catalog)
{
    ConnectionString c = ConnectionString::parse(cs);
    c.set(QStringLiteral("Initial Catalog"), catalog);
    return c.toString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir, pg;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--dir"))
            dir = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--pg"))
            pg = args.at(i + 1);
    }
    QTemporaryDir temp;
    if (dir.isEmpty())
        dir = temp.path();
    QDir().mkpath(dir);
    AppFolder = QDir(dir).absolutePath() + QLatin1Char('/');
    QList<QPair<QString, QString>> engines{
        {QStringLiteral("SQLite"), QStringLiteral("Provider=QSQLITE;Initial Catalog=bench_documents;Data Source=%1").arg(dir)}};
    if (!pg.isEmpty())
        engines << QPair<QString, QString>{QStringLiteral("PostgreSQL"), withCatalog(pg, QStringLiteral("bench_documents"))};
    try {
        GeneratedCompany company;
        for (const auto &e : engines) {
            QElapsedTimer t;
            t.start();
            company.create(e.second);
            say(QStringLiteral("%1: generated in %2 s").arg(e.first).arg(double(t.elapsed()) / 1000, 0, 'f', 1));
            if (!company.isPresent(e.second))
                say(QStringLiteral("%1: the company is not complete").arg(e.first));
        }
    } catch (const DbError &e) {
        say(e.message() + QLatin1Char('\n') + e.sql());
        return 1;
    }
    return 0;
}
