/*
 * Hands each catalogue browse screen to the framework's screen registry under a string equal to
 * its class name. It is one straight run of calls with no branches or checks.
 */
#include "CatalogueScreens.h"

#include "f_Artikli.h"
#include "f_Partneri.h"
#include "f_Podesavanja.h"
#include "f_Sifarnici.h"
#include "f_Tarife.h"
#include "f_Valuta.h"
#include "framework/Screens.h"

// Every call pairs a type with its own name as text. If a string differed from its type, that
// screen would be filed under the wrong name. Partners, their contacts, articles, tariffs and
// currency are registered here beside the code-list screens.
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
    Screens::add<TfPartneri>(QStringLiteral("TfPartneri"));
    Screens::add<TfPartneriKontakt>(QStringLiteral("TfPartneriKontakt"));
    Screens::add<TfArtikli>(QStringLiteral("TfArtikli"));
    Screens::add<TfTarife>(QStringLiteral("TfTarife"));
    Screens::add<TfValuta>(QStringLiteral("TfValuta"));
}
