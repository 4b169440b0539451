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

QList<Dataset *> plainDatasets(TcDataModule &m)
{
    QList<Dataset *> out;
    for (Dataset *d : m.findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<StoredProc *>(d))
            out << d;
    return out;
}

class DataModulesTest : public EngineTest {
protected:
    DataModulesTest() { demo = true; }
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        savedLogin = LoginConnectionString;
        LoginConnectionString = db().connectionString();
        BusinessLineCode = 1;
    }
    void TearDown() override
    {
        dmPodaci = nullptr;
        dmPodaciZajednicke = nullptr;
        common.reset();
        data.reset();
        LoginConnectionString = savedLogin;
        BusinessLineCode = 0;
        EngineTest::TearDown();
    }
    void createBoth()
    {
        data = std::make_unique<TdmPodaci>();
        dmPodaci = data.get();
        data->DataModuleCreate();
        common = std::make_unique<TdmPodaciZajednicke>();
        dmPodaciZajednicke = common.get();
        common->DataModuleCreate();
    }
    std::unique_ptr<TdmPodaci> data;
    std::unique_ptr<TdmPodaciZajednicke> common;
    QString savedLogin;
};

TEST_P(DataModulesTest, BothModulesConnectAndTheSecondIsShared)
{
    createBoth();
    EXPECT_TRUE(data->acConnect.isOpen());
    EXPECT_TRUE(common->acConnect.isOpen());
    EXPECT_EQ(SharedConnection, &common->acConnect);
    EXPECT_EQ(data->acConnect.databaseName(), db().name());
    for (TcDataModule *m : {static_cast<TcDataModule *>(data.get()), static_cast<TcDataModule *>(common.get())})
        for (Dataset *d : m->findChildren<Dataset *>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_EQ(d->connection(), &m->acConnect) << d->objectName().toStdString();

    // The shared routines run through the common module's procedures.
    common->adsRegi->open();
    EXPECT_TRUE(IsRequiredColumn(*common->adsRegi, QStringLiteral("regPTT")));
    EXPECT_FALSE(IsRequiredColumn(*common->adsRegi, QStringLiteral("regName")));
    EXPECT_FALSE(common->spVratiNotNullDefValue->isActive()); // closed again after use
    EXPECT_GT(TariffRate(1, QDate(2026, 6, 1)), 0.0);

    common->DataModuleDestroy();
    EXPECT_FALSE(common->acConnect.isOpen());
    EXPECT_EQ(SharedConnection, nullptr);
    EXPECT_TRUE(data->acConnect.isOpen());
}

TEST_P(DataModulesTest, EveryDatasetOpensInItsIndexOrder)
{
    // Rows added out of key order, so the engine's own order would show it.
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (902, 'Poslednji'), (901, 'Pretposlednji')"));
    conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) "
                               "SELECT MIN(Sifra), '99', 'Kasnije dodat' FROM _Partner"));
    conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba) "
                               "SELECT MIN(Sifra), '0', 'Prvi' FROM _Partner"));
    conn().exec(QStringLiteral("UPDATE _Artikli SET Naziv = Naziv WHERE Sifra = (SELECT MIN(Sifra) FROM _Artikli)"));
    createBoth();

    int withRows = 0;
    for (TcDataModule *m : {static_cast<TcDataModule *>(data.get()), static_cast<TcDataModule *>(common.get())}) {
        for (Dataset *d : plainDatasets(*m)) {
            const std::string name = d->objectName().toStdString();
            ASSERT_NO_THROW(d->open()) << name;
            ASSERT_TRUE(d->isActive()) << name;
            const QString table = d->baseTable();
            ASSERT_FALSE(table.isEmpty()) << name;
            EXPECT_EQ(d->recordCount(), conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt()) << name;
            if (d->recordCount() > 1)
                ++withRows;
            const QStringList keys = d->indexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            ASSERT_FALSE(keys.isEmpty()) << name;

            // The engine orders the same columns; text keys here are digits and capitals,
            // which every collation orders alike.
            RowStore expected;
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

    data->adsRegion1->last();
    EXPECT_EQ(data->adsRegion1->fieldByName(QStringLiteral("Sifra")).asInteger(), 902);
    ASSERT_TRUE(data->adsPartnerKontakti->locate(QStringLiteral("KontaktOsoba"), QStringLiteral("Prvi")));
    EXPECT_EQ(data->adsPartnerKontakti->recNo(), 1);
    EXPECT_EQ(data->adsMeseci->recordCount(), 12);
    EXPECT_EQ(common->adsRegi->recordCount(), 1);
}

TEST_P(DataModulesTest, MissingDatabaseRaisesAndLeavesTheModuleUsable)
{
    createBoth();
    Connection *shared = SharedConnection;
    QTemporaryDir dir;
    ConnectionString missing = ConnectionString::parse(db().connectionString());
    if (GetParam() == TestEngine::SQLite)
        missing.set(QStringLiteral("Data Source"), dir.path());
    missing.set(QStringLiteral("Initial Catalog"), QStringLiteral("vt_nema_baze"));
    LoginConnectionString = missing.toString();
    TdmPodaci other;
    try {
        other.DataModuleCreate();
        FAIL() << "connected to a missing database";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::ConnectionFailed) << e.message().toStdString();
    }
    EXPECT_FALSE(other.acConnect.isOpen());
    EXPECT_EQ(SharedConnection, shared); // the working connection stays the shared one
    EXPECT_THROW(other.adsPartner->open(), DbError);
    EXPECT_FALSE(other.adsPartner->isActive());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Pointed at the right database it comes up like any other.
    LoginConnectionString = db().connectionString();
    other.DataModuleCreate();
    EXPECT_TRUE(other.acConnect.isOpen());
    other.adsPartner->open();
    EXPECT_GT(other.adsPartner->recordCount(), 0);
    EXPECT_EQ(SharedConnection, &other.acConnect);
    other.DataModuleDestroy();
    EXPECT_FALSE(other.adsPartner->isActive());
    EXPECT_EQ(SharedConnection, nullptr);
}

VENDROLIS_BOTH_ENGINES(DataModulesTest);

} // namespace
