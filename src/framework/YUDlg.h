#pragma once
#include <QDialog>
#include <QFlags>
#include <QString>
#include <functional>

class QLabel;

// The program's own message dialog: Serbian captions and buttons, an icon by type.
enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum MsgDlgBtn {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

// Modal results the dialog returns.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget *parent = nullptr);
    QLabel *message = nullptr;
    int helpContext = 0;
};

// Builds the dialog without showing it.
TMessageForm *YUCreateMessageDialog(const QString &msg, MsgDlgType type, MsgDlgButtons buttons);
// Shows it modally, centred, and returns the button pressed.
int YUMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons, int helpContext = 0);

// The two other dialogs some screens use: the platform's standard message dialog
// (captions "Upozorenje", "Greska", "Informacije", "Potvrdi") and the system message
// box (caption from the caller).
int StandardMessageDlg(const QString &msg, MsgDlgType type, MsgDlgButtons buttons);
enum class BoxIcon { None, Exclamation, Error, Information, Question };
int SystemMessageBox(const QString &text, const QString &caption, BoxIcon icon, MsgDlgButtons buttons = mbOK);

// Everything above goes through one answerer; a test replaces it to see what the
// user would see and to answer it. `kind` is "YUMessageDlg", "Standard" or "System".
struct ShownMessage {
    QString kind;
    QString caption;
    QString text;
    MsgDlgType type;
    MsgDlgButtons buttons;
};
using MessageAnswerer = std::function<int(const ShownMessage &)>;
void SetMessageAnswerer(MessageAnswerer answerer); // empty: show the real dialog
QString messageCaption(MsgDlgType type);
