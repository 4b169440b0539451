#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TcMain;

// Screens opened by name: the hubs, the menus, the lookup frames and the reports
// menu ask for a screen by its class name ("TfRegion1"). Each screen library adds
// its own screens once at start; nothing here knows a screen.
namespace Screens {
using Factory = std::function<TcMain *(QWidget *parent)>;
void add(const QString &className, Factory factory);
template <typename T>
void add(const QString &className)
{
    add(className, [](QWidget *parent) -> TcMain * { return new T(parent); });
}

// Nothing when no library added that screen.
TcMain *create(const QString &className, QWidget *parent = nullptr);
bool exists(const QString &className);
// The factory added under that name (empty when none), e.g. to put it back later.
Factory factory(const QString &className);
// Creates the screen, shows it modally and destroys it. A screen the program does
// not have yet says so; false then.
bool openModal(const QString &className, QWidget *parent = nullptr);
// The message for a screen the program does not have yet.
void reportMissing(const QString &className);
QStringList names();
} // namespace Screens
