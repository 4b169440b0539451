#pragma once
// What the benchmarks of the generated company measure against: the engines'
// own libraries running a catalogued statement, and the clocks they are timed by.
#include "data/ConnectionString.h"
#include "data/SqlText.h"
#include "data/SqliteStatement.h"

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariantMap>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

[[noreturn]] inline void fail(const QString &s)
{
    std::fputs((QStringLiteral("bench: ") + s + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::exit(1);
}

// SQLite runs inside this process, so its cost is this thread's CPU time, which
// other programs on a shared machine do not stretch; PostgreSQL works in the
// server's process, so there the wall clock is the measure.
class Stopwatch {
public:
    explicit Stopwatch(bool cpu) : m_cpu(cpu) { start(); }
    void start()
    {
        if (m_cpu)
            m_cpuStart = cpuNs();
        else
            m_wall.start();
    }
    double ms() const { return (m_cpu ? cpuNs() - m_cpuStart : double(m_wall.nsecsElapsed())) / 1e6; }

private:
    static double cpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    bool m_cpu;
    double m_cpuStart = 0;
    QElapsedTimer m_wall;
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.empty() ? 0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The statement through sqlite3 itself: the program's two SQL functions, the
// parameters bound by name, every value of every row read in its own type.
class BareSqlite {
public:
    explicit BareSqlite(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot open %1").arg(file));
        registerSqliteFunctions(m_db);
    }
    ~BareSqlite() { sqlite3_close(m_db); }

    // The statement as the engine takes it; the rewriting is not timed.
    void setStatement(const QString &sql) { m_text = SqlText::forEngine(sql, Engine::SQLite).toUtf8(); }

    int run(const QVariantMap &params)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, m_text.constData(), int(m_text.size()), &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        std::vector<QByteArray> keep;
        keep.reserve(size_t(sqlite3_bind_parameter_count(st)));
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            const QVariant v = SqlText::parameterValue(params, QString::fromUtf8(sqlite3_bind_parameter_name(st, i) + 1));
            if (v.isNull())
                sqlite3_bind_null(st, i);
            else if (v.typeId() == QMetaType::Int)
                sqlite3_bind_int64(st, i, v.toLongLong());
            else {
                keep.push_back(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8() : v.toString().toUtf8());
                sqlite3_bind_text(st, i, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
            }
        }
        int rows = 0;
        qint64 touched = 0;
        const int nc = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < nc; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: touched += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: touched += qint64(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: touched += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        m_sink += touched;
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
    QByteArray m_text;
    qint64 m_sink = 0;
};

// The statement through libpq: positional parameters as text, the whole result
// read at once, every value touched.
class BarePg {
public:
    explicit BarePg(const QString &connectionString)
    {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        QString host;
        int port = 0;
        ConnectionString::splitHostPort(cs.dataSource(), &host, &port);
        QString info = QStringLiteral("dbname='%1' user='%2'").arg(cs.catalog(), cs.user());
        if (!host.isEmpty())
            info += QStringLiteral(" host='%1'").arg(host);
        if (port > 0)
            info += QStringLiteral(" port=%1").arg(port);
        if (!cs.password().isEmpty())
            info += QStringLiteral(" password='%1'").arg(cs.password());
        m_pg = PQconnectdb(info.toUtf8().constData());
        if (PQstatus(m_pg) != CONNECTION_OK)
            fail(QString::fromUtf8(PQerrorMessage(m_pg)));
        PQclear(PQexec(m_pg, "SET DateStyle TO ISO"));
    }
    ~BarePg() { PQfinish(m_pg); }

    // The statement with positional parameters; the rewriting is not timed.
    void setStatement(const QString &sql) { m_text = SqlText::toPositional(sql, &m_order).toUtf8(); }

    int run(const QVariantMap &params)
    {
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QString &name : m_order) {
            const QVariant v = SqlText::parameterValue(params, name);
            values.push_back(v.isNull() ? QByteArray()
                                        : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                                         : v.toString().toUtf8());
        }
        for (size_t i = 0; i < values.size(); ++i)
            pointers.push_back(values[i].isNull() ? nullptr : values[i].constData());
        PGresult *res = PQexecParams(m_pg, m_text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(res)));
        const int rows = PQntuples(res), nc = PQnfields(res);
        qint64 touched = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < nc; ++c)
                touched += PQgetisnull(res, r, c) ? 0 : PQgetlength(res, r, c) + PQgetvalue(res, r, c)[0];
        PQclear(res);
        m_sink += touched;
        return rows;
    }

private:
    PGconn *m_pg = nullptr;
    QByteArray m_text;
    QStringList m_order;
    qint64 m_sink = 0;
};

