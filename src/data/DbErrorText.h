#pragma once
#include <QString>

class DbError;

// What an engine failure a user can meet means, in Serbian: a full disk, a
// read-only database file, a database another user holds locked, a server that
// went away or did not answer in time. Empty for a failure with no such meaning
// (the engine's text is then all there is).
QString DbErrorExplanation(const DbError &e);
