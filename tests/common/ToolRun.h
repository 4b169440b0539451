/*
 * Runs the tool with the given arguments and environment, waiting up to two minutes, and returns
 * its exit code with its output and error text read as UTF-8; the second overload keeps the
 * default program but swaps the environment.
 */
#pragma once
// The command-line tool run as a user runs it: its exit code and what it wrote.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

inline ToolRun tool(const QStringList &args, const QString &program = QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"),
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    // On a timeout or crash, the test gets a failure and the result keeps exitCode -1 with empty
    // text, so the caller's own checks fail too.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "vendrolis-db did not finish: " << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline ToolRun tool(const QStringList &args, const QProcessEnvironment &env)
{
    return tool(args, QStringLiteral(VENDROLIS_BIN_DIR "/vendrolis-db"), env);
}
