/*
 * Writes amounts typed into a costing edit back to their decimal field at two places, and reads
 * the field back as 0.00 when it is NULL. amountText formats an amount through Format::amount.
 */
#include "DocumentEdits.h"

#include "data/Format.h"
#include "data/TypedInput.h"

AmountEdit::AmountEdit(QWidget *parent) : DbEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void AmountEdit::updateRecord()
{
    Field *f = field();
    // Nothing is written unless the user typed into an editable bound field during editing and the
    // text has no input problem.
    if (!typedByUser() || !f || f->isReadOnly() || !link.editing() || !inputProblem(QString()).isEmpty())
        return;
    const TypedInput::Number n = TypedInput::readNumber(text(), 2);
    // Text that does not read as a number, empty text among it, is written as 0.00.
    const Decimal typed = n.ok() ? n.value.rescaled(2) : Decimal::fromInt(0, 2);
    // The field is set only when its value differs at two places, so re-leaving an unchanged edit
    // does not modify the record.
    if (f->isNull() || f->asDecimal().rescaled(2) != typed)
        f->setValue(QVariant::fromValue(typed));
    // As the field now holds it.
    refresh();
}

Decimal AmountEdit::value() const
{
    Field *f = field();
    return f && !f->isNull() ? f->asDecimal().rescaled(2) : Decimal::fromInt(0, 2);
}

QString amountText(const Decimal &v)
{
    return Format::amount(v);
}
