#include "SpreadsheetExport.h"

#include "Guard.h"
#include "YUDlg.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/Routines.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {
std::function<bool(const QString &)> &opener()
{
    static std::function<bool(const QString &)> o = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return o;
}
} // namespace

void SetSpreadsheetOpener(std::function<bool(const QString &)> o)
{
    opener() = std::move(o);
}

bool OpenSpreadsheet(const QString &path)
{
    return opener()(path);
}

void ExportToSpreadsheet(Dataset &dataset)
{
    dataset.disableControls();
    WaitCursor wait;
    bool failed = false;
    try {
        const QString sheet = SpreadsheetSheetName(CompanyName);
        const QString dir = QDir::tempPath() + QStringLiteral("/Vendrolis");
        QDir().mkpath(dir);
        QString base = sheet;
        static const QRegularExpression unsafe(QStringLiteral("[^\\w\\-. ]"), QRegularExpression::UseUnicodePropertiesOption);
        base.replace(unsafe, QStringLiteral("_"));
        const QString path = QStringLiteral("%1/%2 %3.xlsx")
                                 .arg(dir, base, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss-zzz")));
        WriteSpreadsheet(dataset, path, sheet);
        if (!OpenSpreadsheet(path))
            failed = true;
    } catch (const std::exception &) {
        failed = true;
    }
    wait.release();
    dataset.enableControls();
    if (failed)
        YUMessageDlg(QStringLiteral("Doslo je do greske!"), MsgDlgType::Warning, mbOK);
}
