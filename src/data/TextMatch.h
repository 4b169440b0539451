#pragma once
#include "SqlText.h"

#include <QString>

// Names and codes typed by the user match whatever their case, by one rule in
// the program and on both engines alike: the letters A-Z and Č Ć Š Ž Đ stand
// for their small letters; every other character stands for itself.
namespace TextMatch {
QString fold(const QString &s);
// SQL that folds `expression` by the rule on `engine`; values it needs go into `params`.
QString foldSql(const QString &expression, Engine engine, QVariantMap &params);
// `column` equal to `value` by the rule; the value is folded here and bound.
SqlCondition equals(const QString &column, const QString &value, Engine engine);
} // namespace TextMatch
