/*
 * Runs several threads, each with its own connection and datasets, that save invoices, items and
 * payment changes into one database at once, then counts from the database what went wrong.
 * prepareDesktopRace must run first on a database holding only the schema and base rows: it
 * inserts the partner, article, lot, first invoice and payment row that every round refers to by
 * key 1. runDesktopRace starts one thread per desktop running runDesktop, each filling its own
 * Desktop record. It joins them all, merges the records and queries the tables to fill a
 * DesktopRaceResult.
 */
#include "DesktopRace.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Decimal.h"
#include "data/Invoices.h"
#include "data/Routines.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// The lot every desktop takes one piece at a time from, never running out.
constexpr int LotSize = 1000000;

// Tallies of one thread; each thread writes only its own element of the vector in runDesktopRace,
// so no lock is taken.
struct Desktop {
    QList<QPair<int, QString>> invoices; // number and mark of each invoice it was told it saved
    // Counts of items posted, payment changes saved, invoices refused because another desktop held
    // the mark, and payment posts refused because the row changed after it was read.
    int items = 0, changes = 0, markRefusals = 0, staleRefusals = 0;
    QList<Decimal> stockSeen; // the lot's stock each item of it was posted on
    QStringList errors;
};

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// Rounds end when `rounds` is reached or the shared clock passes `until` milliseconds. The clock
// is checked only at the start of a round, so the last round may finish late. Database errors
// inside a round go to out.errors and the next round starts; exceptions that escape, such as from
// opening the connection, reach the caller.
void runDesktop(const QString &cs, int d, int rounds, const QElapsedTimer &clock, qint64 until, Desktop &out)
{
    Connection c;
    c.open(cs);
    Dataset invoice, item, payment;
    invoice.setConnection(&c);
    // Broj = 0 matches none of the prepared rows, so invoice and item start as empty datasets used
    // only to append.
    invoice.setCommandText(text("select * from _Fakt WHERE Broj = 0"));
    item.setConnection(&c);
    item.setCommandText(text("select * from _FaktStav WHERE Broj = 0"));
    payment.setConnection(&c);
    // The one payment row inserted by prepareDesktopRace; every desktop edits this same row.
    payment.setCommandText(text("select * from _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1"));
    invoice.open();
    item.open();
    for (int round = 0; round < rounds && clock.elapsed() < until; ++round) {
        try {
            // An invoice; every fourth round all desktops race for one mark.
            const QString mark = round % 4 == 3 ? QStringLiteral("ISTI-%1").arg(round) : QStringLiteral("D%1-%2").arg(d).arg(round);
            invoice.append();
            invoice.fieldByName(text("Oznaka")).setValue(2);
            invoice.fieldByName(text("Partner")).setValue(1);
            invoice.fieldByName(text("TipPosla")).setValue(1);
            invoice.fieldByName(text("IntDok")).setValue(mark);
            int broj = 0;
            try {
                // The number is recorded as told-saved only after PostNumbered returns.
                broj = PostNumbered(invoice, text("_Fakt"), text("Broj"), SqlCondition::equals(text("Oznaka"), 2));
                out.invoices.append({broj, mark});
            } catch (const DbError &e) {
                invoice.cancel();
                // Only a duplicate key naming IntDok counts as the expected mark refusal, and it
                // skips this round's item and payment. Any other error goes to the outer handler.
                if (e.kind() != DbError::DuplicateKey || !e.names(text("IntDok")))
                    throw;
                ++out.markRefusals;
                continue;
            }
            // An item of it from the shared lot, the stock read where it is taken.
            {
                // The stock is read and the item posted inside one transaction, so the value kept
                // in stockSeen is the stock this item was posted on.
                Transaction t(c);
                const Decimal stock = Invoices::lotStockForPosting(c, 1, 1, 1).value<Decimal>();
                item.append();
                for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                         {"Oznaka", 2}, {"Broj", broj}, {"SifArt", 1}, {"Kolicina", 1}, {"Cena", 10},
                         {"KalkOznaka", 1}, {"KalkBroj", 1}, {"KalkRbr", 1}})
                    item.fieldByName(text(field)).setValue(value);
                PostNumbered(item, text("_FaktStav"), text("Rbr"),
                             SqlCondition::equals(text("Oznaka"), 2) && SqlCondition::equals(text("Broj"), broj));
                t.commit();
                // Recorded only after commit, so a failed post adds neither the stock reading nor
                // the item.
                out.stockSeen << stock;
                ++out.items;
            }
            // The shared payment one more, read again when another desktop changed it first.
            for (;;) {
                // Closing and reopening rereads the row, so each attempt adds to the latest stored
                // amount.
                payment.close();
                payment.open();
                payment.edit();
                payment.fieldByName(text("Iznos")).setValue(QVariant::fromValue(payment.fieldByName(text("Iznos")).asDecimal() + Decimal(100, 2)));
                QElapsedTimer took;
                took.start();
                try {
                    payment.post();
                    ++out.changes;
                    break;
                } catch (const DbError &e) {
                    // RowChanged means another desktop saved first: count it and loop to reread.
                    // Other errors are rethrown with the post's elapsed milliseconds put before
                    // the message, keeping kind and SQL.
                    if (e.kind() != DbError::RowChanged)
                        throw DbError(e.kind(), QStringLiteral("%1 ms: %2").arg(took.elapsed()).arg(e.message()), e.sql());
                    ++out.staleRefusals;
                }
            }
        } catch (const DbError &e) {
            out.errors << QStringLiteral("desktop %1, round %2: %3 [%4]").arg(d).arg(round).arg(e.message(), e.sql().left(60));
            // Cancels any dataset still inserting or editing so the next round does not start on a
            // half-edited record.
            for (Dataset *ds : {&invoice, &item, &payment})
                if (ds->isActive() && ds->isEditing())
                    ds->cancel();
        } catch (const std::exception &e) {
            out.errors << QStringLiteral("desktop %1, round %2: %3").arg(d).arg(round).arg(QString::fromUtf8(e.what()));
            for (Dataset *ds : {&invoice, &item, &payment})
                if (ds->isActive() && ds->isEditing())
                    ds->cancel();
        }
    }
}

} // namespace

QString DesktopRaceResult::report() const
{
    // Saves per second adds invoices, items and changes and divides by the run time; a zero time
    // prints 0 instead of dividing.
    QString r = QStringLiteral("%1 desktops, %2 s: %3 invoices, %4 items, %5 payment changes = %6 saves/s\n")
                    .arg(desktops)
                    .arg(seconds, 0, 'f', 1)
                    .arg(invoices)
                    .arg(items)
                    .arg(changes)
                    .arg(seconds > 0 ? (invoices + items + changes) / seconds : 0, 0, 'f', 1);
    r += QStringLiteral("told: %1 marks taken by another desktop, %2 payments changed meanwhile\n").arg(markRefusals).arg(staleRefusals);
    r += QStringLiteral("anomalies: duplicate numbers %1, duplicate marks %2, gaps %3, lost %4, overwritten %5, "
                        "stock taken twice %6, errors %7\n")
             .arg(duplicateNumbers)
             .arg(duplicateMarks)
             .arg(gaps)
             .arg(lost)
             .arg(overwritten)
             .arg(stockTakenTwice)
             .arg(errors.size());
    // Only the first ten errors are listed; the anomaly line counts them all.
    for (const QString &e : errors.mid(0, 10))
        r += QStringLiteral("  ") + e + QLatin1Char('\n');
    return r;
}

// Inserts the base rows with key 1 that runDesktop refers to; the lot line holds LotSize pieces,
// bound as parameter k.
void prepareDesktopRace(const QString &cs)
{
    Connection c;
    c.open(cs);
    const char *const rows[] = {
        "INSERT INTO _Partner (Sifra, Naziv) VALUES (1, 'Kupac')",
        "INSERT INTO _Artikli (Sifra, Naziv, Posao) VALUES (1, 'Roba', 1)",
        "INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (1, 1, 1, 'UL-1', 1)",
        "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, TipPosla) VALUES (2, 1, 1, 'PRVA', 1)",
        "INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos) VALUES (2, 1, 1, 0)",
    };
    for (const char *sql : rows)
        c.exec(text(sql));
    c.exec(text("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena) VALUES (1, 1, 1, 1, :k, 5)"),
           {{text("k"), LotSize}});
}

// Threads capture cs, clock and done by reference; all are joined before done is read.
DesktopRaceResult runDesktopRace(const QString &cs, int desktops, int rounds, double seconds)
{
    std::vector<Desktop> done(static_cast<size_t>(desktops));
    QElapsedTimer clock;
    clock.start();
    const qint64 until = qint64(seconds * 1000);
    {
        std::vector<std::thread> threads;
        for (int d = 0; d < desktops; ++d)
            threads.emplace_back([&, d] {
                // An exception escaping runDesktop becomes that desktop's error instead of leaving
                // the thread uncaught, which would call std::terminate.
                try {
                    runDesktop(cs, d, rounds, clock, until, done[size_t(d)]);
                } catch (const std::exception &e) {
                    done[size_t(d)].errors << QStringLiteral("desktop %1: %2").arg(d).arg(QString::fromUtf8(e.what()));
                }
            });
        for (auto &t : threads)
            t.join();
    }
    DesktopRaceResult r;
    r.desktops = desktops;
    // Measured after the join, so it covers the slowest desktop.
    r.seconds = clock.elapsed() / 1000.0;
    QList<Decimal> stockSeen;
    QHash<int, QString> told;
    for (const Desktop &d : done) {
        r.invoices += int(d.invoices.size());
        r.items += d.items;
        r.changes += d.changes;
        r.markRefusals += d.markRefusals;
        r.staleRefusals += d.staleRefusals;
        r.errors << d.errors;
        stockSeen << d.stockSeen;
        for (const auto &i : d.invoices) {
            // A number told to two desktops is counted here once for each repeat; the hash then
            // keeps only the later mark for it.
            if (told.contains(i.first))
                ++r.duplicateNumbers;
            told.insert(i.first, i.second);
        }
    }

    Connection c;
    c.open(cs);
    const auto number = [&](const char *sql) { return c.scalar(text(sql)).toInt(); };
    // Counts number groups, not surplus rows: three invoices sharing one number add 1.
    r.duplicateNumbers += number("SELECT COUNT(*) FROM (SELECT Oznaka, Broj FROM _Fakt GROUP BY Oznaka, Broj HAVING COUNT(*) > 1) x")
                          + number("SELECT COUNT(*) FROM (SELECT Oznaka, Broj, Rbr FROM _FaktStav GROUP BY Oznaka, Broj, Rbr "
                                   "HAVING COUNT(*) > 1) x");
    r.duplicateMarks = number("SELECT COUNT(*) FROM (SELECT Oznaka, IntDok FROM _Fakt WHERE IntDok IS NOT NULL "
                              "GROUP BY Oznaka, IntDok HAVING COUNT(*) > 1) x");
    // Numbers start at 1 with the prepared invoice, so max minus count is how many are missing: a
    // max of 12 with 10 rows gives 2 gaps.
    r.gaps = number("SELECT COALESCE(MAX(Broj), 0) - COUNT(*) FROM _Fakt WHERE Oznaka = 2");
    // Every invoice a desktop was told it saved is there with its mark and its one item.
    RowStore rows;
    // Broj 1 is the prepared invoice and is left out; the third column counts each invoice's
    // items.
    c.exec(text("SELECT f.Broj, f.IntDok, (SELECT COUNT(*) FROM _FaktStav s WHERE s.Oznaka = f.Oznaka AND s.Broj = f.Broj) "
                "FROM _Fakt f WHERE f.Oznaka = 2 AND f.Broj > 1"),
           {}, &rows);
    QHash<int, QPair<QString, int>> stored;
    for (int i = 0; i < rows.rowCount(); ++i)
        stored.insert(int(rows.integer(i, 0)), {rows.text(i, 1), int(rows.integer(i, 2))});
    for (auto it = told.begin(); it != told.end(); ++it)
        if (!stored.contains(it.key()) || stored.value(it.key()).first != it.value())
            ++r.lost;
    int storedItems = 0;
    for (const auto &s : stored)
        storedItems += s.second;
    // Items told saved but not found add to lost; more stored items than told does not subtract.
    r.lost += std::max(0, r.items - storedItems);
    // Each change added one: the sum is what all of them added.
    const Decimal paid = c.scalar(text("SELECT Iznos FROM _FaktUplate WHERE Oznaka = 2 AND Broj = 1 AND Rbr = 1")).value<Decimal>();
    // The stored amount is rounded to a whole number before subtracting: 50 changes against a
    // stored 48.00 gives 2 overwritten.
    r.overwritten = r.changes - int(paid.toDouble() + 0.5);
    // Each item takes one: no two may have found the same stock.
    std::sort(stockSeen.begin(), stockSeen.end(), [](const Decimal &a, const Decimal &b) { return a < b; });
    for (qsizetype i = 1; i < stockSeen.size(); ++i)
        if (stockSeen[i] == stockSeen[i - 1])
            ++r.stockTakenTwice;
    return r;
}
