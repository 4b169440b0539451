#pragma once
#include "ReportModel.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTreeView>

class Dataset;
class QMenu;
class ReportGrid;

// Column titles: a click sorts (Shift adds a level, Ctrl removes one), a title
// dragged up out of the header and let go over the group-by panel groups.
class ReportHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ReportHeader(ReportGrid *grid);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override;

private:
    ReportGrid *m_grid;
    int m_pressed = -1;
    QPoint m_pressPos;
    Qt::KeyboardModifiers m_mods;
    bool m_draggingOut = false;
    bool m_ignoreClick = false;
    QLabel *m_ghost = nullptr;
};

// The grouped columns as chips, in level order; a chip clicked turns its order
// round, dragged onto the titles it ungroups, dragged along the panel it moves.
class GroupPanel : public QWidget {
    Q_OBJECT
public:
    explicit GroupPanel(ReportGrid *grid);
    void refresh();
    // The level a column dropped at this global point would take.
    int levelAt(const QPoint &globalPos) const;
    QList<QLabel *> chips() const { return m_chips; }
    QLabel *hint() const { return m_hint; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    ReportGrid *m_grid;
    QLabel *m_hint;
    QList<QLabel *> m_chips;
    int m_pressedChip = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    QLabel *m_ghost = nullptr;
};

// The rows: group rows painted across the row with their count and sums, keys to
// open and close groups, typing that searches the focused column.
class ReportTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ReportTreeView(ReportGrid *grid);
    void setRecordIndicator(bool on);
    bool recordIndicator() const { return m_indicator != nullptr; }
    QWidget *indicator() const { return m_indicator; }

protected:
    void drawRow(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    ReportGrid *m_grid;
    QWidget *m_indicator = nullptr;
};

// The footer row: each summed column's total under that column.
class FooterBar : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(ReportGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    ReportGrid *m_grid;
};

// A read-only report grid over one dataset: columns with styles, sorting, grouping,
// group and footer sums, loss rows, incremental search, a layout file, a workbook.
class ReportGrid : public QWidget {
    Q_OBJECT
public:
    explicit ReportGrid(QWidget *parent = nullptr, const QString &viewName = QStringLiteral("cxGrid1DBTableView1"));

    void setDataset(Dataset *ds);
    Dataset *dataset() const;
    void setColumns(const QList<ReportColumn> &columns);
    // The fields that name a row: refresh and reloads come back to the row they name.
    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }
    QStringList keyFields() const { return m_keyFields; }
    void setLossField(const QString &field) { m_model->setLossField(field); }
    void setGroupPanelVisible(bool on);
    bool groupPanelVisible() const;
    void setRecordIndicator(bool on) { m_view->setRecordIndicator(on); }
    void setKeepFocusedRowHighlighted(bool on);
    void setFooterVisible(bool on);
    bool footerVisible() const;

    ReportModel *model() const { return m_model; }
    ReportTreeView *view() const { return m_view; }
    ReportHeader *header() const { return m_header; }
    GroupPanel *groupPanel() const { return m_groupPanel; }
    FooterBar *footer() const { return m_footer; }
    QString viewName() const { return m_viewName; }

    // Columns
    int columnCount() const { return m_model->columnCount(); }
    int columnOfField(const QString &field) const { return m_model->columnOfField(field); }
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);
    // A column's width as the user left it: on view its title's (without the room a
    // grouping adds for its indentation), hidden or grouped the last it had on view,
    // never 0; so a column shown again comes back as it was.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // Each column without a width of its own as wide as its title, its footer sum
    // and the widest of its first `sampleRows` rows (a report's first showing).
    void fitColumnsToContents(int sampleRows = 500);
    bool columnsFitted() const { return m_fitted; }
    QList<int> columnsInViewOrder() const;       // every column, as the titles stand
    QList<int> shownColumns() const;             // those on view (not hidden, not grouped)

    // Order
    struct SortItem {
        int column;
        bool descending;
        bool operator==(const SortItem &o) const { return column == o.column && descending == o.descending; }
    };
    QList<SortItem> sortOrder() const { return m_sort; }
    void setSortOrder(const QList<SortItem> &sort);
    void titleClicked(int column, Qt::KeyboardModifiers mods);

    // Grouping
    QList<GroupLevel> grouping() const { return m_model->grouping(); }
    void setGrouping(const QList<GroupLevel> &levels);
    void groupBy(int column, int level = -1);
    void ungroup(int column);
    // A title let go at a global point (from the header's drag).
    void titleDropped(int column, const QPoint &globalPos);
    // A chip let go at a global point (from the panel's drag).
    void chipDropped(int level, const QPoint &globalPos);

    // The focused row
    int focusedViewRow() const; // -1 on a group row or none
    int focusedDatasetRow() const; // the focused row, on a group row its first row; -1 for none
    bool focusViewRow(int viewRow);
    void focusFirst();
    int focusedColumn() const;

    // Incremental search in the focused column
    QString searchText() const { return m_search; }
    bool typeSearch(const QString &text); // adds to the search; false when nothing matches
    void clearSearch() { m_search.clear(); }

    // The grid's own commands on the focused column, with their keys while the grid
    // has the focus: order by it (as a click on its title), group by it (where the
    // group-by panel is offered), and ungroup (a group row's level, else the last).
    QAction *aSortBy, *aGroupBy, *aUngroup;
    // The context menu (right click, Menu key, Shift+F10): `rows`, the window's
    // actions on the focused row, then the grid's commands, then `window`.
    void setMenuActions(const QList<QAction *> &rows, const QList<QAction *> &window);
    QMenu *contextMenu(); // made afresh for the focused row and column

    // Layout: position, width, visibility, sort and grouping of every column.
    void loadLayout(const QString &path);
    void saveLayout(const QString &path) const; // raises when it cannot

    // The whole grid into an .xlsx file: groups as outline levels, the footer last.
    void exportTo(const QString &path, const QString &sheetName) const;

signals:
    void focusedRowChanged();

private:
    friend class ReportTreeView;
    friend class ReportHeader;
    void applySort();
    void onAboutToRebuild();
    void onRebuilt();
    void onCurrentChanged(const QModelIndex &current);
    void syncDataset(const QModelIndex &current);
    int datasetRowOf(const QModelIndex &index) const;
    void syncTreeColumn();
    void applyColumnVisibility();
    int findKeyRow() const;
    QString groupPath(const QModelIndex &group) const;
    void expandTo(const QModelIndex &index);
    bool searchFrom(int position, const QString &text);

    QString m_viewName;
    ReportModel *m_model;
    class HeaderModel *m_headerModel;
    ReportTreeView *m_view;
    ReportHeader *m_header;
    GroupPanel *m_groupPanel;
    FooterBar *m_footer;
    QList<SortItem> m_sort;
    QStringList m_keyFields;
    QVariantList m_key;       // the focused row's key, kept across reloads
    int m_keyPosition = -1;   // without key fields: the row's place
    QSet<QString> m_expanded; // groups open before a reload, by their values
    bool m_rebuilding = false;
    bool m_syncing = false;
    QString m_search;
    QList<QMetaObject::Connection> m_dsConns;
    QMenu *m_menu = nullptr;
    QHash<int, int> m_widths; // each column's last width on view
    bool m_fitted = false;
    int m_lastColumn = -1; // the focused column, kept through a reload
    int m_treeColumn = -1, m_treeExtra = 0; // the column with the indentation, and how much it was widened
    bool m_adjusting = false; // a width set by the grid itself, not the user
    QList<QAction *> m_rowActions, m_windowActions;
};

// Test seam and the one place the grid asks where a workbook goes: the save dialog.
// Returns the path chosen, or an empty text when the user cancels.
using ReportSaveDialog = std::function<QString(QWidget *parent, const QString &suggestedName)>;
void SetReportSaveDialog(ReportSaveDialog dialog);
QString AskReportSavePath(QWidget *parent, const QString &suggestedName);
