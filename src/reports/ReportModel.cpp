/*
 * Turns the rows a dataset currently shows into a tree model for a report grid: rows are ordered
 * and cut into nested groups by the grouping levels, and summed numeric columns get per-group and
 * grand totals. Every change the dataset signals leads to a full rebuild. First resolve maps
 * columns to stored fields and sum slots, then rankRows turns each level's values into ranks, then
 * counting sorts order the rows, then split cuts groups level by level into one flat array, and
 * last the sums are added up. An index carries its parent group's id plus one as its internal id,
 * or 0 at the top. groupIdOf, viewRowOf and indexOfViewRow translate between indexes, groups and
 * view rows.
 */
#include "ReportModel.h"

#include "ReportStyles.h"
#include "data/Collation.h"
#include "data/Dataset.h"
#include "data/Format.h"

#include <QBrush>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {
QString plainDecimal(const Decimal &d)
{
    // As the number is, without thousands and without trailing zeros: "1234,5".
    QString s = d.format(-1, false);
    // Trailing zeros are chopped only when there is a decimal comma, so "1200" keeps its zeros,
    // while "12,50" becomes "12,5" and "12,00" becomes "12".
    if (s.contains(QLatin1Char(','))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char(',')))
            s.chop(1);
    }
    return s;
}

// The types rankRows reads with st.integer. Its Decimal branch is tested first, so a Decimal never
// reaches this test there.
bool isIntegerSlot(FieldType t)
{
    return isIntegerType(t) || t == FieldType::Decimal || t == FieldType::Boolean || t == FieldType::Date
           || t == FieldType::DateTime;
}
} // namespace

ReportModel::ReportModel(QObject *parent) : QAbstractItemModel(parent) {}

// Drops the connections to the previous dataset before linking each change signal of the new one
// to a full rebuild. A null dataset leaves the model empty.
void ReportModel::setDataset(Dataset *ds)
{
    for (const auto &c : m_conns)
        disconnect(c);
    m_conns.clear();
    m_ds = ds;
    if (ds) {
        m_conns << connect(ds, &Dataset::dataReset, this, &ReportModel::rebuild);
        m_conns << connect(ds, &Dataset::rowInserted, this, &ReportModel::rebuild);
        m_conns << connect(ds, &Dataset::rowRemoved, this, &ReportModel::rebuild);
        m_conns << connect(ds, &Dataset::rowChanged, this, &ReportModel::rebuild);
    }
    rebuild();
}

void ReportModel::setColumns(const QList<ReportColumn> &columns)
{
    // The grouping is cleared because its levels hold column indexes, which may name other columns
    // in the new list.
    m_columns = columns;
    m_levels.clear();
    rebuild();
}

// Keeps the current grouping and returns the new column's index, the last one.
int ReportModel::addColumn(const ReportColumn &column)
{
    m_columns << column;
    rebuild();
    return int(m_columns.size() - 1);
}

int ReportModel::columnOfField(const QString &field) const
{
    // The comparison ignores case and the first match wins; -1 means no column shows that field.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ReportModel::captionOf(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const ReportColumn &c = m_columns[column];
    return c.caption.isEmpty() ? c.field : c.caption;
}

void ReportModel::setGrouping(const QList<GroupLevel> &levels)
{
    // Levels with an out-of-range column are dropped, and so is a repeated column (its first level
    // stays). With 4 columns, levels on columns [2, 5, 2, -1] leave just [2].
    QList<GroupLevel> valid;
    for (const GroupLevel &l : levels) {
        const bool dup = std::any_of(valid.begin(), valid.end(), [&](const GroupLevel &v) { return v.column == l.column; });
        if (l.column >= 0 && l.column < m_columns.size() && !dup)
            valid << l;
    }
    // An unchanged grouping skips the rebuild and its model reset.
    if (valid == m_levels)
        return;
    m_levels = valid;
    rebuild();
}

void ReportModel::setLossField(const QString &field)
{
    // The loss field only changes styling, not order or sums, so fields are re-resolved and the
    // cells repainted instead of rebuilt.
    m_lossField = field;
    resolve();
    if (!m_order.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ReportModel::resolve()
{
    // Every column starts unresolved (field -1, type Unknown) and stays that way when there is no
    // dataset or it is inactive.
    m_fieldIndex.assign(size_t(m_columns.size()), -1);
    m_types.assign(size_t(m_columns.size()), FieldType::Unknown);
    m_lossIndex = -1;
    m_slots.clear();
    if (!m_ds || !m_ds->isActive())
        return;
    const RowStore &st = m_ds->store();
    for (int i = 0; i < m_columns.size(); ++i) {
        const int f = st.indexOf(m_columns[i].field);
        m_fieldIndex[size_t(i)] = f;
        if (f >= 0)
            m_types[size_t(i)] = st.info(f).type.type;
        // A sum slot exists only for a column marked for summing whose field exists and is
        // numeric. A Decimal field keeps its scale so that toDecimal can read the summed units
        // back.
        if (f >= 0 && m_columns[i].sum && isNumericType(m_types[size_t(i)]))
            m_slots.push_back({i, f, m_types[size_t(i)], st.info(f).type.type == FieldType::Decimal ? st.info(f).type.scale : 0});
    }
    if (!m_lossField.isEmpty())
        m_lossIndex = st.indexOf(m_lossField);
}

int ReportModel::slotOf(int column) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].column == column)
            return int(i);
    return -1;
}

std::vector<int> ReportModel::rankRows(int f, bool descending) const
{
    // Distinct values get a rank in the grid's order (nulls first); every row takes
    // its value's rank. Only the distinct values are compared with each other, and
    // the column is read in its stored order, which keeps the reads sequential.
    const RowStore &st = m_ds->store();
    const int n = m_ds->recordCount();
    const int stored = st.rowCount();
    // Marks the storage rows the dataset currently presents (view rows mapped through storageRow);
    // the rest are skipped below.
    std::vector<char> shown(size_t(stored), 0);
    for (int v = 0; v < n; ++v)
        shown[size_t(m_ds->storageRow(v))] = 1;
    const FieldType t = st.info(f).type.type;
    std::vector<int> idOf(size_t(stored), 0);
    std::vector<int> rep; // a storage row per distinct value; id 0 is null
    // rep[0] stands for null. idOf starts at 0, so null and unshown rows share id 0.
    rep.push_back(-1);
    auto distinct = [&](auto keyOf, auto &seen) {
        for (int r = 0; r < stored; ++r) {
            if (!shown[size_t(r)] || st.isNull(r, f))
                continue;
            // A value seen for the first time gets the next id, rep.size(), and its row becomes
            // that id's representative; later rows with the same key reuse the id.
            const auto [it, added] = seen.try_emplace(keyOf(r), int(rep.size()));
            if (added)
                rep.push_back(r);
            idOf[size_t(r)] = it->second;
        }
    };
    if (isTextType(t)) {
        std::unordered_map<std::string_view, int> seen;
        distinct([&](int r) { return st.utf8(r, f); }, seen);
    } else if (t == FieldType::Float) {
        std::unordered_map<double, int> seen;
        distinct([&](int r) { return st.real(r, f); }, seen);
    } else if (t == FieldType::Decimal) {
        std::unordered_map<qint64, int> seen;
        distinct([&](int r) { return st.decimal(r, f).units(); }, seen);
    } else if (isIntegerSlot(t)) {
        std::unordered_map<qint64, int> seen;
        distinct([&](int r) { return st.integer(r, f); }, seen);
    } else {
        std::unordered_map<QString, int> seen;
        distinct([&](int r) { return st.text(r, f); }, seen);
    }
    std::vector<int> ids(rep.size());
    std::iota(ids.begin(), ids.end(), 0);
    // Id 0 (null) sorts before every other value; the rest compare their representatives' values,
    // with text by Collation.
    auto less = [&](int a, int b) {
        if (a == 0 || b == 0)
            return a == 0 && b != 0;
        const int ra = rep[size_t(a)], rb = rep[size_t(b)];
        if (isTextType(t))
            return Collation::compare(st.utf8(ra, f), st.utf8(rb, f)) < 0;
        if (t == FieldType::Float)
            return st.real(ra, f) < st.real(rb, f);
        if (t == FieldType::Decimal)
            return st.decimal(ra, f).units() < st.decimal(rb, f).units();
        if (isIntegerSlot(t))
            return st.integer(ra, f) < st.integer(rb, f);
        return st.text(ra, f) < st.text(rb, f);
    };
    std::sort(ids.begin(), ids.end(), less);
    std::vector<int> rank(ids.size());
    // Descending reverses the ranks, so null then ranks last. Example: the sorted ids [0,2,1,3]
    // give ranks 0..3 ascending, and descending give id 0 rank 3 and id 3 rank 0.
    for (size_t i = 0; i < ids.size(); ++i)
        rank[size_t(ids[i])] = descending ? int(ids.size() - 1 - i) : int(i);
    // The result is indexed by view row, so callers never deal with storage rows.
    std::vector<int> out(static_cast<size_t>(n), 0);
    for (int v = 0; v < n; ++v)
        out[size_t(v)] = rank[size_t(idOf[size_t(m_ds->storageRow(v))])];
    return out;
}

void ReportModel::addRow(std::vector<Acc> &acc, size_t base, int r) const
{
    const RowStore &st = m_ds->store();
    // A null value adds nothing and leaves `any` unset. Decimal adds its units, Float its real
    // value, and any other numeric type adds into units.
    for (size_t s = 0; s < m_slots.size(); ++s) {
        const SumSlot &slot = m_slots[s];
        if (st.isNull(r, slot.fieldIndex))
            continue;
        Acc &a = acc[base + s];
        a.any = true;
        if (slot.type == FieldType::Decimal)
            a.units += st.decimal(r, slot.fieldIndex).units();
        else if (slot.type == FieldType::Float)
            a.real += st.real(r, slot.fieldIndex);
        else
            a.units += st.integer(r, slot.fieldIndex);
    }
}

std::optional<Decimal> ReportModel::toDecimal(const Acc &a, const SumSlot &s) const
{
    // A Float total becomes a Decimal with 6 decimals.
    if (s.type == FieldType::Float)
        return Decimal::fromDouble(a.real, 6);
    // A total too large for 18 digits at the column's scale gives up decimals it
    // does not show, rounding half away from zero.
    __int128 u = a.units;
    int scale = s.scale;
    const __int128 limit = std::numeric_limits<qint64>::max();
    // Each step divides by 10 and rounds away from zero. At scale 2, a value of
    // 12345678901234567895 units becomes 1234567890123456790 at scale 1, which fits. When the
    // total still does not fit at scale 0, nullopt comes back.
    while ((u > limit || u < -limit) && scale > 0) {
        __int128 q = u / 10, r = u % 10;
        if (r >= 5 || r <= -5)
            q += u < 0 ? -1 : 1;
        u = q;
        --scale;
    }
    if (u > limit || u < -limit)
        return std::nullopt;
    return Decimal(qint64(u), scale);
}

void ReportModel::rebuild()
{
    // Everything below runs inside one model reset, so views drop all their indexes at once.
    beginResetModel();
    resolve();
    m_order.clear();
    m_positionOf.clear();
    m_groups.clear();
    m_active.clear();
    m_groupSums.clear();
    m_rootGroups = 0;
    m_totals.assign(m_slots.size(), Acc{});
    const int n = (m_ds && m_ds->isActive()) ? m_ds->recordCount() : 0;
    m_order.resize(size_t(n));
    // m_order starts as the view rows in the dataset's own order; the sorts below permute it.
    std::iota(m_order.begin(), m_order.end(), 0);

    // Levels whose field the dataset lacks are left out of the grouping.
    QList<GroupLevel> levels;
    std::vector<std::vector<int>> ranks;
    if (n > 0) {
        // Only levels whose field resolved are applied. They become m_active, while m_levels keeps
        // every level that was asked for.
        for (const GroupLevel &l : m_levels) {
            const int f = fieldIndexOf(l.column);
            if (f < 0)
                continue;
            levels << l;
            ranks.push_back(rankRows(f, l.descending));
        }
    }
    // Stable counting sorts from the last level to the first keep the dataset's
    // order inside each group.
    std::vector<int> tmp(static_cast<size_t>(n), 0);
    // One stable counting pass per level, from the last level to the first. Each pass keeps the
    // order left by the passes before it, so with levels A then B the rows end up ordered by A,
    // then B, then dataset order.
    for (int li = int(ranks.size()) - 1; li >= 0; --li) {
        const std::vector<int> &rk = ranks[size_t(li)];
        // There are k distinct ranks; counts go into start[rank+1], and the prefix sum then turns
        // start[rank] into that rank's first slot.
        const int k = rk.empty() ? 0 : *std::max_element(rk.begin(), rk.end()) + 1;
        std::vector<int> start(size_t(k) + 1, 0);
        for (int v : m_order)
            ++start[size_t(rk[size_t(v)]) + 1];
        for (int i = 0; i < k; ++i)
            start[size_t(i) + 1] += start[size_t(i)];
        for (int v : m_order)
            tmp[size_t(start[size_t(rk[size_t(v)])]++)] = v;
        m_order.swap(tmp);
    }
    // The inverse of m_order: for each view row, its position in the grouped order.
    m_positionOf.assign(size_t(n), -1);
    for (int i = 0; i < n; ++i)
        m_positionOf[size_t(m_order[size_t(i)])] = i;

    // Groups level by level: the children of a group stand together one level down.
    if (!ranks.empty() && n > 0) {
        // Cuts the positions [first, first+count) into runs of equal rank at this level. Each run
        // becomes a group with no children yet, and the number of runs comes back. Ranks
        // [0,0,1,1,1,3] give groups (first 0, count 2), (2, 3) and (5, 1), and the call returns 3.
        auto split = [&](int level, int parent, int first, int count) {
            const std::vector<int> &rk = ranks[size_t(level)];
            int begin = first, row = 0;
            for (int i = first + 1; i <= first + count; ++i) {
                if (i == first + count || rk[size_t(m_order[size_t(i)])] != rk[size_t(m_order[size_t(begin)])]) {
                    m_groups.push_back({level, parent, row++, begin, i - begin, -1, 0});
                    begin = i;
                }
            }
            return row;
        };
        // The root groups are pushed first, so their ids are 0..m_rootGroups-1, the ids groupIdOf
        // returns for top-level indexes.
        m_rootGroups = split(0, -1, 0, n);
        size_t levelStart = 0;
        for (int level = 1; level < int(ranks.size()); ++level) {
            const size_t levelEnd = m_groups.size();
            // [levelStart, levelEnd) holds the previous level's groups. Each one's children are
            // appended together, in order of position, which indexOfViewRow's binary search needs.
            for (size_t g = levelStart; g < levelEnd; ++g) {
                const int childFirst = int(m_groups.size());
                const int count = split(level, int(g), m_groups[g].first, m_groups[g].count);
                m_groups[g].childFirst = childFirst;
                m_groups[g].childCount = count;
            }
            levelStart = levelEnd;
        }
    }
    m_active = levels;

    // Sums: each shown row into the footer and its deepest group, then the groups
    // upwards. The rows are read in their stored order: sequential reads, where the
    // shown order would jump about the columns.
    const size_t ns = m_slots.size();
    if (ns > 0 && n > 0) {
        const int stored = m_ds->store().rowCount();
        std::vector<int> leafOf(size_t(stored), -1);
        // Without grouping, 0 only marks a row as shown; m_groupSums then stays empty. Rows left
        // at -1 are not shown and are skipped.
        if (m_groups.empty()) {
            for (int v = 0; v < n; ++v)
                leafOf[size_t(m_ds->storageRow(v))] = 0;
        } else {
            for (size_t g = 0; g < m_groups.size(); ++g)
                if (m_groups[g].childFirst < 0)
                    for (int i = m_groups[g].first; i < m_groups[g].first + m_groups[g].count; ++i)
                        leafOf[size_t(m_ds->storageRow(m_order[size_t(i)]))] = int(g);
            m_groupSums.assign(m_groups.size() * ns, Acc{});
        }
        for (int r = 0; r < stored; ++r) {
            const int g = leafOf[size_t(r)];
            if (g < 0)
                continue;
            addRow(m_totals, 0, r);
            if (!m_groups.empty())
                addRow(m_groupSums, size_t(g) * ns, r);
        }
        // Children are always appended after their parent, so walking backwards adds each group
        // into its parent only after the group's own children are in it.
        for (size_t g = m_groups.size(); g-- > 0;) {
            const Group &gr = m_groups[g];
            if (gr.parent < 0)
                continue;
            for (size_t s = 0; s < ns; ++s) {
                Acc &p = m_groupSums[size_t(gr.parent) * ns + s];
                const Acc &c = m_groupSums[g * ns + s];
                p.units += c.units;
                p.real += c.real;
                p.any = p.any || c.any;
            }
        }
    }
    endResetModel();
    emit rebuilt();
}

int ReportModel::parentLevel(const QModelIndex &index) const
{
    // The level of the group holding this index, or -1 at the top.
    const quintptr p = index.internalId();
    return p == 0 ? -1 : m_groups[size_t(p - 1)].level;
}

int ReportModel::groupIdOf(const QModelIndex &index) const
{
    // Without an active grouping nothing is a group.
    if (!index.isValid() || m_active.isEmpty())
        return -1;
    const quintptr p = index.internalId();
    if (p == 0)
        return index.row();
    const Group &parent = m_groups[size_t(p - 1)];
    // Children of a group at the last level are data rows, not groups.
    if (parent.level + 1 >= int(m_active.size()))
        return -1;
    return parent.childFirst + index.row();
}

bool ReportModel::isGroup(const QModelIndex &index) const
{
    return groupIdOf(index) >= 0;
}

int ReportModel::viewRowOf(const QModelIndex &index) const
{
    // A data row's position is its parent's first position plus its row, or just its row at the
    // top (no grouping). m_order maps that position to the dataset's view row.
    if (!index.isValid() || isGroup(index))
        return -1;
    const quintptr p = index.internalId();
    const int pos = p == 0 ? index.row() : m_groups[size_t(p - 1)].first + index.row();
    return m_order[size_t(pos)];
}

int ReportModel::positionOfViewRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < int(m_positionOf.size()) ? m_positionOf[size_t(viewRow)] : -1;
}

QModelIndex ReportModel::indexOfViewRow(int viewRow, int column) const
{
    const int pos = positionOfViewRow(viewRow);
    // A view row the dataset does not show gives an invalid index.
    if (pos < 0)
        return {};
    if (m_groups.empty())
        return index(pos, column);
    // The deepest group holding the place: walk down from the first level.
    int lo = 0, hi = m_rootGroups;
    for (;;) {
        // Groups of one parent are in order of their rows: a binary search finds it.
        int a = lo, b = lo + hi - 1;
        while (a < b) {
            const int m = (a + b + 1) / 2;
            if (m_groups[size_t(m)].first <= pos)
                a = m;
            else
                b = m - 1;
        }
        const Group &g = m_groups[size_t(a)];
        if (g.childFirst < 0)
            return createIndex(pos - g.first, column, quintptr(a + 1));
        lo = g.childFirst;
        hi = g.childCount;
    }
}

QModelIndex ReportModel::index(int row, int column, const QModelIndex &parent) const
{
    // A parent that is not a group has no rows, so its children are rejected here.
    if (row < 0 || column < 0 || column >= m_columns.size() || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    return createIndex(row, column, quintptr(groupIdOf(parent) + 1));
}

QModelIndex ReportModel::parent(const QModelIndex &child) const
{
    // Internal id 0 means a top-level index, which has no parent.
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const int g = int(child.internalId() - 1);
    const Group &gr = m_groups[size_t(g)];
    // The parent group's own row among its siblings, with its parent's id plus one, 0 for a root
    // group.
    return createIndex(gr.rowInParent, 0, quintptr(gr.parent + 1));
}

int ReportModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_active.isEmpty() ? int(m_order.size()) : m_rootGroups;
    // Only column 0, the tree column, has children.
    if (parent.column() != 0)
        return 0;
    const int g = groupIdOf(parent);
    if (g < 0)
        return 0;
    const Group &gr = m_groups[size_t(g)];
    // An inner group's children are groups; a group at the last level holds its rows.
    return gr.childFirst >= 0 ? gr.childCount : gr.count;
}

int ReportModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

bool ReportModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags ReportModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isGroup(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Data rows are marked as never having children, so the view need not ask.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool ReportModel::isNumeric(int column) const
{
    return isNumericType(typeOf(column));
}

FieldType ReportModel::typeOf(int column) const
{
    return column >= 0 && column < int(m_types.size()) ? m_types[size_t(column)] : FieldType::Unknown;
}

QString ReportModel::numberFormatOf(int column) const
{
    const ReportColumn &c = m_columns[column];
    // `unformatted` wins over an explicit format. Without either, only Decimal and Float get the
    // report pattern, so integers show plain.
    if (c.unformatted)
        return QString();
    if (!c.format.isEmpty())
        return c.format;
    const FieldType t = typeOf(column);
    return t == FieldType::Decimal || t == FieldType::Float ? QString::fromLatin1(Format::ReportPattern) : QString();
}

QString ReportModel::footerFormatOf(int column) const
{
    const ReportColumn &c = m_columns[column];
    return c.footerFormat.isEmpty() ? QString::fromLatin1(Format::ReportPattern) : c.footerFormat;
}

QString ReportModel::cellText(int viewRow, int column) const
{
    const int f = fieldIndexOf(column);
    // viewRow is the dataset's view row; it is mapped to the storage row below. An unresolved
    // column or a null value gives empty text.
    if (f < 0 || !m_ds)
        return QString();
    const RowStore &st = m_ds->store();
    const int r = m_ds->storageRow(viewRow);
    if (st.isNull(r, f))
        return QString();
    switch (st.info(f).type.type) {
    case FieldType::Decimal: {
        const QString fmt = numberFormatOf(column);
        return fmt.isEmpty() ? plainDecimal(st.decimal(r, f)) : Format::number(st.decimal(r, f), fmt);
    }
    case FieldType::Float: {
        const QString fmt = numberFormatOf(column);
        return fmt.isEmpty() ? Format::plainNumber(st.real(r, f)) : Format::number(st.real(r, f), fmt);
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        const QString fmt = numberFormatOf(column);
        // An integer with a format goes through Decimal, so it uses the same number formatting as
        // decimals.
        return fmt.isEmpty() ? QString::number(st.integer(r, f)) : Format::number(Decimal::fromInt(st.integer(r, f)), fmt);
    }
    case FieldType::Date:
        return Format::date(st.date(r, f));
    case FieldType::DateTime: {
        const QDateTime dt = st.value(r, f).toDateTime();
        // A time of exactly midnight shows the date only.
        return dt.time() == QTime(0, 0) ? Format::date(dt.date())
                                         : Format::date(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldType::Boolean:
        // A Boolean shows one of two fixed texts, for nonzero and for zero.
        return st.integer(r, f) ? QStringLiteral("Da") : QStringLiteral("Ne");
    default:
        return st.text(r, f);
    }
}

bool ReportModel::isLoss(int viewRow) const
{
    // A row counts as a loss only when the loss field exists and holds a negative value; null is
    // not a loss.
    if (m_lossIndex < 0 || !m_ds || viewRow < 0)
        return false;
    const RowStore &st = m_ds->store();
    const int r = m_ds->storageRow(viewRow);
    if (st.isNull(r, m_lossIndex))
        return false;
    switch (st.info(m_lossIndex).type.type) {
    case FieldType::Decimal: return st.decimal(r, m_lossIndex).units() < 0;
    case FieldType::Float: return st.real(r, m_lossIndex) < 0;
    default: return st.integer(r, m_lossIndex) < 0;
    }
}

QString ReportModel::groupValueText(const QModelIndex &index) const
{
    const int g = groupIdOf(index);
    if (g < 0)
        return QString();
    const Group &gr = m_groups[size_t(g)];
    // Every row of a group shares the same distinct value at this level, so its first row gives
    // the text.
    return cellText(m_order[size_t(gr.first)], m_active[gr.level].column);
}

int ReportModel::groupRowCount(const QModelIndex &index) const
{
    const int g = groupIdOf(index);
    return g < 0 ? 0 : m_groups[size_t(g)].count;
}

QString ReportModel::groupText(const QModelIndex &index) const
{
    const int g = groupIdOf(index);
    if (g < 0)
        return QString();
    const Group &gr = m_groups[size_t(g)];
    // Caption, value and row count, as in "Region: North (12)".
    return QStringLiteral("%1: %2 (%3)").arg(captionOf(m_active[gr.level].column), groupValueText(index)).arg(gr.count);
}

bool ReportModel::hasSum(int column) const
{
    return slotOf(column) >= 0;
}

std::optional<Decimal> ReportModel::sum(int column) const
{
    const int s = slotOf(column);
    // nullopt when the column has no sum slot or no totals exist.
    if (s < 0 || m_totals.empty())
        return std::nullopt;
    return toDecimal(m_totals[size_t(s)], m_slots[size_t(s)]);
}

std::optional<Decimal> ReportModel::groupSum(const QModelIndex &group, int column) const
{
    const int s = slotOf(column), g = groupIdOf(group);
    if (s < 0 || g < 0)
        return std::nullopt;
    return toDecimal(m_groupSums[size_t(g) * m_slots.size() + size_t(s)], m_slots[size_t(s)]);
}

QString ReportModel::footerText(int column) const
{
    const auto v = sum(column);
    // "#####" when the column is summed but its total does not fit a Decimal. An all-null column
    // still shows a formatted zero, since toDecimal ignores `any`.
    if (!v && hasSum(column) && !m_totals.empty())
        return QStringLiteral("#####");
    return v ? Format::number(*v, footerFormatOf(column)) : QString();
}

QString ReportModel::groupSumText(const QModelIndex &index, int column) const
{
    const auto v = groupSum(index, column);
    return v ? Format::number(*v, footerFormatOf(column)) : QString();
}

QVariant ReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    // Group rows show their label in column 0 and the group sums in the other columns, in the
    // column's style font made bold.
    if (isGroup(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return column == 0 ? groupText(index) : groupSumText(index, column);
        case IsGroupRole: return true;
        case GroupLevelRole: return m_groups[size_t(groupIdOf(index))].level;
        case Qt::FontRole: {
            QFont f = cxStyle(m_columns[column].style).font;
            f.setBold(true);
            return f;
        }
        default: return {};
        }
    }
    const int viewRow = viewRowOf(index);
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell's text.
    case Qt::ToolTipRole:
        return cellText(viewRow, column);
    case Qt::TextAlignmentRole:
        return isNumeric(column) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        // Loss rows take their font and background from LossRowStyle and return no foreground
        // brush.
        return cxStyle(isLoss(viewRow) ? LossRowStyle : m_columns[column].style).font;
    case Qt::ForegroundRole: {
        if (isLoss(viewRow))
            return {};
        const QColor c = cxStyle(m_columns[column].style).text;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::BackgroundRole:
        return isLoss(viewRow) ? QVariant(QBrush(cxStyle(LossRowStyle).background)) : QVariant();
    case IsGroupRole: return false;
    case ViewRowRole: return viewRow;
    default: return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Only horizontal titles exist; vertical sections give nothing.
    if (o != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return captionOf(section);
    case Qt::FontRole: return cxStyle(m_columns[section].style).font;
    case Qt::ForegroundRole: {
        const QColor c = cxStyle(m_columns[section].style).text;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    default: return {};
    }
}
