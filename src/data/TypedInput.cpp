/*
 * Reads a typed number strictly into an exact Decimal and reports why text was refused. The number
 * is an optional sign, digits and one ',' or '.' separator, checked against a limit on decimal
 * places and on digits. numberProblem turns the resulting status into a message naming the field,
 * with the Serbian plural for the count of places. Dates are read by Format::parseDate, and
 * dateProblem gives their message.
 */
#include "TypedInput.h"

#include "Format.h"

namespace TypedInput {

namespace {
// The limit is 18 because 18 nines is still below the int64 maximum of about 9.22e18, so the sum
// in readNumber cannot overflow.
constexpr int AllDigits = 18; // what an int64 count of units holds safely

// Examples: 1 and 21 give "decimalu"; 2 and 24 give "decimale"; 5, 11, 12 and 14 give "decimala".
QString decimalsWord(int n)
{
    // Serbian counts: 1 decimalu, 2-4 decimale, 5 and more decimala (11-14 too).
    const int last = n % 10, lastTwo = n % 100;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("decimalu");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("decimale");
    return QStringLiteral("decimala");
}
} // namespace

Number readNumber(const QString &text, int decimals, int integerDigits)
{
    Number out;
    QString t = text.trimmed();
    // Blank text keeps the default Empty status, which callers treat as no value rather than an
    // error.
    if (t.isEmpty())
        return out;
    // From here every early return reports NotANumber unless a later check sets another status.
    out.status = Number::Status::NotANumber;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    QString whole, fraction;
    bool separator = false;
    for (const QChar c : std::as_const(t)) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (separator)
                return out; // a second separator: grouping, or no number at all
            separator = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (separator ? fraction : whole) += c;
        } else {
            return out;
        }
    }
    // A lone sign or a lone separator (e.g. "-" or ",") has no digits and is refused.
    if (whole.isEmpty() && fraction.isEmpty())
        return out;
    // Leading zeros are no digits of the value; trailing zeros of the decimals
    // add no precision ("2,50" fits two places, so does "2,500").
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Example: "2,505" with decimals 2 keeps fraction "505", which is 3 places, so the status is
    // TooManyDecimals.
    if (decimals >= 0 && fraction.size() > decimals) {
        out.status = Number::Status::TooManyDecimals;
        return out;
    }
    // Without an explicit integer limit, the whole part may use whatever the fraction leaves of 18
    // digits. Example: 5 decimals leave 13.
    const int maxWhole = integerDigits >= 0 ? integerDigits : AllDigits - int(fraction.size());
    if (whole.size() > maxWhole || whole.size() + fraction.size() > AllDigits) {
        out.status = Number::Status::TooLarge;
        return out;
    }
    // The value is held as an integer count of units at the fraction's scale. Example: "-2,50"
    // becomes whole "2" and fraction "5", so units are 2*10+5 = 25 and the value is Decimal(-25,
    // 1), that is -2.5.
    const qint64 units = (whole.isEmpty() ? 0 : whole.toLongLong()) * pow10i(int(fraction.size()))
                         + (fraction.isEmpty() ? 0 : fraction.toLongLong());
    out.value = Decimal(negative ? -units : units, int(fraction.size()));
    out.status = Number::Status::Number;
    return out;
}

QString numberProblem(const Number &n, const QString &text, const QString &caption, int decimals)
{
    const QString typed = text.trimmed();
    switch (n.status) {
    case Number::Status::Empty:
    case Number::Status::Number:
        return QString();
    case Number::Status::NotANumber:
        // The message quotes the trimmed text, so surrounding blanks do not show in it.
        return QStringLiteral("\"%1\" nije broj. Molim vas, unesite broj u polje \"%2\".").arg(typed, caption);
    case Number::Status::TooManyDecimals:
        // A field that takes no decimals gets a "not a whole number" message instead of a count of
        // places.
        if (decimals == 0)
            return QStringLiteral("\"%1\" nije ceo broj. Polje \"%2\" prima samo cele brojeve.").arg(typed, caption);
        return QStringLiteral("\"%1\" ima previše decimala: polje \"%2\" prima najviše %3 %4.")
            .arg(typed, caption)
            .arg(decimals)
            .arg(decimalsWord(decimals));
    case Number::Status::TooLarge:
        return QStringLiteral("\"%1\" je prevelik broj za polje \"%2\".").arg(typed, caption);
    }
    // This return is reached only for a status outside the listed cases.
    return QString();
}

QDate readDate(const QString &text)
{
    return Format::parseDate(text);
}

QString dateProblem(const QString &text, const QString &caption)
{
    return QStringLiteral("\"%1\" nije ispravan datum. Molim vas, unesite datum u polje \"%2\" kao dd.mm.gggg.")
        .arg(text.trimmed(), caption);
}

} // namespace TypedInput
