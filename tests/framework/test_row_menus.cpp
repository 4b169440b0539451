// The grids' context menus as a person opens them: a right click on a row, the
// Menu key and Shift+F10; the menu acts on the row it was opened for, and the
// record counter shows that row.
#include "catalogues/f_Sifarnici.h"
#include "common/ScreenFixture.h"
#include "data/DataModules.h"
#include "data/Dataset.h"
#include "framework/RowMenu.h"
#include "framework/c_Data.h"

#include <QMenu>

namespace {

class RowMenus : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        for (int i = 1; i <= 12; ++i)
            conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                        {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Oblast %1").arg(i, 2, 10, QLatin1Char('0'))}});
        form = std::make_unique<TfRegion1>();
        ASSERT_TRUE(showActive(form.get()));
        f = form->frmMain;
        ds = dmPodaci->adsRegion1;
        f->dbGrid->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (QWidget *p = QApplication::activePopupWidget())
            p->close();
        if (form)
            form->close();
        form.reset();
        ScreenTest::TearDown();
    }
    QPoint rowCentre(int row) const
    {
        return f->dbGrid->visualRect(f->model()->index(row, 1)).center();
    }
    void rightClick(int row)
    {
        const QPoint at = rowCentre(row);
        QTest::mouseClick(f->dbGrid->viewport(), Qt::RightButton, Qt::NoModifier, at);
        // The toolkit asks for the menu on the press (X11) or the release (others):
        // what a person's right click brings in either case.
        if (!QApplication::activePopupWidget()) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, f->dbGrid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(f->dbGrid->viewport(), &menu);
        }
        QApplication::processEvents();
    }

    HangGuard guard;
    std::unique_ptr<TfRegion1> form;
    TfrmGrid *f = nullptr;
    Dataset *ds = nullptr;
};

TEST_P(RowMenus, ARightClickMakesItsRowCurrentAndCountedAndTheMenuActsOnIt)
{
    rightClick(4);
    ASSERT_EQ(QApplication::activePopupWidget(), form->pmBrowse);
    EXPECT_EQ(current(ds, QStringLiteral("Sifra")), QStringLiteral("5"));
    EXPECT_EQ(f->panelText(1), QStringLiteral("Slog: 5 od 12"));
    // The menu's keys: its own letter deletes the row it was opened on.
    messages.answers = {mrYes};
    QTest::keyClick(form->pmBrowse, Qt::Key_B);
    QApplication::processEvents();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Obrisati podatak !!! ")});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1 WHERE Sifra = 5")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM _Region1")).toInt(), 11);
}

TEST_P(RowMenus, TheMenuKeyAndShiftF10OpenItUnderTheCurrentRow)
{
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    int row = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f->dbGrid->setFocus();
        f->dbGrid->setCurrentIndex(f->model()->index(row, 0));
        QApplication::processEvents();
        key(c.key, c.mods);
        ASSERT_EQ(QApplication::activePopupWidget(), form->pmBrowse);
        // Under the current row, not wherever the mouse happens to be.
        const QRect r = f->dbGrid->visualRect(f->model()->index(row, 0));
        const QPoint rowBottomLeft = f->dbGrid->viewport()->mapToGlobal(r.bottomLeft());
        EXPECT_LE((form->pmBrowse->pos() - rowBottomLeft).manhattanLength(), 2);
        EXPECT_EQ(f->panelText(1), QStringLiteral("Slog: %1 od 12").arg(row + 1));
        QTest::keyClick(form->pmBrowse, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        ++row;
    }
    // The menu shows each action with its key.
    const QStringList shortcuts = [&] {
        QStringList out;
        for (QAction *a : form->pmBrowse->actions())
            if (!a->isSeparator())
                out << a->shortcut().toString();
        return out;
    }();
    EXPECT_EQ(shortcuts, (QStringList{QStringLiteral("Ins"), QString(), QStringLiteral("Del")}));
}

TEST_P(RowMenus, AKeyOpenedMenuStandsInsideTheRowsWhenTheCurrentRowIsScrolledAway)
{
    for (int i = 13; i <= 200; ++i)
        conn().exec(QStringLiteral("INSERT INTO _Region1 (Sifra, Naziv) VALUES (:s, :n)"),
                    {{QStringLiteral("s"), i}, {QStringLiteral("n"), QStringLiteral("Oblast %1").arg(i)}});
    form->aRefresh->trigger();
    form->aFirst->trigger();
    QApplication::processEvents();
    f->dbGrid->scrollToBottom();
    const QPoint p = rowMenuPosition(f->dbGrid);
    const QRect rows(f->dbGrid->viewport()->mapToGlobal(QPoint(0, 0)), f->dbGrid->viewport()->size());
    EXPECT_TRUE(rows.contains(p)) << p.x() << "," << p.y();
}

VENDROLIS_GUI_ONLY(RowMenus);

} // namespace
