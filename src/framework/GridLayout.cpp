/*
 * Writes a grid's column layout to an ini file and reads it back onto the grid's header. Saving
 * walks the header in visual order, so section KolonaN describes the column shown Nth: its field,
 * title, width and hidden flag, plus the column count under Kolone and, when asked, the dataset's
 * sort. Loading matches each saved field to a model column by name, ignoring case, and moves it to
 * the next visual slot, so unknown fields are skipped and the rest keep their saved order. The
 * sort is applied last, and is dropped when an open dataset lacks any field it names.
 */
#include "GridLayout.h"

#include "data/Dataset.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

void saveGridLayout(const QTableView *view, const DatasetModel *model, const QString &path, bool withOrder)
{
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the save.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return; // no folder, no layout
    IniFile ini(path);
    const QHeaderView *h = view->horizontalHeader();
    const auto &cols = model->columns();
    ini.setValue(QStringLiteral("Kolone"), QStringLiteral("Broj"), QString::number(cols.size()));
    if (const Dataset *ds = model->dataset(); ds && withOrder)
        ini.setValue(QStringLiteral("Kolone"), QStringLiteral("Sort"), ds->sort());
    for (int visual = 0; visual < cols.size(); ++visual) {
        // logicalIndex maps the shown position back to the model column: with column 2 dragged to
        // the front, visual 0 gives logical 2, so Kolona0 names column 2's field.
        const int logical = h->logicalIndex(visual);
        const QString sec = QStringLiteral("Kolona%1").arg(visual);
        ini.setValue(sec, QStringLiteral("Polje"), cols[logical].field);
        ini.setValue(sec, QStringLiteral("Naslov"), model->titleOf(logical));
        ini.setValue(sec, QStringLiteral("Sirina"), QString::number(h->sectionSize(logical)));
        ini.setValue(sec, QStringLiteral("Vidljiva"), h->isSectionHidden(logical) ? QStringLiteral("0") : QStringLiteral("1"));
    }
    try {
        ini.save();
    } catch (const std::exception &) {
        // A layout that cannot be written is not worth an error on closing.
    }
}

void loadGridLayout(QTableView *view, const DatasetModel *model, const QString &path, bool withOrder)
{
    if (!QFileInfo::exists(path))
        return;
    IniFile ini(path);
    ini.load();
    QHeaderView *h = view->horizontalHeader();
    const auto &cols = model->columns();
    bool ok = false;
    // Broj is the number of KolonaN sections to read, which may differ from the model's column
    // count.
    const int n = ini.value(QStringLiteral("Kolone"), QStringLiteral("Broj")).toInt(&ok);
    if (!ok || n <= 0)
        return; // a damaged layout is ignored: the designed one stays
    // target is the next visual slot to fill; it advances only for matched fields, so a skipped
    // entry leaves no gap.
    int target = 0;
    for (int visual = 0; visual < n; ++visual) {
        const QString sec = QStringLiteral("Kolona%1").arg(visual);
        const QString field = ini.value(sec, QStringLiteral("Polje"));
        int logical = -1;
        // The loop does not stop at a match, so when two columns share a field name the later one
        // is taken.
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
                logical = i;
        if (logical < 0)
            continue;
        // visualIndex is asked afresh each time because earlier moves shift the sections after
        // them. Saved order C, A over model order A, B, C: C moves from 2 to 0 (giving C, A, B),
        // then A is already at target 1 and stays, leaving C, A, B.
        const int from = h->visualIndex(logical);
        if (from != target)
            h->moveSection(from, target);
        ++target;
        bool wOk = false;
        const int w = ini.value(sec, QStringLiteral("Sirina")).toInt(&wOk);
        // A width that is not a number or lies outside 1 to 4999 keeps the column's current size.
        if (wOk && w > 0 && w < 5000)
            h->resizeSection(logical, w);
        // A missing Vidljiva reads as 1, so only an explicit 0 hides the column.
        h->setSectionHidden(logical, ini.value(sec, QStringLiteral("Vidljiva"), QStringLiteral("1")) == QLatin1String("0"));
    }
    const QString sort = withOrder ? ini.value(QStringLiteral("Kolone"), QStringLiteral("Sort")) : QString();
    if (Dataset *ds = model->dataset(); ds && !sort.isEmpty()) {
        // Only the grid's own columns: a hand-edited order naming others is ignored.
        for (const QString &part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Each comma-separated part is cut at its first space, so "Name DESC" checks the field
            // Name.
            const QString name = part.trimmed().section(QLatin1Char(' '), 0, 0);
            // With a closed dataset nothing is checked and the stored sort is passed on as it is.
            if (ds->isActive() && ds->fieldIndex(name) < 0)
                return;
        }
        try {
            // A failing setSort is swallowed so that loading a layout never raises.
            ds->setSort(sort);
        } catch (const std::exception &) {
        }
    }
}
