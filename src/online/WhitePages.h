#pragma once
#include "WebClient.h"

#include <QList>
#include <QStringList>
#include <QUrl>

class TextMatchQuery;

// The local phone directory (_IEImenik): filled from the white-pages service,
// filtered as the user types, and a street shown on the city map site. Nothing
// here shows a window or sets a cursor.

struct DirectoryEntry {
    QString ime, prezime, telefon, ulica, broj, grad;
    bool operator==(const DirectoryEntry &) const = default;
};

// One result page: the link targets it names and the entries it lists.
struct WhitePage {
    QStringList links;
    QList<DirectoryEntry> entries;
};

struct DirectorySearch {
    QString ime, prezime, ulica, broj, telefon;
    QString areaCode; // "021"
};

// Registers sp_IEProveraDaliPostoji and sp_IEUbaciUBazu in the procedure catalogue.
void registerDirectoryProcedures();

// Accept and user-agent of every request to the white pages and the map site.
void prepareDirectoryClient(WebClient &web);

QByteArray WhitePagesRequestBody(const DirectorySearch &search);
WhitePage ParseWhitePage(const QStringList &lines);
// Posts the search form to the base address + "ResultPage.asp".
WhitePage SearchWhitePages(WebClient &web, const QString &base, const DirectorySearch &search);
// A further result page: the base address + a link target of the first page.
WhitePage FetchWhitePage(WebClient &web, const QString &base, const QString &target);

// Adds the entries that _IEImenik does not hold yet (same names, street, number,
// phone and area), each committed alone; returns how many were added. A text
// longer than its column stops it there with a message naming the field.
int StoreFoundEntries(const QList<DirectoryEntry> &entries, const QString &areaCode);

// The web search: the first page, then the pages its links name (from the second
// to the one before last), each stored as it arrives; returns how many entries
// were added. A failure is thrown with what was stored before it kept.
int RunWhitePagesSearch(WebClient &web, const QString &base, const DirectorySearch &search);

// What the grid shows: the entries of one area whose columns contain the typed
// texts, or every entry of every area.
struct DirectoryFilter {
    QString ime, prezime, ulica, broj, telefon;
    QString areaCode;
    bool showAll = false;
};
void ApplyDirectoryFilter(TextMatchQuery &dataset, const DirectoryFilter &filter);

// The city map.
struct MapLookup {
    enum Result { TownNotSupported, NotFound, Found };
    Result result = TownNotSupported;
    QUrl url; // Found: the page to open in the browser
};
QString MapTownCode(const QString &grad); // "mNs", "mBg", or empty
QUrl MapSearchUrl(const QString &site, const QString &townCode, const QString &street);
MapLookup FindStreetOnMap(WebClient &web, const QString &site, const QString &grad, const QString &street);
