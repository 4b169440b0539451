/*
 * Starts a PostgreSQL cluster through scripts/pg-throwaway.sh and reads its folder, port and
 * socket from the `export` lines the script prints. Those three values are then used to build
 * connection strings, restart the cluster and stop it on destruction. Every script run throws on
 * failure, except the one in the destructor.
 */
#include "ThrowawayServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

QString ThrowawayServer::runScript(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(VENDROLIS_SOURCE_DIR "/scripts/pg-throwaway.sh")} + args);
    // Waits up to two minutes. A timeout, a crash or a nonzero exit throws with the script's error
    // output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("pg-throwaway.sh " + args.join(QLatin1Char(' ')).toStdString() + " failed: "
                                 + QString::fromLocal8Bit(p.readAllStandardError()).toStdString());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

ThrowawayServer::ThrowawayServer()
{
    const QString env = runScript({QStringLiteral("start")});
    static const QRegularExpression line(QStringLiteral("^export (VENDROLIS_PG_\\w+)=(.*)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(env); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == QLatin1String("VENDROLIS_PG_DIR"))
            m_dir = m.captured(2);
        else if (m.captured(1) == QLatin1String("VENDROLIS_PG_PORT"))
            m_port = m.captured(2);
        else if (m.captured(1) == QLatin1String("VENDROLIS_PG_SOCKET"))
            m_socket = m.captured(2);
    }
    // All three values are needed. If the folder is known, the half-started cluster is stopped
    // before the throw.
    if (m_dir.isEmpty() || m_port.isEmpty() || m_socket.isEmpty()) {
        if (!m_dir.isEmpty())
            runScript({QStringLiteral("stop"), m_dir});
        throw std::runtime_error("pg-throwaway.sh start printed no cluster: " + env.toStdString());
    }
}

ThrowawayServer::~ThrowawayServer()
{
    try {
        runScript({QStringLiteral("stop"), m_dir});
    } catch (...) {
    }
}

QString ThrowawayServer::connectionString(const QString &database) const
{
    // The socket folder goes in as the host, together with the port.
    return QStringLiteral("Provider=QPSQL;User ID=postgres;Initial Catalog=%1;Data Source=%2:%3").arg(database, m_socket, m_port);
}

void ThrowawayServer::restart()
{
    runScript({QStringLiteral("restart"), m_dir});
}
