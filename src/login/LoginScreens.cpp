/*
 * Registers the server information window under its class name.
 */
#include "LoginScreens.h"

#include "f_SerVer.h"
#include "framework/Screens.h"

void registerLoginScreens()
{
    // Other code opens the window by this name through the screen registry.
    Screens::add<TfSerVer>(QStringLiteral("TfSerVer"));
}
