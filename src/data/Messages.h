#pragma once
#include <QString>
#include <functional>

// The data layer never shows a window; where a routine must tell the user
// something (the spreadsheet export's failure) it goes through this hook, which
// the program points at its message dialog.
namespace DataMessages {
using Sink = std::function<void(const QString &text)>;
void setWarningSink(Sink sink);
void warning(const QString &text);
} // namespace DataMessages
