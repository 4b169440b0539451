#pragma once
#include "frm_Grid.h"
#include "framework/c_Main.h"

#include <QMenuBar>
#include <QPointer>

class QGridLayout;
class QVBoxLayout;

// The base of every screen that browses a table (or a master and its details)
// and edits it row by row through its edit dialog; opened in lookup mode it is
// the catalogue chooser and hands back the key of the row it is left on.
class TcData : public TcMain {
    Q_OBJECT
public:
    explicit TcData(QWidget *parent = nullptr);
    ~TcData() override;

    TfrmGrid *frmMain;
    QWidget *fcButtonGroup1;
    QToolButton *filterButton; // fcButtonGroup1fcShapeBtn9: switches between setting and removing the filter
    QMenuBar *mmBrowse;
    QMenu *pmBrowse;
    QAction *aExit, *aFirst, *aPrior, *aNext, *aLast, *aInsert, *aDelete, *aEdit, *aPost, *aCancel, *aRefresh, *aHelp,
        *aPrint, *aFind, *aPrinterSetup, *aKal, *aPrekidStampe, *aPostaviFilter, *aSkiniFilter, *aExcelData;

    QString TablesDir;
    bool LookUpMode = false;
    // What this chooser handed back when it closed: the key of the row it was left
    // on (null for none). Its own, so a chooser opened from inside it cannot change it.
    QVariant chosenKey() const { return m_chosenKey; }

    TfrmGrid *activeGrid() const;
    void setActiveGrid(TfrmGrid *frame);
    QList<TfrmGrid *> gridFrames() const;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *event) override;

    virtual void aInsertExecute();
    virtual void aEditExecute();
    virtual void aDeleteExecute();
    virtual void aRefreshExecute();
    virtual void aExitExecute();
    virtual void aHelpExecute();
    virtual void aKalExecute();
    virtual void aPrinterSetupExecute();
    virtual void aPrekidStampeExecute();
    virtual void aPostaviFilterExecute();
    virtual void aSkiniFilterExecute();
    virtual void aExcelDataExecute();
    virtual void frmMaindbGridKeyUp(QKeyEvent *e);
    virtual void frmMaindbGridMouseUp(QMouseEvent *e);
    void LookUpOff(Dataset *ds);

    // The file a frame's column layout is kept in.
    QString layoutFile(const TfrmGrid *frame) const;
    void saveLayout(const TfrmGrid *frame) const;
    void loadLayout(TfrmGrid *frame);

protected:
    // Where a descendant puts a second grid (under frmMain); by default frmMain fills the window.
    QVBoxLayout *body;
    void resizeEvent(QResizeEvent *e) override;

private:
    void execDialog(TfrmGrid *f); // shows the frame's dialog modally
    QPointer<TcDataDialog> m_running;
    bool m_insertAgain = false;
    QAction *makeAction(const char *name, const QString &text, const QString &hint, const QKeySequence &key = {});
    QPointer<TfrmGrid> m_active;
    QString m_browseIndexFields; // as taken when this form was shown
    QVariant m_chosenKey;
};
