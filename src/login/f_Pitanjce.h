#pragma once
#include "framework/c_Main.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

// The first start's question: which server, and how to sign in to it.
class TfPitanjce : public TcMain {
    Q_OBJECT
public:
    explicit TfPitanjce(QWidget *parent = nullptr);
    void FormShow() override;
    void btnOKClick();
    void Button1Click();

    QLabel *Label1, *Label2, *Label3;
    QGroupBox *GroupBox1, *GroupBox2;
    QLineEdit *edSerName;
    QRadioButton *rbSql, *rbNT;
    QPushButton *btnOK, *Button1;
};
