#pragma once
#include "c_CxGrid.h"

class StoredProc;

// "Spisak faktura": one row per invoice item, in dinars or in a chosen currency,
// between two months; opens the invoice of the focused row.
class TfIzvSpisakFaktura : public TcCxGrid {
    Q_OBJECT
public:
    explicit TfIzvSpisakFaktura(QWidget *parent = nullptr);

    TfrmIzvestajLookUp *frmIzvestajLookUp1; // "Valuta:"
    QPushButton *Button1;                    // "Prikaži u devizama"
    QPushButton *bDinCena;                   // pressed: dinars chosen by the user
    QAction *aDevCena, *aDinCena, *aFakture;

    void FormCreate() override;
    void FormShow() override;
    void loadStep() override;
    void aDevCenaExecute();
    void aDinCenaExecute();
    void aFaktureExecute();

private:
    StoredProc *sp() const;
};

// "Zaglavlja faktura": one row per invoice, the items summed, between two dates
// and two months; opens the invoice of the focused row.
class TfIzvSpisakZaglavljaFaktura : public TcCxGrid {
    Q_OBJECT
public:
    explicit TfIzvSpisakZaglavljaFaktura(QWidget *parent = nullptr);

    QAction *aFakture;

    void FormShow() override;
    void loadStep() override;
    void aFaktureExecute();
};
