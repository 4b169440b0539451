/*
 * Asks, on the first start, for a server name and a sign-in method, in a window built entirely in
 * code. It has three fixed explanatory labels, a server editor prefilled with the local server
 * name, two radio buttons and an OK and cancel pair. OK accepts only when the trimmed name is not
 * empty; otherwise it warns and returns focus to the editor. Cancel rejects. After exec the caller
 * reads edSerName and the rbSql or rbNT choice. Each FormShow resets the method to SQL and selects
 * the name, so typing replaces it.
 */
#include "f_Pitanjce.h"

#include "data/ConnectionString.h"
#include "framework/YUDlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TfPitanjce::TfPitanjce(QWidget *parent) : TcMain(parent)
{
    setObjectName(QStringLiteral("fPitanjce"));
    setWindowTitle(QStringLiteral("Inicijalizacija servera"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    auto *v = new QVBoxLayout(this);
    // SetFixedSize makes the window take the layout's size hint, so the user cannot resize it and
    // it grows to fit the longest label.
    v->setSizeConstraint(QLayout::SetFixedSize);
    Label1 = new QLabel(QStringLiteral("Program se startuje po prvi put, potrebna je inicijalizacija servera,"), this);
    Label2 = new QLabel(QStringLiteral("prvi put, kako bi sve platforme Windows-a (95, 98, 2000, XP. . . )"), this);
    Label3 = new QLabel(QStringLiteral("ispravno funkcionisale,"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    for (QLabel *l : {Label1, Label2, Label3})
        v->addWidget(l);
    v->addSpacing(6);

    GroupBox1 = new QGroupBox(QStringLiteral("Unesite ime servera :"), this);
    auto *g1 = new QVBoxLayout(GroupBox1);
    edSerName = new QLineEdit(GroupBox1);
    edSerName->setObjectName(QStringLiteral("edSerName"));
    // The embedded engine needs no server at all: the natural first answer.
    edSerName->setText(localServerName());
    // The tooltip uses the same localServerName value that fills the editor, so the two always
    // name the same engine.
    edSerName->setToolTip(QStringLiteral("\"%1\" je ugrađena baza na ovom računaru; za zajednički PostgreSQL server "
                                         "unesite njegovo ime ili adresu (i port: server:5432).")
                              .arg(localServerName()));
    g1->addWidget(edSerName);
    v->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Način prijave na server :"), this);
    auto *g2 = new QVBoxLayout(GroupBox2);
    rbSql = new QRadioButton(QStringLiteral("SQL server autorizacija korisnika"), GroupBox2);
    rbSql->setObjectName(QStringLiteral("rbSql"));
    rbNT = new QRadioButton(QStringLiteral("Windows NT autorizacija korisnika"), GroupBox2);
    rbNT->setObjectName(QStringLiteral("rbNT"));
    g2->addWidget(rbSql);
    g2->addWidget(rbNT);
    v->addWidget(GroupBox2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    Button1 = new QPushButton(QStringLiteral("Odustani"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Only the cancel button is bold; OK is the default button, so Enter triggers btnOKClick.
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addWidget(Button1);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // SQL sign-in is checked here and again in FormShow, so the dialog opens on SQL even when it
    // is shown again after NT was picked.
    rbSql->setChecked(true);
    guarded(this, [this] { FormCreate(); });
}

void TfPitanjce::FormShow()
{
    TcMain::FormShow();
    rbSql->setChecked(true);
    edSerName->setFocus();
    edSerName->selectAll();
}

void TfPitanjce::btnOKClick()
{
    // A name of spaces only counts as empty. The accepted text is not trimmed, though, so spaces
    // around a real name stay in edSerName.
    if (edSerName->text().trimmed().isEmpty()) {
        YUMessageDlg(QStringLiteral("Neispravan unos - ime servera je obavezno za unos"), MsgDlgType::Custom, mbOK);
        edSerName->setFocus();
        return;
    }
    accept();
}

void TfPitanjce::Button1Click()
{
    // Anything but OK (this, Esc, the close box) ends the program: the login reads it as a cancel.
    reject();
}
