#pragma once
// Helpers for tests that drive real windows: record the messages shown, act on a
// modal window once it is up, and give each test its own program folder.
#include "framework/YUDlg.h"
#include "data/Global.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// Every message the program shows, answered from a queue (then with `fallback`).
class MessageLog {
public:
    explicit MessageLog(int fallback = mrOk) : m_fallback(fallback)
    {
        SetMessageAnswerer([this](const ShownMessage &m) {
            shown.push_back(m);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return m_fallback;
        });
    }
    ~MessageLog() { SetMessageAnswerer({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const ShownMessage &m : shown)
            t << m.text;
        return t;
    }
    QString last() const { return shown.empty() ? QString() : shown.back().text; }
    std::vector<ShownMessage> shown;
    std::deque<int> answers;

private:
    int m_fallback;
};

// Runs `act` on the modal window named `objectName` as soon as it is the active
// modal one. A modal window that stays up unexpectedly is closed after the time
// limit, so a failing test fails instead of hanging.
inline void whenModal(const QString &objectName, std::function<void(QWidget *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, objectName, act, timeoutMs] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == objectName) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            act(w);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "the modal window " << objectName.toStdString() << " did not come up";
            if (w)
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        }
    });
    timer->start();
}

// A fresh program folder for one test; the login state starts empty.
class ScopedAppFolder {
public:
    ScopedAppFolder() : m_old(AppFolder)
    {
        AppFolder = m_dir.path() + QLatin1Char('/');
        clearLoginState();
    }
    ~ScopedAppFolder()
    {
        clearLoginState();
        AppFolder = m_old;
    }
    QString path(const QString &name) const { return AppFolder + name; }
    static void clearLoginState()
    {
        AdminConnectionString.clear();
        LoginConnectionString.clear();
        SharedConnection = nullptr;
        LoginServer.clear();
        LoginDatabase.clear();
        LoginUser.clear();
        LoginPassword.clear();
        BusinessLineName.clear();
        BusinessLineCode = 0;
        CompanyName.clear();
        CallerFormName.clear();
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Shows a window and waits until it takes keys, as a user's window would.
inline bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QElapsedTimer t;
    t.start();
    while (QApplication::activeWindow() != w && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return QApplication::activeWindow() == w;
}
