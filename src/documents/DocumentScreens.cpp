#include "DocumentScreens.h"

#include "framework/Screens.h"

void registerDocumentScreens()
{
}
