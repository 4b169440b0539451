/*
 * A catalogue hub built from one table. Each row gives an action, its object name, its caption and
 * the class name of the screen it opens. The class name is stored in the action's data, and
 * screenOf reads it back. Triggering an action opens that screen modally over the hub. The buttons
 * follow the table order, so tab order and layout both come from it.
 */
#include "f_Katalozi.h"

#include "framework/Screens.h"
#include "framework/ShapedButtons.h"

TfKatalozi::TfKatalozi(QWidget *parent) : TcSubMain(parent)
{
    setObjectName(QStringLiteral("fKatalozi"));
    setWindowTitle(QStringLiteral("Katalozi"));
    resize(640, 520);
    // Left column top to bottom, then the right one: the tab order too.
    const struct {
        QAction **action;
        const char *name;
        const char *caption;
        const char *screen;
    } table[] = {
        {&aArtikli, "aArtikli", "Artikli", "TfArtikli"},       {&aGrupa1, "aGrupa1", "Grupa1", "TfGrupa1"},
        {&aGrupa2, "aGrupa2", "Grupa2", "TfGrupa2"},           {&aGrupa3, "aGrupa3", "Grupa3", "TfGrupa3"},
        {&aGrupa4, "aGrupa4", "Grupa4", "TfGrupa4"},           {&aMagacini, "aMagacini", "Magacini", "TfMagacini"},
        {&aPartneri, "aPartneri", "Partneri", "TfPartneri"},   {&aPoslovi, "aPoslovi", "Poslovi", "TfPoslovi"},
        {&aRegion1, "aRegion1", "Region1", "TfRegion1"},       {&aRegion2, "aRegion2", "Region2", "TfRegion2"},
        {&aRegion3, "aRegion3", "Region3", "TfRegion3"},       {&aTarife, "aTarife", "Tarife", "TfTarife"},
        {&aVrDok, "aVrDok", "Vrsta dokumenta", "TfVrDok"},     {&aValuta, "aValuta", "Valute", "TfValuta"},
        {&aRadnici, "aRadnici", "Radnici", "TfRadnici"},
    };
    for (const auto &row : table) {
        auto *a = new QAction(QString::fromUtf8(row.caption), this);
        a->setObjectName(QString::fromLatin1(row.name));
        a->setData(QString::fromLatin1(row.screen));
        addAction(a);
        *row.action = a;
        // Each visit creates the catalogue afresh and destroys it when it closes.
        connect(a, &QAction::triggered, this, [this, a] { guarded(this, [this, a] { Screens::openModal(screenOf(a), this); }); });
        // The button name comes from the action name with its leading character dropped:
        // "aArtikli" gives "b" + "Artikli" = "bArtikli".
        buttons << makeShapedButton(a, this, QStringLiteral("b") + a->objectName().mid(1));
    }
    // The buttons are laid out two to a row in list order; the header puts left column first, then
    // right.
    fcButtonGroup1 = makeButtonGroup(buttons, 2, 23, this);
    setContent(fcButtonGroup1);
}

QString TfKatalozi::screenOf(const QAction *action)
{
    // Returns an empty string for an action whose data was never set.
    return action->data().toString();
}

void TfKatalozi::FormShow()
{
    TcSubMain::FormShow();
    // Focus is set after the base FormShow, on the first button in the list, the Artikli button.
    buttons.first()->setFocus();
}
