#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>
#include <optional>

#include "FieldFocus.h"
#include "data/Dataset.h"

class QToolButton;

// What every data-aware control shares: the dataset and field it shows and
// writes, and the refresh when the dataset moves or changes.
class DbLink : public QObject {
    Q_OBJECT
public:
    DbLink(QWidget *control, std::function<void()> refresh, std::function<void()> update = {});
    void bind(Dataset *ds, const QString &field);
    Dataset *dataSource() const { return m_ds; }
    QString dataField() const { return m_field; }
    Field *field() const; // null while the dataset is closed or lacks the field
    bool editing() const; // the dataset is inserting or editing
    // Puts the dataset into edit mode when the user starts typing in browse mode.
    bool ensureEditing();
    void refreshNow()
    {
        if (m_refresh)
            m_refresh();
    }

private:
    QPointer<Dataset> m_ds;
    QString m_field;
    QWidget *m_control;
    std::function<void()> m_refresh;
    std::function<void()> m_update;
    QList<QMetaObject::Connection> m_conns;
};

// What the edit dialog asks of every data-aware control, whatever its kind: the
// column and dataset it is bound to, whether the column is required and the
// control empty, how it looks when required, the longest text it takes, and what
// it does when a row is prepared, saved or left. The dialog asks only this.
class DataControl {
public:
    virtual ~DataControl() = default;
    virtual Dataset *dataSource() const = 0;
    virtual QString dataField() const = 0;
    // The bound column of the current row; null while the dataset is closed or lacks it.
    Field *field() const;
    bool isBound() const { return dataSource() && !dataField().isEmpty(); }
    // The column must be given a value (asked of the control's own dataset).
    bool isRequired() const;
    // The longest text the column holds; 0 when it is no text or unlimited.
    int maxTextLength() const;
    // The table whose defaults fill the column on a new row (empty: none).
    QString defaultsTable() const;

    virtual bool isEmpty() const = 0;
    virtual void setRequiredLook(bool required) = 0;
    // Hands what the user entered over to the row.
    virtual void updateRecord() = 0;
    // Where the focus goes when the dialog sends the user to this control.
    virtual QWidget *inputWidget() = 0;
    // A row is about to be shown: inserting a new one or editing the current one.
    virtual void prepareRow(bool inserting) { (void)inserting; }
    // The table's defaults were written into the new row.
    virtual void defaultsApplied() {}
    // The dialog closes.
    virtual void dialogClosed() {}

    static DataControl *of(QObject *o) { return dynamic_cast<DataControl *>(o); }
};

// The field a data-aware control shows and writes; each control derives from its
// widget and from this.
class DbBound : public DataControl {
public:
    DbBound(QWidget *control, std::function<void()> refresh, std::function<void()> update = {})
        : link(control, std::move(refresh), std::move(update))
    {
    }
    void bind(Dataset *ds, const QString &f)
    {
        link.bind(ds, f);
        link.refreshNow();
    }
    Dataset *dataSource() const override { return link.dataSource(); }
    QString dataField() const override { return link.dataField(); }

    DbLink link;
};

// A line edit bound to one field. Writes when left and before the row is posted;
// takes no more characters than a text column holds. Reached by Tab or Enter,
// its whole text is selected, so typing replaces it. A number or date column
// takes only what reads as one and fits it: anything else typed is refused where
// it is left (FieldFocus) and never reaches the row.
class DbEdit : public QLineEdit, public DbBound, public CheckedInput {
    Q_OBJECT
public:
    explicit DbEdit(QWidget *parent = nullptr);
    void updateRecord() override; // the typed text to the field
    void refresh();               // the field to the text
    void setRequiredLook(bool yellow) override;
    bool isEmpty() const override { return text().isEmpty(); }
    QWidget *inputWidget() override { return this; }
    QString inputProblem(const QString &caption) const override;
    void restoreInput() override { refresh(); }
    QWidget *typingWidget() override { return this; }
    // Off for an edit whose owner judges the text itself (a lookup frame's code).
    void setChecksInput(bool on) { m_checksInput = on; }
    // Letters typed come out in capitals, as a code of the catalogue is spelled.
    void setUpperCase();

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    bool typedByUser() const { return m_dirty; }

private:
    QString editText(const Field &f) const;
    bool m_dirty = false;
    bool m_loading = false;
    bool m_checksInput = true;
};

// What a number column takes: its places and the digits before them.
struct NumberRule {
    int decimals = -1;      // -1: any
    int integerDigits = -1; // -1: any that fit
};
std::optional<NumberRule> numberRuleOf(const Field &f);

// A number that is no column (a percentage beside an amount, a payment term):
// what is typed reads exactly, with ',' or '.' as the decimal separator, and is
// refused when left unless it is a number of at most `decimals` places. It shows
// its value with `pattern`, whose grouping is never read back: until the user
// types, value() is the value set, not the text.
class NumberEdit : public QLineEdit, public CheckedInput {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr, int decimals = 2, const QString &pattern = QStringLiteral(",0.00;-,0.00"));
    Decimal value() const; // what it holds: the typed number, else the value set (0 when empty)
    void setValue(const Decimal &v);
    // The typed number becomes the value, shown with the pattern; false when it cannot.
    bool takeTyped();
    QString inputProblem(const QString &caption) const override;
    void restoreInput() override { setValue(m_value); }
    QWidget *typingWidget() override { return this; }

private:
    int m_decimals;
    QString m_pattern;
    Decimal m_value;
};

class DbMemo : public QPlainTextEdit, public DbBound {
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);
    void updateRecord() override;
    void refresh();
    void setRequiredLook(bool yellow) override;
    QString text() const { return toPlainText(); }
    bool isEmpty() const override { return toPlainText().isEmpty(); }
    QWidget *inputWidget() override { return this; }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void keepWithinLength();
    bool m_dirty = false;
    bool m_loading = false;
};

// Yes/no bound to a field; an empty value shows as the undetermined (grey) state.
class DbCheckBox : public QCheckBox, public DbBound {
    Q_OBJECT
public:
    explicit DbCheckBox(const QString &text = QString(), QWidget *parent = nullptr);
    explicit DbCheckBox(QWidget *parent) : DbCheckBox(QString(), parent) {}
    void refresh();
    bool isUndetermined() const { return checkState() == Qt::PartiallyChecked; }
    bool isEmpty() const override { return isUndetermined(); }
    // Required: the caption in bold italic.
    void setRequiredLook(bool required) override;
    void updateRecord() override {} // written as it is clicked
    QWidget *inputWidget() override { return this; }

private:
    bool m_loading = false;
};

// A drop-down of a catalogue's names whose selected item carries the row's key.
// Bound to a field, the chosen key is written into it; a lookup frame's name box
// is not bound (the frame writes the key).
class DbLookupCombo : public QComboBox, public DbBound {
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget *parent = nullptr);
    // The list: a dataset, its key field and the field shown.
    void setListSource(Dataset *ds, const QString &keyField, const QString &listField);
    Dataset *listSource() const { return m_list; }
    QString keyField() const { return m_keyField; }
    QString listField() const { return m_listField; }
    void reloadList();          // from the list dataset, opening it when closed
    QVariant keyValue() const;  // null when no item is selected
    void setKeyValue(const QVariant &key);
    void clearSelection();

    void refresh();
    bool isEmpty() const override { return keyValue().isNull(); }
    void setRequiredLook(bool yellow) override;
    void updateRecord() override;
    QWidget *inputWidget() override { return this; }
    void prepareRow(bool inserting) override;
    void dialogClosed() override;

private:
    QPointer<Dataset> m_list;
    QString m_keyField, m_listField;
    bool m_dirty = false;
    bool m_loading = false;
};

// A date field that can be empty: dd.MM.yyyy typed, or picked from a calendar.
// An impossible or half-typed date is refused where it is left (FieldFocus).
class NullableDateEdit : public QWidget, public CheckedInput {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget *parent = nullptr);
    QDate date() const; // invalid when empty or not a date
    void setDate(const QDate &d);
    void clear() { setDate(QDate()); }
    bool isEmpty() const;
    QLineEdit *lineEdit() const { return m_edit; }
    QString inputProblem(const QString &caption) const override;
    void restoreInput() override { setDate(m_accepted); }
    QWidget *typingWidget() override { return m_edit; }

signals:
    void dateChanged(const QDate &d);
    void editingFinished();

protected:
    QDate m_accepted; // the last date set or taken

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};

class DbDateEdit : public NullableDateEdit, public DbBound {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    void updateRecord() override;
    void refresh();
    bool isEmpty() const override { return NullableDateEdit::isEmpty(); }
    void setRequiredLook(bool yellow) override;
    QWidget *inputWidget() override { return lineEdit(); }
    void restoreInput() override { refresh(); }

private:
    bool m_loading = false;
};

// Yellow marks a value the database requires.
void setRequiredBackground(QWidget *w, bool yellow);
