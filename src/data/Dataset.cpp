/*
 * Holds a query result in memory as a record set that can be browsed, sorted, filtered, edited and
 * linked to a master. Rows live in a RowStore, with calculated columns after the data columns.
 * m_deleted marks removed storage rows, m_sorted lists the remaining rows in sort order, m_view
 * keeps those that pass the filter, and m_pos indexes m_view, so storage row numbers serve as
 * bookmarks. Field objects are views by column index: they read the current row or, during append
 * and edit, a one-row buffer, which post writes with INSERT or UPDATE and RETURNING, checked
 * against a row version where the table has one. A detail dataset reloads for its master row's
 * key, at once or after a timer, and refreshRow reads one row back by its key and moves it into
 * place; signals are held back while m_disabled is above zero.
 */
#include "Dataset.h"

#include "Collation.h"
#include "DbError.h"
#include "FieldCheck.h"
#include "Format.h"
#include "Schema.h"
#include "SchemaUpgrade.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <stdexcept>

// Only the four states have names; any other value gives an empty string.
QString datasetStateName(DatasetState s)
{
    switch (s) {
    case DatasetState::Inactive: return QStringLiteral("Inactive");
    case DatasetState::Browse: return QStringLiteral("Browse");
    case DatasetState::Insert: return QStringLiteral("Insert");
    case DatasetState::Edit: return QStringLiteral("Edit");
    }
    return QString();
}

// ---------------------------------------------------------------- Field

QString Field::fieldName() const
{
    // A Field holds only its dataset and a column index, so its name, type and value are always
    // read from the current store. After a reload the same Field reads whatever column now sits at
    // that index.
    return m_ds->m_store.info(m_index).name;
}

QString Field::displayLabel() const
{
    const QString n = fieldName();
    // Labels are stored under the lower-cased name, so the lookup ignores case. A missing or empty
    // label shows the field name instead.
    const QString l = m_ds->m_labels.value(n.toLower());
    return l.isEmpty() ? n : l;
}

FieldType Field::dataType() const
{
    return m_ds->m_store.info(m_index).type.type;
}

int Field::size() const
{
    return m_ds->m_store.info(m_index).type.size;
}

int Field::scale() const
{
    return m_ds->m_store.info(m_index).type.scale;
}

FieldKind Field::kind() const
{
    // Calculated columns are appended after the m_dataColumns query columns: with five data
    // columns, index 5 is the first calculated one.
    return m_index >= m_ds->m_dataColumns ? FieldKind::Calculated : FieldKind::Data;
}

QString Field::baseTable() const
{
    return m_ds->m_store.info(m_index).baseTable;
}

QString Field::baseColumn() const
{
    return m_ds->m_store.info(m_index).baseColumn;
}

QString Field::displayFormat() const
{
    return m_ds->m_formats.value(fieldName().toLower());
}

bool Field::isSearchable() const
{
    const FieldType t = dataType();
    // Float, date, boolean and blob fields are not offered for searching.
    return t == FieldType::Text || t == FieldType::FixedText || t == FieldType::Integer || t == FieldType::Decimal;
}

bool Field::isReadOnly() const
{
    // Calculated fields are never written; data fields follow the dataset's read-only flag.
    return kind() != FieldKind::Data || m_ds->m_readOnly;
}

bool Field::isNull() const
{
    return m_ds->currentIsNull(m_index);
}

QVariant Field::value() const
{
    return m_ds->currentValue(m_index);
}

void Field::setValue(const QVariant &v)
{
    m_ds->setCurrentValue(m_index, v);
}

QString Field::asString() const
{
    const QVariant v = value();
    // A null value gives an empty string, not a zero or False.
    if (v.isNull())
        return QString();
    // Machine-readable text: a decimal at its own scale and booleans as True and False, whereas
    // displayText applies the field's display format.
    switch (dataType()) {
    case FieldType::Decimal: return v.value<Decimal>().format(scale(), false);
    case FieldType::Float: return Format::plainNumber(v.toDouble());
    case FieldType::Date: return Format::date(v.toDate());
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: break;
    }
    return v.toString();
}

QString Field::displayText() const
{
    return Dataset::displayTextOf(value(), dataType(), scale(), displayFormat());
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    // Null reads as 0 in every numeric accessor.
    if (v.isNull())
        return 0;
    // A decimal is brought to scale 0 before its units are taken, so the result is a whole number;
    // the units of 12.50 at scale 2 would be 1250.
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().rescaled(0).units();
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toDouble();
    return v.toDouble();
}

Decimal Field::asDecimal() const
{
    const QVariant v = value();
    // A null decimal still carries the field's scale, so it formats with the same number of
    // places.
    if (v.isNull())
        return Decimal(0, scale());
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    // A float becomes a decimal with 6 places. Any other value is parsed from its text, and text
    // that does not parse gives a default Decimal.
    if (dataType() == FieldType::Float)
        return Decimal::fromDouble(v.toDouble(), 6);
    const auto d = Decimal::parse(v.toString());
    return d ? *d : Decimal();
}

QDate Field::asDate() const
{
    return value().toDate();
}

bool Field::asBoolean() const
{
    return value().toBool();
}

bool Field::isModified() const
{
    // True only while editing, and only for indexes that m_modified covers; append and edit size
    // it to all columns.
    return m_ds->isEditing() && m_index < int(m_ds->m_modified.size()) && m_ds->m_modified[size_t(m_index)];
}

// ---------------------------------------------------------------- Dataset

struct Dataset::MasterLink {
    // Becomes null if the master is destroyed; masterKey then reports no row.
    QPointer<Dataset> master;
    QList<FieldLink> links;
    // Kept so that setMaster and the destructor can disconnect exactly these connections.
    QList<QMetaObject::Connection> connections;
    // Single-shot: masterMoved starts it, and masterRested reads when it fires.
    QTimer timer;
    bool loaded = false; // the rows are those of `key`
    // The master key the rows were read for. It is compared with the master's present key to skip
    // needless reloads.
    MasterKey key;
};

bool Dataset::MasterKey::operator==(const MasterKey &o) const
{
    // Two keys without a row are equal whatever else they hold. With a row, both the master's load
    // serial and the values must match, so a master that reloaded counts as moved even if its
    // values are the same.
    if (hasRow != o.hasRow)
        return false;
    return !hasRow || (serial == o.serial && values == o.values);
}

Dataset::Dataset(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    if (m_link)
        for (const auto &c : m_link->connections)
            disconnect(c);
}

void Dataset::setConnection(Connection *c)
{
    // The same connection changes nothing. A different one closes the dataset first, so no rows
    // read over the old connection are kept.
    if (c == m_connection)
        return;
    close();
    m_connection = c;
}

void Dataset::setCommandText(const QString &sql)
{
    // The new statement is read on the next open.
    close();
    m_sql = sql;
}

void Dataset::setParameter(const QString &name, const QVariant &value)
{
    // One leading @ or : is stripped, so @Godina, :Godina and Godina are one parameter.
    QString n = name;
    if (n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    // An existing key is matched ignoring case and overwritten under its first spelling:
    // setParameter("Godina", 5) followed by setParameter("godina", 7) leaves one entry, Godina =
    // 7.
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(n, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    m_params.insert(n, value);
}

QVariant Dataset::parameter(const QString &name) const
{
    QString n = name;
    if (n.startsWith(QLatin1Char('@')) || n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(n, Qt::CaseInsensitive) == 0)
            return it.value();
    // An unknown parameter gives an invalid QVariant.
    return QVariant();
}

QString Dataset::baseTable() const
{
    // An explicit base table wins. Otherwise the first data column that reports an origin table
    // names it.
    if (!m_baseTable.isEmpty())
        return m_baseTable;
    for (int c = 0; c < m_dataColumns; ++c)
        if (!m_store.info(c).baseTable.isEmpty())
            return m_store.info(c).baseTable;
    return QString();
}

void Dataset::setFieldLabel(const QString &field, const QString &label)
{
    m_labels.insert(field.toLower(), label);
}

void Dataset::setFieldFormat(const QString &field, const QString &format)
{
    m_formats.insert(field.toLower(), format);
}

void Dataset::setFieldType(const QString &field, FieldType type, int scale, int size)
{
    TypeInfo t;
    t.type = type;
    t.scale = scale;
    t.size = size;
    // Stored under the name as given, not lower-cased, and handed to every read through fetch.
    m_types.insert(field, t);
}

void Dataset::addCalculatedField(const QString &name, FieldType type,
                                 std::function<QVariant(const Dataset &, int)> calc, int scale)
{
    Calc c;
    c.name = name;
    c.type.type = type;
    c.type.scale = scale;
    // The function receives the dataset and a storage row. load adds calculated columns, so one
    // added to an open dataset appears after the next read.
    c.fn = std::move(calc);
    m_calcs.push_back(std::move(c));
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw DbError(DbError::Other, QStringLiteral("Skup podataka %1 nije otvoren").arg(objectName()));
}

void Dataset::open()
{
    // Opening an open dataset does nothing.
    if (isActive())
        return;
    if (!m_connection || !m_connection->isOpen())
        throw DbError(DbError::ConnectionFailed,
                      QStringLiteral("Skup podataka %1 nema otvorenu vezu sa bazom").arg(objectName()));
    // A detail first brings its master up to date, then reads only the rows for the master's
    // current key and remembers that key.
    if (m_link) {
        const MasterKey k = masterKey(true);
        load(linkConditions(k));
        m_link->key = k;
        m_link->loaded = true;
    } else {
        load({});
    }
    m_state = DatasetState::Browse;
    // Sorting comes before filtering: applySort builds m_sorted from the store, and applyFilter
    // takes m_view from m_sorted.
    applySort();
    applyFilter(false);
    setPos(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
    emit stateChanged();
    emitReset();
}

void Dataset::fetch(RowStore &out, const QList<ColumnEquals> &narrow)
{
    // Types go to the engine only when setFieldType has been used.
    selectNarrowed(*m_connection, m_sql, m_params, m_types.isEmpty() ? nullptr : &m_types, narrow, out);
}

void Dataset::selectNarrowed(Connection &c, const QString &sql, const QVariantMap &params,
                             const QHash<QString, TypeInfo> *types, const QList<ColumnEquals> &narrow, RowStore &out)
{
    // Without narrowing conditions the statement runs as written.
    if (narrow.isEmpty()) {
        c.exec(sql, params, &out, types);
        return;
    }
    QString inner = sql.trimmed();
    // Trailing semicolons are removed because the statement becomes a subquery.
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    QVariantMap all = params;
    QStringList where;
    // Each condition becomes vnd_rows.<column> = :vnd_narrowN, with the value bound. With Partner
    // = 7, the text read is SELECT * FROM ( the statement ) vnd_rows WHERE vnd_rows.Partner =
    // :vnd_narrow0. A NULL value makes the comparison match no row.
    for (int i = 0; i < narrow.size(); ++i) {
        const QString p = QStringLiteral("vnd_narrow%1").arg(i);
        where << QStringLiteral("vnd_rows.") + SqlText::checkedIdentifier(narrow.at(i).column) + QStringLiteral(" = :") + p;
        all.insert(p, narrow.at(i).value);
    }
    // The line breaks keep a comment at the end of the statement from swallowing the rest.
    c.exec(QStringLiteral("SELECT * FROM (\n") + inner + QStringLiteral("\n) vnd_rows WHERE ") + where.join(QStringLiteral(" AND ")),
           all, &out, types);
}

// Applies the same equality conditions to rows already read, keeping only rows whose cells equal
// every wanted value. A condition on an unknown column throws.
void Dataset::narrowInMemory(RowStore &rows, const QList<ColumnEquals> &narrow)
{
    if (narrow.isEmpty())
        return;
    std::vector<ColumnInfo> infos;
    for (int c = 0; c < rows.columnCount(); ++c)
        infos.push_back(rows.info(c));
    // Each wanted value as its column holds it, in a probe row.
    std::vector<int> cols;
    std::vector<ColumnInfo> keyInfos;
    for (const ColumnEquals &n : narrow) {
        const int c = rows.indexOf(n.column);
        if (c < 0)
            throw DbError(DbError::Other, QStringLiteral("Polje '%1' nije pronađeno").arg(n.column));
        cols.push_back(c);
        keyInfos.push_back(rows.info(c));
    }
    // The probe row converts each value as its column would, so the text 7 sought in an integer
    // column compares with the number 7. A value the column cannot hold leaves no rows at all.
    RowStore key(keyInfos);
    key.appendRow();
    for (size_t i = 0; i < cols.size(); ++i) {
        try {
            key.setValue(0, int(i), narrow.at(qsizetype(i)).value);
        } catch (const std::invalid_argument &) {
            rows = RowStore(infos); // a value the column cannot hold matches nothing
            return;
        }
    }
    RowStore kept(infos);
    for (int r = 0; r < rows.rowCount(); ++r) {
        bool match = true;
        // A NULL on either side never matches, as with SQL's =.
        for (size_t i = 0; i < cols.size() && match; ++i)
            match = !key.isNull(0, int(i)) && !rows.isNull(r, cols[i]) && rows.value(r, cols[i]) == key.value(0, int(i));
        if (!match)
            continue;
        const int k = kept.appendRow();
        for (int c = 0; c < rows.columnCount(); ++c)
            kept.setValue(k, c, rows.value(r, c));
    }
    rows = std::move(kept);
}

void Dataset::load(const QList<ColumnEquals> &narrow)
{
    RowStore rs;
    // The saved conditions always apply; narrow adds the master link's equalities or a row's key.
    fetch(rs, m_conditions + narrow);
    // The row version column is taken out of the result before it is stored, so it never shows as
    // a field. Its values go to m_versions, which is cleared when the result has no version column
    // for the table.
    m_versioned = takeVersions(rs, m_versions);
    if (!m_versioned)
        m_versions.clear();
    m_store = std::move(rs);
    // A new serial on every load makes each detail's MasterKey differ, so details reload even when
    // the master's key values are unchanged.
    ++m_loadSerial;
    // Counted before the calculated columns are appended; every test of data against calculated
    // columns uses this count.
    m_dataColumns = m_store.columnCount();
    for (const Calc &c : m_calcs) {
        ColumnInfo ci;
        ci.name = c.name;
        ci.type = c.type;
        m_store.addColumn(ci);
    }
    // One deleted flag per storage row, all clear after a read.
    m_deleted.assign(size_t(m_store.rowCount()), 0);
    computeCalculated(0);
    rebuildFields();
    resolveSortKeys();
}

void Dataset::computeCalculated(int fromRow)
{
    for (int r = fromRow; r < m_store.rowCount(); ++r)
        computeCalculatedRow(r);
}

void Dataset::computeCalculatedRow(int row)
{
    for (size_t k = 0; k < m_calcs.size(); ++k)
        m_store.setValue(row, m_dataColumns + int(k), m_calcs[k].fn(*this, row));
}

void Dataset::rebuildFields()
{
    // When the column count is unchanged the Field objects stay, so pointers that callers hold
    // survive a reload; the fields read names and types by index.
    bool same = int(m_fields.size()) == m_store.columnCount();
    if (same)
        return; // fields are views by index; names are read from the store
    m_fields.clear();
    for (int c = 0; c < m_store.columnCount(); ++c)
        m_fields.push_back(std::make_unique<Field>(this, c));
}

void Dataset::close()
{
    // Closing a closed dataset does nothing, and a pending edit is cancelled, not posted.
    if (!isActive())
        return;
    if (isEditing())
        cancel();
    // The delay timer is stopped and the link marked unread, so the next open reads for the
    // master's key again.
    if (m_link) {
        m_link->timer.stop();
        m_link->loaded = false;
    }
    m_store.clear();
    m_deleted.clear();
    m_versions.clear();
    m_sorted.clear();
    m_view.clear();
    m_pos = -1;
    m_bof = m_eof = true;
    m_state = DatasetState::Inactive;
    emit stateChanged();
    emitReset();
}

void Dataset::requery()
{
    checkActive();
    if (isEditing())
        cancel();
    // Keep the place by the row's key where there is one, else by its number.
    const int oldPos = m_pos;
    // The key fields come from rowKey: the row key set on the dataset or the base table's primary
    // key.
    const QStringList keyFields = rowKey();
    std::vector<int> cols;
    RowStore key;
    if (m_pos >= 0 && !keyFields.isEmpty()) {
        // The current row's key values are converted to the key columns' types before the reload.
        // If a key field is missing, the place is kept by position instead.
        try {
            cols = keyColumns(keyFields);
            key = keyStore(cols, valuesOf(cols, currentStorageRow()));
        } catch (const DbError &) {
            cols.clear();
        }
    }
    MasterKey k;
    if (m_link)
        k = masterKey(true);
    // A detail rereads for the master's current key, which may have changed since its last read.
    load(m_link ? linkConditions(k) : QList<ColumnEquals>());
    if (m_link) {
        m_link->timer.stop();
        m_link->key = k;
        m_link->loaded = true;
    }
    applySort();
    applyFilter(false);
    int pos = m_view.empty() ? -1 : 0;
    // By key: the same row wherever the new sort puts it, or the first row if it is gone or
    // filtered out.
    if (!cols.empty() && !m_view.empty()) {
        try {
            const int i = viewIndexOf(findStorageRow(keyColumns(keyFields), key));
            if (i >= 0)
                pos = i;
        } catch (const DbError &) {
            // The key is no longer among the columns: the first row.
        }
    } else if (cols.empty() && oldPos >= 0 && !m_view.empty()) {
        // By position: with old position 10 and only four rows now, the cursor goes to the last
        // row, index 3.
        pos = std::min(oldPos, int(m_view.size()) - 1);
    }
    m_pos = pos;
    // Bof holds on the first row and on an empty view.
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
    emitReset();
    emit currentChanged();
}

void Dataset::emitReset()
{
    // While controls are disabled no reset is sent; enableControls sends one when the count
    // returns to zero.
    if (m_disabled == 0)
        emit dataReset();
}

void Dataset::enableControls()
{
    // Only the call that brings the count from 1 to 0 emits; a call at 0 does nothing.
    if (m_disabled > 0 && --m_disabled == 0) {
        emit dataReset();
        emit currentChanged();
    }
}

// ---------------------------------------------------------------- navigation

void Dataset::setPos(int pos)
{
    // Signals only on a real move, and not while controls are disabled. Bof and eof are left to
    // the callers.
    if (pos == m_pos)
        return;
    m_pos = pos;
    if (m_disabled == 0)
        emit currentChanged();
}

void Dataset::checkBrowse()
{
    // Leaving a row that is being edited saves it first, as every dataset does.
    if (isEditing())
        post();
}

void Dataset::first()
{
    // Each move checks that the dataset is open, posts a pending edit, lets a detail catch up with
    // its master, and then moves. first sets bof even on an empty view, where the position is -1.
    checkActive();
    checkBrowse();
    followMaster();
    setPos(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
}

void Dataset::last()
{
    checkActive();
    checkBrowse();
    followMaster();
    // On an empty view the position becomes -1 and bof is set as well.
    setPos(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

void Dataset::next()
{
    checkActive();
    checkBrowse();
    followMaster();
    // At the last row next does not move. It only sets eof, so a loop that tests eof ends there.
    if (m_pos + 1 < int(m_view.size())) {
        setPos(m_pos + 1);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkActive();
    checkBrowse();
    followMaster();
    // At the first row prior only sets bof.
    if (m_pos > 0) {
        setPos(m_pos - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::setRecNo(int recNo)
{
    checkActive();
    checkBrowse();
    followMaster();
    if (m_view.empty())
        return;
    // Record numbers are 1-based and clamped: 0 goes to the first row, and 99 on five rows goes to
    // the fifth, position 4. An empty view leaves everything as it is.
    setPos(std::clamp(recNo - 1, 0, int(m_view.size()) - 1));
    m_bof = m_eof = false;
}

Bookmark Dataset::bookmark() const
{
    followMaster();
    // Bookmarks are storage row numbers, so they keep pointing at the same row through sorting and
    // filtering. A closed dataset or no current row gives InvalidBookmark.
    if (!isActive() || m_pos < 0)
        return InvalidBookmark;
    return m_view[size_t(m_pos)];
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    followMaster();
    // Valid only for a row that is neither deleted nor filtered out of the present view.
    return b >= 0 && b < int(m_deleted.size()) && !m_deleted[size_t(b)]
           && std::find(m_view.begin(), m_view.end(), b) != m_view.end();
}

void Dataset::gotoBookmark(Bookmark b)
{
    checkActive();
    checkBrowse();
    followMaster();
    // A linear search of the view; a row that is filtered out is not found, and the call throws.
    auto it = std::find(m_view.begin(), m_view.end(), b);
    if (it == m_view.end())
        throw DbError(DbError::Other, QStringLiteral("Zapis nije pronađen"));
    setPos(int(it - m_view.begin()));
    m_bof = m_eof = false;
}

int Dataset::currentStorageRow() const
{
    return (m_pos >= 0 && m_pos < int(m_view.size())) ? m_view[size_t(m_pos)] : -1;
}

bool Dataset::locate(const QString &fields, const QVariantList &values, LocateOptions opt)
{
    checkActive();
    followMaster();
    // Field names are separated by ';', with one value each, as in locate("Sifra;Rbr", {12, 3}). A
    // count mismatch or no names at all throws.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty() || names.size() != values.size())
        throw DbError(DbError::Other, QStringLiteral("Neispravan poziv pretrage"));
    // Each sought value is prepared once, before the scan.
    struct Key {
        int col;
        bool text;
        // The text key in the form it is compared: folded by Collation when case is ignored, raw
        // UTF-8 otherwise.
        std::string folded;
        QVariant value;
        bool isNull;
    };
    std::vector<Key> keys;
    for (int i = 0; i < names.size(); ++i) {
        const Field &f = fieldByName(names.at(i).trimmed());
        Key k;
        k.col = f.index();
        k.text = isTextType(f.dataType());
        k.value = values.at(i);
        // A null or invalid value seeks a null cell.
        k.isNull = k.value.isNull() || !k.value.isValid();
        if (!k.isNull) {
            // Any field can be sought by its text; fixed-width texts without their padding.
            if (k.text) {
                QString s = k.value.toString();
                // For a whole-value match on a fixed-width text the padding is removed, because
                // the stored value is also compared without its trailing blanks.
                if (!opt.partialKey && f.dataType() == FieldType::FixedText)
                    while (s.endsWith(QLatin1Char(' ')))
                        s.chop(1);
                k.folded = opt.caseInsensitive ? Collation::fold(s) : s.toStdString();
            } else {
                // A non-text value is converted to the column's own type through a one-row probe,
                // so "12" sought in an integer column compares equal to 12.
                QVariant tmp = k.value;
                RowStore probe(std::vector<ColumnInfo>{m_store.info(k.col)});
                probe.appendRow();
                try {
                    probe.setValue(0, 0, tmp);
                    k.value = probe.value(0, 0);
                } catch (const std::invalid_argument &) {
                    return false; // a text that is no number matches no number
                }
            }
        }
        keys.push_back(std::move(k));
    }
    // Rows are tried in view order, so the first match as the user sees the rows wins;
    // filtered-out rows are never found.
    for (size_t i = 0; i < m_view.size(); ++i) {
        const int r = m_view[i];
        bool match = true;
        for (const Key &k : keys) {
            const bool n = m_store.isNull(r, k.col);
            if (k.isNull) {
                match = n;
            } else if (n) {
                match = false;
            } else if (k.text) {
                std::string_view v = m_store.utf8(r, k.col);
                // With anywhere the text must contain the key, with partialKey it must start with
                // it, and otherwise the whole value must match, trailing blanks ignored.
                if (opt.anywhere)
                    match = opt.caseInsensitive ? Collation::contains(v, k.folded)
                                                : v.find(k.folded) != std::string_view::npos;
                else if (opt.partialKey)
                    match = opt.caseInsensitive ? Collation::startsWith(v, k.folded)
                                                : v.substr(0, k.folded.size()) == k.folded;
                else {
                    std::string_view t = v;
                    // Stored fixed-width texts carry padding, which is dropped here so that "AB
                    // " matches "AB".
                    while (!t.empty() && t.back() == ' ')
                        t.remove_suffix(1);
                    match = opt.caseInsensitive ? (Collation::fold(t) == k.folded) : t == k.folded;
                }
            } else {
                // Non-text keys compare as stored values, already converted above.
                match = m_store.value(r, k.col) == k.value;
            }
            if (!match)
                break;
        }
        if (match) {
            // A pending edit is posted only when a match moves the cursor; a failed search leaves
            // both the edit and the position alone.
            checkBrowse();
            setPos(int(i));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- sort and filter

namespace {
// "Naziv DESC, Sifra" or "Partner;Rbr" to (field, descending) pairs.
QList<QPair<QString, bool>> parseSort(const QString &sortText)
{
    QList<QPair<QString, bool>> out;
    // ';' and ',' both separate keys: "Partner;Rbr desc" gives (Partner, ascending) and (Rbr,
    // descending). Empty parts are skipped.
    const QStringList parts = QString(sortText).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const QStringList w = p.simplified().split(QLatin1Char(' '));
        if (w.isEmpty() || w.first().isEmpty())
            continue;
        bool desc = false;
        // The direction word is ASC or DESC in any letter case. Any other word, or a third word,
        // throws with the whole sort text.
        if (w.size() > 1) {
            const QString d = w.at(1).toUpper();
            if (d == QLatin1String("DESC"))
                desc = true;
            else if (d != QLatin1String("ASC"))
                throw DbError(DbError::Other, QStringLiteral("Neispravan redosled: %1").arg(sortText));
        }
        if (w.size() > 2)
            throw DbError(DbError::Other, QStringLiteral("Neispravan redosled: %1").arg(sortText));
        out.append({w.first(), desc});
    }
    return out;
}
} // namespace

void Dataset::setSort(const QString &sortText)
{
    const auto pairs = parseSort(sortText);
    std::vector<SortKey> keys;
    // On an open dataset every name must resolve before anything changes, so an unknown field
    // throws and the old sort stays. On a closed dataset only the text is kept, and load resolves
    // it.
    if (isActive()) {
        for (const auto &p : pairs) {
            const int col = fieldIndex(p.first);
            if (col < 0)
                throw DbError(DbError::Other, QStringLiteral("Polje %1 ne postoji").arg(p.first));
            keys.push_back({col, p.second});
        }
        // A pending edit is posted before the rows are reordered.
        if (isEditing())
            post();
    }
    m_sortText = sortText;
    m_sortKeys = keys;
    if (isActive() && m_state == DatasetState::Browse) {
        // The current storage row is found again after re-sorting; if it is filtered out, the
        // first row becomes current.
        const int cur = currentStorageRow();
        applySort();
        applyFilter(false);
        auto it = std::find(m_view.begin(), m_view.end(), cur);
        m_pos = it == m_view.end() ? (m_view.empty() ? -1 : 0) : int(it - m_view.begin());
        emitReset();
        if (m_disabled == 0)
            emit currentChanged();
    }
}

void Dataset::resolveSortKeys()
{
    // After a load the columns may have moved; names the query lacks order nothing.
    m_sortKeys.clear();
    // Names the new result lacks are dropped, and a sort text that does not parse at all leaves no
    // keys rather than failing the load.
    try {
        for (const auto &p : parseSort(m_sortText)) {
            const int col = fieldIndex(p.first);
            if (col >= 0)
                m_sortKeys.push_back({col, p.second});
        }
    } catch (const DbError &) {
        m_sortKeys.clear();
    }
}

void Dataset::setIndexFieldNames(const QString &names)
{
    m_indexFieldNames = names;
    // "Sifra;Naziv" becomes "Sifra, Naziv".
    QString s = names;
    s.replace(QLatin1Char(';'), QStringLiteral(", "));
    try {
        // Unlike setSort, a missing field does not throw: the text is kept, and the names that
        // exist are resolved.
        setSort(s);
    } catch (const DbError &) {
        // An index on a column the query does not have orders nothing.
        m_sortText = s;
        resolveSortKeys();
    }
}

namespace {
// Needs only operator<, so it serves decimals, strings and integers alike.
template <typename T>
int threeWay(const T &x, const T &y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

// NaN orders before every number, so it cannot be "equal" to two numbers that differ.
int compareDoubles(double x, double y)
{
    const bool nx = std::isnan(x), ny = std::isnan(y);
    // Two NaNs compare equal, and NaN against 1.0 gives -1.
    if (nx || ny)
        return nx == ny ? 0 : (nx ? -1 : 1);
    return threeWay(x, y);
}

// Values of a column without a type of its own: by kind first, then by value.
int compareVariants(const QVariant &a, const QVariant &b)
{
    // Values of different types order by their type id number.
    if (a.typeId() != b.typeId())
        return threeWay(a.typeId(), b.typeId());
    switch (a.typeId()) {
    case QMetaType::QByteArray: return threeWay(a.toByteArray(), b.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float: return compareDoubles(a.toDouble(), b.toDouble());
    default: break;
    }
    // Where QVariant::compare cannot order the two values, their text forms decide, so the result
    // is never unordered.
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return threeWay(a.toString(), b.toString());
}
} // namespace

int compareCells(const RowStore &s, int col, int a, int b)
{
    // NULL sorts before any value, and two NULLs are equal.
    const bool na = s.isNull(a, col), nb = s.isNull(b, col);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (s.info(col).type.type) {
    case FieldType::Text:
    case FieldType::FixedText:
    // Texts compare by Collation on their UTF-8 bytes.
    case FieldType::Memo: return Collation::compare(s.utf8(a, col), s.utf8(b, col));
    case FieldType::Float: return compareDoubles(s.real(a, col), s.real(b, col));
    case FieldType::Decimal: return threeWay(s.decimal(a, col), s.decimal(b, col));
    case FieldType::Unknown:
    case FieldType::Blob: return compareVariants(s.value(a, col), s.value(b, col));
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::DateTime: break;
    }
    // Integers, booleans, dates and date-times all compare by what integer() reads for them.
    return threeWay(s.integer(a, col), s.integer(b, col));
}

int Dataset::compareRows(int a, int b) const
{
    // Keys are tried in order until one differs. A descending key negates the result, which also
    // puts NULLs last.
    for (const SortKey &k : m_sortKeys) {
        const int c = compareCells(m_store, k.col, a, b);
        if (c != 0)
            return k.desc ? -c : c;
    }
    return 0;
}

bool Dataset::rowLess(int a, int b) const
{
    // As applySort leaves them: equal rows in storage order.
    const int c = compareRows(a, b);
    // This strict total order over live rows lets refreshRow find a row's place with lower_bound.
    return c != 0 ? c < 0 : a < b;
}

void Dataset::applySort()
{
    // m_sorted starts as every non-deleted storage row in storage order; without sort keys, that
    // is the final order.
    m_sorted.clear();
    m_sorted.reserve(size_t(m_store.rowCount()));
    for (int r = 0; r < m_store.rowCount(); ++r)
        if (!m_deleted[size_t(r)])
            m_sorted.push_back(r);
    if (m_sortKeys.empty())
        return;
    const SortKey &k0 = m_sortKeys.front();
    if (isTextType(m_store.info(k0.col).type.type)) {
        // The first 32 letters' weights sit beside each row, so most comparisons
        // never reach the texts, which lie scattered over the column's buffer.
        // Rows start in storage order; the row as the last tie-break keeps the
        // result that of a stable sort.
        struct Keyed {
            // The Collation sort key of the first key column's text, compared word by word.
            uint64_t key[4];
            int row;
            // 1 when the cell holds a value, so NULLs sort first when ascending and last when
            // descending, as compareRows orders them.
            int notNull;
        };
        std::vector<Keyed> keyed(m_sorted.size());
        for (size_t i = 0; i < m_sorted.size(); ++i) {
            Keyed &k = keyed[i];
            k.row = m_sorted[i];
            k.notNull = !m_store.isNull(k.row, k0.col);
            if (k.notNull)
                Collation::sortKey(m_store.utf8(k.row, k0.col), k.key, 4);
            else
                std::fill(std::begin(k.key), std::end(k.key), uint64_t(0));
        }
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
            if (a.notNull != b.notNull)
                return k0.desc ? a.notNull > b.notNull : a.notNull < b.notNull;
            // The first differing word decides, reversed for a descending key.
            for (int w = 0; w < 4; ++w)
                if (a.key[w] != b.key[w])
                    return k0.desc ? a.key[w] > b.key[w] : a.key[w] < b.key[w];
            // Equal prefixes fall back to the full comparison over all keys, then to storage row
            // order.
            const int c = compareRows(a.row, b.row);
            return c != 0 ? c < 0 : a.row < b.row;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_sorted[i] = keyed[i].row;
        return;
    }
    // Any other first key sorts with compareRows; stable_sort keeps equal rows in storage order.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) { return compareRows(a, b) < 0; });
}

void Dataset::setFilterConditions(const QList<FilterCondition> &conditions)
{
    // Always stored, but applied at once only while open and filtered, keeping the current row if
    // it still passes.
    m_filterConds = conditions;
    if (isActive() && m_filtered) {
        applyFilter(true);
        emitReset();
        if (m_disabled == 0)
            emit currentChanged();
    }
}

void Dataset::setFilterFunction(std::function<bool(const Dataset &, int)> f)
{
    m_filterFn = std::move(f);
    if (isActive() && m_filtered) {
        applyFilter(true);
        emitReset();
    }
}

void Dataset::setFiltered(bool on)
{
    // Switching the filter on or off posts a pending edit first.
    if (isActive() && isEditing())
        post();
    m_filtered = on;
    if (isActive()) {
        applyFilter(true);
        emitReset();
        if (m_disabled == 0)
            emit currentChanged();
    }
}

bool Dataset::rowPasses(int r) const
{
    // Conditions are joined with AND. A condition on an unknown field, or with a value that is not
    // a number, lets no row through.
    for (const CompiledCond &c : m_compiled) {
        if (!c.valid)
            return false;
        // A NULL cell fails every condition.
        if (m_store.isNull(r, c.col))
            return false;
        const FieldType t = m_store.info(c.col).type.type;
        // Like on text matches folded text, at its start or, with anywhere, at any place in it; on
        // other types it matches the folded text form of the value.
        if (c.op == FilterCondition::Like) {
            if (isTextType(t)) {
                std::string_view v = m_store.utf8(r, c.col);
                if (!(c.anywhere ? Collation::contains(v, c.folded) : Collation::startsWith(v, c.folded)))
                    return false;
            } else {
                const std::string v = Collation::fold(m_store.text(r, c.col));
                if (!(c.anywhere ? Collation::contains(v, c.folded) : Collation::startsWith(v, c.folded)))
                    return false;
            }
        } else {
            // Equals on a numeric column compares decimals, so a filter of 5 matches 5.00.
            if (c.numeric) {
                if (!(m_store.decimal(r, c.col) == c.number))
                    return false;
            } else {
                // Equals on text ignores trailing blanks and compares folded whole values, so a
                // stored "AB   " compares as "AB".
                std::string_view v = m_store.utf8(r, c.col);
                while (!v.empty() && v.back() == ' ')
                    v.remove_suffix(1);
                if (Collation::fold(v) != c.folded)
                    return false;
            }
        }
    }
    // The filter function, if one is set, applies after the conditions.
    if (m_filterFn && !m_filterFn(*this, r))
        return false;
    return true;
}

void Dataset::applyFilter(bool keepPlace)
{
    // With keepPlace the current storage row stays current if it still passes; otherwise the old
    // position is clamped to the new view.
    const int cur = keepPlace ? currentStorageRow() : -1;
    m_compiled.clear();
    if (m_filtered) {
        for (const FilterCondition &fc : m_filterConds) {
            // A condition with an empty value is skipped, so clearing a search value removes its
            // condition.
            if (fc.value.isEmpty())
                continue;
            CompiledCond c{};
            c.col = fieldIndex(fc.field);
            c.op = fc.op;
            c.anywhere = fc.anywhere;
            c.valid = c.col >= 0;
            if (c.valid) {
                const FieldType t = m_store.info(c.col).type.type;
                c.folded = Collation::fold(fc.value);
                // Only Equals on a numeric column compares numbers; Like on a number matches its
                // text.
                c.numeric = fc.op == FilterCondition::Equals && isNumericType(t);
                if (c.numeric) {
                    // The value is parsed first as a plain decimal, then in the user's input form.
                    // If both fail, the condition is invalid.
                    auto d = Decimal::parse(fc.value.trimmed());
                    if (!d)
                        d = Decimal::parseUser(fc.value.trimmed());
                    // A value that is no number matches no row rather than failing.
                    c.valid = d.has_value();
                    if (d)
                        c.number = *d;
                }
            }
            m_compiled.push_back(c);
        }
    }
    // With nothing to test, the view is the sorted list itself.
    if (!m_filtered || (m_compiled.empty() && !m_filterFn)) {
        m_view = m_sorted;
    } else {
        m_view.clear();
        m_view.reserve(m_sorted.size());
        for (int r : m_sorted)
            if (rowPasses(r))
                m_view.push_back(r);
    }
    if (keepPlace) {
        auto it = std::find(m_view.begin(), m_view.end(), cur);
        m_pos = it == m_view.end() ? (m_view.empty() ? -1 : 0) : int(it - m_view.begin());
    } else {
        // A position of -1 becomes 0 once the view has rows, and a position past the end moves to
        // the last row.
        m_pos = m_view.empty() ? -1 : std::clamp(m_pos, 0, int(m_view.size()) - 1);
    }
    m_eof = m_view.empty();
    m_bof = m_pos <= 0;
}

// ---------------------------------------------------------------- fields and values

int Dataset::fieldIndex(const QString &name) const
{
    // The name is trimmed; the store decides how it matches.
    return m_store.indexOf(name.trimmed());
}

Field *Dataset::findField(const QString &name)
{
    const int i = fieldIndex(name);
    // Fields and store columns share indexes, so the index picks the Field.
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

const Field *Dataset::findField(const QString &name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

Field &Dataset::fieldByName(const QString &name)
{
    Field *f = findField(name);
    // A missing field throws, with the dataset's name in the message.
    if (!f)
        throw DbError(DbError::Other, QStringLiteral("%1: Polje '%2' nije pronađeno").arg(objectName(), name));
    return *f;
}

const Field &Dataset::fieldByName(const QString &name) const
{
    const Field *f = findField(name);
    if (!f)
        throw DbError(DbError::Other, QStringLiteral("%1: Polje '%2' nije pronađeno").arg(objectName(), name));
    return *f;
}

QVariant Dataset::currentValue(int col) const
{
    // While editing, every field reads from the buffer row, including during an append, when the
    // buffer is no row of the view.
    if (isEditing())
        return m_buffer.value(0, col);
    followMaster();
    // No current row gives an invalid QVariant, which currentIsNull reports as null.
    const int r = currentStorageRow();
    return r < 0 ? QVariant() : m_store.value(r, col);
}

bool Dataset::currentIsNull(int col) const
{
    if (isEditing())
        return m_buffer.isNull(0, col);
    followMaster();
    const int r = currentStorageRow();
    return r < 0 || m_store.isNull(r, col);
}

void Dataset::setCurrentValue(int col, const QVariant &v)
{
    if (!isEditing())
        throw DbError(DbError::Other,
                      QStringLiteral("%1: skup podataka nije u režimu unosa ili izmene").arg(objectName()));
    // Only data columns can be set; calculated ones are recomputed when the row is posted.
    if (col >= m_dataColumns)
        throw DbError(DbError::Other, QStringLiteral("Polje %1 se ne može menjati").arg(m_store.info(col).name));
    try {
        // The buffer converts the value to the column's type; a conversion failure becomes a
        // DbError naming the value and the field.
        m_buffer.setValue(0, col, v);
    } catch (const std::exception &e) {
        throw DbError(DbError::Other, QStringLiteral("'%1' nije ispravna vrednost za polje %2")
                                          .arg(v.toString(), m_store.info(col).name));
    }
    // Marking the column decides what post writes: an edit writes only modified columns, and an
    // insert writes modified columns and any that hold a value.
    m_modified[size_t(col)] = true;
    if (m_disabled == 0)
        emit fieldChanged(col);
}

QVariant Dataset::valueAt(int viewRow, int col) const
{
    // The row being edited shows its buffer values in views. An inserted row is not in the view
    // until it is posted, so its buffer is not shown here.
    if (isEditing() && viewRow == m_pos && m_state == DatasetState::Edit)
        return m_buffer.value(0, col);
    return m_store.value(m_view[size_t(viewRow)], col);
}

bool Dataset::isNullAt(int viewRow, int col) const
{
    // Nulls come from the store, even for the row under edit.
    return m_store.isNull(m_view[size_t(viewRow)], col);
}

QString Dataset::displayTextAt(int viewRow, int col) const
{
    const ColumnInfo &ci = m_store.info(col);
    const int r = m_view[size_t(viewRow)];
    // Texts come straight from UTF-8, except on the row being edited, whose value may differ from
    // the store.
    if (isTextType(ci.type.type) && !(isEditing() && viewRow == m_pos))
        return m_store.isNull(r, col) ? QString() : QString::fromUtf8(m_store.utf8(r, col));
    return displayTextOf(valueAt(viewRow, col), ci.type.type, ci.type.scale, m_formats.value(ci.name.toLower()));
}

QString Dataset::displayTextOf(const QVariant &v, FieldType t, int scale, const QString &format)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (t) {
    case FieldType::Decimal: {
        // A value that is not a Decimal is converted from a double at the column's scale.
        const Decimal d = v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>() : Decimal::fromDouble(v.toDouble(), scale);
        return format.isEmpty() ? d.format(scale, false) : Format::number(d, format);
    }
    case FieldType::Float:
        return format.isEmpty() ? Format::plainNumber(v.toDouble()) : Format::number(v.toDouble(), format);
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        // Integers take a format only through a decimal; without a format they show as plain
        // digits.
        return format.isEmpty() ? v.toString() : Format::number(Decimal::fromInt(v.toLongLong()), format);
    case FieldType::Date:
        return Format::date(v.toDate());
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at midnight shows as a date alone; any other time adds hours, minutes and
        // seconds.
        return dt.time() == QTime(0, 0) ? Format::date(dt.date()) : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("Da") : QStringLiteral("Ne");
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default: break;
    }
    return v.toString();
}

// ---------------------------------------------------------------- editing

void Dataset::append()
{
    // Nothing is added to the store until post: append fills a one-row buffer with every column,
    // calculated ones included. A pending edit is posted first, and a detail needs a current
    // master row.
    checkActive();
    if (m_readOnly)
        throw DbError(DbError::Other, QStringLiteral("%1: skup podataka je samo za čitanje").arg(objectName()));
    if (isEditing())
        post();
    followMaster();
    checkMasterRow();
    std::vector<ColumnInfo> cols;
    for (int c = 0; c < m_store.columnCount(); ++c)
        cols.push_back(m_store.info(c));
    RowStore buffer(std::move(cols));
    buffer.appendRow();
    std::vector<bool> modified(size_t(m_store.columnCount()), false);
    // The detail's link fields are preset with the master key's values, in link order, and marked
    // modified, so the insert writes them even if the user never touches them.
    if (m_link) {
        // A new detail row belongs to the master's row.
        for (int i = 0; i < m_link->links.size(); ++i) {
            const int c = fieldByName(m_link->links.at(i).detailField).index();
            try {
                buffer.setValue(0, c, m_link->key.values.at(i));
            } catch (const std::invalid_argument &) {
                throw DbError(DbError::Other, QStringLiteral("%1: polje %2 ne može da primi vrednost polja %3")
                                                  .arg(objectName(), m_link->links.at(i).detailField,
                                                       m_link->links.at(i).masterField));
            }
            modified[size_t(c)] = true;
        }
    }
    // Likewise a row of a dataset narrowed to column values starts with them.
    for (const ColumnEquals &n : m_conditions) {
        const int c = m_store.indexOf(n.column);
        // Saved conditions preset columns in the same way, skipping NULL values, columns the query
        // lacks and columns the link has already set.
        if (c < 0 || n.value.isNull() || modified[size_t(c)])
            continue;
        try {
            buffer.setValue(0, c, n.value);
            modified[size_t(c)] = true;
        } catch (const std::invalid_argument &) {
            // a value the column cannot hold: the row starts empty there
        }
    }
    m_buffer = std::move(buffer);
    m_modified = std::move(modified);
    // The position stays where it was; the new row is placed when it is posted.
    m_state = DatasetState::Insert;
    emit stateChanged();
    if (m_disabled == 0)
        emit currentChanged();
}

void Dataset::edit()
{
    checkActive();
    // Calling edit while already editing changes nothing, even from Insert.
    if (isEditing())
        return;
    if (m_readOnly)
        throw DbError(DbError::Other, QStringLiteral("%1: skup podataka je samo za čitanje").arg(objectName()));
    followMaster();
    checkMasterRow();
    // With no row to edit, edit starts an insert.
    if (m_view.empty()) {
        append();
        return;
    }
    std::vector<ColumnInfo> cols;
    for (int c = 0; c < m_store.columnCount(); ++c)
        cols.push_back(m_store.info(c));
    m_buffer = RowStore(std::move(cols));
    m_buffer.appendRow();
    const int r = currentStorageRow();
    // The whole current row is copied, so unmodified columns keep their stored values; no column
    // starts modified.
    for (int c = 0; c < m_store.columnCount(); ++c)
        m_buffer.setValue(0, c, m_store.value(r, c));
    m_modified.assign(size_t(m_store.columnCount()), false);
    m_state = DatasetState::Edit;
    emit stateChanged();
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // Only the buffer is dropped; the store never held the edited or inserted values.
    m_state = DatasetState::Browse;
    m_buffer = RowStore();
    m_modified.clear();
    emit stateChanged();
    if (m_disabled == 0)
        emit currentChanged();
}

bool Dataset::writableColumn(int col, const QString &table) const
{
    // A column is written only if it is a data column whose origin is this table and whose base
    // column the schema knows. Columns of joined tables and computed columns are read but never
    // written.
    if (col >= m_dataColumns)
        return false;
    const ColumnInfo &ci = m_store.info(col);
    if (ci.baseColumn.isEmpty() || ci.baseTable.compare(table, Qt::CaseInsensitive) != 0)
        return false;
    return m_connection->schema().column(table, ci.baseColumn) != nullptr;
}

QVariant Dataset::valueForWrite(int col, const QVariant &v) const
{
    if (v.isNull())
        return v;
    const TypeInfo &t = m_store.info(col).type;
    // Fixed texts are padded to their declared size, so with size 5 "AB" becomes "AB" followed by
    // three blanks. Longer values are left as they are.
    if (t.type == FieldType::FixedText && t.size > 0) {
        QString s = v.toString();
        if (s.size() < t.size)
            s = s.leftJustified(t.size, QLatin1Char(' '));
        return s;
    }
    return v;
}

void Dataset::post()
{
    checkActive();
    if (!isEditing())
        return;
    // beforePost handlers may still change fields or cancel; the second check honours a cancel.
    emit beforePost();
    if (!isEditing())
        return;
    // Lengths are checked before any statement is built.
    FieldCheck::checkLengths(*this);
    // The table name is checked before it is spliced into statement text.
    const QString table = SqlText::checkedIdentifier(baseTable());
    std::vector<int> cols; // writable columns of the base table
    for (int c = 0; c < m_dataColumns; ++c)
        if (writableColumn(c, table))
            cols.push_back(c);
    // The engine hands back what it stored: defaults filled, fixed texts padded.
    QStringList returning;
    // Each returned column is read with the type the dataset has for it.
    QHash<QString, TypeInfo> types;
    for (int c : cols) {
        returning << m_store.info(c).baseColumn;
        types.insert(m_store.info(c).baseColumn, m_store.info(c).type);
    }
    // A write sets the row's new version itself, so it knows it without reading again.
    const QString version = QString::fromLatin1(SchemaUpgrade::RowVersionColumn);
    const bool versionWritten = tableHasVersion(table);
    // A random number, half of a 64-bit draw plus one, goes into the version column with every
    // write.
    const qint64 newVersion = qint64(QRandomGenerator::global()->generate64() >> 1) + 1;
    if (versionWritten) {
        returning << version;
        types.insert(version, TypeInfo{FieldType::LargeInt});
    }
    // RETURNING lists the writable columns in order and then the version, so with columns A and B
    // the version is at index 2, where versionBack reads it. versionBack gives 0 when no row came
    // back or the table has no version column.
    const QString ret = returning.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
    RowStore back;
    auto versionBack = [&] { return back.rowCount() > 0 && versionWritten ? back.integer(0, int(cols.size())) : 0; };

    if (m_state == DatasetState::Insert) {
        QStringList names, marks;
        QVariantMap params;
        for (int c : cols) {
            // An insert leaves out columns never set and still NULL, so their database defaults
            // apply. With A, B and C on a table without a version column, and only B set, it sends
            // INSERT INTO t (B) VALUES (:p0).
            if (!m_modified[size_t(c)] && m_buffer.isNull(0, c))
                continue;
            const QString p = QStringLiteral("p%1").arg(params.size());
            names << m_store.info(c).baseColumn;
            marks << QLatin1Char(':') + p;
            params.insert(p, valueForWrite(c, m_buffer.value(0, c)));
        }
        if (versionWritten) {
            names << version;
            marks << QStringLiteral(":vnd_version");
            params.insert(QStringLiteral("vnd_version"), newVersion);
        }
        // With no column to send, the row is made from defaults alone.
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        m_connection->exec(sql + ret, params, &back, &types);

        // The row goes to the end of the store with the buffer's values, then the values the
        // database returned replace the writable ones.
        const int r = m_store.appendRow();
        for (int c = 0; c < m_dataColumns; ++c)
            m_store.setValue(r, c, m_buffer.value(0, c));
        if (back.rowCount() > 0)
            for (size_t j = 0; j < cols.size(); ++j)
                m_store.setValue(r, cols[j], back.value(0, int(j)));
        m_deleted.push_back(0);
        if (m_versioned)
            m_versions.push_back(versionBack());
        computeCalculated(r);
        // The new row is appended to m_sorted and, if it passes the filter, to m_view, at the end
        // rather than at its sorted place.
        m_sorted.push_back(r);
        const bool visible = !m_filtered || rowPasses(r);
        if (visible)
            m_view.push_back(r);
        m_state = DatasetState::Browse;
        m_buffer = RowStore();
        m_modified.clear();
        // The cursor goes to the new row when it is visible; otherwise it stays put, clamped to
        // the view.
        m_pos = visible ? int(m_view.size()) - 1 : (m_view.empty() ? -1 : std::clamp(m_pos, 0, int(m_view.size()) - 1));
        m_bof = m_eof = m_view.empty();
        emit stateChanged();
        if (m_disabled == 0) {
            if (visible)
                emit rowInserted(m_pos);
            emit currentChanged();
        }
        return;
    }

    // Edit: only the columns the user changed, found by the key the row had.
    const int r = currentStorageRow();
    // An edit writes only the modified writable columns, as s0, s1 and so on. With none modified,
    // no statement runs, and the dataset returns to Browse and still emits rowChanged.
    QStringList sets, where;
    QVariantMap params;
    for (int c : cols) {
        if (!m_modified[size_t(c)])
            continue;
        const QString p = QStringLiteral("s%1").arg(params.size());
        sets << QStringLiteral("%1 = :%2").arg(m_store.info(c).baseColumn, p);
        params.insert(p, valueForWrite(c, m_buffer.value(0, c)));
    }
    // Key parameters continue the count, so after s0 and s1 the first key parameter is k2 and no
    // names collide.
    if (!sets.isEmpty()) {
        where = storedKeyCondition(table, r, params);
        if (versionWritten) {
            sets << QStringLiteral("%1 = :vnd_version").arg(version);
            params.insert(QStringLiteral("vnd_version"), newVersion);
        }
        // With read versions, the update matches only the row as it was read; a change made
        // elsewhere leaves it no row to match.
        if (m_versioned) {
            where << QStringLiteral("%1 = :vnd_read_version").arg(version);
            params.insert(QStringLiteral("vnd_read_version"), m_versions[size_t(r)]);
        }
        m_connection->exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")))
                               + ret,
                           params, &back, &types);
        // No row back means the row was changed or deleted elsewhere, and rowChangedElsewhere
        // throws.
        if (back.rowCount() == 0)
            rowChangedElsewhere(r);
        // The buffer's modified values, then what the database stored, are copied over the store's
        // row; the row keeps its place in m_sorted and m_view.
        for (int c = 0; c < m_dataColumns; ++c)
            if (m_modified[size_t(c)])
                m_store.setValue(r, c, m_buffer.value(0, c));
        for (size_t j = 0; j < cols.size(); ++j)
            m_store.setValue(r, cols[j], back.value(0, int(j)));
        if (m_versioned)
            m_versions[size_t(r)] = versionBack();
        computeCalculated(r);
    }
    m_state = DatasetState::Browse;
    m_buffer = RowStore();
    m_modified.clear();
    emit stateChanged();
    if (m_disabled == 0) {
        emit rowChanged(m_pos);
        emit currentChanged();
    }
}

QStringList Dataset::storedKeyCondition(const QString &table, int storageRow, QVariantMap &params) const
{
    // The key the row has in the database, not what an edit made of it.
    const QStringList pk = m_connection->schema().primaryKey(table);
    // A table without a primary key cannot be updated or deleted through a dataset.
    if (pk.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("Tabela %1 nema primarni ključ").arg(table));
    QStringList where;
    for (const QString &k : pk) {
        int c = -1;
        // The key column is found by its origin table and column, whatever the result calls it. A
        // key column the query does not return throws.
        for (int i = 0; i < m_dataColumns && c < 0; ++i)
            if (m_store.info(i).baseTable.compare(table, Qt::CaseInsensitive) == 0
                && m_store.info(i).baseColumn.compare(k, Qt::CaseInsensitive) == 0)
                c = i;
        if (c < 0)
            throw DbError(DbError::Other, QStringLiteral("Ključ %1 tabele %2 nije u skupu podataka").arg(k, table));
        // Parameter names continue after those already in params.
        const QString p = QStringLiteral("k%1").arg(params.size());
        where << QStringLiteral("%1 = :%2").arg(k, p);
        // As stored: SQLite compares a fixed text with its blanks, and a row written
        // by another program may not have them.
        params.insert(p, m_store.value(storageRow, c));
    }
    return where;
}

bool Dataset::takeVersions(RowStore &rows, std::vector<qint64> &versions) const
{
    // Without an explicit base table, the first column that reports an origin decides.
    QString table = m_baseTable;
    for (int c = 0; c < rows.columnCount() && table.isEmpty(); ++c)
        table = rows.info(c).baseTable;
    bool found = false;
    // Walks backwards, so removing a column does not shift those not yet visited. Every version
    // column is removed, but only the last one in the result that belongs to this table, or has no
    // known origin, supplies the versions; NULL reads as 0.
    for (int c = rows.columnCount() - 1; c >= 0; --c) {
        const ColumnInfo &ci = rows.info(c);
        // A column of a grouped list may come without its origin: its name tells then.
        const QString column = ci.baseColumn.isEmpty() ? ci.name : ci.baseColumn;
        if (column.compare(QLatin1String(SchemaUpgrade::RowVersionColumn), Qt::CaseInsensitive) != 0)
            continue;
        if (!found && (ci.baseTable.isEmpty() || ci.baseTable.compare(table, Qt::CaseInsensitive) == 0)) {
            found = true;
            versions.assign(size_t(rows.rowCount()), 0);
            for (int r = 0; r < rows.rowCount(); ++r)
                versions[size_t(r)] = rows.isNull(r, c) ? 0 : rows.integer(r, c);
        }
        rows.removeColumn(c);
    }
    return found;
}

bool Dataset::tableHasVersion(const QString &table) const
{
    return m_connection->schema().hasRowVersion(table);
}

void Dataset::rowChangedElsewhere(int storageRow)
{
    // The key is read from the stored row before cancel.
    QVariantList key;
    try {
        key = valuesOf(keyColumns(rowKey()), storageRow);
    } catch (const DbError &) {
    }
    // The edit is dropped and the row read again, so the user sees what is now stored, or the row
    // disappears if it was deleted.
    cancel();
    if (!key.isEmpty()) {
        try {
            refreshRow(key);
        } catch (const DbError &) {
            // The message matters more than the refresh: F5 reads it all.
        }
    }
    // Always throws, even after a successful refresh.
    throw DbError(DbError::RowChanged, DbError::rowChangedText());
}

void Dataset::deleteRecord()
{
    checkActive();
    // An insert not yet posted has no database row, so deleting it only discards the buffer.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    // An edit is discarded, and then the stored row is deleted.
    if (m_state == DatasetState::Edit)
        cancel();
    followMaster();
    if (m_view.empty())
        throw DbError(DbError::Other, QStringLiteral("Nema podataka za brisanje"));
    if (m_readOnly)
        throw DbError(DbError::Other, QStringLiteral("%1: skup podataka je samo za čitanje").arg(objectName()));
    const QString table = SqlText::checkedIdentifier(baseTable());
    const int r = currentStorageRow();
    QVariantMap params;
    // The row is found by the key as stored, as for an update.
    QStringList where = storedKeyCondition(table, r, params);
    // Only the row this desktop read: not one changed since, nor a new one that took its key.
    if (m_versioned) {
        where << QStringLiteral("%1 = :vnd_read_version").arg(QString::fromLatin1(SchemaUpgrade::RowVersionColumn));
        params.insert(QStringLiteral("vnd_read_version"), m_versions[size_t(r)]);
    }
    // exec returns the number of rows deleted; none means the row was changed elsewhere.
    if (m_connection->exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND "))), params) == 0)
        rowChangedElsewhere(r);
    // The storage row stays, only flagged, so the storage numbers and bookmarks of other rows stay
    // valid.
    m_deleted[size_t(r)] = 1;
    m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), r));
    const int oldPos = m_pos;
    m_view.erase(m_view.begin() + oldPos);
    // The cursor stays at the same index, which now holds the next row, or moves to the new last
    // row.
    m_pos = m_view.empty() ? -1 : std::min(oldPos, int(m_view.size()) - 1);
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
    if (m_disabled == 0) {
        emit rowRemoved(oldPos);
        emit currentChanged();
    }
}

// ---------------------------------------------------------------- master–detail

void Dataset::setMaster(Dataset *master, const QList<FieldLink> &links)
{
    // Walking the master chain rejects a link back to this dataset, whether direct or through
    // other masters.
    for (const Dataset *m = master; m; m = m->master())
        if (m == this)
            throw DbError(DbError::Other, QStringLiteral("%1: skup podataka ne može biti sam sebi nadređen").arg(objectName()));
    if (master && links.isEmpty())
        throw DbError(DbError::Other,
                      QStringLiteral("%1: veza sa %2 ne navodi nijedno polje").arg(objectName(), master->objectName()));
    if (m_link)
        for (const auto &c : m_link->connections)
            disconnect(c);
    // A null master removes the link.
    m_link.reset();
    if (master) {
        m_link = std::make_unique<MasterLink>();
        m_link->master = master;
        m_link->links = links;
        // Single-shot: each master move restarts it, so a quick run of moves leads to one read,
        // after the master has rested for the delay.
        m_link->timer.setSingleShot(true);
        connect(&m_link->timer, &QTimer::timeout, this, [this] { masterRested(); });
        auto moved = [this] { masterMoved(); };
        // Every change that can move the master's current row or alter its values goes through
        // masterMoved.
        m_link->connections << connect(master, &Dataset::currentChanged, this, moved)
                            << connect(master, &Dataset::dataReset, this, moved)
                            << connect(master, &Dataset::stateChanged, this, moved)
                            << connect(master, &Dataset::rowChanged, this, moved)
                            << connect(master, &Dataset::rowInserted, this, moved)
                            << connect(master, &Dataset::rowRemoved, this, moved)
                            // A move that came while this detail was being edited is followed after.
                            << connect(this, &Dataset::stateChanged, this, [this] {
                                   if (!isEditing())
                                       masterMoved();
                               });
    }
    // An open dataset reads again at once under the new link.
    if (isActive())
        requery();
}

Dataset *Dataset::master() const
{
    return m_link ? m_link->master.data() : nullptr;
}

QList<FieldLink> Dataset::masterLinks() const
{
    return m_link ? m_link->links : QList<FieldLink>();
}

void Dataset::setMasterDelay(int msec)
{
    // A negative delay counts as 0, which reads at once.
    m_masterDelay = std::max(0, msec);
}

int Dataset::masterDelay() const
{
    return m_masterDelay;
}

bool Dataset::canModify() const
{
    // A detail can be modified only while its rows are loaded for a real master row.
    if (!isActive() || m_readOnly)
        return false;
    if (!m_link)
        return true;
    followMaster();
    return m_link->loaded && m_link->key.hasRow;
}

Dataset::MasterKey Dataset::masterKey(bool bringMasterUpToDate) const
{
    MasterKey k;
    const Dataset *m = m_link->master.data();
    if (!m)
        return k;
    // When asked, the master is first brought up to date through its own followMaster.
    if (bringMasterUpToDate)
        m->followMaster();
    // A row being inserted has no key yet; an edited row keeps the one it has stored.
    if (!m->isActive() || m->m_state == DatasetState::Insert)
        return k;
    // Values come from the master's stored row, not its edit buffer, in link order, together with
    // the master's load serial.
    const int r = m->currentStorageRow();
    if (r < 0)
        return k;
    k.hasRow = true;
    k.serial = m->m_loadSerial;
    for (const FieldLink &l : m_link->links)
        k.values << m->m_store.value(r, m->fieldByName(l.masterField).index());
    return k;
}

QList<ColumnEquals> Dataset::linkConditions(const MasterKey &k) const
{
    // Without a master row every value is NULL, which no row equals: the columns, no rows.
    QList<ColumnEquals> out;
    // One equality per link, in link order.
    for (int i = 0; i < m_link->links.size(); ++i)
        out << ColumnEquals{m_link->links.at(i).detailField, k.hasRow ? k.values.at(i) : QVariant()};
    return out;
}

void Dataset::syncWithMaster() const
{
    // Skipped while a reload is already under way, while closed and during an edit. It is const so
    // that const reads can call it.
    if (m_following || !isActive() || isEditing())
        return;
    const_cast<Dataset *>(this)->readForMaster();
}

void Dataset::readForMaster()
{
    const MasterKey k = masterKey(true);
    // A pending delayed read is dropped, since this read replaces it.
    m_link->timer.stop();
    // The key is the same one the rows were read for, so there is nothing to read.
    if (m_link->loaded && m_link->key == k)
        return;
    if (!k.hasRow) {
        showNoMasterRow(k);
        return;
    }
    // m_following stops master signals emitted during the load from starting another load; the
    // guard resets it even if load throws.
    m_following = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{m_following};
    load(linkConditions(k));
    m_link->key = k;
    m_link->loaded = true;
    applySort();
    applyFilter(false);
    // A fresh read for a master row starts at its first row.
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    if (m_disabled == 0)
        emit currentChanged();
}

void Dataset::clearRows()
{
    // Rows, flags, versions and positions are dropped; the link and the Field objects stay.
    m_store.clear();
    m_deleted.clear();
    m_versions.clear();
    m_sorted.clear();
    m_view.clear();
    m_pos = -1;
    m_bof = m_eof = true;
}

void Dataset::showNoMasterRow(const MasterKey &k)
{
    // No query: the columns are known from the first read.
    m_link->timer.stop();
    // Views are told only if rows were on show.
    const bool hadRows = m_store.rowCount() > 0;
    clearRows();
    // The empty state is recorded as loaded for this key, so the same key does not clear again.
    m_link->key = k;
    m_link->loaded = true;
    if (hadRows) {
        emitReset();
        if (m_disabled == 0)
            emit currentChanged();
    }
}

void Dataset::masterMoved()
{
    // Only an open, linked dataset that is not in the middle of its own reload reacts.
    if (!m_link || !isActive() || m_following)
        return;
    try {
        const MasterKey k = masterKey(false);
        // Back on the key already read, so a pending delayed read is cancelled.
        if (m_link->loaded && m_link->key == k) {
            m_link->timer.stop();
            return;
        }
        // Without a master row there is nothing to query, so the rows clear at once, even when a
        // delay is set.
        if (!isEditing() && !k.hasRow) {
            showNoMasterRow(k);
            return;
        }
        // With no delay and no edit the read happens at once; an edit, a delay or a failure leaves
        // the read to the timer.
        if (!isEditing() && m_masterDelay == 0) {
            readForMaster();
            return;
        }
    } catch (const std::exception &) {
        // Left to the timer, and then to the next use by code, which reports it.
    }
    // Restarting the timer on each move delays the read until the moves stop for m_masterDelay
    // milliseconds.
    m_link->timer.start(m_masterDelay);
}

void Dataset::masterRested()
{
    // A dataset still being edited when the timer fires waits for the stateChanged connection,
    // which calls masterMoved once the edit ends.
    if (!m_link || !isActive() || isEditing())
        return;
    try {
        readForMaster();
    } catch (const std::exception &) {
        // Nothing of another master row stays on show; the next use by code reads
        // again and reports the failure.
        const bool hadRows = m_store.rowCount() > 0;
        clearRows();
        // Setting loaded to false keeps the next readForMaster from treating the old key as
        // already read.
        m_link->loaded = false;
        if (hadRows) {
            emitReset();
            if (m_disabled == 0)
                emit currentChanged();
        }
    }
}

void Dataset::checkMasterRow() const
{
    // Inserting or editing in a detail needs its rows loaded for a real master row.
    if (m_link && !(m_link->loaded && m_link->key.hasRow))
        throw DbError(DbError::Other, QStringLiteral("%1: %2 nema tekući upisan slog, pa se ovde ne može unositi ni menjati")
                                          .arg(objectName(), m_link->master ? m_link->master->objectName() : QString()));
}

// ---------------------------------------------------------------- one row again

QStringList Dataset::rowKey() const
{
    QStringList out;
    // m_rowKey lists fields separated by ';', with blanks trimmed; if none are given, the base
    // table's primary key is used.
    for (const QString &f : m_rowKey.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            out << f.trimmed();
    return out.isEmpty() ? defaultRowKey() : out;
}

QStringList Dataset::defaultRowKey() const
{
    const QString table = baseTable();
    // No table or no open connection means no key.
    if (table.isEmpty() || !m_connection || !m_connection->isOpen())
        return {};
    QStringList pk;
    try {
        pk = m_connection->schema().primaryKey(table);
    } catch (const DbError &) {
        return {};
    }
    QStringList out;
    for (const QString &k : pk) {
        // The result column that is this key column of the base table, whatever it is called.
        int col = -1;
        // A key column Id of table Partner returned as PartnerId is found by its origin and named
        // PartnerId.
        for (int c = 0; c < m_dataColumns && col < 0; ++c)
            if (m_store.info(c).baseTable.compare(table, Qt::CaseInsensitive) == 0
                && m_store.info(c).baseColumn.compare(k, Qt::CaseInsensitive) == 0)
                col = c;
        if (col < 0) {
            // A column without origin information is taken by the key's own name, but one from
            // another table is not. A single key column not found leaves the dataset with no key
            // at all.
            col = fieldIndex(k);
            if (col < 0 || col >= m_dataColumns
                || !(m_store.info(col).baseTable.isEmpty() || m_store.info(col).baseTable.compare(table, Qt::CaseInsensitive) == 0))
                return {};
        }
        out << m_store.info(col).name;
    }
    return out;
}

std::vector<int> Dataset::keyColumns(const QStringList &fields) const
{
    std::vector<int> cols;
    for (const QString &f : fields) {
        const int c = fieldIndex(f);
        // Only data columns can serve as key fields; a calculated one throws, like a missing one.
        if (c < 0 || c >= m_dataColumns)
            throw DbError(DbError::Other, QStringLiteral("%1: polje ključa '%2' nije pronađeno").arg(objectName(), f));
        cols.push_back(c);
    }
    return cols;
}

RowStore Dataset::keyStore(const std::vector<int> &cols, const QVariantList &values) const
{
    // The values as the key columns hold them, so rows compare cell by cell.
    std::vector<ColumnInfo> infos;
    for (int c : cols)
        infos.push_back(m_store.info(c));
    RowStore key(std::move(infos));
    key.appendRow();
    for (size_t i = 0; i < cols.size(); ++i) {
        try {
            // A key value the column cannot hold throws, naming the value and the field.
            key.setValue(0, int(i), values.at(qsizetype(i)));
        } catch (const std::invalid_argument &) {
            throw DbError(DbError::Other, QStringLiteral("%1: '%2' nije ispravna vrednost za polje %3")
                                              .arg(objectName(), values.at(qsizetype(i)).toString(), m_store.info(cols[i]).name));
        }
    }
    return key;
}

QVariantList Dataset::valuesOf(const std::vector<int> &cols, int storageRow) const
{
    QVariantList values;
    for (int c : cols)
        values << m_store.value(storageRow, c);
    return values;
}

namespace {
// One cell of `a` holds what one cell of `b` does (both NULL counts as the same).
bool sameCell(const RowStore &a, int ra, int ca, const RowStore &b, int rb, int cb)
{
    const bool na = a.isNull(ra, ca), nb = b.isNull(rb, cb);
    if (na || nb)
        return na == nb;
    const FieldType t = a.info(ca).type.type;
    // Cells of different types fall back to QVariant equality.
    if (t != b.info(cb).type.type)
        return a.value(ra, ca) == b.value(rb, cb);
    switch (t) {
    case FieldType::Text:
    case FieldType::FixedText:
    // Texts compare byte for byte, not by Collation, so letter case and padding count.
    case FieldType::Memo: return a.utf8(ra, ca) == b.utf8(rb, cb);
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::DateTime: return a.integer(ra, ca) == b.integer(rb, cb);
    case FieldType::Decimal: return a.decimal(ra, ca) == b.decimal(rb, cb);
    default: break;
    }
    return a.value(ra, ca) == b.value(rb, cb);
}
} // namespace

int Dataset::findStorageRow(const std::vector<int> &cols, const RowStore &key) const
{
    // Searches m_sorted, every live row including filtered-out ones, and takes the first match.
    for (int r : m_sorted) {
        bool match = true;
        for (size_t i = 0; i < cols.size() && match; ++i)
            match = sameCell(m_store, r, cols[i], key, 0, int(i));
        if (match)
            return r;
    }
    return -1;
}

int Dataset::viewIndexOf(int storageRow) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), storageRow);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

void Dataset::placeCurrent(int storageRow, int fallbackPos)
{
    const int i = viewIndexOf(storageRow);
    // The current storage row if it is still visible; otherwise the fallback position, clamped to
    // the view.
    m_pos = i >= 0 ? i : (m_view.empty() ? -1 : std::clamp(fallbackPos, 0, int(m_view.size()) - 1));
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
}

RowRefresh Dataset::refreshCurrent()
{
    checkActive();
    checkBrowse();
    followMaster();
    const int r = currentStorageRow();
    // No current row gives Absent, without a query.
    if (r < 0)
        return RowRefresh::Absent;
    return refreshRow(valuesOf(keyColumns(rowKey()), r));
}

RowRefresh Dataset::refreshRow(const QVariantList &keyValues)
{
    checkActive();
    checkBrowse();
    followMaster();
    const QStringList fields = rowKey();
    // Unknown key fields, or the wrong number of values, throw before any read.
    if (fields.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("%1: nije poznato koja polja određuju slog").arg(objectName()));
    if (fields.size() != keyValues.size())
        throw DbError(DbError::Other, QStringLiteral("%1: ključ sloga (%2) traži %3 vrednosti, a data je %4")
                                          .arg(objectName(), fields.join(QLatin1Char(';')))
                                          .arg(fields.size())
                                          .arg(keyValues.size()));
    const std::vector<int> cols = keyColumns(fields);
    const RowStore key = keyStore(cols, keyValues);
    // A detail reads only within its master row, so a row that now belongs to another master comes
    // back as removed.
    QList<ColumnEquals> narrow = m_link ? linkConditions(m_link->key) : QList<ColumnEquals>();
    for (size_t i = 0; i < cols.size(); ++i)
        narrow << ColumnEquals{m_store.info(cols[i]).name, key.value(0, int(i))};

    RowStore fresh;
    fetch(fresh, m_conditions + narrow);
    std::vector<qint64> freshVersion;
    const bool gotVersion = takeVersions(fresh, freshVersion);
    // A key that finds two rows does not identify a row.
    if (fresh.rowCount() > 1)
        throw DbError(DbError::Other, QStringLiteral("%1: polja %2 ne određuju jedan slog").arg(objectName(), fields.join(QLatin1Char(';'))));
    // The result's columns, with the version column already taken out, must match those of the
    // first read.
    if (fresh.rowCount() == 1 && fresh.columnCount() != m_dataColumns)
        throw DbError(DbError::Other, QStringLiteral("%1: upit je dao drugačije kolone nego pri otvaranju").arg(objectName()));

    const int cur = currentStorageRow();
    const int oldPos = m_pos;
    int r = findStorageRow(cols, key);
    // Where the row was shown, or -1 when it is new to this dataset or filtered out.
    const int oldView = r >= 0 ? viewIndexOf(r) : -1;

    // No row read: a row held here is marked deleted and taken out of m_sorted and m_view, with
    // rowRemoved; if none is held here, the result is Absent.
    if (fresh.rowCount() == 0) {
        if (r < 0)
            return RowRefresh::Absent;
        m_deleted[size_t(r)] = 1;
        m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), r));
        if (oldView >= 0)
            m_view.erase(m_view.begin() + oldView);
        placeCurrent(cur, oldPos);
        if (m_disabled == 0) {
            if (oldView >= 0)
                emit rowRemoved(oldView);
            // currentChanged is emitted only when the removed row was the current one.
            if (cur == r)
                emit currentChanged();
        }
        return RowRefresh::Removed;
    }

    // The new values converted first, so a failure leaves the row as it was. A column
    // typed by its values widens as a read would widen it (an integer sum meeting a real).
    std::vector<ColumnInfo> infos;
    std::vector<FieldType> widen(size_t(m_dataColumns), FieldType::Unknown);
    for (int c = 0; c < m_dataColumns; ++c) {
        ColumnInfo ci = m_store.info(c);
        const FieldType had = ci.type.type, got = fresh.info(c).type.type;
        // A column typed from its data widens from Unknown to anything, from integer to float, and
        // from numeric to text, so an integer column meeting 2.5 becomes Float. Any other
        // difference keeps the type, and a value that does not fit then throws.
        if (ci.typeFromData && had != got && !fresh.isNull(0, c)) {
            if (had == FieldType::Unknown || (isIntegerType(had) && got == FieldType::Float)
                || (isNumericType(had) && isTextType(got)))
                widen[size_t(c)] = ci.type.type = got;
        }
        infos.push_back(ci);
    }
    RowStore row(std::move(infos));
    row.appendRow();
    // Values are converted into a scratch row first, so a failure leaves the store and the views
    // untouched.
    for (int c = 0; c < m_dataColumns; ++c) {
        try {
            row.setValue(0, c, fresh.value(0, c));
        } catch (const std::invalid_argument &) {
            throw DbError(DbError::Other, QStringLiteral("%1: vrednost kolone %2 se ne može pročitati").arg(objectName(), m_store.info(c).name));
        }
    }
    // Types widen only after every value has converted.
    for (int c = 0; c < m_dataColumns; ++c)
        if (widen[size_t(c)] != FieldType::Unknown)
            m_store.promote(c, widen[size_t(c)]);

    const bool isNew = r < 0;
    if (isNew) {
        // A row new to this dataset goes to the end of the store, with a clear deleted flag and a
        // version slot.
        r = m_store.appendRow();
        m_deleted.push_back(0);
        if (m_versioned)
            m_versions.push_back(0);
    } else {
        // An existing row leaves m_sorted before its values change, since its place depends on
        // them.
        m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), r));
    }
    for (int c = 0; c < m_dataColumns; ++c)
        m_store.setValue(r, c, row.value(0, c));
    // The version is 0 when the read returned none.
    if (m_versioned)
        m_versions[size_t(r)] = gotVersion ? freshVersion.front() : 0;
    computeCalculatedRow(r);
    const auto less = [this](int a, int b) { return rowLess(a, b); };
    // The row is put back where rowLess places it among the remaining rows.
    m_sorted.insert(std::lower_bound(m_sorted.begin(), m_sorted.end(), r, less), r);
    const bool visible = !m_filtered || rowPasses(r);

    // A row that moves is taken out and put in again, each step said as it is done.
    if (oldView >= 0) {
        // The row's new place in the view is sought with the row taken out; m_view follows the
        // same order as m_sorted.
        m_view.erase(m_view.begin() + oldView);
        const int at = visible ? int(std::lower_bound(m_view.begin(), m_view.end(), r, less) - m_view.begin()) : -1;
        // Same place: one rowChanged. Different place, or now filtered out: rowRemoved, then
        // rowInserted if still visible, with the position fixed before each signal.
        if (at == oldView) {
            m_view.insert(m_view.begin() + at, r);
            placeCurrent(cur, oldPos);
            if (m_disabled == 0)
                emit rowChanged(at);
        } else {
            placeCurrent(cur, oldPos);
            if (m_disabled == 0)
                emit rowRemoved(oldView);
            if (at >= 0) {
                m_view.insert(m_view.begin() + at, r);
                placeCurrent(cur, oldPos);
                if (m_disabled == 0)
                    emit rowInserted(at);
            }
        }
    } else if (visible) {
        // A row not shown before appears at its sorted place if it passes the filter.
        const int at = int(std::lower_bound(m_view.begin(), m_view.end(), r, less) - m_view.begin());
        m_view.insert(m_view.begin() + at, r);
        placeCurrent(cur, oldPos);
        if (m_disabled == 0)
            emit rowInserted(at);
    }
    // currentChanged is emitted when the current row itself was refreshed, or when the position
    // now points at a different row.
    if (m_disabled == 0 && (cur == r || currentStorageRow() != cur))
        emit currentChanged();
    // Inserted when the row was not held here before.
    return isNew ? RowRefresh::Inserted : RowRefresh::Updated;
}
