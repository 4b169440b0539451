/*
 * Provides the common frame for report screens, plus helpers for saving grid layouts, exporting to
 * a spreadsheet and opening the document behind a row. TcCxGrid stacks a row of action buttons
 * over a body made of an error label, the report grid and a hidden column-choice list. A parameter
 * panel for month pickers and date ranges is added above the grid the first time it is needed.
 * Every load goes through loadReport: on success the label is hidden; on an exception the dataset
 * is closed and the label shows why. FormShow opens the dataset and applies the saved layout;
 * FormClose saves the layout, then closes the dataset.
 */
#include "c_CxGrid.h"

#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Paths.h"
#include "data/IniFile.h"
#include "data/Routines.h"
#include "framework/Screens.h"
#include "framework/ShapedButtons.h"
#include "framework/SpreadsheetExport.h"
#include "framework/YUDlg.h"
#include "framework/frm_LookUp.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace {
// A DbError gives its own message; any other exception falls back to what(), read as UTF-8.
QString reasonOf(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Children cannot be collapsed, so dragging a handle never shrinks a pane to nothing.
QSplitter *skyBlueSplitter(Qt::Orientation o, int handle, QWidget *parent, const QString &name)
{
    auto *s = new QSplitter(o, parent);
    s->setObjectName(name);
    s->setHandleWidth(handle);
    s->setChildrenCollapsible(false);
    s->setStyleSheet(QStringLiteral("QSplitter::handle { background: #87ceeb; }"));
    return s;
}

// Only field, caption, style, sum and unformatted come from each spec. Width, the two formats and
// visibility keep ReportColumn's defaults. A null caption pointer becomes an empty caption.
QList<ReportColumn> reportColumns(std::initializer_list<ColumnSpec> specs)
{
    QList<ReportColumn> out;
    for (const ColumnSpec &c : specs)
        out << ReportColumn{.field = QString::fromLatin1(c.field),
                            .caption = c.caption ? QString::fromUtf8(c.caption) : QString(),
                            .style = c.style,
                            .sum = c.sum,
                            .unformatted = c.unformatted};
    return out;
}

// The name is appended to the folder as it is: the name TfIzvGrupPoKor gives the folder's text
// followed by TfIzvGrupPoKor.ini.
QString ReportLayoutFile(const QString &name)
{
    return Paths::reportLayoutFolder() + name + QStringLiteral(".ini");
}

// When the file exists but loading throws a std::exception, the error is swallowed and the grid
// keeps its current layout, so a damaged file does not stop the screen from opening.
void LoadReportLayout(ReportGrid *grid, const QString &name)
{
    const QString path = ReportLayoutFile(name);
    if (!QFileInfo::exists(path)) {
        // First use: every column readable, once; later the user's widths stay.
        if (!grid->columnsFitted())
            grid->fitColumnsToContents();
        return;
    }
    try {
        grid->loadLayout(path);
    } catch (const std::exception &) {
    }
}

// Nothing is saved if the layout folder cannot be created, and write errors are swallowed, so
// closing a screen never fails because of its layout.
void SaveReportLayout(const ReportGrid *grid, const QString &name)
{
    if (!QDir().mkpath(Paths::reportLayoutFolder()))
        return;
    try {
        grid->saveLayout(ReportLayoutFile(name));
    } catch (const std::exception &) {
    }
}

// Proposes fileName.xlsx in the user's Documents folder. An empty path means the user cancelled,
// and nothing is written.
void ExportReportGrid(QWidget *parent, const ReportGrid *grid, const QString &fileName, const QString &title)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = AskReportSavePath(parent, QDir(folder).filePath(fileName + QStringLiteral(".xlsx")));
    if (path.isEmpty())
        return;
    WaitCursor wait;
    QString failure;
    try {
        grid->exportTo(path, SpreadsheetSheetName(title));
    } catch (const std::exception &e) {
        failure = reasonOf(e);
    }
    // The busy cursor ends before the warning or the opened spreadsheet appears, so neither is
    // shown under it.
    wait.release();
    if (!failure.isEmpty())
        YUMessageDlg(ReportExportFailureText(failure), MsgDlgType::Warning, mbOK);
    else
        ShowWrittenSpreadsheet(path);
}

namespace {
// The document screens list the login's business line only: a document of another
// line, or one gone meanwhile, is not opened (the screen would stand on another
// document), and the user is told which and why.
bool shownInThisBusinessLine(const QString &table, const QString &document, const QString &broj, const QString &oznaka)
{
    // Without a number and a document kind, no row can be checked, so the caller goes ahead.
    if (broj.isEmpty() || oznaka.isEmpty())
        return true; // nothing to stand on: the screen opens at its start
    // Both keys are compared as integers. Text that is not a number becomes 0 through toInt.
    const SqlCondition which = SqlCondition::equals(QStringLiteral("Oznaka"), oznaka.toInt())
                               && SqlCondition::equals(QStringLiteral("Broj"), broj.toInt());
    const QString named = QStringLiteral("%1 broj %2 (vrsta dokumenta %3)").arg(document, broj, oznaka);
    // Existence is checked first, so the business-line lookup below always reads a row that was
    // there a moment ago.
    if (!RowExists(QStringLiteral("Broj"), table, which)) {
        YUMessageDlg(named + QStringLiteral(" više ne postoji. Osvežite izveštaj (F5)."), MsgDlgType::Warning, mbOK);
        return false;
    }
    QVariant line;
    LookupValue(QStringLiteral("TipPosla"), QStringLiteral("TipPosla"), table, line, which);
    // A null TipPosla counts as belonging to another line: only an exact match with
    // BusinessLineCode lets the screen open.
    if (!line.isNull() && line.toInt() == BusinessLineCode)
        return true;
    // The line's name is read from _Poslovi by its code. When none is found, the message shows the
    // raw code instead.
    QVariant lineName;
    if (!line.isNull())
        LookupValue(QStringLiteral("Naziv"), QStringLiteral("Naziv"), QStringLiteral("_Poslovi"), lineName,
                    SqlCondition::equals(QStringLiteral("Sifra"), line.toInt()));
    const QString its = line.isNull() ? QStringLiteral("nema upisan posao")
                                      : QStringLiteral("pripada poslu „%1“").arg(lineName.isNull() ? line.toString() : lineName.toString().trimmed());
    YUMessageDlg(QStringLiteral("%1 %2, a program je prijavljen za posao „%3“.\nDokument se može otvoriti posle prijave za taj posao.")
                     .arg(named, its, BusinessLineName),
                 MsgDlgType::Warning, mbOK);
    return false;
}

// The form is owned here and destroyed when exec returns, so a document screen lives only as long
// as its modal run.
void openDocumentScreen(QWidget *parent, const QString &screen)
{
    // The wait cursor is for finding the screen, not for the time it is open.
    WaitCursor wait;
    std::unique_ptr<TcMain> form(Screens::create(screen, parent));
    wait.release();
    if (!form) {
        Screens::reportMissing(screen);
        return;
    }
    form->exec();
}
} // namespace

// The globals are set only after the business-line check passes, and before the screen is created,
// which is how the screen learns which document to open and which screen sent it.
void OpenInvoiceScreen(QWidget *parent, const QString &caller, const QString &broj, const QString &oznaka)
{
    if (!shownInThisBusinessLine(QStringLiteral("_Fakt"), QStringLiteral("Faktura"), broj, oznaka))
        return;
    CallerFormName = caller;
    InvoiceToOpenBroj = broj;
    InvoiceToOpenOznaka = oznaka;
    openDocumentScreen(parent, QStringLiteral("TfFakt"));
}

// Follows the same path as OpenInvoiceScreen, against _Kalkul and TfKalkul, through the receipt
// globals.
void OpenReceiptScreen(QWidget *parent, const QString &caller, const QString &broj, const QString &oznaka)
{
    if (!shownInThisBusinessLine(QStringLiteral("_Kalkul"), QStringLiteral("Ulazni dokument"), broj, oznaka))
        return;
    CallerFormName = caller;
    ReceiptToOpenBroj = broj;
    ReceiptToOpenOznaka = oznaka;
    openDocumentScreen(parent, QStringLiteral("TfKalkul"));
}

// Returns empty when there is no dataset, the dataset is closed, the row is outside the loaded
// records, the field is unknown or the value is null.
QString FocusedText(const ReportGrid *grid, const QString &field)
{
    const Dataset *ds = grid->dataset();
    // A group row stands for its first row, as the dataset does.
    const int row = grid->focusedDatasetRow();
    if (!ds || !ds->isActive() || row < 0 || row >= ds->loadedRecordCount())
        return QString();
    const int col = ds->fieldIndex(field);
    if (col < 0 || ds->isNullAt(row, col))
        return QString();
    return ds->valueAt(row, col).toString();
}

// The advice to close Excel and retry is added whatever the reason was.
QString ReportExportFailureText(const QString &reason)
{
    return QStringLiteral("Došlo je do greške: ") + reason
           + QStringLiteral("\n Ukoliko je Excel otvoren, molim vas, zatvorite ga i pokušajte ponovo");
}

// Splitter2 holds the button panel above the body. The body stacks the error label, the grid and
// the options panel. The parameter panel is inserted at the top of the body later, by
// parameterPanel.
TcCxGrid::TcCxGrid(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("cCxGrid"));
    setWindowTitle(QStringLiteral("cCxGrid"));
    resize(900, 600);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Every button has a key: these two, which have none of their own, take Ctrl and a letter.
    aExcel = makeAction("aExcel", QStringLiteral("Excel"), QStringLiteral("Prebacivanje u excel"), QKeySequence(Qt::CTRL | Qt::Key_E));
    aOpcije = makeAction("aOpcije", QStringLiteral("Opcije ->"), QStringLiteral("Otvaranje dodatnih opcija"), QKeySequence(Qt::CTRL | Qt::Key_O));
    aRefresh = makeAction("aRefresh", QStringLiteral("&Osveži"), QStringLiteral("Osvezavanje tabele"), QKeySequence(Qt::Key_F5));
    aKal = makeAction("aKal", QStringLiteral("&Kalkulator"), QStringLiteral("Uklucuje kalkulator"), QKeySequence(Qt::Key_F3));
    aKraj = makeAction("aKraj", QStringLiteral("Izlaz"), QString());
    connect(aExcel, &QAction::triggered, this, [this] { guarded(this, [this] { aExcelExecute(); }); });
    connect(aOpcije, &QAction::triggered, this, [this] { guarded(this, [this] { aOpcijeExecute(); }); });
    connect(aRefresh, &QAction::triggered, this, [this] { guarded(this, [this] { aRefreshExecute(); }); });
    connect(aKal, &QAction::triggered, this, [this] { guarded(this, [this] { aKalExecute(); }); });
    connect(aKraj, &QAction::triggered, this, [this] { guarded(this, [this] { aKrajExecute(); }); });

    Splitter2 = skyBlueSplitter(Qt::Vertical, 6, this, QStringLiteral("Splitter2"));
    outer->addWidget(Splitter2);

    Panel2 = new QWidget(Splitter2);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(40);
    auto *p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    fcButtonGroup1 = new QWidget(Panel2);
    fcButtonGroup1->setObjectName(QStringLiteral("fcButtonGroup1"));
    fcButtonGroup1->setFont(launcherFont(13));
    fcButtonGroup1->setStyleSheet(shapedButtonStyleSheet());
    auto *row = new QHBoxLayout(fcButtonGroup1);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(1);
    // The stretch goes in first and addButton inserts before it. Each button therefore lands after
    // the ones already there, and the free space stays at the right.
    row->addStretch(1);
    p2->addWidget(fcButtonGroup1, 1);
    // These five come first in this order. Buttons a screen adds later through addButton follow
    // Izlaz.
    for (auto [a, name] : {std::pair{aExcel, "bExcel"}, {aOpcije, "bOpcije"}, {aRefresh, "bRefresh"}, {aKal, "bKal"}, {aKraj, "bKraj"}})
        addButton(a, QString::fromLatin1(name));

    m_body = new QWidget(Splitter2);
    m_body->setObjectName(QStringLiteral("body"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    lblGreska = new QLabel(m_body);
    lblGreska->setObjectName(QStringLiteral("lblGreska"));
    lblGreska->setWordWrap(true);
    lblGreska->setAlignment(Qt::AlignCenter);
    lblGreska->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; padding: 24px; background: #fff4f4; }"));
    // The label stays hidden until loadReport fails.
    lblGreska->hide();
    body->addWidget(lblGreska);
    cxGrid1 = new ReportGrid(m_body);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    body->addWidget(cxGrid1, 1);

    Panel1 = new QWidget(m_body);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(100);
    auto *p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    Splitter1 = skyBlueSplitter(Qt::Horizontal, 9, Panel1, QStringLiteral("Splitter1"));
    CheckListBox1 = new QListWidget(Splitter1);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    Splitter1->addWidget(CheckListBox1);
    // An empty pane takes the width to the right of the list.
    Splitter1->addWidget(new QWidget(Splitter1));
    Splitter1->setSizes({121, 800});
    p1->addWidget(Splitter1);
    // aOpcijeExecute shows the panel and fills the list.
    Panel1->hide();
    body->addWidget(Panel1);
    // The list is refilled and its copies are synced under QSignalBlocker, so only a check the
    // user changes reaches this handler.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        guarded(this, [this, item] { CheckListBox1ClickCheck(CheckListBox1->row(item)); });
    });

    // addRowAction later resends this call with its row actions in front of the same three.
    cxGrid1->setMenuActions({}, {aExcel, aOpcije, aRefresh});

    Splitter2->addWidget(Panel2);
    Splitter2->addWidget(m_body);
    // Only the body grows with the window; the button panel keeps its share.
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({73, 520});
}

// Disconnecting here, before the child edits are destroyed, stops the left signal they send as
// focus leaves from calling loadStep on a screen that is being torn down.
TcCxGrid::~TcCxGrid()
{
    // A window going away loses its focus: a date edit left then must not load.
    for (ReportDateEdit *d : findChildren<ReportDateEdit *>())
        d->disconnect(this);
}

// With WindowShortcut the key works anywhere in this window. Adding the action to the widget is
// what makes the shortcut live even without a button.
QAction *TcCxGrid::makeAction(const char *name, const QString &caption, const QString &hint, QKeySequence key)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? QString() : hint);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
}

// An action created elsewhere is added to the window here, so its shortcut works like those from
// makeAction.
QPushButton *TcCxGrid::addButton(QAction *action, const QString &objectName)
{
    if (!actions().contains(action)) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    QPushButton *b = makeShapedButton(action, fcButtonGroup1, objectName);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    b->setMinimumWidth(110);
    // For a checkable action, the action holds the state and the button mirrors it.
    if (action->isCheckable()) {
        b->setCheckable(true);
        b->setChecked(action->isChecked());
        // The button shows the action's state; the press goes through the trigger.
        disconnect(b, &QPushButton::clicked, action, &QAction::trigger);
        // A click has already flipped the button. It is set back to the action's state before
        // trigger, and the toggled signal then sets it once, so button and action cannot drift
        // apart.
        connect(b, &QPushButton::clicked, action, [b, action] {
            b->setChecked(action->isChecked());
            action->trigger();
        });
        connect(action, &QAction::toggled, b, &QPushButton::setChecked);
    }
    auto *row = static_cast<QHBoxLayout *>(fcButtonGroup1->layout());
    row->insertWidget(row->count() - 1, b); // before the closing stretch
    return b;
}

// Row actions accumulate: each call appends one and resends the whole list.
void TcCxGrid::addRowAction(QAction *action)
{
    m_rowActions << action;
    cxGrid1->setMenuActions(m_rowActions, {aExcel, aOpcije, aRefresh});
}

// Created on first use and inserted above the error label and the grid. Screens that never ask for
// it have no panel.
QWidget *TcCxGrid::parameterPanel()
{
    if (!m_panel3) {
        m_panel3 = new QWidget(m_body);
        m_panel3->setObjectName(QStringLiteral("Panel3"));
        m_panel3->setMinimumHeight(82);
        static_cast<QVBoxLayout *>(m_body->layout())->insertWidget(0, m_panel3);
    }
    return m_panel3;
}

QString TcCxGrid::layoutFile() const
{
    return ReportLayoutFile(objectName());
}

// Each parameter column uses two grid columns: the label goes at 2×column and the control at
// 2×column+1. For example, column 1 puts the label in grid column 2 and the control in 3. The
// layout is built once; column 8 and row 3 take the spare space, so the controls pack toward the
// top left.
void TcCxGrid::addParameter(const QString &caption, QWidget *control, int row, int column)
{
    if (!m_params) {
        m_params = new QGridLayout(parameterPanel());
        m_params->setContentsMargins(8, 6, 8, 6);
        m_params->setHorizontalSpacing(6);
        m_params->setColumnStretch(8, 1);
        m_params->setRowStretch(3, 1); // the controls stand at the top

    }
    if (!caption.isEmpty()) {
        auto *l = new QLabel(caption, parameterPanel());
        l->setBuddy(control);
        m_params->addWidget(l, row, column * 2, Qt::AlignRight);
    }
    m_params->addWidget(control, row, column * 2 + 1, Qt::AlignLeft);
}

// Both pickers list months from dmPodaci->adsMeseci. They fill rows 0 to 2 of parameter column 0,
// and addDateRange uses column 1 beside them. The button loads only when monthsAccepted returns
// true.
void TcCxGrid::addMonthPickers()
{
    frmOdMeseca = new TfrmIzvestajLookUp(parameterPanel(), QStringLiteral("frmOdMeseca"));
    frmDoMeseca = new TfrmIzvestajLookUp(parameterPanel(), QStringLiteral("frmDoMeseca"));
    for (TfrmIzvestajLookUp *f : {frmOdMeseca, frmDoMeseca}) {
        SetLookUp(f, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("_Meseci"));
        f->setListSource(dmPodaci->adsMeseci);
        f->sbLook->hide();
    }
    addParameter(QStringLiteral("Od meseca:"), frmOdMeseca, 0, 0);
    addParameter(QStringLiteral("Do meseca:"), frmDoMeseca, 1, 0);
    Button2 = new QPushButton(QStringLiteral("Prikaži po mesecima"), parameterPanel());
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Kliknite na ovo dugme da biste dobili izveštaj po mesecima"));
    addParameter(QString(), Button2, 2, 0);
    connect(Button2, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            if (monthsAccepted())
                loadStep();
        });
    });
}

// Leaving either edit always calls loadStep through the left signal, which the destructor
// disconnects.
void TcCxGrid::addDateRange(bool onChange)
{
    dedOdDatuma = new ReportDateEdit(parameterPanel(), onChange);
    dedOdDatuma->setObjectName(QStringLiteral("dedOdDatuma"));
    dedDoDatuma = new ReportDateEdit(parameterPanel(), onChange);
    dedDoDatuma->setObjectName(QStringLiteral("dedDoDatuma"));
    addParameter(QStringLiteral("Od datuma:"), dedOdDatuma, 0, 1);
    addParameter(QStringLiteral("Do datuma:"), dedDoDatuma, 1, 1);
    for (ReportDateEdit *d : {dedOdDatuma, dedDoDatuma}) {
        d->setMinimumWidth(110);
        connect(d, &ReportDateEdit::left, this, [this] { guarded(this, [this] { loadStep(); }); });
        if (onChange) // else the value is taken as the edit is left
            connect(d, &ReportDateEdit::valueChanged, this, [this] { guarded(this, [this] { loadStep(); }); });
    }
}

// Either picker may be absent. The month list is opened if closed, so the pickers have rows to
// look up.
void TcCxGrid::clearMonthPickers()
{
    for (TfrmIzvestajLookUp *f : {frmOdMeseca, frmDoMeseca})
        if (f)
            f->setCode(QString());
    if (!dmPodaci->adsMeseci->isActive())
        dmPodaci->adsMeseci->open();
}

// An absent or empty picker gives a null QVariant; otherwise the code is returned as text.
QVariant TcCxGrid::monthBound(TfrmIzvestajLookUp *picker)
{
    const QString code = picker ? picker->code() : QString();
    return code.isEmpty() ? QVariant() : QVariant(code);
}

// Empty pickers are skipped. A filled one runs FrameExit, and if its code is empty afterwards,
// false is returned and the load is skipped.
bool TcCxGrid::monthsAccepted()
{
    for (TfrmIzvestajLookUp *f : {frmOdMeseca, frmDoMeseca}) {
        if (!f || f->code().isEmpty())
            continue;
        f->FrameExit();
        if (f->code().isEmpty())
            return false;
    }
    return true;
}

void TcCxGrid::openInvoice(const QString &broj, const QString &oznaka)
{
    OpenInvoiceScreen(this, objectName(), broj, oznaka);
}

// Returns whether load finished without a std::exception. After a failure, the label above the
// grid shows the reason; a later successful load hides it again.
bool TcCxGrid::loadReport(const std::function<void()> &load)
{
    WaitCursor wait;
    try {
        load();
        lblGreska->hide();
        cxGrid1->show();
        return true;
    } catch (const std::exception &e) {
        // An empty grid would look like a report without rows: say what happened.
        if (Dataset *ds = dataset())
            ds->close();
        lblGreska->setText(QStringLiteral("Izveštaj nije učitan: ") + reasonOf(e));
        lblGreska->show();
        return false;
    }
}

void TcCxGrid::FormShow()
{
    // Status is read before TcMain::FormShow, so seenBefore tells whether any Status existed
    // before this showing.
    const bool seenBefore = !ReadIniString(objectName(), QStringLiteral("Status"), QString()).isEmpty();
    TcMain::FormShow();
    // Maximising applies only when no Status was stored for this screen.
    if (m_maximised && !seenBefore) {
        // The screen's size as well: where no window manager maximises, the window
        // still opens as large as the screen allows, its columns readable.
        if (const QScreen *s = screen())
            setGeometry(s->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    Dataset *ds = dataset();
    // Only a closed dataset is opened here, through loadReport so a failure shows in the label. An
    // open one is shown as it stands.
    if (ds && !ds->isActive())
        loadReport([ds] { ds->open(); });
    LoadReportLayout(cxGrid1, objectName());
    // A visible options panel is hidden and then opened again through aOpcijeExecute, so its list
    // is rebuilt from the grid's current columns.
    if (!Panel1->isHidden()) {
        Panel1->hide();
        aOpcijeExecute();
    }
    cxGrid1->view()->setFocus();
}

void TcCxGrid::FormClose()
{
    TcMain::FormClose();
    // The layout is saved before the dataset is closed.
    SaveReportLayout(cxGrid1, objectName());
    if (Dataset *ds = dataset())
        ds->close();
}

// Closing gives focus back to the grid only if the list had it. Opening rebuilds the list in the
// grid's view order with signals blocked, so setting the check states does not switch any columns.
void TcCxGrid::aOpcijeExecute()
{
    if (!Panel1->isHidden()) {
        aOpcije->setText(QStringLiteral("Opcije ->"));
        const bool inList = CheckListBox1->hasFocus();
        Panel1->hide();
        if (inList)
            cxGrid1->view()->setFocus();
        return;
    }
    aOpcije->setText(QStringLiteral("Opcije <-"));
    Panel1->show();
    const QSignalBlocker block(CheckListBox1);
    CheckListBox1->clear();
    for (int c : cxGrid1->columnsInViewOrder()) {
        auto *item = new QListWidgetItem(cxGrid1->model()->captionOf(c), CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(cxGrid1->isColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
    }
    // The list takes the keys at the grid's focused column: Space switches it.
    if (isVisible() && !isMinimized()) {
        // indexOf gives -1 when the focused column is not in the list; the list then starts at its
        // first row.
        const int at = int(cxGrid1->columnsInViewOrder().indexOf(cxGrid1->focusedColumn()));
        CheckListBox1->setCurrentRow(std::max(at, 0));
        CheckListBox1->setFocus();
    }
}

void TcCxGrid::CheckListBox1ClickCheck(int item)
{
    QListWidgetItem *it = CheckListBox1->item(item);
    if (!it)
        return;
    // Columns are matched by caption: two with the same caption switch together.
    const bool on = it->checkState() == Qt::Checked;
    for (int c = 0; c < cxGrid1->columnCount(); ++c)
        if (cxGrid1->model()->captionOf(c) == it->text())
            cxGrid1->setColumnVisible(c, on);
    // Every item with the same caption takes the new state, under a blocker, so the copies stay in
    // step without running this handler again.
    const QSignalBlocker block(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->text() == it->text())
            CheckListBox1->item(i)->setCheckState(it->checkState());
}

void TcCxGrid::aExcelExecute()
{
    ExportReportGrid(this, cxGrid1, objectName(), windowTitle());
}

void TcCxGrid::aRefreshExecute()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    // The grid comes back to the row it showed (by the report's key), with its
    // filter, grouping and order; the query runs with the parameters it holds.
    loadReport([ds] {
        // A dataset left closed, for example by a failed loadReport, is opened instead of
        // requeried.
        if (ds->isActive())
            ds->requery();
        else
            ds->open();
    });
}

void TcCxGrid::aKalExecute()
{
    startCalculator();
}

void TcCxGrid::aKrajExecute()
{
    close();
}
