/*
 * Reads and rewrites INI files while keeping their layout. Comments, blanks and other non-key
 * lines stay in order inside their section, or in the preamble before the first header, and are
 * written back unchanged. A file whose encoding Qt recognises from its start is read and saved in
 * that encoding with its mark. Any other file goes through the local Windows-1250 table. Section
 * and key lookups ignore case, and the Read/Write helpers each load the settings file anew and,
 * for writes, save it at once.
 */
#include "IniFile.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace Cp1250 {
namespace {
// Code points of bytes 0x80..0xFF; the five bytes the page leaves undefined map
// to the C1 controls of the same number so scrambled text survives a round trip.
const char16_t high[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};
} // namespace

// Bytes below 0x80 pass through unchanged. Any other character is searched for linearly in the
// table and becomes '?' when the table lacks it, so a character outside the page, or each half of
// a surrogate pair, is written as '?'.
QByteArray encode(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 128; ++i)
            if (high[i] == u) {
                b = char(0x80 + i);
                break;
            }
        out += b;
    }
    return out;
}

// Every byte maps to exactly one character, so decoding never fails and the text has as many
// characters as the input has bytes.
QString decode(const QByteArray &b)
{
    QString out;
    out.reserve(b.size());
    for (char ch : b) {
        const unsigned char u = static_cast<unsigned char>(ch);
        out += u < 0x80 ? QChar(char16_t(u)) : QChar(high[u - 0x80]);
    }
    return out;
}
} // namespace Cp1250

IniFile::IniFile(const QString &path) : m_path(path) {}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

// All earlier contents and the mark are cleared first. A file that cannot be opened therefore
// leaves the object empty, and a later save writes Windows-1250.
void IniFile::load()
{
    m_preamble.clear();
    m_sections.clear();
    m_marked.reset();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = f.readAll();
    QString text;
    // A mark at the start names the file's encoding (an editor saved it so).
    m_marked = QStringConverter::encodingForData(bytes);
    if (m_marked) {
        QStringDecoder decode(*m_marked); // skips the mark
        text = decode(bytes);
    } else {
        text = Cp1250::decode(bytes);
    }
    Section *cur = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Text that ends in a newline splits into an empty last piece. Dropping it keeps each load
        // and save from adding one more blank line.
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the end of the last line
        auto keep = [&] {
            if (cur)
                cur->entries.append({line, QString(), false});
            else
                m_preamble << line;
        };
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            // A repeated header continues the earlier section of the same name, case ignored, so
            // the keys of both merge into one section.
            cur = find(name);
            if (!cur) {
                m_sections.append({name, {}});
                cur = &m_sections.last();
            }
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // A kept line stores the whole raw line in key with isKey false. A key line before any
        // header has no section to hold it and goes to the preamble as plain text.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || eq <= 0 || !cur || line.left(eq).trimmed().isEmpty()) {
            keep(); // a comment, a blank, or a line of a foreign or damaged file
            continue;
        }
        const QString key = line.left(eq).trimmed();
        // The value is everything after the first '=', leading blanks and further '=' signs
        // included. For example "Path = a=b" gives key Path and value " a=b".
        const QString val = line.mid(eq + 1);
        // A key repeated within a section overwrites the earlier entry's value, so the last
        // occurrence wins and a save writes one line for that key.
        bool replaced = false;
        for (Entry &e : cur->entries)
            if (e.isKey && e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = val;
                replaced = true;
            }
        if (!replaced)
            cur->entries.append({key, val, true});
    }
}

// Lines are written with CR LF endings, preamble first, then each section as a header followed by
// its entries in stored order.
void IniFile::save() const
{
    QString text;
    for (const QString &line : m_preamble)
        text += line + QStringLiteral("\r\n");
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        bool endsBlank = false;
        for (const Entry &e : s.entries) {
            text += (e.isKey ? e.key + QLatin1Char('=') + e.value : e.key) + QStringLiteral("\r\n");
            // A section gets a trailing blank line unless its last kept line already is blank. A
            // file whose sections are separated by one blank line is therefore written back as it
            // was read.
            endsBlank = !e.isKey && e.key.trimmed().isEmpty();
        }
        if (!endsBlank)
            text += QStringLiteral("\r\n");
    }
    QByteArray bytes;
    // The encoding found on load is written back with its mark, so a marked file keeps its
    // encoding.
    if (m_marked) {
        QStringEncoder encode(*m_marked, QStringEncoder::Flag::WriteBom);
        bytes = encode(text);
    } else {
        bytes = Cp1250::encode(text);
    }
    WriteOwnerOnlyFile(m_path, bytes);
}

// Missing folders are created first. QSaveFile writes to a temporary file and replaces the target
// only on commit, so a failed step leaves the old file in place and throws std::runtime_error
// naming the path.
void WriteOwnerOnlyFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // The new file takes its mode before anything is in it, whatever the old one had.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(bytes) < 0 || !f.commit())
        throw std::runtime_error(QStringLiteral("Ne mogu da upišem datoteku %1").arg(path).toStdString());
}

// Linear and case-insensitive; the first section whose name matches is returned.
IniFile::Section *IniFile::find(const QString &name)
{
    for (Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::find(const QString &name) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool IniFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const Section *s = find(section);
    if (!s)
        return false;
    for (const Entry &e : s->entries)
        if (e.isKey && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = find(section);
    if (!s)
        return def;
    for (const Entry &e : s->entries)
        if (e.isKey && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // What the file's code page cannot hold is stored as '?', and so it reads back;
    // a line break would end the line.
    QString clean = m_marked ? value : Cp1250::decode(Cp1250::encode(value));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A section that does not exist yet is appended at the end, with the name as the caller
    // spelled it.
    Section *s = find(section);
    if (!s) {
        m_sections.append({section, {}});
        s = &m_sections.last();
    }
    // For example, entries [a=1, ;note, b=2, blank] receive a new key c at index 3, after b and
    // before the blank. A section with no keys takes it at index 0.
    int after = -1; // a new key goes after the section's last key, before its trailing lines
    for (int i = 0; i < s->entries.size(); ++i) {
        Entry &e = s->entries[i];
        if (!e.isKey)
            continue;
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = clean;
            return;
        }
        after = i;
    }
    s->entries.insert(after + 1, {key, clean, true});
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.isKey)
                out << e.key;
    return out;
}

void IniFile::removeSection(const QString &section)
{
    // Every section matching the name, case ignored, is removed together with its comments.
    m_sections.removeIf([&](const Section &s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}

// GeometryFile and SettingsFile both name the same settings file.
QString GeometryFile()
{
    return Paths::settingsFile();
}

QString SettingsFile()
{
    return Paths::settingsFile();
}

QString ReadIniString(const QString &section, const QString &key, const QString &def)
{
    IniFile f(GeometryFile());
    f.load();
    return f.value(section, key, def);
}

int ReadIniInteger(const QString &section, const QString &key, int def)
{
    IniFile f(GeometryFile());
    f.load();
    bool ok = false;
    // A key that is missing, empty or not an integer after trimming gives def.
    const int v = f.value(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

void WriteIniString(const QString &section, const QString &key, const QString &value)
{
    IniFile f(GeometryFile());
    f.load();
    f.setValue(section, key, value);
    f.save();
}

void WriteIniInteger(const QString &section, const QString &key, int value)
{
    WriteIniString(section, key, QString::number(value));
}

namespace {
// Byte b and b + 128 trade places, except where one of the pair is a line break:
// those pairs (LF and Š, CR and Ť) stay, so the result is one line of the file and
// every text comes back as it was.
QString shift(const QString &text)
{
    // Text goes through the code page first, so a character the page lacks is already '?' before
    // the swap. For example 'A' (0x41) becomes byte 0xC1.
    QByteArray b = Cp1250::encode(text);
    for (char &c : b) {
        // Masking off the high bit makes both CR/LF and their partners 0x8D/0x8A keep their bytes.
        const unsigned char u = static_cast<unsigned char>(c) & 0x7F;
        if (u != '\r' && u != '\n')
            c = char(static_cast<unsigned char>(c) ^ 0x80);
    }
    return Cp1250::decode(b);
}
} // namespace

// Scrambling and unscrambling are the same swap, so applying it twice gives back any text the code
// page can hold.
QString ScrambleText(const QString &text)
{
    return shift(text);
}

QString UnscrambleText(const QString &text)
{
    return shift(text);
}
