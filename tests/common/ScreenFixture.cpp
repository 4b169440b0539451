#include "ScreenFixture.h"

#include "framework/Guard.h"
#include "data/Global.h"

#include <QApplication>
#include <QTest>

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
    SetMessageAnswerer([this](const ShownMessage &m) {
        messages << m;
        return m_answer;
    });
}

void ScreenTest::TearDown()
{
    SetMessageAnswerer({});
    delete dmPodaciZajednicke;
    dmPodaciZajednicke = nullptr;
    delete dmPodaci;
    dmPodaci = nullptr;
    if (!m_savedAppFolder.isEmpty())
        AppFolder = m_savedAppFolder;
    EngineTest::TearDown();
}

QStringList ScreenTest::messageTexts() const
{
    QStringList out;
    for (const ShownMessage &m : messages)
        out << m.text;
    return out;
}

void ScreenTest::whenModal(std::function<void(QWidget *)> f, int attempts)
{
    QTimer::singleShot(10, [f, attempts] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            // Focus is only there once the window is active; a loaded machine takes a moment.
            (void)QTest::qWaitForWindowActive(w, 2000);
            f(w);
            return;
        }
        if (attempts > 0)
            whenModal(f, attempts - 1);
    });
}
