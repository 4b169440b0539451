// The partner screen as a person uses it: contacts following the partner row by
// keys and mouse, numbered per partner, Del on either grid, a partner still in
// use refused with our message, codes typed or generated, and the contact chooser
// of the document headers.
#include "catalogues/f_Partneri.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "framework/Screens.h"

#include <QSplitter>

namespace {

// Fixture seeding two rows each in Region1 and Region2; partners are added per test through
// partners(n), and open() builds and shows the partner screen.
class Partneri : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem'), (2, 'Banat')"));
        conn().exec(QStringLiteral("INSERT INTO _Region2 (Sifra, Naziv) VALUES (1, 'Sever'), (2, 'Jug')"));
    }
    // Partners 1..n named "Partner 00p"; partner p has p % 3 contacts "Osoba p-k".
    void partners(int n)
    {
        // All partners and contacts go in under one transaction, committed once at the end.
        Transaction t(conn());
        for (int p = 1; p <= n; ++p) {
            conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region1) VALUES (:s, :n, :r)"),
                        {{QStringLiteral("s"), p},
                         {QStringLiteral("n"), QStringLiteral("Partner %1").arg(p, 3, 10, QLatin1Char('0'))},
                         {QStringLiteral("r"), p % 2 ? QVariant(1) : QVariant()}});
            // p % 3 contacts: partners 1 and 4 have one, 2 and 5 two, 3 and 6 none; RBr is bound
            // as text, numbered from 1.
            for (int k = 1; k <= p % 3; ++k)
                conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba, Odeljenje) VALUES (:p, :r, :o, :d)"),
                            {{QStringLiteral("p"), p}, {QStringLiteral("r"), QString::number(k)},
                             {QStringLiteral("o"), QStringLiteral("Osoba %1-%2").arg(p).arg(k)},
                             {QStringLiteral("d"), QStringLiteral("Odeljenje %1").arg(k)}});
        }
        t.commit();
    }
    TfPartneri *open()
    {
        form.reset(static_cast<TfPartneri *>(Screens::create(QStringLiteral("TfPartneri"))));
        EXPECT_TRUE(showActive(form.get()));
        return form.get();
    }
    void TearDown() override
    {
        form.reset();
        ScreenTest::TearDown();
    }
    // The contact names the contact grid shows.
    QStringList shownContacts() const
    {
        QStringList out;
        const DatasetModel *m = form->frmPartneriKontakti->model();
        // Reads the grid's model by display role, so the list is what the user sees, trimmed of
        // padding.
        const int c = columnOf(form->frmPartneriKontakti, QStringLiteral("KontaktOsoba"));
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, c), Qt::DisplayRole).toString().trimmed();
        return out;
    }
    // Builds the same names partners() inserts for partner p, as the expected contact list.
    static QStringList contactsOf(int p)
    {
        QStringList out;
        for (int k = 1; k <= p % 3; ++k)
            out << QStringLiteral("Osoba %1-%2").arg(p).arg(k);
        return out;
    }
    // These tests check the contact grid only after this pause, so it must be long enough for the
    // grid to follow the partner row.
    static void rest() { QTest::qWait(350); }
    int count(const QString &sql, const QVariantMap &p = {}) { return conn().scalar(sql, p).toInt(); }
    Dataset *partnersDs() const { return form->frmMain->dataset(); }

    std::unique_ptr<TfPartneri> form;
    HangGuard guard{30000};
};

TEST_P(Partneri, ContactsFollowThePartnerRowByKeysAndMouse)
{
    partners(30);
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Katalog partnera"));
    ASSERT_NE(form->Splitter1, nullptr);
    EXPECT_TRUE(form->Splitter1->isAncestorOf(form->frmMain));
    EXPECT_TRUE(form->PanelPartneriKontakti->isAncestorOf(form->frmPartneriKontakti));
    EXPECT_EQ(form->frmMain->model()->titleOf(columnOf(form->frmMain, QStringLiteral("NazRegion1"))), QStringLiteral("Naziv regiona1"));
    EXPECT_EQ(shownContacts(), contactsOf(1));
    // Partner 1 is odd, so its Region1 joins to Srem.
    EXPECT_EQ(current(partnersDs(), QStringLiteral("NazRegion1")), QStringLiteral("Srem"));

    // Down to partner 3 (no contacts), then 5 (two), each shown after the key is let go.
    for (const int target : {2, 3, 5, 6}) {
        // Steps down until the current code reaches the target, which relies on the grid listing
        // partners by ascending code.
        while (current(partnersDs(), QStringLiteral("Sifra")).toInt() < target)
            key(Qt::Key_Down);
        rest();
        EXPECT_EQ(shownContacts(), contactsOf(target)) << "partner " << target;
        EXPECT_EQ(form->frmPartneriKontakti->panelText(1),
                  QStringLiteral("Slog: %1 od %2").arg(target % 3 ? 1 : 0).arg(target % 3));
    }
    // Holding Down across twenty partners reads the contacts once, where it stops.
    const quint64 before = dmPodaci->acConnect.statementCount();
    for (int i = 0; i < 20; ++i) {
        QTest::keyPress(form->frmMain->dbGrid, Qt::Key_Down, Qt::NoModifier);
        QTest::keyRelease(form->frmMain->dbGrid, Qt::Key_Down, Qt::NoModifier);
        QApplication::processEvents();
    }
    EXPECT_EQ(current(partnersDs(), QStringLiteral("Sifra")), QStringLiteral("26"));
    rest();
    EXPECT_EQ(dmPodaci->acConnect.statementCount(), before + 1);
    EXPECT_EQ(shownContacts(), contactsOf(26));

    // A click on partner 2's row.
    TDBGrid *grid = form->frmMain->dbGrid;
    grid->scrollToTop();
    QApplication::processEvents();
    // After scrolling to the top, model row 1 is partner 2; the click lands on the centre of its
    // column 1 cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(form->frmMain->model()->index(1, 1)).center());
    rest();
    EXPECT_EQ(current(partnersDs(), QStringLiteral("Sifra")), QStringLiteral("2"));
    EXPECT_EQ(shownContacts(), contactsOf(2));
}

TEST_P(Partneri, NewPartnersTakeTheTypedOrTheNextFreeCodeAndTheirRegions)
{
    partners(4);
    // Partner 2's contacts are removed before the partner itself, leaving codes 1, 3 and 4 with a
    // gap at 2.
    conn().exec(QStringLiteral("DELETE FROM _PartnerKontakt WHERE Partner = 2"));
    conn().exec(QStringLiteral("DELETE FROM _Partner WHERE Sifra = 2"));
    open();
    auto *d = static_cast<TfPartneriDijalog *>(form->frmMain->DataDialog.data());
    const struct {
        const char *code; // typed, or empty for the next free one
        const char *name, *region;
        int expected;
        const char *message; // what the save says, empty when it saves
    } rows[] = {
        {"", "Prvi nov", "2", 5, ""},
        {"2", "U rupi", "", 2, ""},
        {"15", "Petnaesti", "1", 15, ""},
        {"3", "Zauzet", "", 3, "Vrednost sa unetim primarnim ključem vec postoji."},
        {"", "Posle 15", "", 16, ""},
    };
    // Traced: an empty code takes 5, one past the largest 4, not the gap; typed 2 fills the gap;
    // 15 is taken as typed; 3 is already used, so that save is refused; the next empty code is
    // then 16, one past 15.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        messages.clear();
        OnModal dialog([&](QWidget *w) {
            ASSERT_EQ(w, d);
            d->cbKont->setChecked(false);
            EXPECT_TRUE(d->dbedtNaziv->hasFocus());
            type(d->dbedtSifra, QLatin1String(r.code));
            type(d->dbedtNaziv, QLatin1String(r.name));
            type(d->frmRegion2->dbLookField, QLatin1String(r.region));
            save(d);
            // A non-empty message marks the refused case: the dialog must still be open, and its
            // cancel button closes it.
            if (*r.message) {
                EXPECT_TRUE(d->isVisible()) << "the row stays in the dialog";
                QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
            }
        });
        // Focus goes back to the partner grid first so Insert adds a partner, not a contact.
        form->frmMain->dbGrid->setFocus();
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(form.get()));
        EXPECT_EQ(messages.last(), QString::fromUtf8(r.message));
        if (!*r.message) {
            EXPECT_EQ(current(partnersDs(), QStringLiteral("Sifra")), QString::number(r.expected));
            // Region2 code 2 is Jug and 1 is Sever; no region typed leaves the joined name null.
            EXPECT_EQ(current(partnersDs(), QStringLiteral("NazRegion2")), *r.region == '2' ? QStringLiteral("Jug") : *r.region == '1' ? QStringLiteral("Sever") : QString());
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), r.expected}})
                          .toString().trimmed(), QLatin1String(r.name));
        }
    }
    // Three partners were left after deleting 2, plus the four saves that went through.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Partner")), 3 + 4);
    // The refused save of code 3 left the existing partner's name untouched.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Partner WHERE Sifra = 3")).toString().trimmed(), QStringLiteral("Partner 003"));
}

TEST_P(Partneri, ContactsAreNumberedFromOnePerPartnerAndShowTheirPartner)
{
    partners(5); // partner 1 has one contact, 2 two, 3 none
    open();
    auto *d = static_cast<TfPartneriKontaktDijalog *>(form->frmPartneriKontakti->DataDialog.data());
    // Partner 3 gets two new contacts numbered 1 and 2, partner 2 after its two gets 3, and
    // partner 1 after its one gets 2; sorted by partner and RBr this gives the list checked below.
    for (const int p : {3, 3, 2, 1}) {
        ASSERT_TRUE(partnersDs()->locate(QStringLiteral("Sifra"), p));
        rest();
        // A click inside the contact grid makes it the active grid, even when it has no rows, so
        // Insert opens the contact dialog.
        QTest::mouseClick(form->frmPartneriKontakti->dbGrid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 8));
        ASSERT_EQ(form->activeGrid(), form->frmPartneriKontakti);
        OnModal dialog([&](QWidget *w) {
            ASSERT_EQ(w, d);
            EXPECT_EQ(d->lPartner->text(), QStringLiteral("Partner %1").arg(p, 3, 10, QLatin1Char('0')));
            EXPECT_TRUE(d->dbedtKontaktOsoba->hasFocus());
            d->cbKont->setChecked(false);
            type(d->dbedtKontaktOsoba, QStringLiteral("Nova osoba"));
            save(d);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(form.get()));
    }
    RowStore rows;
    conn().exec(QStringLiteral("SELECT Partner, RBr FROM _PartnerKontakt WHERE KontaktOsoba = 'Nova osoba' ORDER BY Partner, RBr"), {}, &rows);
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r)
        got << rows.text(r, 0).trimmed() + QLatin1Char('/') + rows.text(r, 1).trimmed();
    EXPECT_EQ(got, (QStringList{QStringLiteral("1/2"), QStringLiteral("2/3"), QStringLiteral("3/1"), QStringLiteral("3/2")}));
    // The grid shows partner 1's contacts, the new one with them.
    EXPECT_EQ(shownContacts(), (QStringList{QStringLiteral("Osoba 1-1"), QStringLiteral("Nova osoba")}));
    EXPECT_EQ(messageTexts(), QStringList());
}

TEST_P(Partneri, DelActsOnTheGridEnteredLastAndAPartnerInUseIsRefused)
{
    partners(6);
    open();
    // Partner 2's second contact, by Del in the contact grid.
    ASSERT_TRUE(partnersDs()->locate(QStringLiteral("Sifra"), 2));
    rest();
    TDBGrid *contacts = form->frmPartneriKontakti->dbGrid;
    QTest::mouseClick(contacts->viewport(), Qt::LeftButton, Qt::NoModifier,
                      contacts->visualRect(form->frmPartneriKontakti->model()->index(1, 1)).center());
    // The answer is queued before Del so the confirmation is answered with yes.
    answerWith(mrYes);
    key(Qt::Key_Delete);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Obrisati podatak !!! ")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _PartnerKontakt WHERE Partner = 2")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Partner")), 6);
    EXPECT_EQ(shownContacts(), QStringList{QStringLiteral("Osoba 2-1")});

    // Back in the partner grid: partner 2 still has a contact, so it stays.
    QTest::mouseClick(form->frmMain->dbGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form->frmMain->dbGrid->visualRect(form->frmMain->model()->index(1, 1)).center());
    ASSERT_EQ(form->activeGrid(), form->frmMain);
    messages.clear();
    key(Qt::Key_Delete);
    // Both the confirmation and the refusal appear, the second as an error.
    EXPECT_EQ(messageTexts(), (QStringList{QStringLiteral("Obrisati podatak !!! "), QStringLiteral("Ne mozete obrisati ovaj podatak.")}));
    EXPECT_EQ(messages.back().type, MsgDlgType::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Partner WHERE Sifra = 2")), 1);
    EXPECT_EQ(current(partnersDs(), QStringLiteral("Sifra")), QStringLiteral("2"));

    // Partner 3 has none: it goes, and the row before it becomes current.
    key(Qt::Key_Down);
    ASSERT_EQ(current(partnersDs(), QStringLiteral("Sifra")), QStringLiteral("3"));
    messages.clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Obrisati podatak !!! ")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Partner WHERE Sifra = 3")), 0);
    // With partner 3 gone, partner 2, the row before it, is current and the list holds five.
    EXPECT_EQ(current(partnersDs(), QStringLiteral("Sifra")), QStringLiteral("2"));
    EXPECT_EQ(partnersDs()->recordCount(), 5);

    // "Ne" leaves it.
    answerWith(mrNo);
    key(Qt::Key_Delete);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Partner")), 5);
}

TEST_P(Partneri, TheContactChooserHandsBackTheContactItIsLeftOn)
{
    partners(5);
    // By double click, by Esc, and by Izlaz; a partner without contacts hands back nothing.
    const struct {
        int partner;
        const char *how;
        int row;
        const char *person, *department;
    } cases[] = {
        {2, "double click", 1, "Osoba 2-2", "Odeljenje 2"},
        {2, "Esc", 0, "Osoba 2-1", "Odeljenje 1"},
        {4, "Izlaz", 0, "Osoba 4-1", "Odeljenje 1"},
        {3, "Esc", 0, "", ""},
    };
    // Partner 2 has two contacts: a double click on row 1 hands back the second, Esc on row 0 the
    // first; partner 4 by the exit action hands back its one; partner 3 has none, so both values
    // end empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Both globals are set to stale first, so an empty result proves the chooser overwrote
        // them.
        ChosenContactPerson = QStringLiteral("stale");
        ChosenDepartment = QStringLiteral("stale");
        OnModal chooser([&](QWidget *w) {
            auto *f = qobject_cast<TfPartneriKontakt *>(w);
            ASSERT_NE(f, nullptr);
            Dataset *ds = f->frmMain->dataset();
            EXPECT_EQ(ds->recordCount(), c.partner % 3) << "only the partner's contacts";
            TDBGrid *grid = f->frmMain->dbGrid;
            // Down is pressed only for row 1, moving from the first contact to the second.
            if (c.row > 0)
                key(Qt::Key_Down);
            if (QLatin1String(c.how) == QLatin1String("double click"))
                doubleClick(grid->viewport(), grid->visualRect(f->frmMain->model()->index(c.row, 1)).center());
            else if (QLatin1String(c.how) == QLatin1String("Esc"))
                key(Qt::Key_Escape);
            else
                f->aExit->trigger();
        });
        // choose runs the chooser as a modal window, handled by the callback above, and the
        // globals are read once it returns.
        TfPartneriKontakt::choose(c.partner);
        EXPECT_EQ(ChosenContactPerson, QLatin1String(c.person));
        EXPECT_EQ(ChosenDepartment, QLatin1String(c.department));
    }
    // The contacts are left for everyone else: closed, and narrowed to nothing.
    EXPECT_FALSE(dmPodaci->adsPartnerKontakti->isActive());
    dmPodaci->adsPartnerKontakti->open();
    // Six is every contact of partners 1 to 5 by the p % 3 rule, so reopening shows them all.
    EXPECT_EQ(dmPodaci->adsPartnerKontakti->recordCount(), 1 + 2 + 0 + 1 + 2);
    dmPodaci->adsPartnerKontakti->close();
}

VENDROLIS_BOTH_ENGINES(Partneri);

} // namespace
