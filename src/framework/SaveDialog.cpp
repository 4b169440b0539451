/*
 * Builds the program's save window on Qt's own file dialog rather than the desktop's.
 * DocumentsFolder picks the folder to start in. AskSaveFile proposes the given name there, runs
 * the dialog modally and returns either an empty string or a path that carries the requested
 * suffix.
 */
#include "SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QString DocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform names no documents location, or names one
    // that does not exist.
    return !docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath();
}

QString AskSaveFile(QWidget *parent, const QString &caption, const QString &fileName, const QString &filter, const QString &suffix,
                    const QString &objectName)
{
    // A name without a folder is proposed in the documents folder.
    const QString proposed = QFileInfo(fileName).isAbsolute() ? fileName : QDir(DocumentsFolder()).filePath(fileName);
    QFileDialog ask(parent, caption, proposed, filter);
    // When no object name is given, the dialog gets a fixed default one.
    ask.setObjectName(objectName.isEmpty() ? QStringLiteral("dlgSnimi") : objectName);
    // The desktop's own window speaks its own language; this one speaks ours.
    ask.setOption(QFileDialog::DontUseNativeDialog);
    ask.setAcceptMode(QFileDialog::AcceptSave);
    ask.setDefaultSuffix(suffix);
    ask.setLabelText(QFileDialog::LookIn, QStringLiteral("Pogledaj u:"));
    ask.setLabelText(QFileDialog::FileName, QStringLiteral("Naziv datoteke:"));
    ask.setLabelText(QFileDialog::FileType, QStringLiteral("Vrsta datoteke:"));
    ask.setLabelText(QFileDialog::Accept, QStringLiteral("&Snimi"));
    ask.setLabelText(QFileDialog::Reject, QStringLiteral("&Odustani"));
    // An accepted dialog with no selected file is treated the same as a cancel.
    if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty())
        return QString();
    QString path = ask.selectedFiles().constFirst();
    // Added again here even though the dialog has a default suffix: "izvod" with suffix "pdf"
    // becomes "izvod.pdf", while "izvod.txt" keeps its own suffix.
    if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    return path;
}
