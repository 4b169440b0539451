#pragma once
// A small company with receipts, lots, invoices and payments whose figures are
// worked out by hand, for the tests of the document procedures and of the
// command-line tool that prints them.
#include "common/TestDatabase.h"
#include "data/Connection.h"

#include <QString>

namespace {

// Business lines 1 (Veleprodaja) and 2 (Maloprodaja); one supplier, one buyer.
//
// Lots (receipt items) and what invoice items take from them:
//   lot     article  line  received  purchase price           taken by                       stock
//   1/1/1   Čaj      1     10        78 - 2 + 4 = 80.00       2/1 item 1: 4                   6.00
//   1/1/2   Kafa     1      3        25.00                    2/1 item 3: 3                   0.00
//   1/2/1   Čaj      1     20         7.00                    2/1 items 2, 4: 4 + 3;
//                                                             2/4 item 2: 0.5                12.50
//   1/2/2   Čaj      1      5        60.00 (no expiry)        2/4 item 1: 3                   2.00
//   1/3/1   Sok      2      7         6.00                    2/3 item 1: 2                   5.00
//   1/3/2   Sok      2      1         6.00                    nothing                         1.00
// Receipt 1/1 is priced in EUR and dated 2024-03-05, when the rate is 117.500.
const char *const Fixture[] = {
    "INSERT INTO _Poslovi (Sifra, Naziv) VALUES (2, 'Maloprodaja')",
    "INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa, HRabat) VALUES "
    "(1, 'Dobavljač d.o.o.', 'Niš', '100100100', 'Put 1', 0), (2, 'Kupac O''Brien', 'Čačak', '200200200', 'Ulica 2', 2)",
    "INSERT INTO _Magacin (Sifra, Naziv) VALUES (1, 'Magacin 01')",
    "INSERT INTO _Radnici (Sifra, Naziv) VALUES (1, 'Ana Anić')",
    "INSERT INTO _Valuta (SifDev, Naziv) VALUES ('EUR', 'Evro')",
    "INSERT INTO _ValutaDatum (SifDev, VaziOd, Iznos, JedMere) VALUES ('EUR', '2024-01-01', 117, 1), ('EUR', '2024-03-01', 117.5, 1)",
    "INSERT INTO _Artikli (Sifra, Naziv, Posao, JedMere, InvBroj, KatBroj, Pakovanje) VALUES "
    "(1, 'Čaj', 1, 'kom', 'I-1', 'K-1', '20 kesica'), (2, 'Kafa', 1, 'kg', 'I-2', 'K-2', NULL), (3, 'Sok', 2, 'l', 'I-3', 'K-3', NULL)",
    "INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatKalkul, DatValute, SifDev, Magacin, TipPosla) VALUES "
    "(1, 1, 1, 'UL-1', '2024-03-05', '2024-03-06', '2024-04-05', 'EUR', 1, 1), "
    "(1, 2, 1, 'UL-2', '2024-02-10', '2024-02-10', NULL, NULL, 1, 1), "
    "(1, 3, 1, 'UL-3', NULL, NULL, NULL, NULL, 1, 2)",
    "INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, ZavTros, Marza, RokTrajanja, ProdCena) VALUES "
    "(1, 1, 1, 1, 10, 0.68, 78, 2, 4, 20, '2025-06-30', 100), "
    "(1, 1, 2, 2, 3, 0.21, 25, 0, 0, 5, '2024-12-31', 30), "
    "(1, 2, 1, 1, 20, 0, 7, 0, 0, 1, '2024-09-30', 8), "
    "(1, 2, 2, 1, 5, 0, 60, 0, 0, 30, NULL, 90), "
    "(1, 3, 1, 3, 7, 0, 6, 0, 0, 2, NULL, 8), "
    "(1, 3, 2, 3, 1, 0, 6, 0, 0, 2, NULL, 8)",
    "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, KontaktOsoba, DatFakture, DatValute, Magacin, TipPosla, Radnik) VALUES "
    "(2, 1, 2, 'R-15', 'Marko', '2024-03-15', '2024-04-10', 1, 1, 1), "
    "(2, 2, 2, 'R-16', NULL, '2024-03-16', '2024-03-16', 1, 1, 1), "
    "(2, 3, 2, 'M-1', NULL, '2024-03-17', NULL, 1, 2, 1), "
    "(2, 4, 2, 'R-17', NULL, '2024-03-18', '2024-03-20', 1, 1, NULL)",
    // Invoice 2/1, each item's figures worked out under FaktStavLista below:
    //   1: the item dialog's example: 4 x 100.00, rebate 20.00 (5 %), second rebate 2 %, VAT 18 %
    //   2: 4 x 10.00, rebate 8.00, VAT 18 %
    //   3: 3 x 33.33, VAT 8 %
    //   4: 3 x 33.33, rebate 1.00, second rebate 3 %, VAT 8 %
    // Invoice 2/2 has no items; 2/3 is of line 2; 2/4 has a base of a fraction of a cent.
    "INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, KalkBroj, KalkRbr) VALUES "
    "(2, 1, 1, 1, 4, 100, 20, 2, 18, 1, 1, 1), "
    "(2, 1, 2, 1, 4, 10, 8, 0, 18, 1, 2, 1), "
    "(2, 1, 3, 2, 3, 33.33, 0, 0, 8, 1, 1, 2), "
    "(2, 1, 4, 1, 3, 33.33, 1, 3, 8, 1, 2, 1), "
    "(2, 3, 1, 3, 2, 10, 0, 0, 18, 1, 3, 1), "
    "(2, 4, 1, 1, 3, 90, 0, 0, 18, 1, 2, 2), "
    "(2, 4, 2, 1, 0.5, 3.33, 0, 0, 18, 1, 2, 1)",
    "INSERT INTO _FaktUplate (Oznaka, Broj, Rbr, Iznos, DatUpl, Opis) VALUES "
    "(2, 1, 1, 100, '2024-03-20', 'Prva'), (2, 1, 2, 50, '2024-04-01', 'Druga, \"poslednja\"')",
};

inline void fillDocumentFixture(Connection &c)
{
    for (const char *sql : Fixture)
        c.exec(QString::fromUtf8(sql));
}

// The company's own row with everything an e-invoice of it needs.
inline void fillCompany(Connection &c)
{
    c.exec(QStringLiteral(
        "UPDATE _regi SET regName = 'Moja firma d.o.o.', regAdresa = 'Bulevar oslobođenja 1', regMesto = 'Novi Sad', "
        "regPTT = '21000', regTel = '021/555-333', regEmail = 'office@mojafirma.rs', regDrzava = 'Srbija', "
        "regPib = '101234567', regBanka = 'Banka Primer a.d., 160-123456-78', regMaticni = '08123456'"));
}

// A test on both engines over the fixture, with a second desktop's connection to the same database.
class TwoDesktops : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        fillDocumentFixture(conn());
        other.open(db().connectionString());
    }
    Connection other;
};

} // namespace
