#include "DocumentScreens.h"

#include "f_Fakt.h"
#include "framework/Screens.h"

void registerDocumentScreens()
{
    Screens::add<TfFakt>(QStringLiteral("TfFakt"));
}
