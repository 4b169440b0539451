#include "DocumentEdits.h"

#include "Costing.h"
#include "data/Format.h"
#include "framework/Guard.h"

#include <QApplication>
#include <QPointer>

AmountEdit::AmountEdit(QWidget *parent) : DbEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void AmountEdit::updateRecord()
{
    Field *f = field();
    if (!f || f->isReadOnly() || !link.editing())
        return;
    const Decimal typed = readAmount(text());
    if (f->isNull() || f->asDecimal().rescaled(2) != typed)
        f->setValue(QVariant::fromValue(typed));
    // What it reads as, so an unreadable text does not stay on view.
    refresh();
}

Decimal AmountEdit::value() const
{
    Field *f = field();
    return f && !f->isNull() ? f->asDecimal().rescaled(2) : Decimal::fromInt(0, 2);
}

PercentEdit::PercentEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(Decimal::fromInt(0, 2));
}

Decimal PercentEdit::value() const
{
    return readAmount(text());
}

void PercentEdit::setValue(const Decimal &v)
{
    setText(Format::number(v, QStringLiteral(",0.00;-,0.00")));
}

QString amountText(const Decimal &v)
{
    return Format::amount(v);
}

void onLeave(QWidget *area, std::function<void()> handler)
{
    auto inside = std::make_shared<bool>(false);
    QPointer<QWidget> watched(area);
    QObject::connect(qApp, &QApplication::focusChanged, area, [watched, inside, handler](QWidget *, QWidget *) {
        // Where the focus is now, not where this change sent it: a handler before
        // this one may have moved it on already (a refused code back to its box).
        QWidget *now = QApplication::focusWidget();
        if (!watched || !now)
            return;
        if (now->window() != watched->window()) {
            // Another window (a message, a catalogue, the screen under a closed
            // dialog): no leaving, and a dialog shown again starts afresh.
            *inside = false;
            return;
        }
        const bool in = now == watched || watched->isAncestorOf(now);
        const bool left = *inside && !in;
        *inside = in;
        if (left)
            guarded(watched, handler);
    });
}
