#pragma once
#include "framework/DbControls.h"

// A report's date bound: empty, or a whole valid date. Typing that is not (yet) a
// date is never a bound; leaving the edit with a date that cannot be (31.02.2024)
// or a half-typed one is refused with a message naming it, and the last value it
// held shows again. The value
// is taken as the text becomes a date or is emptied (`onChange`), or else only
// when the edit is left.
class ReportDateEdit : public NullableDateEdit {
    Q_OBJECT
public:
    explicit ReportDateEdit(QWidget *parent = nullptr, bool onChange = true);
    QDate value() const { return m_value; } // invalid when empty
    // The bound as the report procedures take it: "yyyy-mm-dd", or null.
    QVariant parameter() const;
    // Empties it without a change being reported.
    void reset();
    void restoreInput() override;

signals:
    void valueChanged(); // a new date typed or picked, or the edit emptied
    void left();         // the edit was left with a date or empty

private:
    void take();
    QDate m_value;
};
