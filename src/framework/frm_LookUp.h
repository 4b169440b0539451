#pragma once
#include "DbControls.h"
#include "data/SqlText.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

class Dataset;
class TcMain;

// A foreign key entered by code or by name: the code box, the catalogue's names
// and a button (or F2) that opens the catalogue as a chooser.
class TLookupFrame : public QWidget, public DataControl {
    Q_OBJECT
public:
    enum class Kind { LookUp, Uslov, Izvestaj };
    TLookupFrame(QWidget *parent, const QString &name, Kind kind);
    Kind kind() const { return m_kind; }

    DbEdit *dbLookField;       // bound to the edited row's field (not for report filters)
    DbLookupCombo *cbLookBox;  // the catalogue's names
    QToolButton *sbLook;

    QString KeyField, NameField, TableName, CatalogClass;
    SqlCondition Condition;    // the conditional frame's extra condition
    QPointer<TcMain> CatalogForm;
    QString TypedText;
    QVariant Value;

    // The field the code box edits (LookUp and Uslov frames).
    void bind(Dataset *edited, const QString &field);
    // The catalogue's names: a dataset with KeyField and NameField.
    void setListSource(Dataset *list);
    QString code() const { return dbLookField->text().trimmed(); }
    void setCode(const QString &c); // report filters: shows a code and its name

    void Puni(const QString &code);
    void dbLookFieldExit();
    void cbLookBoxExit();
    void FrameExit();
    void sbLookClick();

    // As a data-aware control of an edit dialog: the code box's column.
    Dataset *dataSource() const override { return m_kind == Kind::Izvestaj ? nullptr : dbLookField->dataSource(); }
    QString dataField() const override { return m_kind == Kind::Izvestaj ? QString() : dbLookField->dataField(); }
    bool isEmpty() const override { return code().isEmpty(); }
    void setRequiredLook(bool yellow) override;
    // The code typed, and a name picked in the name box not left yet (Ctrl+S from it).
    void updateRecord() override;
    QWidget *inputWidget() override { return dbLookField; }
    void prepareRow(bool inserting) override;
    void defaultsApplied() override { dbLookFieldExit(); }
    void dialogClosed() override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool rowBeingEdited() const;
    Field *editedField() const;
    QVariant typedKey(const QString &code, bool *ok) const; // the code as the key column's type
    // The catalogue's row for a code; `possible` false when no row can have it.
    SqlCondition codeCondition(const QString &code, bool *possible) const;
    bool codeFitsKey(const QString &code) const;
    void refuseCode(); // the catalogue has no such code: say so, empty the field and the box
    void showName(const QVariant &key, const QString &name);
    Kind m_kind;
    bool m_inExit = false;
};

class TfrmLookUp : public TLookupFrame {
    Q_OBJECT
public:
    explicit TfrmLookUp(QWidget *parent = nullptr, const QString &name = QStringLiteral("frmLookUp"))
        : TLookupFrame(parent, name, Kind::LookUp) {}
};

class TfrmUslovLookUp : public TLookupFrame {
    Q_OBJECT
public:
    explicit TfrmUslovLookUp(QWidget *parent = nullptr, const QString &name = QStringLiteral("frmUslovLookUp"))
        : TLookupFrame(parent, name, Kind::Uslov) {}
};

class TfrmIzvestajLookUp : public TLookupFrame {
    Q_OBJECT
public:
    explicit TfrmIzvestajLookUp(QWidget *parent = nullptr, const QString &name = QStringLiteral("frmIzvestajLookUp"))
        : TLookupFrame(parent, name, Kind::Izvestaj) {}
};

void SetLookUp(TLookupFrame *frame, const QString &keyField, const QString &nameField, const QString &catalogClass,
               const QString &table);
void SetLookUp(TfrmIzvestajLookUp *frame, const QString &keyField, const QString &nameField, const QString &table);
void SetUslovLookUp(TfrmUslovLookUp *frame, const QString &keyField, const QString &nameField, const QString &catalogClass,
                    const SqlCondition &condition, const QString &table);
