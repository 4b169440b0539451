// The base window: Enter and Esc, and the geometry every window keeps between runs.
#include "framework/Guard.h"
#include "data/IniFile.h"
#include "common/UiHelpers.h"
#include "framework/c_Main.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A TcMain with three line edits, a grid, a memo and a check box stacked top to bottom. They are
// made in that order, so the focus chain runs first, second, grid, memo, last, check and then
// wraps to first. The object name is the section its geometry is stored under, fProba by default.
class Form : public TcMain {
public:
    explicit Form(const QString &name = QStringLiteral("fProba"))
    {
        setObjectName(name);
        auto *l = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        grid = new QTableView(this);
        model.setRowCount(3);
        model.setColumnCount(2);
        grid->setModel(&model);
        memo = new QPlainTextEdit(this);
        last = new QLineEdit(this);
        check = new QCheckBox(QStringLiteral("Aktivan"), this);
        for (QWidget *w : std::initializer_list<QWidget *>{first, second, grid, memo, last, check})
            l->addWidget(w);
    }
    QLineEdit *first, *second, *last;
    QCheckBox *check;
    QTableView *grid;
    QPlainTextEdit *memo;
    QStandardItemModel model;
};

// An edit dialog keeps the size it was designed with.
class EditLikeForm : public Form {
public:
    // Its own section name, fProbaDijalog, keeps its saved values apart from those of Form's
    // fProba.
    EditLikeForm() : Form(QStringLiteral("fProbaDijalog")) {}
    // With this true, showing applies the saved place but not the saved size.
    bool keepsDesignedSize() const override { return true; }
};

// Each test gets a fresh application folder, so the geometry file starts out missing. It also gets
// a MessageLog, whose emptiness shows that no message was raised.
class BaseFormTest : public ::testing::Test {
protected:
    void SetUp() override { installApplicationHooks(); }
    ScopedAppFolder folder;
    MessageLog messages;
};

TEST_F(BaseFormTest, EnterMovesOnFromEditsButKeepsItsMeaningInGridAndMemo)
{
    Form f;
    ASSERT_TRUE(showActive(&f));
    struct Case {
        const char *what;
        QWidget *from;
        QWidget *expectedFocus;
    } cases[] = {
        {"first edit", f.first, f.second},
        {"second edit", f.second, f.grid},
        {"grid", f.grid, f.grid},
        {"memo", f.memo, f.memo},
        {"check box", f.check, f.first}, // a field like the others, not a button
    };
    // Each case moves the focus and pumps events first, so the assertion sees the focus that
    // setFocus asked for before Return is sent. The check box is last in the chain, so Return on
    // it wraps to the first edit.
    for (const Case &c : cases) {
        c.from->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.from) << c.what;
        QTest::keyClick(c.from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), c.expectedFocus) << c.what;
    }
    // The memo got its line break, so the key really reached it.
    EXPECT_EQ(f.memo->blockCount(), 2);
    // The keypad's Enter acts like Return.
    f.first->setFocus();
    // Keypad Enter is Key_Enter with KeypadModifier, a different key from Return, and it too moves
    // on from first to second.
    QTest::keyClick(f.first, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.second);
}

TEST_F(BaseFormTest, ASmallDialogsTextFieldsShowItsSerbianMenuAndItsKeysActThroughIt)
{
    TcSystem dialog;
    auto *edit = new QLineEdit(&dialog);
    dialog.content->addWidget(edit);
    ASSERT_TRUE(showActive(&dialog));
    QStringList menu;
    // Separators are listed as "-", so the expected list also checks that the separator sits after
    // the third entry.
    for (QAction *a : dialog.pmSystem->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"&Kopiraj", "&Odseci", "&Spusti", "-", "Označi ceo tekst"}));

    // This is the event a right click at (4,4) inside the edit sends, with that point mapped to
    // the screen. The dialog's pmSystem must become the active popup instead of the edit's own
    // menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(edit, &click);
    EXPECT_EQ(QApplication::activePopupWidget(), dialog.pmSystem);
    // The popup is hidden first so that the key clicks below reach the edit and not the open menu.
    dialog.pmSystem->hide();

    QSignalSpy all(dialog.aSve, &QAction::triggered), copy(dialog.aCopy, &QAction::triggered);
    edit->setFocus();
    edit->setText(QStringLiteral("Šifra"));
    // Ctrl+A and Ctrl+C each fire the dialog's aSve and aCopy once, and the copy puts the whole
    // edit text on the clipboard.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(copy.count(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Šifra"));
    dialog.close();
}

TEST_F(BaseFormTest, EscapeClosesAModalWindowWithCancel)
{
    Form f;
    bool sent = false;
    // OnModal runs this callback once a window named fProba is shown, while exec below blocks in
    // its own loop. Escape goes to the focused widget, or to the window itself when nothing has
    // focus.
    OnModal atFProba([&](QWidget *w) {
        showActive(w);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
        sent = true;
    }, named(QStringLiteral("fProba")));
    const int r = f.exec();
    // sent proves the callback ran, so the Rejected result follows the Escape press.
    EXPECT_TRUE(sent);
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(BaseFormTest, FirstShowingKeepsTheDesignedBoundsInTheNormalState)
{
    Form f;
    // With nothing saved, the bounds set before the first show stay as they are: (40,50) and
    // 320×400.
    f.setGeometry(40, 50, 320, 400);
    f.show();
    EXPECT_EQ(f.geometry().topLeft(), QPoint(40, 50));
    EXPECT_EQ(f.size(), QSize(320, 400));
    EXPECT_FALSE(f.isMaximized());
    EXPECT_TRUE(messages.empty());
}

TEST_F(BaseFormTest, GeometryRoundTripsThroughTheGeometryFile)
{
    {
        Form f;
        f.resize(320, 300);
        f.show();
        // done writes the bounds the window has at closing: Levo 120, Gore 80, Sirina 410, Visina
        // 360, and Status 1 for the normal state. The block then destroys the window before the
        // file is read.
        f.setGeometry(120, 80, 410, 360);
        f.done(QDialog::Accepted);
    }
    IniFile ini(GeometryFile());
    ini.load();
    EXPECT_EQ(ini.value(QStringLiteral("fProba"), QStringLiteral("Gore")), QStringLiteral("80"));
    EXPECT_EQ(ini.value(QStringLiteral("fProba"), QStringLiteral("Levo")), QStringLiteral("120"));
    EXPECT_EQ(ini.value(QStringLiteral("fProba"), QStringLiteral("Sirina")), QStringLiteral("410"));
    EXPECT_EQ(ini.value(QStringLiteral("fProba"), QStringLiteral("Visina")), QStringLiteral("360"));
    EXPECT_EQ(ini.value(QStringLiteral("fProba"), QStringLiteral("Status")), QStringLiteral("1"));

    Form again;
    // The new window is resized to 320×300 before showing, yet showing still places it at the
    // saved (120,80) with 410×360.
    again.resize(320, 300);
    again.show();
    EXPECT_EQ(again.geometry().topLeft(), QPoint(120, 80));
    EXPECT_EQ(again.size(), QSize(410, 360));
    EXPECT_FALSE(again.isMaximized());
}

TEST_F(BaseFormTest, AMaximisedWindowStoresItsMaximisedBoundsAndReopensMaximised)
{
    QSize maximised;
    {
        Form f;
        f.resize(320, 300);
        f.show();
        f.setWindowState(Qt::WindowMaximized);
        // Pumping events lets the maximised state take effect before the size is read.
        QApplication::processEvents();
        maximised = f.size();
        ASSERT_NE(maximised, QSize(320, 300)) << "the platform did not maximise the window";
        f.done(QDialog::Rejected);
    }
    // Status 2 marks the maximised state. Sirina and Visina hold the maximised size, not the
    // earlier 320×300.
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fProba"), QStringLiteral("Status"), 0), 2);
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fProba"), QStringLiteral("Sirina"), 0), maximised.width());
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fProba"), QStringLiteral("Visina"), 0), maximised.height());

    Form again;
    again.resize(320, 300);
    again.show();
    EXPECT_TRUE(again.isMaximized());
}

TEST_F(BaseFormTest, AnEditDialogReopensAtItsDesignedSizeButAtItsSavedPlace)
{
    {
        EditLikeForm f;
        f.resize(300, 320);
        f.show();
        // The window is moved to (60,70) and grown to 500×450, and the 450 height is still
        // written.
        f.setGeometry(60, 70, 500, 450);
        f.done(QDialog::Accepted);
    }
    EXPECT_EQ(ReadIniInteger(QStringLiteral("fProbaDijalog"), QStringLiteral("Visina"), 0), 450);
    EditLikeForm again;
    again.resize(300, 320);
    again.show();
    // The saved 500×450 is not applied, so the size stays the 300×320 set before showing, while
    // the place is the saved (60,70).
    EXPECT_EQ(again.size(), QSize(300, 320));
    EXPECT_EQ(again.geometry().topLeft(), QPoint(60, 70));
}

TEST_F(BaseFormTest, AValueThatIsNotANumberIsIgnoredLikeAMissingOne)
{
    // Gore "abc" and Sirina "12x" do not parse, so the 50 and 320 from setGeometry stay. Levo 33
    // and Visina 350 are applied, giving (33,50) and 320×350. Status "maks" leaves the window in
    // the normal state, and no message is shown.
    WriteIniString(QStringLiteral("fProba"), QStringLiteral("Gore"), QStringLiteral("abc"));
    WriteIniString(QStringLiteral("fProba"), QStringLiteral("Levo"), QStringLiteral("33"));
    WriteIniString(QStringLiteral("fProba"), QStringLiteral("Sirina"), QStringLiteral("12x"));
    WriteIniString(QStringLiteral("fProba"), QStringLiteral("Visina"), QStringLiteral("350"));
    WriteIniString(QStringLiteral("fProba"), QStringLiteral("Status"), QStringLiteral("maks"));
    Form f;
    f.setGeometry(40, 50, 320, 400);
    f.show();
    EXPECT_EQ(f.geometry().topLeft(), QPoint(33, 50));
    EXPECT_EQ(f.size(), QSize(320, 350));
    EXPECT_FALSE(f.isMaximized());
    EXPECT_TRUE(messages.empty()) << messages.last().toStdString();
}

TEST_F(BaseFormTest, AWindowClosedWithoutBeingShownWritesNothing)
{
    Form f;
    // A window closed without ever being shown creates no geometry file.
    f.done(QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(GeometryFile()));
}

} // namespace
