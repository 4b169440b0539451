// Build helper: writes the program's icon as PNG files for the desktop's icon
// theme, <folder>/<N>x<N>/apps/vendrolis.png for each size given.
#include "framework/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: vendrolis-icon <folder> <size>...\n", stderr);
        return 2;
    }
    for (const QString &s : args.mid(1)) {
        bool ok = false;
        const int size = s.toInt(&ok);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.first()).arg(size);
        if (!ok || size <= 0 || !QDir().mkpath(dir) || !drawProgramIcon(size).save(dir + QStringLiteral("/vendrolis.png"))) {
            std::fprintf(stderr, "vendrolis-icon: cannot write size %s\n", qPrintable(s));
            return 1;
        }
    }
    return 0;
}
