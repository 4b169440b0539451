#include "AllScreens.h"
#include "Application.h"
#include "data/Global.h"
#include "f_Main.h"

int main(int argc, char **argv)
{
    VendrolisApplication app(argc, argv);
    initAppFolder();
    registerAllScreens();
    // The main window runs the login while it is created; a cancelled login ends here.
    TfMain fMain;
    if (!fMain.loginSucceeded())
        return 0;
    fMain.show();
    return app.exec();
}
