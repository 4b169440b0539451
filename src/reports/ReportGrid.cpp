/*
 * A report grid widget: a tree view over a ReportModel, a header whose sections come from a
 * separate HeaderModel, an optional group-by panel above it and a footer below it that paints
 * column sums under their header sections. ReportGrid owns every part, and the parts call back
 * into it (titleClicked, titleDropped, chipDropped, onCurrentChanged); the grid then pushes the
 * sort order to the dataset and the grouping to the model. Around each model reset it records open
 * groups by their value paths and the focused row by key fields or position, then restores both in
 * onRebuilt. The grid also saves and loads its layout in an ini file and exports the shown rows to
 * a workbook with outline levels.
 */
#include "ReportGrid.h"

#include "ReportStyles.h"
#include "data/Collation.h"
#include "data/Dataset.h"
#include "data/IniFile.h"
#include "data/SpreadsheetWriter.h"
#include "framework/Guard.h"
#include "framework/RowMenu.h"

#include <QAbstractTableModel>
#include <QApplication>
#include "framework/SaveDialog.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

// The titles get their own model so that a regrouping or a reload, which resets
// the rows, never resets the columns' widths, places and visibility.
class HeaderModel : public QAbstractTableModel {
public:
    // m_rows is used only to answer headerData; the column count lives here, so a reset of the row
    // model leaves this model and the header's sections alone.
    explicit HeaderModel(ReportModel *rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows) {}
    // The header reads only columns and titles, so the model has no rows.
    int rowCount(const QModelIndex & = {}) const override { return 0; }
    // Only the top level has columns; a child index reports none, as a flat table model should.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    // Captions, fonts and the other roles come straight from the row model, so the titles always
    // match its column definitions.
    QVariant headerData(int section, Qt::Orientation o, int role) const override { return m_rows->headerData(section, o, role); }
    // A full reset: the header forgets its section widths, moves and hidden flags. setColumns
    // calls it when the whole column set is replaced.
    void resetTo(int count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    // Appends sections at the end and keeps the existing ones as they are. Example: with m_count
    // 5, growTo(7) inserts columns 5 and 6.
    void growTo(int count)
    {
        // It never shrinks; asking for an equal or smaller count does nothing.
        if (count <= m_count)
            return;
        beginInsertColumns({}, m_count, count - 1);
        m_count = count;
        endInsertColumns();
    }

private:
    ReportModel *m_rows;
    int m_count = 0;
};

namespace {
// A parentless top-level tooltip window that follows the pointer during a drag. Its creator owns
// it, and both the header and the group panel delete it on release.
QLabel *makeGhost(const QString &text)
{
    auto *g = new QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    g->setObjectName(QStringLiteral("dragGhost"));
    g->setStyleSheet(QStringLiteral("QLabel { background: #fff8d0; border: 1px solid #7a7a7a; padding: 2px 6px; }"));
    g->adjustSize();
    return g;
}

// A function-local static, built on first use with a default that asks for an .xlsx path. Any
// later SetReportSaveDialog replaces it for every grid.
ReportSaveDialog &saveDialog()
{
    static ReportSaveDialog d = [](QWidget *parent, const QString &suggested) {
        QString path = AskSaveFile(parent, QStringLiteral("Snimi"), suggested, QStringLiteral("Excel (*.xlsx)"), QStringLiteral("xlsx"));
        // Example: "izvestaj" becomes "izvestaj.xlsx" and "a.XLSX" is kept, since the check
        // ignores case. An empty path (nothing chosen) stays empty.
        if (!path.isEmpty() && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            path += QStringLiteral(".xlsx");
        return path;
    };
    return d;
}
} // namespace

void SetReportSaveDialog(ReportSaveDialog dialog)
{
    // From now on every AskReportSavePath call goes through the new callable.
    saveDialog() = std::move(dialog);
}

QString AskReportSavePath(QWidget *parent, const QString &suggestedName)
{
    return saveDialog()(parent, suggestedName);
}

// ---------------------------------------------------------------- header

ReportHeader::ReportHeader(ReportGrid *grid) : QHeaderView(Qt::Horizontal), m_grid(grid)
{
    // Movable, clickable sections, with no built-in sort indicator: paintSection draws its own
    // arrow and level number for each sort level.
    setObjectName(QStringLiteral("header"));
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultSectionSize(90);
    setMinimumSectionSize(20);
    // The modifiers come from the press. m_ignoreClick is raised only while the synthetic release
    // after a drag-out runs, so that release never reaches titleClicked.
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_ignoreClick)
            return;
        m_grid->titleClicked(section, m_mods);
    });
}

void ReportHeader::mousePressEvent(QMouseEvent *e)
{
    // The column under a left press is recorded, or -1 for any other button; that -1 later keeps
    // moves and releases from starting a drag-out.
    m_pressed = e->button() == Qt::LeftButton ? logicalIndexAt(e->position().toPoint()) : -1;
    m_pressPos = e->position().toPoint();
    m_mods = e->modifiers();
    m_draggingOut = false;
    m_ignoreClick = false;
    // The base class must see every press, so that moving and resizing sections still work.
    QHeaderView::mousePressEvent(e);
}

void ReportHeader::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // A title is carried off only when the group panel is shown, the left button is held and the
    // press was on a section.
    if (m_pressed >= 0 && (e->buttons() & Qt::LeftButton) && m_grid->groupPanelVisible()) {
        // Only leaving the header above or below counts; sideways moves inside it remain ordinary
        // section moves.
        const bool outside = pos.y() < 0 || pos.y() >= height();
        // Example: with a start-drag distance of 10, moving 4 px out through the bottom edge does
        // not start a drag yet, while 12 px does.
        if (!m_draggingOut && outside && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            m_draggingOut = true;
        if (m_draggingOut) {
            if (!m_ghost)
                m_ghost = makeGhost(m_grid->model()->captionOf(m_pressed));
            m_ghost->move(mapToGlobal(pos) + QPoint(8, 8));
            m_ghost->show();
            return; // the titles stay where they are while a title is carried off
        }
    }
    // Once a drag-out has begun the base class no longer sees moves, so the pressed section is
    // neither moved nor resized.
    QHeaderView::mouseMoveEvent(e);
}

void ReportHeader::mouseReleaseEvent(QMouseEvent *e)
{
    // Without a drag-out the release behaves normally and may emit sectionClicked. m_pressed is
    // cleared after the base class has handled it.
    if (!m_draggingOut) {
        QHeaderView::mouseReleaseEvent(e);
        m_pressed = -1;
        return;
    }
    // Both the column and the drop point are taken before the state is reset and the ghost
    // deleted.
    const int column = m_pressed;
    const QPoint global = mapToGlobal(e->position().toPoint());
    m_draggingOut = false;
    m_pressed = -1;
    delete m_ghost;
    m_ghost = nullptr;
    // The header ends its own press where it began: nothing moves, nothing sorts.
    m_ignoreClick = true;
    // The synthetic release at the press point finishes the base class's pending press without
    // moving a section. m_ignoreClick keeps the click signal it may emit from sorting.
    QMouseEvent back(QEvent::MouseButtonRelease, QPointF(m_pressPos), QPointF(mapToGlobal(m_pressPos)), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    QHeaderView::mouseReleaseEvent(&back);
    m_ignoreClick = false;
    // The grid decides from the global point whether the drop landed on the group panel.
    m_grid->titleDropped(column, global);
}

// The base paint runs inside save and restore, so whatever painter state it changes does not reach
// the arrows drawn afterwards.
void ReportHeader::paintSection(QPainter *p, const QRect &rect, int logicalIndex) const
{
    p->save();
    QHeaderView::paintSection(p, rect, logicalIndex);
    p->restore();
    // Each sort level that names this column draws its own arrow, so every sorted column gets an
    // arrow whatever its level.
    const QList<ReportGrid::SortItem> sort = m_grid->sortOrder();
    for (int i = 0; i < sort.size(); ++i) {
        if (sort[i].column != logicalIndex)
            continue;
        // A small arrow at the right; the level's number when more than one sorts.
        const int s = 4, cx = rect.right() - 8, cy = rect.center().y();
        // The arrow sits 8 px from the right edge. Example: with rect.right() at 100, cx is 92 and
        // the triangle spans x 88 to 96, about 4 px above and below the middle.
        QPolygon tri;
        // A descending level points down and an ascending one points up.
        if (sort[i].descending)
            tri << QPoint(cx - s, cy - s / 2) << QPoint(cx + s, cy - s / 2) << QPoint(cx, cy + s / 2 + 1);
        else
            tri << QPoint(cx - s, cy + s / 2) << QPoint(cx + s, cy + s / 2) << QPoint(cx, cy - s / 2 - 1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(70, 70, 70));
        p->drawPolygon(tri);
        if (sort.size() > 1) {
            QFont f = font();
            f.setPixelSize(8);
            p->setFont(f);
            p->setPen(QColor(70, 70, 70));
            // The 1-based level number goes in a 10 px box just left of the arrow, from cx-16 to
            // cx-6.
            p->drawText(QRect(cx - 16, rect.top(), 10, rect.height()), Qt::AlignCenter, QString::number(i + 1));
        }
        p->restore();
    }
}

// ---------------------------------------------------------------- group-by panel

GroupPanel::GroupPanel(ReportGrid *grid) : QWidget(grid), m_grid(grid)
{
    // A grey strip holding one chip per grouping level and a hint label; refresh shows the hint
    // only while there is no grouping.
    setObjectName(QStringLiteral("GroupByBox"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    setMinimumHeight(34);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(6);
    m_hint = new QLabel(QStringLiteral("Prevucite zaglavlje kolone ovde da biste grupisali po toj koloni"), this);
    m_hint->setObjectName(QStringLiteral("lblGroupHint"));
    m_hint->setStyleSheet(QStringLiteral("color: #e8e8e8;"));
    l->addWidget(m_hint);
    // The stretch keeps chips and hint packed to the left. Chips are inserted before the hint, so
    // they stay in level order.
    l->addStretch(1);
}

void GroupPanel::refresh()
{
    // All chips are rebuilt from the grid's grouping on every refresh. This is why a chip release
    // defers its action: its own label is deleted here.
    qDeleteAll(m_chips);
    m_chips.clear();
    auto *l = static_cast<QHBoxLayout *>(layout());
    const QList<GroupLevel> levels = m_grid->grouping();
    for (int i = 0; i < levels.size(); ++i) {
        auto *chip = new QLabel(this);
        chip->setObjectName(QStringLiteral("groupChip%1").arg(i));
        chip->setText(m_grid->model()->captionOf(levels[i].column) + (levels[i].descending ? QStringLiteral("  ▼") : QStringLiteral("  ▲")));
        chip->setStyleSheet(QStringLiteral("QLabel { background: #e8e8e8; border: 1px solid #404040; padding: 3px 8px; }"));
        chip->setCursor(Qt::OpenHandCursor);
        // The panel filters each chip's mouse events; see eventFilter.
        chip->installEventFilter(this);
        l->insertWidget(i, chip);
        m_chips << chip;
    }
    m_hint->setVisible(levels.isEmpty());
}

// The insert position is the number of chips whose centre lies left of the point. Example: centres
// at x 40, 120 and 200 with a drop at 150 give 2, so the level goes between the second and third
// chip.
int GroupPanel::levelAt(const QPoint &globalPos) const
{
    const QPoint p = mapFromGlobal(globalPos);
    int level = 0;
    for (QLabel *c : m_chips)
        if (c->geometry().center().x() < p.x())
            ++level;
    return level;
}

bool GroupPanel::eventFilter(QObject *o, QEvent *e)
{
    // The cast only serves the pointer lookup; an object that is not a chip gives -1 and is passed
    // to the base filter.
    const int chip = int(m_chips.indexOf(static_cast<QLabel *>(o)));
    if (chip < 0)
        return QWidget::eventFilter(o, e);
    auto *label = m_chips[chip];
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        // Only a left press arms a drag or a click, but every press on a chip is consumed.
        if (me->button() == Qt::LeftButton) {
            m_pressedChip = chip;
            m_pressPos = me->position().toPoint();
            m_dragging = false;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(e);
        // Moves count only for the chip that was pressed, and only while the left button is held.
        if (m_pressedChip == chip && (me->buttons() & Qt::LeftButton)) {
            if (!m_dragging && (me->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
                m_dragging = true;
            if (m_dragging) {
                if (!m_ghost)
                    m_ghost = makeGhost(label->text());
                m_ghost->move(label->mapToGlobal(me->position().toPoint()) + QPoint(8, 8));
                m_ghost->show();
            }
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(e);
        // A release on another chip or with another button is swallowed and changes nothing.
        if (m_pressedChip != chip || me->button() != Qt::LeftButton)
            return true;
        const bool dragged = m_dragging;
        // The global point is taken while the label still exists; the queued call below runs after
        // refresh may have deleted it.
        const QPoint global = label->mapToGlobal(me->position().toPoint());
        m_pressedChip = -1;
        m_dragging = false;
        delete m_ghost;
        m_ghost = nullptr;
        // The grid rebuilds the chips: leave this one's handler first.
        QMetaObject::invokeMethod(
            m_grid,
            [grid = m_grid, chip, dragged, global] {
                // A dragged chip regroups, reorders or ungroups in chipDropped. A plain click
                // flips that level's direction. The bound check matters because the grouping may
                // change before the queued call runs.
                if (dragged) {
                    grid->chipDropped(chip, global);
                } else {
                    QList<GroupLevel> levels = grid->grouping();
                    if (chip < levels.size()) {
                        levels[chip].descending = !levels[chip].descending;
                        grid->setGrouping(levels);
                    }
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QWidget::eventFilter(o, e);
    }
}

// ---------------------------------------------------------------- rows

namespace {
// A 12 px strip in the view's left viewport margin that draws a black pointer at the current row.
class IndicatorBar : public QWidget {
public:
    explicit IndicatorBar(QTreeView *view) : QWidget(view), m_view(view) { setObjectName(QStringLiteral("RecordIndicator")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const QModelIndex cur = m_view->currentIndex();
        if (!cur.isValid())
            return;
        const QRect r = m_view->visualRect(cur);
        if (!r.isValid())
            return;
        // visualRect is in viewport coordinates. Adding the viewport's y and subtracting the bar's
        // y gives the bar's own coordinates.
        const int y = r.center().y() + m_view->viewport()->y() - this->y();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A right-pointing triangle, 8 px tall and 5 px wide, centred on the row.
        p.drawPolygon(QPolygon{QPoint(4, y - 4), QPoint(4, y + 4), QPoint(9, y)});
    }

private:
    QTreeView *m_view;
};
} // namespace

ReportTreeView::ReportTreeView(ReportGrid *grid) : QTreeView(grid), m_grid(grid)
{
    // The object name comes from the grid's view name, which also prefixes the layout's ini
    // sections.
    setObjectName(grid->viewName());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows cannot be edited in place, and exactly one whole row is selected at a time.
    setUniformRowHeights(true); // one row height for all: large reports stay fast
    // The grid turns decoration on only while it groups (setGrouping, onRebuilt).
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setAllColumnsShowFocus(false);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view never sorts: the grid sets the order on the dataset in applySort. This call also
    // makes the titles unclickable, which the grid undoes after setting the header.
    setSortingEnabled(false);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
}

// The bar and the 12 px margin are created or removed together. updateGeometries then places the
// bar flush against the viewport's left edge.
void ReportTreeView::setRecordIndicator(bool on)
{
    if (on == recordIndicator())
        return;
    if (on) {
        m_indicator = new IndicatorBar(this);
        m_indicator->show();
        setViewportMargins(12, 0, 0, 0);
    } else {
        delete m_indicator;
        m_indicator = nullptr;
        setViewportMargins(0, 0, 0, 0);
    }
    updateGeometries();
}

// Runs on every geometry change, so the bar keeps the viewport's height and top as the header or
// scroll bars change.
void ReportTreeView::updateGeometries()
{
    QTreeView::updateGeometries();
    if (m_indicator) {
        const QRect vg = viewport()->geometry();
        m_indicator->setGeometry(vg.left() - 12, vg.top(), 12, vg.height());
        m_indicator->update();
    }
}

// The indicator is repainted for the new row before the grid syncs the dataset and the key.
void ReportTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_indicator)
        m_indicator->update();
    m_grid->onCurrentChanged(current);
}

// The footer positions its sums by sectionViewportPosition, so it must repaint on every horizontal
// scroll.
void ReportTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (m_indicator)
        m_indicator->update();
    if (dx)
        m_grid->footer()->update();
}

// Detail rows are painted by the base class. Group rows are painted here in full: background,
// open/close box, bold label, then each summed column's group total under its section.
void ReportTreeView::drawRow(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    const ReportModel *m = m_grid->model();
    if (!m->isGroup(index)) {
        QTreeView::drawRow(p, opt, index);
        return;
    }
    // A group row: its value and count across the row, its sums under their columns.
    const QRect row = opt.rect;
    // Only the row and the parent are compared, not the column, so the whole group row shows as
    // current whichever column has focus.
    const bool current = currentIndex().isValid() && currentIndex().row() == index.row()
                         && currentIndex().parent() == index.parent();
    // keepHighlight is set by setKeepFocusedRowHighlighted. It keeps the current group row
    // highlighted while the focus is elsewhere.
    const bool focused = hasFocus() || m_grid->property("keepHighlight").toBool();
    QColor bg(225, 225, 225);
    QColor fg = palette().color(QPalette::Text);
    if (current && focused) {
        bg = palette().color(QPalette::Active, QPalette::Highlight);
        fg = palette().color(QPalette::Active, QPalette::HighlightedText);
    }
    p->fillRect(row, bg);
    const QHeaderView *h = header();
    // The box and label start in the first shown column in visual order, the same column
    // syncTreeColumn makes the tree column.
    int first = -1;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical)) {
            first = logical;
            break;
        }
    }
    if (first < 0)
        return;
    const int level = index.data(ReportModel::GroupLevelRole).toInt();
    // Example: first column at x 0, indentation 20, level 1: x0 is 20 and the 9 px box starts at x
    // 25, since (20-9)/2 is 5.
    const int x0 = h->sectionViewportPosition(first) + level * indentation();
    // The box that opens and closes the group, where the view looks for it.
    const QRect box(x0 + (indentation() - 9) / 2, row.center().y() - 4, 9, 9);
    p->save();
    p->setPen(fg);
    p->setBrush(Qt::white);
    p->drawRect(box);
    p->setPen(Qt::black);
    p->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    // The horizontal bar is always drawn; a collapsed group also gets the vertical bar, making a
    // plus.
    if (!isExpanded(index))
        p->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    // The label reaches the first sum shown on the right of it.
    int labelEnd = row.right();
    QFont bold = font();
    bold.setBold(true);
    // Columns are walked in visual order, so the first summed column right of the box and
    // indentation ends the label 4 px before its left edge.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || !m->hasSum(c))
            continue;
        const int x = h->sectionViewportPosition(c);
        if (x > x0 + indentation()) {
            labelEnd = std::min(labelEnd, x - 4);
            break;
        }
    }
    p->setFont(bold);
    p->setPen(fg);
    // The width is clamped at 0 when a sum column starts right at the label. The text is then
    // elided to the available room.
    const QRect label(x0 + indentation() + 2, row.top(), std::max(0, labelEnd - x0 - indentation() - 2), row.height());
    p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(m->groupText(index), Qt::ElideRight, label.width()));
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || !m->hasSum(c))
            continue;
        const ReportStyle &st = cxStyle(m->columns()[c].style);
        QFont f = st.font;
        f.setBold(true);
        p->setFont(f);
        // A sum takes its column style's colour, except on the focused current row, where the
        // highlight text colour keeps it readable.
        p->setPen(current && focused ? fg : (st.text.isValid() ? st.text : fg));
        // The same horizontal span as the column's section, 2 px in and 6 px narrower,
        // right-aligned like the footer's sums.
        const QRect cell(h->sectionViewportPosition(c) + 2, row.top(), h->sectionSize(c) - 6, row.height());
        p->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, m->groupSumText(index, c));
    }
    p->setPen(QColor(190, 190, 190));
    // A light line under each group row separates it from the rows below.
    p->drawLine(row.bottomLeft(), row.bottomRight());
    p->restore();
}

// On a group row, plus or right opens, minus closes, left closes or climbs to the parent, and
// Enter toggles. On a detail row, left and right step between shown columns. Printable text feeds
// the incremental search and Backspace shortens it. Any other key clears the search and goes to
// the base class.
void ReportTreeView::keyPressEvent(QKeyEvent *e)
{
    const QModelIndex cur = currentIndex();
    const ReportModel *m = m_grid->model();
    const bool onGroup = cur.isValid() && m->isGroup(cur);
    const int key = e->key();
    // The keypad flag is dropped, so the numeric keypad's plus and minus count as plain keys.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (onGroup && mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Plus:
        case Qt::Key_Right:
            expand(cur);
            return;
        case Qt::Key_Minus:
            collapse(cur);
            return;
        case Qt::Key_Left:
            if (isExpanded(cur))
                collapse(cur);
            else if (cur.parent().isValid())
                setCurrentIndex(cur.parent());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            setExpanded(cur, !isExpanded(cur));
            return;
        default: break;
        }
    }
    if (!onGroup && cur.isValid() && (key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
        // Left and right move the focused column, as the titles stand.
        const QList<int> shown = m_grid->shownColumns();
        // Example: shown columns [3, 0, 2] with focus on column 0 (at 1): right moves to column 2,
        // left to column 3. At either end nothing moves, but the search is still cleared.
        const int at = int(shown.indexOf(cur.column()));
        const int to = at + (key == Qt::Key_Left ? -1 : 1);
        if (at >= 0 && to >= 0 && to < shown.size()) {
            setCurrentIndex(cur.siblingAtColumn(shown[to]));
            scrollTo(currentIndex());
        }
        m_grid->clearSearch();
        return;
    }
    // Backspace restarts the search with one character fewer. Example: "abc" is cleared and "ab"
    // searched again from the focused row, which still matches, so the focus stays.
    if (key == Qt::Key_Backspace && !m_grid->searchText().isEmpty()) {
        const QString t = m_grid->searchText().chopped(1);
        m_grid->clearSearch();
        if (!t.isEmpty())
            m_grid->typeSearch(t);
        return;
    }
    const QString text = e->text();
    // Shift is allowed, so capitals search; Ctrl and Alt combinations pass to the base class and
    // the shortcuts.
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        m_grid->typeSearch(text);
        return;
    }
    m_grid->clearSearch();
    QTreeView::keyPressEvent(e);
}

// ---------------------------------------------------------------- footer

FooterBar::FooterBar(ReportGrid *grid) : QWidget(grid), m_grid(grid)
{
    // Fixed height, any width; the grid shows it only through setFooterVisible.
    setObjectName(QStringLiteral("Footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FooterBar::sizeHint() const
{
    // The height is the bold default style's line height plus 10 px of frame and padding.
    QFont f = cxStyle(0).font;
    f.setBold(true);
    return {100, QFontMetrics(f).height() + 10};
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 236, 236));
    p.setPen(QColor(160, 160, 160));
    p.drawLine(rect().topLeft(), rect().topRight());
    const QTreeView *view = m_grid->view();
    const QHeaderView *h = view->header();
    const ReportModel *m = m_grid->model();
    // The viewport's left edge in footer coordinates, including the indicator margin, so each sum
    // lines up with its header section.
    const int dx = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    // Sums scrolled past the viewport's edges are clipped here, just as the cells are in the view.
    p.setClipRect(QRect(dx, 0, view->viewport()->width(), height()));
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c) || !m->hasSum(c))
            continue;
        // Each sum box spans its section, 1 px in and 3 px narrower. Columns without a sum and
        // hidden columns get no box.
        const QRect cell(dx + h->sectionViewportPosition(c) + 1, 3, h->sectionSize(c) - 3, height() - 6);
        p.setPen(QColor(160, 160, 160));
        p.setBrush(Qt::white);
        p.drawRect(cell);
        const ReportStyle &st = cxStyle(m->columns()[c].style);
        p.setFont(st.font);
        p.setPen(st.text.isValid() ? st.text : palette().color(QPalette::Text));
        p.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, m->footerText(c));
    }
}

// ---------------------------------------------------------------- the grid

ReportGrid::ReportGrid(QWidget *parent, const QString &viewName) : QWidget(parent), m_viewName(viewName)
{
    m_model = new ReportModel(this);
    // The header model reads captions from the row model but counts its columns itself, so row
    // resets leave the sections alone.
    m_headerModel = new HeaderModel(m_model, this);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_groupPanel = new GroupPanel(this);
    // The group panel starts hidden; setGroupPanelVisible shows it and the group commands
    // together.
    m_groupPanel->hide();
    v->addWidget(m_groupPanel);
    m_view = new ReportTreeView(this);
    m_header = new ReportHeader(this);
    // Order matters: QTreeView::setModel also gives its header the row model, so the header model
    // must be set afterwards.
    m_view->setHeader(m_header);
    m_view->setModel(m_model);
    m_header->setModel(m_headerModel);
    // The view turns title clicks off with its own sorting; the grid sorts itself.
    m_header->setSectionsClickable(true);
    v->addWidget(m_view, 1);
    m_footer = new FooterBar(this);
    m_footer->hide();
    v->addWidget(m_footer);

    // Open groups and the focused row are recorded just before each reset and restored once the
    // model says it has rebuilt.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ReportGrid::onAboutToRebuild);
    connect(m_model, &ReportModel::rebuilt, this, &ReportGrid::onRebuilt);
    auto footerUpdate = [this] { m_footer->update(); };
    // Stores the width a user drags, less any tree-column widening. Example: a tree column dragged
    // to 150 px with 60 px extra keeps 90. Resizes the grid makes itself run under m_adjusting and
    // are not stored.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a title makes it 0 wide: that is no width to come back to.
        if (!m_adjusting && size > 0 && !m_header->isSectionHidden(logical))
            m_widths[logical] = std::max(size - (logical == m_treeColumn ? m_treeExtra : 0), m_header->minimumSectionSize());
        m_footer->update();
    });
    // A moved section can change which column is shown first, and with it the tree column and its
    // widening.
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        syncTreeColumn();
        m_footer->update();
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, footerUpdate);
    // By default the current row turns light grey once the view loses focus.
    setKeepFocusedRowHighlighted(false);

    // The shortcuts reach the grid or any child with focus, so they work while the view is
    // focused.
    auto command = [this](const char *name, const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    // Ctrl+R behaves like a plain title click on the focused column: a sole sort on it flips
    // direction, anything else sorts by that column alone.
    aSortBy = command("aSortBy", QStringLiteral("Sortiraj po koloni"), QKeySequence(Qt::CTRL | Qt::Key_R));
    aGroupBy = command("aGroupBy", QStringLiteral("Grupiši po koloni"), QKeySequence(Qt::CTRL | Qt::Key_G));
    aUngroup = command("aUngroup", QStringLiteral("Ukloni grupisanje"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    connect(aSortBy, &QAction::triggered, this, [this] {
        guarded(this, [this] {
            if (const int c = focusedColumn(); c >= 0)
                titleClicked(c, Qt::NoModifier);
        });
    });
    connect(aGroupBy, &QAction::triggered, this, [this] {
        guarded(this, [this] {
            const int c = focusedColumn();
            // Grouping from the keyboard is done only where the group panel is offered.
            if (c < 0 || !groupPanelVisible())
                return;
            groupBy(c);
            m_view->setFocus();
        });
    });
    connect(aUngroup, &QAction::triggered, this, [this] {
        guarded(this, [this] {
            const QList<GroupLevel> levels = grouping();
            if (levels.isEmpty())
                return;
            // A group row names its own level; elsewhere the innermost one goes.
            const QModelIndex cur = m_view->currentIndex();
            // The innermost level is removed by default. On a group row its own level is removed,
            // clamped to the levels that exist.
            int level = int(levels.size()) - 1;
            if (cur.isValid() && m_model->isGroup(cur))
                level = std::clamp(cur.data(ReportModel::GroupLevelRole).toInt(), 0, level);
            ungroup(levels[level].column);
            m_view->setFocus();
        });
    });
    // Both stay hidden until setGroupPanelVisible(true), so the menu offers grouping only together
    // with the panel.
    aGroupBy->setVisible(false);
    aUngroup->setVisible(false);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmGrid"));
    // Greyed in the menu where they do nothing; their keys stay on (each checks).
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        for (QAction *a : {aSortBy, aGroupBy, aUngroup})
            a->setEnabled(true);
    });
    // The callback rebuilds the menu and sets the greying every time a menu is asked for, so texts
    // and states match the focused column and current grouping.
    attachRowMenu(m_view, [this] {
        QMenu *menu = contextMenu();
        aSortBy->setEnabled(focusedColumn() >= 0);
        aGroupBy->setEnabled(focusedColumn() >= 0);
        aUngroup->setEnabled(!grouping().isEmpty());
        return menu;
    });
}

void ReportGrid::setMenuActions(const QList<QAction *> &rows, const QList<QAction *> &window)
{
    // Kept for contextMenu, which rebuilds the menu from them on each call.
    m_rowActions = rows;
    m_windowActions = window;
}

// The menu is cleared and refilled each time: row actions, separator, the grid's three commands,
// then window actions after another separator. The sort and group texts name the focused column's
// caption when it has one.
QMenu *ReportGrid::contextMenu()
{
    const int c = focusedColumn();
    const QString caption = c >= 0 ? m_model->captionOf(c) : QString();
    aSortBy->setText(caption.isEmpty() ? QStringLiteral("Sortiraj po koloni") : QStringLiteral("Sortiraj po koloni „%1“").arg(caption));
    aGroupBy->setText(caption.isEmpty() ? QStringLiteral("Grupiši po koloni") : QStringLiteral("Grupiši po koloni „%1“").arg(caption));
    m_menu->clear();
    m_menu->addActions(m_rowActions);
    if (!m_rowActions.isEmpty())
        m_menu->addSeparator();
    m_menu->addAction(aSortBy);
    m_menu->addAction(aGroupBy);
    m_menu->addAction(aUngroup);
    if (!m_windowActions.isEmpty()) {
        m_menu->addSeparator();
        m_menu->addActions(m_windowActions);
    }
    return m_menu;
}

void ReportGrid::setDataset(Dataset *ds)
{
    // Connections to the previous dataset are dropped, so its moves no longer reach this grid.
    for (const auto &c : m_dsConns)
        disconnect(c);
    m_dsConns.clear();
    m_model->setDataset(ds);
    if (ds) {
        // Another part of the program moving the dataset moves the focused row.
        m_dsConns << connect(ds, &Dataset::currentChanged, this, [this] {
            // m_syncing marks the grid's own setRecNo and m_rebuilding a model reset; in both the
            // dataset's move is not echoed back to the view.
            if (m_syncing || m_rebuilding || !dataset() || !dataset()->isActive())
                return;
            // recNo is 1-based and view rows 0-based. Example: recNo 5 focuses view row 4 unless
            // that row is already focused.
            const int row = dataset()->recNo() - 1;
            if (row >= 0 && row != datasetRowOf(m_view->currentIndex()))
                focusViewRow(row);
        });
    }
    // The current sort order is pushed onto the new dataset at once.
    applySort();
}

Dataset *ReportGrid::dataset() const
{
    return m_model->dataset();
}

void ReportGrid::setColumns(const QList<ReportColumn> &columns)
{
    // New columns start unsorted. The header model is reset, which drops earlier moves and hidden
    // flags, and the widths come from the definitions or the default.
    m_sort.clear();
    m_model->setColumns(columns);
    m_headerModel->resetTo(m_model->columnCount());
    m_widths.clear();
    // The tree column is forgotten before widths are set, so nothing widens or shrinks a column
    // index from the old set.
    m_treeColumn = -1;
    m_treeExtra = 0;
    for (int c = 0; c < columns.size(); ++c)
        setColumnWidth(c, columns[c].width > 0 ? columns[c].width : m_header->defaultSectionSize());
    applyColumnVisibility();
    m_groupPanel->refresh();
}

int ReportGrid::columnWidth(int column) const
{
    // This is the kept width: it excludes the tree column's extra, and a hidden column still has
    // it.
    return m_widths.value(column, m_header->defaultSectionSize());
}

void ReportGrid::setColumnWidth(int column, int width)
{
    // An out-of-range column or a width of 0 or less is ignored. Otherwise the width is raised to
    // the header's minimum section size.
    if (column < 0 || column >= m_model->columnCount() || width <= 0)
        return;
    width = std::max(width, m_header->minimumSectionSize());
    m_widths[column] = width;
    // A hidden title keeps the width for when it is shown again.
    m_adjusting = true;
    // Only the header section gets the tree-column extra; m_widths keeps the bare width.
    m_header->resizeSection(column, width + (column == m_treeColumn ? m_treeExtra : 0));
    m_adjusting = false;
}

void ReportGrid::fitColumnsToContents(int sampleRows)
{
    // Example: with 40 detail rows and sampleRows 100, 40 are measured; a negative sample measures
    // none.
    const int n = std::min(m_model->detailCount(), std::max(sampleRows, 0));
    const int pad = 14; // the cell's margins and the sort arrow's room
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->columns()[c].width > 0)
            continue; // a width the report gives stays
        QFont titleFont = m_model->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>();
        // The title needs the padding plus 12 px more than a cell, room for a sort arrow and a
        // level number.
        int w = QFontMetrics(titleFont).horizontalAdvance(m_model->captionOf(c)) + pad + 12;
        const QFont cellFont = cxStyle(m_model->columns()[c].style).font;
        const QFontMetrics cells(cellFont);
        for (int i = 0; i < n; ++i)
            w = std::max(w, cells.horizontalAdvance(m_model->cellText(m_model->detailAt(i), c)) + pad);
        if (m_model->hasSum(c)) {
            QFont bold = cellFont;
            bold.setBold(true);
            // Summed columns are widened to fit their footer total in bold, as the footer and
            // group rows draw it.
            w = std::max(w, QFontMetrics(bold).horizontalAdvance(m_model->footerText(c)) + pad);
        }
        // A long note or name is cut rather than taking the whole window.
        setColumnWidth(c, std::min(w, 360));
    }
    // Every column without a report-given width has now been sized once.
    m_fitted = true;
}

void ReportGrid::setGroupPanelVisible(bool on)
{
    // The panel and both group commands are shown or hidden together.
    m_groupPanel->setVisible(on);
    // Grouping from the keyboard where it is offered by the mouse.
    aGroupBy->setVisible(on);
    aUngroup->setVisible(on);
}

bool ReportGrid::groupPanelVisible() const
{
    // isHidden instead of isVisible, so the answer holds even before the grid itself is shown.
    return !m_groupPanel->isHidden();
}

void ReportGrid::setKeepFocusedRowHighlighted(bool on)
{
    // drawRow reads this property to paint group rows highlighted while the view lacks focus.
    setProperty("keepHighlight", on);
    QPalette pal = m_view->palette();
    if (on) {
        // The inactive palette copies the active highlight, so the focused row looks the same
        // whether or not the view has focus.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(215, 215, 215));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
    }
    m_view->setPalette(pal);
}

void ReportGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool ReportGrid::footerVisible() const
{
    // Uses isHidden for the same reason as groupPanelVisible.
    return !m_footer->isHidden();
}

bool ReportGrid::isColumnVisible(int column) const
{
    // Visibility from the model's column definitions; the header also hides grouped columns, which
    // this does not count.
    return column >= 0 && column < m_model->columns().size() && m_model->columns()[column].visible;
}

void ReportGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columns().size())
        return;
    m_model->setColumnVisible(column, visible);
    applyColumnVisibility();
}

void ReportGrid::applyColumnVisibility()
{
    // A header section is hidden when its column is switched off or is a grouping level. Only
    // actual changes are applied, so unchanged sections keep their state.
    const QList<GroupLevel> levels = m_model->grouping();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const bool grouped = std::any_of(levels.begin(), levels.end(), [c](const GroupLevel &l) { return l.column == c; });
        const bool hide = !isColumnVisible(c) || grouped;
        if (hide == m_header->isSectionHidden(c))
            continue;
        m_header->setSectionHidden(c, hide);
        // Shown again at the width it had on view.
        if (!hide && m_widths.contains(c)) {
            m_adjusting = true;
            m_header->resizeSection(c, m_widths.value(c));
            m_adjusting = false;
        }
    }
    syncTreeColumn();
    m_footer->update();
}

void ReportGrid::syncTreeColumn()
{
    // The group boxes and the indentation go in the first column shown.
    int first = -1;
    // The first shown column in visual order becomes the tree column, carrying the group boxes and
    // indentation.
    for (int v = 0; v < m_header->count() && first < 0; ++v)
        if (!m_header->isSectionHidden(m_header->logicalIndex(v)))
            first = m_header->logicalIndex(v);
    if (first >= 0)
        m_view->setTreePosition(first);
    // That column is widened by the rows' indentation while grouped, so its values
    // are not cut; the width kept for it is its own.
    const int levels = int(m_model->activeGrouping().size());
    // Example: two grouping levels and an indentation of 20 give 60 extra pixels; with no
    // grouping, or no shown column, there is none.
    const int extra = first >= 0 && levels > 0 ? (levels + 1) * m_view->indentation() : 0;
    if (first == m_treeColumn && extra == m_treeExtra)
        return;
    m_adjusting = true;
    // The previous tree column is first set back to its kept width; only then is the new one
    // widened by the extra.
    if (m_treeColumn >= 0 && m_treeColumn < m_model->columnCount() && !m_header->isSectionHidden(m_treeColumn))
        m_header->resizeSection(m_treeColumn, m_widths.value(m_treeColumn, m_header->defaultSectionSize()));
    m_treeColumn = first;
    m_treeExtra = extra;
    if (first >= 0)
        m_header->resizeSection(first, m_widths.value(first, m_header->sectionSize(first)) + extra);
    m_adjusting = false;
}

QList<int> ReportGrid::columnsInViewOrder() const
{
    QList<int> out;
    // All columns in visual order, hidden ones included, as logical indexes.
    for (int v = 0; v < m_header->count(); ++v)
        out << m_header->logicalIndex(v);
    return out;
}

QList<int> ReportGrid::shownColumns() const
{
    QList<int> out;
    // The visual order without hidden sections; keyboard moves, export and the focused-column
    // fallback all use this list.
    for (int c : columnsInViewOrder())
        if (!m_header->isSectionHidden(c))
            out << c;
    return out;
}

// ---- order

void ReportGrid::setSortOrder(const QList<SortItem> &sort)
{
    // Columns outside the model and repeats are dropped; the first entry for a column wins.
    // Example: [{2 asc}, {2 desc}] keeps {2 asc}.
    m_sort.clear();
    for (const SortItem &s : sort)
        if (s.column >= 0 && s.column < m_model->columnCount()
            && std::none_of(m_sort.begin(), m_sort.end(), [&](const SortItem &x) { return x.column == s.column; }))
            m_sort << s;
    applySort();
    // The header repaints so the arrows and level numbers follow the new order.
    m_header->viewport()->update();
}

void ReportGrid::titleClicked(int column, Qt::KeyboardModifiers mods)
{
    // Ctrl removes the column from the sort. Shift adds it as an ascending level or flips it. A
    // plain click sorts by that column alone, descending only when it was already the sole
    // ascending sort.
    QList<SortItem> sort = m_sort;
    const int at = int(std::find_if(sort.begin(), sort.end(), [column](const SortItem &s) { return s.column == column; }) - sort.begin());
    const bool present = at < sort.size();
    if (mods & Qt::ControlModifier) {
        if (present)
            sort.removeAt(at);
    } else if (mods & Qt::ShiftModifier) {
        if (present)
            sort[at].descending = !sort[at].descending;
        else
            sort << SortItem{column, false};
    } else {
        // Example: [{3 asc}] clicked on 3 becomes [{3 desc}], then [{3 asc}] again; [{1 asc}, {3
        // asc}] clicked on 3 becomes [{3 asc}].
        const bool desc = present && sort.size() == 1 && !sort[at].descending;
        sort = {SortItem{column, desc}};
    }
    // Any search typed so far is dropped, since the row order it walked changes.
    clearSearch();
    setSortOrder(sort);
}

void ReportGrid::applySort()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    // Builds a list such as "NAZIV ASC, IZNOS DESC". An empty sort gives an empty text, which the
    // dataset receives as well.
    QStringList parts;
    for (const SortItem &s : m_sort) {
        const QString field = m_model->columns()[s.column].field;
        // An active dataset without the field skips that level; a closed dataset gets every level,
        // as its fields are not known yet.
        if (ds->isActive() && ds->fieldIndex(field) < 0)
            continue;
        parts << field + (s.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    ds->setSort(parts.join(QStringLiteral(", ")));
}

// ---- grouping

void ReportGrid::setGrouping(const QList<GroupLevel> &levels)
{
    // The model regroups first; root decoration, hidden grouped columns, the tree column and the
    // chips all follow from its grouping.
    m_model->setGrouping(levels);
    m_view->setRootIsDecorated(!m_model->grouping().isEmpty());
    applyColumnVisibility();
    m_groupPanel->refresh();
}

void ReportGrid::groupBy(int column, int level)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // A column already grouped keeps its direction and is moved. The target index is lowered when
    // its old place lay before it.
    QList<GroupLevel> levels = grouping();
    bool desc = false;
    for (int i = 0; i < levels.size(); ++i)
        if (levels[i].column == column) {
            desc = levels[i].descending;
            levels.removeAt(i);
            if (level > i)
                --level;
            break;
        }
    // A sort on the column sets the group's direction instead.
    for (const SortItem &s : m_sort)
        if (s.column == column)
            desc = s.descending;
    // Any level out of range appends. Example: levels [A, B, C] and groupBy(A, 2): A leaves index
    // 0, the target becomes 1, giving [B, A, C].
    if (level < 0 || level > levels.size())
        level = int(levels.size());
    levels.insert(level, GroupLevel{column, desc});
    setGrouping(levels);
}

void ReportGrid::ungroup(int column)
{
    QList<GroupLevel> levels = grouping();
    // Every level on that column is removed; an ungrouped column leaves the grouping as it is.
    levels.erase(std::remove_if(levels.begin(), levels.end(), [column](const GroupLevel &l) { return l.column == column; }), levels.end());
    setGrouping(levels);
}

void ReportGrid::titleDropped(int column, const QPoint &globalPos)
{
    if (!groupPanelVisible())
        return;
    // A title counts only when dropped inside the panel; the chip position under the pointer gives
    // its level.
    if (m_groupPanel->rect().contains(m_groupPanel->mapFromGlobal(globalPos)))
        groupBy(column, m_groupPanel->levelAt(globalPos));
}

void ReportGrid::chipDropped(int level, const QPoint &globalPos)
{
    const QList<GroupLevel> levels = grouping();
    // A level that no longer exists is ignored.
    if (level < 0 || level >= levels.size())
        return;
    const int column = levels[level].column;
    // Inside the panel the level is moved to the drop position. Dropped anywhere other than the
    // panel or the view, nothing changes.
    if (m_groupPanel->rect().contains(m_groupPanel->mapFromGlobal(globalPos))) {
        groupBy(column, m_groupPanel->levelAt(globalPos));
        return;
    }
    // Back onto the titles or the rows: the column is shown again where it was.
    if (m_view->rect().contains(m_view->mapFromGlobal(globalPos)))
        ungroup(column);
}

// ---- the focused row across reloads

QString ReportGrid::groupPath(const QModelIndex &group) const
{
    // Group values from the outermost level inward, joined with the 0x1f control character so that
    // ordinary text in a value cannot blur two paths.
    QStringList parts;
    for (QModelIndex i = group; i.isValid(); i = i.parent())
        parts.prepend(m_model->groupValueText(i));
    return parts.join(QChar(0x1f));
}

void ReportGrid::onAboutToRebuild()
{
    // Set before the walk and cleared in onRebuilt. Meanwhile onCurrentChanged and the dataset
    // handler ignore the moves the reset causes.
    m_rebuilding = true;
    // Open groups are remembered by their values, to be opened again.
    m_expanded.clear();
    // Runs before the reset, while the old indexes are still valid. A parent's loop stops at its
    // first detail row, and only open groups are descended into.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int n = m_model->rowCount(parent);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = m_model->index(r, 0, parent);
            if (!m_model->isGroup(i))
                return;
            if (m_view->isExpanded(i)) {
                m_expanded.insert(groupPath(i));
                walk(i);
            }
        }
    };
    walk({});
}

void ReportGrid::onRebuilt()
{
    // Root decoration follows the rebuilt model's active grouping, which may differ from the
    // grouping last asked for.
    m_view->setRootIsDecorated(!m_model->activeGrouping().isEmpty());
    syncTreeColumn();
    if (!m_expanded.isEmpty()) {
        // Only groups whose path was recorded are reopened and entered, so a group with a new
        // value path starts closed.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            const int n = m_model->rowCount(parent);
            for (int r = 0; r < n; ++r) {
                const QModelIndex i = m_model->index(r, 0, parent);
                if (!m_model->isGroup(i))
                    return;
                if (m_expanded.contains(groupPath(i))) {
                    m_view->expand(i);
                    walk(i);
                }
            }
        };
        walk({});
    }
    // The key row is looked up while m_rebuilding is still set, and the flag is cleared before
    // focusing. onCurrentChanged can then record the new key.
    const int row = findKeyRow();
    m_rebuilding = false;
    // With no detail rows nothing is focused, but the footer, the chips and the signal still
    // update.
    if (m_model->detailCount() > 0) {
        if (row >= 0)
            focusViewRow(row);
        else
            focusFirst();
        // The dataset may have put itself elsewhere while it reloaded.
        syncDataset(m_view->currentIndex());
    }
    m_footer->update();
    m_groupPanel->refresh();
    emit focusedRowChanged();
}

int ReportGrid::findKeyRow() const
{
    // Returns the view row of the previously focused record, or -1 when there is no active dataset
    // or no rows.
    Dataset *ds = dataset();
    if (!ds || !ds->isActive() || m_model->detailCount() == 0)
        return -1;
    if (m_keyFields.isEmpty() || m_key.isEmpty())
        return m_keyPosition >= 0 && m_keyPosition < m_model->detailCount() ? m_model->detailAt(m_keyPosition) : -1;
    // Compared in the store's own terms, so half a million rows are walked without
    // making a text of each.
    const RowStore &st = ds->store();
    // col is the store's field index, number the parsed integer key, and utf8/text the wanted
    // value in both encodings.
    struct Key {
        int col;
        FieldType type;
        qint64 number;
        QByteArray utf8;
        QString text;
    };
    std::vector<Key> keys;
    for (int i = 0; i < m_keyFields.size(); ++i) {
        const int f = st.indexOf(m_keyFields[i]);
        // A key field missing from the store means the row cannot be found at all.
        if (f < 0)
            return -1;
        const QString wanted = m_key.value(i).toString();
        Key k{f, st.info(f).type.type, 0, wanted.toUtf8(), wanted};
        // An integer key that does not parse, or a field that is neither integer nor text, falls
        // back to comparing the store's text form.
        if (isIntegerType(k.type)) {
            bool ok = false;
            k.number = wanted.toLongLong(&ok);
            if (!ok)
                k.type = FieldType::Unknown;
        } else if (!isTextType(k.type)) {
            k.type = FieldType::Unknown;
        }
        keys.push_back(k);
    }
    // Rows are walked in view order and the first full match wins, so with duplicate keys the
    // earliest shown row is focused.
    for (int v = 0; v < ds->recordCount(); ++v) {
        const int r = ds->storageRow(v);
        bool same = true;
        for (size_t i = 0; i < keys.size() && same; ++i) {
            const Key &k = keys[i];
            // A null cell matches only an empty wanted value, since onCurrentChanged recorded null
            // cells as empty text.
            if (st.isNull(r, k.col))
                same = k.text.isEmpty();
            else if (isIntegerType(k.type))
                same = st.integer(r, k.col) == k.number;
            else if (isTextType(k.type))
                same = st.utf8(r, k.col) == std::string_view(k.utf8.constData(), size_t(k.utf8.size()));
            else
                same = st.text(r, k.col) == k.text;
        }
        if (same)
            return v;
    }
    return -1;
}

int ReportGrid::datasetRowOf(const QModelIndex &index) const
{
    // The focused row's, or on a group row its first row's.
    QModelIndex detail = index;
    // A group row maps to its first detail through first children. An invalid index, or a group
    // with no children, gives viewRowOf's answer for an invalid index.
    while (detail.isValid() && m_model->isGroup(detail))
        detail = m_model->index(0, 0, detail);
    return m_model->viewRowOf(detail);
}

void ReportGrid::syncDataset(const QModelIndex &current)
{
    const int row = datasetRowOf(current);
    Dataset *ds = dataset();
    // Nothing is done when the dataset already stands there; recNo is 1-based.
    if (row < 0 || !ds || !ds->isActive() || ds->recNo() - 1 == row)
        return;
    // m_syncing stops the dataset's currentChanged handler from moving the view back while the
    // grid moves the dataset.
    m_syncing = true;
    ds->setRecNo(row + 1);
    m_syncing = false;
}

void ReportGrid::onCurrentChanged(const QModelIndex &current)
{
    // The column is recorded even during a reset, so focusedColumn can return to it afterwards.
    if (current.isValid())
        m_lastColumn = current.column();
    if (m_rebuilding)
        return;
    syncDataset(current);
    const int row = m_model->viewRowOf(current);
    Dataset *ds = dataset();
    if (row >= 0 && ds && ds->isActive()) {
        // Both the position and the key fields' text are recorded, for findKeyRow after the next
        // reset. A missing field records an empty text.
        m_keyPosition = m_model->positionOfViewRow(row);
        m_key.clear();
        for (const QString &f : m_keyFields) {
            const int c = ds->store().indexOf(f);
            m_key << (c >= 0 ? ds->store().text(ds->storageRow(row), c) : QString());
        }
    }
    emit focusedRowChanged();
}

int ReportGrid::focusedViewRow() const
{
    // -1 on a group row or with nothing focused, as far as viewRowOf maps those.
    return m_model->viewRowOf(m_view->currentIndex());
}

int ReportGrid::focusedDatasetRow() const
{
    // The dataset row behind the focus; on a group row, its first detail's row.
    return datasetRowOf(m_view->currentIndex());
}

int ReportGrid::focusedColumn() const
{
    const QModelIndex cur = m_view->currentIndex();
    // The current column, when it is shown.
    if (cur.isValid() && !m_header->isSectionHidden(cur.column()))
        return cur.column();
    // A reload (a new order, a regrouping) keeps the column the user was on.
    if (!cur.isValid() && m_lastColumn >= 0 && m_lastColumn < m_model->columnCount() && !m_header->isSectionHidden(m_lastColumn))
        return m_lastColumn;
    // Otherwise the first shown column, or -1 when every column is hidden.
    const QList<int> shown = shownColumns();
    return shown.isEmpty() ? -1 : shown.first();
}

void ReportGrid::expandTo(const QModelIndex &index)
{
    // Ancestors are collected innermost-first by prepending, then opened from the root down.
    QList<QModelIndex> chain;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        chain.prepend(p);
    for (const QModelIndex &p : chain)
        m_view->expand(p);
}

bool ReportGrid::focusViewRow(int viewRow)
{
    const int column = focusedColumn();
    // The row is focused in the current column, or in column 0 when none is shown. False when the
    // model gives no index for it.
    const QModelIndex i = m_model->indexOfViewRow(viewRow, std::max(column, 0));
    if (!i.isValid())
        return false;
    expandTo(i);
    m_view->setCurrentIndex(i);
    m_view->scrollTo(i);
    return true;
}

void ReportGrid::focusFirst()
{
    // The top row at the top level, which is a group row whenever the grid groups.
    const QModelIndex i = m_model->index(0, std::max(focusedColumn(), 0));
    if (i.isValid()) {
        m_view->setCurrentIndex(i);
        m_view->scrollTo(i);
    }
}

// ---- incremental search

bool ReportGrid::searchFrom(int position, const QString &text)
{
    // A column that maps to no dataset field is not searched.
    const int column = focusedColumn();
    if (column < 0 || m_model->fieldIndexOf(column) < 0)
        return false;
    const std::string folded = Collation::fold(text);
    const int n = m_model->detailCount();
    // Wraps around once. Example: 10 details from position 7 check positions 7, 8, 9, 0 … 6, and
    // the first row whose text starts with the folded text gets focus.
    for (int k = 0; k < n; ++k) {
        const int pos = (position + k) % n;
        const int row = m_model->detailAt(pos);
        const QByteArray cell = m_model->cellText(row, column).toUtf8();
        if (Collation::startsWith(std::string_view(cell.constData(), size_t(cell.size())), folded)) {
            focusViewRow(row);
            return true;
        }
    }
    return false;
}

bool ReportGrid::typeSearch(const QString &text)
{
    // From the focused row on (a group row: its first row), wrapping round; a letter
    // that matches nothing is not taken.
    const QString wanted = m_search + text;
    // A detail row starts at its own position, so typing another letter keeps the focus on a row
    // that still matches. Example: "Ma" on "Marko" plus "r" tests "Mar" on Marko first.
    int start = 0;
    const QModelIndex cur = m_view->currentIndex();
    if (m_model->isGroup(cur)) {
        QModelIndex first = cur;
        while (first.isValid() && m_model->isGroup(first))
            first = m_model->index(0, 0, first);
        // On a group row the search starts at the group's first detail, clamped at 0.
        start = std::max(0, m_model->positionOfViewRow(m_model->viewRowOf(first)));
    } else if (focusedViewRow() >= 0) {
        start = m_model->positionOfViewRow(focusedViewRow());
    }
    // A failed search leaves both the focus and the typed text unchanged, so the letter is simply
    // not taken.
    if (m_model->detailCount() == 0 || !searchFrom(start, wanted))
        return false;
    m_search = wanted;
    return true;
}

// ---- layout

namespace {
std::optional<int> intValue(const IniFile &ini, const QString &section, const QString &key)
{
    // A missing key, like text that is not a number, gives no value.
    if (!ini.hasKey(section, key))
        return std::nullopt;
    bool ok = false;
    const int v = ini.value(section, key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt; // a value that is not a number counts as missing
}
} // namespace

void ReportGrid::loadLayout(const QString &path)
{
    IniFile ini(path);
    // A layout file that does not exist leaves the grid as it is.
    if (!ini.exists())
        return;
    ini.load();
    // Only sections named "<view name>:<field>" (prefix compared ignoring case) belong to this
    // grid; other views' sections are skipped.
    const QString prefix = m_viewName + QLatin1Char(':');
    struct Entry {
        int column;
        std::optional<int> position, width, visible, sortOrder, sortIndex, groupIndex;
    };
    QList<Entry> entries;
    Dataset *ds = dataset();
    for (const QString &section : ini.sections()) {
        if (!section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString field = section.mid(prefix.size()).trimmed();
        if (field.isEmpty())
            continue;
        int column = m_model->columnOfField(field);
        if (column < 0) {
            // A column the view lacks is made when the report has that field.
            const Field *f = ds && ds->isActive() ? ds->findField(field) : nullptr;
            if (!f)
                continue;
            ReportColumn c;
            c.field = f->fieldName();
            m_model->addColumn(c);
            // growTo keeps the sections already set up, so columns named earlier in the file keep
            // their places and widths.
            m_headerModel->growTo(m_model->columnCount());
            column = m_model->columnCount() - 1;
        }
        entries << Entry{column,
                         intValue(ini, section, QStringLiteral("Position")),
                         intValue(ini, section, QStringLiteral("Width")),
                         intValue(ini, section, QStringLiteral("Visible")),
                         intValue(ini, section, QStringLiteral("SortOrder")),
                         intValue(ini, section, QStringLiteral("SortIndex")),
                         intValue(ini, section, QStringLiteral("GroupIndex"))};
    }
    // A file with nothing for this view leaves the current layout, sort and grouping untouched.
    if (entries.isEmpty())
        return;
    // Widths of 10000 or more are ignored as well.
    for (const Entry &e : entries) {
        // A width of 0 (as an older layout kept a hidden column) is no width: the
        // column keeps the one it has.
        if (e.width && *e.width > 0 && *e.width < 10000)
            setColumnWidth(e.column, *e.width);
        if (e.visible)
            m_model->setColumnVisible(e.column, *e.visible != 0);
    }
    // Places: the columns the file names, in its order, from the left.
    QList<Entry> placed;
    // A missing or negative Position leaves the column wherever the moves of the others put it.
    for (const Entry &e : entries)
        if (e.position && *e.position >= 0)
            placed << e;
    // A stable sort, so equal positions keep their file order. Each placed column is then moved to
    // visual slot i from the left. Example: placed [4, 1] moves column 4 to slot 0, then column 1
    // to slot 1.
    std::stable_sort(placed.begin(), placed.end(), [](const Entry &a, const Entry &b) { return *a.position < *b.position; });
    for (int i = 0; i < placed.size() && i < m_header->count(); ++i) {
        const int from = m_header->visualIndex(placed[i].column);
        if (from != i)
            m_header->moveSection(from, i);
    }
    QList<std::pair<int, SortItem>> sort;
    QList<std::pair<int, GroupLevel>> groups;
    for (const Entry &e : entries) {
        // SortOrder 1 is ascending and 2 descending; anything else means no sort. A GroupIndex of
        // 0 or more makes the column a group level, and the group wins over its sort entry.
        const bool desc = e.sortOrder && *e.sortOrder == 2;
        if (e.groupIndex && *e.groupIndex >= 0)
            groups << std::pair{*e.groupIndex, GroupLevel{e.column, desc}};
        else if (e.sortOrder && (*e.sortOrder == 1 || *e.sortOrder == 2))
            sort << std::pair{e.sortIndex.value_or(0), SortItem{e.column, desc}};
    }
    auto byFirst = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(sort.begin(), sort.end(), byFirst);
    std::stable_sort(groups.begin(), groups.end(), byFirst);
    QList<SortItem> sortItems;
    for (const auto &s : sort)
        sortItems << s.second;
    QList<GroupLevel> levels;
    for (const auto &g : groups)
        levels << g.second;
    // Groups only where the panel is offered.
    if (!groupPanelVisible())
        levels.clear();
    // The sort is applied first, then the grouping, then the visibility that the grouping affects.
    setSortOrder(sortItems);
    setGrouping(levels);
    applyColumnVisibility();
}

void ReportGrid::saveLayout(const QString &path) const
{
    IniFile ini(path);
    const QString prefix = m_viewName + QLatin1Char(':');
    // The column count goes into the view's own section, apart from the per-column sections
    // loadLayout reads.
    ini.setValue(m_viewName, QStringLiteral("ColumnCount"), QString::number(m_model->columnCount()));
    const QList<GroupLevel> levels = grouping();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString section = prefix + m_model->columns()[c].field;
        // The defaults mean no sort and no group. A grouped column's SortOrder carries the group's
        // direction, and GroupIndex makes loadLayout restore it as a group.
        int sortOrder = 0, sortIndex = -1, groupIndex = -1;
        for (int i = 0; i < m_sort.size(); ++i)
            if (m_sort[i].column == c) {
                sortOrder = m_sort[i].descending ? 2 : 1;
                sortIndex = i;
            }
        for (int i = 0; i < levels.size(); ++i)
            if (levels[i].column == c) {
                sortOrder = levels[i].descending ? 2 : 1;
                groupIndex = i;
            }
        // The visual index includes hidden sections. The width is the kept one, without the
        // tree-column extra and never 0 for a hidden column.
        ini.setValue(section, QStringLiteral("Position"), QString::number(m_header->visualIndex(c)));
        ini.setValue(section, QStringLiteral("Width"), QString::number(columnWidth(c)));
        ini.setValue(section, QStringLiteral("Visible"), isColumnVisible(c) ? QStringLiteral("1") : QStringLiteral("0"));
        ini.setValue(section, QStringLiteral("SortOrder"), QString::number(sortOrder));
        ini.setValue(section, QStringLiteral("SortIndex"), QString::number(sortIndex));
        ini.setValue(section, QStringLiteral("GroupIndex"), QString::number(groupIndex));
    }
    ini.save();
}

// ---- workbook

void ReportGrid::exportTo(const QString &path, const QString &sheetName) const
{
    const ReportModel *m = m_model;
    // Only shown columns are exported, in visual order; hidden and grouped columns are left out.
    const QList<int> cols = shownColumns();
    SpreadsheetWriter w(path, sheetName);
    // The outline's summary rows sit above their details, matching the group rows written before
    // their rows.
    w.setSummaryRowsAbove();
    const int bold = w.style({QString(), true});
    const int dateStyle = w.style({QStringLiteral("dd.mm.yyyy"), false});
    const int dateTimeStyle = w.style({QStringLiteral("dd.mm.yyyy hh:mm:ss"), false});
    std::vector<int> cellStyle, sumStyle;
    for (int i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        const QString fmt = m->numberFormatOf(c);
        // -1 means no number style; the cell is written without one.
        cellStyle.push_back(fmt.isEmpty() ? -1 : w.style({SpreadsheetWriter::excelNumberFormat(fmt), false}));
        sumStyle.push_back(w.style({SpreadsheetWriter::excelNumberFormat(m->footerFormatOf(c)), true}));
        // Pixel widths become spreadsheet character widths at 7 px each, clamped to 4–80. Example:
        // a 140 px section gives 20.
        w.setColumnWidth(i, std::clamp(m_header->sectionSize(c) / 7.0, 4.0, 80.0));
    }
    int row = 0;
    // The caption row is written at outline level 0, in bold.
    w.setRow(row, 0, true);
    for (int i = 0; i < cols.size(); ++i)
        w.writeText(row, i, m->captionOf(cols[i]), bold);
    ++row;

    Dataset *ds = dataset();
    const int levels = int(m->activeGrouping().size());
    auto writeDetail = [&](int viewRow) {
        // A detail row is one outline level below the innermost group, at the level count.
        w.setRow(row, levels);
        const RowStore &st = ds->store();
        const int r = ds->storageRow(viewRow);
        for (int i = 0; i < cols.size(); ++i) {
            const int f = m->fieldIndexOf(cols[i]);
            // Null cells and columns without a dataset field stay empty.
            if (f < 0 || st.isNull(r, f))
                continue;
            switch (st.info(f).type.type) {
            case FieldType::Decimal:
                w.writeDecimal(row, i, st.decimal(r, f), cellStyle[size_t(i)]);
                break;
            case FieldType::Float:
                w.writeNumber(row, i, st.real(r, f), cellStyle[size_t(i)]);
                break;
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::LargeInt:
                w.writeNumber(row, i, double(st.integer(r, f)), cellStyle[size_t(i)]);
                break;
            case FieldType::Date:
                w.writeDate(row, i, QDateTime(st.date(r, f), QTime(0, 0)), dateStyle);
                break;
            case FieldType::DateTime: {
                const QDateTime dt = st.value(r, f).toDateTime();
                // A date-time at exactly midnight is written in the date-only style.
                w.writeDate(row, i, dt, dt.time() == QTime(0, 0) ? dateStyle : dateTimeStyle);
                break;
            }
            default:
                // Any other type is written as the text the grid shows, with no style.
                w.writeText(row, i, m->cellText(viewRow, cols[i]));
                break;
            }
        }
        ++row;
    };
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int n = m->rowCount(parent);
        for (int k = 0; k < n; ++k) {
            const QModelIndex i = m->index(k, 0, parent);
            if (!m->isGroup(i)) {
                writeDetail(m->viewRowOf(i));
                continue;
            }
            // The group's row heads its rows, one outline level up.
            w.setRow(row, i.data(ReportModel::GroupLevelRole).toInt(), true);
            if (!cols.isEmpty())
                w.writeText(row, 0, m->groupText(i), bold);
            for (int c = 0; c < cols.size(); ++c)
                if (const auto s = m->groupSum(i, cols[c]))
                    w.writeDecimal(row, c, *s, sumStyle[size_t(c)]);
            ++row;
            walk(i);
        }
    };
    // Without an active dataset the sheet gets only the caption row and, if any, the footer's
    // sums.
    if (ds && ds->isActive())
        walk({});
    // The footer's sums close the sheet.
    bool anySum = false;
    for (int c : cols)
        anySum = anySum || m->hasSum(c);
    if (anySum) {
        // The closing sums row is written only when some shown column has a sum.
        w.setRow(row, 0, true);
        for (int c = 0; c < cols.size(); ++c)
            if (const auto s = m->sum(cols[c]))
                w.writeDecimal(row, c, *s, sumStyle[size_t(c)]);
    }
    w.close();
}
