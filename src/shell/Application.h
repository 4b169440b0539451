#pragma once
#include <QApplication>

// The program's application object: every exception that reaches the event loop
// is shown (AppException) and the program goes on.
class VendrolisApplication : public QApplication {
    Q_OBJECT
public:
    VendrolisApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
