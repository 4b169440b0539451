#pragma once
#include <QString>
#include <QStringList>

// A large trading company for benchmarks, the same on every machine and both
// engines: the engine computes every row from row numbers (integer arithmetic
// only), so generation is a handful of INSERT ... SELECT statements in one
// transaction and takes seconds.
//
//     GeneratedCompany company;                 // the default size below
//     if (!company.isPresent(cs))
//         company.create(cs);                   // replaces the database of `cs`
//
// What it holds (default size):
//   business lines 1 "Veleprodaja" and 2 "Maloprodaja"; a receipt, an invoice or
//   an article whose number is a multiple of 5 belongs to line 2, every other
//   one to line 1 (so line 1 holds four fifths of everything);
//   1 000 partners (regions 1-5, 1-3, 1-4; a standing second rebate of 2 % on
//   every ninth), 10 warehouses, 20 workers, tariffs 1 (18 %) and 2 (8 %),
//   currencies EUR and USD with a rate every 30 days from late 2019;
//   5 000 articles (names with č ć š ž đ; groups 1-8, 1-5, 1-4, 1-3), tariff 2
//   for every seventh; every region and group catalogued;
//   5 000 receipts (document type 1) of 10 lots each = 50 000 lots, dated over
//   2020-2024, four in ten priced in EUR, one in ten in USD; every lot keeps
//   FaktCena - Rabat + ZavTros + Marza = ProdCena; one in ten has no expiry date;
//   50 000 invoices (document type 2) of 10 items each = 500 000 items, every
//   item taken from a lot of a receipt of the invoice's own business line and of
//   the same article, at the lot's selling price; a quarter of the items carry a
//   rebate, one invoice in seven a second rebate of 2 %, one in eleven of 3.5 %;
//   payments on six invoices in ten (a second one on two in ten).
// Lots are received in 100 to 399 units and items take 1 to 20, so most lots
// are still in stock and a few are sold out or below zero.
struct GeneratedCompany {
    int partners = 1000;
    int articles = 5000;       // a multiple of 5
    int receipts = 5000;       // a multiple of 5
    int lotsPerReceipt = 10;
    int invoices = 50000;
    int itemsPerInvoice = 10;

    int lots() const { return receipts * lotsPerReceipt; }
    int items() const { return invoices * itemsPerInvoice; }

    // Creates the database of the connection string anew (an existing one is
    // replaced), fills it and gathers the engine's statistics. Throws DbError.
    void create(const QString &connectionString) const;
    // The database holds a company of this size (for benchmarks that reuse one).
    bool isPresent(const QString &connectionString) const;
};

// The options every benchmark on the generated company takes: --runs N,
// --dir FOLDER (where the SQLite file and layouts go), --pg CONNECTION and
// --reuse (keep a company already generated). False on any other argument or a
// value missing; `runs` keeps its default when not given.
struct CompanyBenchOptions {
    int runs = 7;
    QString dir, pg;
    bool reuse = false;
    bool read(const QStringList &args)
    {
        for (int i = 1; i < args.size(); ++i) {
            const QString &a = args.at(i);
            const bool hasValue = i + 1 < args.size();
            if (a == QLatin1String("--runs") && hasValue)
                runs = args.at(++i).toInt();
            else if (a == QLatin1String("--dir") && hasValue)
                dir = args.at(++i);
            else if (a == QLatin1String("--pg") && hasValue)
                pg = args.at(++i);
            else if (a == QLatin1String("--reuse"))
                reuse = true;
            else
                return false;
        }
        return true;
    }
};
