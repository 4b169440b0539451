// Lookup frames on a partner dialog and on a report filter: codes typed, the
// catalogue called with F2 and left in different ways, and what gets stored.
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"
#include "framework/DbControls.h"
#include "framework/c_DataDialog.h"
#include "framework/Screens.h"
#include "framework/frm_LookUp.h"
#include "data/Global.h"

#include <QTemporaryDir>
#include <QVBoxLayout>


namespace {

// A partner's name, its first region through a lookup frame, and its town.
class PartnerDialog : public TcDataDialog {
public:
    // Builds three rows on TabSheet1, all bound to the dialog's dataset: the name, a lookup frame
    // for Region1 and the town. The catalogue argument names the chooser form class that F2 opens.
    // WithoutACatalogueF2SaysSo passes an empty string here to get a frame with no chooser form.
    explicit PartnerDialog(TfrmGrid *owner, const QString &catalogue = QStringLiteral("TfRegion1")) : TcDataDialog(owner)
    {
        setObjectName(QStringLiteral("fPartnerTestDijalog"));
        dbedtNaziv = new DbEdit(TabSheet1);
        dbedtNaziv->bind(dataset(), QStringLiteral("Naziv"));
        setTag(dbedtNaziv, TagFocusAlways);
        addRow(QStringLiteral("Naziv:"), dbedtNaziv);
        frmRegion1 = new TfrmLookUp(TabSheet1, QStringLiteral("frmRegion1"));
        // The frame's code column is Sifra and its shown name column is Naziv, both read from
        // _Region1. The frame writes the chosen Sifra into the partner's Region1 field, bound two
        // lines below.
        SetLookUp(frmRegion1, QStringLiteral("Sifra"), QStringLiteral("Naziv"), catalogue, QStringLiteral("_Region1"));
        // The name list is fed from the same adsRegion1 dataset that the chooser tests inspect
        // through current(), so the row the chooser opens on can be read there.
        frmRegion1->setListSource(dmPodaci->adsRegion1);
        frmRegion1->bind(dataset(), QStringLiteral("Region1"));
        addRow(QStringLiteral("Region1:"), frmRegion1);
        dbedtMesto = new DbEdit(TabSheet1);
        dbedtMesto->bind(dataset(), QStringLiteral("Mesto"));
        addRow(QStringLiteral("Mesto:"), dbedtMesto);
        // FormCreate runs only after every control has been added and bound.
        FormCreate();
    }
    // updateRecord comes first so the values in the controls reach the dataset before the key is
    // set and the base save runs. The tests assume the seeded partner 1 makes the first inserted
    // partner get Sifra 2, and each later insert the next number.
    void aSaveExecute() override
    {
        updateRecord();
        if (inserting())
            dataset()->fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra")));
        TcDataDialog::aSaveExecute();
    }
    DbEdit *dbedtNaziv, *dbedtMesto;
    TfrmLookUp *frmRegion1;
};

// A parameterised fixture, instantiated at the end of the file for both engines. Each test gets
// its own seeded catalogue and a browse over _Partner that opens PartnerDialog for insert and
// edit.
class LookupFrames : public ScreenTest {
protected:
    // Seeds regions 1 to 5 in list order: Srem 1, Banat 2, Bačka 3, Beograd 4, Beočin 5. Partner 1
    // gets region 3, so an edit starts on Bačka. The early return skips seeding, which also leaves
    // host null, when the base setup failed or skipped.
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const QStringList names{"Srem", "Banat", "Bačka", "Beograd", "Beočin"};
        for (int i = 0; i < names.size(); ++i)
            conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                        {{QStringLiteral("s"), i + 1}, {QStringLiteral("n"), names[i]}});
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region1) VALUES (1, 'Stari kupac', 3)"));
        // The browse lists _Partner keyed by Sifra. Its data field values are what the tests
        // compare against while a dialog is still open.
        host = std::make_unique<TestBrowse>(QStringLiteral("select * from _Partner"), QStringLiteral("Sifra"),
                                            QStringList{"Sifra", "Naziv", "Region1"});
    }
    void TearDown() override
    {
        // host is null when SetUp returned early, hence the check before closing it.
        if (host)
            host->close();
        host.reset();
        ScreenTest::TearDown();
    }
    // Registers the new dialog as the browse's DataDialog, so that triggering aInsert or aEdit
    // opens this dialog modally. The returned pointer is used inside OnModal callbacks while the
    // dialog is shown.
    PartnerDialog *dialog(const QString &catalogue = QStringLiteral("TfRegion1"))
    {
        auto *d = new PartnerDialog(host->frmMain, catalogue);
        host->frmMain->DataDialog = d;
        showActive(host.get());
        return d;
    }
    // Typing a code and clicking into the next field, as a person leaves the frame.
    static void typeCode(PartnerDialog *d, const QString &code)
    {
        QTest::mouseClick(d->frmRegion1->dbLookField, Qt::LeftButton);
        clearByKeys(d->frmRegion1->dbLookField);
        type(d->frmRegion1->dbLookField, code);
        QTest::mouseClick(d->dbedtMesto, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Reads the saved value straight from the table rather than from the browse. A NULL column
    // comes back as a null QVariant.
    QVariant storedRegion(int partner)
    {
        return conn().scalar(QStringLiteral("SELECT Region1 FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), partner}});
    }

    std::unique_ptr<TestBrowse> host;
    HangGuard guard;
};

TEST_P(LookupFrames, TypedCodeIsCheckedAgainstTheCatalogue)
{
    // One row per typed code. "99" is absent from the catalogue, "3'" carries a quote, and the
    // empty code is cleared without a message. Only "3" resolves, to Bačka.
    const struct {
        const char *typed;
        const char *message; // empty: none
        const char *name;
        QVariant stored;
    } cases[] = {
        {"3", "", "Bačka", 3},
        {"99", "Podatak ne postoji u traženom katalogu !!!", "", QVariant()},
        {"3'", "Podatak ne postoji u traženom katalogu !!!", "", QVariant()},
        {"", "", "", QVariant()},
    };
    PartnerDialog *d = dialog();
    // partner is pre-incremented, so the first case is saved as partner 2. This keeps the count in
    // step with the keys GetNextKey hands out after the seeded partner 1.
    int partner = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        ++partner;
        // The callback runs once the dialog is modal, while aInsert->trigger() below is still
        // blocked. Unchecking cbKont makes the save close the dialog instead of starting another
        // row, which the isVisible check relies on.
        OnModal shown([&](QWidget *) {
            d->cbKont->setChecked(false);
            type(d->dbedtNaziv, QStringLiteral("Partner %1").arg(partner));
            typeCode(d, QLatin1String(c.typed));
            // *c.message is false only for the empty literal, which stands for "no message
            // expected".
            EXPECT_EQ(messageTexts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
            EXPECT_EQ(d->frmRegion1->cbLookBox->currentText(), QString::fromUtf8(c.name));
            if (*c.message) {
                EXPECT_EQ(d->frmRegion1->dbLookField->text(), QString()) << "the code box is emptied";
                EXPECT_TRUE(d->frmRegion1->dbLookField->hasFocus()) << "the user is back in the code box";
            } else {
                EXPECT_TRUE(d->dbedtMesto->hasFocus());
            }
            // Compared as strings because a null QVariant's toString() is empty. This lets the
            // refused and empty cases both expect an empty field.
            EXPECT_EQ(host->data.fieldByName(QStringLiteral("Region1")).value().toString(), c.stored.toString());
            save(d);
            EXPECT_FALSE(d->isVisible());
        });
        host->aInsert->trigger();
        const QVariant stored = storedRegion(partner);
        // Nullness is compared first. The integer is compared only when a value is expected, since
        // a NULL would read as 0.
        EXPECT_EQ(stored.isNull(), c.stored.isNull());
        if (!c.stored.isNull()) {
            EXPECT_EQ(stored.toInt(), c.stored.toInt());
        }
    }
    // 1 seeded partner plus 4 inserted makes 5. Refused codes still save the partner, just with a
    // NULL region.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), 5);
}

// Edits the seeded partner 1, so the frame opens showing code 3 and Bačka. Emptying the code must
// clear the name and leave Region1 NULL, both in the browse and in the table after saving.
TEST_P(LookupFrames, EditingShowsTheNameAndEmptyingTheCodeStoresNull)
{
    PartnerDialog *d = dialog();
    OnModal shown([&](QWidget *) {
        EXPECT_EQ(d->frmRegion1->dbLookField->text(), QStringLiteral("3"));
        EXPECT_EQ(d->frmRegion1->cbLookBox->currentText(), QStringLiteral("Bačka"));
        typeCode(d, QString());
        EXPECT_EQ(d->frmRegion1->cbLookBox->currentText(), QString()) << "the name is cleared";
        EXPECT_TRUE(host->data.fieldByName(QStringLiteral("Region1")).isNull());
        save(d);
    });
    host->aEdit->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_TRUE(storedRegion(1).isNull());
}

// The inner OnModal's predicate matches only TfRegion1 windows, so it handles the chooser and not
// the partner dialog. Its scope ends after F2 returns, that is after the chooser has closed.
TEST_P(LookupFrames, F2InTheEmptyCodeBoxOpensTheCatalogueOnItsFirstRowAndEscTakesTheKey)
{
    PartnerDialog *d = dialog();
    QString openedOn;
    OnModal shown([&](QWidget *) {
        d->cbKont->setChecked(false);
        type(d->dbedtNaziv, QStringLiteral("Novi"));
        QTest::mouseClick(d->frmRegion1->dbLookField, Qt::LeftButton);
        {
            OnModal chooser(
                [&](QWidget *w) {
                    auto *cat = qobject_cast<TfRegion1 *>(w);
                    ASSERT_NE(cat, nullptr);
                    EXPECT_TRUE(cat->LookUpMode);
                    // Recorded before Key_Down, so openedOn is the row the chooser opened on
                    // (expected 1). Down then moves to Banat, and Esc is expected to hand that
                    // row's key, 2, back to the frame.
                    openedOn = current(dmPodaci->adsRegion1, QStringLiteral("Sifra"));
                    key(Qt::Key_Down);
                    key(Qt::Key_Escape);
                },
                [](QWidget *w) { return qobject_cast<TfRegion1 *>(w) != nullptr; });
            key(Qt::Key_F2);
        }
        EXPECT_EQ(d->frmRegion1->dbLookField->text(), QStringLiteral("2"));
        EXPECT_EQ(d->frmRegion1->cbLookBox->currentText(), QStringLiteral("Banat"));
        save(d);
    });
    host->aInsert->trigger();
    EXPECT_EQ(openedOn, QStringLiteral("1"));
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(storedRegion(2).toInt(), 2);
}

// Typing "be" in the name box before F2 is expected to open the chooser on Beograd, key 4, ahead
// of Beočin. Return takes that row.
TEST_P(LookupFrames, F2AfterTypingInTheNameBoxOpensOnTheFirstMatchingName)
{
    PartnerDialog *d = dialog();
    QString openedOn;
    OnModal shown([&](QWidget *) {
        d->cbKont->setChecked(false);
        type(d->dbedtNaziv, QStringLiteral("Novi"));
        QLineEdit *nameBox = d->frmRegion1->cbLookBox->lineEdit();
        QTest::mouseClick(nameBox, Qt::LeftButton);
        type(nameBox, QStringLiteral("be"));
        {
            OnModal chooser(
                [&](QWidget *) {
                    openedOn = current(dmPodaci->adsRegion1, QStringLiteral("Naziv"));
                    key(Qt::Key_Return);
                },
                [](QWidget *w) { return qobject_cast<TfRegion1 *>(w) != nullptr; });
            key(Qt::Key_F2);
        }
        EXPECT_EQ(d->frmRegion1->dbLookField->text(), QStringLiteral("4"));
        EXPECT_EQ(d->frmRegion1->cbLookBox->currentText(), QStringLiteral("Beograd"));
        // Clicking the town field leaves the frame before saving, the same way a person would.
        QTest::mouseClick(d->dbedtMesto, Qt::LeftButton);
        save(d);
    });
    host->aInsert->trigger();
    EXPECT_EQ(openedOn, QStringLiteral("Beograd"));
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(storedRegion(2).toInt(), 4);
}

// What cannot depend on the database: the choosers as windows.
class LookupFramesGui : public LookupFrames {};

// With an empty catalogue, each of the two ways of calling the chooser, F2 in the code box and the
// sbLook button, must give one System message captioned Pregled. The dialog is then cancelled, so
// nothing is saved.
TEST_P(LookupFramesGui, WithoutACatalogueF2SaysSo)
{
    PartnerDialog *d = dialog(QString());
    OnModal shown([&](QWidget *) {
        QTest::mouseClick(d->frmRegion1->dbLookField, Qt::LeftButton);
        key(Qt::Key_F2);
        QTest::mouseClick(d->frmRegion1->sbLook, Qt::LeftButton);
        QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
    });
    host->aInsert->trigger();
    // ASSERT_EQ stops the test here if the count is off, before the loop reads each message.
    ASSERT_EQ(messages.size(), 2);
    for (const ShownMessage &m : messages) {
        EXPECT_EQ(m.kind, QStringLiteral("System"));
        EXPECT_EQ(m.caption, QStringLiteral("Pregled"));
        EXPECT_EQ(m.text, QStringLiteral("Nije pridružena forma za pregled !!!\nObratite se proizvodjačima programa."));
    }
}

// The report-filter frame sits on a plain dialog with no dataset behind it. Its list source is
// therefore opened and reloaded by hand. The test expects F2 to do nothing in the code box but
// open the chooser from the name box.
TEST_P(LookupFrames, ReportFilterFrameShowsTheChoiceAndWritesNothing)
{
    QDialog panel;
    panel.setObjectName(QStringLiteral("pnlFilter"));
    auto *v = new QVBoxLayout(&panel);
    auto *frame = new TfrmIzvestajLookUp(&panel, QStringLiteral("frmRegion"));
    SetLookUp(frame, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("TfRegion1"), QStringLiteral("_Region1"));
    frame->setListSource(dmPodaci->adsRegion1);
    auto *other = new QLineEdit(&panel);
    v->addWidget(frame);
    v->addWidget(other);
    dmPodaci->adsRegion1->open();
    frame->cbLookBox->reloadList();
    showActive(&panel);

    // F2 in its code box calls nothing; from the name box it does.
    QTest::mouseClick(frame->dbLookField, Qt::LeftButton);
    key(Qt::Key_F2);
    // No modal widget means F2 in the code box opened nothing.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    {
        OnModal chooser(
            [&](QWidget *) {
                // The chooser opens on row 1. Two Downs reach row 3, Bačka, and Return takes it,
                // which the checks after the block expect as code "3".
                key(Qt::Key_Down);
                key(Qt::Key_Down);
                key(Qt::Key_Return);
            },
            [](QWidget *w) { return qobject_cast<TfRegion1 *>(w) != nullptr; });
        QTest::mouseClick(frame->cbLookBox->lineEdit(), Qt::LeftButton);
        key(Qt::Key_F2);
    }
    showActive(&panel); // the window manager hands the panel back its focus
    EXPECT_EQ(frame->dbLookField->text(), QStringLiteral("3"));
    EXPECT_EQ(frame->cbLookBox->currentText(), QStringLiteral("Bačka"));
    // Value is where the filter frame keeps its choice, since it has no field to write into.
    EXPECT_EQ(frame->Value.toString(), QStringLiteral("3"));

    QTest::mouseClick(frame->dbLookField, Qt::LeftButton);
    clearByKeys(frame->dbLookField);
    type(frame->dbLookField, QStringLiteral("5"));
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(frame->cbLookBox->currentText(), QStringLiteral("Beočin"));
    // These checks confirm that typing 5 resolved the name Beočin without writing anything. No
    // bound field, the catalogue dataset still in Browse and the table counts unchanged.
    EXPECT_EQ(frame->dbLookField->field(), nullptr) << "bound to no row";
    EXPECT_EQ(dmPodaci->adsRegion1->state(), DatasetState::Browse);
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 5);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Region1 FROM _Partner WHERE Sifra = 1")).toInt(), 3);

    // A report-filter frame without a catalogue form.
    SetLookUp(frame, QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("_Region1"));
    QTest::mouseClick(frame->cbLookBox->lineEdit(), Qt::LeftButton);
    key(Qt::Key_F2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Pregled"));
    panel.close();
}

// A goods receipt's currency: a catalogue keyed by a three-letter text code.
class CurrencyDialog : public TcDataDialog {
public:
    // The currency frame is keyed by the text column SifDev and has an empty catalogue, so these
    // tests only type codes. Each insert draws its Broj from _Kalkul through GetNextKey.
    explicit CurrencyDialog(TfrmGrid *owner) : TcDataDialog(owner)
    {
        setObjectName(QStringLiteral("fValutaTestDijalog"));
        dbedtIntDok = new DbEdit(TabSheet1);
        dbedtIntDok->bind(dataset(), QStringLiteral("IntDok"));
        setTag(dbedtIntDok, TagFocusAlways);
        addRow(QStringLiteral("Dokument:"), dbedtIntDok);
        frmValuta = new TfrmLookUp(TabSheet1, QStringLiteral("frmValuta"));
        SetLookUp(frmValuta, QStringLiteral("SifDev"), QStringLiteral("Naziv"), QString(), QStringLiteral("_Valuta"));
        frmValuta->setListSource(dmPodaci->adsValuta);
        frmValuta->bind(dataset(), QStringLiteral("SifDev"));
        addRow(QStringLiteral("Valuta:"), frmValuta);
        FormCreate();
    }
    void aSaveExecute() override
    {
        updateRecord();
        if (inserting())
            dataset()->fieldByName(QStringLiteral("Broj")).setValue(GetNextKey(QStringLiteral("_Kalkul"), QStringLiteral("Broj")));
        TcDataDialog::aSaveExecute();
    }
    DbEdit *dbedtIntDok;
    TfrmLookUp *frmValuta;
};

// Typed codes in other cases must resolve to the catalogue row and be stored in the catalogue's
// spelling. "čsk" checks case folding beyond ASCII. "xyz" is refused, and that receipt is saved
// with NULL.
TEST_P(LookupFrames, ATextCodeTypedInAnyCaseIsFoundAndStoredAsTheCatalogueSpellsIt)
{
    conn().exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro'), ('USD', 'Dolar'), ('ČSK', 'Kruna')"));
    TestBrowse receipts(QStringLiteral("select * from _Kalkul"), QStringLiteral("Oznaka;Broj"), {QStringLiteral("Broj"), QStringLiteral("SifDev")});
    auto *d = new CurrencyDialog(receipts.frmMain);
    receipts.frmMain->DataDialog = d;
    ASSERT_TRUE(showActive(&receipts));
    const struct {
        const char *typed;
        const char *name;
        const char *stored; // empty: refused
    } cases[] = {{"eur", "Evro", "EUR"}, {"Usd", "Dolar", "USD"}, {"čsk", "Kruna", "ČSK"}, {"xyz", "", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        OnModal shown([&](QWidget *) {
            d->cbKont->setChecked(false);
            QTest::mouseClick(d->frmValuta->dbLookField, Qt::LeftButton);
            // No clearByKeys is needed, as each insert starts with an empty code box.
            type(d->frmValuta->dbLookField, QString::fromUtf8(c.typed));
            QTest::mouseClick(d->dbedtIntDok, Qt::LeftButton);
            EXPECT_EQ(d->frmValuta->cbLookBox->currentText(), QString::fromUtf8(c.name));
            if (*c.stored) {
                EXPECT_EQ(messageTexts(), QStringList());
                EXPECT_EQ(d->frmValuta->dbLookField->text(), QString::fromUtf8(c.stored));
            } else {
                EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Podatak ne postoji u traženom katalogu !!!")});
            }
            save(d);
        });
        receipts.aInsert->trigger();
    }
    RowStore rows;
    // Ordered by Broj so the rows come back in the order the cases were entered.
    conn().exec(QStringLiteral("SELECT SifDev FROM _Kalkul ORDER BY Broj"), {}, &rows);
    ASSERT_EQ(rows.rowCount(), 4);
    const QStringList stored{"EUR", "USD", "ČSK", ""};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rows.text(r, 0), stored[r]) << "row " << r;
    // The fourth row's empty text must be a real NULL, not an empty string.
    EXPECT_TRUE(rows.isNull(3, 0));
    receipts.close();
}

// Each exit leaves the dialog while focus is still in the frame's name box. No "not in catalogue"
// message may follow after the row is saved or cancelled. stored holds the expected region key,
// Banat being 2.
TEST_P(LookupFrames, LeavingTheNameBoxAfterTheRowIsSavedOrCancelledSaysNothing)
{
    const struct {
        const char *how;
        std::function<void(PartnerDialog *)> leave;
        bool continuous;
        int stored; // the region stored, 0 for no partner saved
    } exits[] = {
        {"Esc", [](PartnerDialog *) { key(Qt::Key_Escape); }, false, 0},
        {"the close box", [](PartnerDialog *d) { d->close(); }, false, 0},
        {"Ctrl+S", [](PartnerDialog *) { key(Qt::Key_S, Qt::ControlModifier); }, false, 2},
        {"Ctrl+S with continuous entry, then Esc",
         [](PartnerDialog *) {
             key(Qt::Key_S, Qt::ControlModifier);
             key(Qt::Key_Escape);
         },
         true, 2},
    };
    PartnerDialog *d = dialog();
    // Counts saved partners. Keys follow that count, so Sifra = partners selects the row just
    // saved, first 2 and then 3.
    int partners = 1;
    for (const auto &e : exits) {
        SCOPED_TRACE(e.how);
        messages.clear();
        OnModal shown([&](QWidget *) {
            d->cbKont->setChecked(e.continuous);
            type(d->dbedtNaziv, QStringLiteral("Kupac"));
            QLineEdit *nameBox = d->frmRegion1->cbLookBox->lineEdit();
            QTest::mouseClick(nameBox, Qt::LeftButton);
            key(Qt::Key_Down);
            key(Qt::Key_Down); // the second region, Banat
            // An ASSERT here only returns from the callback. It stops the exit from being tried
            // from a wrong starting state.
            ASSERT_EQ(d->frmRegion1->cbLookBox->currentText(), QStringLiteral("Banat"));
            ASSERT_TRUE(nameBox->hasFocus());
            e.leave(d);
        });
        host->aInsert->trigger();
        // Lets focus-out handling queued by the dialog's closing run before messages are checked.
        QApplication::processEvents();
        EXPECT_EQ(messageTexts(), QStringList());
        EXPECT_EQ(host->data.state(), DatasetState::Browse);
        if (e.stored)
            ++partners;
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Partner")).toInt(), partners);
        if (e.stored) {
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT Region1 FROM _Partner WHERE Sifra = :s"), {{QStringLiteral("s"), partners}}).toInt(),
                      e.stored);
        }
    }
}

// Checks that a chooser opened and closed inside another does not overwrite the outer chooser's
// choice. The outer is left on region 4, and the inner is keyed differently with value 2.
TEST_P(LookupFramesGui, AChooserOpenedInsideAnotherLeavesTheOutersKeyAlone)
{
    PartnerDialog *d = dialog();
    OnModal shown([&](QWidget *) {
        d->cbKont->setChecked(false);
        type(d->dbedtNaziv, QStringLiteral("Novi"));
        QTest::mouseClick(d->frmRegion1->dbLookField, Qt::LeftButton);
        {
            OnModal outer(
                [&](QWidget *w) {
                    key(Qt::Key_Down);
                    key(Qt::Key_Down);
                    key(Qt::Key_Down); // on region 4
                    // Another chooser opened from inside this one, as a lookup frame of its
                    // edit dialog would; it is keyed by another column and left on another row.
                    std::unique_ptr<TcMain> made(Screens::create(QStringLiteral("TfVrDok"), w));
                    auto *types = qobject_cast<TcData *>(made.get());
                    ASSERT_NE(types, nullptr);
                    // The inner chooser is given an empty LookUpKeyField and a LookUpKeyValue of
                    // 2, unlike the outer frame's Sifra column and its row 4. A leak between them
                    // would show as the wrong code after the outer closes.
                    LookUpKeyField.clear();
                    LookUpKeyValue = 2;
                    types->LookUpMode = true;
                    {
                        OnModal inner([](QWidget *) { key(Qt::Key_Return); }, named(QStringLiteral("fVrDok")));
                        types->exec();
                    }
                    types->LookUpMode = false;
                    // Focus is handed back to the outer chooser so that the final Return reaches
                    // it and not the closed inner one.
                    activate(w);
                    key(Qt::Key_Return); // the outer chooser is left on region 4
                },
                named(QStringLiteral("fRegion1")));
            key(Qt::Key_F2);
        }
        EXPECT_EQ(d->frmRegion1->dbLookField->text(), QStringLiteral("4"));
        EXPECT_EQ(d->frmRegion1->cbLookBox->currentText(), QStringLiteral("Beograd"));
        save(d);
    });
    host->aInsert->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(storedRegion(2).toInt(), 4);
}

// After the search box has taken focus through a title click, resizing the chooser must hand focus
// back to its grid. The flag records this, and the check runs after the dialog has been cancelled.
TEST_P(LookupFramesGui, AResizedChooserGivesItsGridTheKeys)
{
    PartnerDialog *d = dialog();
    bool gridHadFocus = false;
    OnModal shown([&](QWidget *) {
        QTest::mouseClick(d->frmRegion1->dbLookField, Qt::LeftButton);
        OnModal chooser(
            [&](QWidget *w) {
                // The static_cast relies on the named predicate matching only the fRegion1
                // chooser, which is a TcData.
                auto *regions = static_cast<TcData *>(w);
                clickTitle(regions->frmMain, QStringLiteral("Naziv")); // the search box takes the keys
                ASSERT_TRUE(regions->frmMain->edPretraga->hasFocus());
                regions->resize(regions->width() + 40, regions->height() + 30);
                QApplication::processEvents();
                gridHadFocus = regions->frmMain->dbGrid->hasFocus();
                key(Qt::Key_Escape);
            },
            named(QStringLiteral("fRegion1")));
        key(Qt::Key_F2);
        QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
    });
    host->aInsert->trigger();
    EXPECT_TRUE(gridHadFocus);
}

// Runs LookupFrames under both engines and LookupFramesGui under one GUI-only instantiation.
VENDROLIS_BOTH_ENGINES(LookupFrames);
VENDROLIS_GUI_ONLY(LookupFramesGui);

} // namespace
