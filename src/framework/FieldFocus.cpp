#include "FieldFocus.h"

#include "DbControls.h"
#include "Guard.h"
#include "YUDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

CheckedInput *CheckedInput::around(QWidget *w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (auto *c = dynamic_cast<CheckedInput *>(w))
            return c;
    return nullptr;
}

void setCaption(QWidget *control, const QString &caption)
{
    control->setProperty("caption", caption);
}

namespace {
QString cleanCaption(QString t)
{
    t.remove(QLatin1Char('&'));
    t = t.trimmed();
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

QString layoutCaption(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    if (!parent || !parent->layout())
        return QString();
    if (auto *form = qobject_cast<QFormLayout *>(parent->layout())) {
        if (auto *l = qobject_cast<QLabel *>(form->labelForField(w)))
            return cleanCaption(l->text());
        return QString();
    }
    auto *grid = qobject_cast<QGridLayout *>(parent->layout());
    const int at = grid ? grid->indexOf(w) : -1;
    if (at < 0)
        return QString();
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    for (int c = column - 1; c >= 0; --c) {
        QLayoutItem *item = grid->itemAtPosition(row, c);
        auto *l = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        const QString t = l ? cleanCaption(l->text()) : QString();
        // "%" after a percentage names nothing.
        if (!t.isEmpty() && t != QLatin1String("%"))
            return t;
    }
    return QString();
}
} // namespace

QString captionOf(QWidget *control)
{
    for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget()) {
        const QString own = w->property("caption").toString();
        if (!own.isEmpty())
            return own;
        if (QWidget *win = w->window())
            for (QLabel *l : win->findChildren<QLabel *>())
                if (l->buddy() == w)
                    return cleanCaption(l->text());
        const QString beside = layoutCaption(w);
        if (!beside.isEmpty())
            return beside;
    }
    for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget())
        if (const DataControl *c = DataControl::of(w))
            if (const Field *f = c->field())
                return f->displayLabel();
    return control ? control->objectName() : QString();
}

namespace {

struct Area {
    QPointer<QWidget> widget;
    std::function<void()> leave, enter;
    FieldFocus::Run run = FieldFocus::Run::WhenChanged;
    bool inside = false;
    QList<QPair<QPointer<QLineEdit>, QString>> texts; // as the focus came in
};

QList<QLineEdit *> editsOf(QWidget *w)
{
    QList<QLineEdit *> out = w->findChildren<QLineEdit *>();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        out.prepend(e);
    return out;
}

void remember(Area &a)
{
    a.texts.clear();
    for (QLineEdit *e : editsOf(a.widget))
        a.texts.append({e, e->text()});
}

bool changed(const Area &a)
{
    for (const auto &[e, text] : a.texts)
        if (e && e->text() != text)
            return true;
    return false;
}

bool contains(QWidget *area, QWidget *w)
{
    return w && (w == area || area->isAncestorOf(w));
}

class Watch : public QObject {
public:
    static Watch &instance()
    {
        static Watch *w = [] {
            auto *watch = new Watch;
            QObject::connect(qApp, &QApplication::focusChanged, watch, [watch](QWidget *old, QWidget *) { watch->moved(old); });
            return watch;
        }();
        return *w;
    }

    // Each registration is its own area, run in the order they were made.
    std::shared_ptr<Area> add(QWidget *widget)
    {
        auto a = std::make_shared<Area>();
        a->widget = widget;
        a->inside = contains(widget, QApplication::focusWidget());
        if (a->inside)
            remember(*a);
        m_areas.push_back(a);
        QObject::connect(widget, &QObject::destroyed, this, [this] { prune(); });
        return a;
    }

    // Shows why the text cannot be taken, with the focus back in the field and its
    // old value on view. True when it was refused.
    bool refuse(CheckedInput *in, QWidget *pressed = nullptr)
    {
        QWidget *typing = in->typingWidget();
        const QString problem = in->inputProblem(captionOf(typing));
        if (problem.isEmpty())
            return false;

        ++m_refusing;
        struct Done {
            int &n;
            ~Done() { --n; }
        } done{m_refusing};
        typing->setFocus(Qt::OtherFocusReason);
        YUMessageDlg(problem, MsgDlgType::Warning, mbOK);
        in->restoreInput();
        typing->setFocus(Qt::OtherFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(typing))
            e->selectAll();
        // A button that took the focus (a click, its Alt key) does not go on to act
        // with the old value: it is off until the event that pressed it is over.
        if (auto *button = qobject_cast<QAbstractButton *>(pressed); button && button->isEnabled()) {
            button->setEnabled(false);
            QTimer::singleShot(0, button, [button] { button->setEnabled(true); });
        }
        return true;
    }

    void moved(QWidget *old)
    {
        if (m_refusing)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->property("leavesUnchecked").toBool())
            return;
        if (old && old != focus && old->window() == focus->window()) {
            CheckedInput *in = CheckedInput::around(old);
            auto *inWidget = dynamic_cast<QWidget *>(in);
            if (in && inWidget->isVisible() && inWidget->isEnabled() && !contains(inWidget, focus) && refuse(in, focus))
                return;
        }
        const auto areas = m_areas; // a handler may add or remove areas
        // What is left first, then what is entered: a left field's handling may
        // change what the entered one shows, and that is no change of the user's.
        for (const auto &a : areas) {
            // Where the focus is now, not where this change sent it: a handler before
            // this one may have moved it on already (a refused code back to its box).
            QWidget *now = QApplication::focusWidget();
            if (!a->widget || !now)
                continue;
            if (now->window() != a->widget->window()) {
                // Another window: no leaving, and a window shown again starts afresh;
                // but coming back from a dialog is no entering.
                if (!a->enter)
                    a->inside = false;
                continue;
            }
            if (!a->inside || contains(a->widget, now))
                continue;
            a->inside = false;
            if (a->leave && (a->run == FieldFocus::Run::Always || changed(*a)))
                guarded(a->widget, a->leave);
        }
        for (const auto &a : areas) {
            QWidget *now = QApplication::focusWidget();
            if (!a->widget || !now || now->window() != a->widget->window() || a->inside || !contains(a->widget, now))
                continue;
            a->inside = true;
            remember(*a);
            if (a->enter)
                guarded(a->widget, a->enter);
        }
    }

    bool leaveFocused(QWidget *window)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus->window() != window)
            return true;
        if (CheckedInput *in = CheckedInput::around(focus); in && refuse(in))
            return false;
        // What it shows goes to its field first, as leaving it does.
        for (QWidget *w = focus; w && !w->isWindow(); w = w->parentWidget())
            if (DataControl *c = DataControl::of(w)) {
                c->updateRecord();
                break;
            }
        // Only the handling of what the user changed: a check made whenever a field
        // is left (a frame's code, a document's mark) is the save's own business.
        const auto areas = m_areas;
        for (const auto &a : areas) {
            if (!a->widget || !a->inside || !a->leave || a->run != FieldFocus::Run::WhenChanged || !contains(a->widget, focus)
                || !changed(*a))
                continue;
            // Left as it stands: typed again, it is a change again.
            if (guarded(a->widget, a->leave))
                remember(*a);
        }
        return true;
    }

    bool checkInputs(QWidget *window)
    {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            auto *in = dynamic_cast<CheckedInput *>(w);
            if (in && w->isVisible() && w->isEnabled() && refuse(in))
                return false;
        }
        return true;
    }

private:
    void prune()
    {
        std::erase_if(m_areas, [](const std::shared_ptr<Area> &a) { return !a->widget; });
    }
    std::vector<std::shared_ptr<Area>> m_areas;
    int m_refusing = 0;
};

} // namespace

namespace FieldFocus {

void onLeave(QWidget *area, std::function<void()> handler, Run run)
{
    auto a = Watch::instance().add(area);
    a->run = run;
    a->leave = std::move(handler);
}

void onEnter(QWidget *area, std::function<void()> handler)
{
    Watch::instance().add(area)->enter = std::move(handler);
}

void leavesUnchecked(QWidget *w)
{
    w->setProperty("leavesUnchecked", true);
}

bool leaveFocused(QWidget *window)
{
    return Watch::instance().leaveFocused(window);
}

bool checkInputs(QWidget *window)
{
    return Watch::instance().checkInputs(window);
}

} // namespace FieldFocus
