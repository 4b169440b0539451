#include "DocumentProcedures.h"

#include "InvoiceRule.h"
#include "Procedures.h"

namespace {

TypeInfo decimal(int scale)
{
    TypeInfo t;
    t.type = FieldType::Decimal;
    t.size = 18;
    t.scale = scale;
    return t;
}

bool given(const QVariantMap &params, const QString &name)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return !it.value().isNull();
    return false;
}

QVariant valueOf(const QVariantMap &params, const QString &name)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

Decimal decimalOf(const QVariantMap &params, const QString &name)
{
    const QVariant v = valueOf(params, name);
    return v.isNull() ? Decimal() : v.value<Decimal>();
}

// ------------------------------------------------------------------ lots

// A lot is a receipt item (ks) of a receipt (k) of an article (a); its stock is
// what it received less what the invoice items naming it take. For one article
// or one lot that is a look-up per lot in ix_FaktStav_Lot; for a whole business
// line it is one pass over the items, grouped by lot.
const QString IssuedFromLot = QStringLiteral(
    "(SELECT SUM(fs.Kolicina) FROM _FaktStav fs WHERE fs.KalkOznaka = ks.Oznaka AND fs.KalkBroj = ks.Broj AND fs.KalkRbr = ks.Rbr)");
const QString IssuedByLot = QStringLiteral(
    " LEFT JOIN (SELECT KalkOznaka, KalkBroj, KalkRbr, SUM(Kolicina) AS Izdato FROM _FaktStav "
    "GROUP BY KalkOznaka, KalkBroj, KalkRbr) iz ON iz.KalkOznaka = ks.Oznaka AND iz.KalkBroj = ks.Broj AND iz.KalkRbr = ks.Rbr");

// The rate of the receipt's currency on the receipt's invoice date, what its lots
// were bought at: looked up once a receipt (the grouping keeps both engines from
// looking it up again for every lot).
const QString PurchaseRates = QStringLiteral(" LEFT JOIN (SELECT k2.Oznaka, k2.Broj, ")
                              + InvoiceSql::rateOn(QStringLiteral("k2.SifDev"), QStringLiteral("k2.DatFakture"))
                              + QStringLiteral(" AS Kurs FROM _Kalkul k2 WHERE k2.SifDev IS NOT NULL "
                                               "GROUP BY k2.Oznaka, k2.Broj, k2.SifDev, k2.DatFakture) kr "
                                               "ON kr.Oznaka = ks.Oznaka AND kr.Broj = ks.Broj");

struct LotList {
    QString columns; // the select list; {Stanje} stands for the lot's stock, kr.Kurs is its rate
    bool withRate = false;
    bool inStockOnly = false;
    QString order = QStringLiteral("ks.Oznaka, ks.Broj, ks.Rbr"); // empty: the engine's order
    QHash<QString, TypeInfo> types;
};

// One statement over the lots: each of @TipPosla (the receipt's business line),
// @SifArt, @Oznaka, @Broj and @Rbr that is given narrows the list.
void selectLots(Connection &c, const QVariantMap &params, const LotList &l, RowStore &out)
{
    const bool few = given(params, QStringLiteral("SifArt")) || given(params, QStringLiteral("Broj"));
    const QString stock = few ? QStringLiteral("(ks.Kolicina - COALESCE(") + IssuedFromLot + QStringLiteral(", 0))")
                              : QStringLiteral("(ks.Kolicina - COALESCE(iz.Izdato, 0))");
    QString columns = l.columns;
    columns.replace(QLatin1String("{Stanje}"), stock);
    QString sql = QStringLiteral("SELECT ") + columns
                  + QStringLiteral(" FROM _KalkulStav ks "
                                   "INNER JOIN _Kalkul k ON k.Oznaka = ks.Oznaka AND k.Broj = ks.Broj "
                                   "INNER JOIN _Artikli a ON a.Sifra = ks.SifArt");
    if (!few)
        sql += IssuedByLot;
    if (l.withRate)
        sql += PurchaseRates;
    sql += QStringLiteral(" LEFT JOIN _VrDok vd ON vd.Oznaka = ks.Oznaka "
                          "LEFT JOIN _Partner p ON p.Sifra = k.Partner "
                          "LEFT JOIN _Poslovi po ON po.Sifra = a.Posao "
                          "LEFT JOIN _Magacin mg ON mg.Sifra = k.Magacin");
    static const QList<QPair<QString, QString>> filters = {
        {QStringLiteral("TipPosla"), QStringLiteral("k.TipPosla = CAST(:TipPosla AS INTEGER)")},
        {QStringLiteral("SifArt"), QStringLiteral("ks.SifArt = CAST(:SifArt AS INTEGER)")},
        {QStringLiteral("Oznaka"), QStringLiteral("ks.Oznaka = CAST(:Oznaka AS INTEGER)")},
        {QStringLiteral("Broj"), QStringLiteral("ks.Broj = CAST(:Broj AS INTEGER)")},
        {QStringLiteral("Rbr"), QStringLiteral("ks.Rbr = CAST(:Rbr AS INTEGER)")},
    };
    QStringList where;
    for (const auto &f : filters)
        if (given(params, f.first))
            where << f.second;
    if (l.inStockOnly)
        where << stock + QStringLiteral(" > 0");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!l.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + l.order;
    c.exec(sql, params, &out, &l.types);
}

const QString LotColumns = QStringLiteral(
    "a.Sifra, a.Naziv, a.Pakovanje, a.JedMere, a.KatBroj, a.Tarifa, ks.DevCena, ks.FaktCena, ks.Rabat, "
    "vd.Naziv AS NazivDokumenta, vd.Ulaz, p.Naziv AS NazivPartnera, po.Naziv AS NazivPosla, a.Posao, "
    "mg.Naziv AS NazivMagacina, ks.Oznaka, ks.Broj, ks.Rbr, ks.RokTrajanja, {Stanje} AS Kolicina");

void spNaStanju(Connection &c, const QVariantMap &p, RowStore &out)
{
    LotList l;
    l.columns = LotColumns
                + QStringLiteral(", ks.ProdCena, a.InvBroj, a.Analiza, a.Grupa4, a.Grupa3, a.Grupa1, a.Grupa2, ks.ZavTros, "
                                 "k.DatFakture, k.DatKalkul, k.DatValute, k.SifDev, k.Partner, k.IntDok, k.KontaktOsoba, kr.Kurs");
    l.withRate = true;
    l.inStockOnly = true;
    // The chooser orders the rows as its layout says; sorting the whole list on the
    // server as well cost PostgreSQL a quarter of the time.
    l.order.clear();
    l.types = {{QStringLiteral("Kolicina"), decimal(2)}, {QStringLiteral("Kurs"), decimal(3)}};
    selectLots(c, p, l, out);
}

void spNaStanjuArtikal(Connection &c, const QVariantMap &p, RowStore &out)
{
    LotList l;
    l.columns = QStringLiteral(
        "a.Sifra, a.Naziv, a.Pakovanje, a.JedMere, a.KatBroj, a.Tarifa, a.InvBroj, ks.DevCena, ks.FaktCena, ks.ProdCena, ks.Rabat, "
        "vd.Naziv AS NazivDokumenta, vd.Ulaz, p.Naziv AS NazivPartnera, po.Naziv AS NazivPosla, a.Posao, "
        "mg.Naziv AS NazivMagacina, ks.Oznaka, ks.Broj, ks.Rbr, ks.RokTrajanja, {Stanje} AS Kolicina, "
        "k.IntDok, k.KontaktOsoba, k.Odeljenje, k.DatFakture, k.DatKalkul, k.DatValute, k.SifDev, k.Napomena, k.Magacin, "
        "k.TipPosla, p.Mesto, p.Pib, p.Adresa, p.HRabat, kr.Kurs, ") + InvoiceSql::purchasePrice(QStringLiteral("ks"))
        + QStringLiteral(" AS NabCena");
    // The lot's own currency and rate, also for a lot no longer in stock.
    l.withRate = true;
    l.types = {{QStringLiteral("Kolicina"), decimal(2)}, {QStringLiteral("NabCena"), decimal(2)}, {QStringLiteral("Kurs"), decimal(3)}};
    selectLots(c, p, l, out);
}

void spStanjeSifArtRok(Connection &c, const QVariantMap &p, RowStore &out)
{
    LotList l;
    l.columns = QStringLiteral("a.Sifra, a.Naziv AS NazivArtikla, {Stanje} AS Kolicina, ks.Oznaka, ks.Broj, ks.Rbr, "
                               "ks.RokTrajanja, ks.ProdCena");
    l.inStockOnly = true;
    // Shortest expiry first; a lot that never expires after every one that does.
    l.order = QStringLiteral("ks.RokTrajanja ASC NULLS LAST, ks.Oznaka, ks.Broj, ks.Rbr");
    l.types = {{QStringLiteral("Kolicina"), decimal(2)}};
    selectLots(c, p, l, out);
}

// The lot's stock once the item holds @Kolicina instead of the @PrethKol it held
// when its dialog opened. Only an explicit false in @IzracunajKolicinu leaves the
// item out and gives the stock as it stands.
void spKolicina(Connection &c, const QVariantMap &p, RowStore &out)
{
    const QVariant compute = valueOf(p, QStringLiteral("IzracunajKolicinu"));
    const bool itemCounts = compute.isNull() || compute.toBool();
    const Decimal takes = itemCounts ? decimalOf(p, QStringLiteral("Kolicina")) - decimalOf(p, QStringLiteral("PrethKol"))
                                     : Decimal();
    QVariantMap params = p;
    params.insert(QStringLiteral("Uzima"), QVariant::fromValue(takes));
    LotList l;
    l.columns = LotColumns;
    l.columns.replace(QLatin1String("a.Naziv,"), QLatin1String("a.Naziv AS NazivArtikla,"))
        .replace(QLatin1String("{Stanje} AS Kolicina"), QLatin1String("{Stanje} - CAST(:Uzima AS NUMERIC(18,2)) AS Kolicina"));
    TypeInfo name;
    name.type = FieldType::Text;
    name.size = 71;
    l.types = {{QStringLiteral("Kolicina"), decimal(2)}, {QStringLiteral("NazivArtikla"), name}};
    selectLots(c, params, l, out);
}

// ------------------------------------------------------------------ printing

void spStampaFakt(Connection &c, const QVariantMap &p, RowStore &out)
{
    // The payment term in whole days.
    const QString days = c.engine() == Engine::PostgreSQL
                             ? QStringLiteral("(f.DatValute - f.DatFakture)")
                             : QStringLiteral("CAST(julianday(f.DatValute) - julianday(f.DatFakture) AS INTEGER)");
    TypeInfo whole;
    whole.type = FieldType::Integer;
    const QHash<QString, TypeInfo> types{{QStringLiteral("Valuta"), whole}};
    c.exec(QStringLiteral("SELECT f.DatFakture, %1 AS Valuta, p.Naziv, p.Adresa, p.Mesto, f.KontaktOsoba, f.IntDok, "
                          "p.Pib AS PIB, r.Naziv AS NazivRadnika "
                          "FROM _Fakt f LEFT JOIN _Partner p ON p.Sifra = f.Partner LEFT JOIN _Radnici r ON r.Sifra = f.Radnik "
                          "WHERE f.Oznaka = CAST(:Oznaka AS INTEGER) AND f.Broj = CAST(:Broj AS INTEGER)")
               .arg(days),
           p, &out, &types);
    // The column keeps its table's spelling ("Pib"); the print names it as the buyer's PIB.
    const int pib = out.indexOf(QStringLiteral("Pib"));
    if (pib >= 0)
        out.info(pib).name = QStringLiteral("PIB");
}

// The item list's computed columns, per item: the invoice rule's base, VAT and
// total, the VAT and the total per unit.
QString itemFigures()
{
    const QString s = QStringLiteral("s");
    return QStringLiteral("%1 AS Vrednost, "
                          "COALESCE(divide(s.Rabat * 100, %1), 0) AS RabatProc, "
                          "divide(COALESCE(s.Rabat, 0), s.Kolicina) AS RabatPoj, "
                          "COALESCE(%2, 0) AS HRabatVr, "
                          "divide(s.Cena * s.HRabat, 100) AS HRabatPoj, "
                          "%3 AS Osnovica, %4 AS Porez, %5 AS CenaSaPDV, %6 AS UkupnoSaPDV")
        .arg(InvoiceSql::value(s), InvoiceSql::secondRebate(s), InvoiceSql::base(s),
             InvoiceSql::perUnit(InvoiceSql::vat(s), s), InvoiceSql::perUnit(InvoiceSql::total(s), s), InvoiceSql::total(s));
}

// The printed items: each row's base, VAT and total by the invoice rule, so
// "Ukupno" (the bases) plus the VAT lines is "Svega" to the cent; the VAT and
// the price with it per unit are those amounts over the quantity, the net price
// the exact base over it.
QString printItems()
{
    const QString s = QStringLiteral("s");
    const QString vat = InvoiceSql::vat(s);
    return QStringLiteral("SELECT s.Oznaka, s.Broj, s.Rbr, a.InvBroj, a.Naziv, s.Kolicina, s.Cena, s.Rabat, %1 AS CenaNeto, "
                          "%2 AS Porez, %3 AS CenaSaPDV, %4 AS UkupnoSaPDV, "
                          "round_money(COALESCE(divide(s.Rabat * 100, %5), 0)) AS RabatProc, %6 AS Osnovica, s.ProcPDV, "
                          "%7 AS PorezUkupan, a.JedMere, "
                          "CASE WHEN s.ProcPDV = 18 THEN %7 ELSE 0 END AS Porez18, "
                          "CASE WHEN s.ProcPDV = 8 THEN %7 ELSE 0 END AS Porez8 "
                          "FROM _FaktStav s INNER JOIN _Artikli a ON a.Sifra = s.SifArt "
                          "WHERE s.Oznaka = CAST(:Oznaka AS INTEGER) AND s.Broj = CAST(:Broj AS INTEGER) "
                          "ORDER BY s.Rbr")
        .arg(InvoiceSql::netPrice(s), InvoiceSql::perUnit(vat, s),
             InvoiceSql::perUnit(InvoiceSql::total(s), s), InvoiceSql::total(s), InvoiceSql::value(s), InvoiceSql::base(s), vat);
}

// A detail list: both of the header's @Oznaka and @Broj given, that header's rows;
// neither given, every row, for a dataset that follows its master and narrows
// the list to the master's row itself (then the narrowing finds the rows by
// the key). The rows' table comes first, so SQLite reads it, not a join, when
// only the parameters narrow it.
QString headerRows(const QString &alias)
{
    return QStringLiteral("(CAST(:Oznaka AS INTEGER) IS NULL OR %1.Oznaka = CAST(:Oznaka AS INTEGER)) "
                          "AND (CAST(:Broj AS INTEGER) IS NULL OR %1.Broj = CAST(:Broj AS INTEGER))")
        .arg(alias);
}

Procedure &decimals(Procedure &p, const QStringList &columns, int scale = 2)
{
    for (const QString &c : columns)
        p.column(c, FieldType::Decimal, 18, scale);
    return p;
}

void registerLists()
{
    const FieldType integer = FieldType::Integer;

    // Receipts of a business line.
    ProcedureCatalog::add(
        Procedure::query(QStringLiteral("KalkulLista"),
                         QStringLiteral("SELECT k.*, p.Naziv AS NazivPartnera, v.Naziv AS NazivValute, d.Naziv AS NazivDokumenta "
                                        "FROM _Kalkul k "
                                        "LEFT JOIN _Partner p ON p.Sifra = k.Partner "
                                        "LEFT JOIN _Valuta v ON v.SifDev = k.SifDev "
                                        "LEFT JOIN _VrDok d ON d.Oznaka = k.Oznaka "
                                        "WHERE k.TipPosla = CAST(:TipPosla AS INTEGER) "
                                        "ORDER BY k.Broj, k.Oznaka"))
            .param(QStringLiteral("@TipPosla"), integer)
            .key(QStringLiteral("Oznaka;Broj")));

    // Items (lots) of a receipt.
    ProcedureCatalog::add(Procedure::query(QStringLiteral("KalkulStavLista"),
                                           QStringLiteral("SELECT s.*, a.Naziv AS NazivArtikla, a.InvBroj, a.KatBroj "
                                                          "FROM _KalkulStav s CROSS JOIN _Artikli a "
                                                          "WHERE a.Sifra = s.SifArt AND ")
                                               + headerRows(QStringLiteral("s"))
                                               + QStringLiteral(" ORDER BY s.Oznaka, s.Broj, s.Rbr"))
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@Broj"), integer)
                              .key(QStringLiteral("Oznaka;Broj;Rbr")));

    // Another receipt carrying an internal document mark, of any business line and
    // document type; the receipt being edited (@Oznaka, @Broj) does not count, and
    // with neither given (a new receipt) every receipt does.
    ProcedureCatalog::add(Procedure::query(QStringLiteral("KalkulIntDok"),
                                           QStringLiteral("SELECT Oznaka, Broj FROM _Kalkul "
                                                          "WHERE IntDok = CAST(:IntDok AS VARCHAR(50)) "
                                                          "AND (CAST(:Oznaka AS INTEGER) IS NULL OR CAST(:Broj AS INTEGER) IS NULL "
                                                          "OR NOT (Oznaka = CAST(:Oznaka AS INTEGER) AND Broj = CAST(:Broj AS INTEGER))) "
                                                          "LIMIT 1"))
                              .param(QStringLiteral("@IntDok"), FieldType::Text, 50)
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@Broj"), integer));

    // Invoices of a business line with their running totals. The sums over the
    // items are taken in one pass grouped by invoice, and a narrowed list (one
    // invoice refreshed) groups that invoice's items only. The base, the VAT and
    // so the total with VAT are the sums of the items' rounded figures, as the
    // invoice prints them; the margin is over the items whose lot is still there
    // (their bases less the lots' purchase prices); what is owed is the total
    // less the payments. Each item's base is worked out twice (alone and under
    // its VAT) rather than four times, which cut a quarter of PostgreSQL's time
    // for the 400 000 items of a large company's business line. An item's factors are never missing (the columns are NOT NULL),
    // so the sum of second rebates needs no default; over no items every sum but
    // the payments' and the debt has no value. After the list's own columns come
    // the total with VAT and the debt. The screen orders the rows: a server-side
    // sort of 50 000 wide rows cost PostgreSQL a fifth of the time.
    const QString s = QStringLiteral("s");
    const QString paid = QStringLiteral("(SELECT COALESCE(SUM(u.Iznos), 0) FROM _FaktUplate u WHERE u.Oznaka = g.Oznaka AND u.Broj = g.Broj)");
    Procedure faktLista = Procedure::query(
        QStringLiteral("FaktLista"),
        QStringLiteral(
            "SELECT g.Oznaka, g.Broj, g.Partner, g.IntDok, g.KontaktOsoba, g.Odeljenje, g.DatFakture, g.DatValute, g.Napomena, "
            "g.Magacin, g.TipPosla, g.Radnik, g.RowVer, "
            "p.Naziv AS NazivPartnera, m.Naziv AS NazivMagacina, r.Naziv AS NazivRadnika, "
            "g.SumCena, g.SumKolicina, g.SumVrednost, g.SumRabat, g.SumOsnovica, %1 AS SumUplate, g.SumaHRabatVr, "
            "g.SumOsnovica - g.OsnovicaBezLota - g.SumNabavno AS SumMarza, g.SumOsnovica + g.SumPDV AS SumUkupno, "
            "COALESCE(g.SumOsnovica + g.SumPDV, 0) - %1 AS SumDug "
            "FROM (SELECT f.Oznaka, f.Broj, f.Partner, f.IntDok, f.KontaktOsoba, f.Odeljenje, f.DatFakture, f.DatValute, "
            "             f.Napomena, f.Magacin, f.TipPosla, f.Radnik, f.RowVer, "
            "             AVG(s.Cena) AS SumCena, SUM(s.Kolicina) AS SumKolicina, SUM(s.Kolicina * s.Cena) AS SumVrednost, "
            "             SUM(s.Rabat) AS SumRabat, "
            "             divide(SUM(s.Cena * s.Kolicina * s.HRabat), 100) AS SumaHRabatVr, "
            "             SUM(%2) AS SumOsnovica, SUM(%3) AS SumPDV, "
            "             COALESCE(SUM(CASE WHEN k.Oznaka IS NULL THEN %2 END), 0) AS OsnovicaBezLota, "
            "             SUM(%4 * s.Kolicina) AS SumNabavno "
            "      FROM _Fakt f "
            "      LEFT JOIN _FaktStav s ON s.Oznaka = f.Oznaka AND s.Broj = f.Broj "
            "      LEFT JOIN _KalkulStav k ON k.Oznaka = s.KalkOznaka AND k.Broj = s.KalkBroj AND k.Rbr = s.KalkRbr "
            "      WHERE f.TipPosla = CAST(:TipPosla AS INTEGER) "
            "      GROUP BY f.Oznaka, f.Broj) g "
            "LEFT JOIN _Partner p ON p.Sifra = g.Partner "
            "LEFT JOIN _Magacin m ON m.Sifra = g.Magacin "
            "LEFT JOIN _Radnici r ON r.Sifra = g.Radnik")
            .arg(paid, InvoiceSql::base(s), InvoiceSql::vat(s), InvoiceSql::purchasePrice(QStringLiteral("k"))));
    faktLista.param(QStringLiteral("@TipPosla"), integer).key(QStringLiteral("Oznaka;Broj"));
    ProcedureCatalog::add(decimals(faktLista, {QStringLiteral("SumCena"), QStringLiteral("SumKolicina"), QStringLiteral("SumVrednost"),
                                               QStringLiteral("SumRabat"), QStringLiteral("SumOsnovica"), QStringLiteral("SumUplate"),
                                               QStringLiteral("SumaHRabatVr"), QStringLiteral("SumMarza"), QStringLiteral("SumUkupno"),
                                               QStringLiteral("SumDug")}));

    // Items of an invoice with their figures. A division by a zero quantity has no value.
    Procedure faktStav = Procedure::query(QStringLiteral("FaktStavLista"),
                                          QStringLiteral("SELECT s.*, a.Naziv AS NazivArtikla, a.InvBroj, a.KatBroj, ") + itemFigures()
                                              + QStringLiteral(" FROM _FaktStav s CROSS JOIN _Artikli a WHERE a.Sifra = s.SifArt AND ")
                                              + headerRows(QStringLiteral("s"))
                                              + QStringLiteral(" ORDER BY s.Oznaka, s.Broj, s.Rbr"));
    faktStav.param(QStringLiteral("@Oznaka"), integer).param(QStringLiteral("@Broj"), integer).key(QStringLiteral("Oznaka;Broj;Rbr"));
    ProcedureCatalog::add(decimals(faktStav, {QStringLiteral("Vrednost"), QStringLiteral("RabatProc"), QStringLiteral("RabatPoj"),
                                              QStringLiteral("HRabatVr"), QStringLiteral("HRabatPoj"), QStringLiteral("Osnovica"),
                                              QStringLiteral("Porez"), QStringLiteral("CenaSaPDV"), QStringLiteral("UkupnoSaPDV")}));

    // Payments of an invoice, each with what the invoice still owed once it and
    // the payments numbered before it were made (the invoice's total with VAT by
    // the invoice rule less them).
    ProcedureCatalog::add(Procedure::query(QStringLiteral("FaktUplateLista"),
                                           QStringLiteral("SELECT u.*, COALESCE((SELECT SUM(%1) FROM _FaktStav s "
                                                          "WHERE s.Oznaka = u.Oznaka AND s.Broj = u.Broj), 0) "
                                                          "- (SELECT SUM(COALESCE(p.Iznos, 0)) FROM _FaktUplate p "
                                                          "WHERE p.Oznaka = u.Oznaka AND p.Broj = u.Broj AND p.Rbr <= u.Rbr) AS Dug "
                                                          "FROM _FaktUplate u WHERE ")
                                                   .arg(InvoiceSql::total(QStringLiteral("s")))
                                               + headerRows(QStringLiteral("u")) + QStringLiteral(" ORDER BY u.Oznaka, u.Broj, u.Rbr"))
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@Broj"), integer)
                              .key(QStringLiteral("Oznaka;Broj;Rbr"))
                              .column(QStringLiteral("Dug"), FieldType::Decimal, 18, 2));
}

void registerStock()
{
    const FieldType integer = FieldType::Integer;
    auto lotParams = [&](Procedure p) {
        return p.param(QStringLiteral("@TipPosla"), integer)
            .param(QStringLiteral("@SifArt"), integer)
            .param(QStringLiteral("@Oznaka"), integer)
            .param(QStringLiteral("@Broj"), integer)
            .param(QStringLiteral("@Rbr"), integer)
            .key(QStringLiteral("Broj;Rbr;Oznaka;Sifra"));
    };
    ProcedureCatalog::add(lotParams(Procedure::code(QStringLiteral("sp_NaStanju"), spNaStanju)));
    ProcedureCatalog::add(lotParams(Procedure::code(QStringLiteral("sp_NaStanjuArtikal"), spNaStanjuArtikal)));
    ProcedureCatalog::add(Procedure::code(QStringLiteral("sp_StanjeSifArtRok"), spStanjeSifArtRok)
                              .param(QStringLiteral("@SifArt"), integer)
                              .key(QStringLiteral("Oznaka;Broj;Rbr")));
    // @PrethKol takes a quantity as the item holds it (two decimals), not only whole units.
    ProcedureCatalog::add(Procedure::code(QStringLiteral("sp_Kolicina"), spKolicina)
                              .param(QStringLiteral("@Broj"), integer)
                              .param(QStringLiteral("@Rbr"), integer)
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@TipPosla"), integer)
                              .param(QStringLiteral("@SifArt"), integer)
                              .param(QStringLiteral("@Kolicina"), FieldType::Decimal, 18, 2)
                              .param(QStringLiteral("@PrethKol"), FieldType::Decimal, 18, 2)
                              .param(QStringLiteral("@IzracunajKolicinu"), FieldType::Boolean)
                              .key(QStringLiteral("Oznaka;Broj;Rbr")));
    ProcedureCatalog::add(Procedure::query(QStringLiteral("sp_KalkProveraIzlKol"),
                                           QStringLiteral("SELECT SUM(Kolicina) AS Kolicina FROM _FaktStav "
                                                          "WHERE KalkOznaka = CAST(:Oznaka AS INTEGER) AND KalkBroj = CAST(:Broj AS INTEGER) "
                                                          "AND KalkRbr = CAST(:Rbr AS INTEGER)"))
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@Broj"), integer)
                              .param(QStringLiteral("@Rbr"), integer)
                              .column(QStringLiteral("Kolicina"), FieldType::Decimal, 18, 2));
    // Oldest first, so the last row is the latest price; a receipt without a date counts as the oldest.
    ProcedureCatalog::add(Procedure::query(QStringLiteral("sp_PosDevCena"),
                                           QStringLiteral("SELECT ks.SifArt, ks.DevCena, k.DatFakture FROM _KalkulStav ks "
                                                          "INNER JOIN _Kalkul k ON k.Oznaka = ks.Oznaka AND k.Broj = ks.Broj "
                                                          "WHERE ks.SifArt = CAST(:SifArt AS INTEGER) "
                                                          "ORDER BY k.DatFakture ASC NULLS FIRST, ks.Oznaka, ks.Broj, ks.Rbr"))
                              .param(QStringLiteral("@SifArt"), integer));
    // The rate of a date: the newest row up to it that has one, the user's Iznos
    // or, where none was typed, the bank's NBS (what the rate download writes).
    ProcedureCatalog::add(Procedure::query(QStringLiteral("sp_Valuta"),
                                           QStringLiteral("SELECT v.SifDev, v.VaziOd, %1 AS Iznos, v.JedMere FROM _ValutaDatum v "
                                                          "WHERE v.SifDev = CAST(:SifDev AS VARCHAR(3)) AND v.VaziOd <= CAST(:datum AS DATE) "
                                                          "AND %1 IS NOT NULL ORDER BY v.VaziOd DESC LIMIT 1")
                                               .arg(InvoiceSql::rate(QStringLiteral("v"))))
                              .param(QStringLiteral("@SifDev"), FieldType::Text, 3)
                              .param(QStringLiteral("@datum"), FieldType::DateTime)
                              .column(QStringLiteral("Iznos"), FieldType::Decimal, 18, 3));
}

void registerInvoiceTools()
{
    const FieldType integer = FieldType::Integer;
    // Stored at two places, rounded half away from zero, whatever the caller's float.
    ProcedureCatalog::add(Procedure::query(QStringLiteral("sp_HRabatUpdate"),
                                           QStringLiteral("UPDATE _FaktStav SET HRabat = round_money(CAST(:HRabat AS NUMERIC)) "
                                                          "WHERE Oznaka = CAST(:Oznaka AS INTEGER) AND Broj = CAST(:Broj AS INTEGER)"))
                              .param(QStringLiteral("@HRabat"), FieldType::Float)
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@Broj"), integer));
    ProcedureCatalog::add(Procedure::code(QStringLiteral("sp_StampaFakt"), spStampaFakt)
                              .param(QStringLiteral("@Oznaka"), integer)
                              .param(QStringLiteral("@Broj"), integer));
    Procedure items = Procedure::query(QStringLiteral("sp_StampaFaktStav"), printItems());
    items.param(QStringLiteral("@Oznaka"), integer).param(QStringLiteral("@Broj"), integer).key(QStringLiteral("Oznaka;Broj;Rbr"));
    ProcedureCatalog::add(decimals(items, {QStringLiteral("CenaNeto"), QStringLiteral("Porez"), QStringLiteral("CenaSaPDV"),
                                           QStringLiteral("UkupnoSaPDV"), QStringLiteral("RabatProc"), QStringLiteral("Osnovica"),
                                           QStringLiteral("PorezUkupan"), QStringLiteral("Porez18"), QStringLiteral("Porez8")}));
}

} // namespace

void registerDocumentProcedures()
{
    registerLists();
    registerStock();
    registerInvoiceTools();
}
