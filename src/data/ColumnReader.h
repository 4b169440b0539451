#pragma once
#include "RowStore.h"

#include <QHash>

// What the two engines' statements share when they read a result: the type a
// caller declared for a column, and the conversion of each engine value into
// the column's type. Every declared type takes every kind of value, so an
// expression declared Decimal(18,2) reads the same on both engines; decimals
// are rounded half away from zero to their scale.
namespace ColumnReader {

// The caller's type for `name` (without case), when it declares one.
bool declaredType(const QHash<QString, TypeInfo> *types, const QString &name, TypeInfo *out);

void putText(RowStore &out, int row, int col, const char *s, size_t n);
void putInteger(RowStore &out, int row, int col, qint64 v);
void putReal(RowStore &out, int row, int col, double v);

// Exact text of a decimal ("-12.345", "1e-5") to units at `scale`, half away from zero.
bool parseDecimalUnits(const char *s, size_t n, int scale, qint64 *out);

} // namespace ColumnReader
