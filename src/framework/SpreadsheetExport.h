#pragma once
#include <QString>
#include <functional>

class Dataset;

// Writes the dataset to an .xlsx file with the sheet named after CompanyName, then
// ShowWrittenSpreadsheet; a file that cannot be written shows "Doslo je do greske!".
void ExportToSpreadsheet(Dataset &dataset);
// Test seam: what opens the written file (the desktop's program for its type,
// started apart from this program; false when there is none). Empty: that again.
void SetSpreadsheetOpener(std::function<bool(const QString &path)> opener);
// Opens a written workbook through that opener; false when it could not.
bool OpenSpreadsheet(const QString &path);
// Opens a written workbook and says where the file is; when no program can open
// it, says that instead of leaving the user waiting for a window.
void ShowWrittenSpreadsheet(const QString &path);
