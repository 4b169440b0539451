#pragma once
#include "Decimal.h"

#include <QDate>
#include <QString>

// What a person typed into a number or date field, read strictly: what is read is
// exactly what was typed, and anything else is refused with a Serbian message that
// names the field. Nothing is rounded, no grouping is guessed.
namespace TypedInput {

struct Number {
    enum class Status { Empty, Number, NotANumber, TooManyDecimals, TooLarge };
    Status status = Status::Empty;
    Decimal value; // exact, with as many places as were typed (Number only)
    bool ok() const { return status == Status::Number; }
};

// An optional sign, digits and at most one decimal separator, ',' or '.' (the
// point of the main keyboard or the keypad); blanks around it are ignored.
// `decimals`: the most places the value may have (-1: any); `integerDigits`: the
// most digits before them (-1: as many as 18 digits in all leave).
Number readNumber(const QString &text, int decimals = -1, int integerDigits = -1);

// The message for a refused number typed into the field captioned `caption`;
// empty when the text is a number or empty.
QString numberProblem(const Number &n, const QString &text, const QString &caption, int decimals);

// A whole date as dd.mm.yyyy (one-digit day and month, a closing point and
// yyyy-mm-dd taken too); invalid for an impossible or half-typed date.
QDate readDate(const QString &text);
QString dateProblem(const QString &text, const QString &caption);

} // namespace TypedInput
