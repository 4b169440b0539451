#pragma once
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"

#include <QComboBox>
#include <QRadioButton>

class Dataset;

// The plain code lists: a code and a name, one table each.
class TfSifarnik : public TcData {
    Q_OBJECT
public:
    TfSifarnik(QWidget *parent, const QString &objectName, const QString &caption, Dataset *ds);
    void FormShow() override;

protected:
    Dataset *m_ds;
};

// Their dialog: the name, and a code generated on saving a new row.
class TfSifarnikDijalog : public TcDataDialog {
    Q_OBJECT
public:
    TfSifarnikDijalog(TfrmGrid *owner, const QString &objectName, const QString &table);
    DbEdit *dbedtNaziv;

protected:
    QString m_table;
};

#define VENDROLIS_SIFARNIK(Name, Dialog)                                                                   \
    class Name : public TfSifarnik {                                                                       \
        Q_OBJECT                                                                                           \
    public:                                                                                                \
        explicit Name(QWidget *parent = nullptr);                                                          \
    };                                                                                                     \
    class Dialog : public TfSifarnikDijalog {                                                              \
        Q_OBJECT                                                                                           \
    public:                                                                                                \
        explicit Dialog(TfrmGrid *owner);                                                                  \
    };

VENDROLIS_SIFARNIK(TfRegion1, TfRegion1Dijalog)
VENDROLIS_SIFARNIK(TfRegion2, TfRegion2Dijalog)
VENDROLIS_SIFARNIK(TfRegion3, TfRegion3Dijalog)
VENDROLIS_SIFARNIK(TfGrupa1, TfGrupa1Dijalog)
VENDROLIS_SIFARNIK(TfGrupa2, TfGrupa2Dijalog)
VENDROLIS_SIFARNIK(TfGrupa3, TfGrupa3Dijalog)
VENDROLIS_SIFARNIK(TfGrupa4, TfGrupa4Dijalog)
VENDROLIS_SIFARNIK(TfMagacini, TfMagaciniDijalog)
VENDROLIS_SIFARNIK(TfPoslovi, TfPosloviDijalog)

// Workers: the code may be typed; left empty it is generated.
class TfRadnici : public TfSifarnik {
    Q_OBJECT
public:
    explicit TfRadnici(QWidget *parent = nullptr);
};

class TfRadniciDijalog : public TfSifarnikDijalog {
    Q_OBJECT
public:
    explicit TfRadniciDijalog(TfrmGrid *owner);
    DbEdit *dbedtSifra;
};

// Document types: typed code, input or output, counted in financial reports or not.
class TfVrDok : public TfSifarnik {
    Q_OBJECT
public:
    explicit TfVrDok(QWidget *parent = nullptr);
};

class TfVrDokDijalog : public TcDataDialog {
    Q_OBJECT
public:
    explicit TfVrDokDijalog(TfrmGrid *owner);
    void aSaveExecute() override;
    void dbedtTipDokumentaExit();
    DbEdit *dbedtOznaka, *dbedtNaziv, *dbedtTipDokumenta;
    QRadioButton *rbUlaz, *rbIzlaz;
    QComboBox *cbxTipDokumenta;

protected:
    // Each new type starts as the first: counted in reports, no direction chosen.
    void PrepareRow() override;
};
