// The invoice screens as a person uses them, by keyboard: the invoice list with
// its running totals and the items under it, the header dialog with its dates
// and partner, the item dialog taking goods from a lot with every figure that
// follows, payments and the whole-invoice rebate.
#include "InvoiceFixture.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Decimal.h"
#include "data/Format.h"
#include "data/Global.h"
#include "documents/f_Fakt.h"
#include "documents/f_FaktStavkeDijalog.h"
#include "documents/f_FaktUplate.h"
#include "documents/f_HRabat.h"
#include "framework/Screens.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrintPreviewWidget>
#include <map>

namespace {

class InvoiceScreens : public ScreenTest {
protected:
    // The base SetUp must run first, because it provides the connection that conn() returns. The
    // fixture rows and globals are only meaningful once that database exists.
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A skipped or failed base setup leaves no usable database, so the fixture rows are not
        // inserted into it.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Fills lots 1/1/1 to 1/1/4, invoices 2/1 to 2/3 and their partners. Every test below
        // reads these figures, such as lot 1/1/1 holding 10 Čaj bought at 80.00.
        fillInvoiceFixture(conn());
        BusinessLineCode = 1;
        // Together with CompanyName this gives the screen's caption "Firma - Veleprodaja", which
        // the first test checks on lTipPosla.
        BusinessLineName = QStringLiteral("Veleprodaja");
        CompanyName = QStringLiteral("Firma");
        // "fUI" is the hub as caller. The report-opening test shows that with this caller the
        // screen ignores any handed-over invoice and stands on the first one.
        CallerFormName = QStringLiteral("fUI");
    }
    // The globals are process-wide, so a test that sets the caller or an invoice to open would
    // otherwise leak them into the next test. They are cleared before the base teardown releases
    // the database.
    void TearDown() override
    {
        CallerFormName.clear();
        InvoiceToOpenBroj.clear();
        InvoiceToOpenOznaka.clear();
        ScreenTest::TearDown();
    }
    // The first column of the first row of `sql`, as the connection returns it, for checks made
    // after a screen has closed.
    QVariant one(const QString &sql) { return conn().scalar(sql); }
    // Turns a scalar into a double so that checks like 12.0 or 81.25 compare by value, whether the
    // connection hands back a Decimal variant or a plain numeric one.
    double number(const QString &sql)
    {
        const QVariant v = conn().scalar(sql);
        return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
    }

    // Runs `act` on the invoice screen once it is up, then closes it.
    void withScreen(const std::function<void(TfFakt &)> &act)
    {
        // The form lives on the stack for exactly one exec(). Its datasets and grids are read
        // inside `act` while it is up.
        TfFakt form;
        // The hook fires only for the form itself, because of the predicate below, and not for
        // dialogs it opens later. After `act`, aExit closes the form so that exec() returns and
        // the test goes on.
        OnModal shown([&](QWidget *) {
            act(form);
            form.aExit->trigger();
        }, [&](QWidget *w) { return w == &form; });
        // Blocks until aExit closes the form. The hook above therefore had to be armed before this
        // call.
        form.exec();
    }
    // Stands the invoice list on invoice 2/broj. Every fixture invoice has type (Oznaka) 2. The
    // result is false when no such row is listed, for example 2/3 of the other business line, so
    // callers wrap it in ASSERT_TRUE.
    static bool standOn(TfFakt &form, int broj)
    {
        return form.frmMain->dataset()->locate(QStringLiteral("Oznaka;Broj"), {2, broj}, LocateOptions{false, false, false});
    }
    // Enters the item grid, as a click into it does, and rests until it has read.
    static void enterItems(TfFakt &form)
    {
        // Waits 300 ms of event-loop time before taking focus.
        QTest::qWait(300);
        // Focus in the item grid makes it the active grid. Insert then opens the item dialog
        // instead of the header dialog.
        form.frmFaktStav->dbGrid->setFocus();
        QApplication::processEvents();
        // If the focus did not land in the item grid, the test stops here rather than opening the
        // wrong dialog on Insert.
        ASSERT_EQ(form.activeGrid(), form.frmFaktStav);
    }
    // The item dialog for a new item of the current invoice, driven by `act`.
    static void newItem(TfFakt &form, const std::function<void(TfFaktStavkeDijalog &)> &act)
    {
        // Insert on the item grid is what makes the screen open the item dialog for a new row, so
        // the item grid must be active first.
        enterItems(form);
        // Hooked to the dialog by its object name. An ASSERT failing inside the lambda only
        // returns from the lambda, so the Escape below is skipped in that case.
        OnModal dialog([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            act(*d);
            // A dialog still open after `act`, such as one that refused a save, is closed with
            // Escape. Without this, Insert's modal loop would never return and the test would
            // hang.
            if (d->isVisible())
                key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktStavkeDijalog")));
        // Sent after the hook is armed. The dialog's modal loop runs inside this call, so `act`
        // has finished by the time it returns.
        key(Qt::Key_Insert);
    }
    // Types an article's name into the lot chooser and takes the row `down` rows below the first.
    static void chooseLot(TfFaktStavkeDijalog &d, const QString &name, int down)
    {
        // A new item's dialog opens with focus in the chooser's edit. The typed name below goes
        // nowhere if it does not.
        ASSERT_TRUE(d.cbNazivArt->edit()->hasFocus());
        type(d.cbNazivArt->edit(), name);
        // Typing a name opens the lot list filtered by it. A closed popup would make the Down and
        // Return keys act on the dialog instead.
        ASSERT_TRUE(d.cbNazivArt->popupVisible());
        shot(&d, "item-chooser");
        // Row 0 is the first lot shown for the name. For Čaj, ordered by expiry, down = 1 takes
        // 1/1/1 and down = 2 takes 1/1/4.
        for (int i = 0; i < down; ++i)
            key(Qt::Key_Down);
        key(Qt::Key_Return);
    }
    // Types into the focused field, replacing what it holds, and leaves it with Tab.
    static void enter(QWidget *field, const QString &text)
    {
        // The event loop runs after setting focus so that the field's focus-in handling finishes
        // before its text is cleared.
        field->setFocus();
        QApplication::processEvents();
        // Old text is removed by keystrokes, the way a person would remove it, so the editor sees
        // an edit and not a programmatic set.
        clearByKeys(field);
        type(field, text);
        // The dialogs work out dependent figures and validate on leaving a field. A field that is
        // only typed into and never left changes nothing else.
        key(Qt::Key_Tab);
    }
    // A field of the current row as the database holds it ("100.00"), not as the grid shows it.
    // With VENDROLIS_SHOTS naming a folder, a picture of the window as it stands, to look at.
    static void shot(QWidget *w, const char *name)
    {
        // Without the variable set, shot does nothing and tests run without writing files.
        const QString folder = qEnvironmentVariable("VENDROLIS_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Pending paints are flushed first, so the picture shows the figures the last keystrokes
        // produced.
        QApplication::processEvents();
        // The whole top-level window is grabbed, even when a child widget is passed, and saved as
        // <name>.png in the folder.
        w->window()->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    // A non-null Decimal field is written by Decimal::toString, with a point and its scale, for
    // example "100.00". Any other field, including a null Decimal, comes through asString.
    static QString value(Dataset *ds, const char *field)
    {
        const Field &f = ds->fieldByName(QString::fromLatin1(field));
        return f.dataType() == FieldType::Decimal && !f.isNull() ? f.asDecimal().toString() : f.asString();
    }
    // Walks the dataset from first to eof, so the current row is moved afterwards. Callers that
    // need a row locate it again after calling this.
    static QStringList column(Dataset *ds, const char *field)
    {
        QStringList out;
        for (ds->first(); !ds->eof(); ds->next())
            out << value(ds, field);
        return out;
    }

    HangGuard guard{60000};
};

// One new item on invoice 2/1 from lot 1/1/1, following every figure the dialog derives as each
// field is left, then the totals the invoice list shows once the dialog closes.
TEST_P(InvoiceScreens, TheItemDialogWorksOutEveryFigureAsTheyAreEnteredAndKeepsTheRebatePercentage)
{
    withScreen([&](TfFakt &form) {
        // Both models are checked for consistent signals and indexes throughout the test. Any
        // breach is fatal, so a faulty reset during the dialog's edits fails here.
        QAbstractItemModelTester t1(form.frmMain->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester t2(form.frmFaktStav->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(form.lTipPosla->text(), QStringLiteral("Firma - Veleprodaja"));
        EXPECT_EQ(form.frmMain->dataset()->recordCount(), 2) << "only the invoices of the business line";
        ASSERT_TRUE(standOn(form, 1));
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            // The dialog's own dataset holds the new item row. value() reads from it the figures
            // as the database would store them.
            Dataset *item = d.dataset();
            // The buyer's standing second rebate on the new item.
            EXPECT_EQ(value(item, "HRabat"), QStringLiteral("2.00"));
            // Čaj lots by expiry: 1/1/2, 1/1/1, 1/1/4; the second is the one bought at 80.
            chooseLot(d, QStringLiteral("čaj"), 1);
            EXPECT_EQ(d.cbNazivArt->text(), QStringLiteral("Čaj"));
            EXPECT_EQ(value(item, "KalkRbr"), QStringLiteral("1"));
            EXPECT_EQ(value(item, "SifArt"), QStringLiteral("1"));
            EXPECT_EQ(value(item, "Cena"), QStringLiteral("80.00"));
            EXPECT_EQ(value(item, "ProcPDV"), QStringLiteral("18.00"));
            // Labels show figures in display form, with a decimal comma. Before any quantity is
            // taken, the lot's full stock of 10 is shown.
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("10,00"));
            EXPECT_EQ(d.lNabCena->text(), QStringLiteral("80,00"));
            EXPECT_EQ(d.lRok->text(), QStringLiteral("30.06.2025"));
            EXPECT_EQ(d.lProdCena->text(), QStringLiteral("100,00"));
            EXPECT_TRUE(d.dbedtKolicina->hasFocus());

            // Quantity already has focus after the lot is chosen, so the digits go straight in.
            // Tab leaves the field and the stock label drops to 10 - 4 = 6.
            type(d.dbedtKolicina, QStringLiteral("4"));
            key(Qt::Key_Tab);
            shot(&d, "item-lot-chosen");
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("6,00"));
            EXPECT_TRUE(d.edtCenaProc->hasFocus());
            // A markup of 25 % on the lot's purchase price of 80.00 sets the price to 100.00. Four
            // pieces at that price give the value 400.00.
            enter(d.edtCenaProc, QStringLiteral("25"));
            EXPECT_EQ(value(item, "Cena"), QStringLiteral("100.00"));
            EXPECT_EQ(d.lVrednost->text(), QStringLiteral("400,00"));
            // Rebate 5 % of 400.00 = 20.00. The buyer's 2 % second rebate is 8.00, the base is 400
            // - 20 - 8 = 372.00, VAT at 18 % is 66.96, and the total is 438.96.
            enter(d.edtRabatProc, QStringLiteral("5"));
            EXPECT_EQ(value(item, "Rabat"), QStringLiteral("20.00"));
            EXPECT_EQ(d.edtRabat2->text(), QStringLiteral("8,00"));
            EXPECT_EQ(d.lOsnovica->text(), QStringLiteral("372,00"));
            EXPECT_EQ(d.edtPDV->text(), QStringLiteral("66,96"));
            EXPECT_EQ(d.lUkupno->text(), QStringLiteral("438,96"));
            shot(&d, "item-figures");

            // Five instead of four: the rebate stays 5 %, the amounts follow.
            enter(d.dbedtKolicina, QStringLiteral("5"));
            EXPECT_EQ(value(item, "Rabat"), QStringLiteral("25.00"));
            EXPECT_EQ(d.edtRabat2->text(), QStringLiteral("10,00"));
            EXPECT_EQ(d.lOsnovica->text(), QStringLiteral("465,00"));
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("5,00"));

            // Saved; continuous entry starts the next item with the buyer's rebate again.
            save(&d);
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.inserting());
            EXPECT_EQ(value(item, "HRabat"), QStringLiteral("2.00"));
            EXPECT_EQ(d.lOsnovica->text(), QString());
            EXPECT_TRUE(d.cbNazivArt->edit()->hasFocus());
            EXPECT_EQ(d.cbNazivArt->text(), QString());
            // The list shows the lot's stock after the item.
            ASSERT_TRUE(d.cbNazivArt->dataset()->locate(QStringLiteral("Broj;Rbr;Oznaka"), {1, 1, 1}, LocateOptions{false, false, false}));
            EXPECT_EQ(value(d.cbNazivArt->dataset(), "Kolicina"), QStringLiteral("5.00"));
        });
        // The invoice's totals in the list at once, its item below it.
        Dataset *inv = form.frmMain->dataset();
        EXPECT_EQ(value(inv, "Broj"), QStringLiteral("1"));
        EXPECT_EQ(value(inv, "SumVrednost"), QStringLiteral("500.00"));
        EXPECT_EQ(value(inv, "SumRabat"), QStringLiteral("25.00"));
        EXPECT_EQ(value(inv, "SumaHRabatVr"), QStringLiteral("10.00"));
        EXPECT_EQ(value(inv, "SumOsnovica"), QStringLiteral("465.00"));
        // The margin is the base less the purchase cost: 465 - 5 × 80 = 65.00.
        EXPECT_EQ(value(inv, "SumMarza"), QStringLiteral("65.00"));
        EXPECT_EQ(form.frmFaktStav->dataset()->recordCount(), 1);
        EXPECT_EQ(value(form.frmFaktStav->dataset(), "Rbr"), QStringLiteral("1"));
        // Closing the item dialog hands focus back to the invoice grid, not the item grid.
        EXPECT_TRUE(form.frmMain->dbGrid->hasFocus());
        shot(&form, "invoices");
    });
    // Exactly one row is stored, so the blank continuous-entry row that Escape left behind was not
    // saved.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1")).toInt(), 1);
    // No message box appeared during the whole flow.
    EXPECT_EQ(messageTexts(), QStringList());
    // The chooser's layout is kept beside the program.
    EXPECT_TRUE(QFile::exists(TfFaktStavkeDijalog::layoutPath()));
}

// Three refusals and one warning on invoice 2/1. A shortfall only warns, while an expired lot only
// warns on being chosen. A deleted lot, a missing lot, a zero price or a zero quantity each stop
// the save.
TEST_P(InvoiceScreens, StockExpiryAndMissingLotAreToldButOnlyAMissingLotStopsTheSave)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        // More than the lot holds: a warning and the shortfall, and the item may still be saved.
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            chooseLot(d, QStringLiteral("Čaj"), 1);
            messages.clear();
            // 12 taken from a lot of 10 shows -2 left. A warning appears and focus stays in
            // quantity, but the value is kept.
            enter(d.dbedtKolicina, QStringLiteral("12"));
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("-2,00"));
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Nemate dovoljnu količinu artikla na lageru.")});
            EXPECT_TRUE(d.dbedtKolicina->hasFocus());
            // With continuous entry off, a successful save closes the dialog. That closing is what
            // shows the shortfall did not stop the save.
            d.cbKont->setChecked(false);
            save(&d);
            EXPECT_FALSE(d.isVisible());
        });
        // The stored quantity is the one typed, 12, even though the lot held only 10.
        EXPECT_EQ(number(QStringLiteral("SELECT Kolicina FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")), 12.0);

        // A lot past its expiry on the invoice date: a warning naming the date.
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            messages.clear();
            // Kafa has one lot, 1/1/3, whose expiry comes before the invoice date, so choosing it
            // warns with that expiry.
            chooseLot(d, QStringLiteral("kafa"), 0);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Rok trajanja izabranog artikla je istekao 31.01.2024.")});
            EXPECT_EQ(value(d.dataset(), "KalkRbr"), QStringLiteral("3"));
        });

        // A lot another desktop deleted after it was chosen: said, nothing saved.
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            chooseLot(d, QStringLiteral("kafa"), 0);
            enter(d.dbedtKolicina, QStringLiteral("1"));
            // Deleting the lot row through the connection plays the other desktop. The dialog
            // still holds the lot it showed, and the save must find the lot gone.
            conn().exec(QStringLiteral("DELETE FROM _KalkulStav WHERE Oznaka = 1 AND Broj = 1 AND Rbr = 3"));
            messages.clear();
            save(&d);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral(
                                          "Izabrani artikal više nije na lageru (kalkulacija je obrisana). Molim vas, odaberite artikal.")});
            EXPECT_TRUE(d.isVisible());
            // Focus returns to the chooser, so the user can pick another lot straight away.
            EXPECT_TRUE(d.cbNazivArt->edit()->hasFocus());
        });

        // OK with a price and a quantity but no lot: said, nothing saved; then zero price and quantity.
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            // Each case types a quantity and a price without choosing a lot, except on the second
            // and third passes, which follow the first in the same dialog. Each expects exactly
            // one message and no save.
            const struct {
                const char *quantity, *price, *message;
            } cases[] = {
                {"1", "50", "Molim vas, odaberite artikal."},
                {"1", "0", "Cena mora biti razlicita od nule."},
                {"0", "50", "Količina mora biti veća od nule."},
            };
            // All cases share one dialog. The dialog stays open after each refused save, so the
            // next case types over the previous values.
            for (const auto &c : cases) {
                SCOPED_TRACE(c.message);
                enter(d.dbedtKolicina, QLatin1String(c.quantity));
                enter(d.dbedtCena, QLatin1String(c.price));
                messages.clear();
                save(&d);
                EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
                EXPECT_TRUE(d.isVisible());
            }
        });
    });
    // Only the 12-piece item from the first dialog was stored. Every other attempt in this test
    // left the table untouched.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1")).toInt(), 1);
}

// F5 in the item dialog replaces a chosen Čaj lot with the one that expires first. It brings that
// lot's stock, purchase price and selling price with it.
TEST_P(InvoiceScreens, F5TakesTheLotWithTheEarliestExpiryAtItsSellingPrice)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            // Starting from the latest lot, F5 has to change the lot and not simply keep the one
            // already chosen.
            chooseLot(d, QStringLiteral("Čaj"), 2); // the latest expiry, 1/1/4
            EXPECT_EQ(value(d.dataset(), "KalkRbr"), QStringLiteral("4"));
            key(Qt::Key_F5);
            EXPECT_EQ(value(d.dataset(), "KalkRbr"), QStringLiteral("2"));
            // The price becomes lot 1/1/2's selling price, 95.00, not a markup on the previous
            // lot.
            EXPECT_EQ(value(d.dataset(), "Cena"), QStringLiteral("95.00"));
            EXPECT_EQ(d.lRok->text(), QStringLiteral("31.12.2024"));
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("5,00"));
            EXPECT_EQ(d.lNabCena->text(), QStringLiteral("70,00"));
            EXPECT_EQ(d.cbNazivArt->text(), QStringLiteral("Čaj"));
            // The markup is derived from the lot's figures: (95 - 70) / 70 = 35.714 %, shown as
            // 35,71.
            EXPECT_EQ(d.edtCenaProc->text(), QStringLiteral("35,71"));
            // The lot set by F5 is saved at its selling price, the markup left as shown.
            enter(d.dbedtKolicina, QStringLiteral("1"));
            // Continuous entry off, so the dialog closes on a successful save.
            d.cbKont->setChecked(false);
            save(&d);
            EXPECT_FALSE(d.isVisible());
        });
    });
    EXPECT_EQ(one(QStringLiteral("SELECT KalkRbr FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")).toInt(), 2);
    // The stored price is the selling price F5 brought, 95.00. It is not recomputed from the
    // rounded 35,71 % markup, which would give 94.997.
    EXPECT_EQ(number(QStringLiteral("SELECT Cena FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")), 95.0);
}

// Lots past their expiry on the invoice's day are marked in the list; F5 takes the
// shortest expiry still good on that day, and a lot past it, however taken, is
// warned of with its date.
TEST_P(InvoiceScreens, ExpiredLotsAreMarkedAndF5TakesTheShortestExpiryStillGood)
{
    // The invoice date is moved so that more lots fall past their expiry. Each case names the lots
    // the list must mark, the lot F5 must take, and the warning F5 must give, if any.
    const struct {
        const char *invoiceDay;
        QStringList expired; // lots marked in the list, "Broj/Rbr"
        const char *f5Lot;   // KalkRbr F5 takes
        const char *warning;
    } cases[] = {
        {"2024-03-01", {QStringLiteral("1/3")}, "2", ""},
        {"2025-03-01", {QStringLiteral("1/2"), QStringLiteral("1/3")}, "1", ""},
        {"2026-06-01", {QStringLiteral("1/1"), QStringLiteral("1/2"), QStringLiteral("1/3"), QStringLiteral("1/4")}, "2",
         "Rok trajanja izabranog artikla je istekao 31.12.2024."},
    };
    // Every case rewrites the header date before opening a fresh screen, so the lot list and F5
    // read that day.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.invoiceDay);
        // Only invoice 2/1's date changes. The lots' expiries stay as the fixture set them.
        conn().exec(QStringLiteral("UPDATE _Fakt SET DatFakture = :d WHERE Oznaka = 2 AND Broj = 1"),
                    {{QStringLiteral("d"), QDate::fromString(QLatin1String(c.invoiceDay), Qt::ISODate)}});
        withScreen([&](TfFakt &form) {
            ASSERT_TRUE(standOn(form, 1));
            newItem(form, [&](TfFaktStavkeDijalog &d) {
                // The chooser's model carries the marking as a background and a tooltip on column
                // 0. Rows without a background are lots still good on the invoice date.
                const DatasetModel *m = d.cbNazivArt->model();
                Dataset *list = d.cbNazivArt->dataset();
                QStringList marked;
                for (int r = 0; r < m->rowCount(); ++r) {
                    const QVariant look = m->data(m->index(r, 0), Qt::BackgroundRole);
                    const QString tip = m->data(m->index(r, 0), Qt::ToolTipRole).toString();
                    // Each row is named as calculation number/row, for example "1/3", from the
                    // chooser dataset's values at that row.
                    const QString lot = QStringLiteral("%1/%2").arg(list->valueAt(r, list->fieldIndex(QStringLiteral("Broj"))).toString(),
                                                                   list->valueAt(r, list->fieldIndex(QStringLiteral("Rbr"))).toString());
                    if (look.isValid()) {
                        marked << lot;
                        // The tooltip of every marked row names that lot's own expiry in display
                        // form.
                        EXPECT_EQ(tip, QStringLiteral("Rok trajanja je istekao %1.")
                                           .arg(Format::date(list->valueAt(r, list->fieldIndex(QStringLiteral("RokTrajanja"))).toDate())));
                    }
                }
                // The model lists lots in its own order, so the names are sorted before comparison
                // with the expected list.
                marked.sort();
                EXPECT_EQ(marked, c.expired);
                chooseLot(d, QStringLiteral("Čaj"), 2); // the latest expiry, 1/1/4
                // In the last case the chosen lot 1/1/4 is itself expired and warns on choosing.
                // Clearing here leaves only what F5 says.
                messages.clear();
                key(Qt::Key_F5);
                EXPECT_EQ(value(d.dataset(), "KalkRbr"), QLatin1String(c.f5Lot));
                // An empty warning in a case means F5 must say nothing. In the last case every Čaj
                // lot is past its date, so F5 falls back to 1/1/2 and names its expiry.
                EXPECT_EQ(messageTexts(), *c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList());
            });
        });
    }
}

// Column order, width, hidden columns and sort changed in one opening of the lot list come back in
// the next, through the layout file that the first test checks exists.
TEST_P(InvoiceScreens, TheLotListKeepsItsColumnsAndOrderFromOneOpeningToTheNext)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        // Columns: Sifra 0, Naziv 1, RokTrajanja 2, Kolicina 3, KatBroj 4 ...
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            // The chooser's grid header, whose logical sections are the dataset's columns. The
            // comment above lists the first five.
            QHeaderView *h = d.cbNazivArt->grid()->horizontalHeader();
            EXPECT_EQ(h->visualIndex(3), 3);
            // Moves the stock column (logical 3) to the front, widens the name column (logical 1)
            // to 333 px and hides catalogue number (logical 4). The second opening checks each of
            // these.
            h->moveSection(h->visualIndex(3), 0);
            h->resizeSection(1, 333);
            h->setSectionHidden(4, true);
            // Down in the chooser's edit opens the list, the same way typing does in chooseLot.
            key(Qt::Key_Down); // opens the list
            ASSERT_TRUE(d.cbNazivArt->popupVisible());
            QApplication::processEvents();
            // A click on the title of the stock: the list in order of stock.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 10, h->height() / 2));
            EXPECT_EQ(d.cbNazivArt->dataset()->sort(), QStringLiteral("Kolicina ASC"));
            // Escape closes only the popup. The dialog's own Escape handling does not run while
            // the list is open.
            key(Qt::Key_Escape); // the list closes, the dialog stays
            EXPECT_FALSE(d.cbNazivArt->popupVisible());
            EXPECT_TRUE(d.isVisible());
        });
    });
    // Another screen, another dialog, the list in its designed order: all from the file.
    dmPodaci->spNaStanju->setSort(QString());
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            QHeaderView *h = d.cbNazivArt->grid()->horizontalHeader();
            // Stock, logical 3, is back at visual position 0, with the other changes below it.
            EXPECT_EQ(h->visualIndex(3), 0);
            EXPECT_EQ(h->sectionSize(1), 333);
            EXPECT_TRUE(h->isSectionHidden(4));
            EXPECT_EQ(d.cbNazivArt->dataset()->sort(), QStringLiteral("Kolicina ASC"));
            d.cbNazivArt->dataset()->first();
            // By stock ascending, Kafa's 3 comes first. The Čaj lots hold 5, 10 and 20 - 6 = 14.
            EXPECT_EQ(value(d.cbNazivArt->dataset(), "Kolicina"), QStringLiteral("3.00")); // Kafa, the smallest stock
        });
    });
}

// An item already stored is opened read-only and shows what was stored. Its own quantity counts as
// available in its lot, and its currency and rate come from its own lot's calculation.
TEST_P(InvoiceScreens, AnExistingItemIsOnlyShownAndCountsItsOwnQuantityAsAvailable)
{
    // Item 2/1/1 holds 4 of lot 1/1/1 at 100.00, with rebate 20.00 and second rebate 2 %. These
    // are the same figures the first test reached by typing.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, "
                               "KalkBroj, KalkRbr) VALUES (2, 1, 1, 1, 4, 100, 20, 2, 18, 1, 1, 1)"));
    // The item's lot was bought in EUR; the stock list starts on a lot bought in USD.
    conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro'), ('USD', 'Dolar')"));
    // EUR has rate 117.123 from before the invoice date. The dialog must show that rate with its
    // three decimals.
    conn().exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere) VALUES ('EUR', '2024-01-01', 117.123, 1), "
                               "('USD', '2024-01-01', 100, 1)"));
    // Calculation 1/1 is made EUR, so every fixture lot, including the item's 1/1/1, is in EUR.
    conn().exec(QStringLiteral("UPDATE _Kalkul SET SifDev = 'EUR' WHERE Oznaka = 1 AND Broj = 1"));
    // A second calculation, 1/2, in USD with one Čaj lot. The stock list starts on it, and the
    // dialog must not take its currency from the list.
    conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatKalkul, DatValute, Magacin, TipPosla, "
                               "SifDev) VALUES (1, 2, 1, 'UL-2', '2024-02-01', '2024-02-01', '2024-02-01', 1, 1, 'USD')"));
    conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, ZavTros, Marza, "
                               "RokTrajanja, ProdCena) VALUES (1, 2, 1, 1, 5, 0, 50, 0, 0, 10, '2024-06-01', 60)"));
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        // Return on the item grid, below, opens the current item. Insert would open a new one.
        enterItems(form);
        // Cleared so that the only message counted is the one the dialog gives on opening an
        // existing item.
        messages.clear();
        OnModal dialog([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(messageTexts(),
                      QStringList{QStringLiteral("Izmena nije moguca. \nMolim vas, obrisite stavku i ponovo je dodajte.")});
            // OK is disabled and the lot chooser is hidden. The article is only shown in a label.
            EXPECT_FALSE(d->btnOk->isEnabled());
            EXPECT_FALSE(d->cbNazivArt->isVisible());
            EXPECT_EQ(d->lNazivArt->text(), QStringLiteral("Čaj"));
            // The markup is derived from the stored price and the lot's purchase price: (100 - 80)
            // / 80 = 25 %. The rebate percentage is 20 of 400 = 5 %.
            EXPECT_EQ(d->edtCenaProc->text(), QStringLiteral("25,00"));
            EXPECT_EQ(d->edtRabatProc->text(), QStringLiteral("5,00"));
            // Base 400 - 20 - 8 = 372.00 and total 372 + 66.96 = 438.96, worked out from the
            // stored figures.
            EXPECT_EQ(d->lOsnovica->text(), QStringLiteral("372,00"));
            EXPECT_EQ(d->lUkupno->text(), QStringLiteral("438,96"));
            // Its own lot's currency and rate, not those of the row the stock list stands on.
            EXPECT_EQ(d->LSifDev->text(), QStringLiteral("EUR"));
            EXPECT_EQ(d->lKurs->text(), QStringLiteral("117,123"));
            // Leaving its quantity: the lot holds 6 after it, and its own 4 still count as its own.
            d->dbedtKolicina->setFocus();
            key(Qt::Key_Tab);
            EXPECT_EQ(d->lKolicina->text(), QStringLiteral("6,00"));
            // Ctrl+S with OK disabled leaves the dialog open and nothing is saved.
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(d->isVisible()) << "an existing item cannot be saved";
            key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktStavkeDijalog")));
        // Opens the current item's dialog. Its modal loop runs within this call, so the hook's
        // checks have run before the quantity is read back.
        key(Qt::Key_Return);
    });
    // The existing item's quantity is unchanged after the dialog is closed with Escape.
    EXPECT_EQ(number(QStringLiteral("SELECT Kolicina FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")), 4.0);
}

// Each item of an invoice as the item dialog shows it is what the item list and
// the printed invoice give: its base after both rebates, its VAT and its total,
// to the cent, also for an item whose value and second rebate have fractions of
// a cent (2,5 x 0,33 = 0,825 less 0,07 less 3 % = 0,73025: base 0,73, VAT 0,13).
TEST_P(InvoiceScreens, EachItemTheDialogShowsIsWhatTheInvoicePrints)
{
    // A fourth item on invoice 2/2 whose value, 2.5 × 0.33 = 0.825, and second rebate, 3 %, both
    // have fractions of a cent.
    conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, "
                               "KalkBroj, KalkRbr) VALUES (2, 2, 4, 1, 2.5, 0.33, 0.07, 3, 18, 1, 1, 4)"));
    // The print procedure is run directly for invoice 2/2. Its per-item figures are what the list
    // and the dialog must match.
    StoredProc print;
    print.setConnection(&conn());
    print.setProcedureName(QStringLiteral("sp_StampaFaktStav"));
    print.setParameter(QStringLiteral("@Oznaka"), 2);
    print.setParameter(QStringLiteral("@Broj"), 2);
    print.open();
    // Three fixture items plus the one inserted above.
    ASSERT_EQ(print.recordCount(), 4);
    struct Shown {
        QString base, vat, total;
    };
    // Keyed by item number, so each screen row can be located by Rbr and compared with its printed
    // figures.
    std::map<int, Shown> printed;
    for (print.first(); !print.eof(); print.next())
        printed[int(print.fieldByName(QStringLiteral("Rbr")).asInteger())] = {
            Format::amount(print.fieldByName(QStringLiteral("Osnovica")).asDecimal()),
            Format::amount(print.fieldByName(QStringLiteral("PorezUkupan")).asDecimal()),
            Format::amount(print.fieldByName(QStringLiteral("UkupnoSaPDV")).asDecimal())};
    EXPECT_EQ(printed[4].base, QStringLiteral("0,73"));
    EXPECT_EQ(printed[4].vat, QStringLiteral("0,13"));
    // Item 2 is two pieces at 100 with a 2 % second rebate: base 196.00, VAT 35.28, total 231.28.
    EXPECT_EQ(printed[2].total, QStringLiteral("231,28")); // 200 less 2 %, 18 % of 196

    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 2));
        enterItems(form);
        Dataset *items = form.frmFaktStav->dataset();
        // For each printed item: locate it in the item list, compare the list's base and total,
        // then open its dialog and compare base, VAT and total there.
        for (const auto &[rbr, expected] : printed) {
            SCOPED_TRACE(rbr);
            ASSERT_TRUE(items->locate(QStringLiteral("Rbr"), rbr));
            EXPECT_EQ(Format::amount(items->fieldByName(QStringLiteral("Osnovica")).asDecimal()), expected.base);
            EXPECT_EQ(Format::amount(items->fieldByName(QStringLiteral("UkupnoSaPDV")).asDecimal()), expected.total);
            // Opening an existing item shows a message first, as the previous test shows. OK is
            // given as the answer to it.
            answerWith(mrOk);
            OnModal dialog([&](QWidget *w) {
                auto *d = qobject_cast<TfFaktStavkeDijalog *>(w);
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->lOsnovica->text(), expected.base);
                EXPECT_EQ(d->edtPDV->text(), expected.vat);
                EXPECT_EQ(d->lUkupno->text(), expected.total);
                key(Qt::Key_Escape);
            }, named(QStringLiteral("fFaktStavkeDijalog")));
            // Return opens the located item's dialog. Escape inside the hook closes it, without
            // saving, before the next item.
            key(Qt::Key_Return);
        }
    });
}

// After the list's own columns each invoice shows its total with VAT and what
// is still owed; the payments window names the invoice with both and shows,
// beside each payment, what was owed once it was made.
TEST_P(InvoiceScreens, TheListAndThePaymentsWindowShowTheTotalAndWhatIsStillOwed)
{
    // Invoice 2/2: bases 300.00 + 196.00 + 95.00, VAT 54.00 + 35.28 + 17.10: 697.38 in all.
    withScreen([&](TfFakt &form) {
        // The two figures are appended as the list's last columns. Their field names and titles
        // are checked by position from the end.
        const QList<GridColumn> &cols = form.frmMain->model()->columns();
        ASSERT_GE(cols.size(), 2);
        EXPECT_EQ(cols.at(cols.size() - 2).field, QStringLiteral("SumUkupno"));
        EXPECT_EQ(cols.at(cols.size() - 2).title, QStringLiteral("Ukupno sa PDV"));
        EXPECT_EQ(cols.at(cols.size() - 1).field, QStringLiteral("SumDug"));
        EXPECT_EQ(cols.at(cols.size() - 1).title, QStringLiteral("Dug"));
        ASSERT_TRUE(standOn(form, 2));
        Dataset *inv = form.frmMain->dataset();
        // Nothing has been paid on 2/2 yet, so the debt equals the total with VAT.
        EXPECT_EQ(value(inv, "SumUkupno"), QStringLiteral("697.38"));
        EXPECT_EQ(value(inv, "SumDug"), QStringLiteral("697.38"));
        // F1 acts on the invoice list, so the list grid must have focus for the payments to be
        // those of 2/2.
        form.frmMain->dbGrid->setFocus();
        OnModal payments([&](QWidget *w) {
            auto *p = qobject_cast<TfFaktUplate *>(w);
            ASSERT_NE(p, nullptr);
            // The label names the invoice by its mark and number, then the buyer, the total, what
            // is paid and what is owed, in display form.
            EXPECT_EQ(p->lFaktura->text(),
                      QStringLiteral("Faktura R-2 (2/2), Treći kupac — iznos sa PDV: 697,38, uplaćeno: 0,00, preostali dug: 697,38"));
            OnModal dialog([&](QWidget *dw) {
                auto *d = qobject_cast<TfFaktUplateDijalog *>(dw);
                ASSERT_NE(d, nullptr);
                // Two payments typed with a decimal comma, entered one after the other in the same
                // dialog. Continuous entry keeps it open between them.
                for (const char *amount : {"400", "297,38"}) {
                    type(d->dbedtIznos, QLatin1String(amount));
                    save(d);
                }
                key(Qt::Key_Escape);
            }, named(QStringLiteral("fFaktUplateDijalog")));
            // Insert in the payments window opens the payment dialog. The hook above types both
            // payments and then closes it.
            key(Qt::Key_Insert);
            Dataset *list = p->frmMain->dataset();
            // The debt left after each payment, in payment order: 697.38 - 400 = 297.38, then
            // 297.38 - 297.38 = 0.00.
            EXPECT_EQ(column(list, "Dug"), (QStringList{QStringLiteral("297.38"), QStringLiteral("0.00")}));
            EXPECT_TRUE(p->lFaktura->text().endsWith(QStringLiteral("uplaćeno: 697,38, preostali dug: 0,00"))) << p->lFaktura->text().toStdString();
            // The first payment gone: the second alone leaves 400.00 owed.
            ASSERT_TRUE(list->locate(QStringLiteral("Rbr"), 1));
            p->frmMain->dbGrid->setFocus();
            // Yes answers the delete question and OK answers what follows it.
            answerWith(mrYes);
            key(Qt::Key_Delete);
            answerWith(mrOk);
            // Only payment 2 is left. Its debt is computed afresh: 697.38 - 297.38 = 400.00.
            EXPECT_EQ(column(list, "Dug"), QStringList{QStringLiteral("400.00")});
            EXPECT_TRUE(p->lFaktura->text().endsWith(QStringLiteral("uplaćeno: 297,38, preostali dug: 400,00"))) << p->lFaktura->text().toStdString();
            key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktUplate")));
        // F1 is the payments shortcut on this screen, as the last test checks.
        key(Qt::Key_F1);
        EXPECT_EQ(value(inv, "Broj"), QStringLiteral("2"));
        // The invoice row shows the new payment sum and debt as soon as the payments window has
        // closed.
        EXPECT_EQ(value(inv, "SumUplate"), QStringLiteral("297.38"));
        EXPECT_EQ(value(inv, "SumDug"), QStringLiteral("400.00"));
    });
}

// A new invoice header is checked in order: the mark is required and must be unused, a partner is
// required and brings its town and contact, the term and the due date follow each other, and the
// number is taken within the type.
TEST_P(InvoiceScreens, TheHeaderDialogKeepsTheTermAndDatesInStepAndNumbersPerType)
{
    // Type 2 has number 3 in the other business line: the next one is 4 here.
    withScreen([&](TfFakt &form) {
        // Focus on the invoice grid makes Insert open the header dialog, not the item dialog.
        form.frmMain->dbGrid->setFocus();
        OnModal dialog([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktDijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            EXPECT_FALSE(d->cbKont->isChecked());
            // A new header offers type 2 by default, and the type can still be changed.
            EXPECT_EQ(d->frmOznaka->code(), QStringLiteral("2"));
            EXPECT_TRUE(d->frmOznaka->isEnabled()) << "a new invoice takes any type";
            // An empty or taken mark is said on leaving it.
            messages.clear();
            // Leaving the empty mark gives a message and keeps the focus on it.
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("Interni dokument ne može ostati prazan!"));
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            // "R-2" is the mark of invoice 2/2 of the same type, so it is refused on leaving.
            type(d->dbedtIntDok, QStringLiteral("R-2"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messages.last(), QStringLiteral("Interni dokument već postoji."));
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            // Saving without a partner.
            enter(d->dbedtIntDok, QStringLiteral("R-9"));
            messages.clear();
            save(d);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Molim vas, unesite partnera.")});
            EXPECT_TRUE(d->frmPartner->dbLookField->hasFocus());
            // The partner brings its town and its first contact.
            type(d->frmPartner->dbLookField, QStringLiteral("2"));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_EQ(d->lGrad->text(), QStringLiteral("Čačak"));
            EXPECT_EQ(d->dbedtKontaktOsoba->text(), QStringLiteral("Marko Marković"));
            EXPECT_EQ(d->dbedtOdeljenje->text(), QStringLiteral("Nabavka"));
            // The contact chooser lists the partner's contacts; the one it is left on is taken.
            OnModal contacts([&](QWidget *w) {
                auto *c = qobject_cast<TcData *>(w);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(column(c->frmMain->dataset(), "KontaktOsoba"),
                          (QStringList{QStringLiteral("Marko Marković"), QStringLiteral("Jovan Jović")}));
                c->frmMain->dataset()->first();
                c->frmMain->dbGrid->setFocus();
                key(Qt::Key_Down);
                key(Qt::Key_Escape);
            }, named(QStringLiteral("fPartneriKontakt")));
            // The look-up button opens the contact chooser. The row it was left on becomes the
            // header's contact person and department.
            QTest::mouseClick(d->sbLook, Qt::LeftButton);
            EXPECT_EQ(d->dbedtKontaktOsoba->text(), QStringLiteral("Jovan Jović"));
            EXPECT_EQ(d->dbedtOdeljenje->text(), QStringLiteral("Prodaja"));
            // 1 March, term 15: due 16 March; due 10 April: term 40.
            enter(d->dtpDatFakture->lineEdit(), QStringLiteral("01.03.2024"));
            EXPECT_TRUE(d->edtValuta->hasFocus());
            clearByKeys(d->edtValuta);
            // A term of 15 days sets the due date 15 days after the invoice date.
            type(d->edtValuta, QStringLiteral("15"));
            key(Qt::Key_Tab);
            EXPECT_EQ(d->dtpDatValute->date(), QDate(2024, 3, 16));
            // Typing a due date works back to the term in days. The due date typed here is 40 days
            // after the invoice date.
            enter(d->dtpDatValute->lineEdit(), QStringLiteral("10.04.2024"));
            EXPECT_EQ(d->edtValuta->text(), QStringLiteral("40"));
            // A due date before the invoice date still gives a positive term.
            enter(d->dtpDatValute->lineEdit(), QStringLiteral("20.02.2024"));
            EXPECT_EQ(d->edtValuta->text(), QStringLiteral("10"));
            // The due date 40 days on is restored before saving, so that is what gets stored.
            enter(d->dtpDatValute->lineEdit(), QStringLiteral("10.04.2024"));
            shot(d, "header");
            save(d);
            EXPECT_FALSE(d->isVisible());
        }, named(QStringLiteral("fFaktDijalog")));
        // Insert opens the header dialog. The whole flow above runs inside this call.
        key(Qt::Key_Insert);
        Dataset *inv = form.frmMain->dataset();
        EXPECT_EQ(inv->recordCount(), 3);
        // Number 4 of type 2: the highest number of the type, 3 on invoice 2/3 of the other
        // business line, plus one.
        EXPECT_EQ(value(inv, "Broj"), QStringLiteral("4"));
        // The partner name was stored through an SQL literal with a doubled quote. It shows with a
        // single quote.
        EXPECT_EQ(value(inv, "NazivPartnera"), QStringLiteral("Kupac O'Brien"));
    });
    EXPECT_EQ(one(QStringLiteral("SELECT IntDok FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")).toString(), QStringLiteral("R-9"));
    // The business line comes from the global set in SetUp, not from anything typed in the dialog.
    EXPECT_EQ(one(QStringLiteral("SELECT TipPosla FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT KontaktOsoba FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")).toString(), QStringLiteral("Jovan Jović"));
    EXPECT_EQ(one(QStringLiteral("SELECT Odeljenje FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")).toString(), QStringLiteral("Prodaja"));
    EXPECT_EQ(one(QStringLiteral("SELECT DatValute FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")).toDate(), QDate(2024, 4, 10));
    EXPECT_EQ(one(QStringLiteral("SELECT DatFakture FROM _Fakt WHERE Oznaka = 2 AND Broj = 4")).toDate(), QDate(2024, 3, 1));
}

// An impossible or half-typed date is refused where it is typed, naming the field,
// and the date it had stays; an invoice without its date is not saved, and no VAT
// rate is looked up for an invoice that has none.
TEST_P(InvoiceScreens, DatesAreRefusedWhereTypedAndAnInvoiceNeverGoesWithoutOne)
{
    // An invalid or partial date is refused where it is typed and the stored date is kept. A
    // missing date stops the save, and an undated invoice gives its items no VAT rate.
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        form.frmMain->dbGrid->setFocus();
        OnModal dialog([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // Three refused entries: a day 31 in February, a date without its year, and a month
            // 13.
            for (const char *typed : {"31.02.2026", "31.02", "1.13.2026"}) {
                SCOPED_TRACE(typed);
                messages.clear();
                enter(d->dtpDatFakture->lineEdit(), QLatin1String(typed));
                EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("\"%1\" nije ispravan datum. Molim vas, unesite datum u polje "
                                                                     "\"Datum fakture\" kao dd.mm.gggg.")
                                                          .arg(QLatin1String(typed))});
                EXPECT_TRUE(d->dtpDatFakture->lineEdit()->hasFocus());
                // The date control keeps the invoice's stored date after each refusal.
                EXPECT_EQ(d->dtpDatFakture->date(), QDate(2024, 3, 1));
                // The due date did not follow anything.
                EXPECT_EQ(d->dtpDatValute->date(), QDate(2024, 3, 16));
            }
            // Typed and saved at once: refused the same way, nothing saved.
            clearByKeys(d->dtpDatFakture->lineEdit());
            type(d->dtpDatFakture->lineEdit(), QStringLiteral("30.02.2026"));
            messages.clear();
            key(Qt::Key_S, Qt::ControlModifier);
            // One message, not two. The save does not report the same date again after the field's
            // own check.
            EXPECT_EQ(messages.size(), 1);
            EXPECT_TRUE(d->isVisible());
            // No date at all: the save asks for one.
            clearByKeys(d->dtpDatFakture->lineEdit());
            messages.clear();
            save(d);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Molim vas, unesite datum.")});
            EXPECT_TRUE(d->dtpDatFakture->lineEdit()->hasFocus());
            EXPECT_TRUE(d->isVisible());
            key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktDijalog")));
        // Return on the invoice grid opens the current invoice's header for editing. Escape leaves
        // it unsaved.
        key(Qt::Key_Return);
        EXPECT_EQ(one(QStringLiteral("SELECT DatFakture FROM _Fakt WHERE Oznaka = 2 AND Broj = 1")).toDate(), QDate(2024, 3, 1));

        // An invoice stored without a date (by an older program): its items get no rate of a missing day.
        conn().exec(QStringLiteral("UPDATE _Fakt SET DatFakture = NULL WHERE Oznaka = 2 AND Broj = 1"));
        form.aRefresh->trigger();
        ASSERT_TRUE(standOn(form, 1));
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            const QString undated = QStringLiteral(
                "Faktura nema datum fakture, pa se stopa PDV ne može odrediti. Molim vas, unesite datum fakture u zaglavlju.");
            messages.clear();
            // Choosing a lot needs the invoice date to find a VAT rate. Without one, the lot is
            // taken but a message says the rate cannot be set.
            chooseLot(d, QStringLiteral("čaj"), 1);
            EXPECT_EQ(messageTexts(), QStringList{undated});
            // The stored rate of the fixture's tariff is not put on the item.
            EXPECT_NE(value(d.dataset(), "ProcPDV"), QStringLiteral("18.00")) << "no rate of a missing day";
            enter(d.dbedtKolicina, QStringLiteral("1"));
            messages.clear();
            // Saving the undated item gives the same message and the dialog stays open.
            save(&d);
            EXPECT_EQ(messageTexts(), QStringList{undated});
            EXPECT_TRUE(d.isVisible());
        });
    });
    // Neither the refused header edits nor the undated item left anything on invoice 2/1.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1")).toInt(), 0);
}

// Letters in a number: one message naming the field, the focus stays, the value
// it had is kept; a point typed is the decimal separator.
TEST_P(InvoiceScreens, AnItemsNumbersAreTakenAsTypedOrRefusedByName)
{
    // Text that is not a number, typed into a numeric field, is refused by name and the field
    // keeps its value. A point typed, on the main keyboard or the keypad, is the decimal
    // separator.
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            chooseLot(d, QStringLiteral("čaj"), 1);
            // Each refused entry comes with the caption the message must name. "1.234,50" mixes
            // separators, and "5%" carries a sign.
            const struct {
                QWidget *field;
                const char *typed, *caption;
            } refused[] = {
                {d.dbedtKolicina, "abc", "Količina"},
                {d.dbedtCena, "1.234,50", "Cena"},
                {d.edtRabatProc, "5%", "Rabat %"},
                {d.dbedtRabat2, "x", "Rabat2 %"},
            };
            for (const auto &c : refused) {
                SCOPED_TRACE(c.typed);
                // The field's shown text before typing, which must come back after the refusal.
                const QString before = qobject_cast<QLineEdit *>(c.field)->text();
                messages.clear();
                enter(c.field, QLatin1String(c.typed));
                EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("\"%1\" nije broj. Molim vas, unesite broj u polje \"%2\".")
                                                          .arg(QLatin1String(c.typed), QString::fromUtf8(c.caption))});
                EXPECT_TRUE(c.field->hasFocus());
                // The refused text is replaced by what the field showed before.
                EXPECT_EQ(qobject_cast<QLineEdit *>(c.field)->text(), before);
            }
            // The item's stored values are unchanged by the refusals: the lot's price 80.00 and
            // the buyer's second rebate 2.00.
            EXPECT_EQ(value(d.dataset(), "Cena"), QStringLiteral("80.00"));
            EXPECT_EQ(value(d.dataset(), "HRabat"), QStringLiteral("2.00"));
            // A point on the main keyboard or the keypad: decimals.
            messages.clear();
            // "2.5" with a point is taken as two and a half.
            enter(d.dbedtKolicina, QStringLiteral("2.5"));
            EXPECT_EQ(value(d.dataset(), "Kolicina"), QStringLiteral("2.50"));
            d.dbedtCena->setFocus();
            clearByKeys(d.dbedtCena);
            type(d.dbedtCena, QStringLiteral("81"));
            // A point from the keypad between 81 and 25 gives 81.25.
            QTest::keyClick(d.dbedtCena, Qt::Key_Period, Qt::KeypadModifier);
            type(d.dbedtCena, QStringLiteral("25"));
            key(Qt::Key_Tab);
            EXPECT_EQ(value(d.dataset(), "Cena"), QStringLiteral("81.25"));
            // Value 2.5 × 81.25 = 203.125, shown half away from zero as 203,13.
            EXPECT_EQ(d.lVrednost->text(), QStringLiteral("203,13"));
            EXPECT_EQ(messageTexts(), QStringList());
            // With continuous entry off, the dialog closes once the save succeeds.
            d.cbKont->setChecked(false);
            save(&d);
            EXPECT_FALSE(d.isVisible());
        });
    });
    // Both decimals are stored as typed: 2.5 pieces at 81.25.
    EXPECT_EQ(number(QStringLiteral("SELECT Kolicina FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")), 2.5);
    EXPECT_EQ(number(QStringLiteral("SELECT Cena FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")), 81.25);
}

// Edited, an invoice keeps its own mark but takes no other's, keeps its document
// type (its number belongs to that type's sequence), and passing through its
// partner keeps the contact person chosen for it.
TEST_P(InvoiceScreens, AnInvoiceKeepsItsOwnMarkTypeAndContactWhenEdited)
{
    // The invoice is given the partner's second contact, so passing through the partner must not
    // replace it with the first contact the partner brings.
    conn().exec(QStringLiteral("UPDATE _Fakt SET KontaktOsoba = 'Jovan Jović', Odeljenje = 'Prodaja' WHERE Oznaka = 2 AND Broj = 1"));
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        form.frmMain->dbGrid->setFocus();
        OnModal dialog([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktDijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->dbedtIntDok->text(), QStringLiteral("R-1"));
            EXPECT_EQ(d->edtValuta->text(), QStringLiteral("15"));
            EXPECT_EQ(d->lGrad->text(), QStringLiteral("Čačak"));
            // An existing invoice's type cannot be changed, because its number belongs to that
            // type's sequence.
            EXPECT_FALSE(d->frmOznaka->isEnabled());
            d->dbedtIntDok->setFocus();
            messages.clear();
            // Leaving the invoice's own mark "R-1" is not reported as a duplicate of itself.
            key(Qt::Key_Tab);
            EXPECT_EQ(messageTexts(), QStringList());
            ASSERT_TRUE(d->frmPartner->dbLookField->hasFocus());
            // Two Tabs through the partner reach the contact field, where the contact stored on
            // the invoice is still shown.
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_TRUE(d->dbedtKontaktOsoba->hasFocus());
            EXPECT_EQ(d->dbedtKontaktOsoba->text(), QStringLiteral("Jovan Jović"));
            EXPECT_EQ(d->dbedtOdeljenje->text(), QStringLiteral("Prodaja"));
            // Another invoice's mark is refused on leaving, even when editing.
            enter(d->dbedtIntDok, QStringLiteral("R-2"));
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Interni dokument već postoji.")});
            // Escape cancels, so the mark stored in the database is still R-1.
            key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktDijalog")));
        key(Qt::Key_Return);
    });
    EXPECT_EQ(one(QStringLiteral("SELECT IntDok FROM _Fakt WHERE Oznaka = 2 AND Broj = 1")).toString(), QStringLiteral("R-1"));
}

// Payments of invoice 2/1 are numbered 1, 2, 3 within the invoice. A deleted last number is
// reused, and the list row's payment sum follows at once.
TEST_P(InvoiceScreens, PaymentsAreNumberedPerInvoiceAndSummedInTheList)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        form.frmMain->dbGrid->setFocus();
        OnModal payments([&](QWidget *w) {
            auto *p = qobject_cast<TfFaktUplate *>(w);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->windowTitle(), QStringLiteral("Uplate"));
            OnModal dialog([&](QWidget *dw) {
                auto *d = qobject_cast<TfFaktUplateDijalog *>(dw);
                ASSERT_NE(d, nullptr);
                EXPECT_TRUE(d->dbedtIznos->hasFocus());
                // A new payment's date starts as the current date.
                EXPECT_EQ(d->dtpDatUplate->date(), QDate::currentDate());
                // Each payment sets amount, date and description, then saves. The dialog stays
                // open between them through continuous entry.
                for (const char *amount : {"100", "50", "25"}) {
                    type(d->dbedtIznos, QLatin1String(amount));
                    key(Qt::Key_Tab);
                    enter(d->dtpDatUplate->lineEdit(), QStringLiteral("20.03.2024"));
                    type(d->dbedtOpis, QStringLiteral("Uplata"));
                    save(d);
                }
                key(Qt::Key_Escape);
            }, named(QStringLiteral("fFaktUplateDijalog")));
            key(Qt::Key_Insert);
            shot(p, "payments");
            // Numbered in order within the invoice.
            EXPECT_EQ(column(p->frmMain->dataset(), "Rbr"), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
            // The last one deleted: its number is free again.
            answerWith(mrYes);
            key(Qt::Key_Delete);
            answerWith(mrOk);
            OnModal again([&](QWidget *dw) {
                auto *d = qobject_cast<TfFaktUplateDijalog *>(dw);
                ASSERT_NE(d, nullptr);
                // Continuous entry off, so this one save closes the dialog. A zero amount is
                // accepted.
                d->cbKont->setChecked(false);
                type(d->dbedtIznos, QStringLiteral("0"));
                save(d);
            }, named(QStringLiteral("fFaktUplateDijalog")));
            key(Qt::Key_Insert);
            key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktUplate")));
        key(Qt::Key_F1);
        // Payment 3 of 25 was deleted and replaced by 0, leaving 100 + 50 = 150.00. Stored payment
        // number 3 shows the freed number was taken again.
        EXPECT_EQ(value(form.frmMain->dataset(), "SumUplate"), QStringLiteral("150.00"));
        EXPECT_EQ(value(form.frmMain->dataset(), "Broj"), QStringLiteral("1"));
    });
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 3")).toInt(), 1);
    // The typed date of the first payment is the one stored, not the default.
    EXPECT_EQ(one(QStringLiteral("SELECT DatUpl FROM _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")).toDate(), QDate(2024, 3, 20));
}

// A mark that passed the check on leaving but was saved meanwhile by another desktop is refused on
// saving, with the same message. The dialog stays in insert mode so another mark can be saved.
TEST_P(InvoiceScreens, AMarkAnotherDesktopSavedSinceTheCheckIsToldAsTheCheckTellsIt)
{
    withScreen([&](TfFakt &form) {
        form.frmMain->dbGrid->setFocus();
        OnModal dialog([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktDijalog *>(w);
            ASSERT_NE(d, nullptr);
            messages.clear();
            // Leaving the field accepts "R-9" because no invoice had it yet.
            enter(d->dbedtIntDok, QStringLiteral("R-9"));
            d->frmPartner->dbLookField->setFocus();
            type(d->frmPartner->dbLookField, QStringLiteral("2"));
            key(Qt::Key_Tab);
            EXPECT_EQ(messageTexts(), QStringList());
            // Another desktop saves an invoice of the type with that mark.
            conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (2, 9, 3, 'R-9', 1)"));
            save(d);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Interni dokument već postoji.")});
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->dbedtIntDok->hasFocus());
            // The refused row is still being inserted, not cancelled, so a new mark can be saved
            // from the same dialog.
            EXPECT_EQ(d->dataset()->state(), DatasetState::Insert);
            // Another mark, and it is saved.
            enter(d->dbedtIntDok, QStringLiteral("R-10"));
            save(d);
            EXPECT_FALSE(d->isVisible());
        }, named(QStringLiteral("fFaktDijalog")));
        key(Qt::Key_Insert);
    });
    // Only the other desktop's invoice carries R-9.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _Fakt WHERE IntDok = 'R-9'")).toInt(), 1);
    // The new invoice's number follows the highest of type 2, now 9, so it is 10.
    EXPECT_EQ(one(QStringLiteral("SELECT Broj FROM _Fakt WHERE IntDok = 'R-10'")).toInt(), 10);
}

// The stock of a lot taken by another desktop after it was shown is checked again on saving. If it
// no longer covers the quantity, the save is refused with the stock as it is now.
TEST_P(InvoiceScreens, AStockAnotherDesktopTookSinceItWasShownIsToldOnSavingAsItIsNow)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 1));
        newItem(form, [&](TfFaktStavkeDijalog &d) {
            chooseLot(d, QStringLiteral("čaj"), 1); // 1/1/1, 10 in stock
            messages.clear();
            // 8 of 10 leaves 2. No message is expected at this point.
            enter(d.dbedtKolicina, QStringLiteral("8"));
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("2,00"));
            // Another desktop takes 5 of the lot meanwhile.
            conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, KalkOznaka, KalkBroj, KalkRbr) "
                                       "VALUES (2, 2, 4, 1, 5, 100, 1, 1, 1)"));
            d.cbKont->setChecked(false);
            // On saving, 10 - 5 - 8 = -3. The save is refused, focus goes to quantity and nothing
            // is stored. The first shortfall test, by contrast, saved after its warning.
            save(&d);
            EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Nemate dovoljnu količinu artikla na lageru.")});
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("-3,00"));
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.dbedtKolicina->hasFocus());
            EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1")).toInt(), 0);
            // Told how it stands, the user chooses again: the 5 that are left.
            enter(d.dbedtKolicina, QStringLiteral("5"));
            EXPECT_EQ(d.lKolicina->text(), QStringLiteral("0,00"));
            messages.clear();
            save(&d);
            EXPECT_EQ(messageTexts(), QStringList());
            EXPECT_FALSE(d.isVisible());
        });
    });
    EXPECT_EQ(number(QStringLiteral("SELECT Kolicina FROM _FaktStav WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")), 5.0);
}

// A number that this desktop looked up and another desktop stored before this desktop's post ends
// up as the next number. No message is shown, for an invoice and for a payment alike.
TEST_P(InvoiceScreens, ANumberAnotherDesktopTookBeforeThePostGoesToTheNext)
{
    // Another desktop saves the number this one's dialog gave, between the look-up and the post.
    struct Case {
        // Names the case in the trace.
        const char *name;
        // The dataset whose post is intercepted. It also selects which field holds the number:
        // Broj for invoices, Rbr for payments.
        Dataset *ds;
        const char *other; // the other desktop's row, :n its number
        const char *saved; // where this desktop's row is, :n the number after the other's
    };
    // One invoice case and one payment case. In both, the other row is marked 'Drugi' and this
    // desktop's row 'Ovaj'.
    const Case cases[] = {
        {"an invoice", dmPodaci->adsFakt, "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (2, :n, 3, 'Drugi', 1)",
         "SELECT IntDok FROM _Fakt WHERE Oznaka = 2 AND Broj = :n"},
        {"a payment", dmPodaci->adsFaktUplate, "INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos, Opis) VALUES (2, 1, :n, 1, 'Drugi')",
         "SELECT Opis FROM _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = :n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The number the dialog had set when the post began. Zero means the hook has not fired
        // yet.
        int taken = 0;
        // Fires before the dataset posts. On the first insert it stores the other desktop's row
        // under the same number. The `taken == 0` guard keeps the retry of the post from inserting
        // a second time.
        const auto race = QObject::connect(c.ds, &Dataset::beforePost, c.ds, [&] {
            if (taken == 0 && c.ds->state() == DatasetState::Insert) {
                taken = c.ds->fieldByName(c.ds == dmPodaci->adsFakt ? QStringLiteral("Broj") : QStringLiteral("Rbr")).asInteger();
                conn().exec(QString::fromLatin1(c.other), {{QStringLiteral("n"), taken}});
            }
        });
        messages.clear();
        withScreen([&](TfFakt &form) {
            ASSERT_TRUE(standOn(form, 1));
            form.frmMain->dbGrid->setFocus();
            // An invoice goes through the header dialog, a payment through the payments window of
            // invoice 2/1.
            if (c.ds == dmPodaci->adsFakt) {
                OnModal dialog([&](QWidget *w) {
                    auto *d = qobject_cast<TfFaktDijalog *>(w);
                    ASSERT_NE(d, nullptr);
                    enter(d->dbedtIntDok, QStringLiteral("Ovaj"));
                    d->frmPartner->dbLookField->setFocus();
                    type(d->frmPartner->dbLookField, QStringLiteral("2"));
                    key(Qt::Key_Tab);
                    save(d);
                    EXPECT_FALSE(d->isVisible());
                }, named(QStringLiteral("fFaktDijalog")));
                key(Qt::Key_Insert);
                // The invoice case ends here. The payment steps below are only for the payment
                // case.
                return;
            }
            OnModal payments([&](QWidget *) {
                OnModal dialog([&](QWidget *dw) {
                    auto *d = qobject_cast<TfFaktUplateDijalog *>(dw);
                    ASSERT_NE(d, nullptr);
                    // With continuous entry off, the payment dialog closes once its save succeeds.
                    d->cbKont->setChecked(false);
                    type(d->dbedtIznos, QStringLiteral("5"));
                    d->dbedtOpis->setFocus();
                    type(d->dbedtOpis, QStringLiteral("Ovaj"));
                    save(d);
                    EXPECT_FALSE(d->isVisible());
                }, named(QStringLiteral("fFaktUplateDijalog")));
                key(Qt::Key_Insert);
                key(Qt::Key_Escape);
            }, named(QStringLiteral("fFaktUplate")));
            key(Qt::Key_F1);
        });
        // The hook is removed before the next case, which uses the other dataset. A stale hook
        // would fire in later tests.
        QObject::disconnect(race);
        EXPECT_EQ(messageTexts(), QStringList()) << "no refusal, no engine text";
        // The hook fired, so the race really took place.
        ASSERT_GT(taken, 0);
        EXPECT_EQ(one(QString::fromLatin1(c.saved).replace(QLatin1String(":n"), QString::number(taken))).toString(), QStringLiteral("Drugi"));
        // The other desktop keeps its number and this desktop's row lands one above it.
        EXPECT_EQ(one(QString::fromLatin1(c.saved).replace(QLatin1String(":n"), QString::number(taken + 1))).toString(), QStringLiteral("Ovaj"));
    }
}

// The whole-invoice rebate on invoice 2/2 sets every item's second rebate to the value typed, and
// Cancel leaves the items and totals as they were.
TEST_P(InvoiceScreens, TheWholeInvoiceRebateSetsEveryItemAndCancelChangesNothing)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 2));
        // Waits 300 ms of event-loop time before the items are read.
        QTest::qWait(300);
        form.frmMain->dbGrid->setFocus();
        // The fixture's second rebates 0, 2 and 5 %.
        EXPECT_EQ(column(form.frmFaktStav->dataset(), "HRabat"),
                  (QStringList{QStringLiteral("0.00"), QStringLiteral("2.00"), QStringLiteral("5.00")}));
        // Cancel first, then OK, with the same 4 typed both times.
        for (const bool ok : {false, true}) {
            OnModal rebate([&](QWidget *w) {
                auto *r = qobject_cast<TfHRabat *>(w);
                ASSERT_NE(r, nullptr);
                // The dialog opens showing 0,00, not any item's rebate.
                EXPECT_EQ(r->edtHRabatProc->text(), QStringLiteral("0,00"));
                clearByKeys(r->edtHRabatProc);
                type(r->edtHRabatProc, QStringLiteral("4"));
                shot(r, "hrabat");
                QTest::mouseClick(ok ? r->btnOK : r->btnCancel, Qt::LeftButton);
            }, named(QStringLiteral("fHRabat")));
            // aRabat2 opens the dialog. The hook has run by the time the action returns.
            form.aRabat2->trigger();
            const QString expected = ok ? QStringLiteral("4.00") : QString();
            if (!ok) {
                EXPECT_EQ(column(form.frmFaktStav->dataset(), "HRabat"),
                          (QStringList{QStringLiteral("0.00"), QStringLiteral("2.00"), QStringLiteral("5.00")}));
                // Unchanged: 0 % of 300 + 2 % of 200 + 5 % of 100 = 0 + 4 + 5 = 9.00.
                EXPECT_EQ(value(form.frmMain->dataset(), "SumaHRabatVr"), QStringLiteral("9.00"));
            } else {
                EXPECT_EQ(column(form.frmFaktStav->dataset(), "HRabat"), (QStringList{expected, expected, expected}));
                // 4 % of the invoice's value, 600.00.
                EXPECT_EQ(value(form.frmMain->dataset(), "SumaHRabatVr"), QStringLiteral("24.00"));
                // The base is 600 - 24 = 576.00, since no item has a first rebate.
                EXPECT_EQ(value(form.frmMain->dataset(), "SumOsnovica"), QStringLiteral("576.00"));
            }
        }
    });
}

// The rebate dialog opens in its percentage, so the digits typed are the rebate;
// OK with 0 on an invoice whose items have a second rebate asks first.
TEST_P(InvoiceScreens, TheRebateDialogTakesTheDigitsTypedAndAsksBeforeRemovingEveryRebate)
{
    // The typed figure replaces the field's value. Zero, given when a rebate is present, asks
    // before removing every item's rebate, and asks nothing when there is none.
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 2));
        QTest::qWait(300);
        form.frmMain->dbGrid->setFocus();
        const QString asked = QStringLiteral("Drugi rabat (HRabat) biće uklonjen sa svih stavki fakture. Da li ste sigurni?");
        // Cases run in order on the same invoice, each starting from the rebates the previous one
        // left.
        const struct {
            const char *typed;   // straight after the dialog opens
            int answer;          // to the question, if one is asked
            QStringList said;
            bool closes;
            QStringList rebates; // of the items afterwards
        } cases[] = {
            {"abc", mrNo, {QStringLiteral("\"abc\" nije broj. Molim vas, unesite broj u polje \"H. rabat\".")}, false,
             {QStringLiteral("0.00"), QStringLiteral("2.00"), QStringLiteral("5.00")}},
            {"3.5", mrNo, {}, true, {QStringLiteral("3.50"), QStringLiteral("3.50"), QStringLiteral("3.50")}},
            {"", mrNo, {asked}, false, {QStringLiteral("3.50"), QStringLiteral("3.50"), QStringLiteral("3.50")}},
            {"", mrYes, {asked}, true, {QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}},
            {"", mrNo, {}, true, {QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}}, // nothing to remove: no question
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            messages.clear();
            // The answer given to the removal question, if one is asked.
            messages.answers = {c.answer};
            OnModal rebate([&](QWidget *w) {
                auto *r = qobject_cast<TfHRabat *>(w);
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(r->edtHRabatProc->hasFocus());
                // Typed into whatever has focus, checked above to be the percentage. Nothing in
                // this test clears the field first.
                typeFocused(QLatin1String(c.typed));
                // Alt+U presses the dialog's button by its shortcut, the way a keyboard user
                // would.
                key(Qt::Key_U, Qt::AltModifier);
                QTest::qWait(300); // the button's press shows before it acts
                EXPECT_EQ(messageTexts(), c.said);
                // A refused entry or a "No" keeps the dialog open. Escape then closes it without a
                // change.
                EXPECT_EQ(r->isVisible(), !c.closes);
                if (r->isVisible())
                    key(Qt::Key_Escape);
            }, named(QStringLiteral("fHRabat")));
            form.aRabat2->trigger();
            EXPECT_EQ(column(form.frmFaktStav->dataset(), "HRabat"), c.rebates);
        }
    });
}

// With a report as caller, the screen stands on the handed-over invoice if the list holds it. The
// hub as caller, or an invoice of another business line, leaves it on the first invoice.
TEST_P(InvoiceScreens, OpenedByAReportItStandsOnTheHandedOverInvoice)
{
    const struct {
        const char *caller, *broj;
        int expected;
    } cases[] = {
        {"fIzvSpisakFaktura", "2", 2},
        {"fUI", "2", 1},               // the hub: the first invoice
        {"fIzvKarticaArtikla", "3", 1}, // another business line's: not found, the first
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caller);
        // The globals are read when the screen opens, so they are set before withScreen. TearDown
        // clears them after the test.
        CallerFormName = QLatin1String(c.caller);
        InvoiceToOpenOznaka = QStringLiteral("2");
        InvoiceToOpenBroj = QLatin1String(c.broj);
        withScreen([&](TfFakt &form) {
            EXPECT_EQ(value(form.frmMain->dataset(), "Broj"), QString::number(c.expected));
            // Waits 300 ms of event-loop time before the item count is read.
            QTest::qWait(300);
            // Invoice 2/2 has three items. Invoice 2/1, where the other cases end up, has none.
            EXPECT_EQ(form.frmFaktStav->dataset()->recordCount(), c.expected == 2 ? 3 : 0);
        });
    }
}

TEST_P(InvoiceScreens, CtrlPPrintsTheInvoiceTheListStandsOn)
{
    withScreen([&](TfFakt &form) {
        ASSERT_TRUE(standOn(form, 2));
        form.frmMain->dbGrid->setFocus();
        QString caption;
        int pages = 0;
        // Without a predicate, the hook catches the next modal window, the print preview. It reads
        // the caption and page count, then closes the preview.
        OnModal preview([&](QWidget *w) {
            caption = w->windowTitle();
            if (auto *pw = w->findChild<QPrintPreviewWidget *>())
                pages = pw->pageCount();
            // Queued, so that reject runs inside the preview's own modal loop after it has
            // started.
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        });
        key(Qt::Key_P, Qt::ControlModifier);
        // The caption names the invoice by its mark R-2, the one the list stood on.
        EXPECT_EQ(caption, QStringLiteral("Pregled štampe: Faktura br.  R-2"));
        // Invoice 2/2 with its three items fits one page.
        EXPECT_EQ(pages, 1);
    });
    EXPECT_EQ(messageTexts(), QStringList());
}

TEST_P(InvoiceScreens, TheHubOpensTheScreenByName)
{
    // The screen is registered under its class name, the way the hub opens it.
    ASSERT_TRUE(Screens::exists(QStringLiteral("TfFakt")));
    // Screens::create returns a TcMain. The unique_ptr deletes it at the end of the test, since it
    // is never shown.
    std::unique_ptr<TcMain> made(Screens::create(QStringLiteral("TfFakt")));
    auto *form = qobject_cast<TfFakt *>(made.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Izlazni dokumenti"));
    // F1 is given to payments, so help carries no shortcut that would clash with it.
    EXPECT_EQ(form->aUplate->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(form->aHelp->shortcut().isEmpty());
    EXPECT_TRUE(form->pmBrowse->actions().contains(form->aRabat2));
    EXPECT_EQ(form->bUplate->text(), QStringLiteral("Uplate [F1]"));
    EXPECT_EQ(form->bStampa->defaultAction(), form->aPrint);
    EXPECT_EQ(form->aPrint->text(), QStringLiteral("&Štampa"));
    EXPECT_TRUE(form->aPrint->isEnabled());
}

// TEST_P tests only run once the suite is instantiated. This instantiates InvoiceScreens for its
// parameters.
VENDROLIS_BOTH_ENGINES(InvoiceScreens);

} // namespace

namespace {

// The demo company, an invoice issued from the keyboard alone.
class InvoiceDemo : public ScreenTest {
protected:
    // Set in the constructor, which gtest runs before SetUp, so the base setup sees `demo` already
    // true.
    InvoiceDemo() { demo = true; }
    // The demo company's own data is used. No fixture rows are added, so nothing here depends on
    // the figures of InvoiceFixture.h.
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        BusinessLineCode = 1;
        BusinessLineName = QStringLiteral("Veleprodaja");
        CallerFormName = QStringLiteral("fUI");
    }
    // Clears the caller global set in SetUp, before the base teardown runs.
    void TearDown() override
    {
        CallerFormName.clear();
        ScreenTest::TearDown();
    }
    // A figure the database works out on its own, as the machine writes it.
    QString figure(const QString &sql, int broj)
    {
        // Runs `sql` with :b bound to the invoice number. Its single column v is read as a
        // Decimal, so the text is written the same way the screen's Decimal fields are.
        RowStore rs;
        const QHash<QString, TypeInfo> types{{QStringLiteral("v"), TypeInfo{FieldType::Decimal, 18, 2}}};
        conn().exec(sql, {{QStringLiteral("b"), broj}}, &rs, &types);
        // An empty string when the query returns no row.
        return rs.rowCount() ? rs.text(0, 0) : QString();
    }
    HangGuard guard{60000};
};

TEST_P(InvoiceDemo, AnInvoiceIssuedByKeyboardShowsItsTotalsAndMarginAtOnce)
{
    // A partner from the demo data found by its name. A missing partner reads as 0, which the
    // check below stops on.
    const int partner = conn().scalar(QStringLiteral("SELECT Sifra FROM _Partner WHERE Naziv LIKE 'Kafana%'")).toInt();
    ASSERT_GT(partner, 0);
    int broj = 0;
    TfFakt form;
    OnModal shown([&](QWidget *) {
        // The screen opens with focus in the invoice grid, so Insert opens the header.
        EXPECT_TRUE(form.frmMain->dbGrid->hasFocus());
        OnModal header([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // The header opens in the mark. Tab moves to the partner, and two more Tabs pass the
            // partner before Ctrl+S saves.
            typeFocused(QStringLiteral("KB-1"));
            key(Qt::Key_Tab);
            typeFocused(QString::number(partner));
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(d->isVisible());
        }, named(QStringLiteral("fFaktDijalog")));
        key(Qt::Key_Insert);
        Dataset *inv = form.frmMain->dataset();
        EXPECT_EQ(inv->fieldByName(QStringLiteral("IntDok")).asString(), QStringLiteral("KB-1"));
        // The new invoice's number, for the queries made after the screen has closed.
        broj = int(inv->fieldByName(QStringLiteral("Broj")).asInteger());
        // To the items below, and two of them one after another.
        key(Qt::Key_Tab);
        ASSERT_EQ(form.activeGrid(), form.frmFaktStav);
        OnModal items([&](QWidget *w) {
            auto *d = qobject_cast<TfFaktStavkeDijalog *>(w);
            ASSERT_NE(d, nullptr);
            // Two articles of the stock list, typed by name.
            Dataset *stock = d->cbNazivArt->dataset();
            QStringList names;
            // The first two distinct article names in the stock list's order, trimmed so that
            // typing them matches what the chooser shows.
            for (stock->first(); !stock->eof() && names.size() < 2; stock->next()) {
                const QString n = stock->fieldByName(QStringLiteral("Naziv")).asString().trimmed();
                if (!names.contains(n))
                    names << n;
            }
            ASSERT_EQ(names.size(), 2);
            for (const QString &name : std::as_const(names)) {
                SCOPED_TRACE(name.toStdString());
                EXPECT_TRUE(d->cbNazivArt->edit()->hasFocus());
                // Typed in lower case, so the chooser must match names regardless of case. Return
                // takes the first lot it offers.
                typeFocused(name.toLower());
                key(Qt::Key_Return);
                EXPECT_EQ(d->cbNazivArt->text(), name);
                EXPECT_TRUE(d->dbedtKolicina->hasFocus());
                // Quantity 3, then a 20 % markup, two Tabs past the fields in between, then a 5 %
                // rebate, and Ctrl+S.
                typeFocused(QStringLiteral("3"));
                key(Qt::Key_Tab);
                typeFocused(QStringLiteral("20")); // markup
                key(Qt::Key_Tab);
                key(Qt::Key_Tab);
                typeFocused(QStringLiteral("5")); // rebate %
                key(Qt::Key_Tab);
                // Continuous entry keeps the dialog open and focus goes back to the chooser, which
                // the check at the start of the loop needs.
                key(Qt::Key_S, Qt::ControlModifier);
            }
            key(Qt::Key_Escape);
        }, named(QStringLiteral("fFaktStavkeDijalog")));
        key(Qt::Key_Insert);
        // The list's row of the invoice, as it stands now.
        EXPECT_EQ(inv->fieldByName(QStringLiteral("Broj")).asInteger(), broj);
        auto shown = [&](const char *f) { return inv->fieldByName(QString::fromLatin1(f)).asDecimal().toString(); };
        // Two items of 3 pieces each.
        EXPECT_EQ(shown("SumKolicina"), QStringLiteral("6.00"));
        const QString ofItems = QStringLiteral(" FROM _FaktStav s WHERE s.Oznaka = 2 AND s.Broj = :b");
        // Each total in the list equals the database's own sum over the invoice's items.
        EXPECT_EQ(shown("SumVrednost"), figure(QStringLiteral("SELECT SUM(s.Cena * s.Kolicina) AS v") + ofItems, broj));
        EXPECT_EQ(shown("SumRabat"), figure(QStringLiteral("SELECT SUM(s.Rabat) AS v") + ofItems, broj));
        EXPECT_EQ(shown("SumOsnovica"),
                  figure(QStringLiteral("SELECT SUM(s.Cena * s.Kolicina - s.Rabat - s.Cena * s.Kolicina * s.HRabat / 100) AS v") + ofItems, broj));
        // The margin is the base less each item's lot purchase price (invoice price less rebate
        // plus costs) times its quantity.
        EXPECT_EQ(shown("SumMarza"),
                  figure(QStringLiteral("SELECT SUM(s.Cena * s.Kolicina - s.Rabat - s.Cena * s.Kolicina * s.HRabat / 100 "
                                        "- (k.FaktCena - k.Rabat + k.ZavTros) * s.Kolicina) AS v FROM _FaktStav s "
                                        "JOIN _KalkulStav k ON k.Oznaka = s.KalkOznaka AND k.Broj = s.KalkBroj AND k.Rbr = s.KalkRbr "
                                        "WHERE s.Oznaka = 2 AND s.Broj = :b"),
                         broj));
        // Each item priced 20 % over its lot's purchase price, 5 % of its value off.
        const QString off = figure(QStringLiteral("SELECT SUM(s.Rabat * 100 - s.Cena * s.Kolicina * 5) AS v") + ofItems, broj);
        EXPECT_LE(std::abs(off.toDouble()), 1.0) << "each rebate 5 % of its value, to the cent";
        EXPECT_EQ(form.frmFaktStav->dataset()->recordCount(), 2);
        // Closes the screen, which lets exec() below return.
        form.aExit->trigger();
    }, [&](QWidget *w) { return w == &form; });
    // Blocks until aExit closes the form. The hook armed above has run by then.
    form.exec();
    // Both items were stored on the new invoice.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav WHERE Oznaka = 2 AND Broj = :b"), {{QStringLiteral("b"), broj}}).toInt(), 2);
    // Each item's price is its lot's purchase price plus 20 %, rounded to the cent: for example,
    // 80.00 × 1.2 = 96.00.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _FaktStav s JOIN _KalkulStav k ON k.Oznaka = s.KalkOznaka "
                                           "AND k.Broj = s.KalkBroj AND k.Rbr = s.KalkRbr "
                                           "WHERE s.Oznaka = 2 AND s.Broj = :b AND s.Cena = ROUND((k.FaktCena - k.Rabat + k.ZavTros) * 1.2, 2)"),
                              {{QStringLiteral("b"), broj}})
                  .toInt(),
              2);
}

// Instantiates the InvoiceDemo suite's parameterized tests. Without this, they would not run.
VENDROLIS_BOTH_ENGINES(InvoiceDemo);

} // namespace
