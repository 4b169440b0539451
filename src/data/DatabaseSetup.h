#pragma once
#include <QString>
#include <QStringList>

class Connection;

// Creating a new company database on either engine: the schema, the base rows
// (months, the two document types, one business line, the company row) and,
// when asked, the demo company.
namespace DatabaseSetup {
struct Options {
    bool demo = false;
    bool replace = false; // an existing database is never touched unless this is set
};
void create(const QString &connectionString, const Options &options);
bool exists(const QString &connectionString);
// Fills an empty, open database.
void createSchema(Connection &c);
// Creates the schema's indexes that a database made by an earlier version lacks.
// A login that may not create them is left as it is: its reads stay right, only slower.
void addMissingIndexes(Connection &c);
// Names the embedded engine's folder or the server holds (no templates, no "postgres").
QStringList databases(const QString &connectionString);
bool isValidName(const QString &name);
} // namespace DatabaseSetup
