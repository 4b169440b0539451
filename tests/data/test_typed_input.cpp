// What a person types into a number or date field is read exactly or refused with
// a message naming the field: a point is the decimal separator, grouping is never
// guessed, nothing is rounded.
#include "data/TypedInput.h"

#include <gtest/gtest.h>

namespace {

using Status = TypedInput::Number::Status;

// Converts to std::string so EXPECT_EQ can compare against plain char literals and print the text
// when a check fails.
std::string str(const QString &s)
{
    return s.toStdString();
}

TEST(TypedInput, NumbersReadExactlyWithEitherSeparator)
{
    // Each case gives the typed text, the field's allowed decimals and integer digits, the
    // expected status and, on success, the plain value. For example, "2,500" with 2 decimals reads
    // as 2.5 because trailing zeros count as no places, and "1.234" with 2 decimals is refused
    // rather than read as 1234. The -1 rows show that without field limits a 23-digit number is
    // still TooLarge while seven decimals are accepted.
    const struct {
        const char *typed;
        int decimals, integerDigits;
        Status status;
        const char *value; // plain text of the value read
    } cases[] = {
        {"117.123", 3, 15, Status::Number, "117.123"}, // the point of the keyboard: decimals, never thousands
        {"117,123", 3, 15, Status::Number, "117.123"},
        {"1.234", 2, 16, Status::TooManyDecimals, ""}, // not 1234
        {"12,5", 2, 16, Status::Number, "12.5"},
        {" -3 ", 2, 16, Status::Number, "-3"},
        {"+4.", 2, 16, Status::Number, "4"},
        {",5", 2, 16, Status::Number, "0.5"},
        {"2,500", 2, 16, Status::Number, "2.5"},      // trailing zeros add no places
        {"007", 0, 9, Status::Number, "7"},
        {"", 2, 16, Status::Empty, ""},
        {"   ", 2, 16, Status::Empty, ""},
        {"abc", 2, 16, Status::NotANumber, ""},
        {"12a", 2, 16, Status::NotANumber, ""},
        {"1.234,56", 2, 16, Status::NotANumber, ""}, // grouping is not read
        {"1 000", 2, 16, Status::NotANumber, ""},
        {"1,2,3", 2, 16, Status::NotANumber, ""},
        {"-", 2, 16, Status::NotANumber, ""},
        {".", 2, 16, Status::NotANumber, ""},
        {"0,3075", 3, 15, Status::TooManyDecimals, ""}, // not 0,308
        {"17,5", 0, 18, Status::TooManyDecimals, ""},   // not 18
        {"0,005", 2, 16, Status::TooManyDecimals, ""},
        {"9999999999999999", 2, 16, Status::Number, "9999999999999999"},
        {"10000000000000000", 2, 16, Status::TooLarge, ""},
        {"99999999999999999999999", -1, -1, Status::TooLarge, ""},
        {"0,1234567", -1, -1, Status::Number, "0.1234567"},
    };
    for (const auto &c : cases) {
        const auto n = TypedInput::readNumber(QString::fromLatin1(c.typed), c.decimals, c.integerDigits);
        // The typed text is printed in quotes so leading and trailing spaces show in a failure.
        EXPECT_EQ(int(n.status), int(c.status)) << '"' << c.typed << '"';
        // The value is compared only after a successful read, so the empty value text of refused
        // cases is never checked.
        if (n.ok()) {
            EXPECT_EQ(str(n.value.toString()), c.value) << '"' << c.typed << '"';
        }
    }
}

TEST(TypedInput, ARefusedNumberIsNamedWithItsField)
{
    // An empty expected message means no problem is reported, both for a good number and for an
    // empty field.
    const struct {
        const char *typed;
        int decimals;
        const char *message;
    } cases[] = {
        {"abc", 2, "\"abc\" nije broj. Molim vas, unesite broj u polje \"Količina\"."},
        {"0,3075", 3, "\"0,3075\" ima previše decimala: polje \"Količina\" prima najviše 3 decimale."},
        {"1,25", 1, "\"1,25\" ima previše decimala: polje \"Količina\" prima najviše 1 decimalu."},
        {"1,123456", 5, "\"1,123456\" ima previše decimala: polje \"Količina\" prima najviše 5 decimala."},
        {"17,5", 0, "\"17,5\" nije ceo broj. Polje \"Količina\" prima samo cele brojeve."},
        {"12345678901234567", 2, "\"12345678901234567\" je prevelik broj za polje \"Količina\"."},
        {"12", 2, ""},
        {"", 2, ""},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        // Integer digits are 18 minus decimals, so the field holds 18 digits in all: with 3
        // decimals, 15 integer places.
        const auto n = TypedInput::readNumber(typed, c.decimals, c.decimals < 0 ? -1 : 18 - c.decimals);
        // The same field name goes into every message, and the wording of the decimal limit
        // changes with the count, as the 1, 3 and 5 cases show.
        EXPECT_EQ(str(TypedInput::numberProblem(n, typed, QStringLiteral("Količina"), c.decimals)), c.message) << c.typed;
    }
}

TEST(TypedInput, OnlyWholePossibleDatesAreDates)
{
    // Day.month.year with or without leading zeros and ISO year-month-day are read. Impossible
    // days (31 February, 29 February 2026, day 00) and dates missing their year or day give a null
    // QDate.
    const struct {
        const char *typed;
        QDate date;
    } cases[] = {
        {"05.03.2024", QDate(2024, 3, 5)}, {"5.3.2024", QDate(2024, 3, 5)}, {"29.02.2024", QDate(2024, 2, 29)},
        {"2024-03-05", QDate(2024, 3, 5)}, {"31.02.2026", QDate()},         {"29.02.2026", QDate()},
        {"31.02", QDate()},                {"12.2026", QDate()},            {"5.3.", QDate()},
        {"00.01.2026", QDate()},           {"abc", QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TypedInput::readDate(QString::fromLatin1(c.typed)), c.date) << c.typed;
    // The problem text quotes what was typed and names the field.
    EXPECT_EQ(str(TypedInput::dateProblem(QStringLiteral("31.02.2026"), QStringLiteral("Datum fakture"))),
              "\"31.02.2026\" nije ispravan datum. Molim vas, unesite datum u polje \"Datum fakture\" kao dd.mm.gggg.");
}

} // namespace
