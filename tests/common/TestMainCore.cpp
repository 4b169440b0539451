// Test programs of the data layer: no GUI at all, a private AppFolder.
#include "data/Global.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vendrolis"));
    QTemporaryDir folder;
    AppFolder = folder.path() + QLatin1Char('/');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
