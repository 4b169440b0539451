/*
 * Fills the screen registry from each library in turn. The static flag makes any later call return
 * at once.
 */
#include "AllScreens.h"

#include "catalogues/CatalogueScreens.h"
#include "documents/DocumentScreens.h"
#include "internet/InternetScreens.h"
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
    registerDocumentScreens();
    registerInternetScreens();
    registerReportScreens();
}
