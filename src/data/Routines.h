#pragma once
#include "SqlText.h"

#include <QDate>
#include <QVariant>
#include <functional>

class Dataset;

// The shared routines the screens use instead of writing the same SQL again. They
// run on SharedConnection; a condition carries its own bound values, so a name with
// an apostrophe is looked up like any other. Database errors raise to the caller.

class Connection;

// One more than the largest key of the rows meeting the condition; 1 for none.
int GetNextKey(const QString &table, const QString &keyColumn, const SqlCondition &condition = {});
// The same on a given connection.
int NextKey(Connection &c, const QString &table, const QString &keyColumn, const SqlCondition &condition = {});
// Posts the dataset's new row numbered with the next key of `keyColumn` among the
// rows meeting the condition (a document's number within its type, an item's
// within its document). When another desktop saved that number first, the row
// takes the next one and is posted again, so two desktops saving at once get
// distinct numbers; after `attempts` collisions the duplicate key error is raised
// and the row stays unsaved. Returns the number the row was saved with.
int PostNumbered(Dataset &ds, const QString &table, const QString &keyColumn, const SqlCondition &condition,
                 int attempts = 25);
// The column of the dataset (by its base column) must get a value from the client.
bool IsRequiredColumn(const Dataset &dataset, const QString &columnName);
void LookupValue(const QString &resultColumn, const QString &expression, const QString &table, QVariant &value,
                 const SqlCondition &condition = {});
bool RowExists(const QString &expression, const QString &table, const SqlCondition &condition = {});
void FindValue(const QString &resultColumn, const QString &what, const QString &from, QVariant &value,
               const SqlCondition &condition);
double TariffRate(int tariff, const QDate &date);
QVariant IfThenValue(bool condition, const QVariant &a, const QVariant &b);
double PercentOf(double value, double percent);
double PercentShare(double part, double whole);

// Writes the dataset to an .xlsx file; throws on failure.
void WriteSpreadsheet(const Dataset &dataset, const QString &path, const QString &sheetName);
QString SpreadsheetSheetName(const QString &companyName);
