#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_LookUp.h"

#include <QLabel>

// The articles of the business line chosen at login, with their groups and tariff.
class TfArtikli : public TcData {
    Q_OBJECT
public:
    explicit TfArtikli(QWidget *parent = nullptr);
    void FormShow() override;
    void FormClose() override;
};

class TfArtikliDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfArtikliDijalog(TfrmGrid *owner);
    void FormShow() override;
    void aSaveExecute() override;
    DbEdit *dbedtNaziv, *dbedtKatBroj, *dbedtPakovanje, *dbedtJedMere, *dbedtAnaliza, *dbedtInvBroj;
    TfrmLookUp *frmGrupa1, *frmGrupa2, *frmGrupa3, *frmGrupa4, *frmTarife;
    QLabel *lPoslovanje;
};

// The code of the login's business line, looked up by its name; null when
// _Poslovi has no line of that name.
QVariant BusinessLineCodeByName();
