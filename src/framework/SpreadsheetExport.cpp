/*
 * Writes a dataset to an .xlsx file in the temp folder and hands that file to a replaceable
 * opener. By default the opener is the desktop's program for the file type. ExportToSpreadsheet
 * does the writing and then ShowWrittenSpreadsheet, which tells the user where the file is and
 * whether it could be opened. The opener is held in one static function object, which
 * SetSpreadsheetOpener swaps and OpenSpreadsheet calls.
 */
#include "SpreadsheetExport.h"

#include "Guard.h"
#include "YUDlg.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Routines.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QUrl>

namespace {
// The desktop's program for the file's type, started apart from this program: it
// is never our child, so nothing is left behind to be reaped. False when the
// desktop has no program for it (the file is there all the same).
bool openWithDesktop(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // On Unix desktops other than macOS, both xdg tools must be found; otherwise the Qt call at
    // the end is used.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!query.isEmpty() && !open.isEmpty()) {
        // xdg-open itself starts whatever it finds and says nothing when it finds nothing.
        QProcess q;
        // Asks for the default application for the file's MIME type, as guessed from its name and
        // content.
        q.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(path).name()});
        // A query that hangs is killed after five seconds; one more second is allowed for it to
        // end, and the file is then reported as not opened.
        if (!q.waitForFinished(5000)) {
            q.kill();
            q.waitForFinished(1000);
            return false;
        }
        // A query that fails, or that prints no application name, means nothing is set up to open
        // the file.
        if (q.exitStatus() != QProcess::NormalExit || q.exitCode() != 0 || q.readAllStandardOutput().trimmed().isEmpty())
            return false;
        // Detached, so the opened program is not a child of this one and outlives it.
        return QProcess::startDetached(open, {path});
    }
#endif
    // Used wherever the xdg tools are missing.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::function<bool(const QString &)> &opener()
{
    // Starts as the desktop opener until a test replaces it.
    static std::function<bool(const QString &)> o = openWithDesktop;
    return o;
}
} // namespace

void SetSpreadsheetOpener(std::function<bool(const QString &)> o)
{
    // An empty function puts the desktop opener back.
    opener() = o ? std::move(o) : std::function<bool(const QString &)>(openWithDesktop);
}

void ShowWrittenSpreadsheet(const QString &path)
{
    const QString where = QStringLiteral("Tabela je snimljena u datoteku:\n") + QDir::toNativeSeparators(path);
    if (OpenSpreadsheet(path))
        YUMessageDlg(where, MsgDlgType::Information, mbOK);
    else
        YUMessageDlg(where + QStringLiteral("\nNa ovom računaru nema programa koji otvara tabele (.xlsx), pa nije otvorena."),
                     MsgDlgType::Warning, mbOK);
}

bool OpenSpreadsheet(const QString &path)
{
    return opener()(path);
}

void ExportToSpreadsheet(Dataset &dataset)
{
    // Controls are disabled and the wait cursor is shown while writing. Both are undone before any
    // message appears.
    dataset.disableControls();
    WaitCursor wait;
    bool failed = false;
    QString written;
    try {
        const QString sheet = SpreadsheetSheetName(CompanyName);
        // A "Vendrolis" folder under the system temp folder is created when missing.
        const QString dir = QDir::tempPath() + QStringLiteral("/Vendrolis");
        QDir().mkpath(dir);
        QString base = sheet;
        // Anything other than word characters, '-', '.' and space becomes '_'. Example: a sheet
        // named "Firma/Beograd" gives the base "Firma_Beograd".
        static const QRegularExpression unsafe(QStringLiteral("[^\\w\\-. ]"), QRegularExpression::UseUnicodePropertiesOption);
        base.replace(unsafe, QStringLiteral("_"));
        // The timestamp runs down to milliseconds, so two exports in a row get different file
        // names.
        const QString path = QStringLiteral("%1/%2 %3.xlsx")
                                 .arg(dir, base, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss-zzz")));
        WriteSpreadsheet(dataset, path, sheet);
        written = path;
    } catch (const std::exception &) {
        failed = true;
    }
    // Released before the message window opens, so that window is not shown under a busy cursor.
    wait.release();
    dataset.enableControls();
    if (failed)
        YUMessageDlg(QStringLiteral("Doslo je do greske!"), MsgDlgType::Warning, mbOK);
    else
        ShowWrittenSpreadsheet(written);
}
