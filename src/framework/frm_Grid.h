#pragma once
#include "DatasetModel.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

class Dataset;
class TcData;
class TcDataDialog;

// The grid of a browse form. Shift-state and title clicks arrive here from the view.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
signals:
    void entered();
    void keyReleased(QKeyEvent *e);
    void mouseReleased(QMouseEvent *e);
    void shiftStateSeen(bool shift);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// One dataset as a read-only grid with a record counter, sorting by title clicks,
// incremental search, a column filter and export. Every browse form embeds one
// (frmMain); master-detail forms a second one.
class TfrmGrid : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGrid(QWidget *parent = nullptr, const QString &name = QStringLiteral("frmMain"));
    ~TfrmGrid() override;

    void setDataset(Dataset *ds);
    Dataset *dataset() const;
    void setColumns(const QList<GridColumn> &columns);
    DatasetModel *model() const { return m_model; }
    TcData *owner() const;

    QWidget *Panel1;
    QLabel *TntLabel1;
    QLineEdit *edPretraga;
    QCheckBox *cbPretPoDeluReci;
    QToolButton *Button1;
    TDBGrid *dbGrid;
    QStatusBar *sbGrid;
    QList<QLabel *> panels; // 0..4
    QAction *aPostaviFilter, *aSkiniFilter, *aExcel, *aIskljuciPretragu;

    QPointer<TcDataDialog> DataDialog;
    bool SearchActive = false;
    int SearchColumn = -1;
    QString SearchField;
    QString SearchText;
    bool Found = false;
    bool FilterMode = false;
    QString FilterField;
    QList<QPair<QString, QString>> FilterValues;
    QString FilterText;
    QList<QPair<QString, QString>> SortList;
    bool MultiSort = false;

    void SetRecNoBar();
    void SetIsLocateBar(int column, const QString &text);
    // Rebuilds FilterText from FilterValues; returns the old value of `field`.
    QString SetFilterValue(const QString &field, const QString &newValue, bool keep);

    void dbGridTitleClick(int column);
    void edPretragaChange();
    void cbPretPoDeluReciClick();
    void aPostaviFilterExecute();
    void aSkiniFilterExecute();
    void aExcelExecute();
    void aIskljuciPretraguExecute();
    void FrameEnter();
    void dbGridEnter();
    void dbGridDblClick();
    void FrameResize();

    QString panelText(int i) const;
    void setPanelText(int i, const QString &t);
    bool isSearchableField(const QString &field) const;

signals:
    void gridKeyUp(QKeyEvent *e);
    void gridMouseUp(QMouseEvent *e);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void applyFilterToDataset(bool showText);
    void syncViewToDataset();
    int fieldColumnType(const QString &field) const; // 0 other, 1 text, 2 integer/decimal
    void setSearchText(const QString &t);

    DatasetModel *m_model;
    bool m_syncing = false;
    bool m_settingText = false;
    QList<QMetaObject::Connection> m_dsConns;
};
