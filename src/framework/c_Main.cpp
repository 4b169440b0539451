/*
 * Implements the behaviour every window shares. When shown, a TcMain reads its place, size and
 * maximized state from the ini section named by its object name, and it writes them back once when
 * it is done. FormKeyPress turns Enter into a move to the next field and Esc into reject. An edit
 * action carries a slot name in its "editSlot" property and calls that slot on whichever text
 * field has focus, so one window's edit menu, its shortcuts and editShortcut all use the same
 * actions. TcSubMain and TcSystem build launcher and OK/Cancel layouts on this, and the free
 * functions open the help window or a desktop calculator, throwing std::runtime_error when they
 * cannot.
 */
#include "c_Main.h"

#include "data/Global.h"
#include "data/Paths.h"
#include "data/IniFile.h"
#include "Screens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

TcMain::TcMain(QWidget *parent) : QDialog(parent)
{
    // The object name is the ini section FormShow and FormClose use, so each descendant sets its
    // own before it is shown.
    setObjectName(QStringLiteral("cMain"));
    setWindowTitle(QStringLiteral("Class Main"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TcMain::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, such as restoring a minimized window; only
    // a show made by the program restores the stored geometry.
    if (e->spontaneous())
        return;
    m_shown = true;
    // Cleared so a dialog shown again after done() saves its geometry again on its next close.
    m_closing = false;
    // An error in a showing handler never keeps the window from being shown.
    guarded(this, [this] { FormShow(); });
}

void TcMain::FormShow()
{
    const QString section = objectName();
    const QRect designed = geometry();
    // Falls back to `current` for a missing key and for text that is not a number: "abc" keeps the
    // designed value, while " 120 " is trimmed and gives 120.
    auto readInt = [&](const char *key, int current) {
        // A value that is not a number is ignored like a missing one.
        const QString s = ReadIniString(section, QString::fromLatin1(key), QString()).trimmed();
        bool ok = false;
        const int v = s.toInt(&ok);
        return (!s.isEmpty() && ok) ? v : current;
    };
    // The client area's place: the window manager's frame is not known before the
    // first showing, so placing the frame would drift by its width on every run.
    const int top = readInt("Gore", designed.y());
    const int left = readInt("Levo", designed.x());
    int w = designed.width(), h = designed.height();
    // A window that keeps its designed size restores only its position.
    if (!keepsDesignedSize()) {
        w = readInt("Sirina", w);
        h = readInt("Visina", h);
    }
    // The maximized and minimized states are cleared before setGeometry, so the stored geometry
    // applies to the normal window; maximizing follows afterwards if Status asks for it.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    setGeometry(left, top, w, h);
    // FormClose writes 1 for a normal window and 2 otherwise, so a window closed maximized opens
    // maximized again.
    if (ReadIniInteger(section, QStringLiteral("Status"), 1) != 1)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TcMain::FormClose()
{
    const QString section = objectName();
    WriteIniString(section, QStringLiteral("Gore"), QString::number(geometry().y()));
    WriteIniString(section, QStringLiteral("Levo"), QString::number(geometry().x()));
    WriteIniString(section, QStringLiteral("Sirina"), QString::number(width()));
    WriteIniString(section, QStringLiteral("Visina"), QString::number(height()));
    // A full-screen or minimized window is also stored as 2, so it comes back maximized rather
    // than full-screen or minimized.
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    WriteIniInteger(section, QStringLiteral("Status"), normal ? 1 : 2);
}

void TcMain::done(int r)
{
    // accept and reject both end here. A window that was never shown writes nothing, so its
    // designed geometry cannot overwrite the stored one, and m_closing keeps a second done() from
    // saving twice.
    if (m_shown && !m_closing) {
        m_closing = true;
        guarded(this, [this] { FormClose(); });
    }
    QDialog::done(r);
}

void TcMain::closeEvent(QCloseEvent *e)
{
    QDialog::closeEvent(e);
}

QWidget *focusedTextField()
{
    QWidget *f = QApplication::focusWidget();
    // An editable combo box stands in through its own line edit; a non-editable one has no line
    // edit, so the result is null.
    if (auto *combo = qobject_cast<QComboBox *>(f))
        f = combo->lineEdit();
    if (qobject_cast<QLineEdit *>(f) || qobject_cast<QPlainTextEdit *>(f) || qobject_cast<QTextEdit *>(f))
        return f;
    return nullptr;
}

QAction *makeEditAction(QObject *owner, const char *name, const QString &text, const QString &hint, const QKeySequence &key,
                        const char *slot)
{
    // The action has `owner` as its parent, and its shortcut acts anywhere in owner's window.
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // editShortcut uses this property to tell edit actions apart from other menu entries.
    a->setProperty("editSlot", QByteArray(slot));
    // The slot is looked up by name when the action fires, on whatever text field has focus at
    // that moment, so one action serves every field; with no text field focused nothing happens.
    QObject::connect(a, &QAction::triggered, owner, [slot] {
        if (QWidget *f = focusedTextField())
            QMetaObject::invokeMethod(f, slot);
    });
    return a;
}

void TcMain::setEditMenu(QMenu *menu)
{
    m_editMenu = menu;
    // Each action is added to the window itself so its shortcut works while the menu is closed.
    // Separators are skipped, and actions the window already holds are not added twice.
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && !actions().contains(a))
            addAction(a);
}

bool TcMain::editShortcut(QKeyEvent *event)
{
    if (!m_editMenu)
        return false;
    // The first enabled edit action whose shortcut equals the pressed combination is triggered;
    // menu entries without an "editSlot" property are never triggered here.
    const QKeySequence pressed(event->keyCombination());
    for (QAction *a : m_editMenu->actions())
        if (!a->property("editSlot").isNull() && a->isEnabled() && a->shortcut() == pressed) {
            a->trigger();
            return true;
        }
    return false;
}

bool TcMain::FormKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is dropped so that the numeric keypad's Enter behaves like the main Enter
    // key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        QWidget *f = QApplication::focusWidget();
        // In a grid or a memo Enter keeps its own meaning; a button is pressed by it
        // (before the window sees the key, installApplicationHooks).
        if (!f || qobject_cast<QAbstractItemView *>(f) || qobject_cast<QPlainTextEdit *>(f) || qobject_cast<QTextEdit *>(f)
            || buttonPressedByEnter(f))
            return false;
        // A widget can opt out of Enter-as-next-field by setting the "keepsEnter" property to
        // true.
        if (f->property("keepsEnter").toBool())
            return false;
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        // reject ends in done(), so Esc also saves the geometry.
        reject();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- TcSubMain

TcSubMain::TcSubMain(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("cSubMain"));
    setWindowTitle(QStringLiteral("Class SubMain"));
    // Index 0 holds a stretch that setContent later replaces; the status bar stays at the bottom.
    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    sbSubMain = new QStatusBar(this);
    sbSubMain->setObjectName(QStringLiteral("sbSubMain"));
    sbSubMain->setSizeGripEnabled(false);
    const int widths[] = {110, 200, 220, 50};
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(sbSubMain);
        l->setObjectName(QStringLiteral("panel%1").arg(i));
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        // Only the last panel stretches, so it takes whatever width the three fixed minimums
        // leave.
        sbSubMain->addWidget(l, i == 3 ? 1 : 0);
        panels << l;
    }
    mainLayout->addStretch(1);
    mainLayout->addWidget(sbSubMain);

    aHelp = new QAction(QStringLiteral("&Uputstvo"), this);
    aHelp->setObjectName(QStringLiteral("aHelp"));
    aHelp->setToolTip(QStringLiteral("Uputstvo za rad sa programom"));
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    aExit = new QAction(QStringLiteral("&Izlaz"), this);
    aExit->setObjectName(QStringLiteral("aExit"));
    aExit->setToolTip(QStringLiteral("Izlaz"));
    aFind = new QAction(QStringLiteral("&Pretraga"), this);
    aFind->setObjectName(QStringLiteral("aFind"));
    aFind->setToolTip(QStringLiteral("Pretraga po prodajnim mestima"));
    aFind->setShortcut(QKeySequence(Qt::Key_F4));
    // With the window shortcut context, F1 and F4 act wherever focus is inside the window.
    for (QAction *a : {aHelp, aExit, aFind}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(aHelp, &QAction::triggered, this, [this] { aHelpExecute(); });
    connect(aExit, &QAction::triggered, this, [this] { aExitExecute(); });
}

void TcSubMain::setContent(QWidget *content)
{
    // Replaces the stretch above the status bar.
    QLayoutItem *item = mainLayout->takeAt(0);
    delete item;
    mainLayout->insertWidget(0, content, 1);
}

void TcSubMain::setPanelText(int i, const QString &t)
{
    // An index outside the four panels is ignored.
    if (i >= 0 && i < panels.size())
        panels[i]->setText(t);
}

void TcSubMain::aHelpExecute()
{
    showHelpTopic(QStringLiteral("Dobro"));
}

void TcSubMain::aExitExecute()
{
    close();
}

void TcSubMain::Server1Click()
{
    Screens::openModal(QStringLiteral("TfSerVer"), this);
}

// ---------------------------------------------------------------- TcSystem

TcSystem::TcSystem(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("cSystem"));
    setWindowTitle(QStringLiteral("System Class"));
    // Replaces every flag set earlier, including TcMain's minimize and maximize buttons, leaving a
    // title bar, system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(304, 184);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlSystem = new QWidget(this);
    pnlSystem->setObjectName(QStringLiteral("pnlSystem"));
    outer->addWidget(pnlSystem);
    auto *v = new QVBoxLayout(pnlSystem);
    content = new QVBoxLayout;
    v->addLayout(content, 1);
    bevel = new QFrame(pnlSystem);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    v->addWidget(bevel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&Uredu"), pnlSystem);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("&Odustani"), pnlSystem);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    aOdseci = makeEditAction(this, "aOdseci", QStringLiteral("&Odseci"), QString(), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    aCopy = makeEditAction(this, "aCopy", QStringLiteral("&Kopiraj"), QString(), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    aPaste = makeEditAction(this, "aPaste", QStringLiteral("&Spusti"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    aPaste->setStatusTip(QStringLiteral("Inserts Clipboard contents"));
    aSve = makeEditAction(this, "aSve", QStringLiteral("Označi ceo tekst"), QString(), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");
    pmSystem = new QMenu(this);
    pmSystem->setObjectName(QStringLiteral("pmSystem"));
    pmSystem->addAction(aCopy);
    pmSystem->addAction(aOdseci);
    pmSystem->addAction(aPaste);
    pmSystem->addSeparator();
    pmSystem->addAction(aSve);
    // Also adds the four edit actions to the window, so Ctrl+X, C, V and A reach the focused
    // field.
    setEditMenu(pmSystem);
    // A right click on the dialog's own area pops up pmSystem at the click point.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { pmSystem->popup(mapToGlobal(p)); });
}

// ---------------------------------------------------------------- help and calculator

namespace {
class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("fHelp"));
        setWindowTitle(QStringLiteral("Vendrolis - Uputstvo"));
        browser = new QTextBrowser(this);
        browser->setOpenExternalLinks(true);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(browser);
        resize(720, 560);
    }
    QTextBrowser *browser;
};
// The QPointer turns null once the window is deleted, including when its owner is deleted, so the
// next call builds a new window.
QPointer<HelpWindow> helpWindow;
} // namespace

void showHelpTopic(const QString &topic)
{
    const QString file = Paths::helpFile();
    if (!QFile::exists(file))
        throw std::runtime_error(QStringLiteral("Datoteka uputstva ne postoji: %1").arg(file).toStdString());
    // A window opened beside a modal one takes no input unless the modal one owns it.
    QWidget *owner = QApplication::activeModalWidget();
    // A help window owned by a different modal widget, or by none, is deleted and rebuilt under
    // the modal widget that is active now.
    if (helpWindow && helpWindow->parentWidget() != owner)
        delete helpWindow.data();
    if (!helpWindow)
        helpWindow = new HelpWindow(owner);
    QUrl url = QUrl::fromLocalFile(file);
    // The topic is the URL fragment, and the browser also scrolls to the anchor of that name.
    url.setFragment(topic);
    helpWindow->browser->setSource(url);
    helpWindow->browser->scrollToAnchor(topic);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

bool startCalculator()
{
    // Names are tried in order, and the first one that is found and starts wins. The function
    // either returns true or throws, so it never returns false.
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc", "calc"}) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!exe.isEmpty() && QProcess::startDetached(exe, {}))
            return true;
    }
    throw std::runtime_error("Kalkulator nije pronađen na ovom računaru.");
}
