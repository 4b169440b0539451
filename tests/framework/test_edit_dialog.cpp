// The edit dialog driven through real screens and small test dialogs: captions,
// continuous entry with defaults, tag flags, required fields, key checks, how
// empty values are stored, and what remains when the database refuses a row.
#include "catalogues/f_Partneri.h"
#include "catalogues/f_Podesavanja.h"
#include "catalogues/f_Sifarnici.h"
#include "catalogues/f_Tarife.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Routines.h"
#include "framework/DbControls.h"
#include "framework/c_Data.h"
#include "framework/c_DataDialog.h"
#include "data/Global.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTemporaryDir>


namespace {

// One edit per field, in the order given, with its tag; `beforeSave` fills a
// generated key the way the catalogue dialogs do.
class TestDialog : public TcDataDialog {
public:
    // Drives TcDataDialog through real catalogue screens and through TestDialog, a dialog
    // assembled at run time from a list of fields and tag flags over a TestBrowse grid. Each test
    // installs the dialog as the grid's DataDialog, then registers an OnModal callback that types,
    // saves or cancels inside the open dialog. It then triggers the grid's insert or edit action,
    // which returns once the modal dialog closes. Afterwards the test checks the collected
    // messages, the dataset state and the rows in the database. Another user's actions are
    // simulated by writing to the database between reading and saving, or from a beforePost
    // handler. EditDialogGui reuses the fixture for the tests that need only widgets.
    TestDialog(TfrmGrid *owner, const QList<QPair<QString, int>> &fields, std::function<void(Dataset &)> beforeSave = {})
        : TcDataDialog(owner), m_beforeSave(std::move(beforeSave))
    {
        setObjectName(QStringLiteral("fTestDijalog"));
        // Edits are added in list order. The focus and required-field tests rely on this as the
        // page order.
        for (const auto &f : fields) {
            auto *e = new DbEdit(TabSheet1);
            // Uses the screens' own naming, e.g. dbedtNaziv, so code that looks edits up by name
            // finds them here too.
            e->setObjectName(QStringLiteral("dbedt") + f.first);
            // Binds the edit to the dialog's own dataset, the one the owning grid browses.
            e->bind(dataset(), f.first);
            setTag(e, f.second);
            addRow(f.first + QLatin1Char(':'), e);
            edits.insert(f.first, e);
        }
        // Runs once every edit from the list exists. Controls added later through place() come
        // after this call.
        FormCreate();
    }
    // Any other data-aware control, bound to `field`, after the edits.
    template <typename Control>
    Control *place(const QString &field, int tag = 0)
    {
        auto *c = new Control(TabSheet1);
        // Names the control "db" + field, e.g. dbRok.
        c->setObjectName(QStringLiteral("db") + field);
        c->bind(dataset(), field);
        setTag(c, tag);
        addRow(field + QLatin1Char(':'), c);
        return c;
    }
    void aSaveExecute() override
    {
        // Moves the typed values into the dataset first, so the beforeSave callback reads and
        // overwrites current values.
        updateRecord();
        // Runs only while inserting, because an edited row already has its key.
        if (m_beforeSave && inserting())
            m_beforeSave(*dataset());
        // The base save performs the required, key and length checks and the post.
        TcDataDialog::aSaveExecute();
    }
    // The edits, keyed by field name, for the tests to type into and inspect.
    QHash<QString, DbEdit *> edits;

private:
    std::function<void(Dataset &)> m_beforeSave;
};

class EditDialog : public ScreenTest {
protected:
    // Focuses the control, clears it with key presses and types the new text, so the change
    // arrives as user input and not as a value set from code.
    static void retype(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        clearByKeys(edit);
        type(edit, text);
    }
    QVariant one(const QString &sql) { return conn().scalar(sql); }

    HangGuard guard;
};

// Insert and edit each open the dialog and are cancelled at once, so the table still holds only
// its seeded row afterwards.
TEST_P(EditDialog, CaptionsAndContinuousEntryFollowTheMode)
{
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem')"));
    TfRegion1 form;
    showActive(&form);
    const struct {
        QAction *action;
        const char *title, *button;
        bool kont;
    } modes[] = {
        {form.aInsert, "Unos podataka", "&Snimi", true},
        {form.aEdit, "Izmena podataka", "&Izmeni", false},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.title);
        OnModal shown([&](QWidget *w) {
            auto *d = qobject_cast<TfRegion1Dijalog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QLatin1String(m.title));
            EXPECT_EQ(d->btnOk->text(), QLatin1String(m.button));
            EXPECT_EQ(d->aSave->text(), QLatin1String(m.button));
            EXPECT_EQ(d->cbKont->text(), QStringLiteral("Kontinualan unos"));
            // Continuous entry is offered, and checked, only when inserting. When editing the box
            // is unchecked and disabled.
            EXPECT_EQ(d->cbKont->isChecked(), m.kont);
            EXPECT_EQ(d->cbKont->isEnabled(), m.kont);
            QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
        });
        m.action->trigger();
    }
    EXPECT_EQ(dmPodaci->adsRegion1->state(), DatasetState::Browse);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 1);
    form.close();
}

TEST_P(EditDialog, ContinuousEntryFillsTheDefaultsForEveryNewRow)
{
    TestBrowse host(QStringLiteral("select * from _Fakt"), QStringLiteral("Oznaka;Broj"),
                    {QStringLiteral("Oznaka"), QStringLiteral("Broj"), QStringLiteral("IntDok")});
    // IntDok carries TagFocusAlways, so the focus returns to it after each save. The callback
    // gives Broj the next key, which is 1, 2 and then 3 on the empty table.
    auto *dlg = new TestDialog(host.frmMain, {{QStringLiteral("Oznaka"), 0}, {QStringLiteral("Broj"), 0}, {QStringLiteral("IntDok"), TagFocusAlways}},
                               [](Dataset &d) { d.fieldByName(QStringLiteral("Broj")).setValue(GetNextKey(QStringLiteral("_Fakt"), QStringLiteral("Broj"))); });
    host.frmMain->DataDialog = dlg;
    showActive(&host);
    OnModal shown([&](QWidget *) {
        ASSERT_TRUE(dlg->cbKont->isChecked());
        // Three rows are saved in one session of the dialog. The fourth, empty row is cancelled.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(host.data.state(), DatasetState::Insert);
            // The table's default appears for every new row, including the third, which follows
            // the row that was changed to 1.
            EXPECT_EQ(dlg->edits[QStringLiteral("Oznaka")]->text(), QStringLiteral("2")) << "the table's default";
            EXPECT_EQ(dlg->edits[QStringLiteral("IntDok")]->text(), QString());
            // Only the second row overrides the default.
            if (i == 1)
                retype(dlg->edits[QStringLiteral("Oznaka")], QStringLiteral("1"));
            dlg->edits[QStringLiteral("IntDok")]->setFocus();
            type(dlg->edits[QStringLiteral("IntDok")], QStringLiteral("Dok %1").arg(i));
            save(dlg);
            // In continuous mode a save keeps the dialog open, ready for the next row.
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_TRUE(dlg->edits[QStringLiteral("IntDok")]->hasFocus());
        }
        QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
    });
    host.aInsert->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    RowStore rows;
    conn().exec(QStringLiteral("SELECT Oznaka, Broj, IntDok FROM _Fakt ORDER BY Broj"), {}, &rows);
    ASSERT_EQ(rows.rowCount(), 3);
    // 2, 1, 2: only the second row was retyped.
    const int oznake[] = {2, 1, 2};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows.value(r, 0).toInt(), oznake[r]) << "row " << r;
        EXPECT_EQ(rows.value(r, 1).toInt(), r + 1);
        EXPECT_EQ(rows.text(r, 2), QStringLiteral("Dok %1").arg(r));
    }
    // Cancelling the fourth insert leaves Browse and stores no fourth row.
    EXPECT_EQ(host.data.state(), DatasetState::Browse);
    EXPECT_EQ(host.data.recordCount(), 3);
    host.close();
}

TEST_P(EditDialog, TagsEnableAndFocusByModeAndTheLastClaimantKeepsTheFocus)
{
    conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, IntDok) VALUES (2, 1, 'A')"));
    // The five fields get the five tags of each case, matched by index.
    const QStringList fields{"Oznaka", "Broj", "IntDok", "KontaktOsoba", "Odeljenje"};
    const struct {
        QList<int> tags;
        const char *insertFocus;
        const char *editFocus;
        QList<bool> enabledOnEdit;
    } cases[] = {
        {{TagKey, TagLockedOnEdit, TagFocusOnEdit, TagFocusAlways, 0}, "KontaktOsoba", "KontaktOsoba", {false, false, true, true, true}},
        {{TagKey, TagLockedOnEdit, TagFocusAlways, TagFocusOnEdit, 0}, "IntDok", "KontaktOsoba", {false, false, true, true, true}},
        {{TagKey, 0, 0, 0, TagLockedOnEdit | TagFocusOnEdit}, "Oznaka", nullptr, {false, true, true, true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.insertFocus);
        TestBrowse host(QStringLiteral("select * from _Fakt"), QStringLiteral("Oznaka;Broj"), fields);
        QList<QPair<QString, int>> spec;
        for (int i = 0; i < fields.size(); ++i)
            spec << QPair<QString, int>{fields[i], c.tags[i]};
        auto *dlg = new TestDialog(host.frmMain, spec);
        host.frmMain->DataDialog = dlg;
        showActive(&host);
        {
            OnModal shown([&](QWidget *) {
                // Every edit is enabled while inserting, whatever its tags.
                for (const QString &f : fields)
                    EXPECT_TRUE(dlg->edits[f]->isEnabled()) << "inserting: " << f.toStdString();
                EXPECT_TRUE(dlg->edits[QLatin1String(c.insertFocus)]->hasFocus());
                QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
            });
            host.aInsert->trigger();
        }
        {
            OnModal shown([&](QWidget *) {
                for (int i = 0; i < fields.size(); ++i)
                    EXPECT_EQ(dlg->edits[fields[i]]->isEnabled(), c.enabledOnEdit[i]) << "editing: " << fields[i].toStdString();
                // A null editFocus skips the focus check.
                if (c.editFocus) {
                    EXPECT_TRUE(dlg->edits[QLatin1String(c.editFocus)]->hasFocus());
                }
                QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
            });
            host.aEdit->trigger();
        }
        host.close();
    }
}

TEST_P(EditDialog, RequiredFieldsArePaintedAndCheckedInPageOrder)
{
    TfPodesavanja form;
    showActive(&form);
    auto *dlg = qobject_cast<TfPodesavanjaDijalog *>(form.frmMain->DataDialog.data());
    ASSERT_NE(dlg, nullptr);
    auto edit = [&](const char *name) { return dlg->findChild<DbEdit *>(QLatin1String(name)); };
    OnModal shown([&](QWidget *) {
        for (const char *req : {"dbedtregTel", "dbedtregPTT"}) {
            ASSERT_NE(edit(req), nullptr) << req;
            // These columns are required, so their edits are painted yellow. The three edits
            // checked next are not required and stay unpainted.
            EXPECT_EQ(edit(req)->palette().color(QPalette::Base), QColor(Qt::yellow)) << req;
        }
        for (const char *free : {"dbedtNaziv", "dbedtregAdresa", "dbedtregFax"})
            EXPECT_NE(edit(free)->palette().color(QPalette::Base), QColor(Qt::yellow)) << free;

        save(dlg); // telephone comes before the postal code on the page
        // Only the first refusal is reported. The postal code is not mentioned until the telephone
        // is filled.
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Unos vrednosti u polje je obavezno!")});
        EXPECT_TRUE(edit("dbedtregTel")->hasFocus());
        EXPECT_TRUE(dlg->isVisible());
        type(edit("dbedtregTel"), QStringLiteral("011/123"));
        save(dlg);
        // The second save adds exactly one message, the same refusal, and moves the focus to the
        // postal code. The row stays in Edit.
        EXPECT_EQ(messages.size(), 2);
        EXPECT_TRUE(edit("dbedtregPTT")->hasFocus());
        EXPECT_EQ(form.frmMain->dataset()->state(), DatasetState::Edit);
        type(edit("dbedtregPTT"), QStringLiteral("21000"));
        save(dlg);
        // With both required fields filled, the third save posts and closes the dialog.
        EXPECT_FALSE(dlg->isVisible());
    });
    form.aEdit->trigger();
    // No further message after the dialog closed.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT regTel FROM _regi")).toString(), QStringLiteral("011/123"));
    EXPECT_EQ(one(QStringLiteral("SELECT regPTT FROM _regi")).toString(), QStringLiteral("21000"));
    form.close();
}

TEST_P(EditDialog, KeyThatIsEmptyOrExistsKeepsTheDialogOpenOnTheKey)
{
    TfVrDok form;
    showActive(&form);
    auto *dlg = qobject_cast<TfVrDokDijalog *>(form.frmMain->DataDialog.data());
    ASSERT_NE(dlg, nullptr);
    Dataset *ds = dmPodaci->adsVrDok;
    OnModal shown([&](QWidget *) {
        // Continuous entry is turned off, so the one save that succeeds closes the dialog.
        dlg->cbKont->setChecked(false);
        dlg->dbedtNaziv->setFocus();
        type(dlg->dbedtNaziv, QStringLiteral("Otpremnica"));
        save(dlg);
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Vrednost primarnog ključa ne može biti prazno polje.")});
        EXPECT_TRUE(dlg->dbedtOznaka->hasFocus());
        EXPECT_TRUE(dlg->isVisible());
        // A refused save keeps the new row in Insert, with the typed name still in it.
        EXPECT_EQ(ds->state(), DatasetState::Insert);

        // Code 1 already exists in the table, so this save is refused as a duplicate.
        type(dlg->dbedtOznaka, QStringLiteral("1"));
        save(dlg);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[1].text, QStringLiteral("Vrednost sa unetim primarnim ključem vec postoji."));
        EXPECT_EQ(messages[1].type, MsgDlgType::Warning);
        EXPECT_TRUE(dlg->dbedtOznaka->hasFocus());
        EXPECT_EQ(ds->state(), DatasetState::Insert);
        EXPECT_EQ(dlg->dbedtNaziv->text(), QStringLiteral("Otpremnica")) << "what was typed stays";

        // Code 3 is free, so this save posts.
        retype(dlg->dbedtOznaka, QStringLiteral("3"));
        save(dlg);
        EXPECT_FALSE(dlg->isVisible());
    });
    form.aInsert->trigger();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _VrDok WHERE Oznaka = 3")).toString(), QStringLiteral("Otpremnica"));
    // The existing row with code 1 keeps its name.
    EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _VrDok WHERE Oznaka = 1")).toString(), QStringLiteral("Kalkulacija"));
    form.close();
}

TEST_P(EditDialog, EmptyNameIsNullInAnEightBitColumnAndEmptyInAUnicodeOne)
{
    const struct {
        std::function<TcData *()> make;
        const char *table;
        bool storedNull;
    } cases[] = {
        {[] { return new TfMagacini; }, "_Magacin", true},
        {[] { return new TfRegion1; }, "_Region1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        std::unique_ptr<TcData> form(c.make());
        showActive(form.get());
        auto *dlg = qobject_cast<TfSifarnikDijalog *>(form->frmMain->DataDialog.data());
        ASSERT_NE(dlg, nullptr);
        OnModal shown([&](QWidget *) {
            dlg->cbKont->setChecked(false);
            ASSERT_TRUE(dlg->dbedtNaziv->hasFocus());
            type(dlg->dbedtNaziv, QStringLiteral("x"));
            // Typing one character and erasing it leaves the name empty but changed by the user.
            QTest::keyClick(dlg->dbedtNaziv, Qt::Key_Backspace);
            save(dlg);
        });
        form->aInsert->trigger();
        // An empty name is not refused on either screen.
        EXPECT_EQ(messageTexts(), QStringList());
        const QVariant name = one(QStringLiteral("SELECT Naziv FROM %1 WHERE Sifra = 1").arg(QLatin1String(c.table)));
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))).toInt(), 1);
        // Which stored form is expected depends on the table: NULL in _Magacin, an empty string in
        // _Region1.
        EXPECT_EQ(name.isNull(), c.storedNull);
        if (!c.storedNull) {
            EXPECT_EQ(name.toString(), QString());
        }
        form->close();
    }
}

TEST_P(EditDialog, EmptyDecimalIsStoredAsZeroAndEmptyIntegerStaysNull)
{
    TestBrowse host(QStringLiteral("select * from _Partner"), QStringLiteral("Sifra"),
                    {QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("HRabat"), QStringLiteral("Region2")});
    // HRabat holds a decimal and Region2 an integer. The callback numbers each new partner with
    // the next Sifra.
    auto *dlg = new TestDialog(host.frmMain,
                               {{QStringLiteral("Naziv"), TagFocusAlways}, {QStringLiteral("HRabat"), 0}, {QStringLiteral("Region2"), 0}},
                               [](Dataset &d) { d.fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Partner"), QStringLiteral("Sifra"))); });
    host.frmMain->DataDialog = dlg;
    showActive(&host);
    OnModal shown([&](QWidget *) {
        // First partner: both typed and then erased; second: neither touched.
        type(dlg->edits[QStringLiteral("Naziv")], QStringLiteral("Kupac"));
        // The first partner gets both fields typed and then erased. The second partner leaves them
        // untouched. Both must end up stored the same way.
        for (const char *f : {"HRabat", "Region2"}) {
            dlg->edits[QLatin1String(f)]->setFocus();
            type(dlg->edits[QLatin1String(f)], QStringLiteral("3"));
            clearByKeys(dlg->edits[QLatin1String(f)]);
        }
        save(dlg);
        // Continuous entry is on by default when inserting, so the dialog stays open for the
        // second partner.
        ASSERT_TRUE(dlg->isVisible());
        type(dlg->edits[QStringLiteral("Naziv")], QStringLiteral("Dobavljač"));
        save(dlg);
        QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
    });
    host.aInsert->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    RowStore rows;
    conn().exec(QStringLiteral("SELECT Sifra, HRabat, Region2 FROM _Partner ORDER BY Sifra"), {}, &rows);
    ASSERT_EQ(rows.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // Whether erased or never touched, the decimal is stored as 0 and the integer as NULL.
        EXPECT_FALSE(rows.isNull(r, 1)) << "row " << r;
        EXPECT_EQ(rows.value(r, 1).toDouble(), 0.0);
        EXPECT_TRUE(rows.isNull(r, 2)) << "row " << r;
    }
    host.close();
}

TEST_P(EditDialog, EveryKindOfControlIsPaintedGivenItsDefaultAndCheckedWhenRequired)
{
    // The NOT NULL columns without a default (Rok, Opis, Aktivan, Region) are required. Dospece
    // and Napomena have defaults and are not required. Sifra is filled by the callback.
    conn().exec(QStringLiteral("CREATE TABLE _Proba (Sifra INT NOT NULL PRIMARY KEY, Rok DATE NOT NULL, Dospece DATE DEFAULT '2024-01-31', "
                               "Napomena VARCHAR(200) DEFAULT 'bez napomene', Opis VARCHAR(100) NOT NULL, "
                               "Aktivan BOOLEAN NOT NULL, Region INTEGER NOT NULL)"));
    // Two regions, so the lookup combo has a list to pick from.
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem'), (2, 'Banat')"));
    TestBrowse host(QStringLiteral("select * from _Proba"), QStringLiteral("Sifra"), {QStringLiteral("Sifra"), QStringLiteral("Rok")});
    auto *dlg = new TestDialog(host.frmMain, {}, [](Dataset &d) {
        d.fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Proba"), QStringLiteral("Sifra")));
    });
    auto *rok = dlg->place<DbDateEdit>(QStringLiteral("Rok"), TagFocusAlways);
    auto *dospece = dlg->place<DbDateEdit>(QStringLiteral("Dospece"));
    auto *napomena = dlg->place<DbMemo>(QStringLiteral("Napomena"));
    auto *opis = dlg->place<DbMemo>(QStringLiteral("Opis"));
    auto *aktivan = dlg->place<DbCheckBox>(QStringLiteral("Aktivan"));
    auto *region = dlg->place<DbLookupCombo>(QStringLiteral("Region"));
    region->setListSource(dmPodaci->adsRegion1, QStringLiteral("Sifra"), QStringLiteral("Naziv"));
    host.frmMain->DataDialog = dlg;
    ASSERT_TRUE(showActive(&host));
    auto yellow = [](QWidget *w) { return w->palette().color(QPalette::Base) == QColor(Qt::yellow); };
    OnModal shown([&](QWidget *) {
        dlg->cbKont->setChecked(false);
        // The required look.
        EXPECT_TRUE(yellow(rok->lineEdit()));
        EXPECT_FALSE(yellow(dospece->lineEdit()));
        EXPECT_TRUE(yellow(opis));
        EXPECT_FALSE(yellow(napomena));
        // A required check box is marked with a bold italic font instead of a yellow background.
        EXPECT_TRUE(aktivan->font().bold() && aktivan->font().italic());
        EXPECT_TRUE(yellow(region));
        // The table's defaults, in a date edit and a memo as in any edit.
        EXPECT_EQ(dospece->lineEdit()->text(), QStringLiteral("31.01.2024"));
        EXPECT_EQ(napomena->toPlainText(), QStringLiteral("bez napomene"));
        EXPECT_TRUE(rok->lineEdit()->text().isEmpty());

        // Each empty required control in page order stops the save and takes the focus.
        const std::function<void()> fill[] = {
            [&] { type(rok->lineEdit(), QStringLiteral("15.03.2024")); },
            [&] { type(opis, QStringLiteral("Prvi")); },
            [&] { key(Qt::Key_Space); },
            [&] { key(Qt::Key_Down); },
        };
        const QList<QWidget *> refusedOn{rok->lineEdit(), opis, aktivan, region};
        for (int i = 0; i < refusedOn.size(); ++i) {
            SCOPED_TRACE(i);
            save(dlg);
            // Each save adds exactly one message, so each required control refuses on its own, in
            // page order.
            ASSERT_EQ(messages.size(), i + 1);
            EXPECT_EQ(messages.last(), QStringLiteral("Unos vrednosti u polje je obavezno!"));
            EXPECT_TRUE(dlg->isVisible());
            // Streams the focused widget's class name, so a failure shows where the focus went.
            EXPECT_EQ(QApplication::focusWidget(), refusedOn[i]) << QApplication::focusWidget()->metaObject()->className();
            fill[size_t(i)]();
        }
        // With all four filled, the fifth save posts and closes the dialog.
        save(dlg);
        EXPECT_FALSE(dlg->isVisible());
    });
    host.aInsert->trigger();
    // Four refusals in total, and none after the dialog closed.
    EXPECT_EQ(messages.size(), 4);
    RowStore row;
    conn().exec(QStringLiteral("SELECT Rok, Dospece, Napomena, Opis, Aktivan, Region FROM _Proba"), {}, &row);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.date(0, 0), QDate(2024, 3, 15));
    // The default date is stored as it was shown, not left NULL.
    EXPECT_EQ(row.date(0, 1), QDate(2024, 1, 31));
    EXPECT_EQ(row.text(0, 2), QStringLiteral("bez napomene"));
    EXPECT_EQ(row.text(0, 3), QStringLiteral("Prvi"));
    EXPECT_TRUE(row.value(0, 4).toBool());
    EXPECT_EQ(row.value(0, 5).toInt(), 1);
    host.close();
}

TEST_P(EditDialog, ARequiredColumnIsAskedOfTheControlsOwnDataset)
{
    TestBrowse host(QStringLiteral("select * from _Region1"), QStringLiteral("Sifra"), {QStringLiteral("Sifra"), QStringLiteral("Naziv")});
    // A control of the dialog bound to another dataset, whose column is required there.
    conn().exec(QStringLiteral("UPDATE _regi SET regTel = ''"));
    Dataset company;
    company.setConnection(&dmPodaci->acConnect);
    company.setCommandText(QStringLiteral("select * from _regi"));
    company.open();
    auto *dlg = new TestDialog(host.frmMain, {{QStringLiteral("Naziv"), TagFocusAlways}}, [](Dataset &d) {
        d.fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Region1"), QStringLiteral("Sifra")));
    });
    // Bound to the separate company dataset, not the dialog's, with no tag and no place in edits.
    // Only that dataset's column rules make it required.
    auto *tel = new DbEdit(dlg->TabSheet1);
    tel->bind(&company, QStringLiteral("regTel"));
    host.frmMain->DataDialog = dlg;
    ASSERT_TRUE(showActive(&host));
    OnModal shown([&](QWidget *) {
        dlg->cbKont->setChecked(false);
        EXPECT_EQ(tel->palette().color(QPalette::Base), QColor(Qt::yellow));
        type(dlg->edits[QStringLiteral("Naziv")], QStringLiteral("Srem"));
        save(dlg);
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Unos vrednosti u polje je obavezno!")});
        // The refusal moves the focus to that foreign control, even though the host row could be
        // posted. Cancelling then leaves _Region1 empty.
        EXPECT_TRUE(tel->hasFocus());
        QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
    });
    host.aInsert->trigger();
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 0);
    host.close();
}

TEST_P(EditDialog, TextStopsAtItsColumnsLengthWhetherTypedOrPasted)
{
    // The first ten characters are "Čačak - sk", counting the letters with diacritics as one
    // character each.
    const QString typed = QStringLiteral("Čačak - skladište"); // the warehouse name holds ten
    const struct {
        const char *what;
        bool memo;
        bool paste;
    } cases[] = {{"typed into an edit", false, false}, {"pasted into an edit", false, true},
                 {"typed into a memo", true, false}, {"pasted into a memo", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestBrowse host(QStringLiteral("select * from _Magacin"), QStringLiteral("Sifra"), {QStringLiteral("Sifra"), QStringLiteral("Naziv")});
        auto *dlg = new TestDialog(host.frmMain, {}, [](Dataset &d) {
            d.fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Magacin"), QStringLiteral("Sifra")));
        });
        // Both branches are cast to QWidget, so the conditional expression has one type.
        QWidget *control = c.memo ? static_cast<QWidget *>(dlg->place<DbMemo>(QStringLiteral("Naziv"), TagFocusAlways))
                                  : static_cast<QWidget *>(dlg->place<DbEdit>(QStringLiteral("Naziv"), TagFocusAlways));
        host.frmMain->DataDialog = dlg;
        ASSERT_TRUE(showActive(&host));
        QString shown;
        OnModal dialog([&](QWidget *) {
            dlg->cbKont->setChecked(false);
            ASSERT_TRUE(control->hasFocus());
            if (c.paste) {
                // Pastes through the system clipboard and Ctrl+V, so the limit must also hold for
                // text that arrives all at once.
                QApplication::clipboard()->setText(typed);
                QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
            } else {
                type(control, typed);
            }
            // Reads what the control shows before the save, so truncation is checked at entry and
            // not only in storage.
            shown = c.memo ? static_cast<DbMemo *>(control)->toPlainText() : static_cast<DbEdit *>(control)->text();
            save(dlg);
            EXPECT_FALSE(dlg->isVisible());
        });
        host.aInsert->trigger();
        EXPECT_EQ(shown, QStringLiteral("Čačak - sk"));
        host.close();
    }
    EXPECT_EQ(messageTexts(), QStringList());
    RowStore rows;
    conn().exec(QStringLiteral("SELECT Naziv FROM _Magacin ORDER BY Sifra"), {}, &rows);
    // One row per case, four in all. Each text is trimmed, so a value padded to the column width
    // still compares.
    ASSERT_EQ(rows.rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rows.text(r, 0).trimmed(), QStringLiteral("Čačak - sk"));
}

TEST_P(EditDialog, ATextTooLongFromCodeIsRefusedNamingTheFieldAndTheRowStays)
{
    conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem')"));
    TestBrowse host(QStringLiteral("select * from _Region1"), QStringLiteral("Sifra"), {QStringLiteral("Sifra"), QStringLiteral("Naziv")});
    // Fifty-one characters, one more than the 50 the message says the column takes.
    const QString tooLong = QString(51, QLatin1Char('a'));
    // A screen's own code (a value read from a file, say) puts in what no one could type.
    auto *dlg = new TestDialog(host.frmMain, {{QStringLiteral("Naziv"), TagFocusAlways}}, [&](Dataset &d) {
        d.fieldByName(QStringLiteral("Sifra")).setValue(GetNextKey(QStringLiteral("_Region1"), QStringLiteral("Sifra")));
        // Runs after updateRecord, so it replaces the typed "Kratko" and the too-long value
        // reaches the save checks.
        d.fieldByName(QStringLiteral("Naziv")).setValue(tooLong);
    });
    host.frmMain->DataDialog = dlg;
    ASSERT_TRUE(showActive(&host));
    OnModal shown([&](QWidget *) {
        type(dlg->edits[QStringLiteral("Naziv")], QStringLiteral("Kratko"));
        save(dlg);
        EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Tekst u polju \"Naziv\" je predugačak: polje prima najviše 50 znakova.")});
        EXPECT_EQ(messages[0].type, MsgDlgType::Warning);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->edits[QStringLiteral("Naziv")]->hasFocus());
        // The refusal keeps the row in Insert with the dialog open. Cancelling then leaves only
        // the seeded row.
        EXPECT_EQ(host.data.state(), DatasetState::Insert);
        QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
    });
    host.aInsert->trigger();
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 1);
    host.close();
}

TEST_P(EditDialog, AKeyTakenByAnotherUserBeforeThePostIsReportedAndTheDialogStays)
{
    TfRadnici form;
    showActive(&form);
    auto *dlg = qobject_cast<TfRadniciDijalog *>(form.frmMain->DataDialog.data());
    Dataset *ds = dmPodaci->adsRadnici;
    // The other desk saves worker 7 after our key check and before our post.
    bool raced = false;
    // Fires before each post. std::exchange returns the old false only the first time, so the
    // other row with code 7 is inserted once, after the dialog's key check has passed.
    QObject::connect(ds, &Dataset::beforePost, ds, [&] {
        if (!std::exchange(raced, true))
            conn().exec(QStringLiteral("INSERT INTO _Radnici (Sifra, Naziv) VALUES (7, 'Drugi')"));
    });
    OnModal shown([&](QWidget *) {
        ASSERT_TRUE(dlg->dbedtSifra->hasFocus());
        type(dlg->dbedtSifra, QStringLiteral("7"));
        dlg->dbedtNaziv->setFocus();
        type(dlg->dbedtNaziv, QStringLiteral("Petar Petrović"));
        save(dlg);
        ASSERT_EQ(messages.size(), 1);
        // The database's refusal is reported with its own text, recognised here only by its
        // prefix.
        EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Tekst : "))) << messages[0].text.toStdString();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(ds->state(), DatasetState::Insert);
        // Both typed values survive the failed post, so the user only has to change the code.
        EXPECT_EQ(dlg->dbedtSifra->text(), QStringLiteral("7"));
        EXPECT_EQ(dlg->dbedtNaziv->text(), QStringLiteral("Petar Petrović"));
        // The user picks another code and the save goes through.
        retype(dlg->dbedtSifra, QStringLiteral("8"));
        // Continuous entry is turned off, so the successful save closes the dialog.
        dlg->cbKont->setChecked(false);
        save(dlg);
        EXPECT_FALSE(dlg->isVisible());
    });
    form.aInsert->trigger();
    EXPECT_TRUE(raced);
    // The other user's row keeps its name, and the dialog's row is stored under code 8.
    EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _Radnici WHERE Sifra = 7")).toString(), QStringLiteral("Drugi"));
    EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _Radnici WHERE Sifra = 8")).toString(), QStringLiteral("Petar Petrović"));
    form.close();
}

TEST_P(EditDialog, AnEditOrDeleteOfARowAnotherDesktopChangedIsToldAndShowsItAsItIsNow)
{
    const QString stale = QStringLiteral("Podatak je u međuvremenu izmenio ili obrisao drugi korisnik.");
    // Runs once editing and once deleting, each time on a freshly seeded table.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "edit");
        conn().exec(QStringLiteral("DELETE FROM _Region1"));
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (1, 'Srem')"));
        TfRegion1 form;
        showActive(&form);
        Dataset *ds = form.frmMain->dataset();
        ASSERT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Srem"));
        // Another desktop renames it after this one read it.
        conn().exec(QStringLiteral("UPDATE _Region1 SET Naziv = 'Banat' WHERE Sifra = 1"));
        messages.clear();
        if (deleting) {
            // Answers yes to the delete confirmation, so the delete is attempted.
            answerWith(mrYes);
            form.aDelete->trigger();
        } else {
            OnModal shown([&](QWidget *w) {
                auto *d = qobject_cast<TfRegion1Dijalog *>(w);
                ASSERT_NE(d, nullptr);
                retype(d->dbedtNaziv, QStringLiteral("Bačka"));
                save(d);
                // After an edit the dialog still closes. The refusal is reported by a message, and
                // the dialog is not kept open.
                EXPECT_FALSE(d->isVisible());
            });
            form.aEdit->trigger();
        }
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), stale);
        // The other user's change survives both the edit and the delete.
        EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _Region1 WHERE Sifra = 1")).toString(), QStringLiteral("Banat"));
        EXPECT_EQ(ds->state(), DatasetState::Browse);
        // The dataset is back in Browse and has been re-read, so it shows the row as the database
        // holds it now.
        EXPECT_EQ(current(ds, QStringLiteral("Naziv")), QStringLiteral("Banat"));
        form.close();
    }
}

TEST_P(EditDialog, ACodeAnotherDesktopTookBeforeThePostGoesToTheNextWithoutAWord)
{
    // Each catalogue's dialog numbers a new row it was given no code for.
    struct Case {
        const char *table;
        std::function<std::unique_ptr<TcData>()> open;
    };
    const Case cases[] = {
        {"_Region1", [] { return std::make_unique<TfRegion1>(); }},
        {"_Tarife", [] { return std::make_unique<TfTarife>(); }},
        {"_Radnici", [] { return std::make_unique<TfRadnici>(); }},
        {"_Partner", [] { return std::make_unique<TfPartneri>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        // Seeds code 1, so the dialog numbers the new row 2.
        conn().exec(QStringLiteral("INSERT INTO %1 (Sifra, Naziv) VALUES (1, 'Prvi')").arg(table));
        std::unique_ptr<TcData> form = c.open();
        showActive(form.get());
        Dataset *ds = form->frmMain->dataset();
        int taken = 0;
        // Only the first post of an insert races: it reads the code the dialog chose and stores
        // another row under it first. The connection is kept so it can be removed before the next
        // case.
        const auto race = QObject::connect(ds, &Dataset::beforePost, ds, [&] {
            if (taken == 0 && ds->state() == DatasetState::Insert) {
                taken = ds->fieldByName(QStringLiteral("Sifra")).asInteger();
                conn().exec(QStringLiteral("INSERT INTO %1 (Sifra, Naziv) VALUES (:n, 'Drugi')").arg(table), {{QStringLiteral("n"), taken}});
            }
        });
        messages.clear();
        OnModal shown([&](QWidget *w) {
            auto *dlg = qobject_cast<TcDataDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->cbKont->setChecked(false);
            auto *name = dlg->findChild<DbEdit *>(QStringLiteral("dbedtNaziv"));
            ASSERT_NE(name, nullptr);
            retype(name, QStringLiteral("Ovaj"));
            save(dlg);
            EXPECT_FALSE(dlg->isVisible());
        });
        form->frmMain->dbGrid->setFocus();
        form->aInsert->trigger();
        // Disconnected before the form closes, so the handler cannot fire for a later case.
        QObject::disconnect(race);
        form->close();
        // No message: the taken code is skipped silently.
        EXPECT_EQ(messageTexts(), QStringList());
        // The raced code is 2, one past the seeded row, and the dialog's row lands on 3.
        EXPECT_EQ(taken, 2);
        EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM %1 WHERE Sifra = 2").arg(table)).toString(), QStringLiteral("Drugi"));
        EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM %1 WHERE Sifra = 3").arg(table)).toString(), QStringLiteral("Ovaj"));
    }
}

// What cannot depend on the database: menus and keys.
class EditDialogGui : public EditDialog {};

TEST_P(EditDialogGui, ARightClickInAnyTextFieldShowsTheDialogsSerbianMenuAndItsKeysActThroughIt)
{
    TestBrowse host(QStringLiteral("select * from _Kalkul"), QStringLiteral("Oznaka;Broj"), {QStringLiteral("Broj"), QStringLiteral("IntDok")});
    auto *dlg = new TestDialog(host.frmMain, {{QStringLiteral("IntDok"), TagFocusAlways}});
    auto *memo = dlg->place<DbMemo>(QStringLiteral("Napomena"));
    auto *date = dlg->place<DbDateEdit>(QStringLiteral("DatFakture"));
    host.frmMain->DataDialog = dlg;
    ASSERT_TRUE(showActive(&host));
    QStringList menu;
    // The separator is written as "-", so the menu's layout can be compared as one list.
    for (QAction *a : dlg->pmDataDialog->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"&Odseci", "&Kopiraj", "&Spusti", "-", "Označi &ceo tekst"}));
    const struct {
        const char *what;
        QWidget *clicked; // where the right click lands
        // The control that should hold the focus afterwards. For a memo this differs from the
        // viewport that gets the click.
        QWidget *field;
    } fields[] = {
        {"an edit", dlg->edits[QStringLiteral("IntDok")], dlg->edits[QStringLiteral("IntDok")]},
        {"a memo", memo->viewport(), memo},
        {"a date", date->lineEdit(), date->lineEdit()},
    };
    OnModal shown([&](QWidget *) {
        for (const auto &f : fields) {
            SCOPED_TRACE(f.what);
            // Sends a mouse-type context-menu event to the clicked widget at local (5, 5), with
            // the matching global position.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), f.clicked->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(f.clicked, &click);
            EXPECT_EQ(QApplication::activePopupWidget(), dlg->pmDataDialog);
            dlg->pmDataDialog->hide();
            // Reactivates the dialog after hiding the popup, so the focus check reads the dialog's
            // own focus.
            activate(dlg);
            EXPECT_TRUE(f.field->hasFocus());
        }
        // Ctrl+A, Ctrl+X, Ctrl+V act through the dialog's actions.
        QSignalSpy selectAll(dlg->aSelectAll, &QAction::triggered), cut(dlg->aCut, &QAction::triggered),
            paste(dlg->aPaste, &QAction::triggered);
        QLineEdit *edit = dlg->edits[QStringLiteral("IntDok")];
        edit->setFocus();
        type(edit, QStringLiteral("Račun 7"));
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_X, Qt::ControlModifier);
        // Ctrl+A selected all of "Račun 7" and Ctrl+X removed it, leaving the edit empty.
        EXPECT_EQ(edit->text(), QString());
        memo->setFocus();
        key(Qt::Key_V, Qt::ControlModifier);
        // Ctrl+V in the memo inserts the text that was cut.
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Račun 7"));
        EXPECT_EQ(selectAll.count(), 1);
        EXPECT_EQ(cut.count(), 1);
        EXPECT_EQ(paste.count(), 1);
        QTest::mouseClick(dlg->btnOdustani, Qt::LeftButton);
    });
    host.aInsert->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    host.close();
}

TEST_P(EditDialogGui, TabbingIntoAFieldSelectsItsValueSoTypingReplacesItAndAClickPlacesTheCursor)
{
    // Seeds a partner whose values are all non-empty, so there is something to select in each
    // field.
    conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Region2, HRabat) VALUES (1, 'Stari kupac', 3, 12.5)"));
    TestBrowse host(QStringLiteral("select * from _Partner"), QStringLiteral("Sifra"),
                    {QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("HRabat"), QStringLiteral("Region2")});
    auto *dlg = new TestDialog(host.frmMain, {{QStringLiteral("Naziv"), TagFocusAlways}, {QStringLiteral("HRabat"), 0}, {QStringLiteral("Region2"), 0}});
    host.frmMain->DataDialog = dlg;
    ASSERT_TRUE(showActive(&host));
    const struct {
        const char *from;
        Qt::Key key;
        const char *into;
        const char *typed;
    } cases[] = {
        {"Naziv", Qt::Key_Tab, "HRabat", "7"},
        {"HRabat", Qt::Key_Tab, "Region2", "4"},
        {"HRabat", Qt::Key_Backtab, "Naziv", "Novi kupac"},
    };
    OnModal shown([&](QWidget *) {
        // A click puts the cursor where it lands and selects nothing.
        DbEdit *clicked = dlg->edits[QStringLiteral("HRabat")];
        // Clicks near the right edge. The cursor is placed there and nothing is selected, unlike
        // tabbing in.
        QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, QPoint(clicked->width() - 3, clicked->height() / 2));
        EXPECT_TRUE(clicked->hasFocus());
        EXPECT_FALSE(clicked->hasSelectedText());
        for (const auto &c : cases) {
            SCOPED_TRACE(c.into);
            dlg->edits[QLatin1String(c.from)]->setFocus();
            // Backtab is sent with Shift, as a keyboard produces it.
            key(c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            DbEdit *into = dlg->edits[QLatin1String(c.into)];
            ASSERT_TRUE(into->hasFocus());
            EXPECT_FALSE(into->text().isEmpty());
            // Tabbing in selects the whole value.
            EXPECT_EQ(into->selectedText(), into->text());
            // Types into whichever widget has the focus, so the replacement goes to the field the
            // key moved to.
            typeFocused(QString::fromUtf8(c.typed));
            EXPECT_EQ(into->text(), QString::fromUtf8(c.typed));
        }
        save(dlg);
    });
    host.aEdit->trigger();
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _Partner WHERE Sifra = 1")).toString(), QStringLiteral("Novi kupac"));
    // Read as a Decimal, then compared as a double: 12.5 was replaced by 7.
    EXPECT_EQ(one(QStringLiteral("SELECT HRabat FROM _Partner WHERE Sifra = 1")).value<Decimal>().toDouble(), 7.0);
    EXPECT_EQ(one(QStringLiteral("SELECT Region2 FROM _Partner WHERE Sifra = 1")).toInt(), 4);
    host.close();
}

// Registers EditDialog through VENDROLIS_BOTH_ENGINES.
VENDROLIS_BOTH_ENGINES(EditDialog);
// Registers EditDialogGui through VENDROLIS_GUI_ONLY.
VENDROLIS_GUI_ONLY(EditDialogGui);

} // namespace
