// Test programs of windows: no display needed, every screen registered, a private AppFolder.
#include "data/Global.h"
#include "shell/AllScreens.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendrolis"));
    registerAllScreens();
    QTemporaryDir folder;
    AppFolder = folder.path() + QLatin1Char('/');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
