#pragma once
// Driving real screens the way a person does: clicks on column titles, keys into
// the focused control, and a guard that closes a window left open by a failing test.
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_Grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace drive {

// Makes a shown window the active one at once, as a window manager does for a
// new window and for the one under a window that closes (the offscreen platform
// activates late, or not at all).
// Saves the row as a person does: the dialog's OK button.
inline void save(TcDataDialog *d)
{
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    QApplication::processEvents();
}

inline void activate(QWidget *w)
{
    QApplication::processEvents();
    if (QApplication::activeWindow() != w)
        QApplication::setActiveWindow(w);
    QApplication::processEvents();
}

// Shows a window and makes it the active one, as a click on it would.
inline void showActive(QWidget *w)
{
    w->show();
    QApplication::processEvents();
    activate(w);
}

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

// A person's double click: press, release, double click, release.
inline void doubleClick(QWidget *w, const QPoint &at)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Runs `act` on the next modal window that shows and that `accept` takes (any
// by default). It belongs to the scope that creates it: a window that never came
// up fails the test, and nothing is left running for the next test.
class OnModal {
public:
    explicit OnModal(std::function<void(QWidget *)> act, std::function<bool(QWidget *)> accept = {})
        : m_act(std::move(act)), m_accept(std::move(accept))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || (m_accept && !m_accept(w)))
                return;
            m_timer.stop();
            m_ran = true;
            activate(w);
            m_act(w);
            // The window under it takes the keys again.
            QApplication::processEvents();
            QWidget *now = QApplication::activeModalWidget();
            if (now && now != w && now->isVisible())
                activate(now);
        });
        m_timer.start();
    }
    ~OnModal()
    {
        m_timer.stop();
        if (!m_ran)
            ADD_FAILURE() << "the expected modal window never came up";
    }
    bool ran() const { return m_ran; }

private:
    std::function<void(QWidget *)> m_act;
    std::function<bool(QWidget *)> m_accept;
    QTimer m_timer;
    bool m_ran = false;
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

// A browse form over any query, for dialogs that no catalogue has.
class TestBrowse : public TcData {
public:
    TestBrowse(const QString &sql, const QString &index, const QStringList &columns)
    {
        setObjectName(QStringLiteral("fTest"));
        data.setConnection(&dmPodaci->acConnect);
        data.setCommandText(sql);
        data.setIndexFieldNames(index);
        frmMain->setDataset(&data);
        QList<GridColumn> cols;
        for (const QString &c : columns)
            cols << GridColumn{c, QString(), 80};
        frmMain->setColumns(cols);
        FormCreate();
    }
    void FormShow() override
    {
        data.open();
        TcData::FormShow();
    }
    Dataset data;
};

} // namespace drive
