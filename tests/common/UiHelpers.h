#pragma once
// The one set of helpers for tests that drive real windows the way a person does:
// record and answer the messages shown, act on a modal window once it is up,
// make a window the active one, keys and clicks into controls, and a private
// program folder per test.
#include "data/Dataset.h"
#include "data/Global.h"
#include "framework/YUDlg.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_Grid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// Every message the program shows while the log lives, in order; each is answered
// from `answers` first, then with the fallback (OK unless told otherwise).
class MessageLog : public QList<ShownMessage> {
public:
    explicit MessageLog(int fallback = mrOk) : m_fallback(fallback)
    {
        SetMessageAnswerer([this](const ShownMessage &m) {
            append(m);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return m_fallback;
        });
    }
    ~MessageLog() { SetMessageAnswerer({}); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    void answerWith(int result) { m_fallback = result; }
    QStringList texts() const
    {
        QStringList t;
        for (const ShownMessage &m : *this)
            t << m.text;
        return t;
    }
    QString last() const { return isEmpty() ? QString() : back().text; }
    std::deque<int> answers;

private:
    int m_fallback;
};

// Makes a shown window the active one, as a window manager does for a new window
// and for the one under a window that closes (the offscreen platform activates
// late, or not at all). True when it is active.
inline bool activate(QWidget *w)
{
    QApplication::processEvents();
    if (QApplication::activeWindow() != w) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
    }
    QElapsedTimer t;
    t.start();
    while (QApplication::activeWindow() != w && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return QApplication::activeWindow() == w;
}

// Shows a window and makes it the active one, as a click on it would.
inline bool showActive(QWidget *w)
{
    w->show();
    return activate(w);
}

// A modal window by its object name, for OnModal.
inline std::function<bool(QWidget *)> named(const QString &objectName)
{
    return [objectName](QWidget *w) { return w->objectName() == objectName; };
}

// Runs `act` on the next modal window that shows and that `accept` takes (any by
// default), once it is the active one. It belongs to the scope that creates it: a
// window that never came up fails the test, and past the time limit the modal
// window up then is closed, so a failing test fails instead of hanging.
class OnModal {
public:
    explicit OnModal(std::function<void(QWidget *)> act, std::function<bool(QWidget *)> accept = {}, int timeoutMs = 10000)
        : m_act(std::move(act)), m_accept(std::move(accept)), m_timeoutMs(timeoutMs)
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~OnModal()
    {
        m_timer.stop();
        if (!m_ran && !m_timedOut)
            ADD_FAILURE() << "the expected modal window never came up";
    }
    OnModal(const OnModal &) = delete;
    OnModal &operator=(const OnModal &) = delete;
    bool ran() const { return m_ran; }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (!m_accept || m_accept(w))) {
            m_timer.stop();
            m_ran = true;
            activate(w);
            m_act(w);
            // The window under it takes the keys again.
            QApplication::processEvents();
            QWidget *now = QApplication::activeModalWidget();
            if (now && now != w && now->isVisible())
                activate(now);
            return;
        }
        if (m_clock.elapsed() > m_timeoutMs) {
            m_timer.stop();
            m_timedOut = true;
            ADD_FAILURE() << "the expected modal window did not come up in time";
            if (w)
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        }
    }
    std::function<void(QWidget *)> m_act;
    std::function<bool(QWidget *)> m_accept;
    int m_timeoutMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_ran = false;
    bool m_timedOut = false;
};

// Closes any modal window still up after `ms` and fails the test, so a test
// that went wrong inside a dialog fails instead of hanging.
class HangGuard {
public:
    explicit HangGuard(int ms = 15000)
    {
        m_timer.setInterval(ms);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            while (QWidget *w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window was left open: " << w->objectName().toStdString();
                w->close();
                if (QApplication::activeModalWidget() == w)
                    w->hide();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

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

// ---------------------------------------------------------------- keys and clicks

// Keys to a widget; letters outside Latin-1 go as key events carrying their text.
inline void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    QApplication::processEvents();
}

// Keys to whatever has the focus now, as the keyboard delivers them.
inline void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        w = QApplication::activeWindow();
    ASSERT_NE(w, nullptr) << "no widget to take the key";
    QTest::keyClick(w, k, mods);
    QApplication::processEvents();
}

inline void typeFocused(const QString &text)
{
    QWidget *w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no focused widget to type into";
    type(w, text);
}

// Selects all of a line edit's text and deletes it with the keyboard.
inline void clearByKeys(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    QApplication::processEvents();
}

// A person's double click: press, release, double click, release.
inline void doubleClick(QWidget *w, const QPoint &at)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Saves the row as a person does: the dialog's OK button.
inline void save(TcDataDialog *d)
{
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    QApplication::processEvents();
}

// ---------------------------------------------------------------- grids

inline int columnOf(const TfrmGrid *f, const QString &field)
{
    const auto &cols = f->model()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    ADD_FAILURE() << "no column " << field.toStdString();
    return -1;
}

// A click on a column's title, on the header where it is drawn.
inline void clickTitle(TfrmGrid *f, const QString &field, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QHeaderView *h = f->dbGrid->horizontalHeader();
    const int c = columnOf(f, field);
    const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, p);
    QApplication::processEvents();
}

// A column's values in the grid's current order, as text.
inline QStringList columnValues(const Dataset *ds, const QString &field)
{
    QStringList out;
    const int c = ds->fieldIndex(field);
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, c).toString().trimmed();
    return out;
}

inline QString current(Dataset *ds, const QString &field)
{
    return ds->fieldByName(field).asString().trimmed();
}
