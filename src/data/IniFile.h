#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <optional>

// A Windows-style ini file: "[Section]" lines and "Key=Value" lines, keys and
// sections compared without case, order kept, values stored as 8-bit text in the
// Central European code page (CP1250); what that page cannot hold becomes "?".
// Lines it does not understand (comments, foreign lines) stay where they were
// when a value is rewritten, and a file that begins with a byte-order mark is
// read and written back in that encoding, mark included.
class IniFile {
public:
    explicit IniFile(const QString &path);
    bool exists() const;
    // Reads the file; a missing file is an empty one.
    void load();
    // Writes the file, creating its folder; throws std::runtime_error when it cannot.
    void save() const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void removeSection(const QString &section);
    QString path() const { return m_path; }

private:
    // A line of a section: a key and its value, or a line kept as it was read.
    struct Entry {
        QString key;
        QString value;
        bool isKey = true;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    Section *find(const QString &name);
    const Section *find(const QString &name) const;
    QString m_path;
    QStringList m_preamble; // lines before the first section
    QList<Section> m_sections;
    // The encoding a byte-order mark named; none: the Central European code page.
    std::optional<QStringConverter::Encoding> m_marked;
};

// Writes a whole file (replacing it in one step, its folder created) that only its
// owner may read or write: settings hold the administrator's connection string.
// Throws std::runtime_error naming the file when it cannot.
void WriteOwnerOnlyFile(const QString &path, const QByteArray &bytes);

namespace Cp1250 {
QByteArray encode(const QString &s); // '?' for what the page cannot hold
QString decode(const QByteArray &b);
} // namespace Cp1250

// The window-geometry file's routines: each call opens the file, does one read or
// write and closes it again.
// The program and vendrolis-db keep one settings file, which also holds the
// window places (Paths::settingsFile()): one name on every file system.
QString GeometryFile();
QString SettingsFile();
QString ReadIniString(const QString &section, const QString &key, const QString &def);
int ReadIniInteger(const QString &section, const QString &key, int def);
void WriteIniString(const QString &section, const QString &key, const QString &value);
void WriteIniInteger(const QString &section, const QString &key, int value);

// Scrambling of the stored administrator connection string: every 8-bit
// character moves by 128, except the line breaks and the two letters that would
// become one (Š, Ť), which stay: the scrambled text stays one line of the file
// and unscrambles to exactly what was scrambled.
QString ScrambleText(const QString &text);
QString UnscrambleText(const QString &text);
