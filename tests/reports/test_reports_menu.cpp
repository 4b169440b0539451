// The reports menu driven by its keys: each key opens its report once, F1 and F4
// are reports here, the invoice list's button has the focus at every showing.
#include "common/UiHelpers.h"
#include "framework/Screens.h"
#include "reports/f_Izvestaj.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// A report window standing in for one not built here: counts how often it is made.
class FakeReport : public TcMain {
public:
    explicit FakeReport(const QString &name, QWidget *parent) : TcMain(parent)
    {
        setObjectName(name);
        ++made[name];
    }
    static inline QHash<QString, int> made;
};

class ReportsMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"TfUplateGrupPoPart", "TfIzvSpisakZaglavljaFaktura", "TfIzvSpisakFaktura"}) {
            const QString n = QString::fromLatin1(name);
            real.insert(n, Screens::factory(n));
            Screens::add(n, [n](QWidget *parent) -> TcMain * { return new FakeReport(n, parent); });
        }
        FakeReport::made.clear();
        menu = std::make_unique<TfIzvestaji>();
    }
    void TearDown() override
    {
        menu.reset();
        // The real reports again, for the tests that follow in this program.
        for (auto it = real.cbegin(); it != real.cend(); ++it)
            Screens::add(it.key(), it.value());
    }
    void press(Qt::Key key)
    {
        ASSERT_TRUE(showActive(menu.get()));
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
    ScopedAppFolder folder;
    MessageLog log;
    std::unique_ptr<TfIzvestaji> menu;
    QHash<QString, Screens::Factory> real;
};

TEST_F(ReportsMenu, KeysOpenTheirReportsOnceEach)
{
    struct Case {
        Qt::Key key;
        const char *screen;
    } cases[] = {{Qt::Key_F1, "TfUplateGrupPoPart"}, {Qt::Key_F4, "TfIzvSpisakZaglavljaFaktura"}, {Qt::Key_F3, "TfIzvSpisakFaktura"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        const QString name = QString::fromLatin1(c.screen);
        press(c.key);
        TcMain *r = menu->report(name);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->isVisible());
        EXPECT_FALSE(r->isModal());
        // Closed, then asked for again: the same window, made once.
        r->close();
        EXPECT_FALSE(r->isVisible());
        press(c.key);
        EXPECT_EQ(menu->report(name), r);
        EXPECT_TRUE(r->isVisible());
        EXPECT_EQ(FakeReport::made.value(name), 1);
    }
    EXPECT_TRUE(log.isEmpty()); // F1 is not the help here
}

TEST_F(ReportsMenu, TheInvoiceListButtonHasTheFocusAtEveryShowing)
{
    ASSERT_TRUE(showActive(menu.get()));
    EXPECT_EQ(QApplication::focusWidget(), menu->bIzvSpisakFaktura);
    EXPECT_TRUE(menu->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("Izveštaji"));
    menu->buttons.last()->setFocus();
    menu->close();
    ASSERT_TRUE(showActive(menu.get()));
    EXPECT_EQ(QApplication::focusWidget(), menu->bIzvSpisakFaktura);
    // Space on it opens the invoice list.
    QTest::keyClick(menu->bIzvSpisakFaktura, Qt::Key_Space);
    EXPECT_NE(menu->report(QStringLiteral("TfIzvSpisakFaktura")), nullptr);
}

TEST_F(ReportsMenu, ButtonsActionsAndKeysAreThoseOfTheTable)
{
    struct Case {
        QAction *action;
        const char *button, *caption, *hint;
        Qt::Key key;
    } cases[] = {
        {menu->aGrupPoKor, "Uplate grupisane po partnerima [F1]", "Uplate grupisane po partnerima [F1]", "", Qt::Key_F1},
        {menu->aPoDokumentima, "Uplate po stavkama dokumenata [F2]", "Uplate po stavkama dokumenata [F2]", "", Qt::Key_F2},
        {menu->aIzvSpisakFaktura, "Spisak faktura po stavkama [F3]", "Spisak faktura [F3]", "Spisak svih izlaznih dokumenata sa stavkama", Qt::Key_F3},
        {menu->aIzvSpisakZaglavljaFaktura, "Spisak zaglavlja faktura [F4]", "Spisak zaglavlja faktura [F4]", "Spisak zaglavlja svih izlaznih dokumenata", Qt::Key_F4},
        {menu->aIzvGrupPoKorIArt, "Grupisano po korisnicima i artiklima [F5]", "Grupisano po korisnicima i artiklima [F5]", "Artikli koje je povukao korisnik", Qt::Key_F5},
        {menu->aIzvGrupPoKor, "Grupisano po korisnicima [F6]", "Grupisano po korisnicima [F6]", "Zarada po korisniku", Qt::Key_F6},
        {menu->aIzvGrupPoArt, "Grupisano po artiklima po izlaznim količinama [F7]", "Grupisano po artiklima po izlaznim količinama [F7]", "Stanje i izveštaj po ulazu", Qt::Key_F7},
        {menu->aIzvGrupPoArtPoUlKol, "Grupisano po artiklima po ulaznim količinama [F8]", "Grupisano po artiklima po ulaznim količinama [F8]", "Količina ulaza", Qt::Key_F8},
        {menu->aIzvGrupPoArtPoStanju, "Grupisano po artiklima po stanju [F9]", "Grupisano po artiklima po stanju [F9]", "Stanje magacina", Qt::Key_F9},
        {menu->aIzvGrupPoArtPoRokuTrajanja, "Grupisano po artiklima po roku trajanja [F10]", "Grupisano po artiklima po roku trajanja [F10]",
         "Prikaz količine artikala po ulaznoj kalkulaciji, stanju i izlazima vezanih za određenu kalkulaciju", Qt::Key_F10},
    };
    ASSERT_EQ(menu->buttons.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.button);
        EXPECT_EQ(menu->buttons[i]->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
        // An action without a hint of its own shows its caption as the hint.
        EXPECT_EQ(c.action->toolTip(), *c.hint ? QString::fromUtf8(c.hint) : c.action->text());
        EXPECT_EQ(c.action->shortcut(), QKeySequence(c.key));
    }
    EXPECT_TRUE(menu->buttons.last()->toolTip().isEmpty()); // the last button has no hint of its own
    EXPECT_TRUE(menu->aHelp->shortcut().isEmpty());
    EXPECT_TRUE(menu->aFind->shortcut().isEmpty());
    // Two columns of five, read down the left one first.
    ASSERT_TRUE(showActive(menu.get()));
    EXPECT_LT(menu->buttons[0]->geometry().x(), menu->buttons[5]->geometry().x());
    EXPECT_LT(menu->buttons[0]->geometry().y(), menu->buttons[4]->geometry().y());
}

TEST_F(ReportsMenu, AReportNotBuiltYetSaysSoAndTheMenuIsRegistered)
{
    EXPECT_TRUE(Screens::exists(QStringLiteral("TfIzvestaji")));
    // Every report is built now: one is taken away for the time of this test.
    const QString name = QStringLiteral("TfIzvGrupPoArtPoStanju");
    const Screens::Factory built = Screens::factory(name);
    Screens::add(name, [](QWidget *) -> TcMain * { return nullptr; });
    const auto putBack = qScopeGuard([&] { Screens::add(name, built); });
    press(Qt::Key_F9);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.last(), QStringLiteral("Ovaj deo programa još nije ugrađen."));
    EXPECT_EQ(menu->report(QStringLiteral("TfIzvGrupPoArtPoStanju")), nullptr);
    EXPECT_FALSE(QApplication::overrideCursor()); // the wait cursor is gone
}

} // namespace
