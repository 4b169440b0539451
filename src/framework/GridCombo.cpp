/*
 * A text box with a drop-down button whose list is a table view over a Dataset, shown as a frame
 * laid over the window's own controls rather than as a separate popup window. Typing narrows the
 * dataset with a Like filter on the list field, and the arrow and page keys move the dataset's
 * current record, which the view's selection follows through selectCurrentInView. Choosing a row
 * (a click, Enter through handleWindowKey, or Tab out with the grid open) copies the key fields
 * into m_key, puts the list field's text in the box, hides the grid and emits rowChosen.
 * locateChosen later drops the filter and moves the dataset back to that key.
 */
#include "GridCombo.h"

#include "Guard.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

TGridCombo::TGridCombo(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtTekst"));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnSpisak"));
    m_button->setArrowType(Qt::DownArrow);
    // The button never takes the focus, so clicking it keeps the focus in the text box and the
    // box's focus-out handling does not fire.
    m_button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(m_edit, 1);
    h->addWidget(m_button);
    // Focus given to the combo goes to the text box.
    setFocusProxy(m_edit);

    // The grid lies over the window's other controls, inside the window, so the
    // keys stay in the text box and no other window is ever activated.
    m_popup = new QFrame(this);
    m_popup->setObjectName(QStringLiteral("pnlSpisak"));
    m_popup->setFrameShape(QFrame::Box);
    m_popup->setAutoFillBackground(true);
    m_popup->hide();
    auto *v = new QVBoxLayout(m_popup);
    v->setContentsMargins(1, 1, 1, 1);
    m_view = new QTableView(m_popup);
    m_view->setObjectName(QStringLiteral("grdSpisak"));
    // The grid never takes the focus either; all its navigation comes from keys filtered off the
    // text box.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    // One measured row height for all rows: the list may hold tens of thousands.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for every row, the font height plus 6: a 14-pixel font gives 20-pixel rows.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_model = new DatasetModel(this);
    m_view->setModel(m_model);
    v->addWidget(m_view);

    m_edit->installEventFilter(this);
    // textEdited fires only for the user's typing, not for setText, so only typing narrows the
    // list.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &t) { guarded(this, [&] { narrow(t); }); });
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (popupVisible()) {
            hidePopup();
        } else {
            // The focus goes to the box first so keys typed while the grid is open reach the
            // filter.
            m_edit->setFocus();
            showPopup();
        }
    });
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        guarded(this, [&] {
            if (!m_ds || !i.isValid())
                return;
            // View rows count from 0 and record numbers from 1: view row 0 is record 1.
            m_ds->setRecNo(i.row() + 1);
            chooseCurrent();
        });
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded(this, [&] {
            if (!m_ds || !m_ds->isActive() || column < 0 || column >= m_model->columns().size())
                return;
            const QString field = m_model->columns()[column].field;
            const QString asc = field + QStringLiteral(" ASC");
            // Clicking the same column again flips the order: a first click gives "Name ASC", a
            // second "Name DESC"; a click on another column starts at ASC.
            m_ds->setSort(m_ds->sort() == asc ? field + QStringLiteral(" DESC") : asc);
            selectCurrentInView();
        });
    });
}

TGridCombo::~TGridCombo() = default;

void TGridCombo::setDataset(Dataset *ds)
{
    m_ds = ds;
    m_model->setDataset(ds);
    // After the dataset resets, the view selection is moved back to the current record.
    if (ds)
        connect(ds, &Dataset::dataReset, this, [this] { selectCurrentInView(); });
}

void TGridCombo::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    // A width of 0 or less keeps the view's default for that column.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            m_view->setColumnWidth(c, columns[c].width);
}

void TGridCombo::setKeyFields(const QString &fields)
{
    // "A;B" gives two key fields; empty parts are dropped, so "A;;B" gives two as well.
    m_keyFields = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void TGridCombo::setListField(const QString &field)
{
    m_listField = field;
}

bool TGridCombo::popupVisible() const
{
    return m_popup->isVisible();
}

void TGridCombo::placePopup()
{
    QWidget *w = window();
    // Re-parented to the window so it can lie over sibling controls outside the combo's own area.
    if (m_popup->parentWidget() != w)
        m_popup->setParent(w);
    // Below the box where there is room, else above it; never wider than the window.
    const QRect area = w->rect().adjusted(2, 2, -2, -2);
    const QPoint top = mapTo(w, QPoint(0, 0));
    // The grid is at least as wide as the box and m_popupWidth, but no wider than the window: 400
    // wanted, a 150-pixel box and a 300-pixel area give 300.
    const int width = std::min(std::max(m_popupWidth, this->width()), area.width());
    const int below = area.bottom() - (top.y() + height());
    const int above = top.y() - area.top();
    const int wanted = m_popupHeight;
    int y = 0, h = 0;
    // Below is taken when the wanted height fits there or there is at least as much room as above;
    // with 300 wanted, 120 below and 400 above it opens above, 300 high.
    if (below >= wanted || below >= above) {
        y = top.y() + height();
        h = std::min(wanted, below);
    } else {
        h = std::min(wanted, above);
        y = top.y() - h;
    }
    // The left edge is kept so the right edge stays inside the area; the max keeps the range valid
    // when the grid is as wide as the area.
    const int x = std::clamp(top.x(), area.left(), std::max(area.left(), area.right() - width));
    // At least 60 pixels high, even where less room is left.
    m_popup->setGeometry(x, y, width, std::max(h, 60));
}

void TGridCombo::showPopup()
{
    if (!m_ds || !m_ds->isActive())
        return;
    placePopup();
    m_popup->show();
    m_popup->raise();
    selectCurrentInView();
}

void TGridCombo::hidePopup()
{
    m_popup->hide();
}

void TGridCombo::narrow(const QString &text)
{
    if (m_settingText || !m_ds || !m_ds->isActive())
        return;
    // Typing drops the chosen key, so locateChosen finds nothing until a row is chosen again.
    m_key.clear();
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_ds->setFiltered(false);
    } else {
        m_ds->setFilterConditions({FilterCondition{m_listField, FilterCondition::Like, t, true}});
        m_ds->setFiltered(true);
    }
    // After every change of filter the first matching record becomes current.
    m_ds->first();
    showPopup();
}

void TGridCombo::selectCurrentInView()
{
    if (!m_ds || !m_ds->isActive() || !m_popup->isVisible())
        return;
    const int row = m_ds->loadedCurrentRow();
    // A negative row means the current record has no row in the view, so nothing is selected.
    if (row < 0) {
        m_view->clearSelection();
        return;
    }
    const QModelIndex i = m_model->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(i);
}

void TGridCombo::move(int rows)
{
    if (!m_ds || !m_ds->isActive() || m_ds->isEmpty())
        return;
    // With the grid hidden, the first move only opens it and leaves the record where it is.
    if (!popupVisible()) {
        showPopup();
        return;
    }
    // Clamped to the records: at record 5, moving -10 lands on 1; with 8 records, +10 from
    // anywhere lands on 8.
    const int to = std::clamp(m_ds->recNo() + rows, 1, m_ds->recordCount());
    m_ds->setRecNo(to);
    selectCurrentInView();
}

void TGridCombo::chooseCurrent()
{
    if (!m_ds || !m_ds->isActive() || m_ds->isEmpty())
        return;
    QVariantList key;
    // Values in the order of m_keyFields, the order locateChosen searches them in.
    for (const QString &f : std::as_const(m_keyFields))
        key << m_ds->fieldByName(f).value();
    m_key = key;
    m_settingText = true;
    m_edit->setText(m_ds->fieldByName(m_listField).asString().trimmed());
    m_settingText = false;
    hidePopup();
    emit rowChosen();
}

bool TGridCombo::locateChosen()
{
    if (!m_ds || !m_ds->isActive() || m_key.isEmpty())
        return false;
    // The filter goes first so the search runs over all rows, not only the narrowed ones.
    if (m_ds->isFiltered())
        m_ds->setFiltered(false);
    return m_ds->locate(m_keyFields.join(QLatin1Char(';')), m_key, LocateOptions{false, false, false});
}

void TGridCombo::setText(const QString &text)
{
    // Text set from outside is no chosen row, so the key is cleared.
    m_key.clear();
    m_settingText = true;
    m_edit->setText(text);
    m_settingText = false;
}

void TGridCombo::clear()
{
    hidePopup();
    setText(QString());
    if (m_ds && m_ds->isActive() && m_ds->isFiltered())
        m_ds->setFiltered(false);
}

bool TGridCombo::handleWindowKey(QKeyEvent *e)
{
    // Only with the grid open and the focus in this box; otherwise the key is left to the window.
    if (!popupVisible() || QApplication::focusWidget() != m_edit)
        return false;
    if (e->key() == Qt::Key_Escape) {
        hidePopup();
        return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The row is taken; where the focus goes next is the window's to say (rowChosen).
        guarded(this, [this] { chooseCurrent(); });
        return true;
    }
    return false;
}

bool TGridCombo::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_edit && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // A page is the rows the viewport shows, less one, and at least 1: 200 pixels of 20-pixel
        // rows give 9.
        const int page = std::max(1, m_view->viewport()->height() / std::max(1, m_view->verticalHeader()->defaultSectionSize()) - 1);
        switch (k->key()) {
        case Qt::Key_Down:
            guarded(this, [this] { move(1); });
            return true;
        case Qt::Key_Up:
            guarded(this, [this] { move(-1); });
            return true;
        case Qt::Key_PageDown:
            guarded(this, [&] { move(page); });
            return true;
        case Qt::Key_PageUp:
            guarded(this, [&] { move(-page); });
            return true;
        default:
            break;
        }
    }
    const auto reason = e->type() == QEvent::FocusOut ? static_cast<QFocusEvent *>(e)->reason() : Qt::OtherFocusReason;
    // Losing the focus to another window or a popup menu leaves the grid as it is; only a move to
    // another control chooses.
    if (o == m_edit && e->type() == QEvent::FocusOut && popupVisible() && reason != Qt::ActiveWindowFocusReason
        && reason != Qt::PopupFocusReason) {
        // Leaving the box with the grid open (Tab) takes the row it stands on.
        guarded(this, [this] {
            // An empty box chooses nothing; the grid just closes.
            if (!m_edit->text().trimmed().isEmpty())
                chooseCurrent();
            hidePopup();
        });
    }
    // The base filter's answer lets the focus-out event go on to the text box.
    return QWidget::eventFilter(o, e);
}
