#pragma once
#include <QString>

class QFileDialog;
class QWidget;

// The program's "save as" window: Serbian labels and buttons, opening in the
// user's documents folder with `fileName` proposed. Returns the path chosen, with
// `suffix` added when the name has none, or empty when given up.
QString AskSaveFile(QWidget *parent, const QString &caption, const QString &fileName, const QString &filter,
                    const QString &suffix, const QString &objectName = QString());
// The folder a save window opens in: the user's documents (home when there is no such folder).
QString DocumentsFolder();
