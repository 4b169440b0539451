#include "CatalogueScreens.h"

#include "f_Podesavanja.h"
#include "f_Sifarnici.h"
#include "framework/Screens.h"

void registerCatalogueScreens()
{
    Screens::add<TfRegion1>(QStringLiteral("TfRegion1"));
    Screens::add<TfRegion2>(QStringLiteral("TfRegion2"));
    Screens::add<TfRegion3>(QStringLiteral("TfRegion3"));
    Screens::add<TfGrupa1>(QStringLiteral("TfGrupa1"));
    Screens::add<TfGrupa2>(QStringLiteral("TfGrupa2"));
    Screens::add<TfGrupa3>(QStringLiteral("TfGrupa3"));
    Screens::add<TfGrupa4>(QStringLiteral("TfGrupa4"));
    Screens::add<TfMagacini>(QStringLiteral("TfMagacini"));
    Screens::add<TfPoslovi>(QStringLiteral("TfPoslovi"));
    Screens::add<TfRadnici>(QStringLiteral("TfRadnici"));
    Screens::add<TfVrDok>(QStringLiteral("TfVrDok"));
    Screens::add<TfPodesavanja>(QStringLiteral("TfPodesavanja"));
}
