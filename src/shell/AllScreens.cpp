#include "AllScreens.h"

#include "catalogues/CatalogueScreens.h"
#include "login/LoginScreens.h"
#include "reports/ReportScreens.h"

void registerAllScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerLoginScreens();
    registerCatalogueScreens();
    registerReportScreens();
}
