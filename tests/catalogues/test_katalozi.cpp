// The catalogue hub opening its catalogues: each visit a new window on fresh data.
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "shell/f_Katalozi.h"

#include <QPushButton>
#include <QTemporaryDir>


namespace {

class Katalozi : public ScreenTest {
protected:
    HangGuard guard;
};

// What cannot depend on the database: captions and keys.
class KataloziKeys : public Katalozi {};

TEST_P(KataloziKeys, ButtonsInTheirOrderWithoutShortcuts)
{
    TfKatalozi hub;
    const QStringList captions{"Artikli", "Grupa1",  "Grupa2",  "Grupa3", "Grupa4",          "Magacini", "Partneri", "Poslovi",
                               "Region1", "Region2", "Region3", "Tarife", "Vrsta dokumenta", "Valute",   "Radnici"};
    // Fifteen buttons in the caption order above; any action whose text matches a caption must
    // have no shortcut, while actions with other texts are not checked.
    ASSERT_EQ(hub.buttons.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(hub.buttons[i]->text(), captions[i]) << i;
        for (QAction *a : hub.actions())
            if (a->text() == captions[i]) {
                EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
            }
    }
    EXPECT_EQ(hub.windowTitle(), QStringLiteral("Katalozi"));
}

TEST_P(Katalozi, ACatalogueOpenedAgainIsANewWindowOnFreshData)
{
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem')"));
    TfKatalozi hub;
    showActive(&hub);
    // Index 8 is the ninth caption, Region1; the ASSERT on its text catches any change to the
    // button order.
    QPushButton *region1 = hub.buttons[8];
    ASSERT_EQ(region1->text(), QStringLiteral("Region1"));

    // F2 belongs to no action here.
    key(Qt::Key_F2);
    // A short wait gives any dialog a chance to open before the check that none did.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QList<int> rowsSeen;
    int windows = 0;
    // Two visits with a row inserted between them: the second window must count one more row, so
    // it reads the data anew instead of reusing the first window.
    for (int visit = 0; visit < 2; ++visit) {
        QPointer<TfRegion1> opened;
        OnModal shown([&](QWidget *w) {
            opened = qobject_cast<TfRegion1 *>(w);
            ASSERT_NE(opened, nullptr);
            ++windows;
            rowsSeen << opened->frmMain->dataset()->recordCount();
            EXPECT_EQ(opened->frmMain->panelText(1), QStringLiteral("Slog: 1 od %1").arg(rowsSeen.last()));
            // Esc closes the modal catalogue, which lets the mouse click below return.
            key(Qt::Key_Escape);
        });
        QTest::mouseClick(region1, Qt::LeftButton);
        EXPECT_TRUE(opened.isNull()) << "the catalogue window is destroyed when it closes";
        // Codes 2 and 3 follow the seeded code 1; only the first insert is counted, by the second
        // visit.
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, 'Novi')"), {{QStringLiteral("s"), visit + 2}});
        activate(&hub);
    }
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(rowsSeen, (QList<int>{1, 2}));
    EXPECT_EQ(messageTexts(), QStringList());
    hub.close();
}

TEST_P(KataloziKeys, EnterOnAFocusedButtonOpensItsCatalogue)
{
    TfKatalozi hub;
    ASSERT_TRUE(showActive(&hub));
    ASSERT_EQ(QApplication::focusWidget(), hub.buttons.first());
    // Down the left column and into the right one, as Tab goes.
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), hub.buttons[8]);
    QString opened;
    {
        OnModal shown([&](QWidget *w) {
            opened = w->objectName();
            key(Qt::Key_Escape);
        });
        // Return on the focused button opens its catalogue, which the callback identifies by
        // object name and closes.
        key(Qt::Key_Return);
    }
    EXPECT_EQ(opened, QStringLiteral("fRegion1"));
    EXPECT_EQ(messageTexts(), QStringList());
    hub.close();
}

VENDROLIS_BOTH_ENGINES(Katalozi);
VENDROLIS_GUI_ONLY(KataloziKeys);

} // namespace
