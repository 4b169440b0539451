#include "f_UI.h"

#include "Global.h"
#include "catalogues/Catalogues.h"
#include "f_Main.h"

#include <QApplication>
#include <QEvent>
#include <memory>

namespace {
// Holds the database-wait cursor while a document list is created and loads its
// rows; it goes once the list is on view, and in every case when the list is gone.
class WaitCursor : public QObject {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() override { release(); }
    void release()
    {
        if (m_on) {
            m_on = false;
            QApplication::restoreOverrideCursor();
        }
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Queued, so the list's own showing (where it reads its rows) still runs under it.
        if (e->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
        return false;
    }

private:
    bool m_on = true;
};
} // namespace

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
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(aUlaz, &QAction::triggered, this, [this] { guarded([this] { aUlazExecute(); }); });
    connect(aIzlaz, &QAction::triggered, this, [this] { guarded([this] { aIzlazExecute(); }); });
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
    WaitCursor wait;
    // Tells the list it was opened from here, not from a report that wants one document shown.
    CallerFormName = QStringLiteral("fUI");
    std::unique_ptr<TcMain> form(Catalogues::create(className, this));
    if (!form)
        return;
    form->installEventFilter(&wait);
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
