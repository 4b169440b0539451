/*
 * Measures changed text fields against their column width, ignoring the blank padding of
 * fixed-width columns. The first overflow in the row being edited becomes a DbError that names the
 * field's display label and its limit.
 */
#include "FieldCheck.h"

#include "Dataset.h"
#include "DbError.h"

namespace FieldCheck {

int maxLength(const Field &f)
{
    const FieldType t = f.dataType();
    if ((t != FieldType::Text && t != FieldType::FixedText) || f.size() <= 0)
        return 0;
    return f.size();
}

bool tooLong(const Field &f)
{
    const int max = maxLength(f);
    if (max == 0 || f.isNull())
        return false;
    QString s = f.value().toString();
    // A fixed-width column pads with blanks; they are not the user's text.
    if (f.dataType() == FieldType::FixedText)
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
    // Length is counted in QString characters after trimming padding: "abc  " in a CHAR(3) column
    // trims to 3 and passes.
    return s.size() > max;
}

QString tooLongMessage(const QString &fieldName, int maxLength)
{
    return QStringLiteral("Tekst u polju \"%1\" je predugačak: polje prima najviše %2 znakova.").arg(fieldName).arg(maxLength);
}

void checkLengths(Dataset &ds)
{
    if (!ds.isEditing())
        return;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field &f = ds.field(i);
        // Only data fields the user changed are tested, so an over-long value already stored does
        // not block saving other edits. A dataset not in edit mode is skipped entirely.
        if (f.kind() == FieldKind::Data && f.isModified() && tooLong(f))
            throw DbError(DbError::ConstraintFailed, tooLongMessage(f.displayLabel(), maxLength(f)));
    }
}

} // namespace FieldCheck
