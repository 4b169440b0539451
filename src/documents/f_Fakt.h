#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_LookUp.h"

#include <QLabel>

// The invoices of the business line with their running totals, and the items of
// the invoice the cursor stands on below them; payments, the whole-invoice
// rebate and printing start here. Opened by a report, it stands on the invoice
// the report handed over.
class TfFakt : public TcData {
    Q_OBJECT
public:
    explicit TfFakt(QWidget *parent = nullptr);

    QLabel *lTipPosla;
    TfrmGrid *frmFaktStav;
    QAction *aUplate, *aRabat2;
    QToolButton *bStampa, *bUplate;

    void FormShow() override;
    void aInsertExecute() override;
    void aUplateExecute();
    void aRabat2Execute();
    void aPrintExecute();

private:
    // Both of the current invoice's keys, or false when the list has no invoice.
    bool currentInvoice(int *oznaka, int *broj) const;
    void positionOnHandedOver();
    void afterInvoiceTool();
};

// One invoice header. The payment term is the whole number of days between the
// two dates, kept in step whichever is changed; a new invoice takes the next
// number of its document type when it is saved.
class TfFaktDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfFaktDijalog(TfrmGrid *owner);

    TfrmLookUp *frmOznaka, *frmPartner, *frmMagacin, *frmRadnik;
    DbEdit *dbedtIntDok, *dbedtKontaktOsoba, *dbedtOdeljenje;
    QToolButton *sbLook;
    QLabel *lGrad;
    NullableDateEdit *dtpDatFakture, *dtpDatValute;
    QLineEdit *edtValuta;
    DbMemo *dbmNapomena;

    void FormShow() override;
    void aSaveExecute() override;
    void frmPartnerExit();
    void sbLookClick();
    void edtValutaExit();
    void dtpDatFaktureExit();
    void dtpDatValuteExit();
    // False when the mark is empty or another invoice has it (said, focus back).
    bool dbedtIntDokExit();

private:
    void setContact(const QString &person, const QString &department);
    void showTown();
};
