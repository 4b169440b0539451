/*
 * Implements fixed-point arithmetic on a 64-bit count of 10^-scale units: construction from
 * integers, doubles and text, rescaling, printing, and arithmetic that rounds half away from zero
 * throughout. Addition and comparison first bring both operands to the larger scale.
 * Multiplication and division widen to 128 bits so intermediate products cannot wrap, then round
 * back and reject results outside the int64 range. Text enters through parseUser, which normalises
 * the program's comma-decimal input and hands it to parse, or through parse directly, which
 * accepts either separator.
 */
#include "Decimal.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <stdexcept>

qint64 pow10i(int n)
{
    static const qint64 table[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL,
                                   10000000LL, 100000000LL, 1000000000LL, 10000000000LL,
                                   100000000000LL, 1000000000000LL, 10000000000000LL,
                                   100000000000000LL, 1000000000000000LL, 10000000000000000LL,
                                   100000000000000000LL, 1000000000000000000LL};
    // Only scales 0 to 18 exist; parsing, rescaling or formatting at 19 places throws here.
    if (n < 0 || n > 18)
        throw std::out_of_range("decimal scale out of range");
    return table[n];
}

qint64 roundScaled(double v, int scale)
{
    // Works on the magnitude and reapplies the sign at the end, so -2.675 at scale 2 gives -268
    // just as 2.675 gives 268: 2.675 × 100 is 267.49999999999997, frac is just under 0.5, eps is
    // 1e-9, and the value rounds up.
    const double r = v * double(pow10i(scale));
    const double a = std::fabs(r);
    double f = std::floor(a);
    const double frac = a - f;
    // A value meant as x.5 may arrive as x.4999999999; treat it as the half it was.
    // The slack follows the double's own precision: one relative to the whole
    // value reached a full unit above 5e8 and pushed every integer up by one.
    const double eps = std::max(1e-9, a * 1e-15);
    if (frac >= 0.5 - eps)
        f += 1.0;
    // Rejects magnitudes that would not fit a qint64 after the cast.
    if (f > 9.2e18)
        throw std::overflow_error("decimal overflow");
    const qint64 u = qint64(f);
    return r < 0 ? -u : u;
}

Decimal Decimal::fromInt(qint64 v, int scale)
{
    return Decimal(v * pow10i(scale), scale);
}

Decimal Decimal::fromDouble(double v, int scale)
{
    return Decimal(roundScaled(v, scale), scale);
}

std::optional<Decimal> Decimal::parse(const QString &input, int scale)
{
    // Inner spaces go too, so "1 234,5" reads as "1234,5".
    QString t = input.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return std::nullopt;
    bool neg = false;
    if (t.startsWith(QLatin1Char('-'))) {
        neg = true;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    // With both kinds present the last one is the decimal separator; a single
    // separator is the decimal one; one kind repeated is a thousands grouping.
    const int lastComma = t.lastIndexOf(QLatin1Char(','));
    const int lastPoint = t.lastIndexOf(QLatin1Char('.'));
    QChar decSep;
    // Examples: "1.234,56" has both kinds and the comma is last, so the value is 1234.56. "1,5"
    // has one comma, giving 1.5. "1.234.567" repeats the point, so it has no decimal separator and
    // reads as 1234567.
    if (lastComma >= 0 && lastPoint >= 0)
        decSep = lastComma > lastPoint ? QLatin1Char(',') : QLatin1Char('.');
    else if (lastComma >= 0)
        decSep = (t.count(QLatin1Char(',')) == 1) ? QLatin1Char(',') : QChar();
    else if (lastPoint >= 0)
        decSep = (t.count(QLatin1Char('.')) == 1) ? QLatin1Char('.') : QChar();
    QString intPart = t, fracPart;
    if (!decSep.isNull()) {
        const int p = t.lastIndexOf(decSep);
        intPart = t.left(p);
        fracPart = t.mid(p + 1);
    }
    // With no decimal separator this picks the comma, and the two removals below strip the point
    // as well.
    const QChar thouSep = decSep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    intPart.remove(thouSep);
    if (decSep.isNull()) {
        intPart.remove(QLatin1Char(','));
        intPart.remove(QLatin1Char('.'));
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    // Characters above code 127 are refused even where isDigit accepts them, so digitValue below
    // only ever sees ASCII digits.
    for (QChar c : intPart)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    for (QChar c : fracPart)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    // A scale of -1 keeps as many places as were typed, capped at 18.
    const int natural = int(fracPart.size());
    const int target = scale < 0 ? std::min(natural, 18) : scale;
    if (intPart.size() > 18)
        return std::nullopt;
    qint64 ip = intPart.isEmpty() ? 0 : intPart.toLongLong();
    // Round the fraction to the target scale, half away from zero.
    qint64 fp = 0;
    bool carry = false;
    for (int i = 0; i < target; ++i)
        fp = fp * 10 + (i < natural ? fracPart.at(i).digitValue() : 0);
    // Only the first dropped digit decides: "0.125" at scale 2 gives fp 12 plus a carry from the
    // 5, so 13. The carry adds to the magnitude before the sign is applied, which makes it half
    // away from zero. A carry that lifts 99 to 100 flows into the integer part through the sum.
    if (natural > target && fracPart.at(target).digitValue() >= 5)
        carry = true;
    const qint64 p = pow10i(target);
    // Refuses an integer part whose scaled value plus a full fraction would pass the qint64
    // maximum.
    if (ip > (std::numeric_limits<qint64>::max() - p) / p)
        return std::nullopt;
    qint64 units = ip * p + fp + (carry ? 1 : 0);
    return Decimal(neg ? -units : units, target);
}

std::optional<Decimal> Decimal::parseUser(const QString &input, int scale)
{
    QString t = input.trimmed();
    t.remove(QLatin1Char(' '));
    // "1.234,5" loses its points and becomes "1234.5"; two commas cannot form a number in this
    // format.
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        if (t.count(QLatin1Char(',')) > 1)
            return std::nullopt;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        // Only a strict grouping of threes counts as thousands: "1.234" and "-12.345.678" lose
        // their points, while "1.5" or "1.2345" keep the point as a decimal one.
        static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(\\.\\d{3})+$"));
        if (grouped.match(t).hasMatch())
            t.remove(QLatin1Char('.'));
    }
    return parse(t, scale);
}

Decimal Decimal::rescaled(int scale) const
{
    if (scale == m_scale)
        return *this;
    if (scale > m_scale)
        return Decimal(m_units * pow10i(scale - m_scale), scale);
    // Integer division truncates toward zero, so the remainder carries the sign of the units.
    // 12345 at scale 3 taken to scale 2 gives q 1234 and r 5, and since 2 × 5 >= 10 it rounds to
    // 1235; -12345 gives -1235.
    const qint64 d = pow10i(m_scale - scale);
    qint64 q = m_units / d;
    const qint64 r = m_units % d;
    if (2 * (r < 0 ? -r : r) >= d)
        q += (m_units < 0 ? -1 : 1);
    return Decimal(q, scale);
}

double Decimal::toDouble() const
{
    return double(m_units) / double(pow10i(m_scale));
}

QString Decimal::toString() const
{
    const qint64 p = pow10i(m_scale);
    // Digits come from the magnitude so that a value between -1 and 0 keeps its sign: -5 at scale
    // 2 prints "-0.05".
    const qint64 a = m_units < 0 ? -m_units : m_units;
    QString s = QString::number(a / p);
    if (m_scale > 0)
        s += QLatin1Char('.') + QString::number(a % p).rightJustified(m_scale, QLatin1Char('0'));
    return m_units < 0 ? QLatin1Char('-') + s : s;
}

QString Decimal::format(int decimals, bool thousands) const
{
    // A negative decimals count keeps the value's own scale.
    const Decimal v = decimals < 0 ? *this : rescaled(decimals);
    const int sc = v.m_scale;
    const qint64 p = pow10i(sc);
    const qint64 a = v.m_units < 0 ? -v.m_units : v.m_units;
    QString ip = QString::number(a / p);
    // Inserting from the right keeps the earlier positions valid: "1234567" gets a point before
    // index 4, then before index 1, giving "1.234.567".
    if (thousands)
        for (int i = int(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char('.'));
    QString s = ip;
    if (sc > 0)
        s += QLatin1Char(',') + QString::number(a % p).rightJustified(sc, QLatin1Char('0'));
    return v.m_units < 0 ? QLatin1Char('-') + s : s;
}

Decimal Decimal::operator+(const Decimal &o) const
{
    // 1.5 + 0.25 becomes 150 + 25 at scale 2, which is 1.75.
    const int s = std::max(m_scale, o.m_scale);
    return Decimal(rescaled(s).m_units + o.rescaled(s).m_units, s);
}

Decimal Decimal::operator-(const Decimal &o) const
{
    return *this + (-o);
}

Decimal Decimal::operator*(const Decimal &o) const
{
    __int128 p = __int128(m_units) * o.m_units;
    int s = m_scale + o.m_scale;
    // Keep within 18 places by rounding away excess scale.
    while (s > 18 || p > __int128(std::numeric_limits<qint64>::max()) || p < -__int128(std::numeric_limits<qint64>::max())) {
        if (s == 0)
            throw std::overflow_error("decimal overflow");
        __int128 q = p / 10, r = p % 10;
        if ((r < 0 ? -r : r) >= 5)
            q += p < 0 ? -1 : 1;
        p = q;
        --s;
    }
    return Decimal(qint64(p), s);
}

namespace {

__int128 pow10wide(int n)
{
    if (n < 0 || n > 38)
        throw std::overflow_error("decimal overflow");
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n x 10^e without leaving the 128 bits.
__int128 scaledUp(__int128 n, int e)
{
    const __int128 p = pow10wide(e);
    // The bound 2^126 / p keeps the product's magnitude within 2^126, well inside the signed
    // 128-bit range.
    const __int128 limit = (__int128(1) << 126) / p;
    if (n > limit || n < -limit)
        throw std::overflow_error("decimal overflow");
    return n * p;
}

// n / d rounded half away from zero; d is not 0.
qint64 roundedQuotient(__int128 n, __int128 d)
{
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 absR = r < 0 ? -r : r, absD = d < 0 ? -d : d;
    // Twice the remainder is compared with the divisor in magnitude, and the step goes away from
    // zero in the direction of the quotient's sign.
    if (2 * absR >= absD)
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    if (q > std::numeric_limits<qint64>::max() || q < -std::numeric_limits<qint64>::max())
        throw std::overflow_error("decimal overflow");
    return qint64(q);
}

// (n x 10^-ns) / (d x 10^-ds) in units of 10^-scale.
qint64 ratio(__int128 n, int ns, __int128 d, int ds, int scale)
{
    // The quotient n/d is scaled by 10^(scale + ds - ns); a positive exponent widens the
    // numerator, a negative one the divisor. Dividing 10.00 (1000 at 2) by 3 at scale 2 gives e =
    // 0, and 1000/3 rounds to 333, that is 3.33.
    const int e = scale + ds - ns;
    return e >= 0 ? roundedQuotient(scaledUp(n, e), d) : roundedQuotient(n, scaledUp(d, -e));
}

} // namespace

std::optional<Decimal> Decimal::dividedBy(const Decimal &divisor, int scale) const
{
    if (divisor.m_units == 0)
        return std::nullopt;
    return Decimal(ratio(m_units, m_scale, divisor.m_units, divisor.m_scale, scale), scale);
}

// 20 percent of 250.00: n = 25000 × 20 = 500000 at 4 places, and e = 2 - 4 = -2, so 500000 / 100
// gives 5000, which is 50.00.
Decimal Decimal::percent(const Decimal &p, int scale) const
{
    // this x p is exact at s1 + s2 places; over 100 two more.
    return Decimal(ratio(__int128(m_units) * p.m_units, m_scale + p.m_scale + 2, 1, 0, scale), scale);
}

Decimal Decimal::percentageOf(const Decimal &whole, int scale) const
{
    // Returns zero at the requested scale instead of dividing. Otherwise 50 of 200 at scale 0
    // gives 5000 / 200 = 25.
    if (whole.m_units == 0)
        return Decimal(0, scale);
    return Decimal(ratio(__int128(m_units) * 100, m_scale, whole.m_units, whole.m_scale, scale), scale);
}

bool Decimal::operator==(const Decimal &o) const
{
    // Equal values of different scales compare equal: 1.50 and 1.5 both become 150 at scale 2.
    const int s = std::max(m_scale, o.m_scale);
    return rescaled(s).m_units == o.rescaled(s).m_units;
}

bool Decimal::operator<(const Decimal &o) const
{
    const int s = std::max(m_scale, o.m_scale);
    return rescaled(s).m_units < o.rescaled(s).m_units;
}
