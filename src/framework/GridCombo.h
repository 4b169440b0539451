#pragma once
#include "GridLayout.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QVariantList>

class Dataset;
class QKeyEvent;

// A drop-down grid: a text box showing one field of the chosen row and, below
// it, a grid over a whole dataset with as many columns as it has. Typing narrows
// the grid to the rows whose list field holds the text; Up and Down move in it,
// Enter, Tab or a click take the row, Esc closes the grid. A row is identified by
// its key fields. The dataset belongs to the caller, who opens it.
class TGridCombo : public QWidget {
    Q_OBJECT
public:
    explicit TGridCombo(QWidget *parent = nullptr);
    ~TGridCombo() override;

    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }
    void setColumns(const QList<GridColumn> &columns);
    void setKeyFields(const QString &fields); // "Broj;Rbr;Oznaka;Sifra"
    void setListField(const QString &field);  // shown when chosen, searched when typed

    QLineEdit *edit() const { return m_edit; }
    QTableView *grid() const { return m_view; }
    DatasetModel *model() const { return m_model; }
    QWidget *popup() const { return m_popup; }
    QString text() const { return m_edit->text(); }

    // The chosen row's key values, empty while no row is chosen.
    QVariantList keyValue() const { return m_key; }
    bool hasChosenRow() const { return !m_key.isEmpty(); }
    // Puts the dataset's cursor on the chosen row; false when it is not listed.
    bool locateChosen();
    // Shows a text that names no row of the list (the row is chosen elsewhere).
    void setText(const QString &text);
    void clear(); // no row, no text, the whole list

    void showPopup();
    void hidePopup();
    bool popupVisible() const;
    // Keys its window sees first: Esc closes an open grid, Enter takes its row
    // (and the focus stays unless rowChosen moves it). True when the key is used up.
    bool handleWindowKey(QKeyEvent *e);

    // Columns and the list's order.
    void saveLayout(const QString &path) const { saveGridLayout(m_view, m_model, path, true); }
    void loadLayout(const QString &path) { loadGridLayout(m_view, m_model, path, true); }

signals:
    void rowChosen();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void narrow(const QString &text);
    void chooseCurrent();
    void selectCurrentInView();
    void move(int rows);
    void placePopup();

    QPointer<Dataset> m_ds;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QTableView *m_view;
    DatasetModel *m_model;
    QStringList m_keyFields;
    QString m_listField;
    QVariantList m_key;
    bool m_settingText = false;
    int m_popupWidth = 900, m_popupHeight = 320;
};
