/*
 * Registers the TfKalkul and TfFakt screens under their class names.
 */
#include "DocumentScreens.h"

#include "f_Kalkul.h"
#include "f_Fakt.h"
#include "framework/Screens.h"

void registerDocumentScreens()
{
    Screens::add<TfKalkul>(QStringLiteral("TfKalkul"));
    Screens::add<TfFakt>(QStringLiteral("TfFakt"));
}
