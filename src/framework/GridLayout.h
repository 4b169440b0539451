#pragma once
#include "DatasetModel.h"

#include <QTableView>

// A grid's column layout in an ini file: order, fields, titles, widths and
// visibility, and with `withOrder` the dataset's order too. A layout that names
// unknown columns or holds no numbers is ignored where it does not fit, so the
// designed layout stays; a folder that cannot be made leaves the layout unsaved.
void saveGridLayout(const QTableView *view, const DatasetModel *model, const QString &path, bool withOrder);
void loadGridLayout(QTableView *view, const DatasetModel *model, const QString &path, bool withOrder);
