/*
 * Registers every report screen class with the screen registry under a string equal to its class
 * name, so a screen can later be created from that text alone. A name asked for before this runs,
 * or spelled differently, finds no screen, and the caller is left to report it as missing.
 */
#include "ReportScreens.h"

#include "f_IzvGrupPo.h"
#include "f_IzvSpisakFaktura.h"
#include "f_Izvestaj.h"
#include "f_Uplate.h"
#include "framework/Screens.h"

void registerReportScreens()
{
    Screens::add<TfIzvestaji>(QStringLiteral("TfIzvestaji"));
    Screens::add<TfIzvSpisakFaktura>(QStringLiteral("TfIzvSpisakFaktura"));
    Screens::add<TfIzvSpisakZaglavljaFaktura>(QStringLiteral("TfIzvSpisakZaglavljaFaktura"));
    Screens::add<TfIzvGrupPoKor>(QStringLiteral("TfIzvGrupPoKor"));
    Screens::add<TfIzvGrupPoKorIArt>(QStringLiteral("TfIzvGrupPoKorIArt"));
    Screens::add<TfIzvGrupPoArt>(QStringLiteral("TfIzvGrupPoArt"));
    Screens::add<TfIzvGrupPoArtPoUlKol>(QStringLiteral("TfIzvGrupPoArtPoUlKol"));
    Screens::add<TfIzvGrupPoArtPoStanju>(QStringLiteral("TfIzvGrupPoArtPoStanju"));
    Screens::add<TfIzvGrupPoArtPoRokuTrajanja>(QStringLiteral("TfIzvGrupPoArtPoRokuTrajanja"));
    Screens::add<TfUplateGrupPoPart>(QStringLiteral("TfUplateGrupPoPart"));
    Screens::add<TfUplatePoStavkamaDok>(QStringLiteral("TfUplatePoStavkamaDok"));
}
