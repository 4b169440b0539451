// The simple code lists as a person uses them: each catalogue on its own table,
// workers with typed or generated codes, document types with their two choices.
#include "framework/Screens.h"
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "data/Global.h"

#include <QTemporaryDir>


namespace {

// Fixture for the code-list screens; one() reads a single value from the test database, with
// optional bound parameters.
class Sifarnici : public ScreenTest {
protected:
    QVariant one(const QString &sql, const QVariantMap &p = {}) { return conn().scalar(sql, p); }

    HangGuard guard;
};

TEST_P(Sifarnici, EachCodeListWritesItsOwnTableWithTheNextFreeCode)
{
    // Each entry ties a screen name for Screens::create to its expected caption and table.
    // existing counts the rows the table starts with: 1 for _Poslovi and 0 for the rest.
    const struct {
        const char *screen, *caption, *table;
        int existing; // rows the database starts with
    } lists[] = {
        {"TfRegion1", "Katalog regiona1", "_Region1", 0}, {"TfRegion2", "Katalog regiona2", "_Region2", 0},
        {"TfRegion3", "Katalog regiona3", "_Region3", 0}, {"TfGrupa1", "Katalog grupe1", "_Grupa1", 0},
        {"TfGrupa2", "Katalog grupe2", "_Grupa2", 0},     {"TfGrupa3", "Katalog grupe3", "_Grupa3", 0},
        {"TfGrupa4", "Katalog grupe4", "_Grupa4", 0},     {"TfMagacini", "Katalog magacina", "_Magacin", 0},
        {"TfPoslovi", "Katalog poslova", "_Poslovi", 1},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.screen);
        const QString table = QLatin1String(l.table);
        // A gap in the codes: the next one follows the largest.
        conn().exec(QStringLiteral("INSERT INTO %1 (Sifra, Naziv) VALUES (5, 'Pet')").arg(table));
        // The screen is owned here and deleted at the end of each pass, so each list starts with a
        // fresh form.
        std::unique_ptr<TcMain> made(Screens::create(QLatin1String(l.screen)));
        auto *form = qobject_cast<TcData *>(made.get());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(l.caption));
        EXPECT_EQ(form->frmMain->model()->titleOf(0), QStringLiteral("Šifra"));
        EXPECT_EQ(form->frmMain->model()->titleOf(1), QStringLiteral("Naziv"));
        // The outer handler fires for the form itself, shown modally by exec(). The inner one,
        // installed within it, catches the next modal that is not the form: the entry dialog
        // opened by Ins.
        OnModal shown([&](QWidget *) {
            OnModal dialog([&](QWidget *w) {
                auto *d = qobject_cast<TfSifarnikDijalog *>(w);
                ASSERT_NE(d, nullptr);
                EXPECT_TRUE(d->dbedtNaziv->hasFocus());
                // With cbKont unchecked, the save closes the dialog after one row instead of
                // starting another.
                d->cbKont->setChecked(false);
                type(d->dbedtNaziv, QStringLiteral("Nov"));
                save(d);
            }, [&](QWidget *w) { return w != form; });
            // The grid now shows the rows the table started with plus the code-5 row.
            EXPECT_EQ(form->frmMain->dataset()->recordCount(), l.existing + 1);
            key(Qt::Key_Insert);
            // The filter button is clicked with the new row in place, and the final check requires
            // that no message results; aExit then closes the form so exec() returns.
            QTest::mouseClick(form->filterButton, Qt::LeftButton);
            form->aExit->trigger();
        }, [&](QWidget *w) { return w == form; });
        form->exec();
        // The name is trimmed, so padding in the stored value does not matter.
        EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM %1 WHERE Sifra = 6").arg(table)).toString().trimmed(), QStringLiteral("Nov"));
        // The count is existing + 2: the starting rows, the code-5 row and the new row.
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), l.existing + 2);
    }
    EXPECT_EQ(messageTexts(), QStringList());
}

TEST_P(Sifarnici, ContinuousEntryStartsEveryRowLikeTheFirst)
{
    // firstNew is the first key a new row gets: 1 on empty tables, 2 for _Poslovi with its one
    // row, and 3 for _VrDok, whose tests below edit types 1 and 2. key names the primary-key
    // column, which is Oznaka for document types.
    const struct {
        const char *screen, *table, *key;
        int firstNew; // the key the first new row gets
    } lists[] = {
        {"TfRegion1", "_Region1", "Sifra", 1}, {"TfRegion2", "_Region2", "Sifra", 1}, {"TfRegion3", "_Region3", "Sifra", 1},
        {"TfGrupa1", "_Grupa1", "Sifra", 1},   {"TfGrupa2", "_Grupa2", "Sifra", 1},   {"TfGrupa3", "_Grupa3", "Sifra", 1},
        {"TfGrupa4", "_Grupa4", "Sifra", 1},   {"TfMagacini", "_Magacin", "Sifra", 1}, {"TfPoslovi", "_Poslovi", "Sifra", 2},
        {"TfRadnici", "_Radnici", "Sifra", 1}, {"TfVrDok", "_VrDok", "Oznaka", 3},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.screen);
        const QString table = QLatin1String(l.table);
        std::unique_ptr<TcMain> made(Screens::create(QLatin1String(l.screen)));
        auto *form = qobject_cast<TcData *>(made.get());
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(showActive(form));
        // Only the document-type screen has a TfVrDokDijalog, so vrDok is null on the others and
        // selects the branches below.
        auto *d = form->frmMain->DataDialog.data();
        auto *vrDok = qobject_cast<TfVrDokDijalog *>(d);
        auto *naziv = d->findChild<DbEdit *>(QStringLiteral("dbedtNaziv"));
        ASSERT_NE(naziv, nullptr);
        // cbKont stays checked, so each save keeps the dialog open on a fresh row; three rows are
        // entered and the dialog is then cancelled.
        OnModal shown([&](QWidget *) {
            for (int row = 0; row < 3; ++row) {
                SCOPED_TRACE(row);
                // Each row, not only the first, must start in Insert state with an empty name and
                // cbKont still checked.
                EXPECT_TRUE(d->cbKont->isChecked());
                EXPECT_EQ(form->frmMain->dataset()->state(), DatasetState::Insert);
                EXPECT_EQ(naziv->text(), QString());
                if (vrDok) {
                    // The type starts as the first item and with no direction, on every row.
                    EXPECT_EQ(vrDok->dbedtTipDokumenta->text(), QStringLiteral("1"));
                    EXPECT_EQ(vrDok->cbxTipDokumenta->currentIndex(), 0);
                    EXPECT_FALSE(vrDok->rbUlaz->isChecked());
                    EXPECT_FALSE(vrDok->rbIzlaz->isChecked());
                    EXPECT_TRUE(vrDok->dbedtOznaka->hasFocus());
                    // The document-type code is typed (3, 4 and 5 when firstNew is 3), and Return
                    // moves on from it.
                    typeFocused(QString::number(l.firstNew + row));
                    key(Qt::Key_Return);
                    // Only the first row gets rbUlaz, so rows 2 and 3 show that the direction
                    // starts unset again and is still stored as false, not null.
                    if (row == 0)
                        QTest::mouseClick(vrDok->rbUlaz, Qt::LeftButton);
                } else if (auto *sifra = d->findChild<DbEdit *>(QStringLiteral("dbedtSifra"))) {
                    EXPECT_TRUE(sifra->hasFocus()) << "the worker's code comes first";
                    EXPECT_EQ(sifra->text(), QString());
                    key(Qt::Key_Return); // left empty: generated
                }
                naziv->setFocus();
                type(naziv, QStringLiteral("Red %1").arg(row + 1));
                save(d);
                ASSERT_TRUE(d->isVisible());
                // On screens with neither a typed code nor a document type, the focus returns to
                // the name after each save.
                if (!vrDok && !d->findChild<DbEdit *>(QStringLiteral("dbedtSifra"))) {
                    EXPECT_TRUE(naziv->hasFocus());
                }
            }
            QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
        });
        form->aInsert->trigger();
        RowStore rows;
        // Rows from firstNew on are read in key order: exactly three, keyed firstNew to firstNew+2
        // and named Red 1 to Red 3.
        conn().exec(QStringLiteral("SELECT %1, Naziv FROM %2 WHERE %1 >= :k ORDER BY %1").arg(QLatin1String(l.key), table),
                    {{QStringLiteral("k"), l.firstNew}}, &rows);
        ASSERT_EQ(rows.rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(rows.value(r, 0).toInt(), l.firstNew + r);
            EXPECT_EQ(rows.text(r, 1).trimmed(), QStringLiteral("Red %1").arg(r + 1));
        }
        if (vrDok) {
            RowStore types;
            // Each row stores Tip 1, the first item, and Ulaz is true only for row 0.
            conn().exec(QStringLiteral("SELECT Tip, Ulaz FROM _VrDok WHERE Oznaka >= 3 ORDER BY Oznaka"), {}, &types);
            ASSERT_EQ(types.rowCount(), 3);
            for (int r = 0; r < 3; ++r) {
                EXPECT_EQ(types.value(r, 0).toInt(), 1) << "row " << r;
                EXPECT_FALSE(types.isNull(r, 1)) << "row " << r;
                EXPECT_EQ(types.value(r, 1).toBool(), r == 0) << "row " << r;
            }
        }
        form->close();
    }
    EXPECT_EQ(messageTexts(), QStringList());
}

TEST_P(Sifarnici, WorkerCodeIsTypedOrGenerated)
{
    // Codes 3 and 7 exist. A typed 9 is free, an empty code is generated as 10 (one past 9, the
    // largest after the first case), and 7 is refused as a duplicate.
    conn().exec(QStringLiteral("INSERT INTO _Radnici (Sifra, Naziv) VALUES (3, 'Ana'), (7, 'Marko')"));
    const struct {
        const char *typed;
        const char *message; // empty: saved
        int stored;
    } cases[] = {
        {"9", "", 9},
        {"", "", 10},
        {"7", "Vrednost sa unetim primarnim ključem vec postoji.", 0},
    };
    TfRadnici form;
    showActive(&form);
    auto *d = qobject_cast<TfRadniciDijalog *>(form.frmMain->DataDialog.data());
    ASSERT_NE(d, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        OnModal shown([&](QWidget *) {
            d->cbKont->setChecked(false);
            EXPECT_TRUE(d->dbedtSifra->isEnabled());
            EXPECT_TRUE(d->dbedtSifra->hasFocus()) << "the code comes first";
            type(d->dbedtSifra, QLatin1String(c.typed));
            key(Qt::Key_Return); // on to the name
            EXPECT_TRUE(d->dbedtNaziv->hasFocus());
            type(d->dbedtNaziv, QStringLiteral("Radnik %1").arg(QLatin1String(c.typed)));
            save(d);
            // A refusal leaves the dialog open with the focus back on the code; it is cancelled so
            // trigger() returns.
            if (*c.message) {
                EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(c.message)});
                EXPECT_TRUE(d->isVisible());
                EXPECT_TRUE(d->dbedtSifra->hasFocus());
                QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
            } else {
                EXPECT_FALSE(d->isVisible());
            }
        });
        form.aInsert->trigger();
        // stored 0 marks the refused case, which has nothing to read back.
        if (c.stored) {
            EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _Radnici WHERE Sifra = :s"), {{QStringLiteral("s"), c.stored}}).toString(),
                      QStringLiteral("Radnik %1").arg(QLatin1String(c.typed)));
        }
    }
    // The refused 7 left the existing row alone, and the table holds 3, 7, 9 and 10.
    EXPECT_EQ(one(QStringLiteral("SELECT Naziv FROM _Radnici WHERE Sifra = 7")).toString(), QStringLiteral("Marko"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM _Radnici")).toInt(), 4);

    // Editing: the code stays as it is.
    ASSERT_TRUE(dmPodaci->adsRadnici->locate(QStringLiteral("Sifra"), 3));
    // With code 3 located, aEdit opens the dialog titled for editing, with the code edit disabled
    // and showing 3.
    OnModal edit([&](QWidget *) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Izmena podataka"));
        EXPECT_FALSE(d->dbedtSifra->isEnabled());
        EXPECT_EQ(d->dbedtSifra->text(), QStringLiteral("3"));
        QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
    });
    form.aEdit->trigger();
    form.close();
}

TEST_P(Sifarnici, NewDocumentTypeStartsCountedInReportsAndAsOutput)
{
    // tip is the stored Tip, which in these cases is the chosen item's index plus one; ulaz says
    // whether rbUlaz is clicked.
    const struct {
        const char *oznaka;
        bool ulaz;
        int item; // chosen in the drop-down
        int tip;
    } cases[] = {{"3", false, 0, 1}, {"4", true, 0, 1}, {"5", false, 1, 2}};
    TfVrDok form;
    showActive(&form);
    auto *d = qobject_cast<TfVrDokDijalog *>(form.frmMain->DataDialog.data());
    ASSERT_NE(d, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oznaka);
        OnModal shown([&](QWidget *) {
            d->cbKont->setChecked(false);
            EXPECT_EQ(d->dbedtTipDokumenta->text(), QStringLiteral("1"));
            EXPECT_EQ(d->cbxTipDokumenta->currentIndex(), 0);
            // The first item's text ends in a space, and the comparison keeps it.
            EXPECT_EQ(d->cbxTipDokumenta->currentText(), QStringLiteral("Ide u finan.izvestaje "));
            EXPECT_FALSE(d->rbUlaz->isChecked());
            EXPECT_FALSE(d->rbIzlaz->isChecked());
            EXPECT_TRUE(d->dbedtOznaka->hasFocus());
            type(d->dbedtOznaka, QLatin1String(c.oznaka));
            QTest::mouseClick(d->dbedtNaziv, Qt::LeftButton);
            type(d->dbedtNaziv, QStringLiteral("Vrsta %1").arg(QLatin1String(c.oznaka)));
            if (c.ulaz)
                QTest::mouseClick(d->rbUlaz, Qt::LeftButton);
            // Down on the focused combo moves to the second item, and the small edit follows with
            // 2.
            if (c.item == 1) {
                d->cbxTipDokumenta->setFocus();
                QTest::keyClick(d->cbxTipDokumenta, Qt::Key_Down);
                EXPECT_EQ(d->cbxTipDokumenta->currentText(), QStringLiteral("Ne ide u finan. izvestaje"));
                EXPECT_EQ(d->dbedtTipDokumenta->text(), QStringLiteral("2"));
            }
            save(d);
            EXPECT_FALSE(d->isVisible());
        });
        form.aInsert->trigger();
        RowStore row;
        conn().exec(QStringLiteral("SELECT Ulaz, Tip FROM _VrDok WHERE Oznaka = :o"), {{QStringLiteral("o"), QLatin1String(c.oznaka)}}, &row);
        ASSERT_EQ(row.rowCount(), 1);
        // Cases with ulaz false never click a radio button, yet Ulaz must still be stored as false
        // rather than null.
        EXPECT_FALSE(row.isNull(0, 0)) << "input or output is always stored";
        EXPECT_EQ(row.value(0, 0).toBool(), c.ulaz);
        EXPECT_EQ(row.value(0, 1).toInt(), c.tip);
    }
    EXPECT_EQ(messageTexts(), QStringList());
    form.close();
}

TEST_P(Sifarnici, EditingADocumentTypeShowsItsDirectionAndItsItem)
{
    // Type 3 is added as output with Tip 2. The cases expect types 1 and 2 to be input and output,
    // both with the first item.
    conn().exec(QStringLiteral("INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (3, 'Povratnica', FALSE, 2)"));
    const struct {
        int oznaka;
        bool ulaz;
        int item;
    } cases[] = {{1, true, 0}, {2, false, 0}, {3, false, 1}};
    TfVrDok form;
    showActive(&form);
    auto *d = qobject_cast<TfVrDokDijalog *>(form.frmMain->DataDialog.data());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oznaka);
        // Locating the row in the data module's dataset makes it the one aEdit opens.
        ASSERT_TRUE(dmPodaci->adsVrDok->locate(QStringLiteral("Oznaka"), c.oznaka));
        OnModal shown([&](QWidget *) {
            EXPECT_EQ(d->rbUlaz->isChecked(), c.ulaz);
            EXPECT_EQ(d->rbIzlaz->isChecked(), !c.ulaz);
            EXPECT_EQ(d->cbxTipDokumenta->currentIndex(), c.item);
            QTest::mouseClick(d->btnOdustani, Qt::LeftButton);
        });
        form.aEdit->trigger();
    }
    // A number typed into the small edit picks the item when the edit is left.
    ASSERT_TRUE(dmPodaci->adsVrDok->locate(QStringLiteral("Oznaka"), 2));
    // A 2 typed into the small edit moves the combo to index 1 only once the focus leaves, here by
    // a click on the name; input is then chosen and the row saved.
    OnModal shown([&](QWidget *) {
        QTest::mouseClick(d->dbedtTipDokumenta, Qt::LeftButton);
        clearByKeys(d->dbedtTipDokumenta);
        type(d->dbedtTipDokumenta, QStringLiteral("2"));
        QTest::mouseClick(d->dbedtNaziv, Qt::LeftButton);
        EXPECT_EQ(d->cbxTipDokumenta->currentIndex(), 1);
        QTest::mouseClick(d->rbUlaz, Qt::LeftButton);
        save(d);
    });
    form.aEdit->trigger();
    // Type 2 ends up stored with Tip 2 and Ulaz true.
    EXPECT_EQ(one(QStringLiteral("SELECT Tip FROM _VrDok WHERE Oznaka = 2")).toInt(), 2);
    EXPECT_TRUE(one(QStringLiteral("SELECT Ulaz FROM _VrDok WHERE Oznaka = 2")).toBool());
    EXPECT_EQ(messageTexts(), QStringList());
    form.close();
}

VENDROLIS_BOTH_ENGINES(Sifarnici);

} // namespace
