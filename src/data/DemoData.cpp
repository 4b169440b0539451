/*
 * Fills a company database with one fixed, repeatable demo company. It writes the company's
 * registry row, code catalogues, partners with contacts, articles and monthly exchange rates. It
 * then adds receipts that create stock lots, invoices that draw those lots down, payments and a
 * phone book. DemoCompany::build runs these steps in an order each later step relies on, and they
 * share one seeded generator plus in-memory lists of suppliers, buyers, contacts, euro rates and
 * lots. Every value comes from that generator in sequence, so adding, removing or reordering any
 * draw changes all data produced after it.
 */
#include "DemoData.h"

#include "Connection.h"
#include "Decimal.h"
#include "InvoiceRule.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <random>
#include <vector>

namespace {

// Documents lie in the months before this day rather than before the real
// date, so every demo database holds the same company.
const QDate DemoToday(2026, 12, 1);
// First month of the exchange-rate history; currencies() writes one rate per month from here up to
// DemoToday.
const QDate FirstRate(2025, 1, 1);

// Literals in this file are UTF-8 text with Serbian letters, decoded here into QString.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Random source whose outputs depend only on the seed, so the demo data is identical on every run.
class Rng {
public:
    explicit Rng(quint32 seed) : m_g(seed) {}
    // The mt19937 sequence is fixed by the standard, the library distributions
    // are not: ranges are cut by hand so every platform builds the same data.
    int between(int lo, int hi) { return lo + int(m_g() % quint32(hi - lo + 1)); }
    // True for draws 0 to percent-1 out of 100, so chance(60) holds for 60 of the 100 values.
    bool chance(int percent) { return between(0, 99) < percent; }
    template <class T>
    const T &pick(const std::vector<T> &v) { return v[size_t(between(0, int(v.size()) - 1))]; }
    template <class T>
    void shuffle(std::vector<T> &v)
    {
        // Walks from the last slot down, swapping each with a drawn slot at or before it; the
        // number of draws consumed depends on the vector's length.
        for (size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[size_t(between(0, int(i) - 1))]);
    }

private:
    std::mt19937 m_g;
};

// a * b / d rounded half away from zero (d is never 0).
qint64 mulDiv(qint64 a, qint64 b, qint64 d) { return (Decimal(a, 0) * Decimal(b, 0)).dividedBy(Decimal(d, 0), 0)->units(); }

QVariant dec(qint64 units, int scale) { return QVariant::fromValue(Decimal(units, scale)); }
// Paras are hundredths of a dinar: money(100) is 1.00.
QVariant money(qint64 paras) { return dec(paras, 2); }
// An empty string becomes an invalid QVariant rather than empty text.
QVariant text(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Nobody books on a weekend: Saturday and Sunday move to Monday.
QDate workday(QDate d)
{
    if (d.dayOfWeek() == Qt::Saturday)
        return d.addDays(2);
    if (d.dayOfWeek() == Qt::Sunday)
        return d.addDays(1);
    return d;
}

// Serbian tax number: eight digits and an ISO 7064 MOD 11,10 check digit.
QString pibFor(int first8)
{
    // pibFor(10000000) runs the digits 1 and seven zeros through the product: p goes 2, 4, 8, 5,
    // 10, 9, 7, 3, and (11 - 3) % 10 gives the check 8, so "100000008". Callers pass eight-digit
    // numbers.
    const QString digits = QString::number(first8);
    int p = 10;
    for (QChar ch : digits) {
        int s = (ch.digitValue() + p) % 10;
        if (s == 0)
            s = 10;
        p = (2 * s) % 11;
    }
    return digits + QString::number((11 - p) % 10);
}

// Bank account bank-number-check (3-13-2), the check being ISO 7064 MOD 97-10.
QString accountFor(int bank, qint64 number)
{
    // The bank number is padded to three digits and the account to thirteen: accountFor(5, 7)
    // gives the body "0050000000000007".
    const QString body = QStringLiteral("%1%2").arg(bank, 3, 10, QLatin1Char('0')).arg(number, 13, 10, QLatin1Char('0'));
    int rest = 0;
    // Appending "00" and reducing digit by digit keeps the remainder below 97. For that body the
    // remainder is 52, so the check is 98 - 52 = 46 and the result is "005-0000000000007-46".
    for (QChar ch : body + QStringLiteral("00"))
        rest = (rest * 10 + ch.digitValue()) % 97;
    return QStringLiteral("%1-%2-%3").arg(body.left(3), body.mid(3)).arg(98 - rest, 2, 10, QLatin1Char('0'));
}

// EAN-13 under the Serbian GS1 prefix 860.
QString eanFor(int article)
{
    // Twelve digits: a fixed seven-digit stem and the article code padded to five.
    const QString body = QStringLiteral("8604172%1").arg(article, 5, 10, QLatin1Char('0'));
    int sum = 0;
    // Weights alternate 1 and 3 from the left. For article 1 the sum is 65, so the check digit is
    // (10 - 5) % 10 = 5.
    for (int i = 0; i < 12; ++i)
        sum += body.at(i).digitValue() * (i % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

void insert(Connection &c, const char *table, const QVariantMap &row)
{
    // Column and parameter names are the map's keys, in the key order QVariantMap keeps. Table and
    // column names go into the statement text, while the values are bound by name.
    QStringList cols, params;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        cols << it.key();
        params << QLatin1Char(':') + it.key();
    }
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(QLatin1String(table), cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
           row);
}

void insertNames(Connection &c, const char *table, std::initializer_list<const char *> names)
{
    // Codes start at 1 and follow the order of the list.
    int code = 0;
    for (const char *n : names)
        insert(c, table, {{QStringLiteral("Sifra"), ++code}, {QStringLiteral("Naziv"), u(n)}});
}

// Catalogue rows. Codes are the position in the list, counted from 1.

const char *const Districts[] = {"Južnobački", "Sremski", "Grad Beograd", "Severnobački",
                                 "Srednjebanatski", "Nišavski", "Šumadijski", "Zlatiborski"};
const char *const Areas[] = {"Novi Sad i okolina", "Srem", "Beograd", "Bačka i Banat", "Centralna i južna Srbija"};

// district and area are 1-based positions in Districts and Areas; dial is the area code used in
// partners' phone numbers.
struct Town {
    const char *name;
    int district;
    int area;
    const char *dial;
};
const Town Towns[] = {
    {"Novi Sad", 1, 1, "021"},          {"Bačka Palanka", 1, 1, "021"}, {"Sremska Mitrovica", 2, 2, "022"},
    {"Ruma", 2, 2, "022"},              {"Inđija", 2, 2, "022"},        {"Beograd", 3, 3, "011"},
    {"Subotica", 4, 4, "024"},          {"Zrenjanin", 5, 4, "023"},     {"Niš", 6, 5, "018"},
    {"Kragujevac", 7, 5, "034"},        {"Užice", 8, 5, "031"},
};
// Numbered in the same order as Towns, so a TownCode minus one indexes that array.
enum TownCode { NoviSad = 1, BackaPalanka, SremskaMitrovica, Ruma, Indjija, Beograd, Subotica, Zrenjanin, Nis, Kragujevac, Uzice };

// Numbered in the same order as the _Grupa2 names in catalogues(), so articles' brand fields and
// suppliers' brand lists refer to those codes.
enum Brand { Ravnica = 1, Panonija, IzvorSumadija, Fruska, Cistoca, Lepotica, ZlatniKlas, Slatko, Banatsko };

// A partner's code is its position in partnerDefs() plus one, and an empty brand list makes it a
// buyer.
struct PartnerDef {
    const char *name;
    int town;
    const char *address;
    int hrabat;                // house discount in percent
    std::vector<int> brands;   // what a supplier delivers; empty for a buyer
    bool euro = false;         // invoices in euros
};

const std::vector<PartnerDef> &partnerDefs()
{
    static const std::vector<PartnerDef> list = {
        // Suppliers
        {"Žitopromet Ravnica d.o.o.", Zrenjanin, "Kikindski put 12", 0, {Ravnica, ZlatniKlas}},
        {"Mlekara Panonija a.d.", Subotica, "Segedinski put 88", 0, {Panonija}},
        {"Izvor Šumadija d.o.o.", Kragujevac, "Kralja Petra I 41", 0, {IzvorSumadija}},
        {"Fruška Vina d.o.o.", Indjija, "Vojvode Stepe 17", 0, {Fruska}},
        {"Čistoća Hem d.o.o.", Beograd, "Bulevar vojvode Mišića 55", 0, {Cistoca}},
        {"Lepotica Kozmetik d.o.o.", Beograd, "Omladinskih brigada 90", 0, {Lepotica}, true},
        {"Zlatni klas Mlin a.d.", BackaPalanka, "Industrijska zona bb", 0, {ZlatniKlas}},
        {"Veletrgovina Srem d.o.o.", SremskaMitrovica, "Fruškogorska 21", 0, {Ravnica, Fruska, Slatko}},
        {"Konditor Slatko d.o.o.", Nis, "Bulevar Nemanjića 28", 0, {Slatko}},
        {"Đerdap Import-Export d.o.o.", Beograd, "Gospodara Vučića 120", 0, {Fruska, Lepotica, Slatko}, true},
        {"Agro Zlatibor d.o.o.", Uzice, "Dimitrija Tucovića 63", 0, {Ravnica, Fruska}},
        {"Banat Pivo d.o.o.", Zrenjanin, "Novosadska 5", 0, {Banatsko}},
        // Buyers
        {"Kafana 'Kod Mike'", NoviSad, "Kisačka 14", 0, {}},
        {"Market Šumadinka", Kragujevac, "Karađorđeva 9", 2, {}},
        {"Prodavnica Kod Đoleta", Ruma, "Glavna 132", 0, {}},
        {"Supermarket Dunav d.o.o.", NoviSad, "Bulevar cara Lazara 79", 10, {}},
        {"Minimarket Čarapić", Beograd, "Ustanička 64", 2, {}},
        {"Trgovina Žarković STR", Indjija, "Novosadska 38", 0, {}},
        {"Pekara Zlatno zrno", NoviSad, "Temerinska 51", 0, {}},
        {"Restoran Stari Sremac", SremskaMitrovica, "Svetog Dimitrija 6", 5, {}},
        {"Hotel Palić d.o.o.", Subotica, "Park heroja 3", 10, {}},
        {"Market Lazarević", Zrenjanin, "Cara Dušana 24", 2, {}},
        {"Diskont Ćirić", Nis, "Vizantijski bulevar 11", 5, {}},
        {"Apoteka Zdravlje Plus", Beograd, "Njegoševa 47", 0, {}},
        {"Trgovinska radnja Šćepanović", Uzice, "Nikole Pašića 19", 0, {}},
        {"Mini market Jović", BackaPalanka, "Žarka Zrenjanina 8", 0, {}},
        {"Veleprodaja Milošević d.o.o.", Beograd, "Autoput za Zagreb 22", 10, {}},
        {"Market Petrovaradin", NoviSad, "Preradovićeva 35", 2, {}},
        {"Samoposluga Bačka", Subotica, "Matije Gupca 16", 0, {}},
        {"Kafe bar Đurđevak", Ruma, "Orlovićeva 2", 0, {}},
        {"Restoran Savski talas", Beograd, "Karađorđeva 71", 5, {}},
        {"Prodavnica Zelena pijaca", Kragujevac, "Kneza Miloša 30", 0, {}},
        {"Trgovina Marković i sinovi d.o.o.", Nis, "Obrenovićeva 45", 5, {}},
        {"Kiosk Novosti Vukić", NoviSad, "Zmaj Jovina 4", 0, {}},
        {"Bife Kod Žike", Indjija, "Kralja Petra I 90", 0, {}},
        {"Market Ljubičić", SremskaMitrovica, "Kuzminska 27", 2, {}},
        {"Ugostiteljska radnja Čubura", Beograd, "Maksima Gorkog 13", 0, {}},
        {"Market Stražilovo", Indjija, "Cara Lazara 55", 2, {}},
        {"Salaš Đukić", NoviSad, "Čenejski put 140", 5, {}},
        {"PU Radosno detinjstvo", NoviSad, "Pap Pavla 1", 10, {}},
    };
    return list;
}

// Family, Packaging and Tariff follow the order of the _Grupa1, _Grupa3 and _Tarife names written
// in catalogues().
enum Family { Prehrana = 1, Pice, Slatkisi, Kozmetika, Higijena, Ambalaza };
enum Packaging { Rinfuza = 1, Kesa, Boca, Limenka, Kutija, Tegla, Tuba };
enum Tariff { Opsta = 1, Posebna, Oslobodjeno };

// An article's code is its position in articleDefs() plus one; receipts and invoices keep the
// zero-based index and add one when writing SifArt.
struct ArticleDef {
    const char *name;
    int line; // business line: 1 wholesale, 2 retail
    int family, brand, packaging, cls, tariff;
    const char *packing;
    const char *unit;
    int price;       // usual purchase price in paras
    int shelfMonths; // 0: does not expire
};

const std::vector<ArticleDef> &articleDefs()
{
    static const std::vector<ArticleDef> list = {
        {"Brašno T-500", 1, Prehrana, ZlatniKlas, Kesa, 1, Posebna, "1 kg", "kg", 6500, 12},
        {"Brašno T-400 5 kg", 1, Prehrana, ZlatniKlas, Kesa, 1, Posebna, "5 kg", "kom", 38900, 12},
        {"Šećer kristal", 1, Prehrana, Ravnica, Kesa, 1, Posebna, "1 kg", "kg", 9900, 24},
        {"Suncokretovo ulje", 1, Prehrana, Ravnica, Boca, 1, Posebna, "1 l", "l", 18900, 12},
        {"Pirinač dugo zrno", 1, Prehrana, Ravnica, Kesa, 2, Opsta, "1 kg", "kg", 21000, 18},
        {"Testenina špagete 500 g", 1, Prehrana, ZlatniKlas, Kesa, 2, Opsta, "0,5 kg", "kom", 11500, 18},
        {"Mleko 2,8% mm", 1, Prehrana, Panonija, Kutija, 1, Posebna, "1 l", "l", 13900, 3},
        {"Jogurt 1,5 l", 1, Prehrana, Panonija, Boca, 1, Posebna, "1,5 l", "kom", 17900, 1},
        {"Sir gauda", 1, Prehrana, Panonija, Rinfuza, 2, Opsta, "1 kg", "kg", 89000, 4},
        {"Pavlaka 20% mm 400 g", 1, Prehrana, Panonija, Kutija, 2, Opsta, "0,4 kg", "kom", 16500, 1},
        {"Kafa mlevena 200 g", 1, Prehrana, Ravnica, Kesa, 1, Opsta, "0,2 kg", "kom", 34500, 12},
        {"Čaj 'Planinski' 20 kesica", 1, Prehrana, Ravnica, Kutija, 3, Opsta, "20 kom", "kom", 9800, 24},
        {"Pasulj beli tetovac", 1, Prehrana, Ravnica, Kesa, 2, Opsta, "1 kg", "kg", 32000, 12},
        {"Med livadski 900 g", 1, Prehrana, Fruska, Tegla, 3, Opsta, "0,9 kg", "kom", 98000, 24},
        {"Ajvar ljuti 680 g", 1, Prehrana, Ravnica, Tegla, 2, Opsta, "0,68 kg", "kom", 42000, 18},
        {"Kisela voda 1,5 l", 1, Pice, IzvorSumadija, Boca, 1, Opsta, "6 kom", "kom", 7900, 12},
        {"Negazirana voda 0,5 l", 1, Pice, IzvorSumadija, Boca, 1, Opsta, "24 kom", "kom", 4500, 12},
        {"Sok od pomorandže 1 l", 1, Pice, IzvorSumadija, Kutija, 1, Opsta, "12 kom", "kom", 14900, 9},
        {"Sok od jabuke 0,2 l", 1, Pice, IzvorSumadija, Boca, 2, Opsta, "24 kom", "kom", 6500, 9},
        {"Pivo svetlo 0,5 l limenka", 1, Pice, Banatsko, Limenka, 1, Opsta, "24 kom", "kom", 8900, 9},
        {"Pivo svetlo 0,5 l povratna boca", 1, Pice, Banatsko, Boca, 1, Opsta, "20 kom", "kom", 7200, 6},
        {"Vino belo graševina 0,75 l", 1, Pice, Fruska, Boca, 2, Opsta, "6 kom", "kom", 52000, 36},
        {"Vino crno vranac 0,75 l", 1, Pice, Fruska, Boca, 2, Opsta, "6 kom", "kom", 61000, 36},
        {"Rakija šljivovica 0,7 l", 1, Pice, Fruska, Boca, 3, Opsta, "6 kom", "kom", 125000, 60},
        {"Čokolada mlečna 100 g", 1, Slatkisi, Slatko, Kutija, 1, Opsta, "20 kom", "kom", 13500, 12},
        {"Keks sa medom 300 g", 1, Slatkisi, Slatko, Kesa, 2, Opsta, "12 kom", "kom", 15900, 12},
        {"Napolitanke lešnik 500 g", 1, Slatkisi, Slatko, Kutija, 2, Opsta, "10 kom", "kom", 27900, 12},
        {"Čips slani 150 g", 1, Slatkisi, Slatko, Kesa, 2, Opsta, "18 kom", "kom", 14500, 9},
        {"Flips kikiriki 90 g", 1, Slatkisi, Slatko, Kesa, 1, Opsta, "30 kom", "kom", 7900, 9},
        {"Deterdžent za veš 3 kg", 1, Higijena, Cistoca, Kutija, 1, Opsta, "4 kom", "kom", 89000, 36},
        {"Tečnost za sudove 1 l", 1, Higijena, Cistoca, Boca, 1, Opsta, "12 kom", "kom", 17900, 36},
        {"Toalet papir 10 rolni", 1, Higijena, Cistoca, Kesa, 1, Opsta, "10 kom", "kom", 39900, 60},
        {"Sredstvo za podove 1 l", 1, Higijena, Cistoca, Boca, 3, Opsta, "12 kom", "kom", 22900, 36},
        {"Povratna ambalaža – gajba", 1, Ambalaza, Banatsko, Rinfuza, 3, Oslobodjeno, "1 kom", "kom", 25000, 0},
        {"Povratna boca 0,5 l", 1, Ambalaza, Banatsko, Boca, 3, Oslobodjeno, "1 kom", "kom", 1500, 0},
        {"Kafa u zrnu", 1, Prehrana, Ravnica, Kesa, 2, Opsta, "1 kg", "kg", 159000, 12},

        {"Šampon za kosu 400 ml", 2, Kozmetika, Lepotica, Boca, 1, Opsta, "0,4 l", "kom", 29900, 36},
        {"Regenerator za kosu 200 ml", 2, Kozmetika, Lepotica, Boca, 2, Opsta, "0,2 l", "kom", 24900, 36},
        {"Krema za ruke 75 ml", 2, Kozmetika, Lepotica, Tuba, 2, Opsta, "75 ml", "kom", 19900, 24},
        {"Krema za lice noćna 50 ml", 2, Kozmetika, Lepotica, Tegla, 3, Opsta, "50 ml", "kom", 89000, 24},
        {"Pasta za zube 75 ml", 2, Higijena, Cistoca, Tuba, 1, Opsta, "75 ml", "kom", 14900, 24},
        {"Četkica za zube srednja", 2, Higijena, Cistoca, Kutija, 1, Opsta, "1 kom", "kom", 11900, 0},
        {"Tečni sapun 500 ml", 2, Higijena, Cistoca, Boca, 1, Opsta, "0,5 l", "kom", 16900, 36},
        {"Sapun sa mlekom 100 g", 2, Higijena, Lepotica, Kutija, 2, Opsta, "4 kom", "kom", 5900, 36},
        {"Dezodorans sprej 150 ml", 2, Kozmetika, Lepotica, Limenka, 1, Opsta, "150 ml", "kom", 27900, 36},
        {"Gel za tuširanje 250 ml", 2, Kozmetika, Lepotica, Boca, 2, Opsta, "0,25 l", "kom", 21900, 36},
        {"Vlažne maramice 72 kom", 2, Higijena, Cistoca, Kesa, 2, Opsta, "72 kom", "kom", 15900, 24},
        {"Pelene za bebe 4, 44 kom", 2, Higijena, Cistoca, Kesa, 1, Opsta, "44 kom", "kom", 149000, 36},
        {"Brijač jednokratni 5 kom", 2, Kozmetika, Lepotica, Kesa, 3, Opsta, "5 kom", "kom", 24900, 0},
        {"Losion posle brijanja 100 ml", 2, Kozmetika, Lepotica, Boca, 3, Opsta, "0,1 l", "kom", 59900, 36},
        {"Mleko za telo 400 ml", 2, Kozmetika, Lepotica, Boca, 2, Opsta, "0,4 l", "kom", 39900, 24},
        {"Ženski ulošci 10 kom", 2, Higijena, Cistoca, Kutija, 1, Opsta, "10 kom", "kom", 17900, 36},
        {"Dvopek integralni 200 g", 2, Prehrana, ZlatniKlas, Kesa, 2, Opsta, "0,2 kg", "kom", 12900, 6},
        {"Kisela voda 0,5 l", 2, Pice, IzvorSumadija, Boca, 1, Opsta, "1 kom", "kom", 5900, 12},
        {"Energetski napitak 0,25 l", 2, Pice, IzvorSumadija, Limenka, 2, Opsta, "1 kom", "kom", 11900, 12},
        {"Čokoladni bomboni 200 g", 2, Slatkisi, Slatko, Kutija, 3, Opsta, "1 kom", "kom", 44900, 12},
        {"Žvakaće gume 10 kom", 2, Slatkisi, Slatko, Kutija, 2, Opsta, "10 kom", "kom", 6900, 18},
        {"Kikiriki pečeni slani", 2, Slatkisi, Slatko, Kesa, 2, Opsta, "0,2 kg", "kg", 69000, 9},
        {"Sok od višnje 1 l", 2, Pice, Fruska, Kutija, 2, Opsta, "1 l", "l", 19900, 9},
        {"Ledeni čaj breskva 1,5 l", 2, Pice, IzvorSumadija, Boca, 2, Opsta, "1,5 l", "kom", 15900, 9},
    };
    return list;
}

// One row of the VAT history: the percent in force for a tariff from a start date on.
struct TariffRate {
    int tariff;
    QDate from;
    int percent;
};

const std::vector<TariffRate> &tariffRates()
{
    static const std::vector<TariffRate> list = {
        {Opsta, QDate(2005, 1, 1), 18},       {Opsta, QDate(2012, 10, 1), 20},
        {Posebna, QDate(2005, 1, 1), 8},      {Posebna, QDate(2014, 1, 1), 10},
        {Oslobodjeno, QDate(2005, 1, 1), 0},
    };
    return list;
}

int vatOn(int tariff, QDate day)
{
    // Keeps the entry with the latest start on or before day. For the general tariff on a day
    // after both its start dates that is the later one, 20; a day before every start gives 0.
    QDate best;
    int percent = 0;
    for (const TariffRate &r : tariffRates())
        if (r.tariff == tariff && r.from <= day && (!best.isValid() || r.from > best)) {
            best = r.from;
            percent = r.percent;
        }
    return percent;
}

struct CurrencyDef {
    const char *code;
    const char *name;
    int start; // thousandths of a dinar
};
const CurrencyDef Currencies[] = {
    {"EUR", "Evro", 117180}, {"USD", "Američki dolar", 108420}, {"CHF", "Švajcarski franak", 120350}, {"GBP", "Funta", 136070}};

const char *const FirstNames[] = {"Milan", "Dragana", "Zoran", "Snežana", "Đorđe", "Milica", "Goran", "Tijana",
                                  "Nenad", "Ljiljana", "Vladimir", "Jasmina", "Saša", "Branka", "Aleksandar",
                                  "Biljana", "Željko", "Vesna", "Predrag", "Katarina"};
const char *const Surnames[] = {"Jovanović", "Petrović", "Nikolić", "Marković", "Đorđević", "Stojanović", "Ilić",
                                "Stanković", "Pavlović", "Milošević", "Popović", "Živković", "Todorović", "Kostić",
                                "Šarić", "Vučković", "Babić", "Lukić", "Savić", "Kovačević", "Čolić", "Ćosić"};

// A contact person and desk, remembered per partner so documents can name one.
struct Contact {
    QString person;
    QString department;
};

// One receipt item: the stock an invoice item draws from.
struct Lot {
    // oznaka, broj and rbr identify the receipt item the lot came from; invoice items store them
    // as KalkOznaka, KalkBroj and KalkRbr.
    int oznaka, broj, rbr;
    int article; // index into articleDefs()
    int line, warehouse;
    QDate received;
    qint64 left;  // hundredths of a unit
    qint64 price; // selling price in paras
};

// Holds the state the build steps share; build() must run them in the order shown.
class DemoCompany {
public:
    // The fixed seed makes the whole company reproducible.
    explicit DemoCompany(Connection &c) : m_c(c), m_rng(20261201u) {}

    void build()
    {
        // Order matters: catalogues supply the codes partners and articles refer to, and
        // partners() fills the supplier, buyer and contact lists. currencies() fills the euro
        // history euroOn reads, and receipts() creates the lots invoices() sells from.
        company();
        catalogues();
        partners();
        articles();
        currencies();
        receipts();
        invoices();
        phoneBook();
    }

private:
    void company();
    void catalogues();
    void partners();
    void articles();
    void currencies();
    void receipts();
    void invoices();
    void payments(int oznaka, int broj, QDate invoiced, qint64 total);
    void phoneBook();

    // The partner must have contacts; partners() gives every partner one to three.
    const Contact &someContact(int partner) { return m_rng.pick(m_contacts[partner]); }
    qint64 euroOn(QDate day) const;
    // Any unit other than "kom" counts as measured, and such quantities then come in steps of
    // 0.50.
    static bool byWeight(const ArticleDef &a) { return qstrcmp(a.unit, "kom") != 0; }

    Connection &m_c;
    Rng m_rng;
    QHash<int, std::vector<Contact>> m_contacts; // by partner code
    std::vector<int> m_suppliers, m_buyers;
    // Entries are added in ascending month order, which euroOn relies on.
    std::vector<std::pair<QDate, qint64>> m_euro; // month start, thousandths
    std::vector<Lot> m_lots;
};

void DemoCompany::company()
{
    // Updates the registry row with code 1, so that row must already exist; the tax number and
    // account get their check digits from the helpers above.
    m_c.exec(QStringLiteral("UPDATE _regi SET regName = :name, regAdresa = :adresa, regMesto = :mesto, regPTT = :ptt, "
                            "regTel = :tel, regFax = :fax, regEmail = :email, regDrzava = :drzava, regPib = :pib, "
                            "regBanka = :banka, regMaticni = :maticni, regWeb = :web, regSifraDelat = :delat "
                            "WHERE Sifra = 1"),
             {{QStringLiteral("name"), u("Vendrolis Trgovina d.o.o.")},
              {QStringLiteral("adresa"), u("Bulevar oslobođenja 46")},
              {QStringLiteral("mesto"), u("Novi Sad")},
              {QStringLiteral("ptt"), u("21000")},
              {QStringLiteral("tel"), u("021/4780-200")},
              {QStringLiteral("fax"), u("021/4780-201")},
              {QStringLiteral("email"), u("office@vendrolis.rs")},
              {QStringLiteral("drzava"), u("Srbija")},
              {QStringLiteral("pib"), pibFor(10536284)},
              {QStringLiteral("banka"), u("Vojvođanska banka a.d. Novi Sad, ") + accountFor(355, 1000412578)},
              {QStringLiteral("maticni"), u("20845613")},
              {QStringLiteral("web"), u("www.vendrolis.rs")},
              {QStringLiteral("delat"), u("4639")}});
}

void DemoCompany::catalogues()
{
    insert(m_c, "_Poslovi", {{QStringLiteral("Sifra"), 2}, {QStringLiteral("Naziv"), u("Maloprodaja")}});

    int code = 0;
    // Codes follow array order, which is what Town's district and area numbers and TownCode depend
    // on.
    for (const char *d : Districts)
        insert(m_c, "_Region1", {{QStringLiteral("Sifra"), ++code}, {QStringLiteral("Naziv"), u(d)}});
    code = 0;
    for (const Town &t : Towns)
        insert(m_c, "_Region2", {{QStringLiteral("Sifra"), ++code}, {QStringLiteral("Naziv"), u(t.name)}});
    code = 0;
    for (const char *a : Areas)
        insert(m_c, "_Region3", {{QStringLiteral("Sifra"), ++code}, {QStringLiteral("Naziv"), u(a)}});

    insertNames(m_c, "_Grupa1", {"Prehrana", "Piće", "Slatkiši i grickalice", "Kozmetika", "Higijena", "Ambalaža"});
    insertNames(m_c, "_Grupa2", {"Ravnica", "Panonija", "Izvor Šumadija", "Fruška", "Čistoća", "Lepotica",
                                 "Zlatni klas", "Slatko", "Banatsko"});
    insertNames(m_c, "_Grupa3", {"Rinfuza", "Kesa", "Boca", "Limenka", "Kutija", "Tegla", "Tuba"});
    insertNames(m_c, "_Grupa4", {"A", "B", "C"});
    // CHAR(10) names: ten characters at most.
    insertNames(m_c, "_Magacin", {"Centralni", "Novi Sad", "Beograd", "Prodavnica"});
    insertNames(m_c, "_Radnici", {"Marko Petrović", "Jelena Đorđević", "Nikola Šaranović", "Ivana Kovačević",
                                  "Dušan Živković"});

    // Document kinds 3 and 4 are the ones receipts() uses for returns and invoices() for advance
    // invoices.
    insert(m_c, "_VrDok", {{QStringLiteral("Oznaka"), 3}, {QStringLiteral("Naziv"), u("Povratnica")},
                           {QStringLiteral("Ulaz"), true}, {QStringLiteral("Tip"), 2}});
    insert(m_c, "_VrDok", {{QStringLiteral("Oznaka"), 4}, {QStringLiteral("Naziv"), u("Avansna faktura")},
                           {QStringLiteral("Ulaz"), false}, {QStringLiteral("Tip"), 2}});

    insertNames(m_c, "_Tarife", {"Opšta stopa", "Posebna stopa", "Oslobođeno"});
    // Each tariff's rates go in with the same start dates vatOn uses when pricing invoice items.
    for (const TariffRate &r : tariffRates())
        insert(m_c, "_TarifeDatum", {{QStringLiteral("Sifra"), r.tariff}, {QStringLiteral("VaziOd"), r.from},
                                     {QStringLiteral("Procenat"), dec(r.percent, 0)}});
}

void DemoCompany::partners()
{
    const QStringList supplierDesks = {u("Prodaja"), u("Računovodstvo"), u("Logistika")};
    const QStringList buyerDesks = {u("Nabavka"), u("Računovodstvo"), u("Uprava")};
    QSet<int> pibs;
    int code = 0;
    for (const PartnerDef &p : partnerDefs()) {
        ++code;
        const Town &town = Towns[p.town - 1];
        int first8;
        // Draws from 10000000 to 13999999, so every value has eight digits, and repeats until the
        // number is unused, keeping tax numbers distinct.
        do
            first8 = 10000000 + m_rng.between(0, 3999999);
        while (pibs.contains(first8));
        pibs.insert(first8);
        insert(m_c, "_Partner", {{QStringLiteral("Sifra"), code},
                                 {QStringLiteral("Naziv"), u(p.name)},
                                 {QStringLiteral("Mesto"), u(town.name)},
                                 {QStringLiteral("Pib"), pibFor(first8)},
                                 {QStringLiteral("Adresa"), u(p.address)},
                                 {QStringLiteral("Region1"), town.district},
                                 {QStringLiteral("Region2"), p.town},
                                 {QStringLiteral("Region3"), town.area},
                                 {QStringLiteral("HRabat"), money(p.hrabat * 100)}});
        (p.brands.empty() ? m_buyers : m_suppliers).push_back(code);

        // Buyers and suppliers get different desk lists. count is at most 3, so desks.at(k) stays
        // in range.
        const QStringList &desks = p.brands.empty() ? buyerDesks : supplierDesks;
        const int count = m_rng.between(1, 3);
        for (int k = 0; k < count; ++k) {
            // Two statements: the operands of + have no fixed evaluation order.
            const QString firstName = u(FirstNames[m_rng.between(0, int(std::size(FirstNames)) - 1)]);
            const QString person = firstName + QLatin1Char(' ') + u(Surnames[m_rng.between(0, int(std::size(Surnames)) - 1)]);
            // The town's dial code, a four-digit group and a zero-padded three-digit group.
            const QString phone = QStringLiteral("%1/%2-%3")
                                      .arg(QLatin1String(town.dial))
                                      .arg(m_rng.between(2100, 6999))
                                      .arg(m_rng.between(0, 999), 3, 10, QLatin1Char('0'));
            QVariant mobile;
            // Half the contacts get a mobile number; the rest keep Telefon2 as an invalid
            // QVariant.
            if (m_rng.chance(50))
                mobile = QStringLiteral("06%1/%2-%3")
                             .arg(m_rng.pick(std::vector<int>{0, 3, 4, 5, 6}))
                             .arg(m_rng.between(100, 999))
                             .arg(m_rng.between(0, 9999), 4, 10, QLatin1Char('0'));
            insert(m_c, "_PartnerKontakt", {{QStringLiteral("Partner"), code},
                                            {QStringLiteral("RBr"), QString::number(k + 1)},
                                            {QStringLiteral("Telefon1"), phone},
                                            {QStringLiteral("Telefon2"), mobile},
                                            {QStringLiteral("KontaktOsoba"), person},
                                            {QStringLiteral("Odeljenje"), desks.at(k)}});
            // Kept in memory so receipts and invoices can name a contact without reading the table
            // back.
            m_contacts[code].push_back({person, desks.at(k)});
        }
    }
}

void DemoCompany::articles()
{
    // Indexed by Family minus one. Catalogue numbers are 1000 + 7 × code, so article 1, in family
    // 1, gets "PR-1007".
    static const char *const prefix[] = {"PR", "PI", "SL", "KO", "HI", "AM"};
    int code = 0;
    for (const ArticleDef &a : articleDefs()) {
        ++code;
        insert(m_c, "_Artikli", {{QStringLiteral("Sifra"), code},
                                 {QStringLiteral("Naziv"), u(a.name)},
                                 {QStringLiteral("Grupa1"), a.family},
                                 {QStringLiteral("Grupa2"), a.brand},
                                 {QStringLiteral("Grupa3"), a.packaging},
                                 {QStringLiteral("Grupa4"), a.cls},
                                 {QStringLiteral("Tarifa"), a.tariff},
                                 {QStringLiteral("Pakovanje"), u(a.packing)},
                                 {QStringLiteral("JedMere"), u(a.unit)},
                                 {QStringLiteral("KatBroj"), QStringLiteral("%1-%2").arg(QLatin1String(prefix[a.family - 1])).arg(1000 + code * 7)},
                                 {QStringLiteral("Posao"), a.line},
                                 {QStringLiteral("InvBroj"), eanFor(code)},
                                 // goods account: wholesale 1320, retail 1340
                                 {QStringLiteral("Analiza"), a.line == 1 ? u("1320") : u("1340")}});
    }
}

void DemoCompany::currencies()
{
    for (const CurrencyDef &cd : Currencies) {
        const QString code = QLatin1String(cd.code);
        insert(m_c, "_Valuta", {{QStringLiteral("SifDev"), code}, {QStringLiteral("Naziv"), u(cd.name)}});
        qint64 rate = cd.start;
        // Each month writes the current rate, then drifts it by a draw and pulls it back toward
        // the start. From 117180 with a draw of 40 the change is 117180 × 40 / 10000 = 468, giving
        // 117648. The next month that deviation of 468 pulls back by 468 / 8 = 58 before the new
        // draw is added.
        for (QDate month = FirstRate; month <= DemoToday; month = month.addMonths(1)) {
            insert(m_c, "_ValutaDatum", {{QStringLiteral("SifDev"), code},
                                         {QStringLiteral("VaziOd"), month},
                                         {QStringLiteral("Iznos"), dec(rate, 3)},
                                         {QStringLiteral("JedMere"), money(100)},
                                         {QStringLiteral("NBS"), dec(rate + m_rng.between(-150, 150), 3)}});
            // Only the euro history is kept for euroOn. The NBS column differs from the rate by up
            // to 0.150.
            if (code == QLatin1String("EUR"))
                m_euro.emplace_back(month, rate);
            // A small monthly drift, pulled back towards the starting rate.
            rate += rate * m_rng.between(-40, 40) / 10000 - (rate - cd.start) / 8;
        }
    }
}

qint64 DemoCompany::euroOn(QDate day) const
{
    // A day before the history falls back to the first month. m_euro must not be empty, so
    // currencies() must have run first.
    qint64 rate = m_euro.front().second;
    for (const auto &[from, value] : m_euro)
        if (from <= day)
            rate = value;
    return rate;
}

void DemoCompany::receipts()
{
    const auto &arts = articleDefs();
    const auto &defs = partnerDefs();
    const QDate first(2025, 10, 1);
    const std::vector<int> returns = {8, 17, 25}; // the receipts that are customer returns
    const std::vector<QString> notes = {u("Roba primljena bez oštećenja"), u("Isporuka kamionom dobavljača"),
                                        u("Nedostaje jedan paket – reklamacija poslata"), u("Cene po ugovoru"),
                                        QString(), QString()};
    const std::vector<QString> returnNotes = {u("Povrat robe – oštećena ambalaža"), u("Povrat robe – istekao rok"),
                                              u("Kupac vratio višak robe")};
    QHash<int, int> lastNumber;        // by year: suppliers' invoice numbers grow through the year
    // Indexed directly by Oznaka; only 1 and 3 are used here.
    int broj[5] = {0, 0, 0, 0, 0};     // by Oznaka

    // Thirty receipts roughly two weeks apart: receipt i is booked 14 × i plus 0 to 4 days after
    // the start, moved off weekends.
    for (int i = 0; i < 30; ++i) {
        const bool isReturn = std::find(returns.begin(), returns.end(), i) != returns.end();
        const int oznaka = isReturn ? 3 : 1;
        const QDate booked = workday(first.addDays(i * 14 + m_rng.between(0, 4)));
        int partner, line;
        std::vector<int> choice; // article indexes
        // Returns come from a buyer and may hold any article of the drawn line that has a shelf
        // life.
        if (isReturn) {
            partner = m_rng.pick(m_buyers);
            line = m_rng.between(1, 2);
            for (size_t a = 0; a < arts.size(); ++a)
                if (arts[a].line == line && arts[a].shelfMonths > 0)
                    choice.push_back(int(a));
        } else {
            // A supplier delivers in a business line where it has at least two articles.
            std::vector<int> per[3];
            // Redraws suppliers until one has two articles in some line; per[0] stays unused
            // because the lines are 1 and 2.
            do {
                partner = m_rng.pick(m_suppliers);
                for (auto &v : per)
                    v.clear();
                const auto &brands = defs[size_t(partner - 1)].brands;
                for (size_t a = 0; a < arts.size(); ++a)
                    if (std::find(brands.begin(), brands.end(), arts[a].brand) != brands.end())
                        per[arts[a].line].push_back(int(a));
            } while (per[1].size() < 2 && per[2].size() < 2);
            // A line with fewer than two of the supplier's articles is never chosen.
            if (per[1].size() < 2)
                line = 2;
            else if (per[2].size() < 2)
                line = 1;
            else
                line = m_rng.between(1, 2);
            choice = per[line];
        }
        m_rng.shuffle(choice);
        // At least two items, at most eight for a delivery or three for a return, and never more
        // than the shuffled choice holds.
        const int items = m_rng.between(2, std::min<int>(isReturn ? 3 : 8, int(choice.size())));
        // Retail goods go to warehouse 4, the fourth _Magacin name; wholesale goods go to one of
        // the first three.
        const int warehouse = line == 2 ? 4 : m_rng.between(1, 3);
        const bool euro = !isReturn && defs[size_t(partner - 1)].euro;
        // A supplier's invoice date precedes booking by up to three days, and euro partners get
        // the euro rate of that date.
        const QDate invoiced = isReturn ? booked : booked.addDays(-m_rng.between(0, 3));
        const qint64 rate = euro ? euroOn(invoiced) : 0;
        const Contact &contact = someContact(partner);

        QString intDok;
        // A return's number is formed from broj[3] + 1 before the increment below, so it matches
        // the document number.
        if (isReturn) {
            intDok = QStringLiteral("POV-%1/%2").arg(booked.year()).arg(broj[3] + 1, 4, 10, QLatin1Char('0'));
        } else {
            // Supplier invoice numbers within a year grow by 5 to 60 each time, so they stay
            // ascending but with gaps.
            int &n = lastNumber[invoiced.year()];
            n += m_rng.between(5, 60);
            intDok = QStringLiteral("UF-%1/%2").arg(invoiced.year()).arg(n, 4, 10, QLatin1Char('0'));
        }
        const int number = ++broj[oznaka];
        insert(m_c, "_Kalkul", {{QStringLiteral("Oznaka"), oznaka},
                                {QStringLiteral("Broj"), number},
                                {QStringLiteral("Partner"), partner},
                                {QStringLiteral("IntDok"), intDok},
                                {QStringLiteral("KontaktOsoba"), contact.person},
                                {QStringLiteral("Odeljenje"), contact.department},
                                {QStringLiteral("DatFakture"), invoiced},
                                {QStringLiteral("DatKalkul"), booked},
                                {QStringLiteral("DatValute"), invoiced.addDays(m_rng.pick(std::vector<int>{15, 30, 45, 60}))},
                                {QStringLiteral("SifDev"), euro ? QVariant(QStringLiteral("EUR")) : QVariant()},
                                {QStringLiteral("Napomena"), text(isReturn ? m_rng.pick(returnNotes)
                                                                           : euro ? u("Obračun po kursu na dan fakture")
                                                                                  : m_rng.pick(notes))},
                                {QStringLiteral("Magacin"), warehouse},
                                {QStringLiteral("TipPosla"), line}});

        // Prices creep up a little over the months.
        const int months = (booked.year() - first.year()) * 12 + booked.month() - first.month();
        // months counts calendar months since the start, and each adds 0.3% to the usual price.
        for (int k = 0; k < items; ++k) {
            const ArticleDef &a = arts[size_t(choice[size_t(k)])];
            qint64 devCena = 0, fakt;
            // An article at 6500 paras, five months in with a draw of 10, gets the factor
            // 1025/1000: 6662.5, rounded to 6663.
            const qint64 usual = mulDiv(a.price, 1000 + months * 3 + m_rng.between(-30, 40), 1000);
            if (euro) {
                // The euro price is in euro cents: usual × 1000 / rate. With usual 6500 and rate
                // 117180 that is 55.47, rounded to 55. Converting back gives 55 × 117180 / 1000 =
                // 6444.9, so fakt is 6445, the dinar value the euro price yields.
                devCena = std::max<qint64>(1, mulDiv(usual, 1000, rate));
                fakt = mulDiv(devCena, rate, 1000);
            } else {
                fakt = usual;
            }
            // Half the items get a 2, 3 or 5 percent discount.
            const qint64 rabat = m_rng.chance(50) ? 0 : mulDiv(fakt, m_rng.pick(std::vector<int>{2, 3, 5}), 100);
            // Two in five items carry a cost of 0.5 to 2.5 percent of the invoice price.
            const qint64 zavTros = m_rng.chance(60) ? 0 : mulDiv(fakt, m_rng.between(5, 25), 1000);
            const qint64 cost = fakt - rabat + zavTros;
            // The markup on cost is 10–20% in wholesale and 22–35% in retail; the retail rounding
            // then lifts, say, 12345 paras to 12400.
            qint64 prod = cost + mulDiv(cost, line == 1 ? m_rng.between(10, 20) : m_rng.between(22, 35), 100);
            if (line == 2)
                prod = (prod + 99) / 100 * 100; // shelf prices in whole dinars
            // The margin is whatever remains between the selling price and cost after that
            // rounding.
            const qint64 marza = prod - cost;

            // Quantities are in hundredths. Counted goods step by whole units (wholesale by 12,
            // from 24 to 480), measured goods by 0.50.
            qint64 qty;
            if (isReturn)
                qty = byWeight(a) ? m_rng.between(2, 20) * 50 : m_rng.between(1, 10) * 100;
            else if (line == 1)
                qty = byWeight(a) ? m_rng.between(100, 1000) * 50 : m_rng.between(2, 40) * 1200;
            else
                qty = byWeight(a) ? m_rng.between(20, 120) * 50 : m_rng.between(6, 60) * 100;

            // Articles with no shelf life get no expiry date.
            const QVariant expires = a.shelfMonths > 0 ? QVariant(booked.addMonths(a.shelfMonths).addDays(m_rng.between(0, 20)))
                                                       : QVariant();
            insert(m_c, "_KalkulStav", {{QStringLiteral("Oznaka"), oznaka},
                                        {QStringLiteral("Broj"), number},
                                        {QStringLiteral("Rbr"), k + 1},
                                        {QStringLiteral("SifArt"), choice[size_t(k)] + 1},
                                        {QStringLiteral("Kolicina"), dec(qty, 2)},
                                        {QStringLiteral("DevCena"), money(devCena)},
                                        {QStringLiteral("FaktCena"), money(fakt)},
                                        {QStringLiteral("Rabat"), money(rabat)},
                                        {QStringLiteral("ZavTros"), money(zavTros)},
                                        {QStringLiteral("Marza"), money(marza)},
                                        {QStringLiteral("RokTrajanja"), expires},
                                        {QStringLiteral("ProdCena"), money(prod)}});
            // Each item becomes a lot holding its full quantity and selling price for invoices to
            // draw on.
            m_lots.push_back({oznaka, number, k + 1, choice[size_t(k)], line, warehouse, booked, qty, prod});
        }
    }
}

void DemoCompany::invoices()
{
    const auto &arts = articleDefs();
    const auto &defs = partnerDefs();
    const QDate first(2025, 10, 8);
    const std::vector<int> advances = {12, 25, 37, 44}; // advance invoices among the fifty
    const std::vector<QString> notes = {u("Isporuka na adresu kupca"), u("Roba preuzeta u magacinu"),
                                        u("Plaćanje virmanom"), u("Hvala na poverenju!"), QString(), QString(),
                                        QString()};
    QHash<QString, int> yearNumber; // "F-2025" -> last number
    // Indexed by Oznaka; only 2 and 4 are used.
    int broj[5] = {0, 0, 0, 0, 0};

    for (int i = 0; i < 50; ++i) {
        const bool advance = std::find(advances.begin(), advances.end(), i) != advances.end();
        const int oznaka = advance ? 4 : 2;
        // i × 835 / 100 spaces invoices about 8.35 days apart: invoice 10 lands 83 days after the
        // start, plus up to five days.
        const QDate day = workday(first.addDays(i * 835 / 100 + m_rng.between(0, 5)));

        // Only lots received strictly before the invoice day that still hold stock can be sold.
        std::vector<size_t> open;
        for (size_t k = 0; k < m_lots.size(); ++k)
            if (m_lots[k].received < day && m_lots[k].left > 0)
                open.push_back(k);
        // With nothing to sell, the slot is skipped without using a number, so fewer than fifty
        // invoices can result.
        if (open.empty())
            continue;
        // The first lot fixes business line and warehouse, the rest must match.
        const Lot &lead = m_lots[m_rng.pick(open)];
        const int line = lead.line, warehouse = lead.warehouse;
        // The lead's index is recovered from its address within m_lots.
        std::vector<size_t> chosen = {size_t(&lead - m_lots.data())};
        std::vector<size_t> more;
        for (size_t k : open)
            if (m_lots[k].line == line && m_lots[k].warehouse == warehouse && m_lots[k].article != lead.article)
                more.push_back(k);
        m_rng.shuffle(more);
        // Aims for one to six items in total, the lead included.
        const int wanted = m_rng.between(1, 6);
        for (size_t k : more) {
            if (int(chosen.size()) >= wanted)
                break;
            // Two lots of one article never share an invoice. Since the articles differ, each lot
            // appears at most once, and its quantity below stays positive.
            const bool dup = std::any_of(chosen.begin(), chosen.end(),
                                         [&](size_t c) { return m_lots[c].article == m_lots[k].article; });
            if (!dup)
                chosen.push_back(k);
        }

        const int partner = m_rng.pick(m_buyers);
        const int hrabat = defs[size_t(partner - 1)].hrabat;
        const Contact &contact = someContact(partner);
        const QString series = QStringLiteral("%1-%2").arg(advance ? u("AF") : u("F")).arg(day.year());
        // seq counts per series and year, while number counts per document kind across years.
        const int seq = ++yearNumber[series];
        const int number = ++broj[oznaka];
        insert(m_c, "_Fakt", {{QStringLiteral("Oznaka"), oznaka},
                              {QStringLiteral("Broj"), number},
                              {QStringLiteral("Partner"), partner},
                              {QStringLiteral("IntDok"), QStringLiteral("%1/%2").arg(series).arg(seq, 4, 10, QLatin1Char('0'))},
                              {QStringLiteral("KontaktOsoba"), contact.person},
                              {QStringLiteral("Odeljenje"), contact.department},
                              {QStringLiteral("DatFakture"), day},
                              {QStringLiteral("DatValute"), day.addDays(m_rng.chance(50) ? 15 : 30)},
                              {QStringLiteral("Napomena"), text(advance ? u("Avans po predračunu") : m_rng.pick(notes))},
                              {QStringLiteral("Magacin"), warehouse},
                              {QStringLiteral("TipPosla"), line},
                              {QStringLiteral("Radnik"), m_rng.between(1, 5)}});

        // What the invoice prints, by the invoice rule every screen and report reads.
        InvoiceTotals printed;
        int rbr = 0;
        for (size_t k : chosen) {
            Lot &lot = m_lots[k];
            const ArticleDef &a = arts[size_t(lot.article)];
            qint64 qty;
            if (line == 1)
                qty = byWeight(a) ? m_rng.between(4, 100) * 50 : m_rng.between(2, 36) * 100;
            else
                qty = byWeight(a) ? m_rng.between(2, 20) * 50 : m_rng.between(1, 12) * 100;
            // A sale never takes more than the lot still holds.
            qty = std::min(qty, lot.left);
            lot.left -= qty;

            // The selling price varies by ±3% around the lot's price.
            const qint64 price = mulDiv(lot.price, 1000 + m_rng.between(-30, 30), 1000);
            // Divides by 100 because qty is in hundredths: 150 paras for 2.50 units is 375.
            const qint64 gross = mulDiv(price, qty, 100);
            const qint64 rabat = m_rng.chance(60) ? 0 : mulDiv(gross, m_rng.between(1, 5), 100);
            // The VAT rate in force on the invoice day.
            const int vat = vatOn(a.tariff, day);
            // Totals are fed the price, quantity, discount, house-discount percent and VAT percent
            // this item row stores.
            printed.add(InvoiceItem{Decimal(price, 2), Decimal(qty, 2), Decimal(rabat, 2), Decimal(hrabat, 0), Decimal(vat, 0)});

            insert(m_c, "_FaktStav", {{QStringLiteral("Oznaka"), oznaka},
                                      {QStringLiteral("Broj"), number},
                                      {QStringLiteral("Rbr"), ++rbr},
                                      {QStringLiteral("SifArt"), lot.article + 1},
                                      {QStringLiteral("Kolicina"), dec(qty, 2)},
                                      {QStringLiteral("Cena"), money(price)},
                                      {QStringLiteral("Rabat"), money(rabat)},
                                      {QStringLiteral("HRabat"), money(hrabat * 100)},
                                      {QStringLiteral("Tarifa"), a.tariff},
                                      {QStringLiteral("ProcPDV"), money(vat * 100)},
                                      {QStringLiteral("KalkOznaka"), lot.oznaka},
                                      {QStringLiteral("KalkBroj"), lot.broj},
                                      {QStringLiteral("KalkRbr"), lot.rbr}});
        }
        // Two in three invoices get payments, against the printed total rounded to paras.
        if (m_rng.chance(67))
            payments(oznaka, number, day, printed.total.rescaled(2).units());
    }
}

// One to three payments, never past the demo's today: in full (their sum is
// exactly the printed total) or in part, never more.
void DemoCompany::payments(int oznaka, int broj, QDate invoiced, qint64 total)
{
    const int count = m_rng.between(1, 3);
    // Three in four invoices are paid in full; the rest only 30–80%.
    qint64 due = m_rng.chance(75) ? total : mulDiv(total, m_rng.between(30, 80), 100);
    QDate day = invoiced;
    for (int rbr = 1; rbr <= count && due > 0; ++rbr) {
        day = day.addDays(m_rng.between(3, 25));
        // A payment that would fall on or after DemoToday ends the series and leaves the rest
        // unpaid.
        if (day >= DemoToday)
            break;
        // Every payment but the last takes 30–60% of what is still due, at least one para. The
        // last takes all the rest, so a run that reaches it pays exactly the amount due.
        const qint64 part = rbr == count ? due : std::max<qint64>(1, mulDiv(due, m_rng.between(30, 60), 100));
        due -= part;
        // Statements are numbered through the year, one per working day or so.
        const int statement = day.dayOfYear() * 5 / 7 + 1;
        // The statement number is dayOfYear × 5 / 7 + 1, so day 100 gives 72.
        insert(m_c, "_FaktUplate", {{QStringLiteral("Oznaka"), oznaka},
                                    {QStringLiteral("Broj"), broj},
                                    {QStringLiteral("Rbr"), rbr},
                                    {QStringLiteral("Iznos"), money(part)},
                                    {QStringLiteral("DatUpl"), day},
                                    {QStringLiteral("Opis"), QStringLiteral("Uplata po izvodu %1").arg(statement)}});
    }
}

void DemoCompany::phoneBook()
{
    struct Entry {
        const char *ime, *prezime, *ulica, *broj, *grad, *telefon, *mg;
    };
    // Fixed entries with codes from 1 in list order; this step makes no random draws.
    static const Entry entries[] = {
        {"MILAN", "ĐURIĆ", "BULEVAR OSLOBOĐENJA", "46", "NOVI SAD", "4521-333", "021"},
        {"SNEŽANA", "KOVAČEVIĆ", "ZMAJ JOVINA", "12", "NOVI SAD", "6612-045", "021"},
        {"ŽELJKO", "ŠARIĆ", "FUTOŠKA", "7A", "NOVI SAD", "5230-817", "021"},
        {"LJILJANA", "ČOLIĆ", "ŠAFARIKOVA", "3", "NOVI SAD", "6624-190", "021"},
        {"DRAGAN", "PETROVIĆ", "JEVREJSKA", "21", "NOVI SAD", "4723-556", "021"},
        {"VESNA", "STOJANOVIĆ", "MAKSIMA GORKOG", "18", "NOVI SAD", "6350-972", "021"},
        {"BOŠKO", "ĆIRIĆ", "NARODNOG FRONTA", "55", "NOVI SAD", "4410-238", "021"},
        {"ALEKSANDAR", "MARKOVIĆ", "KNEZA MILOŠA", "9", "BEOGRAD", "3615-204", "011"},
        {"JELENA", "NIKOLIĆ", "BULEVAR KRALJA ALEKSANDRA", "140", "BEOGRAD", "2433-781", "011"},
        {"ĐORĐE", "ILIĆ", "NJEGOŠEVA", "33", "BEOGRAD", "3446-902", "011"},
        {"MILICA", "ŽIVKOVIĆ", "CARA DUŠANA", "74", "BEOGRAD", "2184-630", "011"},
        {"NENAD", "PAVLOVIĆ", "GOSPODAR JEVREMOVA", "28", "BEOGRAD", "3283-145", "011"},
        {"BRANKA", "TODOROVIĆ", "ŽIVKA DAVIDOVIĆA", "61", "BEOGRAD", "2412-397", "011"},
    };
    int code = 0;
    for (const Entry &e : entries)
        insert(m_c, "_IEImenik", {{QStringLiteral("Sifra"), ++code},
                                  {QStringLiteral("Ime"), u(e.ime)},
                                  {QStringLiteral("Prezime"), u(e.prezime)},
                                  {QStringLiteral("Ulica"), u(e.ulica)},
                                  {QStringLiteral("Broj"), u(e.broj)},
                                  {QStringLiteral("Grad"), u(e.grad)},
                                  {QStringLiteral("Telefon"), u(e.telefon)},
                                  {QStringLiteral("MG"), u(e.mg)}});
}

} // namespace

void createDemoCompany(Connection &c)
{
    // commit() runs only after build() returns, so a throw from any insert never reaches it.
    Transaction t(c);
    DemoCompany(c).build();
    t.commit();
}
