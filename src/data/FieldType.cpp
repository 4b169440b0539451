/*
 * Maps a column's declared SQL type text to the program's FieldType with a size and scale, and
 * gives type names and the text, integer and numeric groupings. typeFromDeclaration trims and
 * uppercases the text, splits it into a base name and up to two parenthesised numbers, and matches
 * the base against fixed lists of spellings. Anything it does not recognise, including an empty
 * declaration, stays Unknown with size and scale 0.
 */
#include "FieldType.h"

#include <QRegularExpression>

TypeInfo typeFromDeclaration(const QString &declared)
{
    TypeInfo t;
    const QString d = declared.trimmed().toUpper();
    if (d.isEmpty())
        return t;
    // Group 1 is the base name (letters and blanks, taken lazily so trailing blanks fall outside),
    // and groups 2 and 3 are the optional size and scale. For example "NUMERIC(18, 2)" gives
    // NUMERIC, 18 and 2.
    static const QRegularExpression re(QStringLiteral("^([A-Z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = re.match(d);
    // A declaration the pattern does not fit keeps its whole text as the base. This includes names
    // with digits such as FLOAT8 or INT4, so those spellings still match below.
    const QString base = m.hasMatch() ? m.captured(1).trimmed() : d;
    const int a = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    const int b = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : 0;
    // The lists are tried in this order. DATETIME and TIMESTAMP match by prefix, so longer forms
    // such as "TIMESTAMP WITH TIME ZONE" still give DateTime.
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("INT4"))
        t.type = FieldType::Integer;
    else if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2") || base == QLatin1String("TINYINT"))
        t.type = FieldType::SmallInt;
    else if (base == QLatin1String("BIGINT") || base == QLatin1String("INT8"))
        t.type = FieldType::LargeInt;
    else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL")) {
        // NUMERIC or DECIMAL without a precision is taken as Float. With one it is Decimal, and a
        // missing scale becomes 0: NUMERIC(10) gives size 10, scale 0.
        if (m.captured(2).isEmpty()) {
            t.type = FieldType::Float;
        } else {
            t.type = FieldType::Decimal;
            t.size = a;
            t.scale = b;
        }
    } else if (base == QLatin1String("REAL") || base == QLatin1String("DOUBLE") || base == QLatin1String("DOUBLE PRECISION")
               || base == QLatin1String("FLOAT") || base == QLatin1String("FLOAT8") || base == QLatin1String("FLOAT4"))
        t.type = FieldType::Float;
    else if (base == QLatin1String("DATE"))
        t.type = FieldType::Date;
    else if (base.startsWith(QLatin1String("DATETIME")) || base.startsWith(QLatin1String("TIMESTAMP")))
        t.type = FieldType::DateTime;
    else if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL") || base == QLatin1String("BIT"))
        t.type = FieldType::Boolean;
    else if (base == QLatin1String("CHAR") || base == QLatin1String("CHARACTER") || base == QLatin1String("BPCHAR")) {
        t.type = FieldType::FixedText;
        // A CHAR with no length counts as one character wide.
        t.size = a > 0 ? a : 1;
    } else if (base == QLatin1String("NVARCHAR") || base == QLatin1String("VARCHAR") || base == QLatin1String("NCHAR")
               || base == QLatin1String("CHARACTER VARYING") || base == QLatin1String("NATIONAL CHARACTER VARYING")) {
        t.type = FieldType::Text;
        // A VARCHAR with no length gets size 0, which FieldCheck::maxLength treats as unlimited.
        t.size = a;
    } else if (base == QLatin1String("TEXT") || base == QLatin1String("NTEXT") || base == QLatin1String("CLOB"))
        t.type = FieldType::Memo;
    else if (base == QLatin1String("BLOB") || base == QLatin1String("BYTEA"))
        t.type = FieldType::Blob;
    return t;
}

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Unknown: return QStringLiteral("Unknown");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::SmallInt: return QStringLiteral("SmallInt");
    case FieldType::LargeInt: return QStringLiteral("LargeInt");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::Decimal: return QStringLiteral("Decimal");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::FixedText: return QStringLiteral("FixedText");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an int.
    return QString();
}

bool isTextType(FieldType t)
{
    return t == FieldType::Text || t == FieldType::FixedText || t == FieldType::Memo;
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::LargeInt;
}

bool isNumericType(FieldType t)
{
    return isIntegerType(t) || t == FieldType::Float || t == FieldType::Decimal;
}
