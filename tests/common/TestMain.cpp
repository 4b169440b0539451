// Every test program starts here: no display needed, a private AppFolder.
#include "shell/Global.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vendrolis"));
    QTemporaryDir folder;
    AppFolder = folder.path() + QLatin1Char('/');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
