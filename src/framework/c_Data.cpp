/*
 * Implements TcData, the base browse screen: a menu bar and a two-row button bar sharing one set
 * of QActions, a main grid frame, optional detail grids in a vertical splitter, and a lookup mode
 * in which closing the form reports the chosen row's key. Navigation, insert, edit and delete act
 * on the dataset of the active grid frame, which falls back to frmMain. Insert and edit run the
 * frame's data dialog through execDialog, which tracks nested dialog loops so that a new insert
 * can start after the current dialog ends. FormCreate closes the datasets, FormShow opens and
 * positions them and loads grid layouts, and FormClose saves layouts or reports the lookup key.
 */
#include "c_Data.h"

#include "BackgroundWork.h"
#include "GridLayout.h"
#include "PrintJob.h"
#include "RowMenu.h"
#include "YUDlg.h"
#include "c_DataDialog.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Paths.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>

// Builds every action first, because the menus, the popup menu and the button bar all refer to the
// same action objects.
TcData::TcData(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("cData"));
    resize(760, 520);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // makeAction also adds each action to the form with a window-wide shortcut, so the keys work
    // wherever focus is inside the window.
    aExit = makeAction("aExit", QStringLiteral("&Izlaz"), QStringLiteral("Izlaz"));
    aFirst = makeAction("aFirst", QStringLiteral("&Prvi"), QStringLiteral("Prelazak na prvi zapis"));
    aPrior = makeAction("aPrior", QStringLiteral("Pre&thodni"), QStringLiteral("Prelazak na prethodni zapis"));
    aNext = makeAction("aNext", QStringLiteral("Sle&deći"), QStringLiteral("Prelazak na sledeći slog"));
    aLast = makeAction("aLast", QStringLiteral("P&oslednji"), QStringLiteral("Prelazak na poslednji zapis"));
    aInsert = makeAction("aInsert", QStringLiteral("&Unos"), QStringLiteral("Unos novog podatka"), QKeySequence(Qt::Key_Insert));
    aDelete = makeAction("aDelete", QStringLiteral("&Brisanje"), QStringLiteral("Brisanje označenog podatka"), QKeySequence(Qt::Key_Delete));
    aEdit = makeAction("aEdit", QStringLiteral("&Izmena"), QStringLiteral("Izmena označenog podatka"));
    aPost = makeAction("aPost", QStringLiteral("&Snimanje"), QStringLiteral("Snimanje podataka"));
    aCancel = makeAction("aCancel", QStringLiteral("&Odustajanje"), QStringLiteral("Odustajanje od započete akcije"));
    aRefresh = makeAction("aRefresh", QStringLiteral("&Osvežavanje"), QStringLiteral("Osvežavanje tabele"), QKeySequence(Qt::Key_F5));
    aHelp = makeAction("aHelp", QStringLiteral("&Uputstvo"), QStringLiteral("Uputstvo za rad sa programom"), QKeySequence(Qt::Key_F1));
    aPrint = makeAction("aPrint", QStringLiteral("&Štampa"), QStringLiteral("Štampanje"), QKeySequence(Qt::CTRL | Qt::Key_P));
    aFind = makeAction("aFind", QStringLiteral("&Pretraga"), QStringLiteral("Pretraga po tabeli"));
    aPrinterSetup = makeAction("aPrinterSetup", QStringLiteral("Podešavanje štampača"), QString());
    aKal = makeAction("aKal", QStringLiteral("&Kalkulator"), QString(), QKeySequence(Qt::Key_F3));
    aPrekidStampe = makeAction("aPrekidStampe", QStringLiteral("Prekidanje štampe"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    aPostaviFilter = makeAction("aPostaviFilter", QStringLiteral("Postavi  filter"), QStringLiteral("Postavi  filter"), QKeySequence(Qt::Key_F11));
    aSkiniFilter = makeAction("aSkiniFilter", QStringLiteral("Skini filter"), QStringLiteral("Skini filter"), QKeySequence(Qt::Key_F12));
    aExcelData = makeAction("aExcelData", QStringLiteral("Prebaci u E&xcel"), QString());
    // Printing is a screen's own; a run under way can be stopped from any browse form.
    aPrint->setEnabled(false);
    aFind->setEnabled(false);
    followPrintRuns(aPrekidStampe);

    // Looked up on each trigger, so the navigation actions follow the grid that is currently
    // active. With no active grid or no dataset, they do nothing.
    auto ds = [this] { return activeGrid() ? activeGrid()->dataset() : nullptr; };
    connect(aExit, &QAction::triggered, this, [this] { guarded(this, [this] { aExitExecute(); }); });
    connect(aFirst, &QAction::triggered, this, [this, ds] { guarded(this, [&] { if (Dataset *d = ds()) d->first(); }); });
    connect(aPrior, &QAction::triggered, this, [this, ds] { guarded(this, [&] { if (Dataset *d = ds()) d->prior(); }); });
    connect(aNext, &QAction::triggered, this, [this, ds] { guarded(this, [&] { if (Dataset *d = ds()) d->next(); }); });
    connect(aLast, &QAction::triggered, this, [this, ds] { guarded(this, [&] { if (Dataset *d = ds()) d->last(); }); });
    connect(aPost, &QAction::triggered, this, [this, ds] { guarded(this, [&] { if (Dataset *d = ds()) d->post(); }); });
    connect(aCancel, &QAction::triggered, this, [this, ds] { guarded(this, [&] { if (Dataset *d = ds()) d->cancel(); }); });
    connect(aInsert, &QAction::triggered, this, [this] { guarded(this, [this] { aInsertExecute(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { guarded(this, [this] { aEditExecute(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { guarded(this, [this] { aDeleteExecute(); }); });
    connect(aRefresh, &QAction::triggered, this, [this] { guarded(this, [this] { aRefreshExecute(); }); });
    connect(aHelp, &QAction::triggered, this, [this] { guarded(this, [this] { aHelpExecute(); }); });
    connect(aKal, &QAction::triggered, this, [this] { guarded(this, [this] { aKalExecute(); }); });
    connect(aPrinterSetup, &QAction::triggered, this, [this] { guarded(this, [this] { aPrinterSetupExecute(); }); });
    connect(aPrekidStampe, &QAction::triggered, this, [this] { guarded(this, [this] { aPrekidStampeExecute(); }); });
    connect(aPostaviFilter, &QAction::triggered, this, [this] { guarded(this, [this] { aPostaviFilterExecute(); }); });
    connect(aSkiniFilter, &QAction::triggered, this, [this] { guarded(this, [this] { aSkiniFilterExecute(); }); });
    connect(aExcelData, &QAction::triggered, this, [this] { guarded(this, [this] { aExcelDataExecute(); }); });

    mmBrowse = new QMenuBar(this);
    mmBrowse->setObjectName(QStringLiteral("mmBrowse"));
    // Each menu opens with Alt and its letter; every button's action is in one of them.
    QMenu *opcije = mOpcije = mmBrowse->addMenu(QStringLiteral("&Opcije"));
    opcije->addAction(aInsert);
    opcije->addAction(aEdit);
    opcije->addSeparator();
    opcije->addAction(aDelete);
    opcije->addSeparator();
    opcije->addAction(aRefresh);
    opcije->addAction(aPrint);
    opcije->addAction(aPrinterSetup);
    opcije->addAction(aExcelData);
    m_beforeExit = opcije->addSeparator();
    opcije->addAction(aExit);
    mmBrowse->addMenu(QStringLiteral("&Urediti"))->addAction(aFind);
    QMenu *kretanje = mmBrowse->addMenu(QStringLiteral("&Kretanje"));
    kretanje->addAction(aFirst);
    kretanje->addAction(aNext);
    kretanje->addSeparator();
    kretanje->addAction(aPrior);
    kretanje->addAction(aLast);
    QMenu *pomoc = mmBrowse->addMenu(QStringLiteral("&Pomoć"));
    pomoc->addAction(aHelp);
    pomoc->addSeparator();
    pomoc->addAction(aKal);
    v->setMenuBar(mmBrowse);

    // The popup menu serves right-clicks on the form and, through attachRowMenu, on the main grid
    // and every detail grid.
    pmBrowse = new QMenu(this);
    pmBrowse->setObjectName(QStringLiteral("pmBrowse"));
    pmBrowse->addAction(aInsert);
    pmBrowse->addAction(aEdit);
    pmBrowse->addSeparator();
    pmBrowse->addAction(aDelete);
    pmBrowse->addSeparator();

    fcButtonGroup1 = new QWidget(this);
    fcButtonGroup1->setObjectName(QStringLiteral("fcButtonGroup1"));
    fcButtonGroup1->setFixedHeight(57);
    auto *g = new QGridLayout(fcButtonGroup1);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(1);
    // Six columns of two buttons each; the first action of each pair goes in the top row.
    const QList<QPair<QAction *, QAction *>> columns = {{aInsert, aEdit}, {aPrior, aNext}, {aLast, aFirst},
                                                        {aDelete, aPostaviFilter}, {aRefresh, aKal}, {aExcelData, aExit}};
    int n = 0;
    for (int c = 0; c < columns.size(); ++c) {
        for (int r = 0; r < 2; ++r) {
            QAction *a = r == 0 ? columns[c].first : columns[c].second;
            auto *b = new QToolButton(fcButtonGroup1);
            // The filter button keeps its known name; the refresh button takes its number.
            ++n;
            // Worked numbers: buttons are counted down each column, so the filter button is the
            // 8th but is named 9, the refresh button is the 9th and is named 8, and every other
            // button keeps its count.
            const int number = a == aPostaviFilter ? 9 : (n == 9 ? 8 : n);
            b->setObjectName(QStringLiteral("fcButtonGroup1fcShapeBtn%1").arg(number));
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setFixedSize(101, 28);
            b->setFocusPolicy(Qt::NoFocus);
            g->addWidget(b, r, c);
            if (a == aPostaviFilter)
                filterButton = b;
            // A hidden action hides its button (a tool button alone does not follow it).
            const auto follow = [b] {
                if (QAction *d = b->defaultAction())
                    b->setHidden(!d->isVisible());
            };
            connect(a, &QAction::changed, b, follow);
            if (a == aPostaviFilter)
                connect(aSkiniFilter, &QAction::changed, b, follow);
        }
    }
    // An empty stretching column after the last button keeps the buttons packed to the left.
    g->setColumnStretch(columns.size(), 1);
    // The button shows the action's caption with its accelerator; the hint is the tooltip.
    v->addWidget(fcButtonGroup1);

    body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    v->addLayout(body, 1);
    frmMain = new TfrmGrid(this, QStringLiteral("frmMain"));
    body->addWidget(frmMain, 1);
    // frmMain starts as the active grid; setActiveGrid changes which frame the actions work on.
    m_active = frmMain;
    connect(frmMain, &TfrmGrid::gridKeyUp, this, [this](QKeyEvent *e) { guarded(this, [&] { frmMaindbGridKeyUp(e); }); });
    connect(frmMain, &TfrmGrid::gridMouseUp, this, [this](QMouseEvent *e) { guarded(this, [&] { frmMaindbGridMouseUp(e); }); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { pmBrowse->popup(mapToGlobal(p)); });
    attachRowMenu(frmMain->dbGrid, [this] { return pmBrowse; });
}

TcData::~TcData()
{
    // The data module's datasets outlive the screen: each detail stops following
    // (closed first, so ending the link reads nothing).
    for (const Detail &d : std::as_const(m_details)) {
        if (!d.dataset)
            continue;
        d.dataset->close();
        d.dataset->clearMaster();
    }
}

TfrmGrid *TcData::addDetailGrid(const QString &frameName, Dataset *detail, const QList<FieldLink> &links, DetailOption option)
{
    if (!Splitter1) {
        Splitter1 = new QSplitter(Qt::Vertical, this);
        Splitter1->setObjectName(QStringLiteral("Splitter1"));
        Splitter1->setChildrenCollapsible(false);
        body->removeWidget(frmMain);
        Splitter1->addWidget(frmMain);
        body->addWidget(Splitter1, 1);
    }
    auto *f = new TfrmGrid(Splitter1, frameName);
    Splitter1->addWidget(f);
    attachRowMenu(f->dbGrid, [this] { return pmBrowse; });
    Dataset *master = frmMain->dataset();
    // Without a master dataset or a detail dataset, no link is made, but the frame is still
    // recorded as a detail.
    if (detail && master) {
        // Linked closed: it reads when shown, for the master's row.
        detail->close();
        detail->setMaster(master, links);
    }
    f->setDataset(detail);
    m_details << Detail{f, detail, option};
    return f;
}

QToolButton *TcData::addBarButton(QAction *action, const QString &objectName)
{
    // The new button goes one column past the rightmost occupied one. After the six built-in
    // columns that is column 6: it loses its stretch, takes the button across both rows, and the
    // stretch moves to column 7.
    auto *g = static_cast<QGridLayout *>(fcButtonGroup1->layout());
    // After the last button; the stretch stays right of it.
    int col = 0;
    for (int i = 0; i < g->count(); ++i) {
        int r, c, rs, cs;
        g->getItemPosition(i, &r, &c, &rs, &cs);
        col = std::max(col, c + cs);
    }
    auto *b = new QToolButton(fcButtonGroup1);
    b->setObjectName(objectName);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(101, 57);
    b->setFocusPolicy(Qt::NoFocus);
    g->setColumnStretch(col, 0);
    g->addWidget(b, 0, col, 2, 1);
    g->setColumnStretch(col + 1, 1);
    // Reached from the keyboard through the menu as well, with its key.
    addMenuAction(action);
    return b;
}

void TcData::addMenuAction(QAction *action)
{
    // Each check skips duplicates, so calling this twice for one action adds it to the form and to
    // the menu only once.
    if (!actions().contains(action)) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    if (!mOpcije->actions().contains(action))
        mOpcije->insertAction(m_beforeExit, action);
}

TfrmGrid *TcData::masterFrame(const TfrmGrid *frame) const
{
    for (const Detail &d : m_details)
        if (d.frame == frame)
            return frmMain;
    return nullptr;
}

void TcData::rowWritten(TfrmGrid *frame)
{
    // Only details added with DetailChangesMaster refresh the master. The master is refreshed only
    // when it is open, not being edited, and has a loaded current row.
    for (const Detail &d : std::as_const(m_details)) {
        if (d.frame != frame || d.option != DetailChangesMaster)
            continue;
        // The master's sums and counts include the detail's rows: its row, not the list.
        Dataset *master = frmMain->dataset();
        if (master && master->isActive() && !master->isEditing() && master->loadedCurrentRow() >= 0)
            master->refreshCurrent();
    }
}

bool TcData::detailCanModify(TfrmGrid *f)
{
    if (!masterFrame(f))
        return true;
    Dataset *ds = f->dataset();
    if (ds && ds->canModify())
        return true;
    YUMessageDlg(QStringLiteral("Prvo izaberite slog u gornjoj tabeli."), MsgDlgType::Warning, mbOK);
    return false;
}

QAction *TcData::makeAction(const char *name, const QString &text, const QString &hint, const QKeySequence &key)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(a);
    return a;
}

TfrmGrid *TcData::activeGrid() const
{
    // When the stored pointer is empty, frmMain is used.
    return m_active ? m_active.data() : frmMain;
}

void TcData::setActiveGrid(TfrmGrid *frame)
{
    m_active = frame;
}

QList<TfrmGrid *> TcData::gridFrames() const
{
    // Finds every grid frame under the form, including those inside the splitter.
    return findChildren<TfrmGrid *>();
}

void TcData::FormCreate()
{
    // The main dataset starts unfiltered, and every grid's dataset is closed, whether it is the
    // main one or a detail.
    TcMain::FormCreate();
    if (Dataset *ds = frmMain->dataset())
        ds->setFiltered(false);
    // Each screen opens its data afresh when it is shown.
    for (TfrmGrid *f : gridFrames())
        if (Dataset *ds = f->dataset())
            ds->close();
}

void TcData::FormShow()
{
    TcMain::FormShow();
    // TablesDir takes the path gridLayoutFile gives for an empty name.
    TablesDir = Paths::gridLayoutFile(QString());
    Dataset *ds = frmMain->dataset();
    if (LookUpMode && ds && ds->isActive()) {
        // A null or invalid key leaves the chooser on the first row. Otherwise the key field
        // defaults to the dataset's index fields; only the first field of a ';'-separated list is
        // located, and a failed search also falls back to the first row.
        if (LookUpKeyValue.isNull() || !LookUpKeyValue.isValid()) {
            ds->first();
        } else {
            if (LookUpKeyField.isEmpty())
                LookUpKeyField = ds->indexFieldNames();
            const QStringList fields = LookUpKeyField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (!fields.isEmpty() && !ds->locate(fields.first(), LookUpKeyValue, LocateOptions{true, true, false}))
                ds->first();
        }
    }
    m_chosenKey = QVariant();
    if (ds) {
        // Remembered so that FormClose can restore the screen's own index after a nested chooser
        // has changed it.
        m_browseIndexFields = BrowseIndexFields = ds->indexFieldNames();
        // The first column on the index field takes a title click; it acts only on a focused grid.
        const int cols = frmMain->model()->columnCount();
        for (int c = 0; c < cols; ++c)
            if (frmMain->model()->columns()[c].field.compare(m_browseIndexFields, Qt::CaseInsensitive) == 0) {
                if (frmMain->dbGrid->hasFocus())
                    frmMain->dbGridTitleClick(c);
                break;
            }
    }
    // A detail shows the rows of the master's row the screen opened on.
    for (const Detail &d : std::as_const(m_details))
        if (d.dataset && !d.dataset->isActive() && d.dataset->master() && d.dataset->master()->isActive())
            d.dataset->open();
    for (TfrmGrid *f : gridFrames())
        loadLayout(f);
    frmMain->Panel1->hide();
    frmMain->dbGrid->setFocus();
}

void TcData::FormClose()
{
    TcMain::FormClose();
    if (!LookUpMode) {
        // On an ordinary close, each frame's data dialog is deleted, its dataset closed, and its
        // column layout saved.
        for (TfrmGrid *f : gridFrames()) {
            if (Dataset *ds = f->dataset())
                LookUpOff(ds);
            if (f->DataDialog)
                delete f->DataDialog.data();
            if (Dataset *ds = f->dataset())
                ds->close();
            saveLayout(f);
        }
        return;
    }
    // Its own index fields and key, whatever a chooser opened from inside it left
    // in the program-wide values; those follow for whoever reads them.
    Dataset *ds = frmMain->dataset();
    m_chosenKey = QVariant();
    if (ds && ds->isActive()) {
        // The bookmark keeps the user's row across the change of index; it is used only if it is
        // still valid.
        const Bookmark b = ds->bookmark();
        ds->setIndexFieldNames(m_browseIndexFields);
        if (b != InvalidBookmark && ds->bookmarkValid(b))
            ds->gotoBookmark(b);
        // An empty dataset leaves the chosen key null. One key field gives a single value; several
        // give a list in index order, for example "Code;Name" gives two values.
        if (!ds->isEmpty()) {
            const QStringList keys = m_browseIndexFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (keys.size() == 1) {
                m_chosenKey = ds->fieldByName(keys.first().trimmed()).value();
            } else {
                QVariantList values;
                for (const QString &k : keys)
                    values << ds->fieldByName(k.trimmed()).value();
                m_chosenKey = values;
            }
        }
        // The filter is cleared only after the key has been read from the row the user chose.
        ds->setFiltered(false);
        ds->setFilterText(QString());
    }
    // Set even when nothing was chosen, so a reader then finds a null value rather than an old
    // key.
    LookUpKeyValue = m_chosenKey;
}

void TcData::resizeEvent(QResizeEvent *e)
{
    TcMain::resizeEvent(e);
    // A chooser is for picking a row: after a resize the grid has the keys again.
    if (LookUpMode && isVisible())
        frmMain->dbGrid->setFocus();
}

bool TcData::FormKeyPress(QKeyEvent *event)
{
    // Esc stops the work under way first; the next one closes the window.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_work
        && m_work->running()) {
        m_work->stop();
        return true;
    }
    if (TcMain::FormKeyPress(event))
        return true;
    // Enter in a grid chooses the row in lookup mode (the form closes) and otherwise edits it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && qobject_cast<TDBGrid *>(QApplication::focusWidget())) {
        (LookUpMode ? aExit : aEdit)->trigger();
        return true;
    }
    return false;
}

void TcData::aInsertExecute()
{
    TfrmGrid *f = activeGrid();
    Dataset *ds = f ? f->dataset() : nullptr;
    if (!ds)
        return;
    // Insert pressed while the frame's dialog is open closes that dialog first.
    if (f->DataDialog && f->DataDialog->isVisible()) {
        f->DataDialog->close();
        // A dialog cannot be shown again from inside its own modal loop: the
        // loop that showed it opens it again for the new row once it ends.
        if (m_running == f->DataDialog) {
            m_insertAgain = true;
            return;
        }
    }
    if (!detailCanModify(f))
        return;
    // The user's order goes; the list's own (its index) stays, so the new row
    // takes its place in it and the rest keep theirs.
    ds->setIndexFieldNames(ds->indexFieldNames());
    // Panel 3 of the frame shows the sort in effect after the reset.
    f->setPanelText(3, QStringLiteral("Sort: ") + ds->sort());
    ds->append();
    // The new row is appended before the dialog opens, so the dialog edits that row.
    execDialog(f);
}

void TcData::aEditExecute()
{
    TfrmGrid *f = activeGrid();
    Dataset *ds = f ? f->dataset() : nullptr;
    if (!ds)
        return;
    if (f->DataDialog && f->DataDialog->isVisible())
        f->DataDialog->close();
    if (!detailCanModify(f))
        return;
    ds->edit();
    execDialog(f);
}

void TcData::execDialog(TfrmGrid *f)
{
    // A frame without a data dialog gets no dialog. The row stays as append or edit left it.
    if (!f->DataDialog)
        return;
    // Saving and restoring m_running lets dialogs nest: after an inner dialog ends, the outer one
    // is again the running one.
    QPointer<TcDataDialog> outer = m_running;
    m_running = f->DataDialog;
    f->DataDialog->exec();
    m_running = outer;
    // The flag is cleared before the insert runs again, so a further insert request made during
    // that run is recorded afresh.
    if (std::exchange(m_insertAgain, false))
        aInsertExecute();
}

void TcData::aDeleteExecute()
{
    TfrmGrid *f = activeGrid();
    Dataset *ds = f ? f->dataset() : nullptr;
    // A closed dataset is ignored without a message; an open but empty one gets a warning.
    if (!ds || !ds->isActive())
        return;
    // Nothing to ask about: no question, no deletion that does nothing.
    if (ds->isEmpty()) {
        YUMessageDlg(QStringLiteral("Nema podataka za brisanje"), MsgDlgType::Warning, mbOK);
        return;
    }
    if (YUMessageDlg(QStringLiteral("Obrisati podatak !!! "), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    deleteCurrent(*ds);
    // Called whatever deleteCurrent returned, so the master row is refreshed after a failed delete
    // as well.
    rowWritten(f);
}

bool TcData::deleteCurrent(Dataset &ds)
{
    // Only the base table's row goes, also for a dataset built as a join.
    try {
        ds.deleteRecord();
        return true;
    } catch (const DbError &e) {
        // Only a changed-row error is shown here and reported as false; every other database error
        // propagates to the caller.
        if (e.kind() != DbError::RowChanged)
            throw;
        // Nothing was deleted; the list shows the row as it is now, or no more.
        YUMessageDlg(e.message(), MsgDlgType::Warning, mbOK);
        return false;
    }
}

void TcData::aRefreshExecute()
{
    // Focus goes back to the main grid when it is outside frmMain.
    if (!frmMain->isAncestorOf(QApplication::focusWidget()))
        frmMain->dbGrid->setFocus();
    TfrmGrid *f = activeGrid();
    Dataset *ds = f ? f->dataset() : nullptr;
    if (!ds || !ds->isActive())
        return;
    // WaitCursor lasts until the end of the method, for the duration of the requery.
    WaitCursor wait;
    // The filter stays applied through the refresh, so panel 4 tells the truth.
    ds->requery();
}

void TcData::aExitExecute()
{
    // While background work runs, Exit only stops it; pressing it again closes the form.
    if (m_work && m_work->running()) {
        m_work->stop();
        return;
    }
    close();
}

void TcData::done(int r)
{
    // Whatever closes the dialog, running background work is stopped first.
    if (m_work)
        m_work->stop();
    TcMain::done(r);
}

BackgroundWork *TcData::backgroundWork()
{
    // Created on first use and owned by the form; its progress goes to frmMain's status bar.
    if (!m_work)
        m_work = new BackgroundWork(frmMain->sbGrid, this);
    return m_work;
}

void TcData::aHelpExecute()
{
    showHelpTopic(QStringLiteral("Katalozi"));
}

void TcData::aKalExecute()
{
    startCalculator();
}

void TcData::aPrinterSetupExecute()
{
    setupPrinter(this);
}

void TcData::aPrekidStampeExecute()
{
    stopPrinting();
}

void TcData::aPostaviFilterExecute()
{
    TfrmGrid *f = activeGrid();
    // The search text is applied as a filter only while the frame's search panel is visible. The
    // button switches to removing the filter either way.
    if (f && f->Panel1->isVisible()) {
        f->FilterMode = true;
        f->FilterValues = {{f->FilterField, f->edPretraga->text()}};
        f->SearchText = f->edPretraga->text();
        f->SetFilterValue(f->FilterField, f->edPretraga->text(), false);
        f->aPostaviFilterExecute();
        f->aPostaviFilter->trigger();
    }
    filterButton->setDefaultAction(aSkiniFilter);
}

void TcData::aSkiniFilterExecute()
{
    if (TfrmGrid *f = activeGrid())
        f->aSkiniFilter->trigger();
    // Switches the bar button back to setting a filter.
    filterButton->setDefaultAction(aPostaviFilter);
}

void TcData::aExcelDataExecute()
{
    if (TfrmGrid *f = activeGrid())
        f->aExcel->trigger();
}

void TcData::frmMaindbGridKeyUp(QKeyEvent *) {}

void TcData::frmMaindbGridMouseUp(QMouseEvent *) {}

void TcData::LookUpOff(Dataset *)
{
    // Our datasets carry no lookup fields of their own; name lists belong to the frames.
}

QString TcData::layoutFile(const TfrmGrid *frame) const
{
    // One file per form and frame, for example "cData_frmMain" for this form's main grid.
    return Paths::gridLayoutFile(objectName() + QLatin1Char('_') + frame->objectName());
}

void TcData::saveLayout(const TfrmGrid *frame) const
{
    saveGridLayout(frame->dbGrid, frame->model(), layoutFile(frame), false);
}

void TcData::loadLayout(TfrmGrid *frame)
{
    loadGridLayout(frame->dbGrid, frame->model(), layoutFile(frame), false);
}
