/*
 * Holds a TDBGrid that shows a Dataset through a DatasetModel, with a search bar above it that
 * stays hidden until needed and a five-panel status bar below. The dataset's current row and the
 * view's current row are kept in step in both directions, and m_syncing stops each side from
 * echoing the other. Clicking a column title makes that column the search column and sorts by it,
 * or adds it to a multi-column sort when Shift was held; in filter mode it also loads that
 * column's stored filter value into the search box. Typing in the box then either locates a row or
 * rebuilds and applies the filter. Inside the frame, F12 and F11 set and remove the filter, and
 * the owning TcData is told which grid is active as focus enters.
 */
#include "frm_Grid.h"

#include "FieldFocus.h"
#include "YUDlg.h"
#include "c_Data.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "SpreadsheetExport.h"
#include "data/Routines.h"
#include "framework/c_Main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// Titles show the hand; the base header sets its own cursor over a resize handle
// and drops any other one as soon as the mouse moves off it.
class TitleHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // The hand is dropped first so that the base class is free to set its resize cursor over a
        // section edge.
        if (cursor().shape() == Qt::PointingHandCursor)
            unsetCursor();
        QHeaderView::mouseMoveEvent(e);
        // If the base set no cursor of its own (WA_SetCursor is off), the hand goes back on.
        if (!testAttribute(Qt::WA_SetCursor))
            setCursor(Qt::PointingHandCursor);
    }
};

// Rows painted by the frame's state: the row a search found, and the current row
// while the grid has no focus.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TfrmGrid *frame) : QStyledItemDelegate(frame), m_frame(frame) {}
    void initStyleOption(QStyleOptionViewItem *opt, const QModelIndex &index) const override
    {
        // Row colours: while a search has found a row, that current row is drawn light blue with
        // black text, and the other rows are drawn white while the search box has focus. Otherwise
        // the current row is drawn grey while the grid lacks focus, so it stays visible.
        QStyledItemDelegate::initStyleOption(opt, index);
        Dataset *ds = m_frame->dataset();
        // What the grid holds: painting never makes a detail read.
        const bool current = ds && ds->isActive() && index.row() == ds->loadedCurrentRow();
        if (m_frame->Found) {
            if (current) {
                opt->backgroundBrush = QColor(146, 182, 250);
                opt->palette.setColor(QPalette::Highlight, QColor(146, 182, 250));
                opt->palette.setColor(QPalette::HighlightedText, Qt::black);
            } else if (m_frame->edPretraga->hasFocus()) {
                opt->backgroundBrush = Qt::white;
            }
        } else if (current && !m_frame->dbGrid->hasFocus()) {
            opt->backgroundBrush = QColor(192, 192, 192);
            opt->palette.setColor(QPalette::Highlight, QColor(192, 192, 192));
            opt->palette.setColor(QPalette::HighlightedText, Qt::black);
        }
    }

private:
    TfrmGrid *m_frame;
};
} // namespace

// ---------------------------------------------------------------- TDBGrid

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("dbGrid"));
    // The grid only browses: whole rows, one at a time, with no in-place editing.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    // Tab leaves the grid instead of moving between its cells.
    setTabKeyNavigation(false);
    setHorizontalHeader(new TitleHeader(Qt::Horizontal, this));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setCursor(Qt::PointingHandCursor);
    horizontalHeader()->setStretchLastSection(false);
    // One measured row height for every row: large grids stay fast.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 6 pixels, and can be no smaller than the font height plus 2.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
}

void TDBGrid::focusInEvent(QFocusEvent *e)
{
    // The signal is emitted after the base handler, and the viewport is repainted because the
    // current row's grey background depends on whether the grid has focus.
    QTableView::focusInEvent(e);
    emit entered();
    viewport()->update();
}

void TDBGrid::keyPressEvent(QKeyEvent *e)
{
    // Only true is reported on a key press; MultiSort is cleared elsewhere, by a title press
    // without Shift or by FrameEnter.
    if (e->modifiers() & Qt::ShiftModifier)
        emit shiftStateSeen(true);
    QTableView::keyPressEvent(e);
}

void TDBGrid::keyReleaseEvent(QKeyEvent *e)
{
    // Emitted after the base handler has moved the current row, so SetRecNoBar counts the new row.
    QTableView::keyReleaseEvent(e);
    emit keyReleased(e);
}

void TDBGrid::mousePressEvent(QMouseEvent *e)
{
    // A mouse press reports the Shift state either way.
    emit shiftStateSeen(e->modifiers() & Qt::ShiftModifier);
    QTableView::mousePressEvent(e);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *e)
{
    QTableView::mouseReleaseEvent(e);
    emit mouseReleased(e);
}

// ---------------------------------------------------------------- TfrmGrid

TfrmGrid::TfrmGrid(QWidget *parent, const QString &name) : QWidget(parent)
{
    setObjectName(name);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(25);
    auto *h = new QHBoxLayout(Panel1);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(2);
    TntLabel1 = new QLabel(Panel1);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    edPretraga = new QLineEdit(Panel1);
    edPretraga->setObjectName(QStringLiteral("edPretraga"));
    edPretraga->setMinimumWidth(160);
    cbPretPoDeluReci = new QCheckBox(QStringLiteral("Pretraga i filtriranje po delu reči"), Panel1);
    cbPretPoDeluReci->setObjectName(QStringLiteral("cbPretPoDeluReci"));
    Button1 = new QToolButton(Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    h->addWidget(TntLabel1);
    h->addWidget(edPretraga);
    h->addSpacing(12);
    h->addWidget(cbPretPoDeluReci);
    h->addStretch(1);
    h->addWidget(Button1);
    v->addWidget(Panel1);
    // The bar is shown by a title click and hidden by aIskljuciPretragu.
    Panel1->hide();

    dbGrid = new TDBGrid(this);
    m_model = new DatasetModel(this);
    dbGrid->setModel(m_model);
    dbGrid->setItemDelegate(new GridDelegate(this));
    v->addWidget(dbGrid, 1);

    sbGrid = new QStatusBar(this);
    sbGrid->setObjectName(QStringLiteral("sbGrid"));
    sbGrid->setSizeGripEnabled(false);
    // The designed maximum widths of panels 0 to 4; panel 1 shows the record count, 2 the located
    // value, 3 the sort and 4 the filter.
    const int widths[] = {100, 100, 70, 50, 200};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(sbGrid);
        l->setObjectName(QStringLiteral("panel%1").arg(i));
        // Designed widths until the first resize shares the width out (FrameResize);
        // never a minimum, or the panels would hold the window wide.
        l->setMinimumWidth(0);
        l->setMaximumWidth(widths[i]);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (i == 1)
            l->setAlignment(Qt::AlignCenter);
        sbGrid->addWidget(l, 1);
        panels << l;
    }
    v->addWidget(sbGrid);

    aPostaviFilter = new QAction(QStringLiteral("Postavi  filter"), this);
    aPostaviFilter->setObjectName(QStringLiteral("aPostaviFilter"));
    aSkiniFilter = new QAction(QStringLiteral("Skini filter"), this);
    aSkiniFilter->setObjectName(QStringLiteral("aSkiniFilter"));
    aExcel = new QAction(QStringLiteral("Prebaci u Excel"), this);
    aExcel->setObjectName(QStringLiteral("aExcel"));
    aIskljuciPretragu = new QAction(QStringLiteral("Isključi pretragu"), this);
    aIskljuciPretragu->setObjectName(QStringLiteral("aIskljuciPretragu"));
    aIskljuciPretragu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    // Ctrl+F1 works while focus is anywhere inside the frame.
    aIskljuciPretragu->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(aIskljuciPretragu);
    // F12 and F11 reach the frame's own filter actions before the form's (see eventFilter).
    aPostaviFilter->setShortcut(QKeySequence(Qt::Key_F12));
    aPostaviFilter->setShortcutContext(Qt::WidgetShortcut);
    aSkiniFilter->setShortcut(QKeySequence(Qt::Key_F11));
    aSkiniFilter->setShortcutContext(Qt::WidgetShortcut);
    Button1->setDefaultAction(aIskljuciPretragu);
    Button1->setToolButtonStyle(Qt::ToolButtonTextOnly);

    connect(aPostaviFilter, &QAction::triggered, this, [this] { guarded(this, [this] { aPostaviFilterExecute(); }); });
    connect(aSkiniFilter, &QAction::triggered, this, [this] { guarded(this, [this] { aSkiniFilterExecute(); }); });
    connect(aExcel, &QAction::triggered, this, [this] { guarded(this, [this] { aExcelExecute(); }); });
    connect(aIskljuciPretragu, &QAction::triggered, this, [this] { aIskljuciPretraguExecute(); });
    connect(edPretraga, &QLineEdit::textChanged, this, [this] {
        // Text set by code through setSearchText raises m_settingText, so it starts no search.
        if (!m_settingText)
            guarded(this, [this] { edPretragaChange(); });
    });
    connect(cbPretPoDeluReci, &QCheckBox::clicked, this, [this] { guarded(this, [this] { cbPretPoDeluReciClick(); }); });
    // Pressing a title moves focus to the grid before the click is handled.
    connect(dbGrid->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int) { dbGrid->setFocus(); });
    connect(dbGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { guarded(this, [this, logical] { dbGridTitleClick(logical); }); });
    connect(dbGrid, &TDBGrid::shiftStateSeen, this, [this](bool shift) {
        if (shift)
            MultiSort = true;
    });
    // Both handlers of sectionPressed run on the press, before sectionClicked on the release. A
    // title pressed with Shift therefore starts or continues a multi-sort, and one pressed without
    // Shift starts a single sort.
    connect(dbGrid->horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int) { MultiSort = QApplication::keyboardModifiers() & Qt::ShiftModifier; });
    connect(dbGrid, &TDBGrid::entered, this, [this] { guarded(this, [this] { dbGridEnter(); }); });
    connect(dbGrid, &QAbstractItemView::doubleClicked, this, [this] { guarded(this, [this] { dbGridDblClick(); }); });
    connect(dbGrid, &TDBGrid::keyReleased, this, [this](QKeyEvent *e) {
        SetRecNoBar();
        emit gridKeyUp(e);
    });
    connect(dbGrid, &TDBGrid::mouseReleased, this, [this](QMouseEvent *e) {
        SetRecNoBar();
        emit gridMouseUp(e);
    });
    connect(dbGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        // Skipped while the dataset's own move is being mirrored into the view, and for an invalid
        // index.
        if (m_syncing || !cur.isValid())
            return;
        Dataset *ds = dataset();
        if (!ds || !ds->isActive() || ds->loadedCurrentRow() == cur.row())
            return;
        // setRecNo counts from 1, so view row 4 becomes record 5. m_syncing makes the dataset's
        // currentChanged signal return at once from syncViewToDataset instead of moving the view
        // back.
        m_syncing = true;
        guarded(this, [&] { ds->setRecNo(cur.row() + 1); });
        m_syncing = false;
        // A row made current without a key or button let go (a right click that
        // opens a menu) is counted too.
        SetRecNoBar();
        dbGrid->viewport()->update();
    });
    // These event filters catch F11 and F12 and watch the search box's focus (eventFilter).
    for (QWidget *w : {static_cast<QWidget *>(dbGrid), static_cast<QWidget *>(edPretraga), static_cast<QWidget *>(cbPretPoDeluReci)})
        w->installEventFilter(this);
    // Giving focus to the frame passes it to the grid.
    setFocusProxy(dbGrid);
    // Entering the frame: focus arrives from outside it.
    // Focus moving to another window (a dialog) and back is no entering.
    FieldFocus::onEnter(this, [this] { FrameEnter(); });
}

TfrmGrid::~TfrmGrid() = default;

TcData *TfrmGrid::owner() const
{
    // The frame's window when that window is a TcData, otherwise null; every caller checks for
    // null.
    return qobject_cast<TcData *>(window());
}

void TfrmGrid::setDataset(Dataset *ds)
{
    // Connections to the previous dataset are dropped so its signals no longer move this view. A
    // null dataset empties the model and clears the selection.
    for (const auto &c : m_dsConns)
        disconnect(c);
    m_dsConns.clear();
    m_model->setDataset(ds);
    if (ds) {
        m_dsConns << connect(ds, &Dataset::currentChanged, this, [this] { syncViewToDataset(); });
        m_dsConns << connect(ds, &Dataset::dataReset, this, [this] { syncViewToDataset(); });
        m_dsConns << connect(ds, &Dataset::rowInserted, this, [this] { syncViewToDataset(); });
        m_dsConns << connect(ds, &Dataset::rowRemoved, this, [this] { syncViewToDataset(); });
    }
    syncViewToDataset();
}

Dataset *TfrmGrid::dataset() const
{
    return m_model->dataset();
}

void TfrmGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i) {
        // A width of 0 or less keeps the view's current width; model column i matches columns[i].
        if (columns[i].width > 0)
            dbGrid->setColumnWidth(i, columns[i].width);
        dbGrid->setColumnHidden(i, !columns[i].visible);
    }
    syncViewToDataset();
}

void TfrmGrid::syncViewToDataset()
{
    // Mirrors the dataset's current row into the view, keeping the current column (column 0 when
    // there is none yet). A row of -1, or a row the model does not hold yet, clears the selection
    // instead.
    if (m_syncing)
        return;
    Dataset *ds = dataset();
    m_syncing = true;
    const int row = ds && ds->isActive() ? ds->loadedCurrentRow() : -1;
    if (row >= 0 && row < m_model->rowCount()) {
        const int col = std::max(0, dbGrid->currentIndex().column());
        const QModelIndex idx = m_model->index(row, col);
        dbGrid->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dbGrid->scrollTo(idx);
    } else {
        dbGrid->selectionModel()->clearSelection();
    }
    m_syncing = false;
    if (ds && ds->isActive())
        SetRecNoBar();
    dbGrid->viewport()->update();
}

QString TfrmGrid::panelText(int i) const
{
    // Empty for an index outside the five panels.
    return i >= 0 && i < panels.size() ? panels[i]->text() : QString();
}

void TfrmGrid::setPanelText(int i, const QString &t)
{
    if (i >= 0 && i < panels.size()) {
        panels[i]->setText(t);
        // A narrow panel cuts a long text; the whole of it shows on hovering.
        panels[i]->setToolTip(t);
    }
}

void TfrmGrid::SetRecNoBar()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isActive())
        return;
    // The rows on show: a detail is counted once it has read for its master's row.
    setPanelText(1, QStringLiteral("Slog: %1 od %2").arg(ds->loadedCurrentRow() + 1).arg(ds->loadedRecordCount()));
    sbGrid->repaint();
}

void TfrmGrid::SetIsLocateBar(int column, const QString &text)
{
    setPanelText(2, QStringLiteral("Polje: ") + m_model->titleOf(column) + QStringLiteral("= ") + text);
}

int TfrmGrid::fieldColumnType(const QString &field) const
{
    Dataset *ds = dataset();
    const Field *f = ds && ds->isActive() ? ds->findField(field) : nullptr;
    if (!f)
        return 0;
    // 1 for text columns and 2 for number columns. 0 covers every other type, an inactive dataset
    // and a missing field, and such a column is neither searched nor filtered.
    switch (f->dataType()) {
    case FieldType::Text:
    case FieldType::FixedText: return 1;
    case FieldType::Integer:
    case FieldType::Decimal: return 2;
    default: break;
    }
    return 0;
}

bool TfrmGrid::isSearchableField(const QString &field) const
{
    return fieldColumnType(field) != 0;
}

QString TfrmGrid::SetFilterValue(const QString &field, const QString &newValue, bool keep)
{
    // Sets `field`'s value (unless `keep`), returns its previous value and rebuilds FilterText
    // from every stored value. Names match case-insensitively, and every matching entry is
    // updated. With Name="Ab" and Qty="3" stored and partial-word matching off, FilterText is
    // "Name LIKE 'Ab%' AND Qty=3"; with it on, the first part becomes "Name LIKE '%Ab%'".
    Found = false;
    QString old;
    bool present = false;
    for (auto &pair : FilterValues)
        if (pair.first.compare(field, Qt::CaseInsensitive) == 0) {
            present = true;
            old = pair.second;
            if (!keep)
                pair.second = newValue;
        }
    // A column used for the first time joins the expression at once, so what is
    // shown is what is applied.
    if (!present)
        FilterValues.append({field, newValue});
    QStringList parts;
    const bool anywhere = cbPretPoDeluReci->isChecked();
    for (const auto &pair : FilterValues) {
        // Empty values and columns of type 0 add nothing, so clearing a value drops its condition.
        if (pair.second.isEmpty())
            continue;
        switch (fieldColumnType(pair.first)) {
        case 1:
            parts << (anywhere ? pair.first + QStringLiteral(" LIKE '%") + pair.second + QStringLiteral("%'")
                               : pair.first + QStringLiteral(" LIKE '") + pair.second + QStringLiteral("%'"));
            break;
        case 2:
            parts << pair.first + QLatin1Char('=') + pair.second;
            break;
        default:
            break;
        }
    }
    FilterText = parts.join(QStringLiteral(" AND "));
    return old;
}

void TfrmGrid::setSearchText(const QString &t)
{
    m_settingText = true;
    edPretraga->setText(t);
    m_settingText = false;
}

void TfrmGrid::dbGridTitleClick(int column)
{
    Dataset *ds = dataset();
    if (!ds || !ds->isActive() || column < 0 || column >= m_model->columnCount())
        return;
    const int fi = m_model->fieldIndexOf(column);
    // Only data fields can be sorted or searched; any other field kind, or a column with no field,
    // gets a warning and ends the search.
    if (fi < 0 || ds->field(fi).kind() != FieldKind::Data) {
        StandardMessageDlg(QStringLiteral("Po ovom polju se ne može vršiti pretraga !"), MsgDlgType::Warning, mbOK);
        SearchActive = false;
        return;
    }
    const QString field = ds->field(fi).fieldName();
    const QString title = m_model->titleOf(column);
    const Bookmark b = ds->bookmark();
    auto setSortQuietly = [&](const QString &s) {
        try {
            ds->setSort(s);
        } catch (const DbError &) {
            // A sort the dataset refuses is ignored.
        }
    };
    if (!MultiSort) {
        SortList.clear();
        FilterField = field;
        const QString cur = ds->sort();
        // The direction alternates on each click: a sort "Name DESC" becomes "Name ASC", and "Name
        // ASC" becomes "Name DESC". A column not sorted first gets DESC.
        const QString dir = (cur.startsWith(field) && !cur.contains(QLatin1String(" ASC"))) ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        setSortQuietly(field + dir);
        SortList.append({field, dir});
        setPanelText(3, QStringLiteral("Sort: ") + ds->sort());
    } else if (!SortList.isEmpty()) {
        setSortQuietly(QString());
        bool present = false;
        QStringList parts;
        // The clicked column flips its direction in place, or is appended ascending. From [Name
        // DESC], a Shift-click on Qty gives "Name DESC, Qty ASC", and another on Name gives "Name
        // ASC, Qty ASC".
        for (auto &pair : SortList) {
            if (pair.first.compare(field, Qt::CaseInsensitive) == 0) {
                present = true;
                pair.second = pair.second == QLatin1String(" DESC") ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            }
            parts << pair.first + pair.second;
        }
        if (!present) {
            SortList.append({field, QStringLiteral(" ASC")});
            parts << field + QStringLiteral(" ASC");
        }
        setSortQuietly(parts.join(QStringLiteral(", ")));
        setPanelText(3, QStringLiteral("Sort: ") + ds->sort());
    }
    // Returns to the row that was current before the sort, if its bookmark is still valid.
    if (b != InvalidBookmark && ds->bookmarkValid(b))
        ds->gotoBookmark(b);

    TntLabel1->clear();
    TntLabel1->repaint();
    TntLabel1->setText(title);
    if (FilterMode) {
        TntLabel1->setText(title);
        FilterField = field;
        if (isSearchableField(field)) {
            // keep=true returns the column's stored filter value without changing it, and
            // setSearchText puts it back in the box without triggering a new filter.
            setSearchText(SetFilterValue(field, QString(), true));
        } else {
            SystemMessageBox(QStringLiteral("Na ovom polju se ne može postaviti filter"), QStringLiteral("Filter"), BoxIcon::Exclamation);
            setSearchText(QString());
        }
    }
    // Each click starts a fresh search on the clicked column, with empty search text.
    SearchActive = true;
    SearchColumn = column;
    SearchField = field;
    SearchText.clear();
    SetIsLocateBar(column, QString());

    auto showBar = [this] {
        Panel1->show();
        edPretraga->setFocus();
    };
    // The title's decoration depends on the mode. Without Shift or filter mode it turns red and
    // every other decoration is reset; filter mode uses black; filter mode with Shift uses green;
    // and a Shift sort on a column other than FilterField uses dark yellow. Only these cases show
    // the bar.
    if (!MultiSort && !FilterMode) {
        m_model->resetTitleDecorations();
        m_model->setTitleDecoration(column, Qt::red, true);
        TntLabel1->setText(title);
        showBar();
    } else if (!MultiSort && FilterMode) {
        if (isSearchableField(FilterField)) {
            m_model->setTitleDecoration(column, Qt::black, true);
            showBar();
        }
    } else if (MultiSort && FilterMode) {
        if (isSearchableField(FilterField)) {
            m_model->setTitleDecoration(column, QColor(0, 128, 0), true);
            showBar();
        }
    } else {
        if (field.compare(FilterField, Qt::CaseInsensitive) != 0 && !SortList.isEmpty()) {
            m_model->setTitleDecoration(column, QColor(200, 160, 0), true);
            showBar();
        } else {
            TntLabel1->setText(title);
        }
    }
}

void TfrmGrid::edPretragaChange()
{
    Dataset *ds = dataset();
    // In filter mode each change to the text is stored as the filter column's value and applied at
    // once.
    if (FilterMode) {
        SearchText = edPretraga->text();
        if (isSearchableField(FilterField))
            SetFilterValue(FilterField, SearchText, false);
        aPostaviFilterExecute();
        return;
    }
    if (!ds || !ds->isActive()) {
        StandardMessageDlg(QStringLiteral("Tabela nije aktivna za pretraživanje !"), MsgDlgType::Warning, mbOK);
        return;
    }
    if (!SearchActive)
        return;
    SearchText = edPretraga->text();
    // Partial-word matching applies only to a non-empty text, and SearchText then gets a leading
    // '%'.
    const bool anywhere = cbPretPoDeluReci->isChecked() && !SearchText.isEmpty();
    if (SearchText.isEmpty()) {
        // An empty box leaves the current row.
        Found = false;
    } else {
        Found = ds->locate(SearchField, SearchText, LocateOptions{true, true, anywhere});
    }
    if (anywhere)
        SearchText.prepend(QLatin1Char('%'));
    SetIsLocateBar(SearchColumn, edPretraga->text());
    dbGrid->viewport()->update();
}

void TfrmGrid::cbPretPoDeluReciClick()
{
    if (FilterMode) {
        SearchText = edPretraga->text();
        if (isSearchableField(FilterField))
            SetFilterValue(FilterField, SearchText, false);
        aPostaviFilter->trigger();
        return;
    }
    Dataset *ds = dataset();
    if (ds && ds->isActive())
        edPretragaChange();
}

void TfrmGrid::applyFilterToDataset(bool showText)
{
    // Expects a non-null dataset; both callers have already checked that it is active.
    Dataset *ds = dataset();
    QList<FilterCondition> conds;
    const bool anywhere = cbPretPoDeluReci->isChecked();
    for (const auto &pair : FilterValues) {
        if (pair.second.isEmpty())
            continue;
        const int t = fieldColumnType(pair.first);
        if (t == 1)
            conds << FilterCondition{pair.first, FilterCondition::Like, pair.second, anywhere};
        else if (t == 2)
            conds << FilterCondition{pair.first, FilterCondition::Equals, pair.second, false};
    }
    // Filtering is switched off and the old text cleared before the new conditions go in, so the
    // dataset is never filtered with new conditions alongside old text. After filtering, the first
    // row becomes current and the view follows it.
    ds->setFiltered(false);
    ds->setFilterText(QString());
    ds->setFilterConditions(conds);
    ds->setFilterText(FilterText);
    ds->setFiltered(true);
    if (showText)
        setPanelText(4, FilterText);
    ds->first();
    syncViewToDataset();
}

void TfrmGrid::aPostaviFilterExecute()
{
    Dataset *ds = dataset();
    // Acts only while the search bar is visible and a column has been chosen.
    if (!ds || !ds->isActive() || !Panel1->isVisible() || !SearchActive)
        return;
    // A non-empty search text is applied only when the search column is text or number. With an
    // empty text the other columns' stored conditions are still applied, and with none left the
    // filter is removed.
    if (!SearchText.isEmpty()) {
        // A number column's condition shows in panel 4 too: it shows what is applied.
        if (fieldColumnType(SearchField) != 0)
            applyFilterToDataset(true);
    } else if (!FilterText.isEmpty()) {
        applyFilterToDataset(true);
    } else {
        ds->setFiltered(false);
        ds->setFilterConditions({});
        ds->setFilterText(QString());
        setPanelText(4, QString());
    }
}

void TfrmGrid::aSkiniFilterExecute()
{
    Dataset *ds = dataset();
    if (ds && ds->isActive())
        ds->setFiltered(false);
    if (ds)
        ds->setFilterText(QString());
    // FilterValues are kept, so the next title click in filter mode fills the box with the
    // column's old value again.
    FilterText.clear();
    setPanelText(4, QString());
}

void TfrmGrid::aExcelExecute()
{
    if (Dataset *ds = dataset())
        ExportToSpreadsheet(*ds);
}

void TfrmGrid::aIskljuciPretraguExecute()
{
    // Only hides the bar; the search column and filter stay as they were.
    Panel1->hide();
}

void TfrmGrid::FrameEnter()
{
    // Coming into the frame from outside starts a single sort and empties FilterText; the stored
    // filter values stay.
    MultiSort = false;
    SortList.clear();
    FilterText.clear();
    Dataset *ds = dataset();
    if (ds && ds->isActive()) {
        SetRecNoBar();
        if (TcData *o = owner())
            o->setActiveGrid(this);
    }
}

void TfrmGrid::dbGridEnter()
{
    // Once the grid has focus, the found row is no longer painted as found.
    Found = false;
    if (TcData *o = owner())
        o->setActiveGrid(this);
}

void TfrmGrid::dbGridDblClick()
{
    TcData *o = owner();
    if (!o)
        return;
    // In lookup mode a double click triggers the owner's exit action; otherwise it triggers the
    // owner's edit action.
    if (o->LookUpMode)
        o->aExit->trigger();
    else
        o->aEdit->trigger();
}

void TfrmGrid::FrameResize()
{
    // Each status panel is at most a fifth of the frame's width: 800 pixels gives 160 each.
    const int w = width() / 5;
    for (QLabel *l : panels)
        l->setMaximumWidth(w);
}

void TfrmGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FrameResize();
}

bool TfrmGrid::eventFilter(QObject *o, QEvent *e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // Inside the frame F12 and F11 are the frame's filter keys.
        auto *ke = static_cast<QKeyEvent *>(e);
        if ((ke->key() == Qt::Key_F12 || ke->key() == Qt::Key_F11) && ke->modifiers() == Qt::NoModifier) {
            // Accepting the override keeps the window's own F12 and F11 shortcuts from taking the
            // key, so it arrives below as a key press.
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_F12) {
            aPostaviFilter->trigger();
            return true;
        }
        if (ke->modifiers() == Qt::NoModifier && ke->key() == Qt::Key_F11) {
            aSkiniFilter->trigger();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (o == edPretraga) {
            // Delete edits the search text while the box has focus.
            if (TcData *ow = owner())
                ow->aDelete->setShortcut(QKeySequence());
        }
        break;
    case QEvent::FocusOut:
        if (o == edPretraga) {
            if (TcData *ow = owner())
                ow->aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
            // Repainted because the white rows drawn during a search depend on whether the search
            // box has focus.
            dbGrid->viewport()->update();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}
