/*
 * Fetches one day's exchange-rate page with a form POST and cuts the bold paragraphs out of its
 * HTML into a flat list of values. It checks those values in groups of seven, then writes each
 * currency and its rate for the day in one transaction. UpdateExchangeRates runs this chain in
 * order and maps each failure to an outcome. Web errors become Stopped or Unreachable, a reply
 * under two lines becomes ServerNotRight, RateListError becomes NotUnderstood, and DbError becomes
 * Refused. headline and message turn the outcome into text for the user.
 */
#include "ExchangeRates.h"

#include "TextCut.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/RowStore.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// A value as a log can show it: characters that print nothing spelt out.
QString shown(const QString &value)
{
    QString out;
    for (const QChar c : value)
        out += c.isPrint() ? QString(c) : QStringLiteral("\\u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

// A plain positive number of at most `digits` whole digits: "117.8766" (the page's
// comma already a point). A sign, grouping or anything else is no number here.
std::optional<Decimal> positiveNumber(const QString &text, int digits, int scale)
{
    // Digits, then an optional point with one to six fraction digits: "117.8766" and "1" match,
    // while "1,5", "-3", ".5", "1." and "1 000" do not.
    static const QRegularExpression plain(QStringLiteral("^(\\d+)(\\.\\d{1,6})?$"));
    const QRegularExpressionMatch m = plain.match(text.trimmed());
    // Only the whole part is counted: with digits = 15, a 16-digit whole part is refused even
    // though the same value would fit NUMERIC(18,2).
    if (!m.hasMatch() || m.captured(1).size() > digits)
        return std::nullopt;
    const std::optional<Decimal> d = Decimal::parse(text.trimmed());
    if (!d)
        return std::nullopt;
    // Positivity is judged after rescaling to the column's scale, so it is the stored value that
    // must be above zero.
    const Decimal r = d->rescaled(scale);
    if (r <= Decimal(0, scale))
        return std::nullopt;
    return r;
}

} // namespace

RateListError::RateListError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

QByteArray ExchangeRateRequestBody(const QDate &day, const QString &clientIP)
{
    // Only the date, as dd.MM.yyyy, and the client IP are form-encoded; vrsta, eksport and the
    // separators are fixed literals.
    return "datum=" + Web::formValue(day.toString(QStringLiteral("dd.MM.yyyy"))) + "&" + "vrsta=1&" + "eksport=html&"
           + "clientIP=" + Web::formValue(clientIP);
}

QUrl ExchangeRateUrl(const QString &host)
{
    // The query goes as written, its second question mark included.
    const QUrl url(host + QStringLiteral("/data/page.php?nbs_dir=/KursneListe/&nbs_page=kursnaLista.jsp?lang=sr"));
    // A host with no scheme, such as "example.org", parses as a relative URL with no host and is
    // refused. The WebError thrown here reaches UpdateExchangeRates as Unreachable.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw WebError(WebError::Other, QStringLiteral("Adresa kursne liste \"%1\" nije ispravna").arg(host));
    return url;
}

QStringList DownloadExchangeRateList(WebClient &web, const InternetSettings &settings, const QDate &day)
{
    const WebReply r = web.post(ExchangeRateUrl(settings.exchangeRateHost), "application/x-www-form-urlencoded",
                                ExchangeRateRequestBody(day, settings.clientIP));
    return Web::splitLines(r.text);
}

QStringList ParseExchangeRateList(const QStringList &lines)
{
    // The lines are rejoined with CRLF and get a trailing CRLF unless there are none, so the last
    // line ends like the others.
    const QString whole = lines.join(QStringLiteral("\r\n")) + (lines.isEmpty() ? QString() : QStringLiteral("\r\n"));
    QStringView text(whole);
    QStringList pieces;
    // The loop ends only when ExtractBetween has used up all of text; every piece is kept here,
    // and empty lines are dropped below.
    while (!text.isEmpty())
        pieces << ExtractBetween(text, u"<p class=\"bold\">", u"</p>").piece;
    QString joined = pieces.join(QStringLiteral("\r\n"));
    joined.replace(QStringLiteral("</i>"), QString());
    joined.replace(QStringLiteral("<i>"), QString());
    joined.replace(QStringLiteral("<br>"), QString());
    // Every comma in the text becomes a point, currency names included, so a name with a comma is
    // stored with a point.
    joined.replace(QLatin1Char(','), QLatin1Char('.'));
    QStringList values;
    // Each line left non-empty is one value, so the groups of seven below hold only while every
    // field sits on its own line.
    for (const QString &l : Web::splitLines(joined))
        if (!l.isEmpty())
            values << l;
    return values;
}

RateList CheckExchangeRateList(const QStringList &values)
{
    RateList list;
    // Leftover values are ignored: for example, 150 values give 21 whole groups and 3 unused
    // values. Values past ExchangeRateGroups groups are also ignored, and fewer than 7 values
    // throw.
    const qsizetype complete = std::min<qsizetype>(ExchangeRateGroups, values.size() / 7);
    if (complete == 0)
        throw RateListError(QStringLiteral("Na stranici nema nijedne cele valute (%1 vrednosti, a valuta ima 7)").arg(values.size()));
    list.endsEarly = complete < ExchangeRateGroups;
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
    QSet<QString> seen;
    for (qsizetype g = 0; g < complete; ++g) {
        // Within a group, offsets 1, 2, 4 and 6 are the name, code, unit and rate; offsets 0, 3
        // and 5 are not read.
        const qsizetype i = g * 7;
        RateGroup r;
        r.naziv = values[i + 1];
        r.sifDev = values[i + 2];
        // Values are used as cut: a code with a space or an invisible character is no code.
        if (!code.match(r.sifDev).hasMatch())
            throw RateListError(QStringLiteral("Šifra valute \"%1\" (%2. valuta) nije od tri velika latinična slova")
                                    .arg(shown(r.sifDev))
                                    .arg(g + 1));
        // A repeated code fails the whole list, since StoreExchangeRates would otherwise write the
        // same currency and day twice.
        if (seen.contains(r.sifDev))
            throw RateListError(QStringLiteral("Valuta %1 je na listi dva puta (%2. valuta)").arg(r.sifDev).arg(g + 1));
        seen.insert(r.sifDev);
        // NUMERIC(18,2) and NUMERIC(18,3): 16 and 15 whole digits.
        const std::optional<Decimal> unit = positiveNumber(values[i + 4], 16, 2);
        if (!unit)
            throw RateListError(QStringLiteral("Jedinica \"%1\" valute %2 nije pozitivan broj").arg(shown(values[i + 4]), r.sifDev));
        const std::optional<Decimal> rate = positiveNumber(values[i + 6], 15, 3);
        if (!rate)
            throw RateListError(QStringLiteral("Kurs \"%1\" valute %2 nije pozitivan broj").arg(shown(values[i + 6]), r.sifDev));
        r.unit = *unit;
        r.rate = *rate;
        list.groups << r;
    }
    return list;
}

QList<StoredRate> StoreExchangeRates(const RateList &list, const QString &connectionString, const QDate &day)
{
    Connection c;
    // The rates are written through their own Connection on the given string, not through the
    // shared one.
    c.open(connectionString);
    QList<StoredRate> stored;
    // Every insert and update for the list runs inside this one transaction, and commit is reached
    // only when no group has thrown.
    Transaction tx(c);
    for (const RateGroup &g : list.groups) {
        StoredRate s;
        s.sifDev = g.sifDev;
        s.rate = g.rate;
        s.unit = g.unit;
        // The same key binds both SELECTs; VaziOd goes in as a QDate and is cast to DATE in the
        // SQL.
        const QVariantMap key{{QStringLiteral("SifDev"), g.sifDev}, {QStringLiteral("VaziOd"), day}};
        RowStore currency;
        c.exec(QStringLiteral("SELECT SifDev, Naziv FROM _Valuta WHERE SifDev = :SifDev"), key, &currency);
        if (currency.rowCount() == 0) {
            // The 30-character limit is checked only for a new currency; a known currency keeps
            // the name from _Valuta, and the page's name is not used.
            if (g.naziv.size() > 30)
                throw RateListError(QStringLiteral("Naziv valute \"%1\" je duži od 30 znakova").arg(shown(g.naziv)));
            c.exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES (:SifDev, :Naziv)"),
                   {{QStringLiteral("SifDev"), g.sifDev}, {QStringLiteral("Naziv"), g.naziv}});
            s.naziv = g.naziv;
            s.newCurrency = true;
        } else {
            s.naziv = currency.text(0, 1);
        }
        RowStore today;
        c.exec(QStringLiteral("SELECT SifDev, VaziOd FROM _ValutaDatum WHERE SifDev = :SifDev AND VaziOd = CAST(:VaziOd AS DATE)"),
               key, &today);
        QVariantMap row = key;
        row.insert(QStringLiteral("NBS"), QVariant::fromValue(g.rate));
        row.insert(QStringLiteral("JedMere"), QVariant::fromValue(g.unit));
        // Insert when the currency has no row for the day, otherwise update it: a second run on
        // the same day marks every row updated.
        if (today.rowCount() == 0) {
            c.exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, NBS, JedMere) "
                                  "VALUES (:SifDev, CAST(:VaziOd AS DATE), CAST(:NBS AS NUMERIC(18,3)), CAST(:JedMere AS NUMERIC(18,2)))"),
                   row);
        } else {
            c.exec(QStringLiteral("UPDATE _ValutaDatum SET JedMere = CAST(:JedMere AS NUMERIC(18,2)), "
                                  "NBS = CAST(:NBS AS NUMERIC(18,3)) "
                                  "WHERE SifDev = :SifDev AND VaziOd = CAST(:VaziOd AS DATE)"),
                   row);
            s.updated = true;
        }
        stored << s;
    }
    tx.commit();
    return stored;
}

QString ExchangeRateConnectionWarning()
{
    return QStringLiteral("Ne mogu da se povezem na NBS-ov server.\nMolim vas proverite da li ste povezani na Internet");
}

QString ExchangeRateServerWarning()
{
    return QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.");
}

QString ExchangeRateUpdate::headline() const
{
    switch (outcome) {
    case Stored: return QString();
    case Incomplete:
        // The count is of stored currencies, so it matches the rows written.
        return QStringLiteral("Kursna lista NBS-a je kraća od očekivane: upisane su samo njene cele valute (%1).").arg(stored.size());
    case ServerNotRight: return ExchangeRateServerWarning();
    case Unreachable: return ExchangeRateConnectionWarning();
    case NotUnderstood: return QStringLiteral("Stranica NBS-a nije kursna lista koju program razume; nijedan kurs nije upisan.");
    case Refused: return QStringLiteral("Baza nije primila kursnu listu; nijedan kurs nije upisan.");
    case Stopped: return QString(); // the user knows: the status bar says so
    }
    return QString();
}

QString ExchangeRateUpdate::message() const
{
    const QString head = headline();
    // The reason goes on a second line, except for ServerNotRight, whose line-count reason stays
    // out, and whenever the head or the reason is empty.
    if (head.isEmpty() || reason.isEmpty() || outcome == ServerNotRight)
        return head;
    return head + QLatin1Char('\n') + reason;
}

ExchangeRateUpdate UpdateExchangeRates(const QString &connectionString, const InternetSettings &settings, int timeoutMs,
                                       const std::atomic<bool> *stop)
{
    ExchangeRateUpdate out;
    // One date for the form and the rows, also across midnight.
    const QDate day = QDate::currentDate();
    QStringList lines;
    try {
        WebClient web;
        web.setTimeout(timeoutMs);
        web.setStopFlag(stop);
        lines = DownloadExchangeRateList(web, settings, day);
    } catch (const WebError &e) {
        out.outcome = e.kind() == WebError::Cancelled ? ExchangeRateUpdate::Stopped : ExchangeRateUpdate::Unreachable;
        out.reason = e.message();
        return out;
    }
    // Zero or one line cannot be a rate page, so nothing is parsed.
    if (lines.size() < 2) {
        out.outcome = ExchangeRateUpdate::ServerNotRight;
        out.reason = QStringLiteral("Odgovor servera ima %1 red(ova)").arg(lines.size());
        return out;
    }
    RateList list;
    try {
        list = CheckExchangeRateList(ParseExchangeRateList(lines));
        // The stop flag is checked once more between checking and storing, so a stop seen here
        // writes nothing; once storing starts, no further stop is checked.
        if (stop && stop->load()) {
            out.outcome = ExchangeRateUpdate::Stopped;
            return out;
        }
        out.stored = StoreExchangeRates(list, connectionString, day);
    } catch (const RateListError &e) {
        out.outcome = ExchangeRateUpdate::NotUnderstood;
        out.reason = e.message();
        return out;
    } catch (const DbError &e) {
        out.outcome = ExchangeRateUpdate::Refused;
        out.reason = e.message();
        return out;
    }
    // The rows are already committed here, so Incomplete still means every whole currency on the
    // page was written.
    if (list.endsEarly) {
        out.outcome = ExchangeRateUpdate::Incomplete;
        out.reason = QStringLiteral("Na stranici je %1 cele valute od %2").arg(list.groups.size()).arg(ExchangeRateGroups);
        return out;
    }
    out.outcome = ExchangeRateUpdate::Stored;
    return out;
}
