/*
 * Presents a Dataset as a Qt table model. Columns come from a GridColumn list, and each one is
 * resolved to a dataset field index. Cell text, alignment and row colours are then read from the
 * dataset by row and field. The dataset's reset, insert and remove signals all cause a full model
 * reset with the indices resolved again, while a changed row only repaints that row. Each column's
 * title colour and boldness are kept beside the columns and served through headerData.
 */
#include "DatasetModel.h"

#include "data/Dataset.h"

#include <QFont>

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(Dataset *ds)
{
    beginResetModel();
    // The previous dataset's connections are dropped first, so its signals no longer reset this
    // model.
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_ds = ds;
    if (ds) {
        m_conns << connect(ds, &Dataset::dataReset, this, &DatasetModel::resync);
        m_conns << connect(ds, &Dataset::rowInserted, this, &DatasetModel::resync);
        m_conns << connect(ds, &Dataset::rowRemoved, this, &DatasetModel::resync);
        // A row outside the loaded range is ignored, since views know only rowCount rows.
        m_conns << connect(ds, &Dataset::rowChanged, this, [this](int row) {
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    resolve();
    endResetModel();
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // New columns clear every title decoration, because decorations are indexed by column
    // position.
    m_deco.assign(size_t(columns.size()), Deco{});
    resolve();
    endResetModel();
}

void DatasetModel::resolve()
{
    // Every column starts at -1 (no field), so a closed or missing dataset leaves cells empty.
    // Indices are looked up again on each resync, because opening or reshaping the dataset can
    // move fields.
    m_fieldIndex.assign(size_t(m_columns.size()), -1);
    // Keeps m_deco as long as m_columns, so decoration lookups by column stay in range.
    if (m_deco.size() != size_t(m_columns.size()))
        m_deco.assign(size_t(m_columns.size()), Deco{});
    if (!m_ds || !m_ds->isActive())
        return;
    for (int i = 0; i < m_columns.size(); ++i)
        m_fieldIndex[size_t(i)] = m_ds->fieldIndex(m_columns[i].field);
}

void DatasetModel::resync()
{
    beginResetModel();
    resolve();
    endResetModel();
}

int DatasetModel::fieldIndexOf(int column) const
{
    return column >= 0 && column < int(m_fieldIndex.size()) ? m_fieldIndex[size_t(column)] : -1;
}

QString DatasetModel::titleOf(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    if (!m_columns[column].title.isEmpty())
        return m_columns[column].title;
    // Title order is the column's own title, then the field's display label, then the raw field
    // name. For example, a closed dataset gives index -1, so the field name is shown.
    const int fi = fieldIndexOf(column);
    if (m_ds && fi >= 0)
        return m_ds->field(fi).displayLabel();
    return m_columns[column].field;
}

void DatasetModel::setTitleDecoration(int column, const QColor &color, bool bold)
{
    if (column < 0 || column >= int(m_deco.size()))
        return;
    m_deco[size_t(column)] = {color, bold};
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::resetTitleDecorations()
{
    m_deco.assign(size_t(m_columns.size()), Deco{});
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QColor DatasetModel::titleColor(int column) const
{
    return column >= 0 && column < int(m_deco.size()) ? m_deco[size_t(column)].color : QColor();
}

bool DatasetModel::titleBold(int column) const
{
    return column >= 0 && column < int(m_deco.size()) && m_deco[size_t(column)].bold;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->isActive())
        return 0;
    // The rows the dataset holds: asking a detail for its count would read it for
    // a master row the cursor only passes (it reads once the master rests).
    return m_ds->loadedRecordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    // Rows past what is loaded give no data, so a view asking with a stale index after the dataset
    // shrank gets an empty value.
    if (!index.isValid() || !m_ds || !m_ds->isActive() || index.row() >= m_ds->loadedRecordCount())
        return QVariant();
    const int fi = fieldIndexOf(index.column());
    if (fi < 0)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_ds->displayTextAt(index.row(), fi);
    if (role == Qt::TextAlignmentRole) {
        const FieldType t = m_ds->field(fi).dataType();
        // Numeric fields are right-aligned; every other type is left-aligned.
        return isNumericType(t) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Colours and tool tips come only from the RowLook callback, which gets the row in the
    // dataset's current order; without a callback the view's defaults apply.
    if (m_rowLook && (role == Qt::ForegroundRole || role == Qt::BackgroundRole || role == Qt::ToolTipRole))
        return m_rowLook(*m_ds, index.row(), role);
    return QVariant();
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QVariant();
        return QVariant();
    }
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return titleOf(section);
    case Qt::ForegroundRole: {
        const QColor c = titleColor(section);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::FontRole:
        // Only a bold title returns a font; otherwise the view's own header font is used.
        if (titleBold(section)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    default:
        break;
    }
    return QVariant();
}
