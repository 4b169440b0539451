#pragma once
#include "data/SqlText.h"
#include "framework/c_Main.h"

#include <QCheckBox>
#include <QTabWidget>
#include <functional>
#include <optional>

class DataControl;
class DbError;
class DbEdit;
class Dataset;
class TfrmGrid;

// Tag flags of the controls on an edit dialog's pages.
enum DialogTag { TagKey = 2, TagFocusOnEdit = 4, TagLockedOnEdit = 16, TagFocusAlways = 32 };
void setTag(QWidget *w, int tag);
int tagOf(const QWidget *w);

// The base of every dialog that inserts or edits one row of a browse form's
// dataset. Which fields are required, which form the key and which have defaults
// comes from the database; a dialog only places its controls and sets tags.
class TcDataDialog : public TcMain {
    Q_OBJECT
public:
    explicit TcDataDialog(TfrmGrid *owner);
    ~TcDataDialog() override;

    TfrmGrid *ownerFrame() const { return m_owner; }
    Dataset *dataset() const;
    bool inserting() const;
    bool editingRow() const;

    QTabWidget *pcDialog;
    QWidget *TabSheet1;
    QFrame *Bevel1;
    QPushButton *btnOk, *btnOdustani;
    QCheckBox *cbKont;
    QAction *aSave, *aCancel, *aCut, *aCopy, *aPaste, *aSelectAll;
    QMenu *pmDataDialog;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *event) override;
    virtual void aSaveExecute();
    virtual void aCancelExecute();
    bool keepsDesignedSize() const override { return true; }

    void PrepareControls();
    // Hands what the user typed in every control over to the dataset.
    void updateRecord();
    // The control on a page bound to a column (a frame's code edit included).
    QWidget *controlForColumn(const QString &column, int *page = nullptr) const;

protected:
    // Puts a label and a control on the first page in a form layout row.
    void addRow(const QString &label, QWidget *control);
    // An edit on the first page bound to a field of the dialog's dataset, named
    // "dbedt" + the field unless a name is given (place it with addRow).
    DbEdit *boundEdit(const QString &field, const QString &objectName = QString());
    // The dialog's own set-up of the row it shows (list choices, radio buttons
    // and the like): runs for the row being edited, for a new row, and for every
    // further row of continuous entry, after the table's defaults are in.
    virtual void PrepareRow() {}
    // Writes the checked row to the database: through PostNumbered when the
    // dialog numbers its rows, so a number another desktop took meanwhile is
    // replaced instead of refused. False: the row stays unsaved and the dialog
    // open, the user having been told why.
    virtual bool postRow(Dataset &ds);

    // How the dialog numbers a new row: the next number of `column` among the
    // rows of `table` that meet `condition` (asked for when the row is saved,
    // after the dialog has filled the fields it depends on). The number is put
    // into the row's field, where the dialog shows it, and the row is posted
    // through the retry. With `keepTyped` a number the user typed stays, checked
    // like any key.
    struct Numbering {
        QString table;
        QString column;
        std::function<SqlCondition()> condition;
        bool keepTyped = false;
    };
    void setNumbering(const Numbering &numbering) { m_numbering = numbering; }
    // A column the database keeps unique besides the key: a save refused for
    // another row's equal value shows `message` and puts the focus on the
    // column's control, as the check on leaving the field does.
    void setUniqueMessage(const QString &column, const QString &message);

private:
    // A control on a page, in page order: the pages' own widgets, and the
    // data-aware controls inside plain containers on them.
    struct PageControl {
        QWidget *widget;
        DataControl *data; // null for a widget that shows no field
        int page;
    };
    QList<PageControl> pageControls() const;
    QList<PageControl> dataControls() const;
    bool isRequired(DataControl *c);
    bool checkRequired();
    bool checkLengths();
    void normalise();
    bool refuseDuplicate(const DbError &e);
    TfrmGrid *m_owner;
    class QFormLayout *m_form = nullptr;
    std::optional<Numbering> m_numbering;
    bool m_numberedRow = false; // the row being saved takes its number as it posts
    QList<QPair<QString, QString>> m_uniqueMessages;
    QHash<QPair<Dataset *, QString>, bool> m_required;
};
