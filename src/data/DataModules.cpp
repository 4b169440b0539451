/*
 * Defines the data modules. Each module holds one Connection, and the datasets and stored
 * procedures it creates are Qt children of the module. The constructors of the two concrete
 * modules only create these objects and configure their SQL, key order, captions and formats;
 * nothing is connected yet. DataModuleCreate then opens the connection from LoginConnectionString,
 * brings the schema up to date, publishes the connection as SharedConnection and binds the
 * module's direct-child datasets to it. DataModuleDestroy undoes that binding, and the destructor
 * runs it. The two globals point at the program-wide instances.
 */
#include "DataModules.h"

#include "DatabaseSetup.h"
#include "DbError.h"
#include "SchemaUpgrade.h"
#include "data/Global.h"

// Both stay null until the program assigns its instances; nothing in this file sets them.
TdmPodaci *dmPodaci = nullptr;
TdmPodaciZajednicke *dmPodaciZajednicke = nullptr;

TcDataModule::TcDataModule(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    acConnect.setObjectName(QStringLiteral("acConnect"));
}

TcDataModule::~TcDataModule()
{
    // A destructor must not throw, so any failure while closing datasets or the connection is
    // swallowed here.
    try {
        DataModuleDestroy();
    } catch (...) {
    }
    // SharedConnection is cleared again because DataModuleDestroy may have thrown before clearing
    // it, which would leave the global pointing at this module's destroyed connection.
    if (SharedConnection == &acConnect)
        SharedConnection = nullptr;
}

Dataset *TcDataModule::dataset(const QString &name, const QString &sql, const QString &indexFields)
{
    // Parenting to the module is what lets DataModuleCreate and DataModuleDestroy find the dataset
    // through findChildren.
    auto *d = new Dataset(name, this);
    d->setCommandText(sql);
    // An empty index string leaves the dataset's own default order untouched.
    if (!indexFields.isEmpty())
        d->setIndexFieldNames(indexFields);
    return d;
}

StoredProc *TcDataModule::proc(const QString &name, const QString &procedure)
{
    // The procedure name is passed through as given, including any ";1" suffix.
    auto *p = new StoredProc(name, this);
    p->setProcedureName(procedure);
    return p;
}

void TcDataModule::DataModuleCreate()
{
    // Closing first lets DataModuleCreate run again on an already open module and reconnect with
    // the current login.
    acConnect.close();
    acConnect.setCommandTimeout(Connection::DefaultCommandTimeout);
    // If open throws, SharedConnection and the datasets' bindings are left as they were, and the
    // exception reaches the caller.
    acConnect.open(LoginConnectionString);
    try {
        // The upgrade runs before addUniqueMarks so that the marks step sees the upgraded tables.
        // A DbError from either step is swallowed.
        SchemaUpgrade::upgrade(acConnect);
        // A database that held a mark twice when it was upgraded gets the index once they differ.
        SchemaUpgrade::addUniqueMarks(acConnect);
    } catch (const DbError &) {
        // A login that may not change tables works on as the database is.
    }
    // This step is outside the try block, so its errors propagate even though the module is
    // already connected.
    DatabaseSetup::addMissingIndexes(acConnect);
    // The shared connection is published before the datasets are bound, so code they trigger while
    // being bound already sees it.
    SharedConnection = &acConnect;
    // Only direct children are rebound; each is closed first so that no open rows remain tied to
    // the previous connection.
    for (Dataset *d : findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly)) {
        d->close();
        d->setConnection(&acConnect);
    }
}

void TcDataModule::DataModuleDestroy()
{
    // Datasets are detached before the connection closes, so none is left holding a closed
    // connection.
    for (Dataset *d : findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly)) {
        d->close();
        d->setConnection(nullptr);
    }
    // Another module's shared connection is left alone; only this module's own connection is
    // withdrawn.
    if (SharedConnection == &acConnect)
        SharedConnection = nullptr;
    acConnect.close();
}

TdmPodaci::TdmPodaci(QObject *parent) : TcDataModule(QStringLiteral("dmPodaci"), parent)
{
    // Most lookup tables are ordered by their Sifra column, and this one string is shared by all
    // of them.
    const QString sifra = QStringLiteral("Sifra");
    adsRegion1 = dataset(QStringLiteral("adsRegion1"), QStringLiteral("select * from _Region1"), sifra);
    adsRegion2 = dataset(QStringLiteral("adsRegion2"), QStringLiteral("select * from _Region2"), sifra);
    adsRegion3 = dataset(QStringLiteral("adsRegion3"), QStringLiteral("select * from _Region3"), sifra);
    adsGrupa1 = dataset(QStringLiteral("adsGrupa1"), QStringLiteral("select * from _Grupa1"), sifra);
    adsGrupa2 = dataset(QStringLiteral("adsGrupa2"), QStringLiteral("select * from _Grupa2"), sifra);
    adsGrupa3 = dataset(QStringLiteral("adsGrupa3"), QStringLiteral("select * from _Grupa3"), sifra);
    adsGrupa4 = dataset(QStringLiteral("adsGrupa4"), QStringLiteral("select * from _Grupa4"), sifra);
    adsMagacini = dataset(QStringLiteral("adsMagacini"), QStringLiteral("select * from _Magacin"), sifra);
    // Document kinds have no Sifra; they are keyed and ordered by Oznaka.
    adsVrDok = dataset(QStringLiteral("adsVrDok"), QStringLiteral("select * from _VrDok"), QStringLiteral("Oznaka"));
    adsPoslovi = dataset(QStringLiteral("adsPoslovi"), QStringLiteral("select * from _Poslovi"), sifra);
    adsRadnici = dataset(QStringLiteral("adsRadnici"), QStringLiteral("select * from _Radnici"), sifra);
    // Outer joins keep partners that have no region, giving NULL region names. The region names
    // are listed before _Partner.*.
    adsPartner = dataset(QStringLiteral("adsPartner"),
                         QStringLiteral("SELECT _Region1.Naziv AS NazRegion1, _Region2.Naziv AS NazRegion2, "
                                        "_Region3.Naziv AS NazRegion3, _Partner.* "
                                        "FROM _Partner LEFT OUTER JOIN _Region3 ON _Partner.Region3 = _Region3.Sifra "
                                        "LEFT OUTER JOIN _Region1 ON _Partner.Region1 = _Region1.Sifra "
                                        "LEFT OUTER JOIN _Region2 ON _Partner.Region2 = _Region2.Sifra"),
                         sifra);
    // Because the query joins several tables, the base table names which one edits are written
    // back to.
    adsPartner->setBaseTable(QStringLiteral("_Partner"));
    // Several index fields are separated by ';', so contacts sort by partner and then by Rbr.
    adsPartnerKontakti = dataset(QStringLiteral("adsPartnerKontakti"), QStringLiteral("select * from _PartnerKontakt"),
                                 QStringLiteral("Partner;Rbr"));
    // Articles with the names of their groups and tariff (outer joins: an article
    // without them is listed too); the catalogue narrows it to the business line.
    adsArtikli = dataset(QStringLiteral("adsArtikli"),
                         QStringLiteral("SELECT _Artikli.*, _Grupa1.Naziv AS NazivGrupe1, _Tarife.Naziv AS NazivTarife, "
                                        "_Grupa2.Naziv AS NazivGrupe2, _Grupa3.Naziv AS NazivGrupe3, _Grupa4.Naziv AS NazivGrupe4 "
                                        "FROM _Artikli LEFT OUTER JOIN _Tarife ON _Tarife.Sifra = _Artikli.Tarifa "
                                        "LEFT OUTER JOIN _Grupa3 ON _Artikli.Grupa3 = _Grupa3.Sifra "
                                        "LEFT OUTER JOIN _Grupa2 ON _Artikli.Grupa2 = _Grupa2.Sifra "
                                        "LEFT OUTER JOIN _Grupa4 ON _Artikli.Grupa4 = _Grupa4.Sifra "
                                        "LEFT OUTER JOIN _Grupa1 ON _Artikli.Grupa1 = _Grupa1.Sifra"),
                         sifra);
    adsArtikli->setBaseTable(QStringLiteral("_Artikli"));
    adsTarife = dataset(QStringLiteral("adsTarife"), QStringLiteral("select * from _Tarife"), sifra);
    adsTarifeDatum = dataset(QStringLiteral("adsTarifeDatum"), QStringLiteral("select * from _TarifeDatum"), sifra);
    // Tax percentages show two decimals with thousands grouping.
    adsTarifeDatum->setFieldFormat(QStringLiteral("Procenat"), QStringLiteral("###,###,##0.00"));
    adsValuta = dataset(QStringLiteral("adsValuta"), QStringLiteral("select * from _Valuta"), QStringLiteral("SifDev"));
    adsValutaDatum = dataset(QStringLiteral("adsValutaDatum"), QStringLiteral("select * from _ValutaDatum"),
                             QStringLiteral("VaziOd;SifDev"));
    // A rate shows the three places it is stored with.
    adsValutaDatum->setFieldFormat(QStringLiteral("Iznos"), QStringLiteral("###,###,##0.000"));
    adsValutaDatum->setFieldFormat(QStringLiteral("NBS"), QStringLiteral("###,###,##0.000"));
    adsMeseci = dataset(QStringLiteral("adsMeseci"), QStringLiteral("select * from _Meseci"), sifra);
    // This is built directly rather than through dataset(), because that helper only makes a plain
    // Dataset. It is still parented to the module, and it gets the same SQL and order settings.
    adsIEImenik = new TextMatchQuery(QStringLiteral("adsIEImenik"), this);
    adsIEImenik->setCommandText(QStringLiteral("select * from _IEImenik"));
    adsIEImenik->setIndexFieldNames(sifra);
    // The import procedures are plain StoredProcs with no base table or order.
    spIEProveraDaliPostoji = proc(QStringLiteral("spIEProveraDaliPostoji"), QStringLiteral("sp_IEProveraDaliPostoji;1"));
    spIEUbaciUBazu = proc(QStringLiteral("spIEUbaciUBazu"), QStringLiteral("sp_IEUbaciUBazu;1"));

    const QString money = QStringLiteral("###,###,##0.00");
    // Each document list is a StoredProc over a named query. It is edited through its base table
    // and sorted by the given key fields.
    auto list = [&](const QString &name, const QString &query, const QString &table, const QString &order) {
        StoredProc *p = proc(name, query);
        p->setBaseTable(table);
        p->setIndexFieldNames(order);
        return p;
    };
    // Captions and formats of the computed columns, as every grid over them shows them.
    auto computed = [&](StoredProc *p, const QList<QPair<QString, QString>> &columns) {
        // Every listed column gets both its caption and the two-decimal money format.
        for (const auto &c : columns) {
            p->setFieldLabel(c.first, c.second);
            p->setFieldFormat(c.first, money);
        }
    };
    // Calculation headers sort by Broj and then Oznaka, whereas invoices (adsFakt) sort by Oznaka
    // and then Broj.
    adsKalkul = list(QStringLiteral("adsKalkul"), QStringLiteral("KalkulLista"), QStringLiteral("_Kalkul"), QStringLiteral("Broj;Oznaka"));
    adsKalkulStavke = list(QStringLiteral("adsKalkulStavke"), QStringLiteral("KalkulStavLista"), QStringLiteral("_KalkulStav"),
                           QStringLiteral("Oznaka;Broj;Rbr"));
    spPosDevCena = proc(QStringLiteral("spPosDevCena"), QStringLiteral("sp_PosDevCena"));
    spIznosValute = proc(QStringLiteral("spIznosValute"), QStringLiteral("sp_Valuta"));
    spKalkProveraIzlKol = proc(QStringLiteral("spKalkProveraIzlKol"), QStringLiteral("sp_KalkProveraIzlKol"));
    // Invoice totals are computed columns, so their captions and formats are set here rather than
    // read from a table.
    adsFakt = list(QStringLiteral("adsFakt"), QStringLiteral("FaktLista"), QStringLiteral("_Fakt"), QStringLiteral("Oznaka;Broj"));
    computed(adsFakt, {{QStringLiteral("SumCena"), QStringLiteral("Prosečna cena")},
                       {QStringLiteral("SumKolicina"), QStringLiteral("Suma količine")},
                       {QStringLiteral("SumVrednost"), QStringLiteral("Suma vrednosti")},
                       {QStringLiteral("SumRabat"), QStringLiteral("Suma rabata")},
                       {QStringLiteral("SumOsnovica"), QStringLiteral("Suma osnovice")},
                       {QStringLiteral("SumUplate"), QStringLiteral("Suma uplata")},
                       {QStringLiteral("SumaHRabatVr"), QStringLiteral("Suma HRabat vr.")},
                       {QStringLiteral("SumMarza"), QStringLiteral("Suma marže")},
                       {QStringLiteral("SumUkupno"), QStringLiteral("Ukupno sa PDV")},
                       {QStringLiteral("SumDug"), QStringLiteral("Dug")}});
    adsFaktStav = list(QStringLiteral("adsFaktStav"), QStringLiteral("FaktStavLista"), QStringLiteral("_FaktStav"),
                       QStringLiteral("Oznaka;Broj;Rbr"));
    computed(adsFaktStav, {{QStringLiteral("Vrednost"), QStringLiteral("Vrednost")},
                           {QStringLiteral("RabatProc"), QStringLiteral("Rabat %")},
                           {QStringLiteral("RabatPoj"), QStringLiteral("Rabat poj.")},
                           {QStringLiteral("HRabatVr"), QStringLiteral("HRabat vr")},
                           {QStringLiteral("HRabatPoj"), QStringLiteral("HRabat poj")},
                           {QStringLiteral("Osnovica"), QStringLiteral("Osnovica")},
                           {QStringLiteral("Porez"), QStringLiteral("PDV")},
                           {QStringLiteral("CenaSaPDV"), QStringLiteral("Cena sa PDV")},
                           {QStringLiteral("UkupnoSaPDV"), QStringLiteral("Ukupno sa PDV")}});
    spNaStanju = proc(QStringLiteral("spNaStanju"), QStringLiteral("sp_NaStanju"));
    spNaStanjuArtikal = proc(QStringLiteral("spNaStanjuArtikal"), QStringLiteral("sp_NaStanjuArtikal"));
    spStanjeSifArtRok = proc(QStringLiteral("spStanjeSifArtRok"), QStringLiteral("sp_StanjeSifArtRok"));
    spKolicina = proc(QStringLiteral("spKolicina"), QStringLiteral("sp_Kolicina"));
    adsFaktUplate = list(QStringLiteral("adsFaktUplate"), QStringLiteral("FaktUplateLista"), QStringLiteral("_FaktUplate"),
                         QStringLiteral("Oznaka;Broj;Rbr"));
    // The payments list has one computed column, the remaining debt.
    computed(adsFaktUplate, {{QStringLiteral("Dug"), QStringLiteral("Preostali dug")}});
    spHRabatUpdate = proc(QStringLiteral("spHRabatUpdate"), QStringLiteral("sp_HRabatUpdate"));
    spStampaFakt = proc(QStringLiteral("spStampaFakt"), QStringLiteral("sp_StampaFakt"));
    spStampaFaktStav = proc(QStringLiteral("spStampaFaktStav"), QStringLiteral("sp_StampaFaktStav"));

    // Reports
    spIzvSpisakFaktura = proc(QStringLiteral("spIzvSpisakFaktura"), QStringLiteral("sp_IzvSpisakFaktura;1"));
    spIzvSpisakZaglavljaFaktura = proc(QStringLiteral("spIzvSpisakZaglavljaFaktura"), QStringLiteral("sp_IzvSpisakZaglavljaFaktura"));
    spIzvGrupPoKor = proc(QStringLiteral("spIzvGrupPoKor"), QStringLiteral("sp_IzvGrupPoKor;1"));
    spIzvGrupPoKorIArt = proc(QStringLiteral("spIzvGrupPoKorIArt"), QStringLiteral("sp_IzvGrupPoKorIArt;1"));
    spIzvGrupPoArt = proc(QStringLiteral("spIzvGrupPoArt"), QStringLiteral("sp_IzvGrupPoArt;1"));
    spIzvGrupPoArtPoUlKol = proc(QStringLiteral("spIzvGrupPoArtPoUlKol"), QStringLiteral("sp_IzvGrupPoArtPoUlKol;1"));
    spIzvGrupPoArtPoStanju = proc(QStringLiteral("spIzvGrupPoArtPoStanju"), QStringLiteral("sp_IzvGrupPoArtPoStanju;1"));
    spIzvGrupPoArtPoRokuTrajanja = proc(QStringLiteral("spIzvGrupPoArtPoRokuTrajanja"), QStringLiteral("sp_IzvGrupPoArtPoRokuTrajanja"));
    spUplate = proc(QStringLiteral("spUplate"), QStringLiteral("sp_Uplate;1"));
    spUplateGrupPoPart = proc(QStringLiteral("spUplateGrupPoPart"), QStringLiteral("sp_UplateGrupPoPart;1"));
    spIzvKarticaArtiklaUlaz = proc(QStringLiteral("spIzvKarticaArtiklaUlaz"), QStringLiteral("sp_IzvKarticaArtiklaUlaz"));
    spIzvKarticaArtiklaIzlaz = proc(QStringLiteral("spIzvKarticaArtiklaIzlaz"), QStringLiteral("sp_IzvKarticaArtiklaIzlaz"));
    spIzvKarticaArtiklaIzlazRok = proc(QStringLiteral("spIzvKarticaArtiklaIzlazRok"), QStringLiteral("sp_IzvKarticaArtiklaIzlazRok;1"));
    // The read-only flag is applied in one pass to all thirteen report procedures created above.
    for (StoredProc *p : {spIzvSpisakFaktura, spIzvSpisakZaglavljaFaktura, spIzvGrupPoKor, spIzvGrupPoKorIArt, spIzvGrupPoArt,
                          spIzvGrupPoArtPoUlKol, spIzvGrupPoArtPoStanju, spIzvGrupPoArtPoRokuTrajanja, spUplate,
                          spUplateGrupPoPart, spIzvKarticaArtiklaUlaz, spIzvKarticaArtiklaIzlaz, spIzvKarticaArtiklaIzlazRok})
        p->setReadOnly(true);
}

TdmPodaciZajednicke::TdmPodaciZajednicke(QObject *parent) : TcDataModule(QStringLiteral("dmPodaciZajednicke"), parent)
{
    // The shared module holds lookup and catalogue procedures and one dataset; its procedures have
    // no base table and no order.
    spNadji = proc(QStringLiteral("spNadji"), QStringLiteral("sp_Nadji;1"));
    spTarife = proc(QStringLiteral("spTarife"), QStringLiteral("sp_Tarife;1"));
    spKolone = proc(QStringLiteral("spKolone"), QStringLiteral("sp_Kolone;1"));
    spVratiMaxGodinu = proc(QStringLiteral("spVratiMaxGodinu"), QStringLiteral("sp_VratiMaxGodinu;1"));
    spVratiKoloneSaDefValue = proc(QStringLiteral("spVratiKoloneSaDefValue"), QStringLiteral("sp_VratiKoloneSaDefValue;1"));
    spVratiNotNullDefValue = proc(QStringLiteral("spVratiNotNullDefValue"), QStringLiteral("sp_VratiNotNullDefValue;1"));
    spPrimarniKljucevi = proc(QStringLiteral("spPrimarniKljucevi"), QStringLiteral("sp_PrimarniKljucevi;1"));
    spVratiKatalogGodine = proc(QStringLiteral("spVratiKatalogGodine"), QStringLiteral("sp_VratiKatalogGodine;1"));
    spConvertLatinToCirillyc = proc(QStringLiteral("spConvertLatinToCirillyc"), QStringLiteral("sp_ConvertLatinToCyrillic;1"));
    // adsRegi is the only dataset in this module, so it is the only child that DataModuleCreate
    // binds to the connection.
    adsRegi = dataset(QStringLiteral("adsRegi"), QStringLiteral("select * from _regi"), QStringLiteral("Sifra"));
}
