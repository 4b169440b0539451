#pragma once
#include "InternetSettings.h"
#include "WebClient.h"
#include "data/Decimal.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QUrl>

// Today's rates from the central bank's exchange-rate list into _Valuta and
// _ValutaDatum. Nothing here shows a window or sets a cursor: the routines return
// what happened or throw, and the caller tells the user.

// The form body: datum, vrsta, eksport and clientIP, in this order.
QByteArray ExchangeRateRequestBody(const QDate &day, const QString &clientIP);
// The list's address on the given host ("http://host:port").
QUrl ExchangeRateUrl(const QString &host);

// Posts the form and returns the answer as lines.
QStringList DownloadExchangeRateList(WebClient &web, const InternetSettings &settings, const QDate &day);

// The texts of the page's bold paragraphs, one value a line, empty lines left out.
QStringList ParseExchangeRateList(const QStringList &lines);

struct StoredRate {
    QString sifDev;
    QString naziv;        // as _Valuta holds it after the run
    Decimal rate;         // as written to NBS
    bool newCurrency = false;
    bool updated = false; // today's row was there and got the new rate
};

// Writes the first twelve groups of seven values on a connection of its own, each
// statement committed alone. Throws on the first group that cannot be written
// (too few values, a code longer than three letters, a rate that is no number, a
// database error); `stored` holds the groups written before it.
void StoreExchangeRates(const QStringList &values, const QString &connectionString, const QDate &day,
                        QList<StoredRate> *stored = nullptr);

constexpr int ExchangeRateGroups = 12;
QString ExchangeRateConnectionWarning(); // any failure
QString ExchangeRateServerWarning();     // an answer of fewer than two lines

// The whole update as the currency screen and the command-line tool run it.
struct ExchangeRateUpdate {
    enum Outcome { Stored, ServerNotRight, Failed };
    Outcome outcome = Failed;
    QList<StoredRate> stored; // the groups written, also when it failed part-way
    QString reason;           // what failed, for a log
    // The warning for the user; empty when every group was stored.
    QString message() const;
};
ExchangeRateUpdate UpdateExchangeRates(const QString &connectionString, const InternetSettings &settings,
                                       int timeoutMs = WebClient::DefaultTimeoutMs);
