#pragma once
#include <QObject>
#include <QString>
#include <exception>

class QAbstractButton;
class QWidget;

// The application's handler: shows the exception with the reporting object's
// class, and the program goes on.
QString AppExceptionText(QObject *sender, const std::exception &e);
void AppException(QObject *sender, const std::exception &e);

// Runs a handler; an exception goes to the application's handler with `who` as
// the reporting object. Returns false when it raised. Every handler runs through it.
template <typename F>
bool guarded(QObject *who, F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        AppException(who, e);
    }
    return false;
}

// The database-wait cursor for as long as the object lives (or until released),
// restored however the scope is left.
class WaitCursor : public QObject {
public:
    WaitCursor();
    ~WaitCursor() override;
    void release();
    // Lets the cursor go once `w` is on view (after its own showing handler ran).
    void releaseWhenShown(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_on = false;
};

// The button Enter presses when it has the focus (push and tool buttons; a check
// box or radio button is a field Enter moves on from), or null.
QAbstractButton *buttonPressedByEnter(QWidget *w);

// Installs what every window relies on: windows see keys before their controls
// (Enter and Esc, Enter pressing a focused button), the keypad's decimal key types the decimal comma, and the data
// layer's warnings reach the user through the message dialog. The program does so
// at start; tests that build windows without the program's application object
// call it themselves.
void installApplicationHooks();
// Decimal ',' thousands '.', dates dd.MM.yyyy.
void setProgramFormats();
