// The embedded engine on a nearly full disk: its log stays small, a save the
// disk has no room for says so in Serbian and leaves nothing half-saved, and
// saving works again as soon as there is room, on the connections already open.
#include "common/SmallDisk.h"
#include "common/TestDatabase.h"
#include "data/ConnectionString.h"
#include "data/DatabaseSetup.h"
#include "data/DbError.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class NearlyFullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cs = QStringLiteral("Provider=QSQLITE;Initial Catalog=Firma;Data Source=%1").arg(dir.path());
        DatabaseSetup::create(cs, {});
        file = Connection::sqliteFile(ConnectionString::parse(cs));
        disk = std::make_unique<SmallDisk>(dir.path());
        a.open(cs);
        b.open(cs);
    }
    void TearDown() override
    {
        a.close();
        b.close();
        disk.reset();
    }
    // One save of a desktop: `rows` partners from `first` on, in one transaction.
    static void savePartners(Connection &c, int first, int rows)
    {
        Transaction t(c);
        for (int i = first; i < first + rows; ++i)
            c.exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Adresa) VALUES (:s, :n, :a)"),
                   {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Partner %1").arg(i)},
                    {QStringLiteral("a"), QString(40, QLatin1Char('x'))}});
        t.commit();
    }
    qint64 logSize() const { return QFileInfo(file + QStringLiteral("-wal")).size(); }
    int partners() { return b.scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(); }

    QTemporaryDir dir;
    QString cs, file;
    std::unique_ptr<SmallDisk> disk;
    Connection a, b; // two desktops
};

TEST_F(NearlyFullDisk, TheLogStaysSmallWhileDesktopsSave)
{
    qint64 largest = 0;
    for (int save = 0; save < 200; ++save) {
        savePartners(save % 2 ? a : b, save * 40 + 1, 40);
        largest = std::max(largest, logSize());
    }
    EXPECT_EQ(partners(), 200 * 40);
    EXPECT_LE(largest, 2 * 1024 * 1024) << "the log grew to " << largest << " bytes";
}

TEST_F(NearlyFullDisk, ASaveWithoutRoomIsToldInSerbianAndWorksAgainOnceThereIsRoom)
{
    savePartners(a, 1, 10);
    disk->setFree(32 * 1024);
    for (Connection *desktop : {&a, &b}) {
        try {
            savePartners(*desktop, 1000, 1000);
            ADD_FAILURE() << "saved past the disk's room";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::DiskFull);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Na disku nema dovoljno prostora za upis; ništa nije snimljeno.")))
                << e.message().toStdString();
        }
        // Nothing of the refused save is there.
        EXPECT_EQ(partners(), 10);
    }
    // Room again: both desktops save, without opening the database anew.
    disk->setFree(64 * 1024 * 1024);
    savePartners(a, 1000, 1000);
    savePartners(b, 2000, 1000);
    EXPECT_EQ(partners(), 2010);
}

} // namespace
