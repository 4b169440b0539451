#pragma once
#include "c_CxGrid.h"

class StoredProc;

// The customer summaries: a date range that reloads at every change and on
// leaving, months with "Prikaži po mesecima", loss rows on the margin total.
class TcIzvPoKorisnicima : public TcCxGrid {
    Q_OBJECT
public:
    TcIzvPoKorisnicima(QWidget *parent, StoredProc *sp);
    void FormShow() override;
    void loadStep() override;

protected:
    StoredProc *m_sp;
};

class TfIzvGrupPoKor : public TcIzvPoKorisnicima {
    Q_OBJECT
public:
    explicit TfIzvGrupPoKor(QWidget *parent = nullptr);
};

class TfIzvGrupPoKorIArt : public TcIzvPoKorisnicima {
    Q_OBJECT
public:
    explicit TfIzvGrupPoKorIArt(QWidget *parent = nullptr);
};

// The article summaries: "Kartica artikla" opens the article card on the
// focused row and lets it walk this grid's rows.
class TcIzvPoArtiklima : public TcCxGrid {
    Q_OBJECT
public:
    TcIzvPoArtiklima(QWidget *parent, bool cardKey);
    QAction *aKarticaArtikla;
    void aKarticaArtiklaExecute();
};

class TfIzvGrupPoArt : public TcIzvPoArtiklima {
    Q_OBJECT
public:
    explicit TfIzvGrupPoArt(QWidget *parent = nullptr);
    void FormShow() override;
};

class TfIzvGrupPoArtPoUlKol : public TcIzvPoArtiklima {
    Q_OBJECT
public:
    explicit TfIzvGrupPoArtPoUlKol(QWidget *parent = nullptr);
};

class TfIzvGrupPoArtPoStanju : public TcIzvPoArtiklima {
    Q_OBJECT
public:
    explicit TfIzvGrupPoArtPoStanju(QWidget *parent = nullptr);
};

class TfIzvGrupPoArtPoRokuTrajanja : public TcIzvPoArtiklima {
    Q_OBJECT
public:
    explicit TfIzvGrupPoArtPoRokuTrajanja(QWidget *parent = nullptr);
};
