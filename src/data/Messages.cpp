/*
 * Keeps one warning sink in a function-local static; warning() calls it, else logs through
 * qWarning.
 */
#include "Messages.h"

#include <QDebug>

namespace DataMessages {
namespace {
Sink &sink()
{
    static Sink s;
    return s;
}
} // namespace

void setWarningSink(Sink s)
{
    sink() = std::move(s);
}

void warning(const QString &text)
{
    if (sink())
        sink()(text);
    else
        qWarning().noquote() << text;
}
} // namespace DataMessages
