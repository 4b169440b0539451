// The article catalogue narrowed to the login's business line: other lines'
// articles hidden, new ones stored with the line and the next global code,
// articles without groups or tariff listed, unknown group codes refused.
#include "catalogues/f_Artikli.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "framework/Screens.h"

namespace {

class Artikli : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // If the base setup failed or skipped the test, the seeding is not attempted, so no insert
        // runs for a test that will not go on.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The doubled quote is the SQL escape, so the stored name carries an apostrophe and the
        // tests look the line up by a name with a quote in it.
        conn().exec(QStringLiteral("INSERT INTO _Poslovi (Sifra, Naziv) VALUES (2, 'Maloprodaja ''Centar''')"));
        conn().exec(QStringLiteral("INSERT INTO _Grupa1 (Sifra, Naziv) VALUES (1, 'Pića')"));
        conn().exec(QStringLiteral("INSERT INTO _Grupa3 (Sifra, Naziv) VALUES (4, 'Uvoz')"));
        conn().exec(QStringLiteral("INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Opšta')"));
        // Line 1 has articles 1 and 3; line 2 has 2 and 7 (the largest code of all).
        conn().exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv, Posao, Grupa1, Grupa3, Tarifa) VALUES "
                                   "(1, 'Sok', 1, 1, 4, 1), (2, 'Hleb', 2, NULL, NULL, NULL), "
                                   "(3, 'Bez grupa', 1, NULL, NULL, NULL), (7, 'Mleko', 2, 1, NULL, 1)"));
    }
    void TearDown() override
    {
        // The screen is destroyed before the base teardown runs, so it never outlives what the
        // base fixture set up for it.
        form.reset();
        ScreenTest::TearDown();
    }
    // Sets the global line name first, then replaces any earlier form with a new screen built from
    // its registered name and shown active; the cast relies on that name creating a TfArtikli.
    TfArtikli *open(const QString &line)
    {
        BusinessLineName = line;
        form.reset(static_cast<TfArtikli *>(Screens::create(QStringLiteral("TfArtikli"))));
        // EXPECT rather than ASSERT: a screen that fails to become active is recorded, yet the
        // caller still gets the form to check.
        EXPECT_TRUE(showActive(form.get()));
        return form.get();
    }
    Dataset *ds() const { return form->frmMain->dataset(); }
    std::unique_ptr<TfArtikli> form;
    HangGuard guard{30000};
};

TEST_P(Artikli, EachLineSeesItsOwnArticlesWithTheNamesOfGroupsAndTariff)
{
    const struct {
        const char *line;
        QStringList codes;
    } lines[] = {
        {"Veleprodaja", {QStringLiteral("1"), QStringLiteral("3")}},
        {"Maloprodaja 'Centar'", {QStringLiteral("2"), QStringLiteral("7")}},
        {"Nepostojeća", {}},
    };
    // The name that matches no line expects an empty list, so an unknown login sees no articles
    // rather than all of them.
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        open(QString::fromUtf8(l.line));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Katalog artikala"));
        EXPECT_EQ(columnValues(ds(), QStringLiteral("Sifra")), l.codes);
        form->close();
    }
    // Article 1 points at group 1, group 3 code 4 and tariff 1, all seeded above, so each joined
    // name can be checked against a known row.
    open(QStringLiteral("Veleprodaja"));
    ASSERT_TRUE(ds()->locate(QStringLiteral("Sifra"), 1));
    EXPECT_EQ(current(ds(), QStringLiteral("NazivGrupe1")), QStringLiteral("Pića"));
    EXPECT_EQ(current(ds(), QStringLiteral("NazivGrupe3")), QStringLiteral("Uvoz"));
    EXPECT_EQ(current(ds(), QStringLiteral("NazivTarife")), QStringLiteral("Opšta"));
    // Without groups and tariff it is still listed, with empty names.
    ASSERT_TRUE(ds()->locate(QStringLiteral("Sifra"), 3));
    // Article 3 has NULL in every group and in the tariff, so these names must read as null while
    // the row itself stays in the list.
    for (const char *f : {"NazivGrupe1", "NazivGrupe2", "NazivGrupe3", "NazivGrupe4", "NazivTarife"})
        EXPECT_TRUE(ds()->fieldByName(QLatin1String(f)).isNull()) << f;
    EXPECT_EQ(form->frmMain->model()->titleOf(columnOf(form->frmMain, QStringLiteral("NazivTarife"))), QStringLiteral("Naziv tarife"));
}

TEST_P(Artikli, ANewArticleTakesTheLineAndTheNextGlobalCodeAndUnknownGroupsAreRefused)
{
    open(QStringLiteral("Maloprodaja 'Centar'"));
    auto *d = static_cast<TfArtikliDijalog *>(form->frmMain->DataDialog.data());
    OnModal dialog([&](QWidget *w) {
        ASSERT_EQ(w, d);
        EXPECT_EQ(d->lPoslovanje->text(), QStringLiteral("Maloprodaja 'Centar'"));
        d->cbKont->setChecked(false);
        type(d->dbedtNaziv, QStringLiteral("Jogurt"));
        // A group the catalogue does not hold: the message, and the group stays empty.
        d->frmGrupa2->dbLookField->setFocus();
        type(d->frmGrupa2->dbLookField, QStringLiteral("9"));
        d->dbedtJedMere->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(messages.last(), QStringLiteral("Podatak ne postoji u traženom katalogu !!!"));
        EXPECT_EQ(d->frmGrupa2->code(), QString());
        type(d->dbedtJedMere, QStringLiteral("kom"));
        d->frmGrupa1->dbLookField->setFocus();
        type(d->frmGrupa1->dbLookField, QStringLiteral("1"));
        d->frmTarife->dbLookField->setFocus();
        type(d->frmTarife->dbLookField, QStringLiteral("1"));
        d->dbedtKatBroj->setFocus();
        save(d);
    });
    // Insert opens the dialog that the OnModal callback above fills and saves; the form is then
    // made active again before the database is read.
    key(Qt::Key_Insert);
    ASSERT_TRUE(activate(form.get()));
    RowStore row;
    conn().exec(QStringLiteral("SELECT Sifra, Posao, Grupa1, Grupa2, Tarifa, JedMere FROM _Artikli WHERE Naziv = 'Jogurt'"), {}, &row);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toInt(), 8) << "the largest code of every line, plus one";
    EXPECT_EQ(row.value(0, 1).toInt(), 2);
    EXPECT_EQ(row.value(0, 2).toInt(), 1);
    // Grupa2 is null because the refused code 9 was not kept.
    EXPECT_TRUE(row.isNull(0, 3));
    EXPECT_EQ(row.value(0, 4).toInt(), 1);
    EXPECT_EQ(row.text(0, 5).trimmed(), QStringLiteral("kom"));
    // The saved row shows with its joined names, in this line's list.
    EXPECT_EQ(current(ds(), QStringLiteral("Sifra")), QStringLiteral("8"));
    EXPECT_EQ(current(ds(), QStringLiteral("NazivGrupe1")), QStringLiteral("Pića"));
    EXPECT_EQ(columnValues(ds(), QStringLiteral("Sifra")), (QStringList{QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("8")}));

    // The other line never sees it.
    form->close();
    open(QStringLiteral("Veleprodaja"));
    EXPECT_EQ(columnValues(ds(), QStringLiteral("Sifra")), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // Closed, the screen leaves the data module's articles unnarrowed.
    form->close();
    dmPodaci->adsArtikli->open();
    // Five is the four seeded articles of both lines plus Jogurt.
    EXPECT_EQ(dmPodaci->adsArtikli->recordCount(), 5);
    dmPodaci->adsArtikli->close();
}

VENDROLIS_BOTH_ENGINES(Artikli);

} // namespace
