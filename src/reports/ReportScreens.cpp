#include "ReportScreens.h"

#include "f_Izvestaj.h"
#include "framework/Screens.h"

void registerReportScreens()
{
    Screens::add<TfIzvestaji>(QStringLiteral("TfIzvestaji"));
}
