#pragma once
// A small company for the invoice screens, with figures chosen so the item
// dialog's worked example comes out by hand:
//   lot     article  received  purchase price  expiry       selling price
//   1/1/1   Čaj      10        80.00           30.06.2025   100.00
//   1/1/2   Čaj       5        70.00           31.12.2024    95.00   (the earliest Čaj)
//   1/1/3   Kafa      3        50.00           31.01.2024    60.00   (expired by March 2024)
//   1/1/4   Čaj      20        60.00           01.01.2026    90.00   (6 taken by invoice 2/2)
// Invoice 2/1 (R-1, 1 March 2024) of buyer 2 (standing second rebate 2 %) has no
// items; invoice 2/2 of buyer 3 (3 %) has three items of the lot 1/1/4 with
// second rebates 0, 2 and 5 %. Tariff 1 is 18 % from 2020. Business line 2 has
// invoice 2/3, which the screen of line 1 never lists.
#include "data/Connection.h"

inline void fillInvoiceFixture(Connection &c)
{
    const char *const rows[] = {
        "INSERT INTO _Poslovi (Sifra, Naziv) VALUES (2, 'Maloprodaja')",
        "INSERT INTO _Partner (Sifra, Naziv, Mesto, Pib, Adresa, HRabat) VALUES "
        "(1, 'Dobavljač d.o.o.', 'Niš', '100100100', 'Put 1', 0), "
        "(2, 'Kupac O''Brien', 'Čačak', '200200200', 'Ulica 2', 2), "
        "(3, 'Treći kupac', 'Užice', '300300300', 'Trg 3', 3)",
        "INSERT INTO _PartnerKontakt (Partner, RBr, KontaktOsoba, Odeljenje) VALUES "
        "(2, '1', 'Marko Marković', 'Nabavka'), (2, '2', 'Jovan Jović', 'Prodaja')",
        "INSERT INTO _Magacin (Sifra, Naziv) VALUES (1, 'Magacin 01')",
        "INSERT INTO _Radnici (Sifra, Naziv) VALUES (1, 'Ana Anić')",
        "INSERT INTO _Tarife (Sifra, Naziv) VALUES (1, 'Opšta')",
        "INSERT INTO _TarifeDatum (Sifra, VaziOd, Procenat) VALUES (1, '2020-01-01', 18)",
        "INSERT INTO _Artikli (Sifra, Naziv, Posao, Tarifa, JedMere, InvBroj, KatBroj, Pakovanje) VALUES "
        "(1, 'Čaj', 1, 1, 'kom', 'I-1', 'K-1', '20 kesica'), (2, 'Kafa', 1, 1, 'kg', 'I-2', 'K-2', NULL)",
        "INSERT INTO _Kalkul (Oznaka, Broj, Partner, IntDok, DatFakture, DatKalkul, DatValute, Magacin, TipPosla) VALUES "
        "(1, 1, 1, 'UL-1', '2024-02-01', '2024-02-02', '2024-03-01', 1, 1)",
        "INSERT INTO _KalkulStav (Oznaka, Broj, Rbr, SifArt, Kolicina, DevCena, FaktCena, Rabat, ZavTros, Marza, RokTrajanja, ProdCena) "
        "VALUES (1, 1, 1, 1, 10, 0, 80, 0, 0, 20, '2025-06-30', 100), "
        "(1, 1, 2, 1, 5, 0, 70, 0, 0, 25, '2024-12-31', 95), "
        "(1, 1, 3, 2, 3, 0, 50, 0, 0, 10, '2024-01-31', 60), "
        "(1, 1, 4, 1, 20, 0, 60, 0, 0, 30, '2026-01-01', 90)",
        "INSERT INTO _Fakt (Oznaka, Broj, Partner, IntDok, DatFakture, DatValute, Magacin, TipPosla, Radnik) VALUES "
        "(2, 1, 2, 'R-1', '2024-03-01', '2024-03-16', 1, 1, 1), "
        "(2, 2, 3, 'R-2', '2024-03-02', '2024-03-02', 1, 1, 1), "
        "(2, 3, 2, 'M-1', '2024-03-03', '2024-03-03', 1, 2, 1)",
        // 3 + 2 + 1 taken from the lot 1/1/4 by invoice 2/2: values 300, 200, 100.
        "INSERT INTO _FaktStav (Oznaka, Broj, Rbr, SifArt, Kolicina, Cena, Rabat, HRabat, ProcPDV, KalkOznaka, KalkBroj, KalkRbr) VALUES "
        "(2, 2, 1, 1, 3, 100, 0, 0, 18, 1, 1, 4), (2, 2, 2, 1, 2, 100, 0, 2, 18, 1, 1, 4), (2, 2, 3, 1, 1, 100, 0, 5, 18, 1, 1, 4)",
    };
    for (const char *sql : rows)
        c.exec(QString::fromUtf8(sql));
}
