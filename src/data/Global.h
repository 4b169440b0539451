#pragma once
// Program-wide login state and hand-over values, filled by the login and read
// everywhere. Plain values on purpose: one run, one login, one GUI thread.
#include <QString>
#include <QVariant>

class Connection;

extern QString AppFolder;              // ends with '/'
extern QString AdminConnectionString;
extern QString SqlAuthPrefix;
extern QString NtAuthPrefix;
extern QString LoginConnectionString;
extern Connection *SharedConnection;   // not owned
extern QString LoginServer;
extern QString LoginDatabase;
extern QString LoginUser;
extern QString LoginPassword;
extern QString BusinessLineName;
extern int BusinessLineCode;
extern int ProgramNumber;
extern QString CompanyName;

extern QString CallerFormName;
extern QString InvoiceToOpenBroj;
extern QString InvoiceToOpenOznaka;
extern QString ReceiptToOpenBroj;
extern QString ReceiptToOpenOznaka;

extern QString LookUpKeyField;
extern QVariant LookUpKeyValue;
extern QString BrowseIndexFields;
extern QString ChosenContactPerson;
extern QString ChosenDepartment;

// Where read-only shipped files (Stampa/, Graphics/, Help/) are found (Paths).
QString resourceFolder();
// Decides where the local files are and sets AppFolder (tests set AppFolder themselves).
void initAppFolder();
