#pragma once
#include <QString>

// A PostgreSQL cluster of the test's own (scripts/pg-throwaway.sh), for tests that
// restart the server: the shared test cluster serves other tests at the same time
// and must never go away under them. Stopped and removed when the object goes.
class ThrowawayServer {
public:
    ThrowawayServer(); // throws std::runtime_error when the cluster cannot start
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    // The administrator over the local socket, to `database`.
    QString connectionString(const QString &database = QStringLiteral("postgres")) const;
    // The TCP port on 127.0.0.1, where a password is asked for.
    QString port() const { return m_port; }
    // As an administrator's restart does: every session is ended, the server comes back on the same port.
    void restart();

private:
    static QString runScript(const QStringList &args);
    QString m_dir, m_port, m_socket;
};
