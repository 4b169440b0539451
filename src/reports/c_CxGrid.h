#pragma once
#include "ReportDateEdit.h"
#include "ReportGrid.h"
#include "framework/c_Main.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <functional>

class Dataset;
class QGridLayout;
class TfrmIzvestajLookUp;

// One column of a report as its table gives it: the field, its caption (none: the
// field's name), its style, whether the footer sums it, whether it shows unformatted.
struct ColumnSpec {
    const char *field;
    const char *caption = nullptr;
    int style = 0;
    bool sum = false;
    bool unformatted = false;
};
QList<ReportColumn> reportColumns(std::initializer_list<ColumnSpec> specs);

// The base of every tabular report: a read-only grouped grid over one report
// dataset, a row of big buttons (workbook, options, refresh, calculator, exit),
// an options pane that shows and hides columns, and a layout file per report.
// A report form is made once and only hidden when closed.
class TcCxGrid : public TcMain {
    Q_OBJECT
public:
    explicit TcCxGrid(QWidget *parent = nullptr);
    ~TcCxGrid() override;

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
    // An action on the focused row, first in the grid's context menu.
    void addRowAction(QAction *action);
    // Panel3 under the buttons, for the report's parameters (made on first use).
    QWidget *parameterPanel();
    QString layoutFile() const; // Paths::reportLayoutFolder() + the form's name + ".ini"

    // Runs a load (close, set parameters, open) under the wait cursor. A failure
    // leaves the grid empty and says why in its place; false then.
    bool loadReport(const std::function<void()> &load);
    bool loaded() const { return lblGreska->isHidden(); }

    // The parameter controls some reports take, on Panel3: the month pickers over
    // _Meseci with "Prikaži po mesecima" (which runs the load step), and the date
    // range. Each report makes those it has.
    TfrmIzvestajLookUp *frmOdMeseca = nullptr, *frmDoMeseca = nullptr;
    QPushButton *Button2 = nullptr;
    ReportDateEdit *dedOdDatuma = nullptr, *dedDoDatuma = nullptr;
    void addMonthPickers();
    // `onChange`: every new date reloads at once; else only leaving the edit does.
    void addDateRange(bool onChange);
    // Panel3's grid: a caption and its control side by side, in pairs of columns.
    void addParameter(const QString &caption, QWidget *control, int row, int column);
    // Empties the month pickers' codes and names, and opens the month list.
    void clearMonthPickers();
    // A picker's month number as the procedures take it (the code text), or null.
    static QVariant monthBound(TfrmIzvestajLookUp *picker);
    // Checks the typed month codes as leaving their pickers would (a button can be
    // pressed without the focus leaving one); false when one was refused.
    bool monthsAccepted();
    // The report's own load step: parameters from its controls, then open.
    virtual void loadStep() {}

    // Hands over an invoice or a receipt and shows its screen modally; the screen
    // puts itself on it. Empty texts when there is no row.
    void openInvoice(const QString &broj, const QString &oznaka);

protected:
    // Reports open maximised until the user leaves them otherwise.
    void setMaximisedAtFirst() { m_maximised = true; }
    QAction *makeAction(const char *name, const QString &caption, const QString &hint, QKeySequence key = {});

private:
    QWidget *m_body;
    QWidget *m_panel3 = nullptr;
    QGridLayout *m_params = nullptr;
    QList<QAction *> m_rowActions;
    bool m_maximised = false;
};

// The reports' sky-blue splitter, `handle` pixels wide.
QSplitter *skyBlueSplitter(Qt::Orientation o, int handle, QWidget *parent, const QString &name);
// What a failed workbook export says.
QString ReportExportFailureText(const QString &reason);
// The save dialog, the workbook and its opening, and the one message on failure.
void ExportReportGrid(QWidget *parent, const ReportGrid *grid, const QString &fileName, const QString &title);
// A grid's layout file in the report layouts' folder (Paths), named after `name`.
QString ReportLayoutFile(const QString &name);
// Reads it when it is there; a damaged file is a layout lost, nothing more.
void LoadReportLayout(ReportGrid *grid, const QString &name);
// Writes it, making the folder first; where that cannot be, nothing is kept.
void SaveReportLayout(const ReportGrid *grid, const QString &name);

// Hand-over of a document to the screen that shows it, opened by name and modal:
// `caller` is the handing screen's component name. A document of another business
// line than the login's, or one no longer there, is not opened: a message says so.
void OpenInvoiceScreen(QWidget *parent, const QString &caller, const QString &broj, const QString &oznaka);
void OpenReceiptScreen(QWidget *parent, const QString &caller, const QString &broj, const QString &oznaka);
// A field of a grid's focused row as text, a group row's first row standing for it
// ("" when there is no such row or field).
QString FocusedText(const ReportGrid *grid, const QString &field);
