/*
 * Holds the program's single printer and the state of the print run under way. programPrinter
 * creates a printer owned by the application object on first use and returns that same one
 * afterwards. A PrintRun marks PrintJobs as running for its lifetime and, for two pages or more,
 * shows a modal progress window whose cancel button and Ctrl+Del call stopPrinting. stopPrinting
 * sets the abort flag through PrintJobs::abort, and pageDone reports that flag after each page.
 * runningChanged lets an abort action follow the run.
 */
#include "PrintJob.h"

#include "Guard.h"
#include "YUDlg.h"

#include <QAction>
#include <QPointer>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>

namespace {
// Ends with the application, not after it: a printer outliving it may call into a
// print system that is gone.
class PrinterHolder : public QObject {
public:
    // HighResolution makes the printer work at the device's resolution rather than the screen's.
    explicit PrinterHolder(QObject *parent) : QObject(parent), printer(QPrinter::HighResolution) {}
    QPrinter printer;
};
} // namespace

QPrinter *programPrinter()
{
    // The QPointer turns null once the holder is destroyed along with qApp, so the check below
    // builds a new holder instead of returning a dangling printer.
    static QPointer<QObject> holder;
    if (!holder)
        holder = new PrinterHolder(qApp);
    return &static_cast<PrinterHolder *>(holder.data())->printer;
}

PrintJobs &PrintJobs::instance()
{
    static PrintJobs *jobs = new PrintJobs; // lives as long as the program
    return *jobs;
}

bool PrintJobs::abort()
{
    // Only a run under way can be stopped; otherwise the flag stays untouched and stopPrinting
    // shows nothing.
    if (!m_running)
        return false;
    m_abort = true;
    return true;
}

PrintRun::PrintRun(int pages)
{
    PrintJobs &jobs = PrintJobs::instance();
    jobs.m_running = true;
    // The abort flag is reset at each start, so a stop from an earlier run does not end this one.
    jobs.m_abort = false;
    emit jobs.runningChanged(true);
    // A single page has no "between pages" to stop at.
    if (pages < 2)
        return;
    m_progress = new QProgressDialog(QStringLiteral("Štampanje…"), QStringLiteral("Prekidanje štampe"), 0, pages,
                                     QApplication::activeWindow());
    m_progress->setObjectName(QStringLiteral("PrintProgress"));
    m_progress->setWindowTitle(QStringLiteral("Štampa"));
    m_progress->setWindowModality(Qt::ApplicationModal);
    // With auto reset and auto close off, the window stays up at the last page instead of hiding,
    // until the destructor deletes it.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    // A minimum duration of 0 shows the window at once rather than after Qt's default delay.
    m_progress->setMinimumDuration(0);
    // The progress window is the one with the keys while pages go out.
    auto *stop = new QAction(m_progress);
    stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    m_progress->addAction(stop);
    // Both ways of stopping run through guarded with qApp as the reporter, so an exception from
    // the message dialog is shown instead of escaping the signal.
    QObject::connect(stop, &QAction::triggered, m_progress, [] { guarded(qApp, [] { stopPrinting(); }); });
    QObject::connect(m_progress, &QProgressDialog::canceled, m_progress, [] { guarded(qApp, [] { stopPrinting(); }); });
    m_progress->setValue(0);
}

PrintRun::~PrintRun()
{
    // m_progress is null for single-page runs, and deleting null does nothing.
    delete m_progress;
    PrintJobs &jobs = PrintJobs::instance();
    jobs.m_running = false;
    // The abort flag is left set here; only the next PrintRun clears it.
    emit jobs.runningChanged(false);
}

bool PrintRun::pageDone(int done)
{
    if (m_progress) {
        m_progress->setLabelText(QStringLiteral("Odštampano strana: %1 od %2").arg(done).arg(m_progress->maximum()));
        m_progress->setValue(done);
        // processEvents lets the cancel button and Ctrl+Del act between pages.
        QCoreApplication::processEvents();
    }
    // A single-page run has no window, so this only reports a stop requested through the abort
    // action.
    return !stopped();
}

bool PrintRun::stopped() const
{
    return PrintJobs::instance().m_abort;
}

void setupPrinter(QWidget *parent)
{
    QPrintDialog dlg(programPrinter(), parent);
    dlg.setObjectName(QStringLiteral("dlgPodesavanjeStampaca"));
    dlg.setWindowTitle(QStringLiteral("Podešavanje štampača"));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Nothing prints from here: the choice is kept for the prints that follow.
    if (auto *box = dlg.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("U &redu"));
    // Accepting stores the chosen settings in the shared printer; cancelling leaves its settings
    // as they were.
    dlg.exec();
}

void stopPrinting()
{
    // The message appears only when a run was actually under way.
    if (PrintJobs::instance().abort())
        YUMessageDlg(QStringLiteral("Štampa prekinuta"), MsgDlgType::Information, mbOK);
}

void followPrintRuns(QAction *abortAction)
{
    // The action is set from the current state first, because runningChanged only reports later
    // changes.
    abortAction->setEnabled(PrintJobs::instance().isRunning());
    // The action is the connection's context, so the connection ends when the action is deleted.
    QObject::connect(&PrintJobs::instance(), &PrintJobs::runningChanged, abortAction, &QAction::setEnabled);
}
