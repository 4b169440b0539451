#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"

// Tax tariffs on top, the current tariff's dated rates below.
class TfTarife : public TcData {
    Q_OBJECT
public:
    explicit TfTarife(QWidget *parent = nullptr);
    void FormShow() override;
    TfrmGrid *frmTarifeDatum;
};

class TfTarifeDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfTarifeDijalog(TfrmGrid *owner);
    DbEdit *dbedtNaziv;
};

// A rate: its day in a date edit of its own, copied into the row on saving; one
// rate per tariff and day.
class TfTarifeDatumDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfTarifeDatumDijalog(TfrmGrid *owner);
    void FormShow() override;
    void aSaveExecute() override;
    DbEdit *dbedtProcenat;
    NullableDateEdit *dtpVaziOd;
};
