#pragma once
#include "c_CxGrid.h"

class StoredProc;

// The payment reports: what was invoiced, paid and is owed as at a due date
// ("Na datum valute:", reloading at every change and on leaving; empty: all).
class TcUplate : public TcCxGrid {
    Q_OBJECT
public:
    TcUplate(QWidget *parent, StoredProc *sp);
    ReportDateEdit *dtpDatum;
    void FormShow() override;
    void loadStep() override;

protected:
    // The three amounts' footer sums in "###,###,##0.00".
    void setColumnsWithAmounts(QList<ReportColumn> columns);
    StoredProc *m_sp;
};

class TfUplateGrupPoPart : public TcUplate {
    Q_OBJECT
public:
    explicit TfUplateGrupPoPart(QWidget *parent = nullptr);
};

class TfUplatePoStavkamaDok : public TcUplate {
    Q_OBJECT
public:
    explicit TfUplatePoStavkamaDok(QWidget *parent = nullptr);
    QAction *aFaktura;
    QMenu *pmFakt;
    void aFakturaExecute();
};
