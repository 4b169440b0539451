/*
 * Widgets bound to one field of a Dataset through a DbLink. The link refreshes the widget when the
 * dataset's current row, state or data change, or when that field changes, and before a post it
 * asks the widget to write its pending value. The text, memo and combo widgets keep a dirty flag
 * set by the user's edits. All bound widgets keep a loading flag that stops their own writes from
 * echoing back as refreshes. Typed numbers and dates are parsed and checked through TypedInput, so
 * text that cannot be read is never stored. An unbound nullable date edit and a number edit share
 * the same parsing.
 */
#include "DbControls.h"

#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/FieldCheck.h"
#include "data/Format.h"
#include "data/Routines.h"
#include "data/TypedInput.h"
#include "Guard.h"

#include <QCalendarWidget>
#include <QTextCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QValidator>
#include <QWidgetAction>
#include <algorithm>

// Marks a field as required by painting its base colour yellow, or restores the style's standard
// base colour. The requiredLook property records which look is on.
void setRequiredBackground(QWidget *w, bool yellow)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, yellow ? QColor(Qt::yellow) : w->style()->standardPalette().color(QPalette::Base));
    w->setPalette(p);
    w->setProperty("requiredLook", yellow);
}

// ---------------------------------------------------------------- DataControl

Field *DataControl::field() const
{
    Dataset *ds = dataSource();
    const QString name = dataField();
    // A closed dataset or an empty field name gives no field, and callers then treat the control
    // as having nothing to show or write.
    if (!ds || !ds->isActive() || name.isEmpty())
        return nullptr;
    return ds->findField(name);
}

bool DataControl::isRequired() const
{
    Dataset *ds = dataSource();
    return isBound() && ds->isActive() && IsRequiredColumn(*ds, dataField());
}

int DataControl::maxTextLength() const
{
    const Field *f = field();
    // 0 means no known length; DbEdit maps it to the line edit's own maximum.
    return f ? FieldCheck::maxLength(*f) : 0;
}

QString DataControl::defaultsTable() const
{
    const Field *f = field();
    return f ? f->baseTable() : QString();
}

// ---------------------------------------------------------------- DbLink

DbLink::DbLink(QWidget *control, std::function<void()> refresh, std::function<void()> update)
    : QObject(control), m_control(control), m_refresh(std::move(refresh)), m_update(std::move(update))
{
}

void DbLink::bind(Dataset *ds, const QString &field)
{
    // Rebinding drops the old dataset's connections, so one control never follows two datasets.
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_ds = ds;
    m_field = field;
    if (!ds)
        return;
    auto refresh = [this] {
        if (m_refresh)
            m_refresh();
    };
    m_conns << connect(ds, &Dataset::currentChanged, this, refresh);
    m_conns << connect(ds, &Dataset::stateChanged, this, refresh);
    m_conns << connect(ds, &Dataset::dataReset, this, refresh);
    // A column below 0 is taken as a change to every field; otherwise only a change to this
    // control's own field refreshes it.
    m_conns << connect(ds, &Dataset::fieldChanged, this, [this](int col) {
        Field *f = this->field();
        if (f && (col < 0 || f->index() == col) && m_refresh)
            m_refresh();
    });
    // Only controls given an update callback write back before a post; DbCheckBox passes none and
    // writes when clicked.
    if (m_update)
        m_conns << connect(ds, &Dataset::beforePost, this, [this] { m_update(); });
}

Field *DbLink::field() const
{
    if (!m_ds || !m_ds->isActive() || m_field.isEmpty())
        return nullptr;
    return m_ds->findField(m_field);
}

bool DbLink::editing() const
{
    return m_ds && m_ds->isEditing();
}

bool DbLink::ensureEditing()
{
    if (!m_ds || !m_ds->isActive())
        return false;
    // Editing is read again after edit(), so a dataset that could not start editing reports false
    // and the caller writes nothing.
    if (!m_ds->isEditing())
        m_ds->edit();
    return m_ds->isEditing();
}

// ---------------------------------------------------------------- DbEdit

DbEdit::DbEdit(QWidget *parent)
    : QLineEdit(parent), DbBound(this, [this] { refresh(); }, [this] { updateRecord(); })
{
    // Only the user's typing marks the edit dirty, because the setText calls in refresh do not
    // emit textEdited.
    connect(this, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
}

QString DbEdit::editText(const Field &f) const
{
    QString t = f.asString();
    // A fixed-width column's padding is no text of the user's, and would leave no
    // room to type within the column's length.
    if (f.dataType() == FieldType::FixedText)
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
    return t;
}

void DbEdit::refresh()
{
    // The loading flag stops a refresh caused by this control's own setValue, which comes back
    // through the link's fieldChanged.
    if (m_loading)
        return;
    m_loading = true;
    Field *f = field();
    const int max = maxTextLength();
    // A field without a known length gets the line edit's usual maximum of 32767.
    setMaxLength(max > 0 ? max : 32767);
    // No field shows empty text; while editing, the plain value to change is shown; while
    // browsing, the formatted display text is shown.
    if (!f)
        setText(QString());
    else if (link.editing())
        setText(editText(*f));
    else
        setText(f->displayText());
    // What refresh shows is the field's value, so nothing is pending to write.
    m_dirty = false;
    m_loading = false;
}

// Maps a field type to how many decimals and integer digits typed input may have. For example, a
// Decimal of scale 2 allows 2 decimals and 16 integer digits, 18 digits in all. Float is given -1
// decimals and 15 digits, and non-numeric types give no rule.
std::optional<NumberRule> numberRuleOf(const Field &f)
{
    switch (f.dataType()) {
    case FieldType::Decimal: return NumberRule{f.scale(), 18 - f.scale()};
    case FieldType::Float: return NumberRule{-1, 15};
    case FieldType::Integer: return NumberRule{0, 9};
    case FieldType::SmallInt: return NumberRule{0, 4};
    case FieldType::LargeInt: return NumberRule{0, 18};
    default: return std::nullopt;
    }
}

QString DbEdit::inputProblem(const QString &caption) const
{
    const Field *f = field();
    // Only text the user changed, in a writable field, is checked; a control with its checks
    // turned off never reports a problem.
    if (!m_dirty || !m_checksInput || !f || f->isReadOnly())
        return QString();
    const QString t = text();
    if (const auto rule = numberRuleOf(*f))
        return TypedInput::numberProblem(TypedInput::readNumber(t, rule->decimals, rule->integerDigits), t, caption, rule->decimals);
    // An empty date is allowed and stores null; only non-empty text that does not read as a date
    // is a problem.
    if ((f->dataType() == FieldType::Date || f->dataType() == FieldType::DateTime) && !t.trimmed().isEmpty()
        && !TypedInput::readDate(t).isValid())
        return TypedInput::dateProblem(t, caption);
    return QString();
}

void DbEdit::updateRecord()
{
    // Reached from focus out and before a post; without user edits there is nothing to write.
    if (!m_dirty)
        return;
    Field *f = field();
    if (!f || f->isReadOnly())
        return;
    // What cannot be taken never reaches the row; leaving the field or saving says why.
    if (!inputProblem(QString()).isEmpty())
        return;
    if (!link.ensureEditing())
        return;
    m_loading = true;
    // This guard clears m_loading whenever the function leaves, including by an exception from
    // setValue, so later refreshes are not blocked.
    struct Done {
        bool &b;
        ~Done() { b = false; }
    } done{m_loading};
    const QString t = text();
    QVariant v;
    // Blank text in a non-text field stores null; a text field keeps the empty string.
    if (t.trimmed().isEmpty() && !isTextType(f->dataType())) {
        v = QVariant();
    } else if (const auto rule = numberRuleOf(*f)) {
        // The check above has already passed, so this read succeeds. A Decimal field takes the
        // value at its own scale (e.g. 3.5 typed into a scale-2 field is stored as 3.50), and
        // integer types take the units at scale 0.
        const Decimal d = TypedInput::readNumber(t, rule->decimals, rule->integerDigits).value;
        if (f->dataType() == FieldType::Decimal)
            v = QVariant::fromValue(d.rescaled(f->scale()));
        else if (f->dataType() == FieldType::Float)
            v = d.toDouble();
        else
            v = d.rescaled(0).units();
    } else if (f->dataType() == FieldType::Date || f->dataType() == FieldType::DateTime) {
        v = TypedInput::readDate(t);
    } else {
        v = t;
    }
    f->setValue(v);
    m_dirty = false;
}

namespace {
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases the input as it is typed and accepts any text.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

void DbEdit::setUpperCase()
{
    setValidator(new UpperCase(this));
}

void DbEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Dirty text is left alone, so the user's unfinished typing is not replaced on coming back.
    if (!m_dirty && link.editing()) {
        // Edit the plain value, not its display form.
        if (Field *f = field()) {
            m_loading = true;
            setText(editText(*f));
            m_loading = false;
        }
    }
    // Reached from the keyboard, the whole value is selected so typing replaces it
    // (the new text above dropped the selection the line edit made); a click
    // places the cursor where it lands.
    const auto reason = e->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        selectAll();
}

void DbEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // An exception must not leave through Qt's event handling: it is shown here.
    guarded(this, [this] { updateRecord(); });
}

void DbEdit::setRequiredLook(bool yellow)
{
    setRequiredBackground(this, yellow);
}

// ---------------------------------------------------------------- DbMemo

DbMemo::DbMemo(QWidget *parent)
    : QPlainTextEdit(parent), DbBound(this, [this] { refresh(); }, [this] { updateRecord(); })
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_dirty = true;
        // Length is checked on every change, so an overflowing paste is cut back at once.
        keepWithinLength();
    });
}

void DbMemo::keepWithinLength()
{
    const int max = maxTextLength();
    const int excess = max > 0 ? int(toPlainText().size()) - max : 0;
    if (excess <= 0)
        return;
    // What was just typed or pasted, before the cursor, is what does not fit.
    m_loading = true;
    QTextCursor c = textCursor();
    const int end = c.position();
    // Removes the excess characters that end at the cursor. For example, with max 10, 13
    // characters and the cursor at 8, positions 5 to 8 go.
    c.setPosition(std::max(0, end - excess));
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // When the cursor was too near the start to remove all of the excess, the rest is cut from the
    // end. For example, with max 10, 14 characters and the cursor at 2, two characters go before
    // the cursor and then positions 10 to 12 go.
    if (toPlainText().size() > max) {
        c.movePosition(QTextCursor::End);
        c.setPosition(max, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    setTextCursor(c);
    m_loading = false;
}

void DbMemo::refresh()
{
    if (m_loading)
        return;
    m_loading = true;
    Field *f = field();
    // The memo shows the raw string whether or not the dataset is editing.
    setPlainText(f ? f->asString() : QString());
    m_dirty = false;
    m_loading = false;
}

void DbMemo::updateRecord()
{
    if (!m_dirty)
        return;
    Field *f = field();
    if (!f || !link.ensureEditing())
        return;
    m_loading = true;
    f->setValue(toPlainText());
    m_loading = false;
    m_dirty = false;
}

void DbMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    guarded(this, [this] { updateRecord(); });
}

void DbMemo::setRequiredLook(bool yellow)
{
    setRequiredBackground(this, yellow);
}

// ---------------------------------------------------------------- DbCheckBox

void DbCheckBox::setRequiredLook(bool required)
{
    QFont f = font();
    f.setBold(required);
    f.setItalic(required);
    setFont(f);
}

DbCheckBox::DbCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent), DbBound(this, [this] { refresh(); })
{
    // setCheckState in refresh does not emit clicked, so only a user's click writes the field.
    connect(this, &QCheckBox::clicked, this, [this] {
        if (m_loading)
            return;
        Field *f = field();
        if (!f || !link.ensureEditing())
            return;
        // The click has already moved the state; tristate is then switched off, so a stored value
        // is only ever true or false.
        setTristate(false);
        m_loading = true;
        f->setValue(checkState() == Qt::Checked);
        m_loading = false;
    });
}

void DbCheckBox::refresh()
{
    if (m_loading)
        return;
    m_loading = true;
    Field *f = field();
    // A null field, or no field at all, shows the partly checked state, so it is not taken for
    // false.
    if (!f || f->isNull()) {
        setTristate(true);
        setCheckState(Qt::PartiallyChecked);
    } else {
        setTristate(false);
        setCheckState(f->asBoolean() ? Qt::Checked : Qt::Unchecked);
    }
    m_loading = false;
}

// ---------------------------------------------------------------- DbLookupCombo

DbLookupCombo::DbLookupCombo(QWidget *parent)
    : QComboBox(parent), DbBound(this, [this] { refresh(); }, [this] { updateRecord(); })
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Picking an item writes at once; typed text only marks the combo dirty and is written by the
    // link before a post.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        if (m_loading || !isBound())
            return;
        m_dirty = true;
        guarded(this, [this] { updateRecord(); });
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading && isBound())
            m_dirty = true;
    });
}

void DbLookupCombo::refresh()
{
    // A name box of a frame follows its frame, not a field.
    if (m_loading || !isBound())
        return;
    m_loading = true;
    const Field *f = field();
    // Selects the item whose key matches the field's value; a null or unknown key clears the box.
    setKeyValue(f ? f->value() : QVariant());
    m_dirty = false;
    m_loading = false;
}

void DbLookupCombo::updateRecord()
{
    if (!m_dirty)
        return;
    Field *f = field();
    if (!f || !link.ensureEditing())
        return;
    m_loading = true;
    f->setValue(keyValue());
    m_loading = false;
    m_dirty = false;
}

void DbLookupCombo::setRequiredLook(bool yellow)
{
    setRequiredBackground(this, yellow);
}

void DbLookupCombo::prepareRow(bool)
{
    // The items are rebuilt before refresh, so setKeyValue searches the current list.
    if (m_list)
        reloadList();
    refresh();
}

void DbLookupCombo::dialogClosed()
{
    if (m_list)
        m_list->close();
}

void DbLookupCombo::setListSource(Dataset *ds, const QString &keyField, const QString &listField)
{
    m_list = ds;
    m_keyField = keyField;
    m_listField = listField;
}

void DbLookupCombo::reloadList()
{
    // The current key and the typed text are kept across the rebuild. Signals are blocked so that
    // clearing and filling the items neither marks the combo dirty nor activates anything.
    const QVariant keep = keyValue();
    const QString typed = currentText();
    blockSignals(true);
    clear();
    if (m_list) {
        // A closed list dataset is opened on first use.
        if (!m_list->isActive())
            m_list->open();
        const Field *k = m_list->findField(m_keyField);
        const Field *n = m_list->findField(m_listField);
        if (k && n) {
            const int kc = k->index(), nc = n->index();
            for (int i = 0; i < m_list->recordCount(); ++i)
                addItem(m_list->displayTextAt(i, nc).trimmed(), m_list->valueAt(i, kc));
        }
    }
    setCurrentIndex(-1);
    // A kept key is selected again among the new items; with no key, the typed text is put back.
    if (!keep.isNull())
        setKeyValue(keep);
    else
        setEditText(typed);
    blockSignals(false);
}

QVariant DbLookupCombo::keyValue() const
{
    const int i = currentIndex();
    // Text edited away from the selected item's text gives no key, so updateRecord stores null
    // rather than the old item's key.
    if (i < 0 || itemText(i) != currentText())
        return QVariant();
    return itemData(i);
}

void DbLookupCombo::setKeyValue(const QVariant &key)
{
    if (key.isNull()) {
        clearSelection();
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const QVariant d = itemData(i);
        // Keys also match by trimmed text, so a key padded with trailing spaces still finds its
        // item.
        if (d == key || d.toString().trimmed() == key.toString().trimmed()) {
            setCurrentIndex(i);
            setEditText(itemText(i));
            return;
        }
    }
    clearSelection();
}

void DbLookupCombo::clearSelection()
{
    setCurrentIndex(-1);
    setEditText(QString());
}

// ---------------------------------------------------------------- dates

NullableDateEdit::NullableDateEdit(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("dd.mm.gggg"));
    m_edit->setMaxLength(10);
    // A whole date stays readable however the dialog sizes the edit.
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("▾"));
    m_button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(m_edit, 1);
    h->addWidget(m_button);
    setFocusProxy(m_edit);
    // On leaving, a readable date is rewritten in the standard format and accepted, and empty text
    // accepts no date. Unreadable text stays as typed, and the last accepted date is unchanged.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        const QDate d = date();
        if (d.isValid()) {
            m_edit->setText(Format::date(d));
            m_accepted = d;
        } else if (isEmpty()) {
            m_accepted = QDate();
        }
        emit editingFinished();
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { emit dateChanged(date()); });
    // The calendar menu is built on each press and deleted after exec returns; either activating a
    // day or a single click takes the date and finishes editing.
    connect(m_button, &QToolButton::clicked, this, [this] {
        auto *menu = new QMenu(this);
        auto *cal = new QCalendarWidget(menu);
        cal->setFirstDayOfWeek(Qt::Monday);
        if (date().isValid())
            cal->setSelectedDate(date());
        auto *act = new QWidgetAction(menu);
        act->setDefaultWidget(cal);
        menu->addAction(act);
        connect(cal, &QCalendarWidget::activated, menu, [this, menu](const QDate &d) {
            setDate(d);
            emit editingFinished();
            menu->close();
        });
        connect(cal, &QCalendarWidget::clicked, menu, [this, menu](const QDate &d) {
            setDate(d);
            emit editingFinished();
            menu->close();
        });
        menu->exec(m_button->mapToGlobal(QPoint(0, m_button->height())));
        menu->deleteLater();
    });
}

QDate NullableDateEdit::date() const
{
    return TypedInput::readDate(m_edit->text());
}

QString NullableDateEdit::inputProblem(const QString &caption) const
{
    // Empty is allowed; only non-empty text that reads as no date is a problem.
    if (isEmpty() || date().isValid())
        return QString();
    return TypedInput::dateProblem(m_edit->text(), caption);
}

bool NullableDateEdit::isEmpty() const
{
    return m_edit->text().trimmed().isEmpty();
}

void NullableDateEdit::setDate(const QDate &d)
{
    m_accepted = d;
    m_edit->setText(d.isValid() ? Format::date(d) : QString());
    emit dateChanged(d);
}

DbDateEdit::DbDateEdit(QWidget *parent) : NullableDateEdit(parent), DbBound(this, [this] { refresh(); }, [this] { updateRecord(); })
{
    // A finished edit writes to the field at once, unless it came from refresh.
    connect(this, &NullableDateEdit::editingFinished, this, [this] {
        if (!m_loading)
            updateRecord();
    });
}

void DbDateEdit::setRequiredLook(bool yellow)
{
    // The yellow goes on the inner line edit, and the property is set on the whole control as
    // well.
    setRequiredBackground(lineEdit(), yellow);
    setProperty("requiredLook", yellow);
}

void DbDateEdit::refresh()
{
    if (m_loading)
        return;
    m_loading = true;
    Field *f = field();
    // A null field, or no field, shows empty text.
    setDate(f && !f->isNull() ? f->asDate() : QDate());
    m_loading = false;
}

void DbDateEdit::updateRecord()
{
    Field *f = field();
    // Writes only while the dataset is already editing; unlike the other controls, this one does
    // not start editing itself.
    if (!f || !link.editing())
        return;
    const QDate d = date();
    // Refused where it is left (FieldFocus); never written.
    if (!isEmpty() && !d.isValid())
        return;
    // An unchanged value is not written, so leaving without a change does not raise a field
    // change.
    if ((d.isValid() ? QVariant(d) : QVariant()) == f->value())
        return;
    m_loading = true;
    f->setValue(d.isValid() ? QVariant(d) : QVariant());
    m_loading = false;
}

// ---------------------------------------------------------------- NumberEdit

NumberEdit::NumberEdit(QWidget *parent, int decimals, const QString &pattern)
    : QLineEdit(parent), m_decimals(decimals), m_pattern(pattern), m_value(Decimal::fromInt(0, decimals < 0 ? 0 : decimals))
{
    // A negative decimals count is kept for parsing, while the initial zero is built with no
    // decimals.
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(m_value);
}

Decimal NumberEdit::value() const
{
    // Unmodified text returns the stored value rather than re-reading the formatted text.
    if (!isModified())
        return m_value;
    const auto n = TypedInput::readNumber(text(), m_decimals);
    // Empty text counts as zero, and unreadable text falls back to the last stored value.
    if (n.status == TypedInput::Number::Status::Empty)
        return Decimal::fromInt(0, m_decimals < 0 ? 0 : m_decimals);
    return n.ok() ? n.value : m_value;
}

void NumberEdit::setValue(const Decimal &v)
{
    m_value = v;
    setText(Format::number(v, m_pattern));
}

bool NumberEdit::takeTyped()
{
    if (!isModified())
        return true;
    // Unreadable text is refused and stays for the user to correct; the caption only feeds the
    // message, which is discarded here.
    if (!inputProblem(QStringLiteral("-")).isEmpty())
        return false;
    // setText in setValue clears the line edit's modified flag, so value() afterwards returns the
    // stored value.
    setValue(value());
    return true;
}

QString NumberEdit::inputProblem(const QString &caption) const
{
    if (!isModified())
        return QString();
    const QString t = text();
    return TypedInput::numberProblem(TypedInput::readNumber(t, m_decimals), t, caption, m_decimals);
}
