#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"

#include <QToolButton>

struct ExchangeRateUpdate;

// Currencies on top, the current currency's dated rates below; today's rates
// can be fetched from the central bank's list.
class TfValuta : public TcData {
    Q_OBJECT
public:
    explicit TfValuta(QWidget *parent = nullptr);
    void FormShow() override;
    void aValutaExecute();
    // How long the download waits for the bank's server (tests shorten it).
    void setWebTimeout(int ms) { m_webTimeoutMs = ms; }

    TfrmGrid *frmValutaDatum;
    QAction *aValuta;
    QToolButton *fcButtonGroup1fcShapeBtn13;

private:
    void rateUpdateEnded(const ExchangeRateUpdate &update);
    int m_webTimeoutMs;
};

class TfValutaDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfValutaDijalog(TfrmGrid *owner);
    DbEdit *dbedtSifDev, *dbedtNaziv;
};

// A rate: its day in a date edit of its own, copied into the row on saving.
class TfValutaDatumDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfValutaDatumDijalog(TfrmGrid *owner);
    void FormShow() override;
    void aSaveExecute() override;
    DbEdit *dbedtIznos, *dbedtJedMere, *dbedtNBS;
    NullableDateEdit *dtpVaziOd;
};
