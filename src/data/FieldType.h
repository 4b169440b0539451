#pragma once
#include <QString>

// Field types as the screens see them. Text is Unicode; AnsiText/FixedText are the
// 8-bit (CHAR) columns, which the edit dialog treats differently when empty.
enum class FieldType {
    Unknown,
    Integer,   // 32-bit
    SmallInt,
    LargeInt,
    Boolean,
    Float,
    Decimal,   // exact, with a scale (BCD in the old terms)
    Date,
    DateTime,
    Text,      // Unicode, limited length
    FixedText, // 8-bit, fixed length, padded with blanks
    Memo,      // Unicode, unlimited
    Blob
};

enum class FieldKind { Data, Calculated, Lookup };

struct TypeInfo {
    FieldType type = FieldType::Unknown;
    int size = 0;  // characters for text
    int scale = 0; // decimals for Decimal
};

// "NUMERIC(18,2)", "NVARCHAR(50)", "CHAR(10)", "DATE", ... as both engines declare them.
TypeInfo typeFromDeclaration(const QString &declared);
QString fieldTypeName(FieldType t);
bool isTextType(FieldType t);     // Text, FixedText, Memo
bool isIntegerType(FieldType t);  // Integer, SmallInt, LargeInt
bool isNumericType(FieldType t);  // integers, Float, Decimal
