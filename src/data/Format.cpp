/*
 * Turns Decimal and double values into display text under patterns of '#', '0', ',' and '.', and
 * reads and writes the program's dates. number splits the pattern at ';' and parses a section into
 * a Pattern, choosing the positive or the negative one. apply then renders the absolute value with
 * Decimal::format, strips optional zero decimals and, where no integer digit is required, the
 * leading zero. A double is first turned into a Decimal through Decimal::fromDouble with 8.
 */
#include "Format.h"

#include <QStringList>
#include <cmath>

namespace Format {

namespace {
struct Pattern {
    bool thousands = false;
    int minDecimals = 0;
    int maxDecimals = 0;
    int minIntDigits = 0;
    QString prefix, suffix;
};

// Prefix and suffix are whatever lies outside the span from the first to the last pattern
// character. For example "Din ###,##0.0#" gives prefix "Din ", thousands on, minIntDigits 1,
// minDecimals 1 and maxDecimals 2.
Pattern parsePattern(const QString &section)
{
    Pattern p;
    int first = -1, last = -1;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return p;
    p.prefix = section.left(first);
    p.suffix = section.mid(last + 1);
    const QString body = section.mid(first, last - first + 1);
    const int dot = int(body.indexOf(QLatin1Char('.')));
    const QString ip = dot < 0 ? body : body.left(dot);
    const QString fp = dot < 0 ? QString() : body.mid(dot + 1);
    p.thousands = ip.contains(QLatin1Char(','));
    p.minIntDigits = int(ip.count(QLatin1Char('0')));
    p.minDecimals = int(fp.count(QLatin1Char('0')));
    p.maxDecimals = int(fp.count(QLatin1Char('0')) + fp.count(QLatin1Char('#')));
    return p;
}

QString apply(const Decimal &abs, const Pattern &p)
{
    QString s = abs.rescaled(p.maxDecimals).format(p.maxDecimals, p.thousands);
    // Drop optional ('#') decimals that are zero.
    if (p.maxDecimals > p.minDecimals) {
        int comma = int(s.lastIndexOf(QLatin1Char(',')));
        int keep = int(s.size());
        // Trailing zeros are dropped only down to minDecimals. For example 1,50 under 0.0# becomes
        // 1,5, and 2,00 under 0.## becomes "2," and then loses the comma.
        while (keep - comma - 1 > p.minDecimals && s.at(keep - 1) == QLatin1Char('0'))
            --keep;
        s.truncate(keep);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
    }
    // When no '0' stands before the point, a value below one loses its leading zero: 0,5 under
    // #.## shows as ",5".
    if (p.minIntDigits == 0 && s.startsWith(QLatin1String("0,")))
        s.remove(0, 1);
    return p.prefix + s + p.suffix;
}
} // namespace

QString number(const Decimal &v, const QString &pattern)
{
    const QStringList sections = pattern.split(QLatin1Char(';'));
    const Pattern pos = parsePattern(sections.value(0));
    // Only negatives reach the rounding check below. It is done at the negative section's
    // decimals, so -0,004 under 0.00 shows as 0,00 rather than -0,00.
    if (v.units() < 0) {
        const Pattern neg = sections.size() > 1 ? parsePattern(sections.at(1)) : pos;
        // A value that rounds to zero is shown as zero, without a minus.
        if (v.rescaled(neg.maxDecimals).units() == 0)
            return apply(Decimal(0, 0), pos);
        // A negative section carries its own sign in its prefix, as ReportPattern's "-,0.00" does.
        // Without one, a '-' is put before the positive form.
        if (sections.size() > 1)
            return apply(-v, neg);
        return QLatin1Char('-') + apply(-v, pos);
    }
    return apply(v, pos);
}

QString number(double v, const QString &pattern)
{
    // Infinity and NaN give an empty text rather than a number.
    if (!std::isfinite(v))
        return QString();
    return number(Decimal::fromDouble(v, 8), pattern);
}

QString amount(const Decimal &v)
{
    return number(v, QString::fromLatin1(AmountPattern));
}

QString amount(double v)
{
    return number(v, QString::fromLatin1(AmountPattern));
}

QString date(const QDate &d)
{
    return d.isValid() ? d.toString(QString::fromLatin1(DatePattern)) : QString();
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // The formats are tried in this order and the first that yields a valid date wins. Text that
    // fits none gives an invalid QDate.
    for (const char *f : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yyyy.", "d.M.yyyy.", "yyyy-MM-dd", "dd/MM/yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDate();
}

QString plainNumber(double v)
{
    // Up to 15 significant digits, with no thousands groups. Very large or small values come out
    // in exponent form, and the point is swapped for ','.
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

} // namespace Format
