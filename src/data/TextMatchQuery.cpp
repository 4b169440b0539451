/*
 * Runs the underlying query into a scratch store, then keeps only the rows that pass every
 * non-empty (column, text) match set on the query. The kept rows are copied cell by cell into a
 * fresh store with the same columns. When no match has text, the scratch store is handed over
 * whole.
 */
#include "TextMatchQuery.h"

#include "Collation.h"
#include "DbError.h"

void TextMatchQuery::fetch(RowStore &out, const QList<ColumnEquals> &narrow)
{
    // The whole result is read first; `narrow` still applies on the server, so matching only
    // removes rows from what it returns.
    RowStore all;
    Dataset::fetch(all, narrow);
    struct Match {
        int col;
        std::string folded;
    };
    std::vector<Match> wanted;
    for (const auto &m : m_matches) {
        if (m.second.isEmpty())
            continue;
        const int col = all.indexOf(m.first);
        // A match naming a column the result lacks aborts the whole fetch rather than being
        // ignored.
        if (col < 0)
            throw DbError(DbError::Other, QStringLiteral("Polje '%1' nije pronađeno").arg(m.first));
        // The search text is folded once here, not once per row.
        wanted.push_back({col, Collation::fold(m.second)});
    }
    if (wanted.empty()) {
        out = std::move(all);
        return;
    }
    std::vector<ColumnInfo> cols;
    for (int c = 0; c < all.columnCount(); ++c)
        cols.push_back(all.info(c));
    out = RowStore(std::move(cols));
    // A row is kept only if every match holds. A NULL in any matched column drops the row.
    for (int r = 0; r < all.rowCount(); ++r) {
        bool keep = true;
        for (const Match &m : wanted) {
            if (all.isNull(r, m.col)) {
                keep = false;
                break;
            }
            const FieldType t = all.info(m.col).type.type;
            keep = isTextType(t) ? Collation::contains(all.utf8(r, m.col), m.folded)
                                 : Collation::contains(Collation::fold(all.text(r, m.col)), m.folded);
            if (!keep)
                break;
        }
        if (!keep)
            continue;
        const int o = out.appendRow();
        for (int c = 0; c < all.columnCount(); ++c) {
            // Skipping a NULL cell leaves it unset in the new row, so it stays NULL.
            if (all.isNull(r, c))
                continue;
            if (isTextType(all.info(c).type.type)) {
                const std::string_view v = all.utf8(r, c);
                // Text is copied as its raw UTF-8 bytes.
                out.putText(o, c, v.data(), v.size());
            } else {
                out.setValue(o, c, all.value(r, c));
            }
        }
    }
}
