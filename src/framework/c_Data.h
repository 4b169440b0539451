#pragma once
#include "frm_Grid.h"
#include "framework/c_Main.h"

#include <QMenuBar>
#include <QPointer>

struct FieldLink;
class BackgroundWork;
class QGridLayout;
class QSplitter;
class QVBoxLayout;

// The base of every screen that browses a table (or a master and its details)
// and edits it row by row through its edit dialog; opened in lookup mode it is
// the catalogue chooser and hands back the key of the row it is left on.
//
// Master–detail. A screen hosts a detail in a second grid frame under frmMain:
//     frmMain->setDataset(dmPodaci->adsPartner);
//     frmPartneriKontakti = addDetailGrid(QStringLiteral("frmPartneriKontakti"),
//         dmPodaci->adsPartnerKontakti, {{QStringLiteral("Partner"), QStringLiteral("Sifra")}});
//     frmPartneriKontakti->setColumns(...);
//     frmPartneriKontakti->DataDialog = new TfPartneriKontaktDijalog(frmPartneriKontakti);
// The detail follows frmMain's current row (keys, mouse, locate) and reads once
// the cursor rests there, never while the grid paints; it is shown when its master
// is (FormShow opens it). Insert, edit and delete act on the grid entered last;
// while the master has no row the detail is empty and insert and edit are refused
// with a message; a new detail row starts with the master's values. After a save
// in an edit dialog only the saved row is read again (F5 reads everything); with
// DetailChangesMaster a saved or deleted detail row also reads the master's row
// again (an invoice's sums follow its items). The link ends with the screen.
class TcData : public TcMain {
    Q_OBJECT
public:
    explicit TcData(QWidget *parent = nullptr);
    ~TcData() override;

    TfrmGrid *frmMain;
    QWidget *fcButtonGroup1;
    QToolButton *filterButton; // fcButtonGroup1fcShapeBtn9: switches between setting and removing the filter
    QMenuBar *mmBrowse;
    QMenu *mOpcije; // the menu bar's "Opcije"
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

    // Master–detail (see the class comment). The links pair the detail's fields
    // with frmMain's (detail field, master field).
    enum DetailOption { DetailOnly, DetailChangesMaster };
    TfrmGrid *addDetailGrid(const QString &frameName, Dataset *detail, const QList<FieldLink> &links,
                            DetailOption option = DetailOnly);
    QSplitter *Splitter1 = nullptr; // between frmMain and the detail, once there is one
    // A screen's own button at the end of the bar, as high as both rows, bound to `action`.
    QToolButton *addBarButton(QAction *action, const QString &objectName);
    // A screen's own command in the "Opcije" menu, above "Izlaz", its key working
    // anywhere in the window (the bar's buttons are put there by addBarButton).
    void addMenuAction(QAction *action);
    // The frame whose row `frame` follows; null for a frame that follows none.
    TfrmGrid *masterFrame(const TfrmGrid *frame) const;
    // A row of `frame` was saved or deleted: its master's row is read again when
    // the detail changes it.
    virtual void rowWritten(TfrmGrid *frame);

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
    // The screen's work that waits on a server, shown in frmMain's status bar;
    // Esc stops it before it closes the window.
    BackgroundWork *backgroundWork();
    // A window closed while its work runs stops the work.
    void done(int r) override;

protected:
    // Deletes the current row of `ds`; a row another desktop changed or deleted
    // since it was read is kept, said so, and shown as it is now (false).
    bool deleteCurrent(Dataset &ds);
    // Where a descendant puts a second grid (under frmMain); by default frmMain fills the window.
    QVBoxLayout *body;
    void resizeEvent(QResizeEvent *e) override;

private:
    void execDialog(TfrmGrid *f); // shows the frame's dialog modally
    // A detail can take a new or changed row only under a master row; says so when not.
    bool detailCanModify(TfrmGrid *f);
    struct Detail {
        QPointer<TfrmGrid> frame;
        QPointer<Dataset> dataset;
        DetailOption option;
    };
    QList<Detail> m_details;
    QPointer<TcDataDialog> m_running;
    BackgroundWork *m_work = nullptr;
    QAction *m_beforeExit; // the separator above "Izlaz" in "Opcije"
    bool m_insertAgain = false;
    QAction *makeAction(const char *name, const QString &text, const QString &hint, const QKeySequence &key = {});
    QPointer<TfrmGrid> m_active;
    QString m_browseIndexFields; // as taken when this form was shown
    QVariant m_chosenKey;
};
