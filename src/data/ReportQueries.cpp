/*
 * Builds the report entries of the procedure catalogue: each report is one SQL statement,
 * assembled once from shared text pieces by replacing {NAME} placeholders, then declared as a
 * Procedure with its parameters, typed decimal columns and row key. pieces() holds the common
 * fragments. itemFigures() and itemRows() turn invoice items into figure rows, and summary()
 * groups those rows by chosen keys. Each report builder copies pieces(), appends its own
 * placeholders and calls fill(). typed() declares result decimals with their scale capped at
 * MaxScale. reportProcedures() builds all fourteen entries and returns them in one list.
 */
#include "ReportQueries.h"

#include "InvoiceRule.h"

#include <QList>
#include <QPair>
#include <algorithm>

namespace {

// The statements are written with {NAME} placeholders for the pieces they share
// (a figure's expression, the bounds, a join), filled in once when declared.
using Parts = QList<QPair<QString, QString>>;

// Each pass replaces every piece in list order. A piece that holds a piece listed before it is
// only resolved on the next pass. For example "{MV}" becomes "({OSN} - {NV})" in pass 1, its {OSN}
// and {NV} are filled in pass 2, and the {NC} that {NV} brought in is filled in pass 3. The limit
// of 8 passes stops a piece that contains itself from looping. A literal '{' in a statement keeps
// the loop running to that limit and trips the assertion, so statements must not contain one.
QString fill(const char *text, const Parts &parts)
{
    // Callers that already hold a QString pass it back as UTF-8 (see itemFigures), so non-ASCII
    // text in pieces survives the round trip.
    QString sql = QString::fromUtf8(text);
    // Pieces may hold pieces: fill until nothing is left to fill.
    for (int depth = 0; depth < 8 && sql.contains(QLatin1Char('{')); ++depth)
        for (const auto &p : parts)
            sql.replace(QLatin1Char('{') + p.first + QLatin1Char('}'), p.second);
    // Q_ASSERT checks only in debug builds. In a release build an unknown placeholder is returned
    // in the SQL as written.
    Q_ASSERT(!sql.contains(QLatin1Char('{')));
    return sql;
}

// Used for every literal so that source text is read as UTF-8, the same as in fill().
QString u(const char *text) { return QString::fromUtf8(text); }

// A decimal is held as a 64-bit count of its smallest unit, so no scale beyond
// six: a percentage or a per-unit rebate keeps six places, which the reports
// never show in full anyway.
constexpr int MaxScale = 6;

// One result column to declare as a decimal: its alias, its total digits and the scale it asks for
// before MaxScale caps it.
struct Dec {
    const char *name;
    int digits;
    int scale;
};

// The Procedure is taken and returned by value, which is why callers write `p = typed(p, ...)`.
// Only the scale is capped, not the digit count. For example {"RabatPoj", 32, 20} is declared with
// 32 digits and scale 6, and {"MarzaProc", 32, 14} also gets scale 6. Each name must match an
// alias in the statement's SELECT.
Procedure typed(Procedure p, std::initializer_list<Dec> decimals)
{
    for (const Dec &d : decimals)
        p.column(u(d.name), FieldType::Decimal, d.digits, std::min(d.scale, MaxScale));
    return p;
}

// ------------------------------------------------------------------ pieces

const Parts &pieces()
{
    // Built once, on the first call, as a function-local static. Builders copy it and append their
    // own pairs, so the shared list itself never changes. Order matters to fill(): a piece listed
    // after the pieces it uses needs an extra pass for each level of nesting.
    static const Parts parts = {
        // An invoice item `fs` and its lot `ks`, in the home currency; the item's
        // base and total by the invoice rule, the margin over the rounded base.
        {u("PV"), InvoiceSql::value(u("fs"))},
        {u("NC"), InvoiceSql::purchasePrice(u("ks"))},
        {u("NV"), u("({NC} * fs.Kolicina)")},
        {u("HV"), InvoiceSql::secondRebate(u("fs"))},
        {u("OSN"), InvoiceSql::base(u("fs"))},
        {u("MV"), u("({OSN} - {NV})")},
        {u("UK"), InvoiceSql::total(u("fs"))},

        // The month of an invoice, whatever its year. Both engines give a date as
        // YYYY-MM-DD text (the PostgreSQL session runs with DateStyle ISO).
        {u("MESEC"), u("CAST(SUBSTR(CAST(f.DatFakture AS VARCHAR(10)), 6, 2) AS INTEGER)")},
        {u("OD_DO_DATUMA"), u("(CAST(:OdDatuma AS DATE) IS NULL OR f.DatFakture >= CAST(:OdDatuma AS DATE))\n"
                              "  AND (CAST(:DoDatuma AS DATE) IS NULL OR f.DatFakture <= CAST(:DoDatuma AS DATE))")},
        {u("OD_DO_MESECA"), u("(CAST(:OdMeseca AS INTEGER) IS NULL OR {MESEC} >= CAST(:OdMeseca AS INTEGER))\n"
                              "  AND (CAST(:DoMeseca AS INTEGER) IS NULL OR {MESEC} <= CAST(:DoMeseca AS INTEGER))")},

        // The currency asked for, as the catalogue spells it ('eur' finds EUR).
        {u("DEVIZA"), u("(SELECT MIN(v.SifDev) FROM _Valuta v WHERE UPPER(v.SifDev) = UPPER(CAST(:SifDev AS VARCHAR)))")},
        // Its rate on each invoice date (the rate of a date, as everywhere).
        // Taken per date (a few hundred) rather than per item, and grouped so that
        // neither engine copies the look-up into every figure that divides by it.
        {u("KURS_PRODAJE"),
         u("LEFT JOIN (SELECT fx.DatFakture AS Dan, ") + InvoiceSql::rateOn(u("{DEVIZA}"), u("fx.DatFakture"))
             + u(" AS Kurs\n"
                 "  FROM _Fakt fx WHERE CAST(:SifDev AS VARCHAR) IS NOT NULL GROUP BY fx.DatFakture) kd ON kd.Dan = f.DatFakture")},
        // The rate a lot was bought at: its currency on its receipt's invoice date.
        {u("KURS_NABAVKE"),
         u("LEFT JOIN (SELECT kx.SifDev AS Dev, kx.DatFakture AS Dan, ") + InvoiceSql::rateOn(u("kx.SifDev"), u("kx.DatFakture"))
             + u(" AS Kurs\n"
                 "  FROM _Kalkul kx WHERE kx.SifDev IS NOT NULL GROUP BY kx.SifDev, kx.DatFakture) kp\n"
                 "  ON kp.Dev = k.SifDev AND kp.Dan = k.DatFakture")},
        // What a document type is for, by name.
        {u("TIP_DOKUMENTA"), u("CASE vd.Tip WHEN 1 THEN 'Ide u finan.izvestaje' WHEN 2 THEN 'Ne ide u finan. izvestaje' END")},

        {u("ITEMS"), u("_FaktStav fs\n"
                       "JOIN _Fakt f ON f.Oznaka = fs.Oznaka AND f.Broj = fs.Broj\n"
                       "JOIN _KalkulStav ks ON ks.Oznaka = fs.KalkOznaka AND ks.Broj = fs.KalkBroj AND ks.Rbr = fs.KalkRbr")},
        {u("PARTNER_NAMES"), u("LEFT JOIN _Region1 r1 ON r1.Sifra = p.Region1\n"
                               "LEFT JOIN _Region2 r2 ON r2.Sifra = p.Region2\n"
                               "LEFT JOIN _Region3 r3 ON r3.Sifra = p.Region3")},
        {u("GROUP_NAMES"), u("LEFT JOIN _Grupa1 g1 ON g1.Sifra = a.Grupa1\n"
                             "LEFT JOIN _Grupa2 g2 ON g2.Sifra = a.Grupa2\n"
                             "LEFT JOIN _Grupa3 g3 ON g3.Sifra = a.Grupa3\n"
                             "LEFT JOIN _Grupa4 g4 ON g4.Sifra = a.Grupa4")},
        // What an invoice item takes from each lot.
        {u("IZDATO"), u("(SELECT KalkOznaka, KalkBroj, KalkRbr, SUM(Kolicina) AS Kolicina FROM _FaktStav\n"
                        "  GROUP BY KalkOznaka, KalkBroj, KalkRbr)")},

        // Totals over item rows `s`; the plain averages are over the items too.
        {u("SUMS"), u("SUM(s.Kolicina) AS KolicinaSuma, AVG(s.NCena) AS NCenaSuma, SUM(s.NVrednost) AS NVrednostSuma,\n"
                      "    AVG(s.PCena) AS PCenaSuma, SUM(s.PVrednost) AS PVrednostSuma, SUM(s.HRabatVr) AS HRabatVrSuma,\n"
                      "    SUM(s.Rabat) AS RabatSuma, SUM(s.Osnovica) AS OsnovicaSuma, SUM(s.MarzaVr) AS MarzaVrSuma,\n"
                      "    AVG(s.MarzaPoj) AS MarzaPojSuma, SUM(s.Ukupno) AS UkupnoSuma")},
        // Percentages of totals `g`, computed from the totals rather than averaged.
        {u("HRABAT_PROC"), u("round_money(COALESCE(divide(g.HRabatVrSuma * 100, g.PVrednostSuma), 0), 6) AS HRabatProc")},
        {u("RABAT_PROC"), u("round_money(COALESCE(divide(g.RabatSuma * 100, g.PVrednostSuma), 0), 6) AS RabatProc")},
        {u("MARZA_PROC"), u("round_money(COALESCE(divide(g.MarzaVrSuma * 100, g.NVrednostSuma), 0), 6) AS MarzaProc")},
    };
    // The reference stays valid for the rest of the program because the list is static.
    return parts;
}

// The figures of an invoice item in the order the item list shows them, each
// rounded to its column's scale; with a currency the amounts are divided by its
// rate on the invoice date (no rate, or 0: no value), percentages stay.
QString itemFigures(bool currency)
{
    // In dinars (no @SifDev) nothing is divided, not even by 1: the figures are the bulk of the work.
    const auto money = [currency](const char *expr, int scale) {
        // With currency false, the expression goes in bare, e.g. money("fs.Rabat", 2) gives
        // "round_money(fs.Rabat, 2)". With currency true, the CASE tests :SifDev when the query
        // runs, so one statement serves both the dinar call and the currency call. Both %1 markers
        // in the CASE receive the expression, because arg() replaces every occurrence of the
        // lowest marker.
        const QString e = u(expr);
        return QStringLiteral("round_money(%1, %2)")
            .arg(currency ? QStringLiteral("CASE WHEN CAST(:SifDev AS VARCHAR) IS NULL THEN %1 ELSE divide(%1, kd.Kurs) END").arg(e) : e)
            .arg(scale);
    };
    // The two percentage columns skip money(): they are ratios of amounts in the same currency, so
    // dividing both amounts by the rate would leave them unchanged. The aliases here must match
    // ItemFigureTypes, which declares their types.
    const QString text = QStringList{
        u("fs.Kolicina AS Kolicina"),
        money("{NC}", 2) + u(" AS NCena"),
        money("{NV}", 4) + u(" AS NVrednost"),
        money("fs.Cena", 2) + u(" AS PCena"),
        money("{PV}", 4) + u(" AS PVrednost"),
        money("divide(fs.Rabat, fs.Kolicina)", MaxScale) + u(" AS RabatPoj"),
        money("fs.Rabat", 2) + u(" AS Rabat"),
        u("round_money(COALESCE(divide(fs.Rabat * 100, {PV}), 0), 6) AS RabatProc"),
        money("divide(fs.Cena * fs.HRabat, 100)", 6) + u(" AS HRabatPoj"),
        money("{HV}", 6) + u(" AS HRabatVr"),
        u("fs.HRabat AS HRabat"),
        money("{OSN}", 4) + u(" AS Osnovica"),
        money("divide({MV}, fs.Kolicina)", 2) + u(" AS MarzaPoj"),
        money("{MV}", 4) + u(" AS MarzaVr"),
        u("fs.ProcPDV AS ProcPDV"),
        money("{UK}", 4) + u(" AS Ukupno"),
        u("round_money(COALESCE(divide({MV} * 100, {NV}), 0), 6) AS MarzaProc"),
    }.join(QStringLiteral(",\n  "));
    // fill() takes a char pointer, so the joined list is passed back as UTF-8. This resolves the
    // {NC}, {PV}, {MV} and other pieces the figure expressions use.
    return fill(text.toUtf8().constData(), pieces());
}

// Invoice items with their figures and the keys the summaries group by, within
// the bounds given ({BOUNDS}); `s` in the statements that sum them.
QString itemRows(bool currency, bool lotCurrency, const QString &bounds)
{
    // The copy of pieces() is needed because {FIGURES} and the other pieces are specific to this
    // call.
    Parts parts = pieces();
    // The same `currency` value must reach itemFigures and SALE_CURRENCY_JOINS, because figures in
    // currency read kd.Kurs, which only the {KURS_PRODAJE} join provides. Likewise, the lot
    // columns read k and kp, which only the lot joins bring in. The lot columns end with a comma
    // because the SELECT already has one before them and {FIGURES} follows directly, so the list
    // stays valid whether or not they are present.
    parts << qMakePair(u("FIGURES"), itemFigures(currency)) << qMakePair(u("BOUNDS"), bounds)
          << qMakePair(u("LOT_CURRENCY_COLUMNS"), lotCurrency ? u("k.SifDev AS LSifDev, kp.Kurs AS LKurs,") : QString())
          << qMakePair(u("LOT_CURRENCY_JOINS"), lotCurrency ? u("JOIN _Kalkul k ON k.Oznaka = ks.Oznaka AND k.Broj = ks.Broj\n{KURS_NABAVKE}") : QString())
          << qMakePair(u("SALE_CURRENCY_JOINS"), currency ? u("{KURS_PRODAJE}") : QString());
    // The rows keep both the invoice item's article (FSifArt) and its lot's article (LSifArt), so
    // a summary can group by either one. The `f` alias of {ITEMS} is the one that {BOUNDS} refers
    // to.
    return fill(R"(SELECT fs.Oznaka AS FOznaka, fs.Broj AS FBroj, f.Partner AS FPartner, f.TipPosla AS FTipPosla,
  fs.SifArt AS FSifArt, ks.SifArt AS LSifArt, {LOT_CURRENCY_COLUMNS}
  {FIGURES}
FROM {ITEMS}
{LOT_CURRENCY_JOINS}
{SALE_CURRENCY_JOINS}
WHERE {BOUNDS})",
                parts);
}

// The types of itemFigures' columns. The 20 and 14 scales are declared as 6 by typed(). Kolicina,
// HRabat and ProcPDV are plain item columns, declared here with the others.
const std::initializer_list<Dec> ItemFigureTypes = {
    {"Kolicina", 18, 2}, {"NCena", 18, 2},    {"NVrednost", 32, 4}, {"PCena", 18, 2},    {"PVrednost", 32, 4},
    {"RabatPoj", 32, 20}, {"Rabat", 18, 2},   {"RabatProc", 32, 6}, {"HRabatPoj", 32, 6}, {"HRabatVr", 32, 6},
    {"HRabat", 18, 2},   {"Osnovica", 32, 4}, {"MarzaPoj", 21, 2},  {"MarzaVr", 32, 4},  {"ProcPDV", 18, 2},
    {"Ukupno", 32, 4},   {"MarzaProc", 32, 14}};

// The types of the {SUMS} totals and of the three percentages computed from them. Any summary that
// selects them from `g` can use this list.
const std::initializer_list<Dec> SumTypes = {
    {"KolicinaSuma", 32, 2}, {"NCenaSuma", 32, 2},    {"NVrednostSuma", 32, 4}, {"PCenaSuma", 32, 2},
    {"PVrednostSuma", 32, 4}, {"HRabatProc", 32, 6},  {"HRabatVrSuma", 32, 6},  {"RabatProc", 32, 6},
    {"RabatSuma", 32, 2},    {"OsnovicaSuma", 32, 4}, {"MarzaProc", 32, 6},     {"MarzaVrSuma", 32, 4},
    {"MarzaPojSuma", 32, 20}, {"UkupnoSuma", 32, 6}};

// Every statement that contains {OD_DO_MESECA} must go through this, because the catalogue refuses
// a statement that uses :OdMeseca or :DoMeseca without declaring them.
Procedure withMonthBounds(Procedure p)
{
    return p.param(u("@OdMeseca"), FieldType::Integer).param(u("@DoMeseca"), FieldType::Integer);
}

// ------------------------------------------------------------------ invoice lists

Procedure itemList()
{
    // The item list always builds figures with the currency branch. With @SifDev left out, the
    // CASE returns the dinar value, so one entry covers both cases.
    Parts parts = pieces();
    parts << qMakePair(u("FIGURES"), itemFigures(true));
    // Unlike itemRows, this statement writes the `k` join itself, ahead of {KURS_NABAVKE}, which
    // refers to k. The list is bounded by months only, with no date bounds.
    const QString sql = fill(R"(SELECT f.DatFakture, {MESEC} AS BrojMeseca, m.Naziv AS NazivMeseca, f.Broj AS BrojFakture,
  f.Partner AS SifPart, p.Naziv AS NazivPartnera, p.Mesto, fs.SifArt, a.Naziv AS NazivArtikla,
  g1.Naziv AS NazivGrupe1, g2.Naziv AS NazivGrupe2, g3.Naziv AS NazivGrupe3, g4.Naziv AS NazivGrupe4,
  {FIGURES},
  ks.DevCena, k.SifDev, kp.Kurs AS KupljenoPoKursu, kd.Kurs AS ProdatoPoKursu,
  {TIP_DOKUMENTA} AS TipDokumenta, a.InvBroj, a.KatBroj, p.Adresa, a.JedMere, f.KontaktOsoba,
  a.Pakovanje, r3.Naziv AS NazivRegiona3, r2.Naziv AS NazivRegiona2, r1.Naziv AS NazivRegiona1, p.Pib,
  f.IntDok, ps.Naziv AS NazivPosla, vd.Naziv AS NazivVrsteDokumenta, f.Odeljenje, f.DatValute,
  mg.Naziv AS NazivMagacina, fs.Rbr AS RbrStav, rd.Naziv AS NazivRadnika, f.Oznaka AS OznakaFakture,
  a.Analiza, f.Napomena
FROM {ITEMS}
JOIN _Kalkul k ON k.Oznaka = ks.Oznaka AND k.Broj = ks.Broj
JOIN _Artikli a ON a.Sifra = fs.SifArt
LEFT JOIN _Partner p ON p.Sifra = f.Partner
{PARTNER_NAMES}
{GROUP_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = f.TipPosla
LEFT JOIN _VrDok vd ON vd.Oznaka = f.Oznaka
LEFT JOIN _Magacin mg ON mg.Sifra = f.Magacin
LEFT JOIN _Radnici rd ON rd.Sifra = f.Radnik
LEFT JOIN _Meseci m ON m.Sifra = {MESEC}
{KURS_NABAVKE}
{KURS_PRODAJE}
WHERE {OD_DO_MESECA}
ORDER BY f.Oznaka, f.Broj, fs.Rbr)",
                             parts);
    // BrojMeseca (a CAST of a substring) and TipDokumenta (a CASE) are typed by hand because the
    // engine gives no type for them. The three key fields are the same ones the rows are ordered
    // by, so each key names a single item.
    Procedure p = withMonthBounds(Procedure::query(u("sp_IzvSpisakFaktura"), sql).param(u("@SifDev"), FieldType::Text, 3))
                      .column(u("BrojMeseca"), FieldType::Integer)
                      .column(u("TipDokumenta"), FieldType::Text, 30)
                      .key(u("OznakaFakture;BrojFakture;RbrStav"));
    // The item figures first, then the lot and rate columns that only this list shows.
    p = typed(p, ItemFigureTypes);
    return typed(p, {{"DevCena", 18, 2}, {"KupljenoPoKursu", 18, 3}, {"ProdatoPoKursu", 18, 3}});
}

// The invoice dates, within the months given, of the invoices the item list
// shows (those with items) on which @SifDev has no rate to divide by: none up
// to that day, or 0. An unknown currency has no rate on any day.
Procedure datesWithoutRate()
{
    // {KURS} contains {DEVIZA}, which fill() resolves on a later pass.
    Parts parts = pieces();
    parts << qMakePair(u("KURS"), InvoiceSql::rateOn(u("{DEVIZA}"), u("f.DatFakture")));
    // COALESCE(..., 0) = 0 treats "no rate" and "rate 0" the same way. For an unknown currency,
    // {DEVIZA} is NULL, so every date in the months qualifies. The EXISTS keeps only invoices with
    // items, matching the item list's inner joins.
    const QString sql = fill(R"(SELECT DISTINCT f.DatFakture
FROM _Fakt f
WHERE f.DatFakture IS NOT NULL
  AND EXISTS (SELECT 1 FROM _FaktStav fs WHERE fs.Oznaka = f.Oznaka AND fs.Broj = f.Broj)
  AND {OD_DO_MESECA}
  AND COALESCE({KURS}, 0) = 0
ORDER BY f.DatFakture)",
                             parts);
    // Declares the same parameters as the item list (@SifDev and the month bounds), so a screen
    // can run both with one set of values.
    return withMonthBounds(Procedure::query(u("DaniBezKursa"), sql).param(u("@SifDev"), FieldType::Text, 3));
}

Procedure headerList()
{
    // The bounds are filled first because the same text goes into two places: the item rows and
    // the outer WHERE. It works in both because the item rows also name their invoice `f`.
    const QString bounds = fill("{OD_DO_DATUMA}\n  AND {OD_DO_MESECA}", pieces());
    Parts parts = pieces();
    // No sale currency (figures in dinars), but with the lot currency, so that each invoice can
    // report the currency and rate its lots were bought at.
    parts << qMakePair(u("ROWS"), itemRows(false, true, bounds)) << qMakePair(u("BOUNDS"), bounds);
    // The LEFT JOIN keeps invoices without items, with NULL totals. SifDev and Kurs are set only
    // when every item's lot has one and all are equal, because COUNT(column) skips NULLs. For
    // example, lots in EUR and EUR give EUR; EUR and USD give NULL; EUR and no currency also give
    // NULL.
    const QString sql = fill(R"(SELECT f.Partner AS SifPart, p.Naziv AS NazivPartnera, p.Mesto, p.Adresa,
  r1.Naziv AS NazivRegiona1, r2.Naziv AS NazivRegiona2, r3.Naziv AS NazivRegiona3,
  g.KolicinaSuma, g.NCenaSuma, g.NVrednostSuma, g.PCenaSuma, g.PVrednostSuma, {HRABAT_PROC}, g.HRabatVrSuma,
  {RABAT_PROC}, g.RabatSuma, g.OsnovicaSuma, {MARZA_PROC}, g.MarzaVrSuma, g.MarzaPojSuma, g.UkupnoSuma,
  ps.Naziv AS NazivPosla, f.Broj AS BrojFakture, f.IntDok, {MESEC} AS BrojMeseca, m.Naziv AS NazivMeseca,
  f.DatFakture, f.DatValute, g.SifDev, g.Kurs, vd.Naziv AS NazivVrsteDokumenta,
  {TIP_DOKUMENTA} AS TipDokumenta, f.Oznaka AS OznakaFakture, f.KontaktOsoba, f.Odeljenje,
  rd.Naziv AS NazivRadnika
FROM _Fakt f
LEFT JOIN (SELECT s.FOznaka, s.FBroj, {SUMS},
    CASE WHEN COUNT(s.LSifDev) = COUNT(*) AND MIN(s.LSifDev) = MAX(s.LSifDev) THEN MIN(s.LSifDev) END AS SifDev,
    CASE WHEN COUNT(s.LKurs) = COUNT(*) AND MIN(s.LKurs) = MAX(s.LKurs) THEN MIN(s.LKurs) END AS Kurs
  FROM ({ROWS}) s
  GROUP BY s.FOznaka, s.FBroj) g ON g.FOznaka = f.Oznaka AND g.FBroj = f.Broj
LEFT JOIN _Partner p ON p.Sifra = f.Partner
{PARTNER_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = f.TipPosla
LEFT JOIN _VrDok vd ON vd.Oznaka = f.Oznaka
LEFT JOIN _Radnici rd ON rd.Sifra = f.Radnik
LEFT JOIN _Meseci m ON m.Sifra = {MESEC}
WHERE {BOUNDS}
ORDER BY f.Oznaka, f.Broj)",
                             parts);
    // Dates are declared with size 10, the length of YYYY-MM-DD. Month bounds are added through
    // withMonthBounds, since {BOUNDS} contains {OD_DO_MESECA}.
    Procedure p = withMonthBounds(Procedure::query(u("sp_IzvSpisakZaglavljaFaktura"), sql)
                                      .param(u("@OdDatuma"), FieldType::Date, 10)
                                      .param(u("@DoDatuma"), FieldType::Date, 10))
                      .column(u("BrojMeseca"), FieldType::Integer)
                      .column(u("SifDev"), FieldType::Text, 3)
                      .column(u("TipDokumenta"), FieldType::Text, 30)
                      .key(u("OznakaFakture;BrojFakture"));
    // SumTypes, then the lot rate that only this header list shows.
    p = typed(p, SumTypes);
    return typed(p, {{"Kurs", 18, 3}});
}

// ------------------------------------------------------------------ sales summaries

// Totals of the item rows per `groupKeys`, joined to names by `joins`, in `order` (or none).
QString summary(const char *select, const char *groupKeys, const QString &rows, const char *joins, const char *order)
{
    // `order` is dereferenced, so it must not be null. Pass "" to get no ORDER BY. The same {KEYS}
    // text is used both as the grouping and as the selected keys, so it must list plain columns of
    // `s` without aliases.
    Parts parts = pieces();
    parts << qMakePair(u("SELECT"), u(select)) << qMakePair(u("KEYS"), u(groupKeys)) << qMakePair(u("ROWS"), rows)
          << qMakePair(u("JOINS"), u(joins))
          << qMakePair(u("ORDER"), *order ? QStringLiteral("\nORDER BY ") + u(order) : QString());
    // The {SELECT} text refers to the totals as `g` and can use {HRABAT_PROC} and the other
    // pieces, which fill() resolves in the same call.
    return fill(R"(SELECT {SELECT}
FROM (SELECT {KEYS}, {SUMS} FROM ({ROWS}) s GROUP BY {KEYS}) g
{JOINS}{ORDER})",
                parts);
}

Procedure perCustomer()
{
    // The same date and month bounds as the header list, applied to the item rows.
    const QString bounds = fill("{OD_DO_DATUMA}\n  AND {OD_DO_MESECA}", pieces());
    // Currency figures are on, so @SifDev must be declared below. The "IS NULL" sort keys put rows
    // with no partner or no business line after the others, whatever order the engine gives NULLs.
    const QString sql = summary(R"(g.FPartner AS SifPart, p.Naziv AS NazivPartnera, p.Mesto, p.Adresa,
  r1.Naziv AS NazivRegiona1, r2.Naziv AS NazivRegiona2, r3.Naziv AS NazivRegiona3,
  g.KolicinaSuma, g.NCenaSuma, g.NVrednostSuma, g.PCenaSuma, g.PVrednostSuma, {HRABAT_PROC}, g.HRabatVrSuma,
  {RABAT_PROC}, g.RabatSuma, g.OsnovicaSuma, {MARZA_PROC}, g.MarzaVrSuma, g.MarzaPojSuma, g.UkupnoSuma,
  ps.Naziv AS NazivPosla)",
                                "s.FPartner, s.FTipPosla", itemRows(true, false, bounds),
                                R"(LEFT JOIN _Partner p ON p.Sifra = g.FPartner
{PARTNER_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = g.FTipPosla)",
                                "g.FPartner IS NULL, g.FPartner, g.FTipPosla IS NULL, g.FTipPosla");
    // Declared in the order the screen's component lists them; bound by name.
    Procedure p = Procedure::query(u("sp_IzvGrupPoKor"), sql)
                      .param(u("@OdDatuma"), FieldType::Date, 10)
                      .param(u("@DoDatuma"), FieldType::Date, 10)
                      .param(u("@DoMeseca"), FieldType::Integer)
                      .param(u("@OdMeseca"), FieldType::Integer)
                      .param(u("@SifDev"), FieldType::Text, 3)
                      .key(u("SifPart;NazivPosla"));
    // Percentages are recomputed from the totals of each group, not averaged over items.
    return typed(p, SumTypes);
}

Procedure perCustomerAndArticle()
{
    // Grouped by the invoice item's own article (FSifArt), with figures in dinars only.
    const QString bounds = fill("{OD_DO_DATUMA}\n  AND {OD_DO_MESECA}", pieces());
    // No :SifDev appears in these rows, so @SifDev is left undeclared. Adding currency rows here
    // would make the catalogue refuse the statement until the parameter is declared.
    const QString sql = summary(R"(g.FSifArt AS SifArt, a.Naziv AS NazivArtikla, g1.Naziv AS NazivGrupe1,
  g2.Naziv AS NazivGrupe2, g3.Naziv AS NazivGrupe3, g.FPartner AS SifPart, p.Naziv AS NazivPartnera, p.Mesto,
  p.Adresa, r1.Naziv AS NazivRegiona1, r2.Naziv AS NazivRegiona2, r3.Naziv AS NazivRegiona3,
  g.NCenaSuma, g.NVrednostSuma, g.PCenaSuma, g.PVrednostSuma, g.OsnovicaSuma, {HRABAT_PROC}, g.HRabatVrSuma,
  {RABAT_PROC}, g.RabatSuma, g.MarzaVrSuma, {MARZA_PROC}, g.MarzaPojSuma, g.UkupnoSuma, ps.Naziv AS NazivPosla,
  g.KolicinaSuma, a.Analiza, g4.Naziv AS NazivGrupe4)",
                                "s.FPartner, s.FTipPosla, s.FSifArt", itemRows(false, false, bounds),
                                R"(LEFT JOIN _Partner p ON p.Sifra = g.FPartner
{PARTNER_NAMES}
LEFT JOIN _Artikli a ON a.Sifra = g.FSifArt
{GROUP_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = g.FTipPosla)",
                                "g.FPartner IS NULL, g.FPartner, g.FTipPosla IS NULL, g.FTipPosla, g.FSifArt");
    // The date parameters are declared in the same order as perCustomer's.
    Procedure p = Procedure::query(u("sp_IzvGrupPoKorIArt"), sql)
                      .param(u("@OdDatuma"), FieldType::Date, 10)
                      .param(u("@DoDatuma"), FieldType::Date, 10)
                      .param(u("@DoMeseca"), FieldType::Integer)
                      .param(u("@OdMeseca"), FieldType::Integer)
                      .key(u("SifPart;NazivPosla;SifArt"));
    // The percentages and totals share the SumTypes declarations with the other summaries.
    return typed(p, SumTypes);
}

// Per article: what its lots received, what invoices took from them and their
// sales figures. The stock is never bounded by dates: the dates bound the sales.
Procedure perArticle()
{
    // The sales are grouped by the lot's article (LSifArt) and bounded by dates only. With "g.*",
    // no joins and no order, the summary becomes a plain subquery that the outer statement joins
    // by article.
    Parts parts = pieces();
    parts << qMakePair(u("SALES"), summary("g.*", "s.LSifArt", itemRows(false, false, fill("{OD_DO_DATUMA}", pieces())), "", ""));
    // l sums each article's lots, and IZDATO sums what invoice items took from each lot. An
    // article with nothing issued has a NULL KolicinaIzlaza, which COALESCE turns into 0 for
    // Stanje. @PoKolicinama = 1 keeps articles with stock other than 0; 2 keeps articles whose
    // received total is other than 0; NULL or any other value keeps all.
    const QString sql = fill(R"(SELECT a.Sifra AS SifArt, a.Naziv AS NazivArtikla, g1.Naziv AS NazivGrupe1, g2.Naziv AS NazivGrupe2,
  g3.Naziv AS NazivGrupe3, g4.Naziv AS NazivGrupe4, l.KolicinaUlaza,
  l.KolicinaUlaza - COALESCE(l.KolicinaIzlaza, 0) AS Stanje, COALESCE(l.KolicinaIzlaza, 0) AS KolicinaIzlaza,
  g.NCenaSuma, g.NVrednostSuma, g.MarzaPojSuma, {MARZA_PROC}, g.MarzaVrSuma, g.PCenaSuma, g.PVrednostSuma,
  {HRABAT_PROC}, g.HRabatVrSuma, {RABAT_PROC}, g.RabatSuma, g.OsnovicaSuma, a.InvBroj, g.UkupnoSuma,
  a.KatBroj, a.JedMere, a.Analiza, a.Pakovanje, ps.Naziv AS NazivPosla
FROM (SELECT ks.SifArt, SUM(ks.Kolicina) AS KolicinaUlaza, SUM(i.Kolicina) AS KolicinaIzlaza
      FROM _KalkulStav ks
      LEFT JOIN {IZDATO} i ON i.KalkOznaka = ks.Oznaka AND i.KalkBroj = ks.Broj AND i.KalkRbr = ks.Rbr
      GROUP BY ks.SifArt) l
JOIN _Artikli a ON a.Sifra = l.SifArt
LEFT JOIN ({SALES}) g ON g.LSifArt = l.SifArt
{GROUP_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = a.Posao
WHERE CAST(:PoKolicinama AS INTEGER) IS NULL OR CAST(:PoKolicinama AS INTEGER) NOT IN (1, 2)
   OR (CAST(:PoKolicinama AS INTEGER) = 1 AND l.KolicinaUlaza - COALESCE(l.KolicinaIzlaza, 0) <> 0)
   OR (CAST(:PoKolicinama AS INTEGER) = 2 AND l.KolicinaUlaza <> 0)
ORDER BY a.Sifra)",
                             parts);
    // @PoKolicinama is declared Integer, so a number given as text is checked and converted before
    // the statement runs.
    Procedure p = Procedure::query(u("sp_IzvGrupPoArt"), sql)
                      .param(u("@OdDatuma"), FieldType::Date, 10)
                      .param(u("@DoDatuma"), FieldType::Date, 10)
                      .param(u("@PoKolicinama"), FieldType::Integer)
                      .key(u("SifArt"));
    // The stock quantities come from the lots, not from {SUMS}, so they are declared here beside
    // SumTypes.
    p = typed(p, SumTypes);
    return typed(p, {{"KolicinaUlaza", 32, 2}, {"Stanje", 32, 2}, {"KolicinaIzlaza", 32, 2}});
}

// Lot prices per article: plain averages over the lots, values over a quantity
// (received, or the lot's stock).
QString lotPrices(const char *quantity)
{
    // {Q} is the quantity each lot is weighed by. The prices are plain averages over lots, while
    // the values are SUM(price × Q). For example, two lots with prices 10 and 20 and Q of 1 and 3
    // give an average of 15 and a value of 70.
    Parts parts = pieces();
    parts << qMakePair(u("Q"), u(quantity));
    // SumaNvrednosti and SumaNCene use the lot's {NC}, filled from pieces() after {Q}.
    return fill(R"(AVG(ks.ProdCena) AS SumaProdCen, SUM(ks.ZavTros * {Q}) AS SumaZavTros, AVG(ks.FaktCena) AS SumaFaktCene,
    AVG(ks.Rabat) AS SumaRabata, AVG(ks.DevCena) AS SumaDevCene, SUM({Q}) AS Kolicina,
    SUM(ks.ProdCena * {Q}) AS SumaProdVrednosti, SUM(ks.Rabat * {Q}) AS SumaRabataVrednosti,
    SUM(ks.FaktCena * {Q}) AS SumaFaktVrednosti, SUM(ks.DevCena * {Q}) AS SumaDevVrednosti,
    SUM({NC} * {Q}) AS SumaNvrednosti, AVG({NC}) AS SumaNCene, AVG(ks.ZavTros) AS ProsekZavTros)",
                parts);
}

// The article and group names that both lot reports select. It assumes the joins {GROUP_NAMES} and
// `ps` are present in the statement.
const char *const ArticleNames = R"(a.Sifra AS SifArt, a.Naziv AS NazivArtikla, g1.Naziv AS NazivGrupe1, g2.Naziv AS NazivGrupe2,
  g3.Naziv AS NazivGrupe3, g4.Naziv AS NazivGrupe4, a.Pakovanje, a.Analiza, a.JedMere, a.InvBroj, a.KatBroj,
  ps.Naziv AS NazivPosla)";

// Columns of the `l` subquery built by lotPrices(); the names must match its aliases.
const char *const LotPriceColumns = R"(l.SumaProdCen, l.SumaZavTros, l.SumaFaktCene, l.SumaRabata, l.SumaDevCene)";

// The value columns of lotPrices(), selected after the quantity column in both lot reports.
const char *const LotValueColumns = R"(l.SumaProdVrednosti, l.SumaRabataVrednosti, l.SumaFaktVrednosti,
  l.SumaDevVrednosti, l.SumaNvrednosti, l.SumaNCene, l.ProsekZavTros)";

Procedure perArticleReceived()
{
    // Q is the received quantity, so every lot counts in full, including fully issued ones.
    Parts parts = pieces();
    parts << qMakePair(u("PRICES"), lotPrices("ks.Kolicina")) << qMakePair(u("NAMES"), u(ArticleNames))
          << qMakePair(u("PRICE_COLUMNS"), u(LotPriceColumns)) << qMakePair(u("VALUE_COLUMNS"), u(LotValueColumns));
    const QString sql = fill(R"(SELECT {NAMES}, {PRICE_COLUMNS}, l.Kolicina AS KolicinaUlaza, {VALUE_COLUMNS}
FROM (SELECT ks.SifArt, {PRICES} FROM _KalkulStav ks GROUP BY ks.SifArt) l
JOIN _Artikli a ON a.Sifra = l.SifArt
{GROUP_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = a.Posao
ORDER BY a.Sifra)",
                             parts);
    // No parameters: every lot ever received counts.
    Procedure p = Procedure::query(u("sp_IzvGrupPoArtPoUlKol"), sql).key(u("SifArt"));
    return typed(p, {{"SumaProdCen", 32, 2}, {"SumaZavTros", 32, 2}, {"SumaFaktCene", 32, 2}, {"SumaRabata", 32, 2},
                     {"SumaDevCene", 32, 2}, {"KolicinaUlaza", 32, 2}, {"SumaProdVrednosti", 32, 4},
                     {"SumaRabataVrednosti", 32, 4}, {"SumaFaktVrednosti", 32, 4}, {"SumaDevVrednosti", 32, 4},
                     {"SumaNvrednosti", 32, 4}, {"SumaNCene", 32, 2}, {"ProsekZavTros", 32, 6}});
}

Procedure perArticleInStock()
{
    // Q is each lot's remaining stock. The WHERE drops only lots whose remainder is exactly 0, so
    // a negative remainder is kept. Grouping also by the receipt's warehouse gives one row per
    // article and warehouse.
    Parts parts = pieces();
    parts << qMakePair(u("PRICES"), lotPrices("(ks.Kolicina - COALESCE(i.Kolicina, 0))"))
          << qMakePair(u("NAMES"), u(ArticleNames)) << qMakePair(u("PRICE_COLUMNS"), u(LotPriceColumns))
          << qMakePair(u("VALUE_COLUMNS"), u(LotValueColumns));
    const QString sql = fill(R"(SELECT {NAMES}, mg.Naziv AS NazivMagacina, {PRICE_COLUMNS}, l.Kolicina AS Stanje, {VALUE_COLUMNS}
FROM (SELECT ks.SifArt, k.Magacin, {PRICES}
      FROM _KalkulStav ks
      JOIN _Kalkul k ON k.Oznaka = ks.Oznaka AND k.Broj = ks.Broj
      LEFT JOIN {IZDATO} i ON i.KalkOznaka = ks.Oznaka AND i.KalkBroj = ks.Broj AND i.KalkRbr = ks.Rbr
      WHERE ks.Kolicina - COALESCE(i.Kolicina, 0) <> 0
      GROUP BY ks.SifArt, k.Magacin) l
JOIN _Artikli a ON a.Sifra = l.SifArt
LEFT JOIN _Magacin mg ON mg.Sifra = l.Magacin
{GROUP_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = a.Posao
ORDER BY a.Sifra, l.Magacin IS NULL, l.Magacin)",
                             parts);
    // The key includes the warehouse name, since one article may have rows in several warehouses.
    Procedure p = Procedure::query(u("sp_IzvGrupPoArtPoStanju"), sql).key(u("SifArt;NazivMagacina"));
    // Unlike perArticleReceived, the values here are declared with scale 2.
    return typed(p, {{"SumaProdCen", 32, 2}, {"SumaZavTros", 32, 2}, {"SumaFaktCene", 32, 2}, {"SumaRabata", 32, 2},
                     {"SumaDevCene", 32, 2}, {"Stanje", 32, 2}, {"SumaProdVrednosti", 32, 2},
                     {"SumaRabataVrednosti", 32, 2}, {"SumaFaktVrednosti", 32, 2}, {"SumaDevVrednosti", 32, 2},
                     {"SumaNvrednosti", 32, 2}, {"SumaNCene", 32, 2}, {"ProsekZavTros", 32, 6}});
}

Procedure perLot()
{
    // One row per lot, with its received, remaining and issued quantities. Ordering by RokTrajanja
    // puts lots with no expiry date last, and the lot's key makes the order stable.
    const QString sql = fill(R"(SELECT ks.Oznaka AS OznakaKalkulacije, ks.Broj AS BrojKalkulacije, ks.Rbr AS RbrKalkulacije,
  ks.SifArt, a.Naziv AS NazivArtikla, ks.RokTrajanja, ks.Kolicina AS Ulaz,
  ks.Kolicina - COALESCE(i.Kolicina, 0) AS Stanje, COALESCE(i.Kolicina, 0) AS Izlaz, ps.Naziv AS NazivPosla,
  g1.Naziv AS Grupa1Naziv, g2.Naziv AS Grupa2Naziv, g3.Naziv AS Grupa3Naziv, g4.Naziv AS Grupa4Naziv,
  a.KatBroj, a.InvBroj, a.JedMere, a.Analiza, a.Pakovanje, a.Grupa1, a.Grupa2, a.Grupa3, a.Grupa4, a.Tarifa, a.Posao
FROM _KalkulStav ks
JOIN _Artikli a ON a.Sifra = ks.SifArt
LEFT JOIN {IZDATO} i ON i.KalkOznaka = ks.Oznaka AND i.KalkBroj = ks.Broj AND i.KalkRbr = ks.Rbr
{GROUP_NAMES}
LEFT JOIN _Poslovi ps ON ps.Sifra = a.Posao
ORDER BY ks.RokTrajanja IS NULL, ks.RokTrajanja, ks.Oznaka, ks.Broj, ks.Rbr)",
                             pieces());
    // No parameters; the key is the lot's own three fields.
    Procedure p = Procedure::query(u("sp_IzvGrupPoArtPoRokuTrajanja"), sql)
                      .key(u("OznakaKalkulacije;BrojKalkulacije;RbrKalkulacije"));
    return typed(p, {{"Ulaz", 32, 2}, {"Stanje", 32, 2}, {"Izlaz", 32, 2}});
}

// ------------------------------------------------------------------ payments

// Per invoice: Σ its items' Ukupno (as the item list rounds them) and Σ its
// payments; with @Datum only invoices due by then and payments made by then.
QString invoicePayments()
{
    // Items and payments are each summed per invoice in their own subquery before the join.
    // Joining them first would count each payment once per item: an invoice with 3 items and 2
    // payments would triple the payments. A NULL @Datum means no date limit on either invoices or
    // payments.
    return fill(R"(SELECT f.Oznaka, f.Broj, f.Partner, f.TipPosla, f.IntDok, f.DatFakture, f.DatValute,
    COALESCE(u.Iznos, 0) AS IznosUplate, COALESCE(s.Iznos, 0) AS IznosFakture
  FROM _Fakt f
  LEFT JOIN (SELECT fs.Oznaka, fs.Broj, SUM({UK}) AS Iznos FROM _FaktStav fs
             GROUP BY fs.Oznaka, fs.Broj) s ON s.Oznaka = f.Oznaka AND s.Broj = f.Broj
  LEFT JOIN (SELECT Oznaka, Broj, SUM(Iznos) AS Iznos FROM _FaktUplate
             WHERE CAST(:Datum AS DATE) IS NULL OR DatUpl <= CAST(:Datum AS DATE)
             GROUP BY Oznaka, Broj) u ON u.Oznaka = f.Oznaka AND u.Broj = f.Broj
  WHERE CAST(:Datum AS DATE) IS NULL OR f.DatValute <= CAST(:Datum AS DATE))",
                pieces());
}

Procedure payments()
{
    // The shared per-invoice totals become the `x` subquery; the statement adds the debt and
    // names.
    Parts parts = pieces();
    parts << qMakePair(u("INVOICES"), invoicePayments());
    // The debt is the invoiced total minus the paid total, rounded to 2 places. An invoice with no
    // items or no payments counts as 0 on that side.
    const QString sql = fill(R"(SELECT x.DatValute, x.DatFakture, x.Oznaka, x.Broj, x.IznosUplate, x.IznosFakture,
  round_money(x.IznosFakture - x.IznosUplate, 2) AS IznosDug, x.IntDok, p.Naziv AS NazivPartnera,
  ps.Naziv AS NazivTipaPosla, x.TipPosla
FROM ({INVOICES}) x
LEFT JOIN _Partner p ON p.Sifra = x.Partner
LEFT JOIN _Poslovi ps ON ps.Sifra = x.TipPosla
ORDER BY x.Oznaka, x.Broj)",
                             parts);
    // @Datum is declared as Date without a size, unlike the report dates that declare 10.
    Procedure p = Procedure::query(u("sp_Uplate"), sql).param(u("@Datum"), FieldType::Date).key(u("Oznaka;Broj"));
    return typed(p, {{"IznosUplate", 32, 2}, {"IznosFakture", 32, 6}, {"IznosDug", 32, 2}});
}

// The same invoices summed per partner and business line; what is owed is the
// totals' difference, so every row reads invoiced − paid.
Procedure paymentsPerPartner()
{
    // Reuses the per-invoice totals, so both payment reports apply @Datum the same way.
    Parts parts = pieces();
    parts << qMakePair(u("INVOICES"), invoicePayments());
    // Both totals are summed per partner and business line before taking the difference, so the
    // debt is rounded once per group, not once per invoice.
    const QString sql = fill(R"(SELECT g.IznosUplate, g.IznosFakture, round_money(g.IznosFakture - g.IznosUplate, 2) AS IznosDug,
  g.Partner AS SifraPartnera, p.Naziv AS NazivPartnera, g.TipPosla, ps.Naziv AS NazivTipaPosla
FROM (SELECT x.Partner, x.TipPosla, SUM(x.IznosUplate) AS IznosUplate, SUM(x.IznosFakture) AS IznosFakture
      FROM ({INVOICES}) x GROUP BY x.Partner, x.TipPosla) g
LEFT JOIN _Partner p ON p.Sifra = g.Partner
LEFT JOIN _Poslovi ps ON ps.Sifra = g.TipPosla
ORDER BY g.Partner IS NULL, g.Partner, g.TipPosla IS NULL, g.TipPosla)",
                             parts);
    // The key is the two grouping columns; rows with a NULL partner or business line sort last.
    Procedure p = Procedure::query(u("sp_UplateGrupPoPart"), sql).param(u("@Datum"), FieldType::Date).key(u("SifraPartnera;TipPosla"));
    return typed(p, {{"IznosUplate", 32, 2}, {"IznosFakture", 32, 4}, {"IznosDug", 32, 2}});
}

// ------------------------------------------------------------------ article card

Procedure cardInputs()
{
    // The rate is computed per lot row, from the lot's own currency on its receipt's invoice date.
    // It is not grouped by date as in {KURS_NABAVKE}, because the card shows only one article's
    // lots.
    Parts parts = pieces();
    parts << qMakePair(u("KURS_KALKULACIJE"), InvoiceSql::rateOn(u("k.SifDev"), u("k.DatFakture")));
    // RabatProc is the rebate as a percentage of the invoiced price FaktCena, with 0 when the
    // division gives no value. Lots with no DatKalkul sort last.
    const QString sql = fill(R"(SELECT ks.Rbr, k.IntDok, k.DatFakture, k.DatValute, k.Partner AS SifraPartnera,
  p.Naziv AS NazivPartnera, p.Pib, p.Adresa, p.Mesto, p.HRabat, ks.Kolicina, ks.DevCena,
  round_money(ks.DevCena * ks.Kolicina, 4) AS DevVrednost, ks.FaktCena,
  round_money(ks.FaktCena * ks.Kolicina, 4) AS FaktVrednost, ks.Rabat,
  round_money(COALESCE(divide(ks.Rabat * 100, ks.FaktCena), 0), 6) AS RabatProc, ks.ZavTros, ks.Marza,
  ks.RokTrajanja, ks.ProdCena, {NC} AS NCena, round_money({NC} * ks.Kolicina, 4) AS NVrednost,
  k.KontaktOsoba, k.Odeljenje, k.DatKalkul, k.SifDev, a.Analiza, k.Napomena, a.Tarifa, t.Naziv AS NazivTarife,
  ps.Naziv AS NazivPosla, vd.Naziv AS NazivVrsteDok, mg.Naziv AS NazivMagacina,
  {KURS_KALKULACIJE} AS KupljenoPoKursu,
  ks.Oznaka, ks.Broj, a.Naziv AS NazivArtikla, a.Pakovanje, a.JedMere, a.InvBroj, a.KatBroj,
  ks.SifArt AS SifraArtikla
FROM _KalkulStav ks
JOIN _Kalkul k ON k.Oznaka = ks.Oznaka AND k.Broj = ks.Broj
JOIN _Artikli a ON a.Sifra = ks.SifArt
LEFT JOIN _Partner p ON p.Sifra = k.Partner
LEFT JOIN _Tarife t ON t.Sifra = a.Tarifa
LEFT JOIN _Poslovi ps ON ps.Sifra = k.TipPosla
LEFT JOIN _VrDok vd ON vd.Oznaka = k.Oznaka
LEFT JOIN _Magacin mg ON mg.Sifra = k.Magacin
WHERE ks.SifArt = CAST(:SifraArtikla AS INTEGER)
ORDER BY k.DatKalkul IS NULL, k.DatKalkul, ks.Oznaka, ks.Broj, ks.Rbr)",
                             parts);
    // @SifraArtikla is required in practice: if it is left out, it is passed as NULL, and
    // `ks.SifArt = NULL` matches no row.
    Procedure p = Procedure::query(u("sp_IzvKarticaArtiklaUlaz"), sql)
                      .param(u("@SifraArtikla"), FieldType::Integer)
                      .key(u("Oznaka;Broj;Rbr"));
    // NCena is declared with 20 digits, two more than the 18 used elsewhere.
    return typed(p, {{"DevVrednost", 32, 4}, {"FaktVrednost", 32, 4}, {"RabatProc", 32, 16}, {"NCena", 20, 2},
                     {"NVrednost", 32, 4}, {"KupljenoPoKursu", 18, 3}});
}

// An article's invoice items with the item columns of the invoice screen; the
// lot's outputs narrow them to one lot.
Procedure cardOutputs(bool oneLot)
{
    // The lot conditions are added only to the one-lot entry, together with its three parameters
    // below, because the catalogue refuses a statement that uses a parameter it does not declare.
    Parts parts = pieces();
    parts << qMakePair(u("LOT"), oneLot ? u("\n  AND fs.KalkOznaka = CAST(:KalkOznaka AS INTEGER) AND fs.KalkBroj = CAST(:KalkBroj AS INTEGER)"
                                            "\n  AND fs.KalkRbr = CAST(:KalkRbr AS INTEGER)")
                                        : QString());
    // The VAT and the total per unit to the places the card's columns keep.
    parts << qMakePair(u("POREZ"), InvoiceSql::perUnit(InvoiceSql::vat(u("fs")), u("fs"), 6))
          << qMakePair(u("CENA_SA_PDV"), InvoiceSql::perUnit(InvoiceSql::total(u("fs")), u("fs"), 6));
    // Tarifa takes the item's own tariff and falls back to the article's. The join to _Tarife uses
    // the same COALESCE, so the name matches the code shown. {UK} and {OSN} go in unrounded, while
    // the value is rounded to 4 places.
    const QString sql = fill(R"(SELECT fs.Rbr, f.IntDok, f.DatFakture, f.DatValute, f.Partner AS SifraPartnera,
  p.Naziv AS NazivPartnera, p.Pib, p.Adresa, p.Mesto,
  round_money(divide(fs.Cena * fs.HRabat, 100), 6) AS HRabatPoj, round_money({HV}, 6) AS HRabatVr, fs.HRabat,
  fs.Kolicina, fs.ProcPDV, {POREZ} AS Porez, fs.Cena,
  round_money(divide(fs.Rabat, fs.Kolicina), 6) AS RabatPoj, fs.Rabat,
  round_money(COALESCE(divide(fs.Rabat * 100, {PV}), 0), 6) AS RabatProc, round_money({PV}, 4) AS Vrednost,
  {UK} AS UkupnoSaPDV, ps.Naziv AS NazivPosla, rd.Naziv AS NazivRadnika,
  f.KontaktOsoba, f.Odeljenje, f.Napomena, vd.Naziv AS NazivVrsteDokumenta, mg.Naziv AS NazivMagacina,
  COALESCE(fs.Tarifa, a.Tarifa) AS Tarifa, t.Naziv AS NazivTarife, fs.Oznaka, fs.Broj, fs.SifArt AS SifraArtikla,
  a.Naziv AS NazivArtikla, a.Pakovanje, a.JedMere, a.InvBroj, a.KatBroj, a.Analiza,
  {OSN} AS Osnovica, {CENA_SA_PDV} AS CenaSaPDV
FROM _FaktStav fs
JOIN _Fakt f ON f.Oznaka = fs.Oznaka AND f.Broj = fs.Broj
JOIN _Artikli a ON a.Sifra = fs.SifArt
LEFT JOIN _Partner p ON p.Sifra = f.Partner
LEFT JOIN _Tarife t ON t.Sifra = COALESCE(fs.Tarifa, a.Tarifa)
LEFT JOIN _Poslovi ps ON ps.Sifra = f.TipPosla
LEFT JOIN _Radnici rd ON rd.Sifra = f.Radnik
LEFT JOIN _VrDok vd ON vd.Oznaka = f.Oznaka
LEFT JOIN _Magacin mg ON mg.Sifra = f.Magacin
WHERE fs.SifArt = CAST(:SifraArtikla AS INTEGER){LOT}
ORDER BY f.DatFakture IS NULL, f.DatFakture, fs.Oznaka, fs.Broj, fs.Rbr)",
                             parts);
    // One builder serves two entries: the lot variant gets its own name, and the article-wide
    // variant gets the plain name.
    Procedure p = Procedure::query(oneLot ? u("sp_IzvKarticaArtiklaIzlazRok") : u("sp_IzvKarticaArtiklaIzlaz"), sql)
                      .param(u("@SifraArtikla"), FieldType::Integer);
    // param() changes p in place and returns it, so this chain needs no assignment.
    if (oneLot)
        p.param(u("@KalkOznaka"), FieldType::Integer).param(u("@KalkBroj"), FieldType::Integer).param(u("@KalkRbr"), FieldType::Integer);
    // Tarifa is typed by hand because the engine gives no type for its COALESCE.
    p.column(u("Tarifa"), FieldType::Integer).key(u("Oznaka;Broj;Rbr"));
    return typed(p, {{"HRabatPoj", 32, 6}, {"HRabatVr", 32, 6}, {"Porez", 32, 6}, {"RabatPoj", 32, 20},
                     {"RabatProc", 32, 14}, {"Vrednost", 32, 4}, {"UkupnoSaPDV", 32, 6}, {"Osnovica", 32, 4},
                     {"CenaSaPDV", 32, 6}});
}

} // namespace

// Every call rebuilds all fourteen statements by running fill() again, so callers should take the
// list once. Each entry's name is fixed by its builder, so the catalogue adds or replaces them by
// those names.
QList<Procedure> reportProcedures()
{
    return {itemList(),           datesWithoutRate(),   headerList(),         perCustomer(),       perCustomerAndArticle(),
            perArticle(),         perArticleReceived(), perArticleInStock(), perLot(),
            payments(),           paymentsPerPartner(), cardInputs(),        cardOutputs(false),
            cardOutputs(true)};
}
