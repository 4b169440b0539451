#pragma once
#include "Guard.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

class QKeyEvent;

// Every window of the program: Enter moves to the next field (not in a grid or a
// memo), Esc closes (a modal window with Cancel), and the window remembers its
// place, size and state between runs under its component name.
class TcMain : public QDialog {
    Q_OBJECT
public:
    explicit TcMain(QWidget *parent = nullptr);

    // Handlers of every window; descendants call the base first.
    virtual void FormCreate() {}
    virtual void FormShow();
    virtual void FormClose();
    // Returns true when the key was used (it goes no further).
    virtual bool FormKeyPress(QKeyEvent *event);

    // Edit dialogs keep their designed size.
    virtual bool keepsDesignedSize() const { return false; }
    bool wasShown() const { return m_shown; }

    // The window's edit pop-up menu, shown by a right click in any of its text
    // fields instead of the toolkit's own; its actions' keys act through them.
    QMenu *editMenu() const { return m_editMenu; }
    // Triggers the edit action the key belongs to; true when there is one.
    bool editShortcut(QKeyEvent *event);

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // Makes `menu` the edit pop-up menu; each action whose slot name is set as its
    // "editSlot" property ("cut", "copy", "paste", "selectAll") acts on the focused text field.
    void setEditMenu(QMenu *menu);

private:
    bool m_shown = false;
    bool m_closing = false;
    QMenu *m_editMenu = nullptr;
};

// The text field a window's edit action acts on: the focused one (an editable drop-down's own edit), or null.
QWidget *focusedTextField();
// An edit action acting on the focused text field through its slot `slot` ("copy").
QAction *makeEditAction(QObject *owner, const char *name, const QString &text, const QString &hint, const QKeySequence &key,
                        const char *slot);

// Launchers: a status bar of four panels, help, exit and find.
class TcSubMain : public TcMain {
    Q_OBJECT
public:
    explicit TcSubMain(QWidget *parent = nullptr);
    QStatusBar *sbSubMain;
    QList<QLabel *> panels; // 0..3
    QAction *aHelp, *aExit, *aFind;
    void setPanelText(int i, const QString &t);
    virtual void aHelpExecute();
    virtual void aExitExecute();
    void Server1Click();

protected:
    // Lays the content above the status bar.
    void setContent(QWidget *content);
    class QVBoxLayout *mainLayout;
};

// Small OK/Cancel dialogs with an edit pop-up menu.
class TcSystem : public TcMain {
    Q_OBJECT
public:
    explicit TcSystem(QWidget *parent = nullptr);
    QWidget *pnlSystem;
    QFrame *bevel;
    QPushButton *btnOK, *btnCancel;
    QMenu *pmSystem;
    QAction *aOdseci, *aCopy, *aPaste, *aSve;
    class QVBoxLayout *content; // where a descendant puts its controls
};

// Opens the help file at a topic ("Dobro", "Katalozi").
void showHelpTopic(const QString &topic);
// Starts the desktop's calculator, detached.
bool startCalculator();

