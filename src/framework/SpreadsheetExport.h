#pragma once
#include <QString>
#include <functional>

class Dataset;

// Writes the dataset to an .xlsx file with the sheet named after CompanyName and
// opens it with the desktop's program; any failure shows "Doslo je do greske!".
void ExportToSpreadsheet(Dataset &dataset);
// Test seam: what opens the written file (the desktop's default program).
void SetSpreadsheetOpener(std::function<bool(const QString &path)> opener);
// Opens a written workbook through that opener; false when it could not.
bool OpenSpreadsheet(const QString &path);
