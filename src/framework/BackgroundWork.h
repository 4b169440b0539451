#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;
class QThread;

// Work that waits on a server runs on a worker thread, so the window keeps
// painting and taking keys meanwhile. The status bar shows what runs and a
// "Prekini" button; the work looks at `stop` between its steps (a web client
// given the flag aborts its request at once). The work must not touch widgets
// or the shared connection: it opens its own.
class BackgroundWork : public QObject {
    Q_OBJECT
public:
    struct Control {
        std::atomic<bool> stop{false};
        // Shows a line in the status bar; callable from the worker thread.
        std::function<void(const QString &)> say;
    };
    using Work = std::function<void(Control &)>;
    // Runs on the window's thread once the work ended; `failure` is what it threw.
    using Done = std::function<void(std::exception_ptr failure, bool stopped)>;

    explicit BackgroundWork(QStatusBar *bar, QObject *parent = nullptr);
    // Stops the work and waits for it: a closed window leaves no thread behind.
    ~BackgroundWork() override;

    bool running() const { return m_thread != nullptr; }
    // Refused (false) while another work of this window runs.
    bool start(const QString &text, Work work, Done done);
    void stop();
    // Until the work ended and its `done` ran, with events processed.
    bool waitForFinished(int timeoutMs = 60000);

signals:
    void finished();

private:
    void say(const QString &text);
    void ended(std::exception_ptr failure);

    QStatusBar *m_bar;
    QWidget *m_indicator;
    QLabel *m_label;
    QPushButton *m_stopButton;
    QThread *m_thread = nullptr;
    std::shared_ptr<Control> m_control;
    Done m_done;
};
