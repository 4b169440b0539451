#include "Global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AppFolder;
QString AdminConnectionString;
QString SqlAuthPrefix;
QString NtAuthPrefix;
QString LoginConnectionString;
Connection *SharedConnection = nullptr;
QString LoginServer;
QString LoginDatabase;
QString LoginUser;
QString LoginPassword;
QString BusinessLineName;
int BusinessLineCode = 0;
int ProgramNumber = 0;
QString CompanyName;

QString CallerFormName;
QString InvoiceToOpenBroj;
QString InvoiceToOpenOznaka;
QString ReceiptToOpenBroj;
QString ReceiptToOpenOznaka;

QString LookUpKeyField;
QVariant LookUpKeyValue;
QString BrowseIndexFields;
QString ChosenContactPerson;
QString ChosenDepartment;

QString resourceFolder()
{
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString defaultAppFolder()
{
    const QString beside = resourceFolder();
    const QFileInfo fi(beside);
    if (fi.isDir() && fi.isWritable())
        return beside;
    QString data = QDir::homePath() + QStringLiteral("/.local/share/Vendrolis/");
    QDir().mkpath(data);
    return data;
}

void initAppFolder()
{
    AppFolder = defaultAppFolder();
}
