#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A Windows-style ini file: "[Section]" lines and "Key=Value" lines, keys and
// sections compared without case, order kept, values stored as 8-bit text in the
// Central European code page (CP1250); what that page cannot hold becomes "?".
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
    struct Section {
        QString name;
        QList<QPair<QString, QString>> items;
    };
    Section *find(const QString &name);
    const Section *find(const QString &name) const;
    QString m_path;
    QList<Section> m_sections;
};

namespace Cp1250 {
QByteArray encode(const QString &s); // '?' for what the page cannot hold
QString decode(const QByteArray &b);
} // namespace Cp1250

// The window-geometry file's routines: each call opens the file, does one read or
// write and closes it again.
QString GeometryFile();
QString SettingsFile();
QString ReadIniString(const QString &section, const QString &key, const QString &def);
int ReadIniInteger(const QString &section, const QString &key, int def);
void WriteIniString(const QString &section, const QString &key, const QString &value);
void WriteIniInteger(const QString &section, const QString &key, int value);

// Scrambling of the stored administrator connection string: every 8-bit
// character but carriage return moves by 128.
QString ScrambleText(const QString &text);
QString UnscrambleText(const QString &text);
