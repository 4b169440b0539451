#pragma once
#include <QString>

class Dataset;
class Field;

// A text longer than its column is refused by the program with a message naming
// the field, before the engine would refuse it with its own text.
namespace FieldCheck {
// The most characters the field's column holds; 0 when it is no text or unlimited.
int maxLength(const Field &f);
bool tooLong(const Field &f);
QString tooLongMessage(const QString &fieldName, int maxLength);
// Throws DbError (ConstraintFailed) for the first changed text of the row being
// saved that its column cannot hold.
void checkLengths(Dataset &ds);
} // namespace FieldCheck
