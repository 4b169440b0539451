/*
 * Sets up the engine's test database, then gives AppFolder a private folder and creates both data
 * modules; tear-down deletes the modules before it restores AppFolder and drops the database.
 */
#include "ScreenFixture.h"

#include "framework/Guard.h"
#include "data/Global.h"

void ScreenTest::SetUp()
{
    EngineTest::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    installApplicationHooks();
    m_savedAppFolder = AppFolder;
    AppFolder = m_appFolder.path() + QLatin1Char('/');
    LoginConnectionString = db().connectionString();
    dmPodaci = new TdmPodaci;
    dmPodaci->DataModuleCreate();
    dmPodaciZajednicke = new TdmPodaciZajednicke;
    dmPodaciZajednicke->DataModuleCreate();
}

void ScreenTest::TearDown()
{
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
    // Empty when SetUp returned early, and then AppFolder was never changed.
    if (!m_savedAppFolder.isEmpty())
        AppFolder = m_savedAppFolder;
    EngineTest::TearDown();
}
