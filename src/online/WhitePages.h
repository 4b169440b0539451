#pragma once
#include "WebClient.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

class Connection;
class TextMatchQuery;

// The local phone directory (_IEImenik): filled from the white-pages service,
// filtered as the user types, and a street shown on the city map site. Nothing
// here shows a window or sets a cursor.

struct DirectoryEntry {
    QString ime, prezime, telefon, ulica, broj, grad;
    bool operator==(const DirectoryEntry &) const = default;
};

// One result page: the link targets it names and the entries it lists. A page
// that did not parse whole (a row, cell or bold name left open, a record's cells
// out of step, the table cut off) lists no entries and says why in `problem`.
struct WhitePage {
    QStringList links;
    QList<DirectoryEntry> entries;
    QString problem; // empty when the page parsed whole
    bool whole() const { return problem.isEmpty(); }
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

// How a caller follows and stops a search. `stopRequested` is asked between
// pages and between entries; the screen lets its stop button be pressed there.
struct SearchControl {
    std::function<bool()> stopRequested;
    std::function<void(int pagesRead, int pagesToRead)> progress;
    int maxFurtherPages = 50; // pages after the first that one search reads at most
    // Where found entries are written: a search on a thread of its own passes
    // the connection it opened there; the shared connection when null.
    Connection *store = nullptr;
};

// Adds the entries that _IEImenik does not hold yet (same names, street, number,
// phone and area), all in one transaction: a database error keeps none of them.
// A text longer than its column refuses them all with a message naming the field
// before anything is written. Returns how many were added; a stop keeps those.
int StoreFoundEntries(const QList<DirectoryEntry> &entries, const QString &areaCode, const SearchControl &control = {});

// What one web search did.
struct WhitePagesRun {
    int added = 0;
    int pagesRead = 0;        // the first page included
    int pagesLeftOut = 0;     // further pages past the bound, never asked for
    QStringList pagesRefused; // why a page's entries were not stored, one a page
    bool stopped = false;     // the user stopped it
    // What the user is told afterwards; empty when there is nothing to say.
    QString summary() const;
};

// The web search: the first page, then the pages its links name (from the second
// to the one before last, at most control.maxFurtherPages of them), each stored as
// it arrives when it parsed whole. A first page that did not parse whole stores
// nothing and its links are not followed. A failure is thrown with what was
// stored before it kept; a stop returns at once with what was stored.
WhitePagesRun RunWhitePagesSearch(WebClient &web, const QString &base, const DirectorySearch &search,
                                  const SearchControl &control = {});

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
