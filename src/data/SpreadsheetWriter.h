#pragma once
#include "Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>

// A worksheet written row by row into an .xlsx file: typed cells, number
// formats, bold rows and outline levels. Rows go out in order (each row is set
// before its cells), so a large sheet stays small in memory. Errors raise DbError.
class SpreadsheetWriter {
public:
    SpreadsheetWriter(const QString &path, const QString &sheetName);
    ~SpreadsheetWriter(); // closes silently when close() was not called
    SpreadsheetWriter(const SpreadsheetWriter &) = delete;
    SpreadsheetWriter &operator=(const SpreadsheetWriter &) = delete;

    // An Excel number format ("#,##0.00;-#,##0.00", "dd.mm.yyyy"); empty: General.
    struct Style {
        QString numberFormat;
        bool bold = false;
    };
    // A style handle for the cells; the same style asked twice gives the same handle.
    int style(const Style &s);

    // Outline symbols above and left of their detail rows (a group row heads its rows).
    void setSummaryRowsAbove();
    void setColumnWidth(int col, double characters);
    // Before the row's cells: its outline level (0 none) and whether it is bold.
    void setRow(int row, int level, bool bold = false);
    void writeText(int row, int col, const QString &text, int style = -1);
    void writeNumber(int row, int col, double value, int style = -1);
    void writeDecimal(int row, int col, const Decimal &value, int style = -1) { writeNumber(row, col, value.toDouble(), style); }
    void writeDate(int row, int col, const QDateTime &value, int style = -1);

    // Finishes the file; raises when anything could not be written.
    void close();

    // The program's number patterns (",0.00;-,0.00", "###,###,##0.00") in Excel's terms.
    static QString excelNumberFormat(const QString &pattern);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
