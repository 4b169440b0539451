#pragma once
#include "framework/DbControls.h"

#include <QLineEdit>
#include <functional>

// An amount of the costing bound to its decimal field: what is typed is written
// rounded to the field's two places, and an empty text or one that is no number
// is 0 (never an error: the costing goes on from it).
class AmountEdit : public DbEdit {
    Q_OBJECT
public:
    explicit AmountEdit(QWidget *parent = nullptr);
    void updateRecord() override;
    Decimal value() const; // the field's value, 0 when it has none
};

// A percentage beside an amount: two places with grouping, never empty.
class PercentEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PercentEdit(QWidget *parent = nullptr);
    Decimal value() const; // what it shows; 0 for an empty text or no number
    void setValue(const Decimal &v);
};

// Runs `handler` whenever the focus leaves `area` (a control, or a frame with
// its boxes) for another control of the same window, as a person's Tab, Enter
// or click does; another window taking the focus (a message box, a catalogue,
// the dialog closing) does not count.
void onLeave(QWidget *area, std::function<void()> handler);

// The text of a label or edit for an amount: "###,###,##0.00".
QString amountText(const Decimal &v);
