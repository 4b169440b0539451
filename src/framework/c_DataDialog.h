#pragma once
#include "framework/c_Main.h"

#include <QCheckBox>
#include <QTabWidget>

class DataControl;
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
    // Writes the checked row to the database; a dialog that numbers its rows
    // posts through PostNumbered, so a number another desktop took meanwhile is
    // replaced instead of refused.
    virtual void postRow(Dataset &ds);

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
    TfrmGrid *m_owner;
    class QFormLayout *m_form = nullptr;
    QHash<QPair<Dataset *, QString>, bool> m_required;
};
