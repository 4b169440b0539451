// The purchase costing of a lot: each edit left, in order, keeps the identities
// N = FaktCena - Rabat, P = N + ZavTros, ProdCena = P + Marza, with money to the
// cent rounded half away from zero.
#include "data/InvoiceRule.h"
#include "documents/Costing.h"

#include <gtest/gtest.h>

namespace {

Decimal d(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text), 2);
}

std::string s(const Decimal &v)
{
    return v.rescaled(2).toString().toStdString();
}

void expectIdentities(const KalkCosting &c)
{
    EXPECT_EQ(s(c.netoCena()), s(c.faktCena - c.rabat));
    EXPECT_EQ(s(c.nabavnaCena()), s(c.netoCena() + c.zavTros));
    EXPECT_EQ(s(c.prodCena), s(c.nabavnaCena() + c.marza));
}

using Edit = KalkCosting::Edit;

// A person's way through the edits of one item, and what each step shows.
TEST(KalkCosting, TheCostingChainFollowsEachEditLeft)
{
    KalkCosting c;
    c.kolicina = d("3");
    c.faktCena = d("100");
    c.leave(Edit::FaktCena);
    c.rabatProc = d("10");
    c.leave(Edit::RabatProc);
    EXPECT_EQ(s(c.rabat), "10.00");
    EXPECT_EQ(s(c.netoCena()), "90.00");
    c.zavTrosProc = d("5");
    c.leave(Edit::ZavTrosProc);
    EXPECT_EQ(s(c.zavTros), "4.50");
    EXPECT_EQ(s(c.nabavnaCena()), "94.50");
    c.marzaProc = d("20");
    c.leave(Edit::MarzaProc);
    EXPECT_EQ(s(c.marza), "18.90");
    EXPECT_EQ(s(c.prodCena), "113.40");
    EXPECT_EQ(s(c.netoVrednost()), "270.00");
    EXPECT_EQ(s(c.nabVrednost()), "283.50");
    expectIdentities(c);

    // The selling price typed: the margin follows.
    c.prodCena = d("120");
    c.leave(Edit::ProdCena);
    EXPECT_EQ(s(c.marza), "25.50");
    EXPECT_EQ(s(c.marzaProc), "26.98");
    expectIdentities(c);

    // A new invoice price keeps the amounts and moves the selling price; the
    // rebate's percentage waits until the rebate is left again.
    c.faktCena = d("110");
    c.leave(Edit::FaktCena);
    EXPECT_EQ(s(c.rabat), "10.00");
    EXPECT_EQ(s(c.zavTros), "4.50");
    EXPECT_EQ(s(c.marza), "25.50");
    EXPECT_EQ(s(c.prodCena), "130.00");
    EXPECT_EQ(s(c.marzaProc), "24.40");
    EXPECT_EQ(s(c.zavTrosProc), "4.50");
    EXPECT_EQ(s(c.rabatProc), "10.00");
    c.leave(Edit::Rabat);
    EXPECT_EQ(s(c.rabatProc), "9.09");
    expectIdentities(c);
}

TEST(KalkCosting, EachEditLeftKeepsTheIdentities)
{
    // From one lot, every edit with a new value typed into it.
    const struct {
        Edit edit;
        const char *value;
        const char *faktCena, *rabat, *zavTros, *marza, *prodCena;
    } cases[] = {
        {Edit::Kolicina, "7", "100.00", "10.00", "4.50", "18.90", "113.40"},
        {Edit::FaktCena, "200", "200.00", "10.00", "4.50", "18.90", "213.40"},
        {Edit::RabatProc, "25", "100.00", "25.00", "4.50", "18.90", "98.40"},
        {Edit::Rabat, "30", "100.00", "30.00", "4.50", "18.90", "93.40"},
        {Edit::ZavTrosProc, "10", "100.00", "10.00", "9.00", "18.90", "117.90"},
        {Edit::ZavTros, "0.5", "100.00", "10.00", "0.50", "18.90", "109.40"},
        {Edit::MarzaProc, "50", "100.00", "10.00", "4.50", "47.25", "141.75"},
        {Edit::Marza, "1", "100.00", "10.00", "4.50", "1.00", "95.50"},
        {Edit::ProdCena, "90", "100.00", "10.00", "4.50", "-4.50", "90.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.value);
        KalkCosting c;
        c.kolicina = d("3");
        c.faktCena = d("100");
        c.rabat = d("10");
        c.zavTros = d("4.5");
        c.marza = d("18.9");
        c.prodCena = d("113.4");
        c.rabatProc = d("10");
        c.zavTrosProc = d("5");
        c.marzaProc = d("20");
        const Decimal v = d(k.value);
        switch (k.edit) {
        case Edit::Kolicina: c.kolicina = v; break;
        case Edit::FaktCena: c.faktCena = v; break;
        case Edit::RabatProc: c.rabatProc = v; break;
        case Edit::Rabat: c.rabat = v; break;
        case Edit::ZavTrosProc: c.zavTrosProc = v; break;
        case Edit::ZavTros: c.zavTros = v; break;
        case Edit::MarzaProc: c.marzaProc = v; break;
        case Edit::Marza: c.marza = v; break;
        case Edit::ProdCena: c.prodCena = v; break;
        case Edit::DevCena: break;
        }
        c.leave(k.edit);
        EXPECT_EQ(s(c.faktCena), k.faktCena);
        EXPECT_EQ(s(c.rabat), k.rabat);
        EXPECT_EQ(s(c.zavTros), k.zavTros);
        EXPECT_EQ(s(c.marza), k.marza);
        EXPECT_EQ(s(c.prodCena), k.prodCena);
        expectIdentities(c);
    }
}

TEST(KalkCosting, ForeignPriceTimesTheRateAndNoRateLeavesTheInvoicePrice)
{
    KalkCosting c;
    c.faktCena = d("1");
    c.devCena = d("10");
    c.leave(Edit::DevCena, *Decimal::parse(QStringLiteral("80.50"), 3));
    EXPECT_EQ(s(c.faktCena), "805.00");
    // A rate of three places: the product rounded half away from zero to the cent.
    c.devCena = d("0.03");
    c.leave(Edit::DevCena, *Decimal::parse(QStringLiteral("117.500"), 3));
    EXPECT_EQ(s(c.faktCena), "3.53");
    c.devCena = d("99");
    c.leave(Edit::DevCena, std::nullopt);
    EXPECT_EQ(s(c.faktCena), "3.53");
    expectIdentities(c);
}

TEST(KalkCosting, PercentagesAgainstNothingAreZeroAndRoundHalfAwayFromZero)
{
    // A rebate equal to the price leaves no net price to take a percentage of.
    KalkCosting c;
    c.faktCena = d("50");
    c.rabat = d("50");
    c.zavTros = d("2");
    c.leave(Edit::Rabat);
    EXPECT_EQ(s(c.rabatProc), "100.00");
    EXPECT_EQ(s(c.zavTrosProc), "0.00");
    c.zavTrosProc = d("10");
    c.leave(Edit::ZavTrosProc);
    EXPECT_EQ(s(c.zavTros), "0.00");
    EXPECT_EQ(s(c.marzaProc), "0.00");
    expectIdentities(c);

    const struct {
        const char *b, *a, *percentage;
    } shares[] = {{"1", "3", "33.33"}, {"2", "3", "66.67"}, {"-2", "3", "-66.67"}, {"5", "0", "0.00"}, {"0.01", "200", "0.01"},
                  {"0.01", "400", "0.00"}};
    for (const auto &k : shares)
        EXPECT_EQ(s(KalkCosting::percentage(d(k.b), d(k.a))), k.percentage) << k.b << " of " << k.a;
    const struct {
        const char *a, *p, *amount;
    } parts[] = {{"0.05", "50", "0.03"}, {"-0.05", "50", "-0.03"}, {"94.5", "20", "18.90"}, {"33.33", "33.33", "11.11"}};
    for (const auto &k : parts)
        EXPECT_EQ(s(KalkCosting::percentOf(d(k.a), d(k.p))), k.amount) << k.p << " % of " << k.a;
}

// An invoice item's figures from exact products: the item value stays exact,
// the base is the value less both rebates rounded once to the cent, the VAT is
// the rounded base's, to the cent; halves go away from zero, also for large
// amounts whose exact figure falls a hair below a half cent, where binary
// arithmetic rounds up.
TEST(InvoiceItem, BaseAndVatRoundTheExactFiguresHalfAwayFromZero)
{
    const struct {
        const char *cena, *kolicina, *rabat, *hRabat, *procPDV;
        const char *itemValue, *secondRebate, *base, *vat, *total;
    } cases[] = {
        {"100", "4", "20", "2", "18", "400", "8.00", "372.00", "66.96", "438.96"},
        // 833859448.3924 x 27.37 % = 228227331.02499988: shown 228227331.02, the base
        // 605632117.36740012 takes the exact second rebate.
        {"946427.54", "881.06", "0", "27.37", "0", "833859448.3924", "228227331.02", "605632117.37", "0.00", "605632117.37"},
        {"946427.54", "881.06", "0", "0", "27.37", "833859448.3924", "0.00", "833859448.39", "228227331.02", "1062086779.41"},
        // 4836564105.53 x 77.67 % = 3756559340.765151
        {"6159109.74", "785.27", "0", "0", "77.67", "4836564105.5298", "0.00", "4836564105.53", "3756559340.77", "8593123446.30"},
        // Exactly half a cent, either sign: the base 0.995 is 1.00, its VAT 0.005 is 0.01.
        {"1", "1", "0", "0.5", "0.5", "1", "0.01", "1.00", "0.01", "1.01"},
        {"1", "-1", "0", "0.5", "0", "-1", "-0.01", "-1.00", "0.00", "-1.00"},
        {"12345678.25", "1", "0", "0", "2", "12345678.25", "0.00", "12345678.25", "246913.57", "12592591.82"},
        // 0.99 x 0.5 % = 0.00495 stays below the half.
        {"0.99", "1", "0", "0", "0.5", "0.99", "0.00", "0.99", "0.00", "0.99"},
        {"2.01", "0.5", "0", "0", "10", "1.005", "0.00", "1.01", "0.10", "1.11"},
        // The rebate and a second rebate of a value with half cents.
        {"65.01", "2.5", "1.50", "2", "20", "162.525", "3.25", "157.77", "31.55", "189.32"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cena) + " x " + c.kolicina);
        const InvoiceItem f{d(c.cena), d(c.kolicina), d(c.rabat), d(c.hRabat), d(c.procPDV)};
        EXPECT_EQ(f.value(), *Decimal::parse(QString::fromLatin1(c.itemValue))) << f.value().toString().toStdString();
        EXPECT_EQ(s(f.secondRebate()), c.secondRebate);
        EXPECT_EQ(f.base().toString().toStdString(), c.base);
        EXPECT_EQ(f.vat().toString().toStdString(), c.vat);
        EXPECT_EQ(f.total().toString().toStdString(), c.total);
    }
}

TEST(InvoiceItem, SharesOfTheUnroundedItemValueAndPricesFromAMarkup)
{
    const struct {
        const char *cena, *kolicina, *amount, *percentage;
    } shares[] = {
        {"0.33", "3.33", "0.55", "50.05"}, // of 1.0989, not of 1.10
        {"946427.54", "881.06", "228227331.02", "27.37"},
        {"5", "0", "1", "0.00"},
        {"100", "4", "-20", "-5.00"},
    };
    for (const auto &k : shares) {
        const InvoiceItem f{d(k.cena), d(k.kolicina), {}, {}, {}};
        EXPECT_EQ(s(f.shareOfValue(d(k.amount))), k.percentage) << k.amount << " of " << k.cena << " x " << k.kolicina;
    }
    const struct {
        const char *purchase, *pct, *price;
    } markups[] = {{"100", "25", "125.00"}, {"10.05", "10", "11.06"}, {"0.01", "-50", "0.01"}, {"0.03", "-50", "0.02"}};
    for (const auto &k : markups)
        EXPECT_EQ(s(priceFromMarkup(d(k.purchase), d(k.pct))), k.price) << k.purchase << " + " << k.pct << " %";
}

// An invoice's figures are the sums of its items' rounded ones, and each rate's
// VAT line the sum over that rate's items only.
TEST(InvoiceItem, AnInvoiceSumsItsItemsRoundedFigures)
{
    InvoiceTotals t;
    // Bases 0.995 -> 1.00 three times: 3.00, not the 2.99 (2.985) of the unrounded sum.
    for (int i = 0; i < 3; ++i)
        t.add(InvoiceItem{d("1"), d("1"), d("0"), d("0.5"), d("20")});
    t.add(InvoiceItem{d("10"), d("2"), d("1"), d("0"), d("10")}); // 19.00, VAT 1.90
    t.add(InvoiceItem{d("5"), d("1"), d("0"), d("0"), d("0")});   // 5.00, no VAT
    EXPECT_EQ(t.base.toString().toStdString(), "27.00");
    EXPECT_EQ(t.vat.toString().toStdString(), "2.50");
    EXPECT_EQ(t.total.toString().toStdString(), "29.50");
    ASSERT_EQ(t.vatByRate.size(), 3u);
    EXPECT_EQ(t.vatByRate.at(d("20")).toString().toStdString(), "0.60");
    EXPECT_EQ(t.vatByRate.at(d("10")).toString().toStdString(), "1.90");
    EXPECT_EQ(t.vatByRate.at(d("0")).toString().toStdString(), "0.00");
    const InvoiceItem none{d("3"), d("0"), {}, {}, {}}, three{d("3"), d("3"), {}, {}, {}};
    EXPECT_EQ(none.perUnit(d("5")), std::nullopt);
    EXPECT_EQ(three.perUnit(d("100"))->toString().toStdString(), "33.33");
}

} // namespace
