#include "Paths.h"

#include "Global.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {
namespace {

Folders g_folders;

QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString programFolder()
{
    return withSlash(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
}

// The user's folder of a kind, named in lower case like the package and the commands.
QString userFolder(QStandardPaths::StandardLocation kind)
{
    return withSlash(QStandardPaths::writableLocation(kind)) + QStringLiteral("vendrolis/");
}

} // namespace

Folders decide(const QString &folder)
{
    const QString dir = withSlash(QDir::cleanPath(folder));
    const bool shippedBeside = QFileInfo(dir + QStringLiteral("Stampa")).isDir();
    Folders f;
    if (shippedBeside && QFileInfo(dir).isWritable()) {
        f.shipped = dir;
        return f;
    }
    f.installed = true;
    f.shipped = shippedBeside ? dir : withSlash(QDir::cleanPath(dir + QStringLiteral("../share/vendrolis")));
    f.config = userFolder(QStandardPaths::GenericConfigLocation);
    f.data = userFolder(QStandardPaths::GenericDataLocation);
    return f;
}

void init()
{
    g_folders = decide(programFolder());
    AppFolder = g_folders.installed ? g_folders.data : g_folders.shipped;
    try {
        mergeOldSettings(oldSettingsFile(), settingsFile());
    } catch (const std::exception &) {
        // The old file stays where it is and is tried again next time.
    }
}

const Folders &current()
{
    return g_folders;
}

void set(const Folders &folders)
{
    g_folders = folders;
}

QString shippedFolder()
{
    return g_folders.shipped.isEmpty() ? programFolder() : g_folders.shipped;
}

QString configFolder()
{
    return g_folders.installed ? g_folders.config : AppFolder;
}

QString dataFolder()
{
    return g_folders.installed ? g_folders.data : AppFolder;
}

QString settingsFile()
{
    return configFolder() + QStringLiteral("Vendrolis.ini");
}

QString oldSettingsFile()
{
    return configFolder() + QStringLiteral("vendrolis.ini");
}

QString versionFile()
{
    return configFolder() + QStringLiteral("Verzija.ini");
}

QString adminConnectionDump()
{
    return configFolder() + QStringLiteral("ConSA.txt");
}

QString databaseFolder()
{
    return dataFolder() + QStringLiteral("Baze");
}

QString gridLayoutFile(const QString &name)
{
    return configFolder() + QStringLiteral("Tabele/") + name;
}

QString reportLayoutFolder()
{
    return configFolder() + QStringLiteral("Izvestaji/");
}

QString lotChooserLayoutFile()
{
    return configFolder() + QStringLiteral("fFaktStavkeDijalog.ini");
}

QString printTemplate(const QString &name)
{
    const QString shipped = shippedFolder() + QStringLiteral("Stampa/") + name;
    if (!g_folders.installed)
        return shipped;
    const QString own = g_folders.data + QStringLiteral("Stampa/") + name;
    if (QFileInfo::exists(own))
        return own;
    // First use: the user gets a copy to edit. One that cannot be made leaves
    // the shipped template in use, which prints all the same.
    if (!QFileInfo::exists(shipped) || !QDir().mkpath(QFileInfo(own).absolutePath()) || !QFile::copy(shipped, own))
        return shipped;
    // The shipped file is read-only; the copy is the user's to change.
    QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    return own;
}

QString printPicture(const QString &name)
{
    if (g_folders.installed) {
        const QString own = g_folders.data + QStringLiteral("Graphics/") + name;
        if (QFileInfo::exists(own))
            return own;
    }
    return picture(name);
}

QString picture(const QString &name)
{
    return shippedFolder() + QStringLiteral("Graphics/") + name;
}

QString helpFile()
{
    return shippedFolder() + QStringLiteral("Help/Pomoc.html");
}

bool mergeOldSettings(const QString &old, const QString &into)
{
    const QFileInfo oldInfo(old);
    const QFileInfo intoInfo(into);
    // Listed by exact name: where case is not told apart the two names are one
    // entry, the one file, and nothing is to be merged.
    if (!QDir(oldInfo.absolutePath()).entryList(QDir::Files).contains(oldInfo.fileName()))
        return false;
    if (oldInfo.absolutePath() == intoInfo.absolutePath()
        && (oldInfo.fileName() == intoInfo.fileName()
            || (intoInfo.exists() && !QDir(intoInfo.absolutePath()).entryList(QDir::Files).contains(intoInfo.fileName()))))
        return false;

    IniFile from(old);
    from.load();
    IniFile to(into);
    to.load();
    for (const QString &section : from.sections())
        for (const QString &key : from.keys(section))
            if (!to.hasKey(section, key))
                to.setValue(section, key, from.value(section, key));
    to.save();
    const QString aside = old + QStringLiteral(".spojeno");
    QFile::remove(aside);
    if (!QFile::rename(old, aside))
        QFile::remove(old); // merged; never read it a second time
    return true;
}

} // namespace Paths
