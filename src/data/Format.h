#pragma once
#include "Decimal.h"

#include <QDate>
#include <QString>

// The program's formats: ',' decimal, '.' thousands, dates dd.MM.yyyy.
namespace Format {
inline constexpr const char *DatePattern = "dd.MM.yyyy";
inline constexpr const char *AmountPattern = "###,###,##0.00";  // amounts in labels and edits
inline constexpr const char *ReportPattern = ",0.00;-,0.00";   // amounts in reports

// A number pattern of the kinds the screens use: '#' and '0' digits, ',' asking for
// thousands groups, '.' before the decimals, an optional ";negative" section.
QString number(const Decimal &v, const QString &pattern);
QString number(double v, const QString &pattern);
QString amount(const Decimal &v); // "###,###,##0.00"
QString amount(double v);
QString date(const QDate &d);
QDate parseDate(const QString &text); // dd.MM.yyyy, d.M.yyyy, yyyy-MM-dd; invalid when none fits
QString plainNumber(double v);        // shortest text with ',' decimal
} // namespace Format
