#pragma once
#include "data/Decimal.h"
#include "data/FieldType.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <optional>
#include <vector>

#include "data/Dataset.h"

// One column of a report: bound by field name to the report dataset.
struct ReportColumn {
    QString field = {};
    QString caption = {}; // empty: the field name
    int style = 0;        // cxStyle1 … cxStyle8 for content, header and footer; 0 plain
    bool sum = false;     // a footer sum (and a sum in every group row)
    int width = 0;        // pixels; 0: the default
    bool unformatted = false; // a number shown as it is, without the report format
    QString format = {};       // the number format; empty: ",0.00;-,0.00" for decimals
    QString footerFormat = {}; // empty: ",0.00;-,0.00"
    bool visible = true;
};

// One level of grouping: a column, its order.
struct GroupLevel {
    int column = -1;
    bool descending = false;
    bool operator==(const GroupLevel &o) const { return column == o.column && descending == o.descending; }
};

// The report grid's rows: detail rows over the dataset's rows in its current
// order and filter, under group rows when the grid is grouped. Cells are read from
// the dataset's typed storage as they are painted; nothing is copied per cell.
// Sums are exact (whole units of each column's scale).
class ReportModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { IsGroupRole = Qt::UserRole + 1, GroupLevelRole, ViewRowRole };

    explicit ReportModel(QObject *parent = nullptr);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }

    void setColumns(const QList<ReportColumn> &columns);
    int addColumn(const ReportColumn &column);
    const QList<ReportColumn> &columns() const { return m_columns; }
    void setColumnVisible(int column, bool visible) { m_columns[column].visible = visible; }
    int columnOfField(const QString &field) const; // -1 when absent
    QString captionOf(int column) const;
    int fieldIndexOf(int column) const { return column >= 0 && column < int(m_fieldIndex.size()) ? m_fieldIndex[size_t(column)] : -1; }

    void setGrouping(const QList<GroupLevel> &levels);
    const QList<GroupLevel> &grouping() const { return m_levels; }
    // The levels the rows are grouped by now (those whose field the dataset has).
    const QList<GroupLevel> &activeGrouping() const { return m_active; }
    // A row whose value in this field is below zero is painted as a loss.
    void setLossField(const QString &field);
    QString lossField() const { return m_lossField; }

    // Rows and cells
    bool isGroup(const QModelIndex &index) const;
    int viewRowOf(const QModelIndex &index) const; // the dataset's row; -1 for a group row
    QModelIndex indexOfViewRow(int viewRow, int column = 0) const;
    bool isLoss(int viewRow) const;
    QString cellText(int viewRow, int column) const;
    QString groupText(const QModelIndex &index) const; // "Caption: value (count)"
    QString groupValueText(const QModelIndex &index) const;
    int groupRowCount(const QModelIndex &index) const; // detail rows under the group
    QString groupSumText(const QModelIndex &index, int column) const;
    // Detail rows in the order shown (groups expanded), as dataset rows.
    int detailCount() const { return int(m_order.size()); }
    int detailAt(int position) const { return m_order[size_t(position)]; }
    int positionOfViewRow(int viewRow) const; // -1 when filtered away
    // Footer
    bool hasSum(int column) const;
    std::optional<Decimal> sum(int column) const; // nothing for a column without a sum
    std::optional<Decimal> groupSum(const QModelIndex &group, int column) const;
    QString footerText(int column) const;
    QString numberFormatOf(int column) const; // "" for a column shown as it is
    QString footerFormatOf(int column) const;
    bool isNumeric(int column) const;
    FieldType typeOf(int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The dataset's rows changed (opened, closed, requeried, sorted, filtered).
    void rebuild();

signals:
    void rebuilt();

private:
    struct Group {
        int level;
        int parent;      // -1 at the first level
        int rowInParent;
        int first, count;           // its detail rows in m_order
        int childFirst, childCount; // its groups one level down
    };
    struct SumSlot {
        int column;
        int fieldIndex;
        FieldType type;
        int scale;
    };
    struct Acc {
        __int128 units = 0;
        double real = 0;
        bool any = false;
    };
    void resolve();
    std::vector<int> rankRows(int fieldIndex, bool descending) const;
    void addRow(std::vector<Acc> &acc, size_t base, int storageRow) const;
    std::optional<Decimal> toDecimal(const Acc &a, const SumSlot &s) const;
    int groupIdOf(const QModelIndex &index) const; // -1 for a detail row
    int parentLevel(const QModelIndex &index) const;
    int slotOf(int column) const;

    QPointer<Dataset> m_ds;
    QList<ReportColumn> m_columns;
    std::vector<int> m_fieldIndex;
    std::vector<FieldType> m_types;
    QList<GroupLevel> m_levels; // as asked
    QList<GroupLevel> m_active; // as built: the levels the dataset has fields for
    QString m_lossField;
    int m_lossIndex = -1;

    std::vector<int> m_order; // dataset rows as shown
    std::vector<int> m_positionOf; // dataset row -> place in m_order
    std::vector<Group> m_groups;
    int m_rootGroups = 0;
    std::vector<SumSlot> m_slots;
    std::vector<Acc> m_groupSums; // groups × slots
    std::vector<Acc> m_totals;
    QList<QMetaObject::Connection> m_conns;
};
