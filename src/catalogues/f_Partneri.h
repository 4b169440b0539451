#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"
#include "framework/frm_LookUp.h"

#include <QLabel>

class Dataset;

// Partners on top, the current partner's contacts below.
class TfPartneri : public TcData {
    Q_OBJECT
public:
    explicit TfPartneri(QWidget *parent = nullptr);
    void FormShow() override;
    // In the partner grid the partner goes, with its own message when it is still in use.
    void aDeleteExecute() override;

    TfrmGrid *frmPartneriKontakti;
    QWidget *PanelPartneriKontakti;
};

class TfPartneriDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfPartneriDijalog(TfrmGrid *owner);
    DbEdit *dbedtSifra, *dbedtNaziv, *dbedtMesto, *dbedtAdresa, *dbedtPib, *dbedtRabat;
    TfrmLookUp *frmRegion1, *frmRegion2, *frmRegion3;
};

// A contact of the partner its dataset stands under (the partner screen's current
// row, or the partner the chooser was opened for).
class TfPartneriKontaktDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfPartneriKontaktDijalog(TfrmGrid *owner);
    void FormShow() override;
    DbEdit *dbedtKontaktOsoba, *dbedtOdeljenje, *dbedtTelefon1, *dbedtTelefon2;
    QLabel *lPartner;

private:
    QVariant partnerCode() const;
};

// The chooser of one contact of a partner for the document headers: it lists that
// partner's contacts and hands back the one it is left on in ChosenContactPerson
// and ChosenDepartment (both empty when the partner has none).
class TfPartneriKontakt : public TcData {
    Q_OBJECT
public:
    explicit TfPartneriKontakt(QWidget *parent = nullptr);
    void FormShow() override;
    void FormClose() override;

    // Narrows the contacts to the partner, shows the chooser modally and fills the
    // hand-over values; the contacts are left closed, narrowed as they were before.
    static void choose(const QVariant &partner, QWidget *parent = nullptr);
};
