/*
 * Parses raw engine values (text bytes, integers, doubles) into a RowStore cell of the column's
 * declared type, reading ISO dates, integers and decimals straight from the bytes. putInteger and
 * putReal convert numerically for numeric columns; for other columns they render the value as text
 * and pass it to putText, which parses it again according to the column type. Text that does not
 * parse for its column writes nothing. declaredType looks up a caller-declared column type, first
 * by exact name and then ignoring case.
 */
#include "ColumnReader.h"

#include <QByteArray>
#include <QLocale>
#include <cstdlib>
#include <cstring>

namespace ColumnReader {

namespace {

// Checks only the listed offsets, so the caller must have checked the length first.
bool digits(const char *s, std::initializer_list<int> at)
{
    for (int i : at)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Does no checks of its own; callers verify the digits first.
int number(const char *s, int from, int len)
{
    int v = 0;
    for (int i = from; i < from + len; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// "2024-03-05" (possibly followed by a time) without building a QString.
bool isoDate(const char *s, size_t n, QDate *out)
{
    // The length check comes first so the fixed offsets stay in range; an impossible day such as
    // 2024-02-30 makes an invalid QDate and returns false.
    if (n < 10 || s[4] != '-' || s[7] != '-' || !digits(s, {0, 1, 2, 3, 5, 6, 8, 9}))
        return false;
    *out = QDate(number(s, 0, 4), number(s, 5, 2), number(s, 8, 2));
    return out->isValid();
}

// "2024-03-05", "2024-03-05 10:30:00", "2024-03-05T10:30:00.250" (a zone suffix is ignored).
bool isoDateTime(const char *s, size_t n, QDateTime *out)
{
    QDate d;
    if (!isoDate(s, n, &d))
        return false;
    // Midnight is used when the time part is absent or does not fit the full hh:mm:ss pattern, as
    // in "2024-03-05 10:30".
    QTime t(0, 0);
    if (n >= 19 && (s[10] == ' ' || s[10] == 'T') && s[13] == ':' && s[16] == ':' && digits(s, {11, 12, 14, 15, 17, 18})) {
        int ms = 0;
        if (n >= 20 && s[19] == '.') {
            // The scale goes 100, 10, 1 and then 0, so ".250" gives 250 ms, and ".1234" gives 123
            // because the fourth digit adds nothing.
            int scale = 100;
            for (size_t i = 20; i < n && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
                ms += (s[i] - '0') * scale;
        }
        t = QTime(number(s, 11, 2), number(s, 14, 2), number(s, 17, 2), ms);
        if (!t.isValid())
            return false;
    }
    *out = QDateTime(d, t);
    return true;
}

bool parseInt64(const char *s, size_t n, qint64 *out)
{
    if (n == 0)
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    // A lone sign is not a number.
    if (i == n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = neg ? -v : v;
    return true;
}

} // namespace

// For "-12.345" at scale 2 this gives 12 and 34, with the next digit 5 rounding up, so 1235 and
// then -1235. Only the first digit beyond the scale is looked at, and it rounds the magnitude,
// which gives half away from zero.
bool parseDecimalUnits(const char *s, size_t n, int scale, qint64 *out)
{
    size_t i = 0;
    bool neg = false;
    if (n && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        i = 1;
    }
    qint64 ip = 0;
    bool any = false;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        ip = ip * 10 + (s[i] - '0');
        any = true;
    }
    qint64 fp = 0;
    int got = 0;
    bool roundUp = false;
    if (i < n && s[i] == '.') {
        ++i;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
            any = true;
            if (got < scale) {
                fp = fp * 10 + (s[i] - '0');
                ++got;
            } else if (got == scale) {
                roundUp = s[i] >= '5';
                ++got;
            }
        }
    }
    // Leftover characters, such as the exponent in "1e-5", send the text through double parsing;
    // at scale 5 that gives 1.
    if (i != n) {
        // Exponent form or something else: go through double.
        const double d = QByteArray(s, qsizetype(n)).toDouble(&any);
        if (!any)
            return false;
        *out = roundScaled(d, scale);
        return true;
    }
    // Empty text or a lone sign has no digits and is rejected.
    if (!any)
        return false;
    // Missing fraction digits are padded: "1.5" at scale 2 gives fp = 50 and u = 150.
    for (int k = std::min(got, scale); k < scale; ++k)
        fp *= 10;
    const qint64 u = ip * pow10i(scale) + fp + (roundUp ? 1 : 0);
    *out = neg ? -u : u;
    return true;
}

bool declaredType(const QHash<QString, TypeInfo> *types, const QString &name, TypeInfo *out)
{
    if (!types)
        return false;
    auto it = types->constFind(name);
    if (it == types->constEnd()) {
        for (it = types->constBegin(); it != types->constEnd(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                break;
        if (it == types->constEnd())
            return false;
    }
    *out = it.value();
    return true;
}

void putText(RowStore &out, int row, int col, const char *s, size_t n)
{
    const TypeInfo &t = out.info(col).type;
    switch (t.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        qint64 v = 0;
        // If the text is not a plain integer, decimal text is rounded at scale 0, so "12.7" stores
        // 13.
        if (parseInt64(s, n, &v) || parseDecimalUnits(s, n, 0, &v))
            out.putInt(row, col, v);
        break;
    }
    case FieldType::Boolean: {
        qint64 v = 0;
        // A number means true when it is non-zero; otherwise the first character decides, and t,
        // T, y or Y gives 1. Empty text writes nothing.
        if (parseInt64(s, n, &v))
            out.putInt(row, col, v != 0);
        else if (n > 0)
            out.putInt(row, col, std::strchr("tTyY", s[0]) != nullptr ? 1 : 0);
        break;
    }
    case FieldType::Decimal: {
        qint64 u = 0;
        if (parseDecimalUnits(s, n, t.scale, &u))
            out.putDecimalUnits(row, col, u);
        break;
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = QByteArray::fromRawData(s, qsizetype(n)).toDouble(&ok);
        if (ok)
            out.putReal(row, col, d);
        break;
    }
    case FieldType::Date: {
        QDate d;
        if (isoDate(s, n, &d))
            out.putDate(row, col, qint32(d.toJulianDay()));
        break;
    }
    case FieldType::DateTime: {
        QDateTime dt;
        if (isoDateTime(s, n, &dt))
            out.putDateTime(row, col, dt.toMSecsSinceEpoch());
        break;
    }
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo:
        out.putText(row, col, s, n);
        break;
    case FieldType::Blob:
    case FieldType::Unknown:
        out.putVariant(row, col, QByteArray(s, qsizetype(n)));
        break;
    }
}

void putInteger(RowStore &out, int row, int col, qint64 v)
{
    const TypeInfo &t = out.info(col).type;
    switch (t.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        out.putInt(row, col, v);
        break;
    case FieldType::Boolean:
        out.putInt(row, col, v != 0);
        break;
    case FieldType::Decimal:
        // An integer becomes units at the column's scale: 7 at scale 2 is stored as 700.
        out.putDecimalUnits(row, col, v * pow10i(t.scale));
        break;
    case FieldType::Float:
        out.putReal(row, col, double(v));
        break;
    default: {
        // Text, date and other columns get the decimal text, which putText then parses according
        // to the column type.
        const QByteArray text = QByteArray::number(v);
        putText(out, row, col, text.constData(), size_t(text.size()));
        break;
    }
    }
}

void putReal(RowStore &out, int row, int col, double v)
{
    const TypeInfo &t = out.info(col).type;
    switch (t.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        out.putInt(row, col, roundScaled(v, 0));
        break;
    case FieldType::Boolean:
        out.putInt(row, col, v != 0.0);
        break;
    case FieldType::Decimal:
        out.putDecimalUnits(row, col, roundScaled(v, t.scale));
        break;
    case FieldType::Float:
        out.putReal(row, col, v);
        break;
    default: {
        // The shortest text that reads back as the same double.
        const QByteArray text = QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
        putText(out, row, col, text.constData(), size_t(text.size()));
        break;
    }
    }
}

} // namespace ColumnReader
