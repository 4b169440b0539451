/*
 * A document hub whose two actions, on F1 and F2, open the input or output document list. Each
 * list is created by class name from the screen registry, shown modally with the hub as parent,
 * and destroyed when it closes. The wait cursor covers the creation and is released either before
 * the missing-screen message or once the form is shown.
 */
#include "f_UI.h"

#include "data/Global.h"
#include "framework/Screens.h"
#include "framework/ShapedButtons.h"

#include <memory>

TfUI::TfUI(QWidget *parent) : TcSubMain(parent)
{
    setObjectName(QStringLiteral("fUI"));
    setWindowTitle(QStringLiteral("Unos dokumenata"));
    resize(520, 360);
    // F1 belongs to the input documents here.
    aHelp->setShortcut(QKeySequence());
    aUlaz = new QAction(QStringLiteral("&Ulazni dokumenti [F1]"), this);
    aUlaz->setObjectName(QStringLiteral("aUlaz"));
    aUlaz->setShortcut(QKeySequence(Qt::Key_F1));
    aIzlaz = new QAction(QStringLiteral("&Izlazni dokumenti [F2]"), this);
    aIzlaz->setObjectName(QStringLiteral("aIzlaz"));
    aIzlaz->setShortcut(QKeySequence(Qt::Key_F2));
    for (QAction *a : {aUlaz, aIzlaz}) {
        // The window context keeps F1 and F2 bound to this hub only while it is the active window.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(aUlaz, &QAction::triggered, this, [this] { guarded(this, [this] { aUlazExecute(); }); });
    connect(aIzlaz, &QAction::triggered, this, [this] { guarded(this, [this] { aIzlazExecute(); }); });
    bUlaz = makeShapedButton(aUlaz, this, QStringLiteral("bUlaz"));
    bIzlaz = makeShapedButton(aIzlaz, this, QStringLiteral("bIzlaz"));
    fcButtonGroup1 = makeButtonGroup({bUlaz, bIzlaz}, 1, 21, this);
    setContent(fcButtonGroup1);
}

void TfUI::FormShow()
{
    TcSubMain::FormShow();
    bUlaz->setFocus();
}

void TfUI::openDocuments(const QString &className)
{
    // The wait cursor starts before the list is created, because creating it can take a while.
    WaitCursor wait;
    // Tells the list it was opened from here, not from a report that wants one document shown.
    CallerFormName = QStringLiteral("fUI");
    // The unique_ptr owns the list, so it is deleted when this method returns.
    std::unique_ptr<TcMain> form(Screens::create(className, this));
    if (!form) {
        // The cursor is released before the missing-screen message, so the message does not appear
        // under a wait cursor.
        wait.release();
        Screens::reportMissing(className);
        return;
    }
    // The cursor's release is tied to the form instead of this scope, because exec does not return
    // until the form closes.
    wait.releaseWhenShown(form.get());
    form->exec();
}

void TfUI::aUlazExecute()
{
    openDocuments(QStringLiteral("TfKalkul"));
}

void TfUI::aIzlazExecute()
{
    openDocuments(QStringLiteral("TfFakt"));
}
