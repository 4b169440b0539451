#pragma once
#include "Dataset.h"

#include <QList>
#include <QPair>

// A query whose rows are narrowed on the client as they are read: each match
// keeps the rows whose column contains the text anywhere, without regard to case
// (č ć š ž đ too) and literally ('%', '_' and an apostrophe are plain characters),
// the same on every engine. It is part of what the query returns, so the grid's
// own filter and a refresh work on top of it as on any query.
class TextMatchQuery : public Dataset {
    Q_OBJECT
public:
    using Dataset::Dataset;
    // Pairs of (column, text); empty texts match everything. Takes effect at the next open.
    void setMatches(const QList<QPair<QString, QString>> &matches) { m_matches = matches; }
    QList<QPair<QString, QString>> matches() const { return m_matches; }

protected:
    void fetch(RowStore &out, const QList<ColumnEquals> &narrow) override;

private:
    QList<QPair<QString, QString>> m_matches;
};
