#pragma once
#include "framework/c_Main.h"

#include <QHash>
#include <QPointer>

// The reports menu: ten big buttons, each opening one report window. The menu and
// every report are made once and only hidden when closed.
class TfIzvestaji : public TcSubMain {
    Q_OBJECT
public:
    explicit TfIzvestaji(QWidget *parent = nullptr);
    ~TfIzvestaji() override;

    void FormShow() override;
    // Shows the report of that class, making it the first time; nothing when the
    // program does not have it yet (the registry says so).
    TcMain *openReport(const QString &className);
    TcMain *report(const QString &className) const { return m_reports.value(className); }

    QAction *aGrupPoKor, *aPoDokumentima, *aIzvSpisakFaktura, *aIzvSpisakZaglavljaFaktura, *aIzvGrupPoKorIArt,
        *aIzvGrupPoKor, *aIzvGrupPoArt, *aIzvGrupPoArtPoUlKol, *aIzvGrupPoArtPoStanju, *aIzvGrupPoArtPoRokuTrajanja;
    QList<QPushButton *> buttons; // in reading order
    QPushButton *bIzvSpisakFaktura;
    QWidget *fcButtonGroup1;

private:
    QHash<QString, QPointer<TcMain>> m_reports;
};
