/*
 * Runs one caller-given work at a time on a QThread, while a status-bar indicator shows its text
 * and a stop button. start builds a fresh shared Control and sends the worker's lines and its end
 * back to this object's thread as queued calls. ended joins the thread, hides the indicator and
 * passes the caught exception and the stop flag to the done callback. stop only raises the flag
 * the work polls; the destructor raises it too and then joins.
 */
#include "BackgroundWork.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

BackgroundWork::BackgroundWork(QStatusBar *bar, QObject *parent) : QObject(parent), m_bar(bar)
{
    // The indicator is built once and stays hidden between runs; start shows it and ended hides
    // it, so one widget serves every run.
    m_indicator = new QWidget(bar);
    m_indicator->setObjectName(QStringLiteral("wgtRadSeObavlja"));
    auto *row = new QHBoxLayout(m_indicator);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(m_indicator);
    m_label->setObjectName(QStringLiteral("lblRadSeObavlja"));
    m_stopButton = new QPushButton(QStringLiteral("Prekini"), m_indicator);
    m_stopButton->setObjectName(QStringLiteral("btnPrekini"));
    // The keys stay with the grid; Esc stops the work from the keyboard.
    m_stopButton->setFocusPolicy(Qt::NoFocus);
    m_stopButton->setToolTip(QStringLiteral("Prekida rad koji je u toku [Esc]"));
    row->addWidget(m_label);
    row->addWidget(m_stopButton);
    bar->addPermanentWidget(m_indicator);
    m_indicator->hide();
    connect(m_stopButton, &QPushButton::clicked, this, &BackgroundWork::stop);
}

BackgroundWork::~BackgroundWork()
{
    if (m_thread) {
        m_control->stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundWork::start(const QString &text, Work work, Done done)
{
    if (m_thread)
        return false;
    // Each run gets its own flag starting false, so a stop of the previous run does not carry over
    // into this one.
    m_control = std::make_shared<Control>();
    // Posted to this object: if it is destroyed first (after joining the
    // thread), the posted calls go with it.
    m_control->say = [this](const QString &line) {
        QMetaObject::invokeMethod(this, [this, line] { say(line); }, Qt::QueuedConnection);
    };
    m_done = std::move(done);
    std::shared_ptr<Control> control = m_control;
    m_thread = QThread::create([this, control, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work(*control);
        } catch (...) {
            failure = std::current_exception();
        }
        // The end is reported by a queued call so that ended runs on this object's thread; by then
        // the worker is leaving its body, so the wait in ended is short.
        QMetaObject::invokeMethod(this, [this, failure] { ended(failure); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("BackgroundWork"));
    say(text);
    m_stopButton->setEnabled(true);
    m_indicator->show();
    m_thread->start();
    return true;
}

void BackgroundWork::say(const QString &text)
{
    m_label->setText(text);
}

void BackgroundWork::stop()
{
    if (!m_thread || m_control->stop)
        return;
    m_control->stop = true;
    m_stopButton->setEnabled(false);
    say(QStringLiteral("Prekida se..."));
}

void BackgroundWork::ended(std::exception_ptr failure)
{
    // m_thread becomes null only here, after the join; running() and waitForFinished read exactly
    // that.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_indicator->hide();
    const bool stopped = m_control->stop;
    // done is moved out and cleared before it runs, so a done that starts new work can install its
    // own callback.
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(failure, stopped);
    emit finished();
}

bool BackgroundWork::waitForFinished(int timeoutMs)
{
    if (!m_thread)
        return true;
    // A local event loop keeps the window handling events, including the queued end call, and
    // quits on finished or on the timeout; the result says whether the thread is gone.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &BackgroundWork::finished, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    return !m_thread;
}
