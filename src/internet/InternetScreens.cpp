/*
 * Registers the directory's procedures and then its screen under its class name.
 */
#include "InternetScreens.h"

#include "f_IEImenik.h"
#include "framework/Screens.h"
#include "online/WhitePages.h"

void registerInternetScreens()
{
    registerDirectoryProcedures();
    // The name given here is the text other code uses to open this screen through the registry.
    Screens::add<TfIEImenik>(QStringLiteral("TfIEImenik"));
}
