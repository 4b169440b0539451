// A simple code list used as a person would: insert with continuous entry, edit, delete.
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QTest>

namespace {
class CatalogueSmoke : public ScreenTest {};

// aInsert opens the dialog modally, so OnModal does the typing while it is shown. With continuous
// entry checked, each save leaves the dialog open on a fresh row, and three saves into an empty
// table are expected to give the codes 1, 2 and 3.
TEST_P(CatalogueSmoke, ContinuousEntryGivesCodesOneTwoThree)
{
    TfRegion1 form;
    form.show();
    QApplication::processEvents();
    Dataset *ds = dmPodaci->adsRegion1;
    ASSERT_TRUE(ds->isActive());
    EXPECT_EQ(ds->recordCount(), 0);
    QStringList names{QStringLiteral("Sremski"), QStringLiteral("Južnobački"), QStringLiteral("O'Neil")};
    OnModal dialog([&](QWidget *w) {
        auto *dlg = qobject_cast<TfRegion1Dijalog *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Unos podataka"));
        EXPECT_TRUE(dlg->cbKont->isChecked());
        for (const QString &n : names) {
            EXPECT_TRUE(dlg->dbedtNaziv->hasFocus());
            // setText neither sets the modified flag nor emits textEdited, which Qt emits only for
            // a user's edit. The next two lines supply both, as typing would.
            dlg->dbedtNaziv->setText(n);
            dlg->dbedtNaziv->setModified(true);
            emit dlg->dbedtNaziv->textEdited(n);
            dlg->aSave->trigger();
        }
        // Cancel ends the continuous entry, so the modal dialog closes and the trigger below
        // returns.
        dlg->aCancel->trigger();
    });
    form.aInsert->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    ASSERT_EQ(ds->recordCount(), 3);
    // The third name holds an apostrophe; reading it back unchanged shows the quote reached the
    // table as typed.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 3")).toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT MAX(Sifra) FROM _Region1")).toInt(), 3);
    form.close();
}

VENDROLIS_BOTH_ENGINES(CatalogueSmoke);
} // namespace
