// Tariffs and currencies with their dated rates: the rates follow the master row,
// a rate proposes today, a second rate of a day is refused (for another tariff
// or currency it is accepted), a currency's code is locked on edit, and today's
// central bank rates come in from a local server.
#include "catalogues/f_Tarife.h"
#include "catalogues/f_Valuta.h"
#include "common/HttpFixture.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"
#include "data/IniFile.h"
#include "framework/BackgroundWork.h"
#include "framework/Screens.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for the tariff and currency screens. SetUp gives tariff 1 no rates, tariff 2 two and
// tariff 3 one, and currencies CHF, EUR and USD, where EUR has a rate dated today and USD one from
// 2020. open() keeps one screen at a time in form, and the helpers read grid columns and single
// values back.
class TarifeValuta : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        conn().exec(QStringLiteral("INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Oslobođeno'), (2, 'Opšta'), (3, 'Posebna')"));
        conn().exec(QStringLiteral("INSERT INTO _TarifeDatum (Sifra, VaziOd, Procenat) VALUES "
                                   "(2, '2007-01-01', 18), (2, '2014-01-01', 20), (3, '2010-01-01', 8)"));
        conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('CHF', 'Franak'), ('EUR', 'Evro'), ('USD', 'Dolar')"));
        // EUR's rate carries the current date, so a new EUR rate, which proposes today, collides
        // with it, while USD's old date leaves today free.
        conn().exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere, NBS) VALUES "
                                   "('EUR', :d, 117.5, 1, 117.2), ('USD', '2020-05-01', 105, 1, 104.9)"),
                    {{QStringLiteral("d"), QDate::currentDate()}});
    }
    void TearDown() override
    {
        // The screen is destroyed before the base teardown runs.
        form.reset();
        ScreenTest::TearDown();
    }
    template <typename T>
    T *open(const char *screen)
    {
        // reset() deletes any screen opened before, so a test that opens a second screen keeps
        // only that one; the cast is static, so T must match the screen name.
        form.reset(Screens::create(QLatin1String(screen)));
        EXPECT_TRUE(showActive(form.get()));
        return static_cast<T *>(form.get());
    }
    // This fixed wait follows a change of master row and comes before the rate grid is read,
    // giving the detail grid time to show the new master's rates.
    static void rest() { QTest::qWait(350); }
    // A column of a grid's rows as it shows them.
    static QStringList shown(const TfrmGrid *f, const QString &field)
    {
        QStringList out;
        const DatasetModel *m = f->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, columnOf(f, field)), Qt::DisplayRole).toString().trimmed();
        return out;
    }
    int count(const QString &sql) { return conn().scalar(sql).toInt(); }
    // The one decimal a statement gives.
    double decimal(const QString &sql)
    {
        RowStore rs;
        conn().exec(sql, {}, &rs);
        // It returns -1 when the statement gives no row or more than one, so a missing or doubled
        // row fails the comparison.
        return rs.rowCount() == 1 ? rs.decimal(0, 0).toDouble() : -1;
    }
    std::unique_ptr<TcMain> form;
    HangGuard guard{30000};
};

TEST_P(TarifeValuta, RatesFollowTheTariffAndOneDayTakesOneRatePerTariff)
{
    // The first tariff is current on opening, and its rate grid is empty.
    auto *f = open<TfTarife>("TfTarife");
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Katalog tarifa"));
    EXPECT_EQ(shown(f->frmTarifeDatum, QStringLiteral("VaziOd")), QStringList()) << "tariff 1 has no rates";
    // Down in the tariff grid moves to tariff 2, whose two rates appear by date with two decimals.
    key(Qt::Key_Down);
    rest();
    EXPECT_EQ(shown(f->frmTarifeDatum, QStringLiteral("VaziOd")), (QStringList{QStringLiteral("01.01.2007"), QStringLiteral("01.01.2014")}));
    EXPECT_EQ(shown(f->frmTarifeDatum, QStringLiteral("Procenat")), (QStringList{QStringLiteral("18,00"), QStringLiteral("20,00")}));
    // Clicking the third row (index 2) makes tariff 3 current; its only rate is from 2010.
    QTest::mouseClick(f->frmMain->dbGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f->frmMain->dbGrid->visualRect(f->frmMain->model()->index(2, 1)).center());
    rest();
    EXPECT_EQ(shown(f->frmTarifeDatum, QStringLiteral("VaziOd")), QStringList{QStringLiteral("01.01.2010")});

    auto *d = static_cast<TfTarifeDatumDijalog *>(f->frmTarifeDatum->DataDialog.data());
    // Each case inserts a rate of 10 on a typed day. 2007 is taken for tariff 2 but free for 3, an
    // empty date is refused, and tariff 1 takes 15.03.2021. message is the last thing said, empty
    // on success.
    const struct {
        int tariff;
        const char *day; // typed over today's date; empty clears it
        const char *message;
    } rates[] = {
        {2, "01.01.2007", "Tarifa sa tim datumom vec postoji"},
        {3, "01.01.2007", ""},
        {3, "", "Molim vas, unesite datum."},
        {1, "15.03.2021", ""},
    };
    for (const auto &r : rates) {
        SCOPED_TRACE(r.day);
        ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("Sifra"), r.tariff));
        rest();
        // Ins goes to the focused grid, so the rate grid gets the focus and must be the active
        // grid before the key is sent.
        f->frmTarifeDatum->dbGrid->setFocus();
        ASSERT_EQ(f->activeGrid(), f->frmTarifeDatum);
        messages.clear();
        // A refused save leaves the dataset in Insert and the dialog open; it is cancelled so the
        // key press returns.
        OnModal dialog([&](QWidget *w) {
            ASSERT_EQ(w, d);
            EXPECT_EQ(d->dtpVaziOd->date(), QDate::currentDate()) << "a new rate proposes today";
            d->cbKont->setChecked(false);
            clearByKeys(d->dtpVaziOd->lineEdit());
            type(d->dtpVaziOd->lineEdit(), QLatin1String(r.day));
            type(d->dbedtProcenat, QStringLiteral("10"));
            save(d);
            if (*r.message) {
                EXPECT_TRUE(d->isVisible());
                EXPECT_EQ(f->frmTarifeDatum->dataset()->state(), DatasetState::Insert);
                QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
            }
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(f));
        EXPECT_EQ(messages.last(), QLatin1String(r.message));
    }
    RowStore rows;
    conn().exec(QStringLiteral("SELECT Sifra, VaziOd, Procenat FROM _TarifeDatum ORDER BY Sifra, VaziOd"), {}, &rows);
    QStringList got;
    for (int r = 0; r < rows.rowCount(); ++r)
        got << QStringLiteral("%1 %2 %3").arg(rows.text(r, 0).trimmed(), rows.value(r, 1).toDate().toString(Qt::ISODate),
                                             QString::number(rows.decimal(r, 2).toDouble()));
    // The two accepted rates are stored at 10 and the old rows are untouched; the refused 2007 for
    // tariff 2 and the empty date added nothing.
    EXPECT_EQ(got, (QStringList{QStringLiteral("1 2021-03-15 10"), QStringLiteral("2 2007-01-01 18"), QStringLiteral("2 2014-01-01 20"),
                                QStringLiteral("3 2007-01-01 10"), QStringLiteral("3 2010-01-01 8")}));
    // Tariff 1 is current after the last case, so the grid shows only its new rate.
    EXPECT_EQ(shown(f->frmTarifeDatum, QStringLiteral("VaziOd")), QStringList{QStringLiteral("15.03.2021")});

    // Editing a rate shows its own day.
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("Sifra"), 2));
    rest();
    f->frmTarifeDatum->dbGrid->setFocus();
    // The rates show by date, so Down moves from 2007 to 2014, and Return edits that rate.
    key(Qt::Key_Down);
    // Moved onto a day the tariff has a rate for: our message, and the row stays.
    messages.clear();
    OnModal edit([&](QWidget *) {
        EXPECT_EQ(d->dtpVaziOd->date(), QDate(2014, 1, 1));
        clearByKeys(d->dtpVaziOd->lineEdit());
        type(d->dtpVaziOd->lineEdit(), QStringLiteral("01.01.2007"));
        save(d);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(activate(f));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Tarifa sa tim datumom vec postoji")});
    // The 2014 rate was not moved onto 2007, so tariff 2 still has two rates.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _TarifeDatum WHERE Sifra = 2")), 2);
}

TEST_P(TarifeValuta, ACurrencysCodeIsLockedOnEditAndOneRateADay)
{
    // The extra button starts the rate download; its caption and tooltip are compared as text.
    auto *f = open<TfValuta>("TfValuta");
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Katalog valuta"));
    EXPECT_EQ(f->fcButtonGroup1fcShapeBtn13->text(), QStringLiteral("Azuriranje sa\nInterneta"));
    EXPECT_EQ(f->fcButtonGroup1fcShapeBtn13->toolTip(),
              QStringLiteral("Azuriranje vazeceg kursa sa internet prezentacije Narodne Banke Srbije"));
    auto *cd = static_cast<TfValutaDijalog *>(f->frmMain->DataDialog.data());
    // EUR: its code cannot be changed, its name can.
    key(Qt::Key_Down);
    OnModal edit([&](QWidget *) {
        EXPECT_FALSE(cd->dbedtSifDev->isEnabled());
        EXPECT_EQ(cd->dbedtSifDev->text().trimmed(), QStringLiteral("EUR"));
        cd->dbedtNaziv->setFocus();
        clearByKeys(cd->dbedtNaziv);
        type(cd->dbedtNaziv, QStringLiteral("Euro"));
        save(cd);
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(activate(f));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'EUR'")).toString().trimmed(), QStringLiteral("Euro"));
    // A new currency's code is typed; one in use is refused.
    for (const char *code : {"USD", "GBP"}) {
        // USD exists and is refused with the duplicate-key message, while GBP is new, which makes
        // four currencies.
        messages.clear();
        OnModal insert([&](QWidget *) {
            cd->cbKont->setChecked(false);
            EXPECT_TRUE(cd->dbedtSifDev->isEnabled());
            EXPECT_TRUE(cd->dbedtSifDev->hasFocus());
            type(cd->dbedtSifDev, QLatin1String(code));
            type(cd->dbedtNaziv, QStringLiteral("Nova"));
            save(cd);
            // After a refusal the dialog is still open and gets cancelled; after a saved row it
            // has already closed.
            if (cd->isVisible())
                QTest::mouseClick(cd->btnOdustani, Qt::LeftButton);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(f));
        EXPECT_EQ(messageTexts(), QLatin1String(code) == QLatin1String("USD")
                                      ? QStringList{QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji.")}
                                      : QStringList());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Valuta")), 4);

    // Rates: EUR has today's already, USD not.
    auto *rd = static_cast<TfValutaDatumDijalog *>(f->frmValutaDatum->DataDialog.data());
    // EUR's rate from SetUp makes today's proposed date a duplicate; USD has only 2020, so its
    // rate of 120 for today is saved.
    for (const char *code : {"EUR", "USD"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QLatin1String(code)));
        rest();
        f->frmValutaDatum->dbGrid->setFocus();
        messages.clear();
        OnModal insert([&](QWidget *) {
            rd->cbKont->setChecked(false);
            EXPECT_EQ(rd->dtpVaziOd->date(), QDate::currentDate());
            type(rd->dbedtIznos, QStringLiteral("120"));
            rd->dbedtJedMere->setFocus();
            type(rd->dbedtJedMere, QStringLiteral("1"));
            save(rd);
            if (rd->isVisible())
                QTest::mouseClick(rd->btnOdustani, Qt::LeftButton);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(f));
        EXPECT_EQ(messageTexts(), QLatin1String(code) == QLatin1String("EUR")
                                      ? QStringList{QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji.")}
                                      : QStringList());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum WHERE SifDev = 'EUR'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum WHERE SifDev = 'USD'")), 2);
    // USD is current after the loop, so the grid shows its two amounts with three decimals.
    EXPECT_EQ(shown(f->frmValutaDatum, QStringLiteral("Iznos")), (QStringList{QStringLiteral("105,000"), QStringLiteral("120,000")}));

    // Today's EUR rate can be edited: the dialog shows its day and the amount has the focus.
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("EUR")));
    rest();
    f->frmValutaDatum->dbGrid->setFocus();
    OnModal edit2([&](QWidget *) {
        EXPECT_EQ(rd->dtpVaziOd->date(), QDate::currentDate());
        // On edit the dialog shows the row's own date, and the focus starts on the amount.
        EXPECT_TRUE(rd->dbedtIznos->hasFocus());
        clearByKeys(rd->dbedtIznos);
        type(rd->dbedtIznos, QStringLiteral("118"));
        save(rd);
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(activate(f));
    // The edited 118 replaced the 117.5 from SetUp.
    EXPECT_EQ(decimal(QStringLiteral("SELECT Iznos FROM _ValutaDatum WHERE SifDev = 'EUR'")), 118.0);

    // USD's new rate moved onto its older day: refused in the framework's words, the row stays.
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("USD")));
    rest();
    f->frmValutaDatum->dbGrid->setFocus();
    // USD has the 2020 rate and today's; Down moves to today's and Return edits it. Moving it onto
    // 2020-05-01 is refused, and the count stays at two.
    key(Qt::Key_Down);
    messages.clear();
    OnModal move([&](QWidget *) {
        EXPECT_EQ(rd->dtpVaziOd->date(), QDate::currentDate());
        clearByKeys(rd->dtpVaziOd->lineEdit());
        type(rd->dtpVaziOd->lineEdit(), QStringLiteral("01.05.2020"));
        save(rd);
        EXPECT_TRUE(rd->isVisible());
        QTest::mouseClick(rd->btnOdustani, Qt::LeftButton);
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(activate(f));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji.")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum WHERE SifDev = 'USD'")), 2);
}

// A number is stored as it was typed, with a point or a comma before its decimals,
// or refused by name where it was typed: the focus stays, the field keeps its value.
TEST_P(TarifeValuta, TypedRatesAreStoredAsTypedOrRefusedByName)
{
    auto *f = open<TfValuta>("TfValuta");
    auto *rd = static_cast<TfValutaDatumDijalog *>(f->frmValutaDatum->DataDialog.data());
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("USD")));
    rest();
    enum Leave { ByTab, ByClickOnOk, BySaveKey };
    // Letters and a number with thousand separators are not numbers, four decimals exceed the
    // field's three, sixteen digits are too large, and 117.123 with a point is accepted. leave
    // says how the amount field is left.
    const struct {
        const char *typed;
        Leave leave;
        const char *message;
    } cases[] = {
        {"abc", ByTab, "\"abc\" nije broj. Molim vas, unesite broj u polje \"Iznos\"."},
        {"1.234,5", BySaveKey, "\"1.234,5\" nije broj. Molim vas, unesite broj u polje \"Iznos\"."},
        {"0,3075", ByClickOnOk, "\"0,3075\" ima previše decimala: polje \"Iznos\" prima najviše 3 decimale."},
        {"1234567890123456", ByTab, "\"1234567890123456\" je prevelik broj za polje \"Iznos\"."},
        {"117.123", ByTab, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        f->frmValutaDatum->dbGrid->setFocus();
        messages.clear();
        OnModal insert([&](QWidget *) {
            rd->cbKont->setChecked(false);
            rd->dbedtIznos->setFocus();
            typeFocused(QString::fromUtf8(c.typed));
            switch (c.leave) {
            case ByTab: key(Qt::Key_Tab); break;
            case ByClickOnOk: save(rd); break;
            case BySaveKey: key(Qt::Key_S, Qt::ControlModifier); break;
            }
            // The accepted case saves with Ctrl+S; cbKont is off, so the dialog closes.
            if (!*c.message) {
                EXPECT_EQ(messageTexts(), QStringList());
                key(Qt::Key_S, Qt::ControlModifier);
                return;
            }
            // Said once; the focus stays; the new row's amount stays empty; nothing saved.
            EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_TRUE(rd->dbedtIznos->hasFocus());
            EXPECT_TRUE(rd->isVisible());
            EXPECT_EQ(rd->dbedtIznos->text(), QString());
            EXPECT_TRUE(f->frmValutaDatum->dataset()->fieldByName(QStringLiteral("Iznos")).isNull());
            key(Qt::Key_Escape);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(f));
    }
    // Only 117.123 was saved, so USD has its 2020 row plus that one, which is its only amount
    // above 110.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum WHERE SifDev = 'USD'")), 2);
    EXPECT_EQ(decimal(QStringLiteral("SELECT Iznos FROM _ValutaDatum WHERE SifDev = 'USD' AND Iznos > 110")), 117.123);
    // Shown with the three places it is stored with.
    EXPECT_EQ(shown(f->frmValutaDatum, QStringLiteral("Iznos")), (QStringList{QStringLiteral("105,000"), QStringLiteral("117,123")}));

    // A code is stored as the catalogue spells it: "eur" is the EUR there is, "gbp" a new GBP.
    auto *cd = static_cast<TfValutaDijalog *>(f->frmMain->DataDialog.data());
    // A lowercase code shows as uppercase in the edit, so eur hits the existing EUR and is
    // refused, while gbp is stored as GBP.
    for (const char *code : {"eur", "gbp"}) {
        SCOPED_TRACE(code);
        f->frmMain->dbGrid->setFocus();
        messages.clear();
        OnModal insert([&](QWidget *) {
            cd->cbKont->setChecked(false);
            typeFocused(QLatin1String(code));
            EXPECT_EQ(cd->dbedtSifDev->text(), QString::fromLatin1(code).toUpper());
            key(Qt::Key_Tab);
            typeFocused(QStringLiteral("Nova"));
            key(Qt::Key_S, Qt::ControlModifier);
            if (cd->isVisible())
                key(Qt::Key_Escape);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(f));
        EXPECT_EQ(messageTexts(), QLatin1String(code) == QLatin1String("eur")
                                      ? QStringList{QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji.")}
                                      : QStringList());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Valuta WHERE UPPER(SifDev) = 'EUR'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Valuta WHERE SifDev = 'GBP'")), 1);

    // A tariff's rate is a whole percentage: 17,5 is refused, not stored as 18.
    auto *t = open<TfTarife>("TfTarife");
    // open() deletes the currency screen and shows the tariff screen. Tariff 1 has no rates, so 17
    // becomes its only rate and decimal() reads exactly that one.
    ASSERT_TRUE(t->frmMain->dataset()->locate(QStringLiteral("Sifra"), 1));
    rest();
    t->frmTarifeDatum->dbGrid->setFocus();
    auto *td = static_cast<TfTarifeDatumDijalog *>(t->frmTarifeDatum->DataDialog.data());
    messages.clear();
    OnModal rate([&](QWidget *) {
        td->cbKont->setChecked(false);
        // On a new tariff rate, the percentage has the focus first.
        ASSERT_TRUE(td->dbedtProcenat->hasFocus());
        typeFocused(QStringLiteral("17,5"));
        key(Qt::Key_S, Qt::ControlModifier);
        // 17,5 brings the whole-number message and the focus stays; 17 is then typed and saved,
        // and 17.0 is what gets stored.
        EXPECT_EQ(messageTexts(),
                  QStringList{QStringLiteral("\"17,5\" nije ceo broj. Polje \"Procenat\" prima samo cele brojeve.")});
        EXPECT_TRUE(td->dbedtProcenat->hasFocus());
        typeFocused(QStringLiteral("17"));
        key(Qt::Key_S, Qt::ControlModifier);
    });
    key(Qt::Key_Insert);
    ASSERT_TRUE(activate(t));
    EXPECT_EQ(decimal(QStringLiteral("SELECT Procenat FROM _TarifeDatum WHERE Sifra = 1")), 17.0);
}

// Twelve currencies of the list's shape: seven bold paragraphs each.
QByteArray ratePage(double eurRate)
{
    // Row i carries codes[i]. EUR (i=0) gets eurRate with four decimals and a comma, e.g. 117.25
    // gives 117,2500; every other row gets 100+i with ,5000, so USD (i=1) gets 101,5000, shown in
    // the grid as 101,500. Each row has seven bold cells, and the last two hold the rate.
    static const char *codes[] = {"EUR", "USD", "CHF", "GBP", "AUD", "CAD", "SEK", "DKK", "NOK", "JPY", "RUB", "CNY"};
    QString page = QStringLiteral("<html>\r\n<body>\r\n<table>\r\n");
    for (int i = 0; i < 12; ++i) {
        const QString rate = i == 0 ? QString::number(eurRate, 'f', 4).replace(QLatin1Char('.'), QLatin1Char(','))
                                    : QStringLiteral("%1,5000").arg(100 + i);
        page += QStringLiteral("<tr>");
        for (const QString &v : {QString::number(978 + i), QStringLiteral("Valuta %1").arg(i), QString::fromLatin1(codes[i]),
                                 QStringLiteral("Zemlja"), QStringLiteral("1"), rate, rate})
            page += QStringLiteral("<td><p class=\"bold\">") + v + QStringLiteral("</p></td>");
        page += QStringLiteral("</tr>\r\n");
    }
    return (page + QStringLiteral("</table>\r\n</body>\r\n</html>\r\n")).toUtf8();
}

TEST_P(TarifeValuta, TodaysRatesComeFromTheCentralBanksListIntoTheRateGrid)
{
    // The settings file points the download at the local server; the page is served at
    // /data/page.php under that address, as the first error message shows.
    HttpFixture server;
    IniFile ini(SettingsFile());
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    ini.save();
    const QString path = QStringLiteral("/data/page.php");
    auto *f = open<TfValuta>("TfValuta");
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("USD")));
    rest();
    // USD's only rate before any download is the 2020 one.
    ASSERT_EQ(shown(f->frmValutaDatum, QStringLiteral("VaziOd")), QStringList{QStringLiteral("01.05.2020")});

    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // usdNbs is today's USD bank rate as shown after the run; an empty value means the run must
    // add no rate.
    const struct {
        const char *what;
        HttpPage page;
        QStringList messages;
        const char *usdNbs; // today's USD rate shown after it, empty for none
    } runs[] = {
        // The headline names the failure, the reason stands below it.
        {"a refused request", HttpPage::error(500),
         {QStringLiteral("Ne mogu da se povezem na NBS-ov server.\nMolim vas proverite da li ste povezani na Internet\n"
                         "Server %1/data/page.php je odgovorio greškom 500 Internal Server Error")
              .arg(server.base())},
         ""},
        {"a one-line answer", HttpPage::html("<html>odrzavanje</html>"),
         {QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.")}, ""},
        {"the list", HttpPage::html(ratePage(117.25), "utf-8"), {}, "101,500"},
        {"the list again the same day", HttpPage::html(ratePage(118.5), "utf-8"), {}, "101,500"},
    };
    // Each run serves another page, clicks the download button and waits up to 30 s for the
    // background work. The first two runs add no rate and say why; the last two add today's USD
    // rate.
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        server.serve(path, r.page);
        messages.clear();
        QTest::mouseClick(f->fcButtonGroup1fcShapeBtn13, Qt::LeftButton);
        ASSERT_TRUE(f->backgroundWork()->waitForFinished(30000));
        EXPECT_EQ(messageTexts(), r.messages);
        // The current currency's rates are read again in every case.
        QStringList days{QStringLiteral("01.05.2020")};
        // Only runs that reach the list add today's date after the 2020 row.
        if (*r.usdNbs)
            days << today;
        EXPECT_EQ(shown(f->frmValutaDatum, QStringLiteral("VaziOd")), days);
        if (*r.usdNbs) {
            EXPECT_EQ(shown(f->frmValutaDatum, QStringLiteral("NBS")).last(), QLatin1String(r.usdNbs));
        }
    }
    // One row of today per currency; EUR's took the second run's rate, kept its own
    // amount and name; the new ones came with the page's names.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum WHERE SifDev = 'EUR'")), 1);
    // Both list runs wrote into EUR's single row for today, so its bank rate is the second run's
    // 118.5 while its amount 117.5 and name stayed. The 12 currencies are 3 from SetUp and 9 new
    // ones.
    EXPECT_EQ(decimal(QStringLiteral("SELECT NBS FROM _ValutaDatum WHERE SifDev = 'EUR'")), 118.5);
    EXPECT_EQ(decimal(QStringLiteral("SELECT Iznos FROM _ValutaDatum WHERE SifDev = 'EUR'")), 117.5);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Naziv FROM _Valuta WHERE SifDev = 'EUR'")).toString().trimmed(), QStringLiteral("Evro"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _Valuta")), 12);
}

TEST_P(TarifeValuta, NewCurrenciesTakeTheirPlaceInTheCodeOrder)
{
    auto *f = open<TfValuta>("TfValuta");
    auto *cd = static_cast<TfValutaDijalog *>(f->frmMain->DataDialog.data());
    // Sorted by name the other way first: a new row brings back the list's own order.
    clickTitle(f->frmMain, QStringLiteral("Naziv"));
    // Two clicks on the name title leave the rows in name order (Dolar, Evro, Franak), which the
    // assert below reads as USD, EUR, CHF.
    clickTitle(f->frmMain, QStringLiteral("Naziv"));
    f->frmMain->dbGrid->setFocus();
    ASSERT_EQ(shown(f->frmMain, QStringLiteral("SifDev")), (QStringList{"USD", "EUR", "CHF"}));
    // Each insert must leave the new row current. By the end the grid is back in code order, and
    // status panel 3 names the SifDev sort.
    for (const char *code : {"AUD", "DKK", "ZAR"}) {
        OnModal insert([&](QWidget *) {
            cd->cbKont->setChecked(false);
            type(cd->dbedtSifDev, QLatin1String(code));
            type(cd->dbedtNaziv, QStringLiteral("Nova"));
            save(cd);
        });
        key(Qt::Key_Insert);
        ASSERT_TRUE(activate(f));
        EXPECT_EQ(current(f->frmMain->dataset(), QStringLiteral("SifDev")), QLatin1String(code)) << "the new row is the current one";
    }
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(shown(f->frmMain, QStringLiteral("SifDev")), (QStringList{"AUD", "CHF", "DKK", "EUR", "USD", "ZAR"}));
    EXPECT_EQ(f->frmMain->panelText(3), QStringLiteral("Sort: SifDev"));
}

TEST_P(TarifeValuta, ContinuousEntryStartsEachNewRateInTheFirstField)
{
    auto *f = open<TfValuta>("TfValuta");
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("CHF")));
    rest();
    f->frmValutaDatum->dbGrid->setFocus();
    auto *rd = static_cast<TfValutaDatumDijalog *>(f->frmValutaDatum->DataDialog.data());
    // The fixed dates cannot clash, since CHF has no rates from SetUp.
    const QDate day1(2024, 3, 1), day2(2024, 3, 2);
    bool ended = false;
    OnModal insert([&](QWidget *) {
        // cbKont starts checked and stays so for the first save, which must keep the dialog open
        // on a fresh row.
        ASSERT_TRUE(rd->cbKont->isChecked());
        // The first rate, field after field, the rate of the bank last.
        EXPECT_TRUE(rd->dbedtIznos->hasFocus());
        typeFocused(QStringLiteral("111"));
        rd->dbedtJedMere->setFocus();
        typeFocused(QStringLiteral("1"));
        rd->dtpVaziOd->lineEdit()->setFocus();
        clearByKeys(rd->dtpVaziOd->lineEdit());
        typeFocused(day1.toString(QStringLiteral("dd.MM.yyyy")));
        rd->dbedtNBS->setFocus();
        typeFocused(QStringLiteral("110,5"));
        key(Qt::Key_S, Qt::ControlModifier);
        // Saved, and the next row starts where the first did: typing goes into the amount.
        ASSERT_TRUE(rd->isVisible());
        EXPECT_TRUE(rd->dbedtIznos->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        typeFocused(QStringLiteral("112"));
        rd->dtpVaziOd->lineEdit()->setFocus();
        clearByKeys(rd->dtpVaziOd->lineEdit());
        typeFocused(day2.toString(QStringLiteral("dd.MM.yyyy")));
        // Unchecking cbKont before the second save makes that save close the dialog; ended records
        // whether it did, and a dialog still open is cancelled so the key press returns.
        rd->cbKont->setChecked(false);
        key(Qt::Key_S, Qt::ControlModifier);
        ended = !rd->isVisible();
        if (!ended)
            QTest::mouseClick(rd->btnOdustani, Qt::LeftButton);
    });
    key(Qt::Key_Insert);
    ASSERT_TRUE(activate(f));
    EXPECT_TRUE(ended);
    EXPECT_EQ(messageTexts(), QStringList());
    RowStore rs;
    conn().exec(QStringLiteral("SELECT VaziOd, Iznos, NBS FROM _ValutaDatum WHERE SifDev = 'CHF' ORDER BY VaziOd"), {}, &rs);
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.decimal(0, 1).toDouble(), 111.0);
    EXPECT_EQ(rs.decimal(0, 2).toDouble(), 110.5);
    // The second row shows that the amount typed after the first save went into Iznos.
    EXPECT_EQ(rs.decimal(1, 1).toDouble(), 112.0) << "the second amount went into the amount";
}

TEST_P(TarifeValuta, AfterTheDownloadTheListShowsTheNewCurrenciesAndSaysHowManyRatesCame)
{
    HttpFixture server;
    IniFile ini(SettingsFile());
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    ini.save();
    // Only the list page is served, so the download started by the key succeeds.
    server.serve(QStringLiteral("/data/page.php"), HttpPage::html(ratePage(117.25), "utf-8"));
    auto *f = open<TfValuta>("TfValuta");
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("USD")));
    rest();
    // From the keyboard: its key, as the menu shows it.
    f->frmMain->dbGrid->setFocus();
    key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(f->backgroundWork()->waitForFinished(30000));
    EXPECT_EQ(messageTexts(), QStringList());
    // All twelve codes from the page are now listed in code order, and the current row stayed on
    // USD, which moved from third of 3 to twelfth of 12, as panel 1 says.
    EXPECT_EQ(shown(f->frmMain, QStringLiteral("SifDev")),
              (QStringList{"AUD", "CAD", "CHF", "CNY", "DKK", "EUR", "GBP", "JPY", "NOK", "RUB", "SEK", "USD"}));
    EXPECT_EQ(current(f->frmMain->dataset(), QStringLiteral("SifDev")), QStringLiteral("USD")) << "still on the same currency";
    EXPECT_EQ(f->frmMain->panelText(1), QStringLiteral("Slog: 12 od 12"));
    // Twelve rates were written, one per code on the page, and nine currencies are new because
    // CHF, EUR and USD already existed.
    EXPECT_EQ(f->frmMain->panelText(0), QStringLiteral("Upisano kurseva: 12, novih valuta: 9"));
    EXPECT_EQ(shown(f->frmValutaDatum, QStringLiteral("NBS")).last(), QStringLiteral("101,500"));
}

TEST_P(TarifeValuta, WhileTheBankIsSilentTheListWorksAndEscStopsTheDownloadStoringNothing)
{
    HttpFixture server;
    IniFile ini(SettingsFile());
    ini.setValue(QStringLiteral("Internet"), QStringLiteral("KursnaLista"), server.base());
    ini.save();
    HttpPage silent;
    // With neverAnswer set, the request stays open, so the download is still running while the
    // status bar and keys are checked.
    silent.neverAnswer = true;
    server.serve(QStringLiteral("/data/page.php"), silent);
    auto *f = open<TfValuta>("TfValuta");
    // The screen's web timeout is raised to 60 s so the download cannot end by timeout before Esc
    // stops it.
    f->setWebTimeout(60000);
    // Stopping the download must leave this count exactly as it is.
    const int ratesBefore = count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum"));
    f->frmMain->dbGrid->setFocus();
    ASSERT_TRUE(f->frmMain->dataset()->locate(QStringLiteral("SifDev"), QStringLiteral("EUR")));
    key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(f->backgroundWork()->running());
    // Waiting until the server has seen a request makes sure the download is in flight before the
    // label and stop button are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
    auto *said = f->frmMain->sbGrid->findChild<QLabel *>(QStringLiteral("lblRadSeObavlja"));
    auto *stop = f->frmMain->sbGrid->findChild<QPushButton *>(QStringLiteral("btnPrekini"));
    ASSERT_TRUE(said && stop);
    EXPECT_EQ(said->text(), QStringLiteral("Preuzimanje kursne liste sa Interneta..."));
    EXPECT_TRUE(stop->isVisible());
    // aValuta stays disabled during the download and is enabled again once it ends.
    EXPECT_FALSE(f->aValuta->isEnabled()) << "one download at a time";
    // The list takes keys meanwhile.
    const QString before = current(f->frmMain->dataset(), QStringLiteral("SifDev"));
    // Down reaches the next currency during the download, so the grid still takes keys.
    key(Qt::Key_Down);
    EXPECT_NE(current(f->frmMain->dataset(), QStringLiteral("SifDev")), before);
    // The first Esc stops the download, the window stays.
    key(Qt::Key_Escape);
    // Esc ends the download within 5 s, and the screen stays open; no message is shown, panel 0
    // reports the stop, and the rate count is unchanged.
    ASSERT_TRUE(f->backgroundWork()->waitForFinished(5000));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->aValuta->isEnabled());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_EQ(messageTexts(), QStringList()) << "a stop is no failure";
    EXPECT_EQ(f->frmMain->panelText(0), QStringLiteral("Preuzimanje kursne liste je prekinuto; nijedan kurs nije upisan."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM _ValutaDatum")), ratesBefore);
}

VENDROLIS_BOTH_ENGINES(TarifeValuta);

} // namespace
