// The goods receipts screen as a person uses it: a receipt and its lot entered
// by keyboard only, the header's checks, the screen standing on a handed-over
// receipt, the guard on lots invoices took from, and deletions the database
// refuses.
#include "common/ScreenFixture.h"
#include "data/DocumentFixture.h"
#include "documents/f_Kalkul.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "framework/Screens.h"

#include <QAbstractItemModelTester>
#include <QPrintPreviewWidget>

namespace {

class KalkulScreen : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        fillDocumentFixture(conn());
        conn().exec(QStringLiteral("INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba, Odeljenje) VALUES "
                                   "(1, '1', 'Petar Perić', 'Nabavka'), (1, '2', 'Jovana Jović', 'Prodaja')"));
        BusinessLineName = QStringLiteral("Veleprodaja");
        BusinessLineCode = 1;
        CallerFormName = QStringLiteral("fUI");
        ReceiptToOpenBroj.clear();
        ReceiptToOpenOznaka.clear();
    }

    // The screen, shown and active, its items read.
    std::unique_ptr<TfKalkul> open()
    {
        std::unique_ptr<TfKalkul> form(qobject_cast<TfKalkul *>(Screens::create(QStringLiteral("TfKalkul"))));
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(showActive(form.get()));
            rest();
        }
        return form;
    }
    // The item list reads once the header cursor rests.
    static void rest() { QTest::qWait(400); }

    // One value of the database as text with two decimals (numbers) or as is.
    QString money(const QString &sql)
    {
        const QVariant v = conn().scalar(sql);
        if (v.isNull())
            return QStringLiteral("null");
        if (v.userType() == qMetaTypeId<Decimal>())
            return v.value<Decimal>().rescaled(2).toString();
        return Decimal::fromDouble(v.toDouble(), 2).toString();
    }
    QString text(const QString &sql) { return conn().scalar(sql).toString().trimmed(); }
    int count(const QString &sql) { return conn().scalar(sql).toInt(); }

    static QString shown(QWidget *w)
    {
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text().trimmed();
        return qobject_cast<QLineEdit *>(w)->text().trimmed();
    }
    // Replaces what the focused edit holds, as a person selecting it all and typing.
    static void retype(const QString &t)
    {
        clearByKeys(QApplication::focusWidget());
        typeFocused(t);
    }

    HangGuard guard{60000};
};

TEST_P(KalkulScreen, AReceiptEnteredByKeyboardStoresItsCostingExactly)
{
    auto form = open();
    ASSERT_NE(form, nullptr);
    // The model tester watches the item grid's model for the whole test and stops the run at the
    // first inconsistency, so any reload caused by the steps below is checked as well.
    QAbstractItemModelTester tester(form->frmKalkulStavke->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ulazni dokumenti (kalkulacije)"));
    EXPECT_EQ(form->lTipPosla->text(), QStringLiteral("Moja firma d.o.o. - Veleprodaja"));
    // Only this business line's receipts.
    EXPECT_EQ(columnValues(form->frmMain->dataset(), QStringLiteral("Broj")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(form->frmMain->model()->titleOf(0), QStringLiteral("Dat. fak."));
    EXPECT_EQ(form->frmKalkulStavke->model()->titleOf(1), QStringLiteral("Naziv art."));

    {
        // The handler is armed before the Insert that opens the header dialog, and it does all of
        // its typing inside that dialog; scoping it means it is dropped once the dialog has been
        // handled.
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // A new header starts with the internal mark focused, document type 1, the checkbox
            // off and today's invoice date, which later steps overwrite.
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            EXPECT_EQ(d->frmOznaka->code(), QStringLiteral("1"));
            EXPECT_FALSE(d->cbKont->isChecked());
            EXPECT_EQ(d->dtpDatFakture->date(), QDate::currentDate());
            // The mark comes first. The next field is the partner, and code 1 there brings in the
            // partner's town and its first contact by RBr, so two Tabs land on the contact.
            typeFocused(QStringLiteral("UL-9"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("1"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            // The supplier's town and first contact.
            EXPECT_TRUE(d->dbedtKontaktOsoba->hasFocus());
            EXPECT_EQ(d->lGrad->text(), QStringLiteral("Niš"));
            EXPECT_EQ(d->dbedtKontaktOsoba->text(), QStringLiteral("Petar Perić"));
            EXPECT_EQ(d->dbedtOdeljenje->text(), QStringLiteral("Nabavka"));
            // The contact chooser lists the partner's contacts; the one it is left on is taken.
            {
                OnModal chooser([&](QWidget *c) {
                    auto *list = qobject_cast<TcData *>(c);
                    ASSERT_NE(list, nullptr);
                    EXPECT_EQ(columnValues(list->frmMain->dataset(), QStringLiteral("KontaktOsoba")),
                              (QStringList{QStringLiteral("Petar Perić"), QStringLiteral("Jovana Jović")}));
                    // Down moves to the second contact and Escape closes the chooser, yet the row
                    // it was left on is still taken, as the next checks show.
                    key(Qt::Key_Down);
                    key(Qt::Key_Escape);
                });
                QTest::mouseClick(d->sbLook, Qt::LeftButton);
            }
            EXPECT_EQ(d->dbedtKontaktOsoba->text(), QStringLiteral("Jovana Jović"));
            EXPECT_EQ(d->dbedtOdeljenje->text(), QStringLiteral("Prodaja"));
            // The contacts dataset the chooser used is closed again once the chooser is gone.
            EXPECT_FALSE(dmPodaci->adsPartnerKontakti->isActive());
            // Two Tabs from the contact reach the currency and two more reach the invoice date;
            // the focus check confirms that tab order.
            d->dbedtKontaktOsoba->setFocus();
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("EUR"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), d->dtpDatFakture->lineEdit());
            // Each date is replaced with retype, not appended. The rate label shows 117,500 for
            // 05.03.2024; the later steps set the costing date, the due date and then warehouse 1.
            retype(QStringLiteral("05.03.2024"));
            key(Qt::Key_Tab);
            EXPECT_EQ(d->lIznos->text(), QStringLiteral("117,500"));
            retype(QStringLiteral("06.03.2024"));
            key(Qt::Key_Tab);
            retype(QStringLiteral("05.04.2024"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("1"));
            key(Qt::Key_S, Qt::ControlModifier);
        });
        // Insert on the receipts grid opens the header dialog that the handler above drives.
        key(Qt::Key_Insert);
    }
    // Focus returns to the screen after the modal, and no message was raised anywhere during
    // entry.
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    // The next number of its type, whatever the business line: receipt 1/3 is the other line's.
    const QString receipt = QStringLiteral(" FROM _Kalkul WHERE Oznaka = 1 AND Broj = 3");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul WHERE Oznaka = 1 AND Broj = 4 AND TipPosla = 1 AND IntDok = 'UL-9' "
                                   "AND Partner = 1 AND SifDev = 'EUR' AND Magacin = 1 AND KontaktOsoba = 'Jovana Jović' "
                                   "AND Odeljenje = 'Prodaja'")),
              1);
    // Only the first ten characters are compared, so any time part the database adds to a date
    // does not matter.
    EXPECT_EQ(text(QStringLiteral("SELECT DatFakture FROM _Kalkul WHERE Broj = 4")).left(10), QStringLiteral("2024-03-05"));
    EXPECT_EQ(text(QStringLiteral("SELECT DatKalkul FROM _Kalkul WHERE Broj = 4")).left(10), QStringLiteral("2024-03-06"));
    EXPECT_EQ(text(QStringLiteral("SELECT DatValute FROM _Kalkul WHERE Broj = 4")).left(10), QStringLiteral("2024-04-05"));
    EXPECT_EQ(text(QStringLiteral("SELECT IntDok") + receipt), QStringLiteral("UL-3"));
    rest();
    // After the save the new receipt is current, and its item grid is empty.
    EXPECT_EQ(current(form->frmMain->dataset(), QStringLiteral("Broj")), QStringLiteral("4"));
    EXPECT_TRUE(form->frmKalkulStavke->dataset()->isEmpty());

    // Tab leaves the receipts for the items; Ins there adds an item.
    EXPECT_TRUE(form->frmMain->dbGrid->hasFocus());
    key(Qt::Key_Tab);
    ASSERT_TRUE(form->frmKalkulStavke->dbGrid->hasFocus());
    {
        // An Insert on the item grid opens the item dialog in insert mode for the current receipt
        // 1/4.
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->frmArtikal->dbLookField->hasFocus());
            EXPECT_TRUE(d->cbKont->isChecked());
            // Article 1 fills its catalogue number and unit, and the status bar shows its last
            // foreign price. Two Tabs reach the expiry date, then the quantity 3 and the foreign
            // price 10 follow.
            typeFocused(QStringLiteral("1"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->lKatBroj), QStringLiteral("K-1"));
            EXPECT_EQ(shown(d->lJedMere), QStringLiteral("kom"));
            EXPECT_EQ(d->sbStatus->currentMessage(), QStringLiteral("Poslednja devizna cena: 0,68"));
            typeFocused(QStringLiteral("30.06.2026"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("3"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("10"));
            key(Qt::Key_Tab);
            // The foreign price at the rate of the invoice date.
            EXPECT_EQ(shown(d->lValuta), QStringLiteral("EUR 117,500"));
            EXPECT_EQ(shown(d->dbedtFaktCena), QStringLiteral("1175,00"));
            // The invoice price is overwritten with 100. A rebate of 10 % is 10,00, giving a net
            // price of 90. A cost of 5 % of 90 is 4,50, giving a purchase price of 94,50. A margin
            // of 20 % is 18,90, giving a selling price of 113,40. Quantity 3 makes the values
            // 270,00 and 283,50.
            typeFocused(QStringLiteral("100"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("10"));
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtRabat), QStringLiteral("10,00"));
            EXPECT_EQ(shown(d->lNetoCena), QStringLiteral("90,00"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("5"));
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtZavTros), QStringLiteral("4,50"));
            EXPECT_EQ(shown(d->lNabCena), QStringLiteral("94,50"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("20"));
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtMarza), QStringLiteral("18,90"));
            EXPECT_EQ(shown(d->dbedtProdCena), QStringLiteral("113,40"));
            EXPECT_EQ(shown(d->lNetoVrednost), QStringLiteral("270,00"));
            EXPECT_EQ(shown(d->lNabVrednost), QStringLiteral("283,50"));
            key(Qt::Key_Tab);
            ASSERT_TRUE(d->dbedtProdCena->hasFocus());
            // The selling price typed: the margin follows.
            typeFocused(QStringLiteral("120"));
            key(Qt::Key_Backtab);
            EXPECT_EQ(shown(d->dbedtMarza), QStringLiteral("25,50"));
            EXPECT_EQ(shown(d->edtMarzaProc), QStringLiteral("26,98"));
            // Back to the invoice price: the amounts stay, the selling price moves.
            for (int i = 0; i < 6; ++i)
                key(Qt::Key_Backtab);
            ASSERT_TRUE(d->dbedtFaktCena->hasFocus());
            // With an invoice price of 110 the amounts 10, 4,50 and 25,50 are kept, so the selling
            // price is 110 − 10 + 4,50 + 25,50 = 130. The margin percentage becomes 25,50 / 104,50
            // = 24,40 %, while the rebate percentage still shows the typed 10,00 although 10 is
            // only 9,09 % of 110.
            typeFocused(QStringLiteral("110"));
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtProdCena), QStringLiteral("130,00"));
            EXPECT_EQ(shown(d->edtMarzaProc), QStringLiteral("24,40"));
            EXPECT_EQ(shown(d->edtZavTrosProc), QStringLiteral("4,50"));
            EXPECT_EQ(shown(d->edtRabatProc), QStringLiteral("10,00"));
            // Passing through the rebate's percentage changes nothing; its percentage
            // typed makes the rebate that percentage of the new price.
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtRabat), QStringLiteral("10,00"));
            EXPECT_EQ(shown(d->dbedtProdCena), QStringLiteral("130,00"));
            key(Qt::Key_Backtab);
            ASSERT_TRUE(d->edtRabatProc->hasFocus());
            // A typed 10 % of 110 gives a rebate of 11, and the selling price becomes 110 − 11 +
            // 4,50 + 25,50 = 129.
            typeFocused(QStringLiteral("10"));
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtRabat), QStringLiteral("11,00"));
            EXPECT_EQ(shown(d->dbedtProdCena), QStringLiteral("129,00"));
            // Ctrl+S saves the item, and the dialog stays open, ready for the next one.
            key(Qt::Key_S, Qt::ControlModifier);
            // Entry goes on: a fresh item, the form cleared, the article code focused.
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->inserting());
            EXPECT_TRUE(d->frmArtikal->dbLookField->hasFocus());
            EXPECT_EQ(shown(d->lNetoCena), QString());
            EXPECT_EQ(shown(d->edtMarzaProc), QStringLiteral("0,00"));
            EXPECT_TRUE(d->dtpRokTrajanja->isEmpty());
            EXPECT_EQ(d->sbStatus->currentMessage(), QString());
            key(Qt::Key_Escape);
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    // The first item of receipt 1/4 gets Rbr 1. Its invoice price is the typed 110, not the 1175
    // worked out from the foreign price.
    const QString lot = QStringLiteral(" FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 4 AND Rbr = 1");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 4")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT SifArt") + lot), QStringLiteral("1"));
    EXPECT_EQ(money(QStringLiteral("SELECT Kolicina") + lot), QStringLiteral("3.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT DevCena") + lot), QStringLiteral("10.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT FaktCena") + lot), QStringLiteral("110.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT Rabat") + lot), QStringLiteral("11.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT ZavTros") + lot), QStringLiteral("4.50"));
    EXPECT_EQ(money(QStringLiteral("SELECT Marza") + lot), QStringLiteral("25.50"));
    EXPECT_EQ(money(QStringLiteral("SELECT ProdCena") + lot), QStringLiteral("129.00"));
    // ProdCena = FaktCena - Rabat + ZavTros + Marza, to the cent as stored.
    EXPECT_EQ(money(QStringLiteral("SELECT ProdCena - (FaktCena - Rabat + ZavTros + Marza)") + lot), QStringLiteral("0.00"));
    EXPECT_EQ(text(QStringLiteral("SELECT RokTrajanja") + lot).left(10), QStringLiteral("2026-06-30"));
    // The grid shows it under its receipt.
    EXPECT_EQ(columnValues(form->frmKalkulStavke->dataset(), QStringLiteral("NazivArtikla")), QStringList{QStringLiteral("Čaj")});
    form->close();
}

// Each case gives the caller's name, the receipt number and mark handed over, the receipt expected
// to be current, and that receipt's item numbers.
TEST_P(KalkulScreen, OpensOnTheHandedOverReceiptWithItsLastItemCurrent)
{
    const struct {
        const char *caller, *broj, *oznaka;
        const char *header;
        QStringList items;
    } cases[] = {
        {"fUI", "2", "1", "1", {QStringLiteral("1"), QStringLiteral("2")}},
        {"fIzvKarticaArtikla", "2", "1", "2", {QStringLiteral("1"), QStringLiteral("2")}},
        {"fIzvKarticaArtikla", "9", "1", "1", {QStringLiteral("1"), QStringLiteral("2")}},
        {"fIzvKarticaArtikla", "", "", "1", {QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const auto &c : cases) {
        // The trace names the case, so a failure shows which caller and number it came from.
        SCOPED_TRACE(std::string(c.caller) + " " + c.broj);
        CallerFormName = QLatin1String(c.caller);
        ReceiptToOpenBroj = QLatin1String(c.broj);
        ReceiptToOpenOznaka = QLatin1String(c.oznaka);
        auto form = open();
        ASSERT_NE(form, nullptr);
        Dataset *items = form->frmKalkulStavke->dataset();
        // Only the caller fIzvKarticaArtikla, with an existing receipt 1/2, moves the screen away
        // from receipt 1. Caller fUI, a number that does not exist (9) and an empty number all
        // leave receipt 1 current.
        EXPECT_EQ(current(form->frmMain->dataset(), QStringLiteral("Broj")), QLatin1String(c.header));
        EXPECT_EQ(columnValues(items, QStringLiteral("Rbr")), c.items);
        EXPECT_EQ(current(items, QStringLiteral("Rbr")), c.items.last());
        // The current item belongs to the current header, so the items were read for the receipt
        // that was opened on.
        EXPECT_EQ(current(items, QStringLiteral("Broj")), QLatin1String(c.header));
        form->close();
    }
    // The items follow the receipt by keys.
    CallerFormName = QStringLiteral("fUI");
    auto form = open();
    ASSERT_NE(form, nullptr);
    // Down moves the header to receipt 2, and after the wait its last item, Rbr 2, is current.
    key(Qt::Key_Down);
    rest();
    EXPECT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Broj")), QStringLiteral("2"));
    EXPECT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")), QStringLiteral("2"));
    form->close();
}

TEST_P(KalkulScreen, AMarkOrANumberAnotherDesktopSavedMeanwhileIsToldOrPassedBy)
{
    auto form = open();
    ASSERT_NE(form, nullptr);
    Dataset *ds = form->frmMain->dataset();
    // The number the dialog was about to save, captured by the hook below; it stays 0 if the hook
    // never runs.
    int taken = 0;
    {
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulDijalog *>(w);
            ASSERT_NE(d, nullptr);
            typeFocused(QStringLiteral("UL-9"));
            key(Qt::Key_Tab);
            // Only the mark and the currency are filled, and "eur" is given in lower case.
            d->frmValuta->dbLookField->setFocus();
            typeFocused(QStringLiteral("eur"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messageTexts(), QStringList());
            // The mark: another desktop saves a receipt of the type with it, in its own line.
            conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (1, 4, 1, 'UL-9', 2)"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Interni dokument već postoji.")});
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            // The number: another desktop saves the one this receipt was given, just before it.
            QObject::connect(ds, &Dataset::beforePost, d, [&] {
                if (taken == 0) {
                    taken = ds->fieldByName(QStringLiteral("Broj")).asInteger();
                    conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (1, :n, 1, 'UL-D', 1)"),
                                {{QStringLiteral("n"), taken}});
                }
            });
            // A new mark clears the duplicate. Number 4 is now taken by the UL-9 row, so the hook
            // sees number 5.
            retype(QStringLiteral("UL-10"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(d->isVisible());
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    // The only message is the duplicate mark. The clash of numbers is handled without a word, and
    // the receipt is stored under the next number, 6.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(text(QStringLiteral("SELECT IntDok FROM _Kalkul WHERE Oznaka = 1 AND Broj = 5")), QStringLiteral("UL-D"));
    EXPECT_EQ(text(QStringLiteral("SELECT IntDok FROM _Kalkul WHERE Oznaka = 1 AND Broj = 6")), QStringLiteral("UL-10"));
    // A single UL-9 row remains, the other desktop's, so the refused save stored nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul WHERE IntDok = 'UL-9'")), 1);
    form->close();
}

TEST_P(KalkulScreen, ALotIsNeverLoweredBelowWhatInvoicesTookFromIt)
{
    // Lot 1/1/1 received 10; invoices take 4 and now 2 more.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, "
                               "KalkBroj, KalkRbr) VALUES (2, 2, 1, 1, 2, 100, 0, 0, 18, 1, 1, 1)"));
    auto form = open();
    ASSERT_NE(form, nullptr);
    // Tab moves to the items, and Up goes from the last item, current on opening, to item 1.
    key(Qt::Key_Tab);
    ASSERT_TRUE(form->frmKalkulStavke->dbGrid->hasFocus());
    key(Qt::Key_Up);
    ASSERT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")), QStringLiteral("1"));
    const QString lot = QStringLiteral("SELECT Kolicina FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 1 AND Rbr = 1");
    {
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // Opened on the lot: its labels and percentages from the row.
            EXPECT_EQ(shown(d->lNabCena), QStringLiteral("80,00"));
            EXPECT_EQ(shown(d->lNabVrednost), QStringLiteral("800,00"));
            EXPECT_EQ(shown(d->edtRabatProc), QStringLiteral("2,56"));
            EXPECT_EQ(shown(d->edtMarzaProc), QStringLiteral("25,00"));
            EXPECT_EQ(d->dtpRokTrajanja->date(), QDate(2025, 6, 30));
            EXPECT_EQ(shown(d->lValuta), QStringLiteral("EUR 117,500"));
            // Goods were taken from it: its article is locked, the expiry date comes first.
            EXPECT_FALSE(d->frmArtikal->isEnabled());
            key(Qt::Key_Tab);
            ASSERT_TRUE(d->dbedtKolicina->hasFocus());
            // A quantity of 4 is below the 6 already taken, so the save is refused and the stored
            // 10 is kept. A quantity of 6 equals what was taken and is accepted.
            typeFocused(QStringLiteral("4"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(messages.last(), QStringLiteral("Suma količine artikla na fakturi vezane za ovu kalkulaciju je manja.\n"
                                                      "Molim vas povećajte količinu."));
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->dbedtKolicina->hasFocus());
            EXPECT_EQ(money(lot), QStringLiteral("10.00"));
            retype(QStringLiteral("6"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(d->isVisible());
        });
        // Return on the item grid opens the current item for editing.
        key(Qt::Key_Return);
    }
    activate(form.get());
    // The refusal for 4 is the only message of the test.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(money(lot), QStringLiteral("6.00"));
    // The row kept its costing: only the quantity changed.
    EXPECT_EQ(money(QStringLiteral("SELECT ProdCena FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 1 AND Rbr = 1")), QStringLiteral("100.00"));
    form->close();
}

TEST_P(KalkulScreen, DeletionsTheDatabaseRefusesChangeNothing)
{
    // A receipt of this line whose lot no invoice took.
    conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (1, 5, 1, 'UL-5', 1)"));
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena, ProdCena) VALUES (1, 5, 1, 2, 4, 10, 12)"));
    auto form = open();
    ASSERT_NE(form, nullptr);
    const QString refused = QStringLiteral("Ne mozete obrisati ovaj podatak");
    // Counts the items stored under receipt 1/<broj> of type 1.
    auto items = [&](int broj) {
        return count(QStringLiteral("SELECT COUNT(*) FROM _KalkulStav WHERE Oznaka = 1 AND Broj = %1").arg(broj));
    };

    // Receipt 1/1: invoices took from its lots.
    messages.answers = {mrYes};
    key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, QStringLiteral("Obrisati podatak !!! "));
    EXPECT_TRUE(messages[1].text.contains(refused)) << messages[1].text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul WHERE Oznaka = 1 AND Broj = 1")), 1);
    EXPECT_EQ(items(1), 2);
    // The refused delete leaves receipt 1 in place and still current.
    EXPECT_EQ(current(form->frmMain->dataset(), QStringLiteral("Broj")), QStringLiteral("1"));

    // One of its items, a lot taken from.
    key(Qt::Key_Tab);
    messages.clear();
    messages.answers = {mrYes};
    key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].text.contains(refused));
    EXPECT_EQ(items(1), 2);
    // The grid still shows both items, not only the database.
    EXPECT_EQ(form->frmKalkulStavke->dataset()->recordCount(), 2);

    // Receipt 1/5 goes with its lot.
    form->frmMain->dbGrid->setFocus();
    // Ctrl+End moves to the last receipt, 1/5, and the wait lets its items load.
    key(Qt::Key_End, Qt::ControlModifier);
    rest();
    ASSERT_EQ(current(form->frmMain->dataset(), QStringLiteral("Broj")), QStringLiteral("5"));
    messages.clear();
    messages.answers = {mrYes};
    key(Qt::Key_Delete);
    // Only the confirmation is shown, and both the receipt and its item are gone from the
    // database.
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Obrisati podatak !!! ")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul WHERE Oznaka = 1 AND Broj = 5")), 0);
    EXPECT_EQ(items(5), 0);
    form->close();
}

TEST_P(KalkulScreen, TheHeaderChecksItsMarkDatesAndCurrencyAndNumbersPerType)
{
    // Document type 3 is an entry type that has no receipts yet, so its numbering starts at 1.
    conn().exec(QStringLiteral("INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (3, 'Povratnica', TRUE, 1)"));
    auto form = open();
    ASSERT_NE(form, nullptr);
    {
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // An empty mark, then the other business line's receipt's mark.
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("Interni dokument ne može ostati prazan!"));
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            typeFocused(QStringLiteral("UL-3"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("Interni dokument već postoji."));
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            // A mark with an apostrophe passes the check without a message and is stored
            // unchanged, as the check after the dialog shows.
            retype(QStringLiteral("UL-O'10"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.size(), 2);
            // The document type: back to its code.
            key(Qt::Key_Backtab);
            key(Qt::Key_Backtab);
            key(Qt::Key_Backtab);
            ASSERT_EQ(QApplication::focusWidget(), d->frmOznaka->dbLookField);
            retype(QStringLiteral("3"));
            key(Qt::Key_Tab);
            // Saving without an invoice date, then without a currency.
            d->dtpDatFakture->lineEdit()->setFocus();
            retype(QString());
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(messages.last(), QStringLiteral("Molim vas, unesite datum."));
            EXPECT_EQ(QApplication::focusWidget(), d->dtpDatFakture->lineEdit());
            typeFocused(QStringLiteral("10.02.2024"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(messages.last(), QStringLiteral("Molim vas unesite valutu."));
            EXPECT_EQ(QApplication::focusWidget(), d->frmValuta->dbLookField);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul WHERE Oznaka = 3")), 0);
            typeFocused(QStringLiteral("eur"));
            key(Qt::Key_Tab);
            // The rate of the invoice date.
            EXPECT_EQ(d->lIznos->text(), QStringLiteral("117,000"));
            key(Qt::Key_S, Qt::ControlModifier);
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    // Four messages in all: the empty mark, the duplicate mark, the missing date and the missing
    // currency.
    EXPECT_EQ(messages.size(), 4);
    // The first receipt of its type is number 1.
    EXPECT_EQ(text(QStringLiteral("SELECT IntDok FROM _Kalkul WHERE Oznaka = 3 AND Broj = 1")), QStringLiteral("UL-O'10"));
    EXPECT_EQ(text(QStringLiteral("SELECT SifDev FROM _Kalkul WHERE Oznaka = 3 AND Broj = 1")), QStringLiteral("EUR"));

    // Editing receipt 1/1: its own mark is no duplicate, its dates and rate shown.
    messages.clear();
    // Makes receipt 1/1 current through its number and mark before Return opens it for editing.
    form->frmMain->dataset()->locate(QStringLiteral("Broj;Oznaka"), {1, 1}, LocateOptions{false, false, false});
    {
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // When editing, the document type cannot be changed, and the dates, rate, mark and
            // town come from the row.
            EXPECT_FALSE(d->frmOznaka->isEnabled());
            EXPECT_EQ(d->dtpDatFakture->date(), QDate(2024, 3, 5));
            EXPECT_EQ(d->dtpDatKalkul->date(), QDate(2024, 3, 6));
            EXPECT_EQ(d->dtpDatValute->date(), QDate(2024, 4, 5));
            EXPECT_EQ(d->lIznos->text(), QStringLiteral("117,500"));
            EXPECT_EQ(d->dbedtIntDok->text(), QStringLiteral("UL-1"));
            EXPECT_EQ(d->lGrad->text(), QStringLiteral("Niš"));
            // Leaving its own mark by Tab raises no duplicate message, and Escape then gives the
            // edit up.
            key(Qt::Key_Tab);
            key(Qt::Key_Escape);
        });
        key(Qt::Key_Return);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    form->close();
}

TEST_P(KalkulScreen, TheItemDialogRefusesLettersAndGuardsItsPrices)
{
    // Receipt 1/2 has no currency.
    CallerFormName = QStringLiteral("fIzvKarticaArtikla");
    ReceiptToOpenBroj = QStringLiteral("2");
    ReceiptToOpenOznaka = QStringLiteral("1");
    auto form = open();
    ASSERT_NE(form, nullptr);
    key(Qt::Key_Tab);
    {
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // Only the articles of the business line: Sok is the other line's.
            EXPECT_EQ(d->frmArtikal->cbLookBox->count(), 2);
            typeFocused(QStringLiteral("3"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("Podatak ne postoji u traženom katalogu !!!"));
            EXPECT_TRUE(d->frmArtikal->dbLookField->hasFocus());
            EXPECT_EQ(d->frmArtikal->code(), QString());
            messages.clear();
            typeFocused(QStringLiteral("1"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            // No expiry date: a warning, and on to the quantity.
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("Rok trajanja je prazan!"));
            EXPECT_TRUE(d->dbedtKolicina->hasFocus());
            typeFocused(QStringLiteral("2"));
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("5"));
            key(Qt::Key_Tab);
            // No rate: the invoice price stays.
            EXPECT_EQ(shown(d->lValuta), QStringLiteral("0"));
            EXPECT_EQ(shown(d->dbedtFaktCena), QStringLiteral("0,00"));
            // Letters are no price: said by the field's name, and it stays 0.
            typeFocused(QStringLiteral("abc"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("\"abc\" nije broj. Molim vas, unesite broj u polje \"Fakturna cena\"."));
            EXPECT_TRUE(d->dbedtFaktCena->hasFocus());
            EXPECT_EQ(shown(d->dbedtFaktCena), QStringLiteral("0,00"));
            // Tab moves from the invoice price to the rebate percentage, the same order the first
            // test used.
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("x"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("\"x\" nije broj. Molim vas, unesite broj u polje \"Rabat %\"."));
            EXPECT_TRUE(d->edtRabatProc->hasFocus());
            EXPECT_EQ(shown(d->edtRabatProc), QStringLiteral("0,00"));
            // Three messages so far: the empty expiry date, "abc" and "x". The catalogue message
            // was cleared before.
            EXPECT_EQ(messages.size(), 3) << messageTexts().join(QLatin1Char('|')).toStdString();
            // The save is refused for the zero invoice price. After 50, the selling price is 50,
            // with no rebate, cost or margin.
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(messages.last(), QStringLiteral("Fakturna cena ne može biti nula."));
            EXPECT_TRUE(d->dbedtFaktCena->hasFocus());
            retype(QStringLiteral("50"));
            key(Qt::Key_Tab);
            EXPECT_EQ(shown(d->dbedtProdCena), QStringLiteral("50,00"));
            // A selling price of 0 typed: a margin of -50, refused on saving.
            d->dbedtProdCena->setFocus();
            retype(QStringLiteral("0"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(shown(d->dbedtMarza), QStringLiteral("-50,00"));
            EXPECT_EQ(messages.last(), QStringLiteral("Prodajna cena ne može biti nula."));
            EXPECT_TRUE(d->dbedtProdCena->hasFocus());
            // A selling price of 60 gives a margin of 10. The item is saved as Rbr 3 and the
            // dialog stays in insert mode.
            retype(QStringLiteral("60"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(d->inserting());
            // The next item straight away, by Enter from field to field.
            typeFocused(QStringLiteral("2"));
            for (const char *typed : {"", "31.12.2026", "4", "0", "7"}) {
                key(Qt::Key_Return);
                typeFocused(QString::fromLatin1(typed));
            }
            key(Qt::Key_Return);
            EXPECT_EQ(shown(d->dbedtProdCena), QStringLiteral("7,00"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(d->inserting());
            key(Qt::Key_Escape);
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    // Five messages in all: the empty expiry date, "abc", "x", the zero invoice price and the zero
    // selling price.
    EXPECT_EQ(messages.size(), 5) << messageTexts().join(QLatin1Char('|')).toStdString();
    // The next number within the receipt; no expiry date is today.
    const QString lot = QStringLiteral(" FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 3");
    EXPECT_EQ(money(QStringLiteral("SELECT Marza") + lot), QStringLiteral("10.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT ProdCena") + lot), QStringLiteral("60.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT DevCena") + lot), QStringLiteral("5.00"));
    EXPECT_EQ(text(QStringLiteral("SELECT RokTrajanja") + lot).left(10), QDate::currentDate().toString(Qt::ISODate));
    const QString next = QStringLiteral(" FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 4");
    EXPECT_EQ(text(QStringLiteral("SELECT SifArt") + next), QStringLiteral("2"));
    EXPECT_EQ(money(QStringLiteral("SELECT Kolicina") + next), QStringLiteral("4.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT ProdCena") + next), QStringLiteral("7.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT Marza") + next), QStringLiteral("0.00"));
    EXPECT_EQ(text(QStringLiteral("SELECT RokTrajanja") + next).left(10), QStringLiteral("2026-12-31"));
    EXPECT_EQ(columnValues(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    form->close();
    // The article list is every line's again.
    EXPECT_TRUE(dmPodaci->adsArtikli->conditions().isEmpty());
}

// Passing through a lot's fields recomputes nothing: a percentage shows rounded,
// and read back it would move the amount it came from (a margin of 237,67 is
// 33,74 % of 704,33, which gives 237,64); the foreign price passed through leaves
// a corrected invoice price as it is. What is typed is still worked from.
TEST_P(KalkulScreen, PassingThroughALotChangesNothingAndATypedPercentageStillCounts)
{
    // The stored selling price agrees with the costing: 698,33 − 1 + 7 + 237,67 = 942.
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, ZavTros, "
                               "Marza, RokTrajanja, ProdCena) VALUES (1, 1, 3, 2, 2, 6, 698.33, 1, 7, 237.67, '2026-05-31', 942)"));
    auto form = open();
    ASSERT_NE(form, nullptr);
    // The new lot 1/1/3 is the last item of receipt 1, so Tab lands on it as the current row.
    key(Qt::Key_Tab);
    ASSERT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")), QStringLiteral("3"));
    const QString lot = QStringLiteral(" FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 1 AND Rbr = 3");
    // All seven amounts of the lot, each with two decimals, joined into one string for a single
    // comparison.
    const auto stored = [&] {
        QStringList out;
        for (const char *column : {"Kolicina", "DevCena", "FaktCena", "Rabat", "ZavTros", "Marza", "ProdCena"})
            out << money(QStringLiteral("SELECT ") + QLatin1String(column) + lot);
        return out.join(QLatin1Char(' '));
    };
    const QString before = QStringLiteral("2.00 6.00 698.33 1.00 7.00 237.67 942.00");
    ASSERT_EQ(stored(), before);
    {
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(shown(d->edtMarzaProc), QStringLiteral("33,74"));
            // Every field, by Tab, to the selling price, and saved from there.
            for (int i = 0; i < 12; ++i)
                key(Qt::Key_Tab);
            ASSERT_TRUE(d->dbedtProdCena->hasFocus());
            EXPECT_EQ(shown(d->dbedtFaktCena), QStringLiteral("698,33"));
            EXPECT_EQ(shown(d->dbedtMarza), QStringLiteral("237,67"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(d->isVisible());
        });
        key(Qt::Key_Return);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(text(QStringLiteral("SELECT RokTrajanja") + lot).left(10), QStringLiteral("2026-05-31"));
    {
        // The margin's percentage typed: the margin and the selling price follow it.
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // A typed 30 % of the purchase price 704,33 gives 211,299, stored as 211,30, so the
            // selling price becomes 704,33 + 211,30 = 915,63. The other five amounts stay as they
            // were.
            d->edtMarzaProc->setFocus();
            retype(QStringLiteral("30"));
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(d->isVisible());
        });
        key(Qt::Key_Return);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(stored(), QStringLiteral("2.00 6.00 698.33 1.00 7.00 211.30 915.63"));
    form->close();
}

// A lot's expiry date and quantity are what was typed or refused: an impossible
// date is said where it is typed and never becomes today, a quantity of 0 or less
// makes no lot.
TEST_P(KalkulScreen, ALotsDateAndQuantityAreRefusedWhereTyped)
{
    auto form = open();
    ASSERT_NE(form, nullptr);
    key(Qt::Key_Tab);
    {
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            d->cbKont->setChecked(false);
            typeFocused(QStringLiteral("1"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            // Two Tabs from the article reach the edit of the expiry date.
            ASSERT_EQ(QApplication::focusWidget(), d->dtpRokTrajanja->lineEdit());
            // 31.02.2026 does not exist and 30.06 has no year. Each is refused with a message that
            // quotes it and names the field and the format, and the field is left empty.
            for (const char *typed : {"31.02.2026", "30.06"}) {
                SCOPED_TRACE(typed);
                messages.clear();
                retype(QLatin1String(typed));
                key(Qt::Key_Tab);
                EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("\"%1\" nije ispravan datum. Molim vas, unesite datum u polje "
                                                                     "\"Rok trajanja\" kao dd.mm.gggg.")
                                                          .arg(QLatin1String(typed))});
                EXPECT_EQ(QApplication::focusWidget(), d->dtpRokTrajanja->lineEdit());
                EXPECT_TRUE(d->dtpRokTrajanja->isEmpty());
            }
            retype(QStringLiteral("30.06.2026"));
            key(Qt::Key_Tab);
            // Costing by its fields; then quantities that are no quantity of goods.
            for (const auto &[field, typed] : {std::pair{d->dbedtFaktCena, "50"}, std::pair{d->dbedtProdCena, "60"}}) {
                field->setFocus();
                retype(QLatin1String(typed));
            }
            // Each of 0 and −5 is refused at save time with one message, and the focus goes back
            // to the quantity.
            for (const char *quantity : {"0", "-5"}) {
                SCOPED_TRACE(quantity);
                d->dbedtKolicina->setFocus();
                retype(QLatin1String(quantity));
                messages.clear();
                key(Qt::Key_S, Qt::ControlModifier);
                EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Količina mora biti veća od nule.")});
                EXPECT_TRUE(d->dbedtKolicina->hasFocus());
                EXPECT_TRUE(d->isVisible());
            }
            retype(QStringLiteral("2"));
            messages.clear();
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(d->isVisible());
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    const QString lot = QStringLiteral(" FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 1 AND Rbr = 3");
    EXPECT_EQ(money(QStringLiteral("SELECT Kolicina") + lot), QStringLiteral("2.00"));
    EXPECT_EQ(text(QStringLiteral("SELECT RokTrajanja") + lot).left(10), QStringLiteral("2026-06-30"));
    // No item in the whole table has a quantity of 0 or below.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _KalkulStav WHERE Kolicina <= 0")), 0);
    form->close();
}

// A lot invoices took goods from keeps its article: their items name the lot.
TEST_P(KalkulScreen, ALotsArticleIsLockedOnceGoodsWereTaken)
{
    // Lot 1/1/3, which no invoice item names. As the last item it is current when the screen
    // opens.
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena, ProdCena) "
                               "VALUES (1, 1, 3, 2, 1, 10, 12)"));
    auto form = open();
    ASSERT_NE(form, nullptr);
    key(Qt::Key_Tab);
    // Lot 1/1/3 is untouched, 1/1/2 was sold from.
    for (const auto &[rbr, locked] : {std::pair{"3", false}, std::pair{"2", true}}) {
        SCOPED_TRACE(rbr);
        ASSERT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")), QLatin1String(rbr));
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->frmArtikal->isEnabled(), !locked);
            EXPECT_EQ(QApplication::focusWidget(), locked ? static_cast<QWidget *>(d->dtpRokTrajanja->lineEdit())
                                                          : static_cast<QWidget *>(d->frmArtikal->dbLookField));
            key(Qt::Key_Escape);
        });
        key(Qt::Key_Return);
        activate(form.get());
        // Up moves from item 3 to item 2 for the next round.
        key(Qt::Key_Up);
    }
    EXPECT_EQ(messageTexts(), QStringList());
    form->close();
}

// A lot dialog shown again starts afresh: where the focus was when it last closed
// is not left again (a rebate of 1.00 on 300.00 is 0.33 %, which would give 0.99).
TEST_P(KalkulScreen, ALotOpenedAgainKeepsItsRebateToTheCent)
{
    // The lot's selling price is the invoice price less the rebate, 300 − 1 = 299.
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena, Rabat, ProdCena) "
                               "VALUES (1, 2, 3, 2, 1, 300, 1, 299)"));
    CallerFormName = QStringLiteral("fIzvKarticaArtikla");
    ReceiptToOpenBroj = QStringLiteral("2");
    ReceiptToOpenOznaka = QStringLiteral("1");
    auto form = open();
    ASSERT_NE(form, nullptr);
    key(Qt::Key_Tab);
    // Two Ups go from the last item, 3, to item 1 of receipt 2.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    ASSERT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")), QStringLiteral("1"));
    {
        // Given up with the focus in the rebate's percentage.
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // Sold from: the article is locked and the expiry date comes first.
            for (int i = 0; i < 4; ++i)
                key(Qt::Key_Tab);
            ASSERT_TRUE(d->edtRabatProc->hasFocus());
            key(Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
        });
        key(Qt::Key_Return);
    }
    activate(form.get());
    // Two Downs go back to item 3.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_EQ(current(form->frmKalkulStavke->dataset(), QStringLiteral("Rbr")), QStringLiteral("3"));
    {
        OnModal item([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // The rebate shows as 1 / 300 = 0,33 %. If that percentage were read back on leaving
            // it, the rebate would become 0,99 and the selling price 299,01.
            EXPECT_EQ(shown(d->edtRabatProc), QStringLiteral("0,33"));
            EXPECT_EQ(shown(d->dbedtRabat), QStringLiteral("1,00"));
            key(Qt::Key_Tab);
            key(Qt::Key_S, Qt::ControlModifier);
        });
        key(Qt::Key_Return);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(money(QStringLiteral("SELECT Rabat FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 3")), QStringLiteral("1.00"));
    EXPECT_EQ(money(QStringLiteral("SELECT ProdCena FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 2 AND Rbr = 3")), QStringLiteral("299.00"));
    form->close();
}

// A business line without receipts: two empty grids, no item without a receipt,
// and the first receipt entered.
TEST_P(KalkulScreen, ALineWithoutReceiptsStartsEmptyAndTakesOne)
{
    conn().exec(QStringLiteral("INSERT INTO _Poslovi (Sifra, Naziv) VALUES (3, 'Izvoz')"));
    BusinessLineName = QStringLiteral("Izvoz");
    BusinessLineCode = 3;
    auto form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->lTipPosla->text(), QStringLiteral("Moja firma d.o.o. - Izvoz"));
    EXPECT_TRUE(form->frmMain->dataset()->isEmpty());
    EXPECT_TRUE(form->frmKalkulStavke->dataset()->isEmpty());
    key(Qt::Key_Tab);
    // An Insert on the empty item grid is refused with a message that asks for a receipt to be
    // chosen first.
    key(Qt::Key_Insert);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Prvo izaberite slog u gornjoj tabeli.")});
    form->frmMain->dbGrid->setFocus();
    messages.clear();
    {
        // Giving up from an empty mark is no leaving of it: no message.
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulDijalog *>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(d->dbedtIntDok->hasFocus());
            // Cancel is pressed while the empty mark still has the focus.
            QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
            EXPECT_FALSE(d->isVisible());
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_TRUE(form->frmMain->dataset()->isEmpty());
    {
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfKalkulDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // Only the mark and the currency are given. Type 1 already has numbers 1 to 3 across
            // the lines, so this receipt gets 4.
            typeFocused(QStringLiteral("IZ-1"));
            d->frmValuta->dbLookField->setFocus();
            typeFocused(QStringLiteral("EUR"));
            key(Qt::Key_S, Qt::ControlModifier);
        });
        key(Qt::Key_Insert);
    }
    activate(form.get());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Kalkul WHERE TipPosla = 3 AND Oznaka = 1 AND Broj = 4 AND IntDok = 'IZ-1'")), 1);
    EXPECT_EQ(columnValues(form->frmMain->dataset(), QStringLiteral("IntDok")), QStringList{QStringLiteral("IZ-1")});
    form->close();
}

// Ctrl+P shows the selected receipt in the previewer.
TEST_P(KalkulScreen, PrintingShowsTheSelectedReceipt)
{
    auto form = open();
    ASSERT_NE(form, nullptr);
    // Down moves to receipt 2, whose mark is UL-2, and the wait lets the screen settle on it.
    key(Qt::Key_Down);
    rest();
    QString caption;
    int pages = 0;
    {
        OnModal preview([&](QWidget *w) {
            caption = w->windowTitle();
            if (auto *pw = w->findChild<QPrintPreviewWidget *>())
                pages = pw->pageCount();
            // The reject is queued, so the preview closes once the handler has returned, after its
            // title and page count were read.
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
        key(Qt::Key_P, Qt::ControlModifier);
    }
    EXPECT_EQ(caption, QStringLiteral("Pregled štampe: Prijemnica UL-2"));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(messageTexts(), QStringList());
    form->close();
}

// TEST_P cases run only through an instantiation of the suite, and this line supplies it for every
// test above.
VENDROLIS_BOTH_ENGINES(KalkulScreen);

} // namespace
