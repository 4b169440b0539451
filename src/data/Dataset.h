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

// A static client-side cursor over a query's rows: the semantics the screens
// expect of a dataset. post() and deleteRecord() write the base table only,
// keyed by its primary key.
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
    void setParameter(const QString &name, const QVariant &value);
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

    // Opening
    void open();
    void close();
    void requery(); // runs the query again, keeping sort, filter and place when it can
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Insert || m_state == DatasetState::Edit; }

    // Navigation
    int recordCount() const { return int(m_view.size()); }
    int recNo() const { return m_pos + 1; } // 1-based; 0 when empty
    bool isEmpty() const { return m_view.empty(); }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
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

    // Cells by place in the current order, for the grid (no movement).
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
    // Reads the rows; stored-procedure datasets supply their own.
    virtual void fetch(RowStore &out);
    const QHash<QString, TypeInfo> &declaredTypes() const { return m_types; }

signals:
    void stateChanged();
    void beforePost();               // controls hand over what the user typed
    void currentChanged();           // another row became current
    void fieldChanged(int field);    // a value of the current row changed
    void dataReset();                // opened, closed, requeried, sorted or filtered
    void rowChanged(int viewRow);    // a posted edit
    void rowInserted(int viewRow);   // a posted insert
    void rowRemoved(int viewRow);    // a deletion

private:
    friend class Field;
    struct SortKey {
        int col;
        bool desc;
    };
    void load();
    void rebuildFields();
    void computeCalculated(int fromRow);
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

    QString m_sql;
    QVariantMap m_params;
    QString m_baseTable;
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
