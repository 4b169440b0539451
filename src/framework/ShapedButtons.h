#pragma once
#include <QFont>
#include <QList>
#include <QString>

class QAction;
class QPushButton;
class QWidget;

// The launchers' big rounded buttons share one style sheet and one font.
QString shapedButtonStyleSheet();
QFont launcherFont(int pixelSize);
// A button's hint: the action's own (none when it only repeats the caption) and
// the action's key in brackets, unless the caption shows it already ("[F1]").
QString shapedButtonHint(const QAction *action);
// A big button that shows the action's caption and triggers it when pressed.
QPushButton *makeShapedButton(QAction *action, QWidget *parent, const QString &objectName);
// A shaped-button group: `columns` columns filled column by column, buttons 1 pixel apart.
QWidget *makeButtonGroup(const QList<QPushButton *> &buttons, int columns, int fontPixels, QWidget *parent);
