/*
 * Gives an item view a context menu built on demand and shown at the mouse or, from the keyboard,
 * at the current cell. One event filter, owned by the view, watches both the view and its
 * viewport. A right click on a row makes that row current, and a right click on a column title
 * moves the current cell to that column. The view then takes focus before the menu pops up.
 */
#include "RowMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

namespace {
class RowMenuFilter : public QObject {
public:
    RowMenuFilter(QAbstractItemView *view, std::function<QMenu *()> menu)
        : QObject(view), m_view(view), m_menu(std::move(menu))
    {
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::ContextMenu)
            return false;
        // The menu is requested anew for each event; a missing callback or a null menu leaves the
        // event to the view.
        QMenu *menu = m_menu ? m_menu() : nullptr;
        if (!menu)
            return false;
        auto *ce = static_cast<QContextMenuEvent *>(e);
        QPoint at;
        if (ce->reason() == QContextMenuEvent::Mouse) {
            // Clicks over the rows arrive on the viewport, while those on the header arrive at the
            // view itself.
            if (o == m_view->viewport()) {
                const QModelIndex i = m_view->indexAt(ce->pos());
                if (i.isValid())
                    m_view->setCurrentIndex(i);
            } else if (auto *h = titlesAt(ce->pos())) {
                // On a column's title: that column becomes the focused one.
                const int column = h->logicalIndexAt(h->viewport()->mapFrom(m_view, ce->pos()));
                const QModelIndex cur = m_view->currentIndex();
                // The column is applied only while a row is current; with no current row the click
                // changes nothing.
                if (column >= 0 && cur.isValid())
                    m_view->setCurrentIndex(cur.siblingAtColumn(column));
            }
            at = ce->globalPos();
        } else {
            at = rowMenuPosition(m_view);
        }
        // The view's window acts on the grid entered last: this one.
        m_view->setFocus(Qt::PopupFocusReason);
        menu->popup(at);
        return true;
    }

private:
    QHeaderView *titlesAt(const QPoint &pos) const
    {
        // Walks up from the child under the point; a vertical header ends the search with null, so
        // a click on the row titles picks no column.
        for (QWidget *w = m_view->childAt(pos); w && w != m_view; w = w->parentWidget())
            if (auto *h = qobject_cast<QHeaderView *>(w))
                return h->orientation() == Qt::Horizontal ? h : nullptr;
        return nullptr;
    }

    QAbstractItemView *m_view;
    std::function<QMenu *()> m_menu;
};
} // namespace

void attachRowMenu(QAbstractItemView *view, std::function<QMenu *()> menu)
{
    // DefaultContextMenu makes Qt send the ContextMenu events that the filter catches.
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    auto *filter = new RowMenuFilter(view, std::move(menu));
    view->installEventFilter(filter);
    // The viewport needs its own install because mouse events over the rows go to it, not to the
    // view.
    view->viewport()->installEventFilter(filter);
}

QPoint rowMenuPosition(const QAbstractItemView *view)
{
    const QWidget *rows = view->viewport();
    const QRect r = view->visualRect(view->currentIndex());
    QPoint p(0, 0);
    // When the current cell is missing or scrolled out of sight, the menu goes to the rows'
    // top-left corner.
    if (r.isValid() && rows->rect().intersects(r))
        p = QPoint(std::clamp(r.left(), 0, std::max(0, rows->width() - 1)), std::clamp(r.bottom(), 0, std::max(0, rows->height() - 1)));
    return rows->mapToGlobal(p);
}
