#pragma once
// Where every local file of the program and of vendrolis-db lives. One decision,
// made at start from where the program file is:
// - run from its own folder (the build tree, a portable copy that can write
//   there): everything beside the program, under AppFolder, as always;
// - installed (the shipped files are not beside it, or its folder is not
//   writable, as /usr/bin): the shipped templates, pictures and help are read
//   from the system's data folder (<prefix>/share/vendrolis); settings and
//   layouts go to the user's config folder, databases and the user's copies of
//   the print templates to the user's data folder, both under "vendrolis".
// Both programs decide the same way, so they read and write the same files.
#include <QString>

namespace Paths {

struct Folders {
    bool installed = false;
    // Read-only shipped files (Stampa/, Graphics/, Help/); empty: beside the program.
    QString shipped;
    // Installed only: the user's folders; beside the program these are AppFolder.
    QString config;
    QString data;
};

// The decision for a program file in `programFolder`, with the user's folders
// taken from the freedesktop variables (XDG_CONFIG_HOME, XDG_DATA_HOME) as they
// are now. Every folder ends with '/'.
Folders decide(const QString &programFolder);
// Makes the decision for the running program, sets AppFolder, and merges a
// settings file of the old name once.
void init();
// The decision in force (tests set one of their own).
const Folders &current();
void set(const Folders &folders);

// Folders, each ending with '/'.
QString shippedFolder();
QString configFolder();
QString dataFolder();

// The one settings file: the login's choices, window places, [Internet] addresses.
QString settingsFile();
// The name a settings file had before; read once, merged, and set aside.
QString oldSettingsFile();
QString versionFile();          // "Verzija.ini"
QString adminConnectionDump();  // "ConSA.txt"
QString databaseFolder();       // the embedded engine's databases, no trailing '/'
QString gridLayoutFile(const QString &name);   // under "Tabele/"
QString reportLayoutFolder();                  // "Izvestaji/"
QString lotChooserLayoutFile();                // "fFaktStavkeDijalog.ini"
// A print template under "Stampa/": the user's own copy when installed, copied
// from the shipped one on first use so it can be edited; beside the program the
// file itself.
QString printTemplate(const QString &name);
// A picture the prints use (the logo): the user's own under "Graphics/" when
// there is one, else the shipped one.
QString printPicture(const QString &name);
QString picture(const QString &name);          // a shipped picture under "Graphics/"
QString helpFile();                            // "Help/Pomoc.html"

// Adds to `into` every section and key of `old` that `into` lacks (what is in
// `into` already wins) and renames `old` to "<old>.spojeno", so it is read once.
// Nothing happens when `old` is missing or is `into` itself (a file system that
// ignores case). Returns whether a file was merged.
bool mergeOldSettings(const QString &old, const QString &into);

} // namespace Paths
