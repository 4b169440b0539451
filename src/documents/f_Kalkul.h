#pragma once
#include "framework/c_Data.h"

#include "f_KalkulDijalog.h"
#include "f_KalkulStavkeDijalog.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

// The goods receipts of the business line with the items of the selected one
// below them; the actions work on the grid entered last. Opened from anywhere
// but the document hub, it stands on the receipt handed over in
// ReceiptToOpenBroj and ReceiptToOpenOznaka.
class TfKalkul : public TcData {
    Q_OBJECT
public:
    explicit TfKalkul(QWidget *parent = nullptr);
    ~TfKalkul() override;

    QLabel *lTipPosla;
    TfrmGrid *frmKalkulStavke;
    QToolButton *btnStampa;
    QPointer<TfKalkulDijalog> kalkulDijalog;        // frmMain's DataDialog
    QPointer<TfKalkulStavkeDijalog> stavkeDijalog;  // frmKalkulStavke's

    void FormShow() override;
    void FormClose() override;
    virtual void aPrintExecute();

private:
    void closeArticles();
    QVariantList m_itemsOf; // the receipt whose items were read last
};
