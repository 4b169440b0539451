#include "DocumentScreens.h"

#include "f_Kalkul.h"
#include "framework/Screens.h"

void registerDocumentScreens()
{
    Screens::add<TfKalkul>(QStringLiteral("TfKalkul"));
}
