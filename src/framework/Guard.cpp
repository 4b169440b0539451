#include "Guard.h"

#include "YUDlg.h"
#include "c_Main.h"
#include "data/DbError.h"
#include "data/DbErrorText.h"
#include "data/Messages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

bool isEnter(const QKeyEvent *ke)
{
    return (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The text field a right click landed in (a text edit's page included), or null.
QWidget *textFieldAt(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
        return w;
    QWidget *p = w ? w->parentWidget() : nullptr;
    if ((qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QTextEdit *>(p)) && static_cast<QAbstractScrollArea *>(p)->viewport() == w)
        return p;
    return nullptr;
}

bool isContextMenuKey(const QKeyEvent *ke)
{
    const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
    return (ke->key() == Qt::Key_Menu && mods == Qt::NoModifier) || (ke->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

// Sees every key before its control: the window's own key handling (Enter, Esc,
// the edit keys) and the keypad decimal key; and a right click in a text field,
// which shows the window's own edit menu.
class KeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The Menu key and Shift+F10 open a context menu in every window (below);
        // one the platform makes of a key as well would open a second.
        if (event->type() == QEvent::ContextMenu && event->spontaneous()
            && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
            return true;
        if (event->type() == QEvent::ContextMenu && watched->isWidgetType()) {
            QWidget *field = textFieldAt(static_cast<QWidget *>(watched));
            auto *form = field ? qobject_cast<TcMain *>(field->window()) : nullptr;
            if (!form || !form->editMenu())
                return false;
            field->setFocus(Qt::MouseFocusReason);
            form->editMenu()->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        // Num Lock on: the keypad's decimal key sends '.'; the program's separator is ','.
        if (ke->key() == Qt::Key_Period && (ke->modifiers() & Qt::KeypadModifier)) {
            QKeyEvent comma(ke->type(), Qt::Key_Comma, ke->modifiers(), QStringLiteral(","), ke->isAutoRepeat(), ushort(ke->count()));
            QApplication::sendEvent(watched, &comma);
            return true;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        if (focus && w != focus)
            return false; // handle each key once, where it is delivered
        if (isContextMenuKey(ke)) {
            // Placed where the control shows its caret or current item.
            QPoint at = w->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            if (!w->rect().contains(at))
                at = w->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at), ke->modifiers());
            QApplication::sendEvent(w, &menu);
            return true;
        }
        // Enter on a focused button presses that button, in every window (a
        // dialog would otherwise press its default button instead).
        if (isEnter(ke)) {
            if (QAbstractButton *b = buttonPressedByEnter(w)) {
                if (b->isEnabled())
                    guarded(b->window(), [b] { b->click(); });
                return true;
            }
        }
        auto *form = qobject_cast<TcMain *>(w->window());
        if (!form)
            return false;
        bool used = false;
        try {
            used = form->editShortcut(ke) || form->FormKeyPress(ke);
        } catch (const std::exception &e) {
            AppException(form, e);
            used = true;
        }
        return used;
    }
};

QPointer<KeyFilter> filter;

} // namespace

QAbstractButton *buttonPressedByEnter(QWidget *w)
{
    if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))
        return static_cast<QAbstractButton *>(w);
    return nullptr;
}

QString AppExceptionText(QObject *sender, const std::exception &e)
{
    QString msg;
    if (auto *db = dynamic_cast<const DbError *>(&e)) {
        // What it means in the user's words first, the engine's own text below it.
        const QString meaning = DbErrorExplanation(*db);
        msg = meaning.isEmpty() ? db->message() : meaning + QStringLiteral("\n\n") + db->message();
    } else
        msg = QString::fromUtf8(e.what());
    // The server's text for a deletion that other rows refer to.
    if (msg.left(6) == QLatin1String("DELETE"))
        msg = QStringLiteral("Ne mozete obrisati ovaj podatak");
    const QString cls = sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("TApplication");
    return QStringLiteral("Tekst : \n") + msg + QStringLiteral("\n\nObjekat : ") + cls
           + QStringLiteral("\n\nProverite sve neophodne operacije u programu.");
}

void AppException(QObject *sender, const std::exception &e)
{
    YUMessageDlg(AppExceptionText(sender, e), MsgDlgType::Warning, mbOK);
}

void installApplicationHooks()
{
    if (!filter && qApp) {
        filter = new KeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
    DataMessages::setWarningSink([](const QString &text) { YUMessageDlg(text, MsgDlgType::Warning, mbOK); });
}

WaitCursor::WaitCursor()
{
    if (QGuiApplication::instance()) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_on = true;
    }
}

WaitCursor::~WaitCursor()
{
    release();
}

void WaitCursor::release()
{
    if (m_on) {
        m_on = false;
        QApplication::restoreOverrideCursor();
    }
}

void WaitCursor::releaseWhenShown(QWidget *w)
{
    w->installEventFilter(this);
}

bool WaitCursor::eventFilter(QObject *, QEvent *event)
{
    // Queued, so the window's own showing (where it reads its rows) still runs under it.
    if (event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
    return false;
}

void setProgramFormats()
{
    QLocale l(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(l);
}
