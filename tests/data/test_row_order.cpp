// The order sort gives cells must be a strict weak ordering for every column
// type, or std::sort may read out of bounds; checked over a table of awkward
// values per type (NULLs, NaN, infinities, ties of case and letters).
#include "data/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds a one-column store (column "v") with one row per value, in the given order, so row r
// holds values[r]; scale is passed to the column type and only the decimal case sets it.
RowStore columnOf(FieldType type, const QVariantList &values, int scale = 0)
{
    ColumnInfo ci;
    ci.name = QStringLiteral("v");
    ci.type.type = type;
    ci.type.scale = scale;
    RowStore s({ci});
    for (const QVariant &v : values) {
        const int r = s.appendRow();
        s.setValue(r, 0, v);
    }
    return s;
}

// Irreflexive, asymmetric, transitive, and "neither is less" transitive too.
void expectStrictWeakOrdering(const RowStore &s, const char *what)
{
    const int n = s.rowCount();
    // "Less" is taken from the sign of compareCells, the same test the sort in the second test
    // uses, so these checks cover the comparator a sort would actually get.
    auto less = [&](int a, int b) { return compareCells(s, 0, a, b) < 0; };
    auto equiv = [&](int a, int b) { return !less(a, b) && !less(b, a); };
    for (int a = 0; a < n; ++a) {
        EXPECT_FALSE(less(a, a)) << what << ": row " << a << " less than itself";
        for (int b = 0; b < n; ++b) {
            // The three-way result must be exactly negated when the rows are swapped, so it is 0
            // both ways for ties; a comparator giving 1 one way and 0 the other fails here.
            EXPECT_EQ(compareCells(s, 0, a, b), -compareCells(s, 0, b, a)) << what << ": rows " << a << ", " << b;
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a)) << what << ": rows " << a << ", " << b;
            }
            // Every ordered triple is tried, n cubed checks; the 17 texts make 4913, still quick.
            for (int c = 0; c < n; ++c) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << what << ": rows " << a << ", " << b << ", " << c;
                }
                // This catches a comparator that treats NaN as tied with everything, as a raw
                // double < does: 1.5 ~ NaN and NaN ~ -2.25 would then demand 1.5 ~ -2.25, which is
                // false.
                if (equiv(a, b) && equiv(b, c)) {
                    EXPECT_TRUE(equiv(a, c)) << what << ": rows " << a << ", " << b << ", " << c;
                }
            }
        }
    }
}

TEST(RowOrder, IsAStrictWeakOrderingForEveryColumnType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A default QVariant is the NULL cell, placed more than once in some lists so ties between
    // NULLs are checked too.
    const QVariant null;
    struct Case {
        const char *what;
        FieldType type;
        QVariantList values;
        int scale = 0;
    } cases[] = {
        {"integers", FieldType::Integer, {3, null, -1, 0, 3, 2147483647, null, -2147483647 - 1}},
        {"large integers", FieldType::LargeInt, {qlonglong(1) << 62, null, qlonglong(-5), qlonglong(0)}},
        {"floats", FieldType::Float, {1.5, nan, null, -inf, inf, 0.0, -0.0, nan, 1.5, -2.25, null}},
        {"decimals", FieldType::Decimal, {QVariant::fromValue(Decimal(150, 2)), null, QVariant::fromValue(Decimal(-1, 2)),
                                          QVariant::fromValue(Decimal(0, 2)), QVariant::fromValue(Decimal(150, 2))}, 2},
        {"dates", FieldType::Date, {QDate(2024, 2, 29), null, QDate(1900, 1, 1), QDate(2024, 2, 29), QDate(2099, 12, 31)}},
        {"moments", FieldType::DateTime, {QDateTime(QDate(2024, 1, 1), QTime(23, 59)), null, QDateTime(QDate(2024, 1, 1), QTime(0, 0))}},
        {"texts", FieldType::Text, {QStringLiteral("čaj"), QStringLiteral("Čaj"), QStringLiteral("caj"), QStringLiteral("ćaj"),
                                    QString(), null, QStringLiteral("Zec"), QStringLiteral("žaba"), QStringLiteral("Ž"),
                                    QStringLiteral("a b"), QStringLiteral("ab"), QStringLiteral("ω"), QStringLiteral("Ω"),
                                    QStringLiteral("đak"), QStringLiteral("dz"), QStringLiteral("O'Hara"), QStringLiteral("1")}},
        {"fixed texts", FieldType::FixedText, {QStringLiteral("ab   "), QStringLiteral("ab"), QStringLiteral("AB   "), null}},
        {"booleans", FieldType::Boolean, {true, null, false, true, false}},
        {"blobs", FieldType::Blob, {QByteArray("b"), null, QByteArray(""), QByteArray("a\0b", 3), QByteArray("b")}},
        // A column of values kept as they came may hold several kinds: kinds first, then values.
        {"mixed kinds", FieldType::Blob, {nan, 1, QStringLiteral("1"), null, 2.5, QDate(2024, 1, 1), nan, QStringLiteral("a"), QByteArray("a")}},
    };
    // Each case gets a fresh store, so one type's values never mix into another's.
    for (const Case &c : cases) {
        const RowStore s = columnOf(c.type, c.values, c.scale);
        // Stops the case if a value did not become its own row, since the ordering checks would
        // then cover fewer values than listed.
        ASSERT_EQ(s.rowCount(), c.values.size()) << c.what;
        expectStrictWeakOrdering(s, c.what);
    }
}

TEST(RowOrder, NullsFirstThenNaNThenNumbersAndSerbianLetters)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rows: 0 is 2.0, 1 is NaN, 2 is NULL and 3 is -1.0, which the three checks below index.
    const RowStore f = columnOf(FieldType::Float, {2.0, nan, QVariant(), -1.0});
    EXPECT_LT(compareCells(f, 0, 2, 1), 0); // NULL before NaN
    EXPECT_LT(compareCells(f, 0, 1, 3), 0); // NaN before any number
    // Row 3 (-1.0) before row 0 (2.0): ordinary numbers keep numeric order after NULL and NaN.
    EXPECT_LT(compareCells(f, 0, 3, 0), 0);

    const RowStore t = columnOf(FieldType::Text, {QStringLiteral("Ćuprija"), QStringLiteral("čačak"), QStringLiteral("Cerovac"),
                                                  QStringLiteral("Dunav"), QStringLiteral("ada")});
    std::vector<int> rows{0, 1, 2, 3, 4};
    // Row indexes are sorted instead of the rows themselves, so the result shows which original
    // row landed where.
    std::sort(rows.begin(), rows.end(), [&](int a, int b) { return compareCells(t, 0, a, b) < 0; });
    // Row indexes 4, 2, 1, 0 and 3 give a, C, Č, Ć and D: a lowercase first letter does not push a
    // word after the capitals, and the marked letters sit between C and D.
    EXPECT_EQ(rows, (std::vector<int>{4, 2, 1, 0, 3})); // ada Cerovac čačak Ćuprija Dunav
}

} // namespace
