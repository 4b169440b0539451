#pragma once

class Connection;

// The database's own record of which schema it holds, and the ordered steps that
// bring an older database up to date. A new database is the bundled schema
// (version 1) with every step applied, so a new and an upgraded database are
// built by the same statements.
//
// To change the schema: add a step at the end of the list in SchemaUpgrade.cpp
// with the next number. A released step is never edited; a later step mends it.
namespace SchemaUpgrade {
// The version a database has once every step is applied.
int latestVersion();
// The version the database holds; 1 for one made before versions were kept.
int version(Connection &c);
// Applies the missing steps in one transaction, or none of them when one fails
// (a login that may not change tables leaves the database as it was). Two
// desktops upgrading at once do it once.
void upgrade(Connection &c);
// Makes the internal document marks unique per document type where the rows
// allow it (a database holding a mark twice keeps working without the index).
void addUniqueMarks(Connection &c);
// The column every table carries that changes with every write of its row.
constexpr const char *RowVersionColumn = "RowVer";
} // namespace SchemaUpgrade
