#pragma once
#include "framework/c_Main.h"

#include <QLineEdit>

// One second-rebate percentage set on every item of an invoice at once.
class TfHRabat : public TcSystem {
    Q_OBJECT
public:
    TfHRabat(QWidget *parent, int oznaka, int broj);
    QLineEdit *edtHRabatProc;
    void btnOKClick();
    void btnCancelClick();

private:
    int m_oznaka, m_broj;
};
