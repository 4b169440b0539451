#pragma once
#include "ReportGrid.h"
#include "framework/c_Main.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <functional>

class Dataset;

// The base of every tabular report: a read-only grouped grid over one report
// dataset, a row of big buttons (workbook, options, refresh, calculator, exit),
// an options pane that shows and hides columns, and a layout file per report.
// A report form is made once and only hidden when closed.
class TcCxGrid : public TcMain {
    Q_OBJECT
public:
    explicit TcCxGrid(QWidget *parent = nullptr);

    QWidget *Panel2;             // the button row
    QWidget *fcButtonGroup1;
    QSplitter *Splitter2;
    ReportGrid *cxGrid1;
    QLabel *lblGreska;           // why the report is not loaded, in place of the rows
    QWidget *Panel1;             // the options pane
    QListWidget *CheckListBox1;
    QSplitter *Splitter1;
    QAction *aExcel, *aOpcije, *aRefresh, *aKal, *aKraj;

    void FormShow() override;
    void FormClose() override;
    virtual void aOpcijeExecute();
    void CheckListBox1ClickCheck(int item);
    virtual void aExcelExecute();
    virtual void aRefreshExecute();
    virtual void aKalExecute();
    virtual void aKrajExecute();

    // What a report configures.
    void setDataset(Dataset *ds) { cxGrid1->setDataset(ds); }
    Dataset *dataset() const { return cxGrid1->dataset(); }
    void setColumns(const QList<ReportColumn> &columns) { cxGrid1->setColumns(columns); }
    // A button appended to the row, bound to the action (added to the window's actions).
    QPushButton *addButton(QAction *action, const QString &objectName);
    // Panel3 under the buttons, for the report's parameters (made on first use).
    QWidget *parameterPanel();
    QString layoutFile() const; // AppFolder + "Izvestaji/" + the form's name + ".ini"

    // Runs a load (close, set parameters, open) under the wait cursor. A failure
    // leaves the grid empty and says why in its place; false then.
    bool loadReport(const std::function<void()> &load);
    bool loaded() const { return lblGreska->isHidden(); }

protected:
    QAction *makeAction(const char *name, const QString &caption, const QString &hint, QKeySequence key = {});

private:
    QWidget *m_body;
    QWidget *m_panel3 = nullptr;
};

// What a failed workbook export says.
QString ReportExportFailureText(const QString &reason);
