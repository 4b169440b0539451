#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <functional>
#include <vector>

class Dataset;

struct GridColumn {
    QString field;
    QString title; // empty: the field's label
    int width = 0; // 0: the default
    bool visible = true;
};

// The grid's view of a dataset: rows in the dataset's current order, cells as
// the dataset formats them; only the visible cells are ever asked for. It shows
// the rows the dataset holds and never makes it read: a detail reads when its
// master rests and then says dataReset.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    QList<GridColumn> &columns() { return m_columns; }
    int fieldIndexOf(int column) const; // in the dataset, -1 when absent
    QString titleOf(int column) const;

    // Title decorations: colour and boldness of a column's title.
    void setTitleDecoration(int column, const QColor &color, bool bold);
    void resetTitleDecorations();
    QColor titleColor(int column) const;
    bool titleBold(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void resync(); // the dataset's shape changed (opened, sorted, filtered, a row added or removed)

    // How a row looks apart from its text: asked with the row (in the dataset's
    // current order) for the foreground, background and tool-tip roles.
    using RowLook = std::function<QVariant(const Dataset &ds, int row, int role)>;
    void setRowLook(RowLook look) { m_rowLook = std::move(look); }

private:
    void resolve();
    QPointer<Dataset> m_ds;
    QList<GridColumn> m_columns;
    std::vector<int> m_fieldIndex;
    struct Deco {
        QColor color;
        bool bold = false;
    };
    std::vector<Deco> m_deco;
    QList<QMetaObject::Connection> m_conns;
    RowLook m_rowLook;
};
