#pragma once
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>

// Exact fixed-point number for money and quantities: an integer count of
// 10^-scale units. 18 digits fit an int64, which is what NUMERIC(18,s) holds.
class Decimal {
public:
    Decimal() = default;
    Decimal(qint64 units, int scale) : m_units(units), m_scale(scale) {}
    static Decimal fromInt(qint64 v, int scale = 0);
    // Rounds half away from zero to the given scale (binary doubles such as
    // 2.675 are taken as the decimal they were meant to be).
    static Decimal fromDouble(double v, int scale);
    // Parses "1234.5", "-0,25", "1.234,56" (program format) or "1,234.56".
    // Machine text ("1234.5", "-0.25") or a mixed form with both separators.
    static std::optional<Decimal> parse(const QString &text, int scale = -1);
    // What a user types in the program's format: ',' decimal, '.' thousands
    // ("1.234,5"); a lone '.' not followed by a group of three is a decimal point.
    static std::optional<Decimal> parseUser(const QString &text, int scale = -1);

    qint64 units() const { return m_units; }
    int scale() const { return m_scale; }
    Decimal rescaled(int scale) const; // rounds half away from zero
    double toDouble() const;
    bool isZero() const { return m_units == 0; }

    // Plain text with a point: "1234.50".
    QString toString() const;
    // Program format: ',' decimal, '.' thousands, always `decimals` places.
    QString format(int decimals = -1, bool thousands = true) const;

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator-() const { return Decimal(-m_units, m_scale); }
    // Exact product with scale s1+s2 (caller rescales).
    Decimal operator*(const Decimal &o) const;
    // The exact quotient rounded half away from zero to `scale` places; no value
    // for a zero divisor, as the SQL divide() gives none.
    std::optional<Decimal> dividedBy(const Decimal &divisor, int scale) const;
    // p percent of this value (this x p / 100), rounded to `scale` places.
    Decimal percent(const Decimal &p, int scale) const;
    // This value as a percentage of `whole` (this x 100 / whole) to `scale`
    // places; 0 when `whole` is 0.
    Decimal percentageOf(const Decimal &whole, int scale) const;
    bool operator==(const Decimal &o) const;
    bool operator<(const Decimal &o) const;
    bool operator!=(const Decimal &o) const { return !(*this == o); }
    bool operator>(const Decimal &o) const { return o < *this; }
    bool operator<=(const Decimal &o) const { return !(o < *this); }
    bool operator>=(const Decimal &o) const { return !(*this < o); }

private:
    qint64 m_units = 0;
    int m_scale = 0;
};

qint64 pow10i(int n);
// Round half away from zero of v * 10^scale, tolerant to binary representation error.
qint64 roundScaled(double v, int scale);

Q_DECLARE_METATYPE(Decimal)
