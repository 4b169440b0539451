/*
 * A fixture for printing tests, built on ScreenTest, that fills the database with a registered
 * company, a sales document type 5, worker 1, two partners and receipt 1/1 from partner 2. Tests
 * then call addInvoice to create invoices for partner 1. For each item, addInvoice creates a fresh
 * article and a receipt line (a lot) under receipt 1/1, and the invoice line draws from that lot.
 * So SetUp must run first. manyItems produces item lists for long invoices, and scratch holds the
 * files that tests write.
 */
#pragma once
// A company with a buyer, articles and a receipt of lots, and invoices made to
// order from them: what the printing tests print.
#include "common/PdfText.h"
#include "common/ScreenFixture.h"
#include "data/Decimal.h"

#include <QDate>
#include <vector>

class PrintTest : public ScreenTest {
protected:
    // Every figure is kept as text and only becomes a Decimal with two places, through money, when
    // addInvoice binds it.
    struct Item {
        QString invBroj, naziv, jedMere;
        QString kolicina, cena, rabat, hRabat, procPdv; // as the machine writes them
    };

    void SetUp() override
    {
        ScreenTest::SetUp();
        // If the base setup failed or skipped the test, none of the inserts below run.
        if (HasFatalFailure() || IsSkipped())
            return;
        conn().exec(QStringLiteral(
            "UPDATE _regi SET regName = 'Moja firma d.o.o.', regAdresa = 'Bulevar oslobođenja 1', regMesto = 'Novi Sad', "
            "regPTT = '21000', regTel = '021/555-333', regEmail = 'office@mojafirma.rs', regDrzava = 'Srbija', "
            "regPib = '101234567', regBanka = 'Banka Primer a.d., 160-123456-78', regMaticni = '08123456', "
            "regWeb = 'www.mojafirma.rs'"));
        conn().exec(QStringLiteral("INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (5, 'Račun', FALSE, 1)"));
        conn().exec(QStringLiteral("INSERT INTO _Radnici (Sifra, Naziv) VALUES (1, 'Jelena Đorđević')"));
        // Partner 1's name contains a quote and an ampersand, so it is bound as a parameter rather
        // than written into the SQL.
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa) "
                                   "VALUES (1, :n, 'Novi Sad', '100200300', 'Kisačka 14')"),
                    {{QStringLiteral("n"), QStringLiteral("Kafana 'Kod Mike' & sinovi")}});
        conn().exec(QStringLiteral("INSERT INTO _Partner (Sifra, Naziv, Mesto) VALUES (2, 'Mlekara Panonija a.d.', 'Subotica')"));
        // Receipt 1/1 from partner 2 is the document that every lot created in addInvoice belongs
        // to.
        conn().exec(QStringLiteral("INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, TipPosla) "
                                   "VALUES (1, 1, 2, 'UF-2025/0031', :d, :v, 1)"),
                    {{QStringLiteral("d"), QDate(2025, 10, 1)}, {QStringLiteral("v"), QDate(2025, 10, 31)}});
    }

    // Text such as "10.00" is parsed at scale 2 and bound as a Decimal inside a QVariant.
    static QVariant money(const QString &text) { return QVariant::fromValue(*Decimal::parse(text, 2)); }

    // An invoice of type `oznaka`, its items each drawn from a lot of their own.
    void addInvoice(int oznaka, int broj, const QString &intDok, const std::vector<Item> &items)
    {
        // The header always names partner 1, worker 1 and a fixed contact person, with fixed
        // invoice and due dates.
        conn().exec(QStringLiteral("INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, KontaktOsoba, DatFakture, DatValute, "
                                   "TipPosla, Radnik) VALUES (:o, :b, 1, :i, 'Milan Jovanović', :d, :v, 1, 1)"),
                    {{QStringLiteral("o"), oznaka}, {QStringLiteral("b"), broj}, {QStringLiteral("i"), intDok},
                     {QStringLiteral("d"), QDate(2025, 10, 8)}, {QStringLiteral("v"), QDate(2025, 10, 23)}});
        // Invoice line numbers restart at 1 for each invoice and follow the order of the items.
        int rbr = 0;
        for (const Item &it : items) {
            ++rbr;
            // Each item gets the next article code (max + 1, or 1 on an empty table), so items
            // with the same name still become separate articles.
            const int article = conn().scalar(QStringLiteral("SELECT COALESCE(MAX(Sifra), 0) + 1 FROM _Artikli")).toInt();
            // Lot numbers continue across invoices; if the first invoice has three items, the
            // second invoice's lots start at 4.
            const int lot = conn().scalar(QStringLiteral("SELECT COALESCE(MAX(Rbr), 0) + 1 FROM _KalkulStav")).toInt();
            conn().exec(QStringLiteral("INSERT INTO _Artikli (Sifra, Naziv, JedMere, InvBroj, Posao) VALUES (:s, :n, :j, :i, 1)"),
                        {{QStringLiteral("s"), article}, {QStringLiteral("n"), it.naziv},
                         {QStringLiteral("j"), it.jedMere}, {QStringLiteral("i"), it.invBroj}});
            // Each lot holds 1000 units, with both its purchase and sale price set to the item's
            // price.
            conn().exec(QStringLiteral("INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, FaktCena, ProdCena) "
                                       "VALUES (1, 1, :r, :a, 1000, :c, :c)"),
                        {{QStringLiteral("r"), lot}, {QStringLiteral("a"), article}, {QStringLiteral("c"), money(it.cena)}});
            // KalkOznaka, KalkBroj and KalkRbr tie the line to its lot in receipt 1/1.
            conn().exec(QStringLiteral("INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, "
                                       "ProcPDV, KalkOznaka, KalkBroj, KalkRbr) "
                                       "VALUES (:o, :b, :r, :a, :k, :c, :rb, :h, :p, 1, 1, :l)"),
                        {{QStringLiteral("o"), oznaka}, {QStringLiteral("b"), broj}, {QStringLiteral("r"), rbr},
                         {QStringLiteral("a"), article}, {QStringLiteral("k"), money(it.kolicina)},
                         {QStringLiteral("c"), money(it.cena)}, {QStringLiteral("rb"), money(it.rabat)},
                         {QStringLiteral("h"), money(it.hRabat)}, {QStringLiteral("p"), money(it.procPdv)},
                         {QStringLiteral("l"), lot}});
        }
    }

    // `count` items named "Artikal 01" ... with plain figures.
    static std::vector<Item> manyItems(int count)
    {
        std::vector<Item> items;
        // For example, i = 3 gives InvBroj "860" followed by 3 padded to ten digits, the name
        // "Artikal 03", quantity "3" and VAT "18.00"; even values of i get "8.00".
        for (int i = 1; i <= count; ++i)
            items.push_back({QStringLiteral("860%1").arg(i, 10, 10, QLatin1Char('0')),
                             QStringLiteral("Artikal %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("kom"),
                             QString::number(i), QStringLiteral("10.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                             i % 2 ? QStringLiteral("18.00") : QStringLiteral("8.00")});
        return items;
    }

    // Each test gets its own temporary directory, and QTemporaryDir removes it when the fixture is
    // destroyed.
    QTemporaryDir scratch;
    QString scratchFile(const QString &name) const { return scratch.filePath(name); }
};
