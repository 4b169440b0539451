#pragma once
#include "Costing.h"
#include "data/InvoiceRule.h"
#include "framework/DbControls.h"
#include "framework/GridCombo.h"
#include "framework/c_DataDialog.h"

#include <QHash>
#include <QLabel>
#include <functional>

// One invoice item taken from a lot in stock: the lot is chosen from the stock
// list of the business line; price, rebate and second rebate may be entered as
// amounts or percentages and every figure follows. Too little stock is warned
// of, never refused. An existing item is only shown.
class StoredProc;

class TfFaktStavkeDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfFaktStavkeDijalog(TfrmGrid *owner);

    TGridCombo *cbNazivArt;
    QLabel *lNazivArt;
    DbEdit *dbedtKolicina, *dbedtCena, *dbedtRabat, *dbedtRabat2, *dbedtSifArt, *dbedtProcPDV;
    DbEdit *dbedtKalkOznaka, *dbedtKalkBroj, *dbedtKalkRbr;
    NumberEdit *edtCenaProc, *edtRabatProc, *edtRabat2, *edtPDV;
    QLabel *lKolicina, *lRok, *lKatBroj, *lInvBr, *lPakovanje, *lJedMere, *lDatFak, *lDatVal, *lDatKalk, *LSifDev, *lKurs,
        *lDevCena, *lNabCena, *lProdCena, *lVrednost, *lOsnovica, *lUkupno, *lNapomena;
    QAction *aNajKraciRokTrajanja;

    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *event) override;
    void aSaveExecute() override;
    void aNajKraciRokTrajanjaExecute();
    void cbNazivArtExit();
    void dbedtKolicinaExit();
    void edtCenaProcExit();
    void dbedtCenaExit();
    void edtRabatProcExit();
    void dbedtRabatExit();
    void dbedtRabat2Exit();
    void edtRabat2Exit();
    void dbedtProcPDVExit();

    // The purchase price of the chosen lot and the item's quantity when the dialog opened.
    double purchasePrice() const { return m_nabCena; }
    double previousQuantity() const { return m_prethKol; }
    bool lotChosen() const;
    // False, after saying so, when the invoice has no date (and so no VAT rate).
    bool invoiceDated();
    static QString layoutPath();

protected:
    void PrepareRow() override;
    bool postRow(Dataset &ds) override;

private:
    struct Lot {
        bool found = false;
        double stock = 0;
        QVariant tariff;
        QString name;
        QDate expiry;
    };
    Lot showLot(const QVariant &sifArt, const QVariant &rbr, const QVariant &broj, const QVariant &oznaka);
    Lot readLot(StoredProc &p, const QVariant &sifArt, const QVariant &rbr, const QVariant &broj, const QVariant &oznaka);
    void clearForm();
    Dataset *invoice() const;
    double value(const char *field) const;
    Decimal decimal(const char *field) const; // 0 when empty
    void setValue(const char *field, const Decimal &v, DbEdit *shownIn); // stored as money
    InvoiceItem figures() const; // of the row as it stands
    Decimal itemValue() const;   // V = Cena × Kolicina
    Decimal markup() const;      // Cena over the purchase price, in percent
    void rebateFromPercent();
    void vat();
    void base();
    void total();
    void secondRebateAmount();
    void applyBuyerRebate();
    QDate invoiceDate() const; // of the invoice the items belong to; invalid when it has none
    void warnIfExpired(const QDate &expiry);
    QDate m_shownInvoiceDate; // the list marks the lots past their expiry on it
    double m_nabCena = 0;
    double m_prethKol = 0;
    bool m_lotByExpiry = false; // the lot was set by the shortest-expiry key, not chosen in the list
    bool m_posting = false;
    // The lot's stock after this item as the dialog last showed it; none when
    // what it shows is not that figure.
    std::optional<Decimal> m_shownStock;
};
