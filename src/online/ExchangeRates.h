#pragma once
#include "InternetSettings.h"
#include "WebClient.h"
#include "data/Decimal.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <stdexcept>

// Today's rates from the central bank's exchange-rate list into _Valuta and
// _ValutaDatum. Nothing here shows a window or sets a cursor: the routines return
// what happened or throw, and the caller tells the user.

// The form body: datum, vrsta, eksport and clientIP, in this order.
QByteArray ExchangeRateRequestBody(const QDate &day, const QString &clientIP);
// The list's address on the given host ("https://host:port").
QUrl ExchangeRateUrl(const QString &host);

// Posts the form and returns the answer as lines.
QStringList DownloadExchangeRateList(WebClient &web, const InternetSettings &settings, const QDate &day);

// The texts of the page's bold paragraphs, one value a line, empty lines left out.
QStringList ParseExchangeRateList(const QStringList &lines);

// A page whose values are not a rate list the program can store: what and where.
class RateListError : public std::runtime_error {
public:
    explicit RateListError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

constexpr int ExchangeRateGroups = 12;

// One currency of the list: values 2, 3, 5 and 7 of its group of seven.
struct RateGroup {
    QString naziv;
    QString sifDev; // three Latin capitals
    Decimal unit;   // the number of currency units the rate is for, > 0, two places
    Decimal rate;   // > 0, three places
};

struct RateList {
    QList<RateGroup> groups; // at most twelve
    bool endsEarly = false;  // the values ran out before the twelfth group
};

// The first twelve complete groups, each code once, every rate and unit a positive
// number. Throws RateListError at the first value that breaks this, or when not one
// group is complete; a list that ends before the twelfth group is not an error.
RateList CheckExchangeRateList(const QStringList &values);

struct StoredRate {
    QString sifDev;
    QString naziv;        // as _Valuta holds it after the run
    Decimal rate;         // as written to NBS
    Decimal unit;         // as written to JedMere
    bool newCurrency = false;
    bool updated = false; // today's row was there and got the new rate
};

// Writes the groups in one transaction on a connection of its own: all of them or,
// on any failure (a DbError, or a RateListError for a new currency's name longer
// than its column), none.
QList<StoredRate> StoreExchangeRates(const RateList &list, const QString &connectionString, const QDate &day);

QString ExchangeRateConnectionWarning(); // the server could not be reached
QString ExchangeRateServerWarning();     // an answer of fewer than two lines

// The whole update as the currency screen and the command-line tool run it.
struct ExchangeRateUpdate {
    enum Outcome {
        Stored,         // every group of the list
        Incomplete,     // the list ended early: its complete groups are stored
        ServerNotRight, // an answer of fewer than two lines
        Unreachable,    // no answer, an error status, a cut answer, a redirect elsewhere
        NotUnderstood,  // the page is no list the program can store: nothing stored
        Refused,        // the database refused the rows: nothing stored
        Stopped         // the user stopped it before anything was stored
    };
    Outcome outcome = Unreachable;
    QList<StoredRate> stored; // the groups written
    QString reason;           // what failed, in detail
    // The headline naming what happened; empty when every group was stored.
    QString headline() const;
    // The headline with the reason below it, for the user.
    QString message() const;
};
// Opens its own connection, so it may run on a thread of its own; `stop`, when
// given, is looked at while the page is awaited and before the rows are written.
ExchangeRateUpdate UpdateExchangeRates(const QString &connectionString, const InternetSettings &settings,
                                       int timeoutMs = WebClient::DefaultTimeoutMs,
                                       const std::atomic<bool> *stop = nullptr);
