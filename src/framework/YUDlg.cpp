/*
 * Builds and shows the program's modal message dialogs, laying each form out by hand from the
 * message font's metrics rather than with Qt layouts. YUCreateMessageDialog builds the form;
 * YUMessageDlg, StandardMessageDlg and SystemMessageBox each pass their message through ask, which
 * gives it to the installed answerer when there is one and otherwise runs the form modally and
 * deletes it. The buttonDefs table fixes which buttons can appear and their order from left to
 * right. Esc and the close box both give the answer that defaultResult picks from the buttons
 * shown.
 */
#include "YUDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
// A function-local static, so it is built on first use; while it holds an empty function, the real
// dialogs are shown.
MessageAnswerer &answerer()
{
    static MessageAnswerer a;
    return a;
}

struct ButtonDef {
    MsgDlgBtn flag;
    const char *name;
    const char *caption;
    int result;
};
// The table's order is the order of the buttons from left to right. Each entry ties a flag to the
// button's object name, its caption (the letter after '&' is its accelerator) and the result the
// button returns.
const ButtonDef buttonDefs[] = {
    {mbYes, "Yes", "&Da", mrYes},          {mbNo, "No", "&Ne", mrNo},
    {mbOK, "OK", "&U Redu", mrOk},         {mbCancel, "Cancel", "&Odustani", mrCancel},
    {mbAbort, "Abort", "Pre&kini", mrAbort}, {mbRetry, "Retry", "Pono&vi", mrRetry},
    {mbIgnore, "Ignore", "&Ignoriši", mrIgnore}, {mbAll, "All", "Uve&k", mrAll},
    {mbNoToAll, "NoToAll", "Uvek N&e", mrNoToAll}, {mbYesToAll, "YesToAll", "Uvek D&a", mrYesToAll},
    {mbHelp, "Help", "&Pomoć", mrNone},
};

// Custom has no icon. SP_CustomBase is returned for it, but YUCreateMessageDialog adds no icon
// label for Custom, so it is not drawn.
QStyle::StandardPixmap iconOf(MsgDlgType t)
{
    switch (t) {
    case MsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::Custom: break;
    }
    return QStyle::SP_CustomBase;
}

// Example: with mbYes|mbNo shown, Esc gives mrNo; with mbYes alone it gives mrCancel, although no
// Cancel button exists.
int defaultResult(MsgDlgButtons b)
{
    // Esc answers with the cancel button: cancel, else no, else OK.
    if (b & mbCancel)
        return mrCancel;
    if (b & mbNo)
        return mrNo;
    if (b & mbOK)
        return mrOk;
    return mrCancel;
}

int ask(const QString &kind, const QString &caption, const QString &text, MsgDlgType type, MsgDlgButtons buttons,
        const std::function<int()> &show)
{
    // The answerer gets the same caption the real window would carry, and its return value stands
    // for the button pressed; no form is built.
    if (answerer())
        return answerer()({kind, caption, text, type, buttons});
    return show();
}
} // namespace

TMessageForm::TMessageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMessageForm"));
}

QString messageCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Upozorenje");
    case MsgDlgType::Error: return QStringLiteral("Greška");
    case MsgDlgType::Information: return QStringLiteral("Obaveštenje");
    case MsgDlgType::Confirmation: return QStringLiteral("Pitanje");
    case MsgDlgType::Custom: break;
    }
    // Custom messages take the application's display name, or a fixed name when none is set.
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Vendrolis") : QApplication::applicationDisplayName();
}

TMessageForm *YUCreateMessageDialog(const QString &msg, MsgDlgType type, MsgDlgButtons buttons)
{
    // Parented to the active window. The caller owns the form and must delete it after exec.
    auto *f = new TMessageForm(QApplication::activeWindow());
    f->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    f->setFont(QApplication::font("QMessageBox"));
    const QFontMetrics fm(f->font());
    // Dialog units from the font, as the classic message dialog lays itself out.
    const int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int h = fm.height();
    // Worked example with w = 7 and h = 16: hMargin 14, vMargin 16, hSpacing 17 (70/4 with integer
    // division) and vSpacing 20.
    const int hMargin = w * 8 / 4, vMargin = h * 8 / 8, hSpacing = w * 10 / 4, vSpacing = h * 10 / 8;
    // Continuing the example: buttonWidth starts at 87, buttonHeight is 28 and buttonSpacing is 7.
    int buttonWidth = w * 50 / 4;
    const int buttonHeight = h * 14 / 8, buttonSpacing = w * 4 / 4;
    int count = 0;
    for (const ButtonDef &d : buttonDefs)
        if (buttons & d.flag) {
            ++count;
            // Each shown button's caption width, without its '&', plus 24 pixels of padding can
            // raise the shared width; every button takes the widest value.
            buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(QString::fromUtf8(d.caption).remove(QLatin1Char('&'))) + 8 + 16);
        }
    // Without a primary screen, a 1024×768 area is assumed for wrapping and centring.
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // Text wraps at half the screen width; the 10000 height only keeps the measured box from being
    // clipped.
    QRect text = fm.boundingRect(QRect(0, 0, screen.width() / 2, 10000), Qt::TextWordWrap | Qt::TextExpandTabs, msg);
    const bool hasIcon = type != MsgDlgType::Custom;
    int iconWidth = 0;
    if (hasIcon) {
        iconWidth = 32 + hSpacing;
        // The text area is at least as tall as the 32-pixel icon.
        text.setHeight(std::max(text.height(), 32));
    }
    // Example: two buttons of 87 pixels with a spacing of 7 make a row of 181 pixels. The client
    // is as wide as the wider of that row and the icon plus text, plus both margins.
    const int buttonsWidth = count * buttonWidth + (count - 1) * buttonSpacing;
    const int clientW = std::max(text.width() + iconWidth, buttonsWidth) + 2 * hMargin;
    const int clientH = text.height() + buttonHeight + vSpacing + 2 * vMargin;
    f->setFixedSize(clientW, clientH);
    f->setWindowTitle(messageCaption(type));
    if (hasIcon) {
        auto *img = new QLabel(f);
        img->setObjectName(QStringLiteral("Image"));
        img->setPixmap(f->style()->standardIcon(iconOf(type)).pixmap(32, 32));
        img->setGeometry(hMargin, vMargin, 32, 32);
    }
    f->message = new QLabel(msg, f);
    f->message->setObjectName(QStringLiteral("Message"));
    f->message->setWordWrap(true);
    f->message->setTextFormat(Qt::PlainText);
    f->message->setGeometry(hMargin + iconWidth, vMargin, text.width() + 4, text.height());
    // Buttons are centred horizontally in one row below the text.
    int x = (clientW - buttonsWidth) / 2;
    const int y = text.height() + vMargin + vSpacing;
    // Enter presses OK, else Yes, else Retry. When none of these is shown, -1 matches no button,
    // so there is no default button.
    const int def = (buttons & mbOK) ? mrOk : (buttons & mbYes) ? mrYes : (buttons & mbRetry) ? mrRetry : -1;
    for (const ButtonDef &d : buttonDefs) {
        if (!(buttons & d.flag))
            continue;
        auto *b = new QPushButton(QString::fromUtf8(d.caption), f);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        const int result = d.result;
        // Help takes a place in the row but is not connected, so it never closes the dialog.
        if (d.flag == mbHelp) {
            b->setAutoDefault(false);
            continue;
        }
        // The button with the focus looks like the one Enter presses, as it is.
        b->setAutoDefault(true);
        if (result == def) {
            b->setDefault(true);
            b->setFocus();
        }
        QObject::connect(b, &QPushButton::clicked, f, [f, result] { f->done(result); });
    }
    // Esc (and the close box) answer with the cancel button's result.
    const int cancel = defaultResult(buttons);
    // Rejection stores the cancel answer as the result. The callers also map a returned
    // QDialog::Rejected to it, because Rejected is 0, the same value as mrNone.
    QObject::connect(f, &QDialog::rejected, f, [f, cancel] { f->setResult(cancel); });
    // Centred on the available screen area, not on the parent window.
    f->move(screen.center() - QPoint(clientW / 2, clientH / 2));
    return f;
}

int YUMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpContext)
{
    return ask(QStringLiteral("YUMessageDlg"), messageCaption(type), msg, type, buttons, [&] {
        TMessageForm *f = YUCreateMessageDialog(msg, type, buttons);
        // Only stored on the form; nothing here reads it.
        f->helpContext = helpContext;
        const int cancel = defaultResult(buttons);
        int r = f->exec();
        if (r == QDialog::Rejected)
            r = cancel;
        delete f;
        return r;
    });
}

int StandardMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons)
{
    QString caption;
    switch (type) {
    case MsgDlgType::Warning: caption = QStringLiteral("Upozorenje"); break;
    case MsgDlgType::Error: caption = QStringLiteral("Greska"); break;
    case MsgDlgType::Information: caption = QStringLiteral("Informacije"); break;
    case MsgDlgType::Confirmation: caption = QStringLiteral("Potvrdi"); break;
    // Only Custom keeps the type-derived caption; the other types get this dialog's own captions.
    case MsgDlgType::Custom: caption = messageCaption(type); break;
    }
    return ask(QStringLiteral("Standard"), caption, msg, type, buttons, [&] {
        TMessageForm *f = YUCreateMessageDialog(msg, type, buttons);
        // Replaces the title that YUCreateMessageDialog set from the type. The form's width was
        // measured without this caption.
        f->setWindowTitle(caption);
        // This dialog's buttons read "U redu", "&Da", "&Ne", "Odustani".
        if (auto *b = f->findChild<QPushButton *>(QStringLiteral("OK")))
            b->setText(QStringLiteral("U redu"));
        if (auto *b = f->findChild<QPushButton *>(QStringLiteral("Cancel")))
            b->setText(QStringLiteral("Odustani"));
        int r = f->exec();
        if (r == QDialog::Rejected)
            r = defaultResult(buttons);
        delete f;
        return r;
    });
}

int SystemMessageBox(const QString &text, const QString &caption, BoxIcon icon, MsgDlgButtons buttons)
{
    // BoxIcon::None maps to Custom: no icon is shown, and the caption comes only from the caller.
    const MsgDlgType type = icon == BoxIcon::Exclamation ? MsgDlgType::Warning
                            : icon == BoxIcon::Error     ? MsgDlgType::Error
                            : icon == BoxIcon::Question  ? MsgDlgType::Confirmation
                            : icon == BoxIcon::Information ? MsgDlgType::Information
                                                           : MsgDlgType::Custom;
    return ask(QStringLiteral("System"), caption, text, type, buttons, [&] {
        TMessageForm *f = YUCreateMessageDialog(text, type, buttons);
        f->setWindowTitle(caption);
        // Here the OK button reads "OK", with no accelerator letter.
        if (auto *b = f->findChild<QPushButton *>(QStringLiteral("OK")))
            b->setText(QStringLiteral("OK"));
        int r = f->exec();
        if (r == QDialog::Rejected)
            r = defaultResult(buttons);
        delete f;
        return r;
    });
}

void SetMessageAnswerer(MessageAnswerer a)
{
    // One answerer serves all three dialog functions; passing an empty function brings the real
    // dialogs back.
    answerer() = std::move(a);
}
