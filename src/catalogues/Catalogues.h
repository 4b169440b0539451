#pragma once
#include <QString>
#include <QStringList>

class QWidget;
class TcMain;

// Screens opened by name: the hubs, the main window's menus and the lookup frames
// ask for a browse form by its class name ("TfRegion1"). A name whose screen is not
// part of the program yet gives nothing.
namespace Catalogues {
TcMain *create(const QString &className, QWidget *parent = nullptr);
bool exists(const QString &className);
// Creates the screen, shows it modally and destroys it; false when there is none.
bool openModal(const QString &className, QWidget *parent = nullptr);
QStringList names();
} // namespace Catalogues
