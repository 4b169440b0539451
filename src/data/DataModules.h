#pragma once
#include "Connection.h"
#include "Dataset.h"
#include "Procedures.h"
#include "TextMatchQuery.h"

#include <QObject>

// A data module owns one connection and the datasets bound to it. Created once
// after the login; the screens open, filter and close its datasets.
class TcDataModule : public QObject {
    Q_OBJECT
public:
    explicit TcDataModule(const QString &name, QObject *parent = nullptr);
    ~TcDataModule() override;

    // Connects with LoginConnectionString, becomes the SharedConnection and binds
    // every dataset. A failure leaves the module in place, unconnected, and raises.
    void DataModuleCreate();
    void DataModuleDestroy();

    Connection acConnect;

protected:
    Dataset *dataset(const QString &name, const QString &sql, const QString &indexFields = QString());
    StoredProc *proc(const QString &name, const QString &procedure);
};

class TdmPodaci : public TcDataModule {
    Q_OBJECT
public:
    explicit TdmPodaci(QObject *parent = nullptr);

    Dataset *adsRegion1, *adsRegion2, *adsRegion3;
    Dataset *adsGrupa1, *adsGrupa2, *adsGrupa3, *adsGrupa4;
    Dataset *adsMagacini, *adsVrDok, *adsPoslovi, *adsRadnici;
    Dataset *adsPartner, *adsPartnerKontakti;
    Dataset *adsArtikli;
    Dataset *adsTarife, *adsTarifeDatum;
    Dataset *adsValuta, *adsValutaDatum;
    Dataset *adsMeseci;
    TextMatchQuery *adsIEImenik; // narrowed by the typed texts as it is read
    StoredProc *spIEProveraDaliPostoji, *spIEUbaciUBazu;

    // Documents: the lists over their named queries (DocumentProcedures.h), edited
    // through their base tables, and the stock, price and print procedures.
    StoredProc *adsKalkul, *adsKalkulStavke, *spPosDevCena, *spIznosValute, *spKalkProveraIzlKol;
    StoredProc *adsFakt, *adsFaktStav, *spNaStanju, *spNaStanjuArtikal, *spStanjeSifArtRok, *spKolicina;
    StoredProc *adsFaktUplate, *spHRabatUpdate;
    StoredProc *spStampaFakt, *spStampaFaktStav;

    // Reports (ReportQueries.h); each returns to a row by its procedure's row key.
    StoredProc *spIzvSpisakFaktura, *spIzvSpisakZaglavljaFaktura;
    StoredProc *spIzvGrupPoKor, *spIzvGrupPoKorIArt, *spIzvGrupPoArt, *spIzvGrupPoArtPoUlKol,
        *spIzvGrupPoArtPoStanju, *spIzvGrupPoArtPoRokuTrajanja;
    StoredProc *spUplate, *spUplateGrupPoPart;
    StoredProc *spIzvKarticaArtiklaUlaz, *spIzvKarticaArtiklaIzlaz, *spIzvKarticaArtiklaIzlazRok;
};

class TdmPodaciZajednicke : public TcDataModule {
    Q_OBJECT
public:
    explicit TdmPodaciZajednicke(QObject *parent = nullptr);

    StoredProc *spNadji, *spTarife, *spKolone, *spVratiMaxGodinu, *spVratiKoloneSaDefValue,
        *spVratiNotNullDefValue, *spPrimarniKljucevi, *spVratiKatalogGodine, *spConvertLatinToCirillyc;
    Dataset *adsRegi;
};

// The program-wide instances; set before their creation handlers run.
extern TdmPodaci *dmPodaci;
extern TdmPodaciZajednicke *dmPodaciZajednicke;
