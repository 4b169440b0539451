#pragma once
#include "TestDatabase.h"
#include "data/DataModules.h"
#include "framework/YUDlg.h"

#include <QTemporaryDir>
#include <QTimer>
#include <functional>

// A test database with both data modules connected to it, the application's key
// hooks installed, a private AppFolder, and every message recorded and answered
// by the test.
class ScreenTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Answers the next messages with `result` (OK when empty); records them all.
    void answerWith(int result) { m_answer = result; }
    QList<ShownMessage> messages;
    QStringList messageTexts() const;
    // Runs `f` once the next modal window is showing (a dialog opened by the code under test).
    static void whenModal(std::function<void(QWidget *)> f, int attempts = 200);

private:
    int m_answer = mrOk;
    // Layout and geometry files of one test never meet another's.
    QTemporaryDir m_appFolder;
    QString m_savedAppFolder;
};
