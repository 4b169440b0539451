#pragma once
#include <QString>

// What is wrong with an embedded database file, named for the user: a missing,
// unreadable, damaged or foreign file is not a wrong password.
namespace EmbeddedFile {
enum class Problem { None, Missing, Unreadable, NotADatabase, Damaged, Foreign };
struct Diagnosis {
    Problem problem = Problem::None;
    QString message; // Serbian, naming the file; empty when nothing is wrong
};
Diagnosis diagnose(const QString &file);
} // namespace EmbeddedFile
