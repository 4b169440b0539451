// The two data modules created as the program creates them after the login,
// on the demo company of both engines.
#include "common/TestDatabase.h"
#include "data/ConnectionString.h"
#include "data/DataModules.h"
#include "data/DbError.h"
#include "data/Routines.h"
#include "data/Global.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

// Collects the module's direct Dataset children, leaving out any that are also StoredProc.
// Grandchildren are not searched. The index-order test opens each of these without setting
// parameters.
QList<Dataset *> plainDatasets(TcDataModule &m)
{
    QList<Dataset *> out;
    for (Dataset *d : m.findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<StoredProc *>(d))
            out << d;
    return out;
}

// This fixture runs on the demo company. SetUp points the global login string at the test database
// before any module is created. TearDown clears the global module pointers before the modules they
// point to are freed.
class DataModulesTest : public EngineTest {
protected:
    // Set in the constructor, so it is already in place when EngineTest::SetUp runs.
    DataModulesTest() { demo = true; }
    void SetUp() override
    {
        EngineTest::SetUp();
        // A failed or skipped base setup returns here, before any global is changed.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The modules connect with whatever LoginConnectionString holds when DataModuleCreate
        // runs, as the missing-database test shows. The old value is kept so TearDown can restore
        // it.
        savedLogin = LoginConnectionString;
        LoginConnectionString = db().connectionString();
        BusinessLineCode = 1;
    }
    void TearDown() override
    {
        // The global pointers are cleared first, so none of them is left pointing at a module
        // after its unique_ptr frees it. The common module is released before the data module, the
        // reverse of creation order.
        dmPodaci = nullptr;
        dmPodaciZajednicke = nullptr;
        common.reset();
        data.reset();
        LoginConnectionString = savedLogin;
        BusinessLineCode = 0;
        EngineTest::TearDown();
    }
    // Creates the modules in the program's order: TdmPodaci first, then TdmPodaciZajednicke. Each
    // global pointer is set before that module's DataModuleCreate runs.
    void createBoth()
    {
        data = std::make_unique<TdmPodaci>();
        dmPodaci = data.get();
        data->DataModuleCreate();
        common = std::make_unique<TdmPodaciZajednicke>();
        dmPodaciZajednicke = common.get();
        common->DataModuleCreate();
    }
    // The modules are owned here; dmPodaci and dmPodaciZajednicke only borrow them.
    std::unique_ptr<TdmPodaci> data;
    std::unique_ptr<TdmPodaciZajednicke> common;
    QString savedLogin;
};

// Both modules must end up open on the test database, and every direct child dataset must be bound
// to its own module's acConnect. SharedConnection must point at the common module's connection,
// the one created last. Destroying the common module closes that connection and clears
// SharedConnection, while the first module stays connected.
TEST_P(DataModulesTest, BothModulesConnectAndTheSecondIsShared)
{
    createBoth();
    EXPECT_TRUE(data->acConnect.isOpen());
    EXPECT_TRUE(common->acConnect.isOpen());
    EXPECT_EQ(SharedConnection, &common->acConnect);
    EXPECT_EQ(data->acConnect.databaseName(), db().name());
    // Each dataset must use its owning module's acConnect, not SharedConnection, even in the data
    // module.
    for (TcDataModule *m : {static_cast<TcDataModule *>(data.get()), static_cast<TcDataModule *>(common.get())})
        for (Dataset *d : m->findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_EQ(d->connection(), &m->acConnect) << d->objectName().toStdString();

    // The shared routines run through the common module's procedures.
    common->adsRegi->open();
    // In the demo schema, regPTT is expected to be required and regName nullable.
    EXPECT_TRUE(IsRequiredColumn(*common->adsRegi, QStringLiteral("regPTT")));
    EXPECT_FALSE(IsRequiredColumn(*common->adsRegi, QStringLiteral("regName")));
    EXPECT_FALSE(common->spVratiNotNullDefValue->isActive()); // closed again after use
    // The rate for tariff 1 on the given date must be positive.
    EXPECT_GT(TariffRate(1, QDate(2026, 6, 1)), 0.0);

    // SharedConnection goes back to null even though the data module is still alive and open.
    common->DataModuleDestroy();
    EXPECT_FALSE(common->acConnect.isOpen());
    EXPECT_EQ(SharedConnection, nullptr);
    EXPECT_TRUE(data->acConnect.isOpen());
}

// Every plain dataset of both modules is opened. Each must read its whole base table, in the order
// given by its index fields.
TEST_P(DataModulesTest, EveryDatasetOpensInItsIndexOrder)
{
    // Rows added out of key order, so the engine's own order would show it.
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (902, 'Poslednji'), (901, 'Pretposlednji')"));
    // For the same partner, RBr '99' is inserted before '0'. A dataset that kept insertion order
    // would show 'Kasnije dodat' first, but the test expects 'Prvi' at recNo 1.
    conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) "
                               "SELECT MIN(Sifra), '99', 'Kasnije dodat' FROM _Partner"));
    conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) "
                               "SELECT MIN(Sifra), '0', 'Prvi' FROM _Partner"));
    // This update changes no data. On PostgreSQL, though, an update writes a new row version,
    // which can move the row out of key order in an unordered scan.
    conn().exec(QStringLiteral("UPDATE _Artikli SET Naziv = Naziv WHERE Sifra = (SELECT MIN(Sifra) FROM _Artikli)"));
    createBoth();

    // Counts datasets with more than one row, since only those can show a wrong order.
    int withRows = 0;
    for (TcDataModule *m : {static_cast<TcDataModule *>(data.get()), static_cast<TcDataModule *>(common.get())}) {
        for (Dataset *d : plainDatasets(*m)) {
            const std::string name = d->objectName().toStdString();
            ASSERT_NO_THROW(d->open()) << name;
            ASSERT_TRUE(d->isActive()) << name;
            const QString table = d->baseTable();
            ASSERT_FALSE(table.isEmpty()) << name;
            // The dataset must hold every row of its base table, with no filter applied.
            EXPECT_EQ(d->recordCount(), conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt()) << name;
            if (d->recordCount() > 1)
                ++withRows;
            // Index field names are separated by semicolons, and empty parts are dropped. Every
            // plain dataset must have at least one key.
            const QStringList keys = d->indexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            ASSERT_FALSE(keys.isEmpty()) << name;

            // The engine orders the same columns; text keys here are digits and capitals,
            // which every collation orders alike.
            RowStore expected;
            // For keys A;B on table T, the query is SELECT A, B FROM T ORDER BY A, B. The values
            // are then compared row by row as strings.
            conn().exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(keys.join(QStringLiteral(", ")), table), {}, &expected);
            ASSERT_EQ(expected.rowCount(), d->recordCount()) << name;
            int r = 0;
            for (d->first(); !d->eof(); d->next(), ++r)
                for (int k = 0; k < keys.size(); ++k)
                    EXPECT_EQ(d->fieldByName(keys[k]).value().toString().toStdString(), expected.value(r, k).toString().toStdString())
                        << name << " row " << r << " " << keys[k].toStdString();
        }
    }
    EXPECT_GE(withRows, 15); // the demo company fills nearly every catalogue

    // Region 902 was inserted before 901, yet it must come last, so the order follows the key
    // rather than insertion.
    data->adsRegion1->last();
    EXPECT_EQ(data->adsRegion1->fieldByName(QStringLiteral("Sifra")).asInteger(), 902);
    ASSERT_TRUE(data->adsPartnerKontakti->locate(QStringLiteral("KontaktOsoba"), QStringLiteral("Prvi")));
    EXPECT_EQ(data->adsPartnerKontakti->recNo(), 1);
    // Twelve month rows and a single row in adsRegi are expected.
    EXPECT_EQ(data->adsMeseci->recordCount(), 12);
    EXPECT_EQ(common->adsRegi->recordCount(), 1);
}

// A module pointed at a missing database throws ConnectionFailed and leaves SharedConnection on
// the working module. Its datasets refuse to open. The same object can later be created against
// the right database.
TEST_P(DataModulesTest, MissingDatabaseRaisesAndLeavesTheModuleUsable)
{
    createBoth();
    Connection *shared = SharedConnection;
    QTemporaryDir dir;
    ConnectionString missing = ConnectionString::parse(db().connectionString());
    // For SQLite the data source is moved into an empty temporary directory. The final check that
    // the directory is still empty shows the failed connect created no database file there.
    if (GetParam() == TestEngine::SQLite)
        missing.set(QStringLiteral("Data Source"), dir.path());
    missing.set(QStringLiteral("Initial Catalog"), QStringLiteral("vt_nema_baze"));
    LoginConnectionString = missing.toString();
    TdmPodaci other;
    try {
        other.DataModuleCreate();
        // FAIL returns from the test, so reaching the catch is the only passing path.
        FAIL() << "connected to a missing database";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConnectionFailed) << e.message().toStdString();
    }
    EXPECT_FALSE(other.acConnect.isOpen());
    EXPECT_EQ(SharedConnection, shared); // the working connection stays the shared one
    // The datasets of an unconnected module throw rather than open.
    EXPECT_THROW(other.adsPartner->open(), DbError);
    EXPECT_FALSE(other.adsPartner->isActive());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Pointed at the right database it comes up like any other.
    LoginConnectionString = db().connectionString();
    // DataModuleCreate is called a second time on the same object and must now succeed.
    other.DataModuleCreate();
    EXPECT_TRUE(other.acConnect.isOpen());
    other.adsPartner->open();
    EXPECT_GT(other.adsPartner->recordCount(), 0);
    // The successful create takes SharedConnection over from the common module. Destroying this
    // module then sets it to null, not back to the common module's connection.
    EXPECT_EQ(SharedConnection, &other.acConnect);
    other.DataModuleDestroy();
    EXPECT_FALSE(other.adsPartner->isActive());
    EXPECT_EQ(SharedConnection, nullptr);
}

TEST_P(DataModulesTest, DocumentListsFollowTheirHeaderAndSaveThroughTheirTables)
{
    createBoth();
    StoredProc *fakt = data->adsFakt, *stavke = data->adsFaktStav, *uplate = data->adsFaktUplate;
    fakt->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
    fakt->open();
    ASSERT_EQ(fakt->recordCount(), conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Fakt WHERE TipPosla = 1")).toInt());
    ASSERT_GT(fakt->recordCount(), 1);
    // The procedure's SumMarza column carries a display label with a diacritic.
    EXPECT_EQ(fakt->fieldByName(QStringLiteral("SumMarza")).displayLabel(), QStringLiteral("Suma marže"));
    EXPECT_EQ(stavke->baseTable(), QStringLiteral("_FaktStav"));

    // The items and payments follow the invoice without parameters of their own.
    const QList<FieldLink> byInvoice{{QStringLiteral("Oznaka"), QStringLiteral("Oznaka")}, {QStringLiteral("Broj"), QStringLiteral("Broj")}};
    // The details have no parameters of their own. Each reads only the rows whose Oznaka and Broj
    // equal the master's current row, and follows the master when it moves, as the count after
    // fakt->last() shows.
    stavke->setMaster(fakt, byInvoice);
    uplate->setMaster(fakt, byInvoice);
    stavke->open();
    uplate->open();
    fakt->last();
    // Bound as the named parameters :o and :b in the checking queries and in GetNextKey.
    const QVariantMap key{{QStringLiteral("o"), fakt->fieldValue(QStringLiteral("Oznaka"))}, {QStringLiteral("b"), fakt->fieldValue(QStringLiteral("Broj"))}};
    EXPECT_EQ(stavke->recordCount(), conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = :o AND Broj = :b"), key).toInt());
    const Decimal paid = fakt->fieldByName(QStringLiteral("SumUplate")).asDecimal();
    const Decimal quantity = fakt->fieldByName(QStringLiteral("SumKolicina")).asDecimal();

    // Saved through the lists' base tables, then the invoice's totals read again by its key.
    fakt->edit();
    // The apostrophe must survive the write, which is checked later with a direct query on _Fakt.
    fakt->fieldByName(QStringLiteral("IntDok")).setValue(QStringLiteral("O'Brien-1"));
    fakt->post();
    uplate->append();
    uplate->fieldByName(QStringLiteral("Rbr")).setValue(GetNextKey(QStringLiteral("_FaktUplate"), QStringLiteral("Rbr"),
                                                                    SqlCondition(QStringLiteral("Oznaka = :o AND Broj = :b"), key)));
    // The text uses a decimal comma. The later check expects exactly Decimal(1234, 2), that is
    // 12.34, to be added to SumUplate.
    uplate->fieldByName(QStringLiteral("Iznos")).setValue(QStringLiteral("12,34"));
    uplate->fieldByName(QStringLiteral("DatUpl")).setValue(QDate(2026, 5, 4));
    uplate->post();
    ASSERT_FALSE(stavke->isEmpty());
    // The new item copies the article and lot columns from an item already stored for this
    // invoice.
    const QVariant lot0 = stavke->fieldValue(QStringLiteral("KalkOznaka")), lot1 = stavke->fieldValue(QStringLiteral("KalkBroj")),
                   lot2 = stavke->fieldValue(QStringLiteral("KalkRbr")), article = stavke->fieldValue(QStringLiteral("SifArt"));
    stavke->append();
    stavke->fieldByName(QStringLiteral("Rbr")).setValue(GetNextKey(QStringLiteral("_FaktStav"), QStringLiteral("Rbr"),
                                                                    SqlCondition(QStringLiteral("Oznaka = :o AND Broj = :b"), key)));
    stavke->fieldByName(QStringLiteral("SifArt")).setValue(article);
    // "1,5" must be read as 1.5, which adds Decimal(150, 2) to SumKolicina.
    stavke->fieldByName(QStringLiteral("Kolicina")).setValue(QStringLiteral("1,5"));
    stavke->fieldByName(QStringLiteral("Cena")).setValue(10);
    stavke->fieldByName(QStringLiteral("KalkOznaka")).setValue(lot0);
    stavke->fieldByName(QStringLiteral("KalkBroj")).setValue(lot1);
    stavke->fieldByName(QStringLiteral("KalkRbr")).setValue(lot2);
    stavke->post();
    // Reads the header row again by its key. Updated is expected because its totals changed, for
    // example SumUplate grows by 12.34.
    EXPECT_EQ(fakt->refreshCurrent(), RowRefresh::Updated);
    EXPECT_EQ(fakt->fieldByName(QStringLiteral("IntDok")).asString(), QStringLiteral("O'Brien-1"));
    EXPECT_EQ(fakt->fieldByName(QStringLiteral("SumUplate")).asDecimal(), paid + Decimal(1234, 2));
    EXPECT_EQ(fakt->fieldByName(QStringLiteral("SumKolicina")).asDecimal(), quantity + Decimal(150, 2));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT IntDok FROM _Fakt WHERE Oznaka = :o AND Broj = :b"), key).toString(),
              QStringLiteral("O'Brien-1"));

    // Receipts and their lots the same way.
    StoredProc *kalkul = data->adsKalkul, *lots = data->adsKalkulStavke;
    kalkul->setParameter(QStringLiteral("@TipPosla"), BusinessLineCode);
    kalkul->open();
    ASSERT_GT(kalkul->recordCount(), 0);
    // Receipt lots are tied to their receipt by the same Oznaka and Broj pair.
    lots->setMaster(kalkul, byInvoice);
    lots->open();
    kalkul->first();
    EXPECT_EQ(lots->recordCount(), conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _KalkulStav WHERE Oznaka = :o AND Broj = :b"),
                                                 {{QStringLiteral("o"), kalkul->fieldValue(QStringLiteral("Oznaka"))},
                                                  {QStringLiteral("b"), kalkul->fieldValue(QStringLiteral("Broj"))}})
                                         .toInt());
}

TEST_P(DataModulesTest, ADatabaseWithoutTheSchemasIndexesGetsThemWhenTheModulesConnect)
{
    // SQLite keeps the index name as written. PostgreSQL folds unquoted names to lowercase, so
    // there it is looked up as ix_faktstav_lot.
    auto hasLotIndex = [&] {
        return conn()
                   .scalar(GetParam() == TestEngine::SQLite
                               ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_FaktStav_Lot'")
                               : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_faktstav_lot'"))
                   .toInt()
               == 1;
    };
    ASSERT_TRUE(hasLotIndex());
    conn().exec(QStringLiteral("DROP INDEX ix_FaktStav_Lot"));
    ASSERT_FALSE(hasLotIndex());
    // Creating the modules against the database must recreate the dropped index.
    createBoth();
    EXPECT_TRUE(hasLotIndex());
}

VENDROLIS_BOTH_ENGINES(DataModulesTest);

} // namespace
