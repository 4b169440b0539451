#pragma once
#include <QApplication>
#include <exception>

// The program's application object: every exception that reaches the event loop
// is shown (AppException) and the program goes on; the keypad's decimal key types
// the decimal comma; windows see keys before their controls (Enter and Esc).
class VendrolisApplication : public QApplication {
    Q_OBJECT
public:
    VendrolisApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The text the handler shows for an exception raised while `sender` handled an event.
QString AppExceptionText(QObject *sender, const std::exception &e);
void AppException(QObject *sender, const std::exception &e);
// Installs the key filters on the running application (the program does so at
// start; tests that build windows without VendrolisApplication call it themselves).
void installApplicationHooks();
// Decimal ',' thousands '.', dates dd.MM.yyyy.
void setProgramFormats();
