/*
 * Defines the login and hand-over globals that Global.h declares, starting them empty or zero with
 * SharedConnection null. The two folder functions are forwarded to Paths.
 */
#include "Global.h"

#include "Paths.h"

QString AppFolder;
QString AdminConnectionString;
QString SqlAuthPrefix;
QString NtAuthPrefix;
QString LoginConnectionString;
// Only a pointer is held here; nothing in this file creates or deletes the connection.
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
    return Paths::shippedFolder();
}

void initAppFolder()
{
    Paths::init();
}
