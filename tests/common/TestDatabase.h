#pragma once
#include "data/Connection.h"
#include "data/Decimal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

enum class TestEngine { SQLite, PostgreSQL };

// Failures show texts and engines readably.
inline void PrintTo(TestEngine e, std::ostream *os)
{
    *os << (e == TestEngine::SQLite ? "SQLite" : "PostgreSQL");
}
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const Decimal &d, std::ostream *os)
{
    *os << d.toString().toStdString();
}

std::string engineName(const ::testing::TestParamInfo<TestEngine> &info);

// A fresh database (schema and base rows, or the demo company) on one engine,
// dropped when the object goes. PostgreSQL comes from VENDROLIS_TEST_PG, the
// administrator's connection string of a throwaway server; without it a
// PostgreSQL test fails rather than passing unseen.
class TestDatabase {
public:
    explicit TestDatabase(TestEngine engine, bool demo = false);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    TestEngine engine() const { return m_engine; }
    QString connectionString() const { return m_cs; }
    QString name() const { return m_name; }
    Connection &connection(); // opened on first use
    // A connection string to the same server for the role given (PostgreSQL, over TCP).
    static QString postgresAdminString();
    static QString postgresTcpString(const QString &user, const QString &password, const QString &database);

private:
    TestEngine m_engine;
    QString m_cs;
    QString m_name;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_conn;
};

// A login role of the server with a password, dropped when the object goes
// (roles belong to the whole server, not to one test database).
class TemporaryRole {
public:
    TemporaryRole(Connection &admin, const QString &name, const QString &password);
    ~TemporaryRole();
    TemporaryRole(const TemporaryRole &) = delete;
    TemporaryRole &operator=(const TemporaryRole &) = delete;
    QString name() const { return m_name; }

private:
    Connection &m_admin;
    QString m_name;
};

// Parameterised over both engines.
class EngineTest : public ::testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override;
    void TearDown() override;
    TestDatabase &db() { return *m_db; }
    Connection &conn() { return m_db->connection(); }
    bool demo = false;

private:
    std::unique_ptr<TestDatabase> m_db;
};

// Tests whose outcome cannot depend on the engine (captions, keys, layouts) run
// once, on the embedded one.
#define VENDROLIS_GUI_ONLY(Suite) \
    INSTANTIATE_TEST_SUITE_P(Embedded, Suite, ::testing::Values(TestEngine::SQLite), engineName)

#define VENDROLIS_BOTH_ENGINES(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(TestEngine::SQLite, TestEngine::PostgreSQL), \
                             engineName)
