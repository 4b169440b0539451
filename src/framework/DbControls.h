#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>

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

// The field a data-aware control shows and writes; each control derives from its
// widget and from this.
class DbBound {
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
    Dataset *dataSource() const { return link.dataSource(); }
    QString dataField() const { return link.dataField(); }
    Field *field() const { return link.field(); }

    DbLink link;
};

// A line edit bound to one field. Writes when left and before the row is posted.
class DbEdit : public QLineEdit, public DbBound {
    Q_OBJECT
public:
    explicit DbEdit(QWidget *parent = nullptr);
    void updateRecord(); // the typed text to the field
    void refresh();      // the field to the text
    void setRequiredLook(bool yellow);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    bool m_dirty = false;
    bool m_loading = false;
};

class DbMemo : public QPlainTextEdit, public DbBound {
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);
    void updateRecord();
    void refresh();
    void setRequiredLook(bool yellow);
    QString text() const { return toPlainText(); }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool m_dirty = false;
    bool m_loading = false;
};

// Yes/no bound to a field; an empty value shows as the undetermined (grey) state.
class DbCheckBox : public QCheckBox, public DbBound {
    Q_OBJECT
public:
    explicit DbCheckBox(const QString &text = QString(), QWidget *parent = nullptr);
    void refresh();
    bool isUndetermined() const { return checkState() == Qt::PartiallyChecked; }

private:
    bool m_loading = false;
};

// A drop-down of a catalogue's names whose selected item carries the row's key.
class DbLookupCombo : public QComboBox {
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

private:
    QPointer<Dataset> m_list;
    QString m_keyField, m_listField;
};

// A date field that can be empty: dd.MM.yyyy typed, or picked from a calendar.
class NullableDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget *parent = nullptr);
    QDate date() const; // invalid when empty or not a date
    void setDate(const QDate &d);
    void clear() { setDate(QDate()); }
    bool isEmpty() const;
    QLineEdit *lineEdit() const { return m_edit; }

signals:
    void dateChanged(const QDate &d);
    void editingFinished();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};

class DbDateEdit : public NullableDateEdit, public DbBound {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    void updateRecord();
    void refresh();

private:
    bool m_loading = false;
};

// Yellow marks a value the database requires.
void setRequiredBackground(QWidget *w, bool yellow);
