#include "WhitePages.h"

#include "TextCut.h"
#include "data/Connection.h"
#include "data/DataModules.h"
#include "data/DbError.h"
#include "data/Global.h"
#include "data/Procedures.h"
#include "data/Routines.h"
#include "data/TextMatchQuery.h"

#include <memory>
#include <optional>

namespace {

// A list's text as the cutting sees it: every line followed by CR LF.
QString textOf(const QStringList &lines)
{
    QString out;
    for (const QString &l : lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

// The characters after the last '>' (the whole cell when it has none).
QString visibleText(const QString &cell)
{
    return cell.mid(cell.lastIndexOf(QLatin1Char('>')) + 1);
}

DirectoryEntry entryOf(const QString &name, const QString &phone, const QString &address)
{
    DirectoryEntry e;
    const qsizetype firstComma = name.indexOf(QLatin1Char(','));
    const qsizetype lastComma = name.lastIndexOf(QLatin1Char(','));
    // The character after the comma is taken for its space, whatever it is.
    e.ime = lastComma < 0 ? name : name.mid(lastComma + 2);
    e.prezime = firstComma < 0 ? name.left(name.size() - 1) : name.left(firstComma);
    e.telefon = phone;
    const qsizetype comma = address.lastIndexOf(QLatin1Char(','));
    if (comma < 0) {
        e.grad = address.mid(1);
        return e;
    }
    e.grad = address.mid(comma + 2);
    const QString before = address.left(comma);
    const qsizetype space = before.lastIndexOf(QLatin1Char(' '));
    e.broj = before.mid(space + 1);
    e.ulica = space < 0 ? QString() : before.left(space);
    return e;
}

const int ColumnSize = 50;

void checkLength(const QString &value, const char *field)
{
    if (value.size() > ColumnSize)
        throw DbError(DbError::ConstraintFailed, QStringLiteral("Polje %1 može imati najviše %2 znakova: \"%3\"")
                                                     .arg(QString::fromLatin1(field))
                                                     .arg(ColumnSize)
                                                     .arg(value));
}

} // namespace

void registerDirectoryProcedures()
{
    // An empty text matches an empty text: the program never writes NULL here.
    auto withTexts = [](Procedure p, std::initializer_list<const char *> names) {
        for (const char *n : names)
            p.param(QString::fromLatin1(n), FieldType::Text, ColumnSize);
        return p;
    };
    ProcedureCatalog::add(withTexts(Procedure::query(QStringLiteral("sp_IEProveraDaliPostoji"),
                                                     QStringLiteral("SELECT Sifra, Ime, Prezime, Telefon, Ulica, Broj, MG, Grad FROM _IEImenik "
                                                                    "WHERE Prezime = CAST(:Prezime AS VARCHAR) AND Ime = CAST(:Ime AS VARCHAR) "
                                                                    "AND Ulica = CAST(:Ulica AS VARCHAR) AND Broj = CAST(:Broj AS VARCHAR) "
                                                                    "AND Telefon = CAST(:Telefon AS VARCHAR) AND MG = CAST(:MG AS VARCHAR)")),
                                    {"Ime", "Prezime", "Ulica", "Broj", "Telefon", "MG"}));
    ProcedureCatalog::add(withTexts(Procedure::query(QStringLiteral("sp_IEUbaciUBazu"),
                                                     QStringLiteral("INSERT INTO _IEImenik (Sifra, Ime, Prezime, Ulica, Broj, Grad, Telefon, MG) "
                                                                    "VALUES (CAST(:Sifra AS INTEGER), CAST(:Ime AS VARCHAR), CAST(:Prezime AS VARCHAR), "
                                                                    "CAST(:Ulica AS VARCHAR), CAST(:Broj AS VARCHAR), CAST(:Grad AS VARCHAR), "
                                                                    "CAST(:Telefon AS VARCHAR), CAST(:MG AS VARCHAR))"))
                                        .param(QStringLiteral("Sifra"), FieldType::Integer),
                                    {"Ime", "Prezime", "Ulica", "Broj", "Grad", "Telefon", "MG"}));
}

void prepareDirectoryClient(WebClient &web)
{
    web.setDefaultHeader("Accept", "text/html, */*");
    web.setDefaultHeader("User-Agent", "Mozilla/4.0 (compatible; Vendrolis " VENDROLIS_VERSION ")");
}

QByteArray WhitePagesRequestBody(const DirectorySearch &s)
{
    using Web::formValue;
    return "Telefon=" + formValue(s.telefon) + "&" + "Ulica=" + formValue(s.ulica) + "&" + "MG=" + formValue(s.areaCode)
           + "&" + "Ime=" + formValue(s.ime) + "&" + "Broj=" + formValue(s.broj) + "&" + "Mesto=" + "&" + "Prezime="
           + formValue(s.prezime) + "&" + "submit.x=34&" + "submit.y=12&";
}

WhitePage ParseWhitePage(const QStringList &lines)
{
    WhitePage page;
    // The table lines; replaced below by the text after the last link when there are links.
    QStringList tableLines;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("<TABLE")))
            tableLines << l;
    const QString tables = textOf(tableLines);
    QStringView rest(tables);

    const QString whole = textOf(lines);
    QStringView text(whole);
    QStringList linkTexts;
    for (;;) {
        const Extracted r = ExtractBetween(text, u"<A", u"</a> ");
        linkTexts << r.piece;
        if (!text.isEmpty())
            rest = text;
        if (!r.found)
            break;
    }
    page.links = ExtractAll(textOf(linkTexts), u"\"", u"\"");

    // What the cutting would take from a broken page is not stored: the first
    // sign of one is remembered and the entries dropped at the end.
    auto broken = [&page](const QString &why) {
        if (page.problem.isEmpty())
            page.problem = why;
    };
    bool open = false;
    const QStringList rows = ExtractAll(rest, u"<TR>", u"</TR>", &open);
    if (open)
        broken(QStringLiteral("red tabele bez kraja"));
    // A table cut off after its last whole row.
    if (rows.size() > 2
        && rest.lastIndexOf(u"</TABLE", -1, Qt::CaseInsensitive) < rest.lastIndexOf(u"</TR>", -1, Qt::CaseInsensitive))
        broken(QStringLiteral("tabela bez kraja"));
    const QStringList cells = ExtractAll(textOf(rows).toUpper(), u"<TD", u"</TD>", &open);
    if (open)
        broken(QStringLiteral("polje tabele bez kraja"));

    QStringList texts; // name, phone, address of each record, one after another
    const qsizetype n = cells.size();
    if (n > 2) {
        qsizetype k = 0;
        while (k < n - 1) {
            if (!cells[k].contains(QLatin1String("<B>"))) {
                // The record's name is in the next cell that has one (the last cell at most).
                ++k;
                while (k < n - 1 && !cells[k].contains(QLatin1String("<B>")))
                    ++k;
                // The cells after the last record (the cutting's empty ones) name no one.
                if (!cells[k].contains(QLatin1String("<B>")))
                    break;
            }
            QString cell = cells[k];
            const Extracted name = ExtractBetween(cell, u"<B>", u"</B>");
            if (!name.found)
                broken(QStringLiteral("ime bez kraja"));
            texts << name.piece;
            ++k;
            // The phone and the address are plain cells; a name there means the
            // record's cells are out of step.
            int plain = 0;
            for (; plain < 2 && k < n - 1; ++plain) {
                // A real cell keeps at least the ">" of its tag: an empty one is a
                // cut past the last cell.
                if (cells[k].isEmpty() || cells[k].contains(QLatin1String("<B>")))
                    broken(QStringLiteral("zapis bez telefona ili adrese"));
                texts << visibleText(cells[k]);
                if (plain == 0)
                    ++k;
            }
            if (plain < 2)
                broken(QStringLiteral("zapis bez telefona ili adrese"));
            k += 2;
        }
    }
    for (qsizetype i = 0; i + 2 < texts.size(); i += 3) {
        const QString &phone = texts[i + 1], &address = texts[i + 2];
        if (phone.contains(QLatin1String("STRANA")) || address.contains(QLatin1String("STRANA")))
            continue; // the service's paging row
        page.entries << entryOf(texts[i], phone, address);
    }
    if (!page.whole())
        page.entries.clear();
    return page;
}

WhitePage SearchWhitePages(WebClient &web, const QString &base, const DirectorySearch &search)
{
    const WebReply r = web.post(QUrl(base + QStringLiteral("ResultPage.asp")), "application/x-www-form-urlencoded",
                                WhitePagesRequestBody(search));
    return ParseWhitePage(Web::splitLines(r.text));
}

WhitePage FetchWhitePage(WebClient &web, const QString &base, const QString &target)
{
    // Joined as text, never resolved: a target cannot lead to another host.
    const WebReply r = web.get(QUrl(base + target));
    return ParseWhitePage(Web::splitLines(r.text));
}

int StoreFoundEntries(const QList<DirectoryEntry> &entries, const QString &areaCode, const SearchControl &control)
{
    // Also where no screen library ran its registration (the routines' own users);
    // not again where it ran, as this may run on a thread of its own.
    if (!ProcedureCatalog::find(QStringLiteral("sp_IEUbaciUBazu")))
        registerDirectoryProcedures();
    for (const DirectoryEntry &e : entries) {
        checkLength(e.ime, "Ime");
        checkLength(e.prezime, "Prezime");
        checkLength(e.ulica, "Ulica");
        checkLength(e.broj, "Broj");
        checkLength(e.grad, "Grad");
        checkLength(e.telefon, "Telefon");
    }
    checkLength(areaCode, "MG");
    if (entries.isEmpty())
        return 0;
    Connection *c = control.store ? control.store : SharedConnection;
    if (!c)
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Veza sa bazom nije otvorena"));
    // The common module's procedures work on the shared connection only.
    StoredProc *check = dmPodaci && c == SharedConnection ? dmPodaci->spIEProveraDaliPostoji : nullptr;
    StoredProc *insert = dmPodaci && c == SharedConnection ? dmPodaci->spIEUbaciUBazu : nullptr;
    int added = 0;
    // One page, one transaction: a page is stored whole, and quickly.
    Transaction tx(*c);
    for (const DirectoryEntry &e : entries) {
        if (control.stopRequested && control.stopRequested())
            break; // what this page stored so far is kept
        const bool present = withProcedure(check, QStringLiteral("sp_IEProveraDaliPostoji"), c, [&](StoredProc &p) {
            p.setParameter(QStringLiteral("@Ime"), e.ime.toUpper());
            p.setParameter(QStringLiteral("@Prezime"), e.prezime.toUpper());
            p.setParameter(QStringLiteral("@Ulica"), e.ulica.toUpper());
            p.setParameter(QStringLiteral("@Broj"), e.broj.toUpper());
            p.setParameter(QStringLiteral("@Telefon"), e.telefon.toUpper());
            p.setParameter(QStringLiteral("@MG"), areaCode.toUpper());
            p.open();
            return !p.isEmpty();
        });
        if (present)
            continue;
        const int key = NextKey(*c, QStringLiteral("_IEImenik"), QStringLiteral("Sifra"));
        withProcedure(insert, QStringLiteral("sp_IEUbaciUBazu"), c, [&](StoredProc &p) {
            p.setParameter(QStringLiteral("@Sifra"), key);
            p.setParameter(QStringLiteral("@Ime"), e.ime);
            p.setParameter(QStringLiteral("@Prezime"), e.prezime);
            p.setParameter(QStringLiteral("@Ulica"), e.ulica);
            p.setParameter(QStringLiteral("@Broj"), e.broj);
            p.setParameter(QStringLiteral("@Grad"), e.grad);
            p.setParameter(QStringLiteral("@Telefon"), e.telefon);
            p.setParameter(QStringLiteral("@MG"), areaCode);
            p.execProc();
        });
        ++added;
    }
    tx.commit();
    return added;
}

QString WhitePagesRun::summary() const
{
    QStringList out;
    if (!pagesRefused.isEmpty())
        out << QStringLiteral("Sa %1 od %2 pročitanih strana ništa nije upisano, jer nisu razumljive (%3).")
                   .arg(pagesRefused.size())
                   .arg(pagesRead)
                   .arg(pagesRefused.join(QStringLiteral("; ")));
    if (pagesLeftOut > 0)
        out << QStringLiteral("Rezultat ima još %1 strana koje nisu pročitane; suzite pretragu.").arg(pagesLeftOut);
    return out.join(QLatin1Char('\n'));
}

WhitePagesRun RunWhitePagesSearch(WebClient &web, const QString &base, const DirectorySearch &search,
                                  const SearchControl &control)
{
    WhitePagesRun run;
    auto stop = [&] {
        if (control.stopRequested && control.stopRequested())
            run.stopped = true;
        return run.stopped;
    };
    // A stop while a request waits aborts it: that is no failure.
    auto fetch = [&](auto request) -> std::optional<WhitePage> {
        try {
            WhitePage page = request();
            ++run.pagesRead;
            return page;
        } catch (const WebError &e) {
            if (e.kind() == WebError::Cancelled || stop()) {
                run.stopped = true;
                return std::nullopt;
            }
            throw;
        }
    };
    std::optional<WhitePage> first = fetch([&] { return SearchWhitePages(web, base, search); });
    if (!first)
        return run;
    if (!first->whole()) {
        run.pagesRefused << QStringLiteral("strana 1: ") + first->problem;
        return run;
    }
    // Only the first page's links are followed; the first of them is that page itself
    // and the list ends with the empty pieces of the cutting.
    const QStringList &links = first->links;
    const qsizetype further = links.size() > 3 ? links.size() - 2 : 0;
    const qsizetype reading = std::min<qsizetype>(further, std::max(0, control.maxFurtherPages));
    run.pagesLeftOut = int(further - reading);
    if (control.progress)
        control.progress(1, int(1 + reading));
    run.added += StoreFoundEntries(first->entries, search.areaCode, control);
    for (qsizetype i = 1; i <= reading; ++i) {
        if (stop())
            return run;
        const std::optional<WhitePage> page = fetch([&] { return FetchWhitePage(web, base, links[i]); });
        if (!page)
            return run;
        if (page->whole())
            run.added += StoreFoundEntries(page->entries, search.areaCode, control);
        else
            run.pagesRefused << QStringLiteral("strana %1: %2").arg(i + 1).arg(page->problem);
        if (control.progress)
            control.progress(int(1 + i), int(1 + reading));
    }
    stop();
    return run;
}

void ApplyDirectoryFilter(TextMatchQuery &ds, const DirectoryFilter &f)
{
    ds.close();
    ds.clearParameters();
    if (f.showAll) {
        ds.setCommandText(QStringLiteral("select * from _IEImenik"));
        ds.setMatches({});
    } else {
        ds.setCommandText(QStringLiteral("select * from _IEImenik where MG = CAST(:MG AS VARCHAR)"));
        ds.setParameter(QStringLiteral("MG"), f.areaCode);
        ds.setMatches({{QStringLiteral("Ime"), f.ime},
                       {QStringLiteral("Prezime"), f.prezime},
                       {QStringLiteral("Ulica"), f.ulica},
                       {QStringLiteral("Broj"), f.broj},
                       {QStringLiteral("Telefon"), f.telefon}});
    }
    ds.open();
}

QString MapTownCode(const QString &grad)
{
    if (grad == QLatin1String("NOVI SAD"))
        return QStringLiteral("mNs");
    if (grad == QLatin1String("BEOGRAD"))
        return QStringLiteral("mBg");
    return QString();
}

QUrl MapSearchUrl(const QString &site, const QString &townCode, const QString &street)
{
    return QUrl::fromEncoded(QUrl(site + QStringLiteral("/s/ppsrc_old.asp")).toEncoded() + "?Grad=" + Web::queryValue(townCode)
                             + "&Tekst=" + Web::queryValue(street) + "&I1.x=18&I1.y=10");
}

MapLookup FindStreetOnMap(WebClient &web, const QString &site, const QString &grad, const QString &street)
{
    MapLookup out;
    const QString code = MapTownCode(grad);
    if (code.isEmpty())
        return out;
    const QUrl search = MapSearchUrl(site, code, street);
    const WebReply r = web.get(search);
    if (r.text.contains(QLatin1String("Nije pronadjena ni jedna adresa odnosno objekat"))) {
        out.result = MapLookup::NotFound;
        return out;
    }
    QString text = r.text;
    const QString cut = ExtractBetween(text, u"onload=\"mapa('", u"')\" background").piece;
    out.result = MapLookup::Found;
    out.url = search;
    if (!cut.isEmpty()) {
        // The site's own "/s/" and the cut text, joined and never resolved as a link.
        const QUrl map(site + QStringLiteral("/s/") + cut);
        if (map.isValid() && map.host() == search.host() && map.port() == search.port())
            out.url = map;
    }
    return out;
}
