#pragma once
#include "framework/c_Main.h"

#include <QCheckBox>
#include <QTabWidget>

class Dataset;
class TfrmGrid;
class TfrmLookUp;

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

private:
    QList<QWidget *> pageControls(int page) const;
    bool requiredColumn(const QString &field);
    bool checkRequired();
    void normalise();
    TfrmGrid *m_owner;
    class QFormLayout *m_form = nullptr;
    QHash<QString, bool> m_required;
};
