#pragma once
#include "Costing.h"
#include "DocumentEdits.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_LookUp.h"

#include <QLabel>
#include <QStatusBar>
#include <optional>

// One item (stock lot) of the receipt selected on the screen, with its purchase
// costing: leaving any amount or percentage recomputes the others (KalkCosting)
// and the derived labels; a lot is never lowered below what invoices took from
// it; a new item takes the next number within its receipt, and entry goes on
// item after item.
class TfKalkulStavkeDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfKalkulStavkeDijalog(TfrmGrid *owner);

    TfrmUslovLookUp *frmArtikal;
    NullableDateEdit *dtpRokTrajanja;
    AmountEdit *dbedtKolicina, *dbedtDevCena, *dbedtFaktCena, *dbedtRabat, *dbedtZavTros, *dbedtMarza, *dbedtProdCena;
    PercentEdit *edtRabatProc, *edtZavTrosProc, *edtMarzaProc;
    QLabel *lValuta, *lKatBroj, *lInvBr, *lPakovanje, *lJedMere, *lNetoCena, *lNetoVrednost, *lNabCena, *lNabVrednost;
    QStatusBar *sbStatus;

    void FormShow() override;
    void aSaveExecute() override;
    void frmArtikalExit();
    void dtpRokTrajanjaExit();
    // What leaving one of the costing edits does.
    void costingExit(KalkCosting::Edit edit);
    // The header's currency and its rate on the invoice date into lValuta; the rate, when there is one.
    std::optional<Decimal> refreshRateLabel();
    // The receipt the items belong to.
    Dataset *header() const;

protected:
    void PrepareRow() override;

private:
    void clearForm();
    // What invoices took from the lot being edited.
    Decimal issuedQuantity() const;
    QVariant m_takenArticle;
    void showArticle();
    KalkCosting costing() const;
    void store(const KalkCosting &c);
    void showLabels(const KalkCosting &c, bool neto, bool nab);
    QList<QPair<QWidget *, KalkCosting::Edit>> m_costingEdits;
};
