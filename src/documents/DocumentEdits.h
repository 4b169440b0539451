#pragma once
#include "framework/DbControls.h"

#include <QLineEdit>

// An amount of the costing bound to its decimal field: what is typed is written to
// the field's two places; an empty text is 0. Text that is no such number is
// refused where it is typed (FieldFocus) and the field keeps its value.
class AmountEdit : public DbEdit {
    Q_OBJECT
public:
    explicit AmountEdit(QWidget *parent = nullptr);
    void updateRecord() override;
    Decimal value() const; // the field's value, 0 when it has none
};

// A percentage beside an amount: two places with grouping, never empty.
class PercentEdit : public NumberEdit {
    Q_OBJECT
public:
    explicit PercentEdit(QWidget *parent = nullptr) : NumberEdit(parent, 2, QStringLiteral(",0.00;-,0.00")) {}
};

// The text of a label or edit for an amount: "###,###,##0.00".
QString amountText(const Decimal &v);
