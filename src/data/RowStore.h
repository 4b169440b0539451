#pragma once
#include "Decimal.h"
#include "FieldType.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Description of one result column as the engine reports it.
struct ColumnInfo {
    QString name;       // as the program spells it
    TypeInfo type;
    QString baseTable;  // empty for an expression
    QString baseColumn;
    bool typeFromData = false; // no declared type: inferred from the first value
};

// Rows held column by column in typed vectors: integers and dates as numbers,
// decimals as scaled integers, texts as UTF-8 in one buffer per column.
class RowStore {
public:
    RowStore() = default;
    explicit RowStore(std::vector<ColumnInfo> columns);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_cols.size()); }
    const ColumnInfo &info(int col) const { return m_cols[size_t(col)].info; }
    ColumnInfo &info(int col) { return m_cols[size_t(col)].info; }
    int indexOf(const QString &name) const; // case-insensitive, -1 when absent

    void clear(); // drops rows, keeps columns
    int addColumn(const ColumnInfo &info); // filled with nulls for the rows present
    void removeColumn(int col);
    void reserve(int rows);
    int appendRow(); // all values null; returns its index

    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const;
    qint64 integer(int row, int col) const;  // integers, booleans, decimal units
    double real(int row, int col) const;
    Decimal decimal(int row, int col) const;
    QDate date(int row, int col) const;
    QString text(int row, int col) const;    // any type as machine text ("" for null)
    std::string_view utf8(int row, int col) const; // text columns only

    // Converts to the column's type; throws std::invalid_argument when it cannot.
    void setValue(int row, int col, const QVariant &v);
    void setNull(int row, int col);

    // Fast paths for the readers (row must be the last appended one).
    void putInt(int row, int col, qint64 v);
    void putReal(int row, int col, double v);
    // Decimals, dates and times are numbers in their column's slot.
    void putDecimalUnits(int row, int col, qint64 units) { putInt(row, col, units); }
    void putText(int row, int col, const char *utf8, size_t len);
    void putDate(int row, int col, qint32 julianDay) { putInt(row, col, julianDay); }
    void putDateTime(int row, int col, qint64 msecs) { putInt(row, col, msecs); }
    void putVariant(int row, int col, const QVariant &v);
    // The first non-null value fixes the type of a column without a declared one;
    // an integer column meeting a real becomes real, anything meeting text becomes text.
    void promote(int col, FieldType to);

    size_t memoryBytes() const;

private:
    struct Column {
        ColumnInfo info;
        std::vector<quint64> nullBits;
        std::vector<qint32> i32; // Integer, SmallInt, Boolean, Date (julian day)
        std::vector<qint64> i64; // LargeInt, Decimal units, DateTime msecs
        std::vector<double> f64; // Float
        std::string arena;       // texts
        std::vector<quint32> offs; // start of row i's text; size rows+1
        std::unordered_map<int, std::string> edited; // texts rewritten after loading
        std::vector<QVariant> var; // Blob and unknown
    };
    enum class Slot { I32, I64, F64, Text, Var };
    static Slot slotOf(FieldType t);
    void growColumn(Column &c);
    void setNullBit(Column &c, int row, bool isNull);

    std::vector<Column> m_cols;
    int m_rows = 0;
};
