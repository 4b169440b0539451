// Every command on the button bars of every screen can be given from the keyboard:
// a key of its own, an Alt letter on its button, or a menu entry under a menu that
// opens with Alt and a letter; and no key is claimed twice in one window, which
// would leave it doing nothing.
#include "common/ScreenFixture.h"
#include "framework/Screens.h"
#include "framework/c_Data.h"
#include "reports/f_IzvKarticaArtikla.h"

#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {

class KeyboardPaths : public ScreenTest {};

// The commands of the window's button bars (the widgets named "fcButtonGroup1").
QList<QPair<QAbstractButton *, QAction *>> barCommands(QWidget *w)
{
    QList<QPair<QAbstractButton *, QAction *>> out;
    for (QWidget *bar : w->findChildren<QWidget *>(QStringLiteral("fcButtonGroup1")))
        for (QAbstractButton *b : bar->findChildren<QAbstractButton *>()) {
            QAction *a = nullptr;
            if (auto *tb = qobject_cast<QToolButton *>(b))
                a = tb->defaultAction();
            if (!a)
                a = qobject_cast<QAction *>(b->property("action").value<QObject *>());
            if (a && !b->isHidden() && a->isVisible())
                out << qMakePair(b, a);
        }
    return out;
}

// The menu bar's menus each open with Alt and a letter of their own.
void checkMenuBar(QWidget *w, QStringList *problems)
{
    for (QMenuBar *bar : w->findChildren<QMenuBar *>()) {
        QSet<int> letters;
        for (QAction *m : bar->actions()) {
            const QKeySequence alt = QKeySequence::mnemonic(m->text());
            if (alt.isEmpty())
                *problems << QStringLiteral("menu \"%1\" has no Alt letter").arg(m->text());
            else if (letters.contains(alt[0].toCombined()))
                *problems << QStringLiteral("menu \"%1\" shares its Alt letter").arg(m->text());
            letters.insert(alt.isEmpty() ? 0 : alt[0].toCombined());
        }
    }
}

bool inMenuBar(QWidget *w, QAction *a)
{
    for (QMenuBar *bar : w->findChildren<QMenuBar *>())
        for (QAction *m : bar->actions())
            if (m->menu() && m->menu()->actions().contains(a) && !QKeySequence::mnemonic(m->text()).isEmpty())
                return true;
    return false;
}

QStringList keyboardProblems(QWidget *w)
{
    QStringList problems;
    checkMenuBar(w, &problems);
    for (const auto &[button, a] : barCommands(w)) {
        // Esc closes every window: that is the exit's key.
        const bool exit = a->objectName() == QLatin1String("aExit") || a->objectName() == QLatin1String("aKraj");
        const bool letter = !QKeySequence::mnemonic(button->text()).isEmpty();
        if (!exit && a->shortcut().isEmpty() && !letter && !inMenuBar(w, a))
            problems << QStringLiteral("\"%1\" has no key").arg(QString(a->text()).remove(QLatin1Char('&')));
    }
    // A key two of the window's commands claim triggers neither.
    QHash<QKeySequence, QString> taken;
    QList<QAction *> actions = w->findChildren<QAction *>();
    for (QAction *a : w->actions())
        if (!actions.contains(a))
            actions << a;
    for (QAction *a : actions) {
        // Only this window's own (a dialog it holds is a window of its own).
        QObject *p = a->parent();
        while (p && !p->isWidgetType())
            p = p->parent();
        if (!p || static_cast<QWidget *>(p)->window() != w)
            continue;
        if (!a->isVisible() || (a->shortcutContext() != Qt::WindowShortcut && a->shortcutContext() != Qt::ApplicationShortcut))
            continue;
        for (const QKeySequence &k : a->shortcuts()) {
            if (taken.contains(k) && taken.value(k) != a->objectName())
                problems << QStringLiteral("%1 is both %2's and %3's").arg(k.toString(), taken.value(k), a->objectName());
            taken.insert(k, a->objectName());
        }
    }
    return problems;
}

TEST_P(KeyboardPaths, EveryBarCommandOfEveryScreenHasAKeyAndNoKeyIsTakenTwice)
{
    QStringList checked;
    for (const QString &name : Screens::names()) {
        std::unique_ptr<TcMain> w(Screens::create(name));
        ASSERT_TRUE(w) << name.toStdString();
        if (barCommands(w.get()).isEmpty())
            continue;
        checked << name;
        const QStringList problems = keyboardProblems(w.get());
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ": " << problems.join(QStringLiteral("; ")).toStdString();
    }
    TfIzvKarticaArtikla card;
    EXPECT_TRUE(keyboardProblems(&card).isEmpty()) << keyboardProblems(&card).join(QStringLiteral("; ")).toStdString();
    // The browse forms, the report windows and the launchers were among them.
    for (const char *name : {"TfValuta", "TfFakt", "TfIEImenik", "TfIzvSpisakFaktura", "TfUplatePoStavkamaDok", "TfIzvestaji"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name;
}

TEST_P(KeyboardPaths, TheCurrencyDownloadIsReachedThroughTheMenuWithItsKey)
{
    std::unique_ptr<TcMain> made(Screens::create(QStringLiteral("TfValuta")));
    auto *form = qobject_cast<TcData *>(made.get());
    ASSERT_NE(form, nullptr);
    QAction *update = form->findChild<QAction *>(QStringLiteral("aValuta"));
    ASSERT_NE(update, nullptr);
    // "Opcije", opened with Alt+O, lists it with its key.
    EXPECT_TRUE(form->mOpcije->actions().contains(update));
    EXPECT_EQ(form->mOpcije->actions().last(), form->aExit);
    EXPECT_EQ(update->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(QKeySequence::mnemonic(form->mOpcije->title()), QKeySequence(Qt::ALT | Qt::Key_O));
    ASSERT_TRUE(showActive(form));
    key(Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), form->mOpcije);
    form->mOpcije->close();
    form->close();
}

VENDROLIS_GUI_ONLY(KeyboardPaths);

} // namespace
