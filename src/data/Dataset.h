#pragma once
#include "Connection.h"
#include "RowStore.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class Dataset;

enum class DatasetState { Inactive, Browse, Insert, Edit };

// One column of a dataset as the screens see it; reads and writes the current row
// (or the row being inserted or edited).
class Field {
public:
    Field(Dataset *ds, int index) : m_ds(ds), m_index(index) {}

    int index() const { return m_index; }
    QString fieldName() const;
    QString displayLabel() const; // the label, or the name when there is none
    FieldType dataType() const;
    int size() const;
    int scale() const;
    FieldKind kind() const;
    QString baseTable() const;
    QString baseColumn() const;
    QString displayFormat() const;
    bool isSearchable() const; // text, integer and decimal fields
    bool isReadOnly() const;

    bool isNull() const;
    QVariant value() const;
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }
    QString asString() const;   // machine text, "" for null
    QString displayText() const;// as the grid shows it
    qint64 asInteger() const;
    double asFloat() const;
    Decimal asDecimal() const;
    QDate asDate() const;
    bool asBoolean() const;
    bool isModified() const;

private:
    Dataset *m_ds;
    int m_index;
};

struct LocateOptions {
    bool caseInsensitive = true;
    bool partialKey = true; // the value begins with the text
    bool anywhere = false;  // the text may stand anywhere in the value
};

// A condition of the row filter, held as data and applied in memory; a value is
// compared as written (an apostrophe or '%' is just a character).
struct FilterCondition {
    enum Op { Like, Equals };
    QString field;
    Op op = Like;
    QString value;
    bool anywhere = false; // Like: the value may stand anywhere, not only at the start
};

using Bookmark = int; // the row's place in the dataset's own storage, stable across sort and filter
constexpr Bookmark InvalidBookmark = -1;

// One pair of a master–detail link: the detail's field holds the master's field value
// (contacts `Partner` <- partners `Sifra`).
struct FieldLink {
    QString detailField;
    QString masterField;
};

// A result column equal to a value. A dataset narrows its own statement with these
// (to its master's row, or to one row's key) by wrapping it:
//   SELECT * FROM (<statement>) WHERE column = :value AND ...
// so the statement stays whole and every value is bound.
struct ColumnEquals {
    QString column;
    QVariant value;
};

// What refreshRow() found.
enum class RowRefresh {
    Updated,  // the row was there and is now as the database has it
    Inserted, // the database has a row the dataset did not: added in sort order
    Removed,  // the dataset had a row the database no longer has: removed
    Absent    // neither has it
};

// The order sort gives two cells of one column: <0, 0, >0. A strict weak ordering
// for every type: NULL first, then a float's NaN, then values; texts in Serbian
// order without case (ties broken by their bytes).
int compareCells(const RowStore &store, int col, int rowA, int rowB);

// A static client-side cursor over a query's rows: the semantics the screens
// expect of a dataset. post() and deleteRecord() write the base table only,
// keyed by its primary key.
//
// Master–detail. A detail follows the current row of its master:
//     items->setMaster(receipts, {{QStringLiteral("Oznaka"), QStringLiteral("Oznaka")},
//                                 {QStringLiteral("Broj"), QStringLiteral("Broj")}});
// The detail's statement lists every row; the detail narrows it to the master's
// values itself (see ColumnEquals), so its SQL names no link parameters, and it
// must give the link fields under their own, distinct names. It reads once the
// master's cursor rests (a short single-shot timer restarted on every move of the
// master), so holding an arrow key through a thousand masters runs one query;
// any use by code (open, navigation, locate, field values, recordCount, append,
// edit, refreshRow) first brings it up to date at once, so code never sees rows
// of another master row. After a read it stands on its first row and says
// dataReset and currentChanged. While the master has no row, is inserting one not
// yet posted, or is closed, the detail is empty and refuses append and edit; a new
// detail row starts with the master's values in its link fields. A master that
// reads its rows again (requery, open) makes the detail read again too.
// A grid model must read a detail through loadedRecordCount() and the cell
// accessors (valueAt, displayTextAt, isNullAt), which never query: painting never
// brings a detail up to date, the timer or code does.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(const QString &name = QString(), QObject *parent = nullptr);
    ~Dataset() override;

    // Configuration
    void setConnection(Connection *c);
    Connection *connection() const { return m_connection; }
    void setCommandText(const QString &sql);
    QString commandText() const { return m_sql; }
    virtual void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;
    void clearParameters() { m_params.clear(); }
    const QVariantMap &parameters() const { return m_params; }
    // Base table for post and delete; when empty, the table of the first column.
    void setBaseTable(const QString &table) { m_baseTable = table; }
    QString baseTable() const;
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool isReadOnly() const { return m_readOnly; }
    void setFieldLabel(const QString &field, const QString &label);
    void setFieldFormat(const QString &field, const QString &format);
    // Type for a column the engine cannot type (an expression).
    void setFieldType(const QString &field, FieldType type, int scale = 0, int size = 0);
    // A column computed on the client after every load; not a data field.
    void addCalculatedField(const QString &name, FieldType type,
                            std::function<QVariant(const Dataset &, int storageRow)> calc, int scale = 0);

    // Master–detail (see the class comment). Links field pairs of this detail to
    // the master's; a null master ends the link. Fields are checked when rows are read.
    void setMaster(Dataset *master, const QList<FieldLink> &links);
    void clearMaster() { setMaster(nullptr, {}); }
    Dataset *master() const;
    QList<FieldLink> masterLinks() const;
    // How long the master's cursor must rest before the detail reads (ms); 0 reads
    // at once on every move.
    void setMasterDelay(int msec);
    int masterDelay() const;
    // Whether append and edit are possible now (open, not read-only, a master row).
    bool canModify() const;

    // Column values every read is narrowed to (besides a master's link), bound and
    // never pasted: articles of one business line, contacts of one partner. Takes
    // effect on the next read; a null value matches no row. A new row starts with
    // these values.
    void setConditions(const QList<ColumnEquals> &conditions) { m_conditions = conditions; }
    QList<ColumnEquals> conditions() const { return m_conditions; }

    // The fields that identify a row ("Oznaka;Broj"): what refreshRow() and
    // requery() find a row by. Without one, the base table's primary key.
    void setRowKey(const QString &fields) { m_rowKey = fields; }
    QStringList rowKey() const;
    // Reads one row again by its key values, running the dataset's own statement
    // narrowed to that key, so joined and computed columns come back too. The row
    // is replaced in place and moved to its place in the sort order (or added when
    // new, removed when gone); sort, filter and the current row stay. Says
    // rowChanged, rowInserted or rowRemoved (a moved row: removed, then inserted),
    // never dataReset.
    RowRefresh refreshRow(const QVariantList &keyValues);
    RowRefresh refreshCurrent(); // the current row, by the key it has

    // Opening
    void open();
    void close();
    void requery(); // runs the query again, keeping sort, filter and place when it can
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Insert || m_state == DatasetState::Edit; }

    // Navigation
    int recordCount() const { followMaster(); return int(m_view.size()); }
    int recNo() const { followMaster(); return m_pos + 1; } // 1-based; 0 when empty
    bool isEmpty() const { followMaster(); return m_view.empty(); }
    bool bof() const { followMaster(); return m_bof; }
    bool eof() const { followMaster(); return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void setRecNo(int recNo);
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);
    bool locate(const QString &fields, const QVariantList &values, LocateOptions opt = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions opt = {})
    {
        return locate(field, QVariantList{value}, opt);
    }

    // Order: "Naziv DESC, Sifra ASC"; index field names "Partner;Rbr" set the same order.
    void setSort(const QString &sortText);
    QString sort() const { return m_sortText; }
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexFieldNames; }

    // Row filter
    void setFilterConditions(const QList<FilterCondition> &conditions);
    QList<FilterCondition> filterConditions() const { return m_filterConds; }
    void setFilterFunction(std::function<bool(const Dataset &, int storageRow)> f);
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    void setFilterText(const QString &text) { m_filterText = text; } // shown to the user only
    QString filterText() const { return m_filterText; }

    // Editing
    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Fields
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int i) { return *m_fields[size_t(i)]; }
    const Field &field(int i) const { return *m_fields[size_t(i)]; }
    Field *findField(const QString &name);
    const Field *findField(const QString &name) const;
    Field &fieldByName(const QString &name); // throws DbError when absent
    const Field &fieldByName(const QString &name) const;
    QVariant fieldValue(const QString &name) const { return fieldByName(name).value(); }
    int fieldIndex(const QString &name) const;

    // Cells by place in the current order, for the grid: no movement, and never a
    // query (a detail shows what it holds until it reads again).
    int loadedRecordCount() const { return int(m_view.size()); }
    // The current row's place among them (-1 for none), as loadedRecordCount counts.
    int loadedCurrentRow() const { return m_pos; }
    QVariant valueAt(int viewRow, int col) const;
    QString displayTextAt(int viewRow, int col) const;
    bool isNullAt(int viewRow, int col) const;
    int storageRow(int viewRow) const { return m_view[size_t(viewRow)]; }
    const RowStore &store() const { return m_store; }

    // The value as it goes to the database (fixed texts padded), for key comparisons.
    QVariant writeValue(const Field &f) const { return valueForWrite(f.index(), f.value()); }

    // Screens stop redrawing while they walk the rows (the export does so).
    void disableControls() { ++m_disabled; }
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    static QString displayTextOf(const QVariant &v, FieldType t, int scale, const QString &format);

protected:
    // Reads the rows, narrowed by `narrow` when it is not empty; stored-procedure
    // datasets supply their own.
    virtual void fetch(RowStore &out, const QList<ColumnEquals> &narrow);
    // The row key when none is set: the base table's primary key.
    virtual QStringList defaultRowKey() const;
    const QHash<QString, TypeInfo> &declaredTypes() const { return m_types; }
    // Runs `sql`, wrapped in the conditions when there are any.
    static void selectNarrowed(Connection &c, const QString &sql, const QVariantMap &params,
                               const QHash<QString, TypeInfo> *types, const QList<ColumnEquals> &narrow,
                               RowStore &out);
    // Keeps the rows that meet the conditions (for rows that code, not a statement, made).
    static void narrowInMemory(RowStore &rows, const QList<ColumnEquals> &narrow);

signals:
    // Each is said after the change, with the dataset already in its new state.
    void stateChanged();
    void beforePost();               // controls hand over what the user typed
    void currentChanged();           // another row became current
    void fieldChanged(int field);    // a value of the current row changed
    void dataReset();                // opened, closed, requeried, sorted, filtered, or a detail read again
    void rowChanged(int viewRow);    // a posted edit, a refreshed row
    void rowInserted(int viewRow);   // a posted insert, a refreshed row that is new or moved
    void rowRemoved(int viewRow);    // a deletion, a refreshed row that is gone or moved

private:
    friend class Field;
    struct SortKey {
        int col;
        bool desc;
    };
    struct MasterLink;
    // The master's row a detail reads for: its link values, and which read of the
    // master's rows they come from.
    struct MasterKey {
        bool hasRow = false;
        QVariantList values;
        quint64 serial = 0;
        bool operator==(const MasterKey &o) const;
    };
    void followMaster() const
    {
        if (m_link)
            syncWithMaster();
    }
    void syncWithMaster() const;
    void readForMaster(); // reads again unless the rows are already the master row's
    void masterMoved();
    void masterRested();
    MasterKey masterKey(bool bringMasterUpToDate) const;
    QList<ColumnEquals> linkConditions(const MasterKey &k) const;
    void showNoMasterRow(const MasterKey &k);
    void clearRows();
    void checkMasterRow() const;
    void load(const QList<ColumnEquals> &narrow);
    std::vector<int> keyColumns(const QStringList &fields) const;
    RowStore keyStore(const std::vector<int> &cols, const QVariantList &values) const;
    QVariantList valuesOf(const std::vector<int> &cols, int storageRow) const;
    int findStorageRow(const std::vector<int> &cols, const RowStore &key) const;
    bool rowLess(int a, int b) const;
    int viewIndexOf(int storageRow) const;
    void placeCurrent(int storageRow, int fallbackPos);
    void rebuildFields();
    void computeCalculated(int fromRow);
    void computeCalculatedRow(int row);
    void applySort();
    void resolveSortKeys();
    void applyFilter(bool keepPlace);
    bool rowPasses(int storageRow) const;
    int compareRows(int a, int b) const;
    void setPos(int pos);
    void checkActive() const;
    void checkBrowse();
    QVariant currentValue(int col) const;
    bool currentIsNull(int col) const;
    void setCurrentValue(int col, const QVariant &v);
    int currentStorageRow() const;
    void emitReset();
    QVariant valueForWrite(int col, const QVariant &v) const;
    bool writableColumn(int col, const QString &table) const;
    // "Key = :k0 AND …" for a row's stored key; the values go into `params`.
    QStringList storedKeyCondition(const QString &table, int storageRow, QVariantMap &params) const;
    // Takes every row version column out of `rows`; true, with the versions, when
    // the base table's was among them.
    bool takeVersions(RowStore &rows, std::vector<qint64> &versions) const;
    bool tableHasVersion(const QString &table) const;
    // The row is not what this desktop read: show it as it is now and say so.
    [[noreturn]] void rowChangedElsewhere(int storageRow);

    QString m_sql;
    QVariantMap m_params;
    QString m_baseTable;
    QString m_rowKey;
    QList<ColumnEquals> m_conditions;
    std::unique_ptr<MasterLink> m_link;
    int m_masterDelay = 150;
    quint64 m_loadSerial = 0; // counts reads, so a detail knows its master read again
    bool m_following = false;
    Connection *m_connection = nullptr;
    bool m_readOnly = false;
    QHash<QString, QString> m_labels;
    QHash<QString, QString> m_formats;
    QHash<QString, TypeInfo> m_types;
    struct Calc {
        QString name;
        TypeInfo type;
        std::function<QVariant(const Dataset &, int)> fn;
    };
    std::vector<Calc> m_calcs;
    int m_dataColumns = 0; // columns from the query; calculated ones follow

    RowStore m_store;
    std::vector<quint8> m_deleted;
    // Each stored row's version, when the statement read the base table's
    // (updates and deletes then change the row only if it is still that version).
    std::vector<qint64> m_versions;
    bool m_versioned = false;
    std::vector<int> m_sorted; // live storage rows in sort order
    std::vector<int> m_view;   // m_sorted after the filter
    std::vector<std::unique_ptr<Field>> m_fields;
    int m_pos = -1;
    bool m_bof = true, m_eof = true;
    DatasetState m_state = DatasetState::Inactive;

    RowStore m_buffer;            // the row being inserted or edited
    std::vector<bool> m_modified;

    QString m_sortText;
    QString m_indexFieldNames;
    std::vector<SortKey> m_sortKeys;

    QList<FilterCondition> m_filterConds;
    std::function<bool(const Dataset &, int)> m_filterFn;
    bool m_filtered = false;
    QString m_filterText;
    struct CompiledCond {
        int col;
        FilterCondition::Op op;
        std::string folded;
        bool anywhere;
        bool numeric;
        Decimal number;
        bool valid;
    };
    std::vector<CompiledCond> m_compiled;

    int m_disabled = 0;
};

QString datasetStateName(DatasetState s);
