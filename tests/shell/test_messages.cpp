// The message dialog on real key presses, the application's exception text and
// the keypad's decimal key.
#include "data/DbError.h"
#include "framework/Guard.h"
#include "common/UiHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

// The dialog's buttons left to right.
QStringList buttonTexts(QWidget *dialog)
{
    // findChildren gives no layout order, so the buttons are sorted by x to read them left to
    // right.
    QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList t;
    for (QPushButton *b : buttons)
        t << b->text();
    return t;
}

// Each case gives a dialog type and buttons, a key, the expected result, the caption and the
// button texts. Return gives the default button; Escape gives No or Cancel when present, and OK
// when OK is alone, so Yes|No with Escape gives mrNo and OK|Cancel with Escape gives mrCancel.
TEST(MessageDialog, EnterAndEscapeAnswerAsTheClassicDialogDoes)
{
    struct Case {
        MsgDlgType type;
        MsgDlgButtons buttons;
        Qt::Key key;
        int expected;
        QString caption;
        QStringList texts;
    } cases[] = {
        {MsgDlgType::Confirmation, mbYes | mbNo, Qt::Key_Return, mrYes, QStringLiteral("Pitanje"), {QStringLiteral("&Da"), QStringLiteral("&Ne")}},
        {MsgDlgType::Confirmation, mbYes | mbNo, Qt::Key_Escape, mrNo, QStringLiteral("Pitanje"), {QStringLiteral("&Da"), QStringLiteral("&Ne")}},
        {MsgDlgType::Warning, mbYes | mbNo, Qt::Key_Escape, mrNo, QStringLiteral("Upozorenje"), {QStringLiteral("&Da"), QStringLiteral("&Ne")}},
        {MsgDlgType::Warning, mbOK, Qt::Key_Return, mrOk, QStringLiteral("Upozorenje"), {QStringLiteral("&U Redu")}},
        {MsgDlgType::Warning, mbOK, Qt::Key_Escape, mrOk, QStringLiteral("Upozorenje"), {QStringLiteral("&U Redu")}},
        {MsgDlgType::Error, mbOK, Qt::Key_Escape, mrOk, QStringLiteral("Greška"), {QStringLiteral("&U Redu")}},
        {MsgDlgType::Information, mbOK, Qt::Key_Return, mrOk, QStringLiteral("Obaveštenje"), {QStringLiteral("&U Redu")}},
        {MsgDlgType::Warning, mbOK | mbCancel, Qt::Key_Escape, mrCancel, QStringLiteral("Upozorenje"),
         {QStringLiteral("&U Redu"), QStringLiteral("&Odustani")}},
    };
    for (const Case &c : cases) {
        QString caption, message;
        QStringList texts;
        OnModal atTMessageForm([&](QWidget *w) {
            showActive(w);
            caption = w->windowTitle();
            texts = buttonTexts(w);
            // If no label named Message exists, message stays empty and the check below fails.
            if (auto *l = w->findChild<QLabel *>(QStringLiteral("Message")))
                message = l->text();
            // The key goes to the focused widget, or to the dialog if nothing has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, c.key);
        }, named(QStringLiteral("TMessageForm")));
        const int r = YUMessageDlg(QStringLiteral("Poruka\ndruga linija"), c.type, c.buttons);
        EXPECT_EQ(r, c.expected) << caption.toStdString() << " key " << c.key;
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(message, QStringLiteral("Poruka\ndruga linija"));
    }
}

TEST(MessageDialog, ClickingNoAnswersNo)
{
    OnModal atTMessageForm([](QWidget *w) {
        showActive(w);
        // The No button is found by its object name, not by its caption.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("No")), Qt::LeftButton);
    }, named(QStringLiteral("TMessageForm")));
    EXPECT_EQ(YUMessageDlg(QStringLiteral("Da li?"), MsgDlgType::Confirmation, mbYes | mbNo), mrNo);
}

TEST(MessageDialog, EnterPressesTheButtonTheFocusWasMovedTo)
{
    // The hooks are installed first; without them the cases below would not show whether Enter
    // presses the button that has focus.
    installApplicationHooks(); // as the program does at start
    const struct {
        const char *what;
        MsgDlgButtons buttons;
        QList<Qt::Key> moves; // before Enter
        Qt::Key enter;
        int expected;
    } cases[] = {
        {"Tab to No", mbYes | mbNo, {Qt::Key_Tab}, Qt::Key_Return, mrNo},
        {"arrow to No", mbYes | mbNo, {Qt::Key_Right}, Qt::Key_Return, mrNo},
        {"keypad Enter on No", mbYes | mbNo, {Qt::Key_Tab}, Qt::Key_Enter, mrNo},
        {"to No and back to Yes", mbYes | mbNo, {Qt::Key_Right, Qt::Key_Left}, Qt::Key_Return, mrYes},
        {"Tab round to Yes", mbYes | mbNo, {Qt::Key_Tab, Qt::Key_Tab}, Qt::Key_Return, mrYes},
        {"the default, Yes", mbYes | mbNo, {}, Qt::Key_Return, mrYes},
        {"Tab to Cancel", mbOK | mbCancel, {Qt::Key_Tab}, Qt::Key_Return, mrCancel},
        {"arrows to Cancel", mbYes | mbNo | mbCancel, {Qt::Key_Right, Qt::Key_Right}, Qt::Key_Return, mrCancel},
        {"from Retry to Ignore", mbAbort | mbRetry | mbIgnore, {Qt::Key_Tab}, Qt::Key_Return, mrIgnore},
        {"back from Retry to Abort", mbAbort | mbRetry | mbIgnore, {Qt::Key_Left}, Qt::Key_Return, mrAbort},
    };
    // In the three-button Abort|Retry|Ignore case, focus starts on Retry, so Tab reaches Ignore
    // and Left reaches Abort. In the Yes|No cases, two Tabs wrap from No back round to Yes.
    for (const auto &c : cases) {
        OnModal atTMessageForm([&](QWidget *) {
            for (Qt::Key k : c.moves)
                key(k);
            // Keypad Enter is sent with KeypadModifier, as a real keypad Enter arrives.
            key(c.enter, c.enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }, named(QStringLiteral("TMessageForm")));
        EXPECT_EQ(YUMessageDlg(QStringLiteral("Obrisati podatak !!! "), MsgDlgType::Confirmation, c.buttons), c.expected) << c.what;
    }
}

TEST(MessageDialog, ButtonsStandInTheirFixedOrderWithTheIconBesideTheText)
{
    // Created without being shown and owned by the unique_ptr. The flags are given in mixed order,
    // but the buttons must stand as Da, Ne, U Redu, Odustani, Ignoriši.
    std::unique_ptr<TMessageForm> f(YUCreateMessageDialog(QStringLiteral("Tekst"), MsgDlgType::Warning,
                                                          mbCancel | mbOK | mbNo | mbYes | mbIgnore));
    EXPECT_EQ(buttonTexts(f.get()), (QStringList{QStringLiteral("&Da"), QStringLiteral("&Ne"), QStringLiteral("&U Redu"),
                                                 QStringLiteral("&Odustani"), QStringLiteral("&Ignoriši")}));
    QWidget *image = f->findChild<QWidget *>(QStringLiteral("Image"));
    ASSERT_NE(image, nullptr);
    // The icon's right edge lies to the left of the message label.
    EXPECT_LT(image->geometry().right(), f->message->x());
    // A Custom dialog has no Image widget and takes Vendrolis as its caption.
    std::unique_ptr<TMessageForm> custom(YUCreateMessageDialog(QStringLiteral("Tekst"), MsgDlgType::Custom, mbOK));
    EXPECT_EQ(custom->findChild<QWidget *>(QStringLiteral("Image")), nullptr);
    EXPECT_EQ(custom->windowTitle(), QStringLiteral("Vendrolis"));
}

TEST(MessageDialog, ALongMessageWrapsWithinHalfTheScreen)
{
    // 400 repeats of a four-character word make 1600 characters, far wider than any screen on one
    // line.
    const QString longText = QStringLiteral("reč ").repeated(400);
    std::unique_ptr<TMessageForm> f(YUCreateMessageDialog(longText, MsgDlgType::Information, mbOK));
    const int half = QApplication::primaryScreen()->availableGeometry().width() / 2;
    // The label may be at most half the available width, plus 4 pixels of slack; a height over
    // three lines proves that the text wrapped.
    EXPECT_LE(f->message->width(), half + 4);
    EXPECT_GT(f->message->height(), 3 * f->message->fontMetrics().height());
}

TEST(ApplicationHandler, ShowsTheTextTheObjectAndTheAdvice)
{
    QLineEdit edit;
    struct Case {
        const char *what;
        std::function<void()> raise;
        QObject *sender;
        // Each expected text is "Tekst : ", the text, "Objekat : " with the sender's class name,
        // or TApplication when the sender is null, and the fixed advice line.
        QString expected;
    } cases[] = {
        {"a refused deletion", [] { throw DbError(DbError::RefusedDelete, QStringLiteral("DELETE statement conflicted with a reference")); },
         &edit,
         QStringLiteral("Tekst : \nNe mozete obrisati ovaj podatak\n\nObjekat : QLineEdit\n\nProverite sve neophodne operacije u programu.")},
        {"shorter than six characters", [] { throw std::runtime_error("DEL"); }, &edit,
         QStringLiteral("Tekst : \nDEL\n\nObjekat : QLineEdit\n\nProverite sve neophodne operacije u programu.")},
        {"delete in lower case is just text", [] { throw std::runtime_error("delete je odbijen"); }, nullptr,
         QStringLiteral("Tekst : \ndelete je odbijen\n\nObjekat : TApplication\n\nProverite sve neophodne operacije u programu.")},
        {"an engine error keeps the engine's text", [] { throw DbError(DbError::Other, QStringLiteral("relacija \"_x\" ne postoji")); },
         &edit,
         QStringLiteral("Tekst : \nrelacija \"_x\" ne postoji\n\nObjekat : QLineEdit\n\nProverite sve neophodne operacije u programu.")},
        {"a full disk is said in Serbian above the engine's text",
         [] { throw DbError(DbError::Other, QStringLiteral("database or disk is full")); }, &edit,
         QStringLiteral("Tekst : \nDisk je pun: podaci nisu upisani. Oslobodite prostor na disku pa pokušajte ponovo.\n\n"
                        "database or disk is full\n\nObjekat : QLineEdit\n\nProverite sve neophodne operacije u programu.")},
    };
    for (const Case &c : cases) {
        try {
            c.raise();
            // Reached only if the case's raise does not throw.
            FAIL() << c.what;
        } catch (const std::exception &e) {
            EXPECT_EQ(AppExceptionText(c.sender, e), c.expected) << c.what;
        }
    }
    MessageLog log;
    // A plain runtime_error whose text begins with uppercase DELETE still gets the refusal text,
    // unlike the lowercase case above, and it is shown as a warning with only OK and the caption
    // Upozorenje.
    AppException(&edit, std::runtime_error("DELETE odbijen"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].type, MsgDlgType::Warning);
    EXPECT_EQ(log[0].buttons, MsgDlgButtons(mbOK));
    EXPECT_EQ(log[0].caption, QStringLiteral("Upozorenje"));
    EXPECT_TRUE(log[0].text.contains(QStringLiteral("Ne mozete obrisati ovaj podatak")));
}

TEST(KeypadDecimal, TypesTheDecimalCommaAndLeavesOtherKeysAlone)
{
    // The decimal key's conversion to a comma comes from these hooks.
    installApplicationHooks();
    QLineEdit edit;
    ASSERT_TRUE(showActive(&edit));
    struct Case {
        const char *what;
        QString before;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString after;
    } cases[] = {
        {"keypad decimal, Num Lock on", QStringLiteral("12"), Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("12,")},
        {"the main keyboard's period", QStringLiteral("12"), Qt::Key_Period, Qt::NoModifier, QStringLiteral("12.")},
        {"keypad digit", QStringLiteral("12"), Qt::Key_5, Qt::KeypadModifier, QStringLiteral("125")},
        {"keypad decimal, Num Lock off (Delete)", QStringLiteral("12"), Qt::Key_Delete, Qt::KeypadModifier, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        edit.setText(c.before);
        // With the cursor after the 1, Delete removes the 2, so "12" becomes "1".
        if (c.key == Qt::Key_Delete)
            edit.setCursorPosition(1);
        QTest::keyClick(&edit, c.key, c.mods);
        EXPECT_EQ(edit.text(), c.after) << c.what;
    }
}

} // namespace
