#pragma once
#include "framework/DbControls.h"
#include "framework/c_Main.h"

// One second-rebate percentage set on every item of an invoice at once. It opens
// in the percentage; 0 where items have a second rebate asks first.
class TfHRabat : public TcSystem {
    Q_OBJECT
public:
    TfHRabat(QWidget *parent, int oznaka, int broj);
    NumberEdit *edtHRabatProc;
    void FormShow() override;
    void btnOKClick();
    void btnCancelClick();

private:
    int m_oznaka, m_broj;
};
