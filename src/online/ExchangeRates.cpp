#include "ExchangeRates.h"

#include "TextCut.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/RowStore.h"

#include <QRegularExpression>

QByteArray ExchangeRateRequestBody(const QDate &day, const QString &clientIP)
{
    return "datum=" + Web::formValue(day.toString(QStringLiteral("dd.MM.yyyy"))) + "&" + "vrsta=1&" + "eksport=html&"
           + "clientIP=" + Web::formValue(clientIP);
}

QUrl ExchangeRateUrl(const QString &host)
{
    // The query goes as written, its second question mark included.
    const QUrl url(host + QStringLiteral("/data/page.php?nbs_dir=/KursneListe/&nbs_page=kursnaLista.jsp?lang=sr"));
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
    const QString whole = lines.join(QStringLiteral("\r\n")) + (lines.isEmpty() ? QString() : QStringLiteral("\r\n"));
    QStringView text(whole);
    QStringList pieces;
    while (!text.isEmpty())
        pieces << ExtractBetween(text, u"<p class=\"bold\">", u"</p>").piece;
    QString joined = pieces.join(QStringLiteral("\r\n"));
    joined.replace(QStringLiteral("</i>"), QString());
    joined.replace(QStringLiteral("<i>"), QString());
    joined.replace(QStringLiteral("<br>"), QString());
    joined.replace(QLatin1Char(','), QLatin1Char('.'));
    QStringList values;
    for (const QString &l : Web::splitLines(joined))
        if (!l.isEmpty())
            values << l;
    return values;
}

void StoreExchangeRates(const QStringList &values, const QString &connectionString, const QDate &day,
                        QList<StoredRate> *stored)
{
    Connection c;
    c.open(connectionString);
    for (int group = 0; group < ExchangeRateGroups; ++group) {
        const int i = group * 7;
        // A group is written whole or not at all.
        if (i + 7 > values.size())
            throw DbError(DbError::Other, QStringLiteral("Kursna lista ima %1 vrednosti; grupa %2 nije potpuna")
                                              .arg(values.size())
                                              .arg(group + 1));
        const QString naziv = values[i + 1];
        const QString sifDev = values[i + 2];
        const QString rateText = values[i + 6];
        if (sifDev.size() > 3)
            throw DbError(DbError::ConstraintFailed, QStringLiteral("Šifra valute \"%1\" je duža od 3 znaka").arg(sifDev));
        // A plain number with at most one decimal point: "1.117.87" (a grouped
        // "1.117,87") is no rate, whatever a lenient reading would make of it.
        static const QRegularExpression plain(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
        const QString trimmed = rateText.trimmed();
        const auto parsed = plain.match(trimmed).hasMatch() ? Decimal::parse(trimmed) : std::nullopt;
        if (!parsed)
            throw DbError(DbError::Other, QStringLiteral("Kurs \"%1\" valute %2 nije broj").arg(rateText, sifDev));
        StoredRate s;
        s.sifDev = sifDev;
        s.rate = parsed->rescaled(3);

        const QVariantMap key{{QStringLiteral("SifDev"), sifDev}, {QStringLiteral("VaziOd"), day}};
        RowStore currency;
        c.exec(QStringLiteral("SELECT SifDev, Naziv FROM _Valuta WHERE SifDev = :SifDev"), key, &currency);
        if (currency.rowCount() == 0) {
            if (naziv.size() > 30)
                throw DbError(DbError::ConstraintFailed,
                              QStringLiteral("Naziv valute \"%1\" je duži od 30 znakova").arg(naziv));
            c.exec(QStringLiteral("INSERT INTO _Valuta (SifDev, Naziv) VALUES (:SifDev, :Naziv)"),
                   {{QStringLiteral("SifDev"), sifDev}, {QStringLiteral("Naziv"), naziv}});
            s.naziv = naziv;
            s.newCurrency = true;
        } else {
            s.naziv = currency.text(0, 1);
        }
        RowStore today;
        c.exec(QStringLiteral("SELECT SifDev, VaziOd FROM _ValutaDatum WHERE SifDev = :SifDev AND VaziOd = CAST(:VaziOd AS DATE)"),
               key, &today);
        QVariantMap row = key;
        row.insert(QStringLiteral("NBS"), QVariant::fromValue(s.rate));
        if (today.rowCount() == 0) {
            c.exec(QStringLiteral("INSERT INTO _ValutaDatum (SifDev, VaziOd, NBS, JedMere) "
                                  "VALUES (:SifDev, CAST(:VaziOd AS DATE), CAST(:NBS AS NUMERIC(18,3)), 1)"),
                   row);
        } else {
            c.exec(QStringLiteral("UPDATE _ValutaDatum SET VaziOd = CAST(:VaziOd AS DATE), SifDev = :SifDev, JedMere = 1, "
                                  "NBS = CAST(:NBS AS NUMERIC(18,3)) "
                                  "WHERE SifDev = :SifDev AND VaziOd = CAST(:VaziOd AS DATE)"),
                   row);
            s.updated = true;
        }
        if (stored)
            stored->append(s);
    }
}

QString ExchangeRateConnectionWarning()
{
    return QStringLiteral("Ne mogu da se povezem na NBS-ov server.\nMolim vas proverite da li ste povezani na Internet");
}

QString ExchangeRateServerWarning()
{
    return QStringLiteral("Nije u redu NBS-ov server, molim vas pokusajte ponovo kasnije.");
}

QString ExchangeRateUpdate::message() const
{
    switch (outcome) {
    case Stored: return QString();
    case ServerNotRight: return ExchangeRateServerWarning();
    case Failed: break;
    }
    return ExchangeRateConnectionWarning();
}

ExchangeRateUpdate UpdateExchangeRates(const QString &connectionString, const InternetSettings &settings, int timeoutMs)
{
    ExchangeRateUpdate out;
    try {
        WebClient web;
        web.setTimeout(timeoutMs);
        // One date for the form and the rows, also across midnight.
        const QDate day = QDate::currentDate();
        const QStringList lines = DownloadExchangeRateList(web, settings, day);
        if (lines.size() < 2) {
            out.outcome = ExchangeRateUpdate::ServerNotRight;
            out.reason = QStringLiteral("Odgovor servera ima %1 red(ova)").arg(lines.size());
            return out;
        }
        StoreExchangeRates(ParseExchangeRateList(lines), connectionString, day, &out.stored);
        out.outcome = ExchangeRateUpdate::Stored;
    } catch (const WebError &e) {
        out.reason = e.message();
    } catch (const DbError &e) {
        out.reason = e.message();
    } catch (const std::exception &e) {
        out.reason = QString::fromUtf8(e.what());
    }
    return out;
}
