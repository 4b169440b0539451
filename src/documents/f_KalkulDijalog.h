#pragma once
#include "framework/DbControls.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_LookUp.h"

#include <QLabel>
#include <QToolButton>

// The header of a goods receipt: document type, internal mark, supplier with
// contact and town, currency with the rate of the invoice date, three dates,
// warehouse and note. The dates are copied in when it opens and out when it
// saves; a new receipt takes the next number of its document type.
class TfKalkulDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfKalkulDijalog(TfrmGrid *owner);

    TfrmLookUp *frmOznaka, *frmPartneri, *frmValuta, *frmMagacin;
    DbEdit *dbedtIntDok, *dbedtKontaktOsoba, *dbedtOdeljenje;
    QToolButton *sbLook;
    QLabel *lGrad, *lIznos;
    NullableDateEdit *dtpDatFakture, *dtpDatKalkul, *dtpDatValute;
    DbMemo *dbmNapomena;

    void FormShow() override;
    void aSaveExecute() override;
    void frmPartneriExit();
    void sbLookClick();
    void dbedtIntDokExit();
    // The rate of the currency on the invoice date into lIznos; kept when either is missing or there is none.
    void refreshRate();

private:
    void showTown(const QString &partner);
    void setContact(const QString &person, const QString &department);
};
