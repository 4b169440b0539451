#include "Application.h"

#include "framework/Guard.h"
#include "framework/ProgramIcon.h"

#include <stdexcept>

VendrolisApplication::VendrolisApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The title is the application name; a display name set here would be appended
    // to every window's caption by the platform ("Vendrolis - Veleprodaja — Vendrolis").
    setApplicationName(QStringLiteral("Vendrolis"));
    setApplicationVersion(QStringLiteral(VENDROLIS_VERSION));
    // The desktop entry's name, so the desktop shows the menu's icon on the windows.
    setDesktopFileName(QStringLiteral("vendrolis"));
    setWindowIcon(programIcon());
}

bool VendrolisApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        AppException(receiver, e);
    } catch (...) {
        const std::runtime_error unknown("Nepoznata greška");
        AppException(receiver, unknown);
    }
    return false;
}
