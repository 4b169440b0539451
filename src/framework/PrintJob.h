#pragma once
#include <QObject>

class QAction;
class QPrinter;
class QProgressDialog;
class QWidget;

// The program's printer: the one the printer setup chooses and every print uses,
// for as long as the program runs.
QPrinter *programPrinter();

// The print run under way. Printing is modal, so at most one runs at a time.
class PrintJobs : public QObject {
    Q_OBJECT
public:
    static PrintJobs &instance();
    bool isRunning() const { return m_running; }
    // Asks the run to stop after the page it is on; false when none runs.
    bool abort();

signals:
    void runningChanged(bool running);

private:
    friend class PrintRun;
    PrintJobs() = default;
    bool m_running = false;
    bool m_abort = false;
};

// One run of pages to a printer or a file, for as long as the object lives.
// Between pages the user may stop it: a modal progress window with the stop button
// (Ctrl+Del) keeps the other windows still meanwhile.
class PrintRun {
public:
    explicit PrintRun(int pages);
    ~PrintRun();
    PrintRun(const PrintRun &) = delete;
    PrintRun &operator=(const PrintRun &) = delete;
    // After a page: lets the user act, and tells whether to go on with the next.
    bool pageDone(int done);
    bool stopped() const;

private:
    QProgressDialog *m_progress = nullptr;
};

// What the browse forms' printing actions do:
// the system dialog that chooses the printer and its settings for later prints.
void setupPrinter(QWidget *parent);
// Stops the run under way and says "Štampa prekinuta".
void stopPrinting();
// Keeps the action enabled only while a run is under way.
void followPrintRuns(QAction *abortAction);
