/*
 * Table rows are held column by column: each column keeps its values in one typed vector chosen
 * from its field type, along with a bitmap of null flags packed into 64-bit words. Text is packed
 * into a single byte arena per column, with row r between offs[r] and offs[r+1]. Rewrites of text
 * that cannot be appended to the arena go to an override map, which utf8() reads first. appendRow
 * must come before any put for that row, and each new row starts null in every column. The typed
 * getters convert between storage forms, while setValue converts incoming variants to the column's
 * type and retypes an Unknown column on its first non-null value.
 */
#include "RowStore.h"

#include <stdexcept>

namespace {
QDate parseDateText(const QString &s)
{
    const QString t = s.trimmed();
    // An ISO date followed by a time is read from its first ten characters, and a day-first date
    // with or without leading zeros is tried next. When no form matches, the result is an invalid
    // QDate.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

bool variantToBool(const QVariant &v, bool *ok)
{
    *ok = true;
    // Text is trimmed and lower-cased, so " DA " reads as true. Any other word sets *ok to false,
    // and the caller turns that into an error.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("da"))
            return true;
        if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("f") || s == QLatin1String("ne"))
            return false;
        *ok = false;
        return false;
    }
    // A number counts as true when it is nonzero. A genuine bool falls through to toBool.
    if (v.canConvert<qlonglong>() && v.typeId() != QMetaType::Bool)
        return v.toLongLong() != 0;
    return v.toBool();
}
} // namespace

// Each column's offsets start with a single 0, so row r's text always lies between offs[r] and
// offs[r+1].
RowStore::RowStore(std::vector<ColumnInfo> columns)
{
    m_cols.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        m_cols[i].info = std::move(columns[i]);
        m_cols[i].offs.push_back(0);
    }
}

// Names are compared ignoring case, and the first match wins. -1 means no column has that name.
int RowStore::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_cols.size(); ++i)
        if (m_cols[i].info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Dates are kept as Julian day numbers in 32 bits, date-times as milliseconds since the epoch in
// 64 bits, and decimals as scaled integer units in 64 bits. Unknown and Blob columns hold whole
// QVariants.
RowStore::Slot RowStore::slotOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Boolean:
    case FieldType::Date:
        return Slot::I32;
    case FieldType::LargeInt:
    case FieldType::Decimal:
    case FieldType::DateTime:
        return Slot::I64;
    case FieldType::Float:
        return Slot::F64;
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo:
        return Slot::Text;
    case FieldType::Unknown:
    case FieldType::Blob:
        break;
    }
    return Slot::Var;
}

// Keeps the columns and their types and drops only the rows. The offsets are reset to the single
// leading 0.
void RowStore::clear()
{
    for (auto &c : m_cols) {
        c.nullBits.clear();
        c.i32.clear();
        c.i64.clear();
        c.f64.clear();
        c.arena.clear();
        c.offs.assign(1, 0);
        c.edited.clear();
        c.var.clear();
    }
    m_rows = 0;
}

// The null words start all ones, so the new column reads null for every existing row. For 130
// rows, that is 130/64+1 = 3 words. growColumn then adds one zeroed slot per row.
int RowStore::addColumn(const ColumnInfo &info)
{
    Column c;
    c.info = info;
    c.offs.push_back(0);
    c.nullBits.assign(size_t(m_rows) / 64 + 1, ~quint64(0));
    for (int r = 0; r < m_rows; ++r)
        growColumn(c);
    m_cols.push_back(std::move(c));
    return int(m_cols.size()) - 1;
}

void RowStore::removeColumn(int col)
{
    // col must be an existing column index.
    m_cols.erase(m_cols.begin() + col);
}

void RowStore::reserve(int rows)
{
    for (auto &c : m_cols) {
        c.nullBits.reserve(size_t(rows) / 64 + 1);
        switch (slotOf(c.info.type.type)) {
        case Slot::I32: c.i32.reserve(size_t(rows)); break;
        case Slot::I64: c.i64.reserve(size_t(rows)); break;
        case Slot::F64: c.f64.reserve(size_t(rows)); break;
        // A text column reserves one extra offset for the leading 0.
        case Slot::Text: c.offs.reserve(size_t(rows) + 1); break;
        case Slot::Var: c.var.reserve(size_t(rows)); break;
        }
    }
}

void RowStore::growColumn(Column &c)
{
    switch (slotOf(c.info.type.type)) {
    case Slot::I32: c.i32.push_back(0); break;
    case Slot::I64: c.i64.push_back(0); break;
    case Slot::F64: c.f64.push_back(0); break;
    // A new text row gets an empty span at the end of the arena.
    case Slot::Text: c.offs.push_back(quint32(c.arena.size())); break;
    case Slot::Var: c.var.emplace_back(); break;
    }
}

int RowStore::appendRow()
{
    const int row = m_rows++;
    // A new word is added only when the row crosses a multiple of 64: row 64 falls in word 1. A
    // spare word left by addColumn is reused.
    const size_t word = size_t(row) >> 6;
    for (auto &c : m_cols) {
        if (c.nullBits.size() <= word)
            c.nullBits.push_back(0);
        c.nullBits[word] |= (quint64(1) << (row & 63));
        growColumn(c);
    }
    return row;
}

void RowStore::setNullBit(Column &c, int row, bool isNull)
{
    // Row 70 maps to word 1, bit 6.
    const quint64 bit = quint64(1) << (row & 63);
    if (isNull)
        c.nullBits[size_t(row) >> 6] |= bit;
    else
        c.nullBits[size_t(row) >> 6] &= ~bit;
}

bool RowStore::isNull(int row, int col) const
{
    const Column &c = m_cols[size_t(col)];
    return (c.nullBits[size_t(row) >> 6] >> (row & 63)) & 1;
}

void RowStore::putInt(int row, int col, qint64 v)
{
    Column &c = m_cols[size_t(col)];
    // SmallInt, Integer, Boolean and Date columns keep 32 bits, so a wider value is truncated
    // here.
    if (slotOf(c.info.type.type) == Slot::I32)
        c.i32[size_t(row)] = qint32(v);
    else
        c.i64[size_t(row)] = v;
    setNullBit(c, row, false);
}

void RowStore::putReal(int row, int col, double v)
{
    Column &c = m_cols[size_t(col)];
    c.f64[size_t(row)] = v;
    setNullBit(c, row, false);
}

void RowStore::putText(int row, int col, const char *utf8, size_t len)
{
    Column &c = m_cols[size_t(col)];
    // Bytes are appended to the arena only for the last row while its span is still empty at the
    // arena's end. Any other write, including a second write to the last row, goes to the override
    // map, leaving the older arena bytes unused.
    if (row == m_rows - 1 && c.offs[size_t(row) + 1] == c.arena.size()
        && c.offs[size_t(row)] == c.arena.size()) {
        c.arena.append(utf8, len);
        c.offs[size_t(row) + 1] = quint32(c.arena.size());
    } else {
        c.edited[row] = std::string(utf8, len);
    }
    setNullBit(c, row, false);
}

void RowStore::putVariant(int row, int col, const QVariant &v)
{
    Column &c = m_cols[size_t(col)];
    c.var[size_t(row)] = v;
    setNullBit(c, row, v.isNull());
}

// The view points into the arena or into the override map, so it stays valid only until the column
// is next changed.
std::string_view RowStore::utf8(int row, int col) const
{
    const Column &c = m_cols[size_t(col)];
    // Checking for an empty map skips the look-up in the common case where nothing has been
    // rewritten.
    if (!c.edited.empty()) {
        auto it = c.edited.find(row);
        if (it != c.edited.end())
            return it->second;
    }
    const quint32 b = c.offs[size_t(row)], e = c.offs[size_t(row) + 1];
    return std::string_view(c.arena.data() + b, e - b);
}

// The null bit is not consulted, so a null row returns whatever its slot holds: 0 for a row that
// was never set. Floats are truncated by the cast, and text that does not parse gives 0.
qint64 RowStore::integer(int row, int col) const
{
    const Column &c = m_cols[size_t(col)];
    switch (slotOf(c.info.type.type)) {
    case Slot::I32: return c.i32[size_t(row)];
    case Slot::I64:
        if (c.info.type.type == FieldType::Decimal)
            return Decimal(c.i64[size_t(row)], c.info.type.scale).rescaled(0).units();
        return c.i64[size_t(row)];
    case Slot::F64: return qint64(c.f64[size_t(row)]);
    case Slot::Text: return QString::fromUtf8(utf8(row, col)).trimmed().toLongLong();
    case Slot::Var: return c.var[size_t(row)].toLongLong();
    }
    return 0;
}

double RowStore::real(int row, int col) const
{
    const Column &c = m_cols[size_t(col)];
    switch (c.info.type.type) {
    case FieldType::Float: return c.f64[size_t(row)];
    // The stored units are divided by the scale: 12345 units at scale 2 give 123.45.
    case FieldType::Decimal: return Decimal(c.i64[size_t(row)], c.info.type.scale).toDouble();
    default: break;
    }
    if (slotOf(c.info.type.type) == Slot::Text) {
        const auto d = Decimal::parse(QString::fromUtf8(utf8(row, col)));
        return d ? d->toDouble() : 0.0;
    }
    if (slotOf(c.info.type.type) == Slot::Var)
        return c.var[size_t(row)].toDouble();
    return double(integer(row, col));
}

Decimal RowStore::decimal(int row, int col) const
{
    const Column &c = m_cols[size_t(col)];
    switch (c.info.type.type) {
    case FieldType::Decimal: return Decimal(c.i64[size_t(row)], c.info.type.scale);
    // A float column is converted with a scale of 6.
    case FieldType::Float: return Decimal::fromDouble(c.f64[size_t(row)], 6);
    default: break;
    }
    if (slotOf(c.info.type.type) == Slot::Text) {
        const auto d = Decimal::parse(QString::fromUtf8(utf8(row, col)));
        return d ? *d : Decimal();
    }
    return Decimal::fromInt(integer(row, col));
}

QDate RowStore::date(int row, int col) const
{
    const Column &c = m_cols[size_t(col)];
    switch (c.info.type.type) {
    case FieldType::Date: return QDate::fromJulianDay(c.i32[size_t(row)]);
    case FieldType::DateTime: return QDateTime::fromMSecsSinceEpoch(c.i64[size_t(row)]).date();
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: return parseDateText(QString::fromUtf8(utf8(row, col)));
    default: break;
    }
    // Numeric columns have no date form, so they give an invalid QDate.
    if (slotOf(c.info.type.type) == Slot::Var)
        return c.var[size_t(row)].toDate();
    return QDate();
}

QVariant RowStore::value(int row, int col) const
{
    // A null reads as an invalid QVariant. Otherwise the variant's type follows the column's field
    // type.
    if (isNull(row, col))
        return QVariant();
    const Column &c = m_cols[size_t(col)];
    switch (c.info.type.type) {
    case FieldType::Integer:
    case FieldType::SmallInt: return QVariant(int(c.i32[size_t(row)]));
    case FieldType::Boolean: return QVariant(c.i32[size_t(row)] != 0);
    case FieldType::Date: return QVariant(QDate::fromJulianDay(c.i32[size_t(row)]));
    case FieldType::LargeInt: return QVariant(qlonglong(c.i64[size_t(row)]));
    case FieldType::Decimal: return QVariant::fromValue(Decimal(c.i64[size_t(row)], c.info.type.scale));
    case FieldType::DateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(c.i64[size_t(row)]));
    case FieldType::Float: return QVariant(c.f64[size_t(row)]);
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: return QVariant(QString::fromUtf8(utf8(row, col)));
    case FieldType::Unknown:
    case FieldType::Blob: return c.var[size_t(row)];
    }
    return QVariant();
}

QString RowStore::text(int row, int col) const
{
    if (isNull(row, col))
        return QString();
    const Column &c = m_cols[size_t(col)];
    switch (c.info.type.type) {
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: return QString::fromUtf8(utf8(row, col));
    case FieldType::Decimal: return decimal(row, col).toString();
    case FieldType::Date: return date(row, col).toString(Qt::ISODate);
    case FieldType::Boolean: return c.i32[size_t(row)] ? QStringLiteral("1") : QStringLiteral("0");
    // Floats are written with 15 significant digits, so a value read back as text and parsed again
    // keeps those digits.
    case FieldType::Float: return QString::number(c.f64[size_t(row)], 'g', 15);
    default: break;
    }
    return value(row, col).toString();
}

void RowStore::setNull(int row, int col)
{
    Column &c = m_cols[size_t(col)];
    if (slotOf(c.info.type.type) == Slot::Var)
        c.var[size_t(row)] = QVariant();
    // An empty override on a row other than the last hides that row's old arena bytes from utf8.
    if (slotOf(c.info.type.type) == Slot::Text && row != m_rows - 1)
        c.edited[row] = std::string();
    setNullBit(c, row, true);
}

static FieldType typeOfVariant(const QVariant &v)
{
    // Decimal is checked first because it is a user type that the switch below cannot name. Every
    // type without a case here becomes Text.
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return FieldType::Decimal;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: break;
    }
    return FieldType::Text;
}

void RowStore::setValue(int row, int col, const QVariant &v)
{
    // Both null and invalid variants store a null.
    if (v.isNull() || !v.isValid()) {
        setNull(row, col);
        return;
    }
    Column &c = m_cols[size_t(col)];
    if (c.info.type.type == FieldType::Unknown) {
        const FieldType t = typeOfVariant(v);
        // The column takes the decimal's own scale before it is retyped, so the first value is
        // stored without rounding.
        if (t == FieldType::Decimal)
            c.info.type.scale = v.value<Decimal>().scale();
        promote(col, t);
    }
    const FieldType t = c.info.type.type;
    bool ok = true;
    switch (t) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        qint64 n = 0;
        if (v.userType() == qMetaTypeId<Decimal>())
            n = v.value<Decimal>().rescaled(0).units();
        else if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            n = s.toLongLong(&ok);
        } else if (v.typeId() == QMetaType::Double) {
            // A double is rounded to 0 decimals before it is stored, rather than truncated. Text
            // must parse as a whole integer, and any failure raises invalid_argument.
            n = qint64(roundScaled(v.toDouble(), 0));
        } else
            n = v.toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument("not an integer: " + v.toString().toStdString());
        putInt(row, col, n);
        return;
    }
    case FieldType::Boolean: {
        const bool b = variantToBool(v, &ok);
        if (!ok)
            throw std::invalid_argument("not a yes/no value: " + v.toString().toStdString());
        putInt(row, col, b ? 1 : 0);
        return;
    }
    case FieldType::Decimal: {
        const int sc = c.info.type.scale;
        Decimal d;
        if (v.userType() == qMetaTypeId<Decimal>())
            d = v.value<Decimal>().rescaled(sc);
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            d = Decimal::fromDouble(v.toDouble(), sc);
        else if (v.typeId() == QMetaType::QString) {
            // The strict parse is tried first, then the user-format parse, both at the column's
            // scale.
            auto p = Decimal::parse(v.toString(), sc);
            if (!p)
                p = Decimal::parseUser(v.toString(), sc);
            if (!p)
                throw std::invalid_argument("not a number: " + v.toString().toStdString());
            d = *p;
        } else {
            const qlonglong n = v.toLongLong(&ok);
            if (!ok)
                throw std::invalid_argument("not a number: " + v.toString().toStdString());
            d = Decimal::fromInt(n, sc);
        }
        putDecimalUnits(row, col, d.units());
        return;
    }
    case FieldType::Float: {
        double d = 0;
        if (v.userType() == qMetaTypeId<Decimal>())
            d = v.value<Decimal>().toDouble();
        else if (v.typeId() == QMetaType::QString) {
            auto p = Decimal::parse(v.toString());
            if (!p)
                p = Decimal::parseUser(v.toString());
            if (!p)
                throw std::invalid_argument("not a number: " + v.toString().toStdString());
            d = p->toDouble();
        } else
            d = v.toDouble(&ok);
        if (!ok)
            throw std::invalid_argument("not a number");
        putReal(row, col, d);
        return;
    }
    case FieldType::Date: {
        QDate d = v.typeId() == QMetaType::QString ? parseDateText(v.toString()) : v.toDate();
        if (!d.isValid()) {
            // Blank text stores a null, while any other unreadable text is an error.
            if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) {
                setNull(row, col);
                return;
            }
            throw std::invalid_argument("not a date: " + v.toString().toStdString());
        }
        putDate(row, col, qint32(d.toJulianDay()));
        return;
    }
    case FieldType::DateTime: {
        QDateTime d = v.toDateTime();
        if (!d.isValid() && v.typeId() == QMetaType::QString)
            d = QDateTime(parseDateText(v.toString()), QTime(0, 0));
        if (!d.isValid())
            throw std::invalid_argument("not a date");
        putDateTime(row, col, d.toMSecsSinceEpoch());
        return;
    }
    case FieldType::Text:
    case FieldType::FixedText:
    case FieldType::Memo: {
        QString s;
        if (v.userType() == qMetaTypeId<Decimal>())
            s = v.value<Decimal>().toString();
        else if (v.typeId() == QMetaType::QDate)
            s = v.toDate().toString(Qt::ISODate);
        else
            s = v.toString();
        const QByteArray u = s.toUtf8();
        putText(row, col, u.constData(), size_t(u.size()));
        return;
    }
    case FieldType::Unknown:
    case FieldType::Blob:
        putVariant(row, col, v);
        return;
    }
}

void RowStore::promote(int col, FieldType to)
{
    Column &c = m_cols[size_t(col)];
    if (c.info.type.type == to)
        return;
    // All values are read out as variants before the slots are cleared, because the conversion
    // needs the old type.
    std::vector<QVariant> old;
    old.reserve(size_t(m_rows));
    for (int r = 0; r < m_rows; ++r)
        old.push_back(value(r, col));
    c.i32.clear();
    c.i64.clear();
    c.f64.clear();
    c.arena.clear();
    c.offs.assign(1, 0);
    c.edited.clear();
    c.var.clear();
    c.info.type.type = to;
    // A text target is rebuilt in a single pass, with null rows given empty spans.
    if (slotOf(to) == Slot::Text) {
        for (int r = 0; r < m_rows; ++r) {
            const QVariant &o = old[size_t(r)];
            if (!o.isNull())
                c.arena += (o.userType() == qMetaTypeId<Decimal>() ? o.value<Decimal>().toString() : o.toString()).toStdString();
            c.offs.push_back(quint32(c.arena.size()));
            setNullBit(c, r, o.isNull());
        }
        return;
    }
    for (int r = 0; r < m_rows; ++r)
        growColumn(c);
    for (int r = 0; r < m_rows; ++r) {
        if (old[size_t(r)].isNull()) {
            setNullBit(c, r, true);
            continue;
        }
        // Other targets go back through setValue, which raises invalid_argument if an old value
        // does not convert. The column is no longer Unknown at this point, so promote is not
        // entered again.
        setValue(r, col, old[size_t(r)]);
    }
}

size_t RowStore::memoryBytes() const
{
    size_t n = 0;
    for (const auto &c : m_cols) {
        // Counts capacity rather than size. Each override entry adds its string's capacity plus 32
        // bytes.
        n += c.nullBits.capacity() * 8 + c.i32.capacity() * 4 + c.i64.capacity() * 8
             + c.f64.capacity() * 8 + c.arena.capacity() + c.offs.capacity() * 4
             + c.var.capacity() * sizeof(QVariant);
        for (const auto &e : c.edited)
            n += e.second.capacity() + 32;
    }
    return n;
}
