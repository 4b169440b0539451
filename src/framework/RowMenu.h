#pragma once
#include <QPoint>
#include <functional>

class QAbstractItemView;
class QMenu;

// A grid's context menu, opened as a person opens it: a right click first makes
// the row under the mouse the current one (so the menu's actions and the record
// counter are about that row); the Menu key and Shift+F10, which the application's
// key filter turns into a keyboard context menu, open it under the current row.
// `menu` is asked each time it opens; null leaves the event to the view.
void attachRowMenu(QAbstractItemView *view, std::function<QMenu *()> menu);

// Where a menu opened from the keyboard stands: under the current row, within the
// rows on view (their top left corner when there is no current row). Global.
QPoint rowMenuPosition(const QAbstractItemView *view);
