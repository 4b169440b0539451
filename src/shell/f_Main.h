#pragma once
#include "framework/ShapedButtons.h"
#include "framework/c_Main.h"

#include <QPointer>

class QMenuBar;
class TdmPodaci;
class TdmPodaciZajednicke;


// "O programu": black, full screen, the picture in the middle; a click closes it.
class TFAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget *parent = nullptr);
    QLabel *fcImager1;
    void FormShow();
    void fcImager1Click();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The main window: runs the login while it is created, then launches the sections.
class TfMain : public TcSubMain {
    Q_OBJECT
public:
    explicit TfMain(QWidget *parent = nullptr);
    ~TfMain() override;

    void FormCreate() override;
    void FormShow() override;
    // Asks before the program ends; false keeps the window as it is.
    bool FormCloseQuery();
    bool loginSucceeded() const { return m_loggedIn; }

    void aUIExecute();
    void aKataloziExecute();
    void aIzvestajiExecute();
    void aPodesavanjaExecute();
    void aImenikExecute();
    void Oprogramu1Click();

    QAction *aUI, *aKatalozi, *aIzvestaji, *aPodesavanja, *aImenik;
    QPushButton *bIzvestaji, *bUI, *bKatalozi, *bPodesavanja, *bImenik;
    QWidget *fcButtonGroup1;
    QMenuBar *MainMenu1;
    QMenu *Vendrolis1, *pmKatalozi;
    QAction *Server1, *Oprogramu1;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_loggedIn = false;
    TdmPodaci *m_podaci = nullptr;
    TdmPodaciZajednicke *m_zajednicke = nullptr;
    QPointer<TcMain> m_izvestaji; // the reports menu lives once shown
};
