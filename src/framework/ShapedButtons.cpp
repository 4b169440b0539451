/*
 * Builds the launcher screens' large buttons, each tied to a QAction, and lays them out in a grid
 * of columns. The group widget carries the shared font and the style sheet. The style sheet only
 * touches buttons whose "shaped" property is true, so other buttons inside the group keep their
 * normal look. Each button follows its action's changes through a connection to QAction::changed.
 */
#include "ShapedButtons.h"

#include <QAction>
#include <QGridLayout>
#include <QPushButton>


QString shapedButtonStyleSheet()
{
    // Every rule is scoped to QPushButton[shaped="true"], so only buttons marked by
    // makeShapedButton are restyled.
    return QStringLiteral(
        "QPushButton[shaped=\"true\"] {"
        "  border: 1px solid #4d6a8f; border-radius: 25px; padding: 6px 24px; color: #17294a;"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:0.5 #dfe8f4, stop:1 #b9cbe2);"
        "}"
        "QPushButton[shaped=\"true\"]:hover {"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #eaf1fb, stop:1 #cadbf0);"
        "}"
        "QPushButton[shaped=\"true\"]:pressed {"
        "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a9bedb, stop:1 #dfe8f4);"
        "}"
        "QPushButton[shaped=\"true\"]:focus { border: 2px dashed #1f4f99; }"
        "QPushButton[shaped=\"true\"]:disabled { color: #8a96a8; }");
}

QFont launcherFont(int pixelSize)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    f.setPixelSize(pixelSize);
    return f;
}

QString shapedButtonHint(const QAction *action)
{
    // A tooltip equal to the caption without its & markers adds nothing and is dropped. Example:
    // caption "&Kupci" with tooltip "Kupci" and key F2 gives "[F2]"; a caption "Kupci [F2]" gives
    // no hint at all.
    QString hint = action->toolTip() == QString(action->text()).remove(QLatin1Char('&')) ? QString() : action->toolTip();
    // A key the caption does not show already is shown with the hint.
    const QString key = action->shortcut().toString(QKeySequence::NativeText);
    // The key text is formatted the way the platform shows it, and the caption is checked for it
    // in brackets.
    if (!key.isEmpty() && !action->text().contains(QLatin1Char('[') + key + QLatin1Char(']')))
        hint = hint.isEmpty() ? QLatin1Char('[') + key + QLatin1Char(']') : hint + QStringLiteral(" [") + key + QLatin1Char(']');
    return hint;
}

QPushButton *makeShapedButton(QAction *action, QWidget *parent, const QString &objectName)
{
    auto *b = new QPushButton(action->text(), parent);
    b->setObjectName(objectName);
    // The dynamic property that the style sheet's selector matches.
    b->setProperty("shaped", true);
    b->setFocusPolicy(Qt::StrongFocus);
    // Turned off so that Enter in a dialog does not press the button that happens to have focus.
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setToolTip(shapedButtonHint(action));
    // Stored so code that holds only the button can reach the action it stands for.
    b->setProperty("action", QVariant::fromValue<QObject *>(action)); // the command it stands for
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    // Keeps caption, enabled state and hint in step whenever the action changes.
    QObject::connect(action, &QAction::changed, b, [b, action] {
        b->setText(action->text());
        b->setEnabled(action->isEnabled());
        b->setToolTip(shapedButtonHint(action));
    });
    return b;
}

QWidget *makeButtonGroup(const QList<QPushButton *> &buttons, int columns, int fontPixels, QWidget *parent)
{
    auto *group = new QWidget(parent);
    group->setObjectName(QStringLiteral("fcButtonGroup1"));
    group->setFont(launcherFont(fontPixels));
    group->setStyleSheet(shapedButtonStyleSheet());
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(1);
    // Rows are the button count divided by the columns, rounded up. Example: 7 buttons in 3
    // columns make 3 rows.
    const int rows = int((buttons.size() + columns - 1) / columns);
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setParent(group);
        // Filled column by column. With 3 rows, index 4 goes to row 1, column 1, and index 6 goes
        // to row 0, column 2.
        grid->addWidget(buttons[i], i % rows, i / rows);
    }
    // Tab order follows the columns top to bottom, as the buttons were given.
    for (int i = 1; i < buttons.size(); ++i)
        QWidget::setTabOrder(buttons[i - 1], buttons[i]);
    return group;
}

