#pragma once
#include "framework/c_Main.h"

// The catalogue hub: fifteen buttons in two columns, each opening one catalogue.
class TfKatalozi : public TcSubMain {
    Q_OBJECT
public:
    explicit TfKatalozi(QWidget *parent = nullptr);
    void FormShow() override;

    QAction *aArtikli, *aGrupa1, *aGrupa2, *aGrupa3, *aGrupa4, *aMagacini, *aPartneri, *aPoslovi;
    QAction *aRegion1, *aRegion2, *aRegion3, *aTarife, *aVrDok, *aValuta, *aRadnici;
    QList<QPushButton *> buttons; // in tab order: the left column, then the right
    QWidget *fcButtonGroup1;
    // The catalogue each action opens.
    static QString screenOf(const QAction *action);
};
