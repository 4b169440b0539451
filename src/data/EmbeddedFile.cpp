/*
 * Works out, cheapest check first, what is wrong with an embedded database file. The file must
 * exist, open for reading, begin with the 16-byte SQLite header, and contain the _Poslovi table
 * when opened through a Connection. The first check that fails returns its Problem with a Serbian
 * message naming the file in native separators. A default Diagnosis (None, empty message) means
 * every check passed.
 */
#include "EmbeddedFile.h"

#include "Connection.h"
#include "DbError.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace EmbeddedFile {

Diagnosis diagnose(const QString &file)
{
    const QString shown = QDir::toNativeSeparators(file);
    const QFileInfo fi(file);
    if (!fi.exists())
        return {Problem::Missing, QStringLiteral("Baza podataka ne postoji: nema datoteke \"%1\".").arg(shown)};
    QFile f(file);
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly))
        return {Problem::Unreadable, QStringLiteral("Datoteka \"%1\" ne može da se pročita (nema prava pristupa).").arg(shown)};
    const QByteArray header = f.read(16);
    f.close();
    if (header.isEmpty())
        return {Problem::NotADatabase, QStringLiteral("Datoteka \"%1\" je prazna, nije baza podataka.").arg(shown)};
    // The comparison covers all 16 bytes including the trailing NUL, so a file that is not empty
    // but shorter than 16 bytes is reported as NotADatabase here.
    if (header != QByteArray("SQLite format 3\0", 16))
        return {Problem::NotADatabase,
                QStringLiteral("Datoteka \"%1\" nije baza podataka (druge je vrste ili je oštećena).").arg(shown)};
    try {
        Connection c;
        // The file name and its folder go into the connection string separately. A DbError from
        // opening or from the schema query is reported as Damaged, never as a wrong password.
        c.open(QStringLiteral("Provider=QSQLITE;Initial Catalog=%1;Data Source=%2").arg(fi.fileName(), fi.absolutePath()));
        if (!c.schema().tableExists(QStringLiteral("_Poslovi")))
            return {Problem::Foreign,
                    QStringLiteral("Datoteka \"%1\" je baza podataka, ali ne baza ovog programa: u njoj nema tabela programa.").arg(shown)};
    } catch (const DbError &) {
        return {Problem::Damaged, QStringLiteral("Datoteka \"%1\" je oštećena: ne može da se čita kao baza podataka.").arg(shown)};
    }
    return {};
}

} // namespace EmbeddedFile
