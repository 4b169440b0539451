-- Vendrolis schema, PostgreSQL flavour. Keep it column for column equal to
-- sqlite/schema.sql. Keys are computed by the client, so no serial columns.

-- The program's arithmetic, written the same way on SQLite, which registers these
-- names when it opens a database (a database made before them gets them when the
-- program opens it). Use them in every query that computes money:
--   divide(a, b)           real division (whole amounts too: 10 / 4 is 2.5); a zero
--                          or missing divisor gives NULL instead of an error
--   round_money(x [, p])   x rounded half away from zero to p places, 2 when omitted
-- and declare the computed column Decimal with its scale when reading it.
CREATE OR REPLACE FUNCTION divide(a NUMERIC, b NUMERIC) RETURNS NUMERIC
    LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN a / NULLIF(b, 0);
CREATE OR REPLACE FUNCTION round_money(x NUMERIC, places INTEGER DEFAULT 2) RETURNS NUMERIC
    LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN round(x, places);

-- Catalogues

CREATE TABLE _Region1 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Region2 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Region3 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Grupa1 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Grupa2 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Grupa3 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Grupa4 (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Poslovi (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Radnici (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _Magacin (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv CHAR(10)
);

CREATE TABLE _VrDok (
    Oznaka INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50),
    Ulaz BOOLEAN,
    Tip INTEGER
);

-- Region columns are free numbers on purpose: partners are often entered
-- before the regions are catalogued.
CREATE TABLE _Partner (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(70),
    Mesto VARCHAR(50),
    Pib VARCHAR(20),
    Adresa VARCHAR(50),
    Region1 INTEGER,
    Region2 INTEGER,
    Region3 INTEGER,
    HRabat NUMERIC(18,2)
);

-- Sub-rows do not cascade: a partner with contacts must be cleaned up first.
CREATE TABLE _PartnerKontakt (
    Partner INTEGER NOT NULL,
    RBr CHAR(10) NOT NULL,
    Telefon1 VARCHAR(50),
    Telefon2 VARCHAR(50),
    KontaktOsoba VARCHAR(100),
    Odeljenje VARCHAR(50),
    PRIMARY KEY (Partner, RBr),
    FOREIGN KEY (Partner) REFERENCES _Partner (Sifra)
);

CREATE TABLE _Tarife (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(30)
);

CREATE TABLE _TarifeDatum (
    Sifra INTEGER NOT NULL,
    VaziOd DATE NOT NULL,
    Procenat NUMERIC(18,0),
    PRIMARY KEY (Sifra, VaziOd),
    FOREIGN KEY (Sifra) REFERENCES _Tarife (Sifra)
);

-- Groups are free numbers like the partner regions.
CREATE TABLE _Artikli (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50),
    Grupa1 INTEGER,
    Grupa2 INTEGER,
    Grupa3 INTEGER,
    Grupa4 INTEGER,
    Tarifa INTEGER,
    Pakovanje VARCHAR(50),
    JedMere VARCHAR(5),
    KatBroj VARCHAR(50),
    Posao INTEGER,
    InvBroj VARCHAR(50),
    Analiza VARCHAR(50),
    FOREIGN KEY (Tarifa) REFERENCES _Tarife (Sifra),
    FOREIGN KEY (Posao) REFERENCES _Poslovi (Sifra)
);

CREATE TABLE _Valuta (
    SifDev VARCHAR(3) NOT NULL PRIMARY KEY,
    Naziv VARCHAR(30)
);

CREATE TABLE _ValutaDatum (
    SifDev VARCHAR(3) NOT NULL,
    VaziOd DATE NOT NULL,
    Iznos NUMERIC(18,3),
    JedMere NUMERIC(18,2),
    NBS NUMERIC(18,3),
    PRIMARY KEY (SifDev, VaziOd),
    FOREIGN KEY (SifDev) REFERENCES _Valuta (SifDev)
);

-- Own company data: exactly one row, seeded by base_rows.sql.
CREATE TABLE _regi (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    regName VARCHAR(50),
    regAdresa VARCHAR(30),
    regMesto VARCHAR(30),
    regPTT VARCHAR(10) NOT NULL,
    regTel VARCHAR(20) NOT NULL,
    regFax VARCHAR(20),
    regEmail VARCHAR(50),
    regDrzava VARCHAR(50),
    regPib VARCHAR(50),
    regBanka VARCHAR(100),
    regMaticni VARCHAR(50),
    regWeb VARCHAR(50),
    regSifraDelat VARCHAR(50)
);

-- Documents

-- Goods receipt header.
CREATE TABLE _Kalkul (
    Oznaka INTEGER NOT NULL DEFAULT 1,
    Broj INTEGER NOT NULL,
    Partner INTEGER,
    IntDok VARCHAR(50),
    KontaktOsoba VARCHAR(100),
    Odeljenje VARCHAR(50),
    DatFakture DATE,
    DatKalkul DATE,
    DatValute DATE,
    SifDev VARCHAR(3),
    Napomena TEXT,
    Magacin INTEGER,
    TipPosla INTEGER,
    PRIMARY KEY (Oznaka, Broj),
    FOREIGN KEY (Oznaka) REFERENCES _VrDok (Oznaka),
    FOREIGN KEY (Partner) REFERENCES _Partner (Sifra),
    FOREIGN KEY (SifDev) REFERENCES _Valuta (SifDev),
    FOREIGN KEY (Magacin) REFERENCES _Magacin (Sifra),
    FOREIGN KEY (TipPosla) REFERENCES _Poslovi (Sifra)
);

-- Each receipt item is a stock lot that invoice items draw from.
CREATE TABLE _KalkulStav (
    Oznaka INTEGER NOT NULL,
    Broj INTEGER NOT NULL,
    Rbr INTEGER NOT NULL,
    SifArt INTEGER NOT NULL,
    Kolicina NUMERIC(18,2) NOT NULL DEFAULT 0,
    DevCena NUMERIC(18,2) NOT NULL DEFAULT 0,
    FaktCena NUMERIC(18,2) NOT NULL DEFAULT 0,
    Rabat NUMERIC(18,2) NOT NULL DEFAULT 0,
    ZavTros NUMERIC(18,2) NOT NULL DEFAULT 0,
    Marza NUMERIC(18,2) NOT NULL DEFAULT 0,
    RokTrajanja DATE,
    ProdCena NUMERIC(18,2) DEFAULT 0,
    PRIMARY KEY (Oznaka, Broj, Rbr),
    FOREIGN KEY (Oznaka, Broj) REFERENCES _Kalkul (Oznaka, Broj) ON DELETE CASCADE,
    FOREIGN KEY (SifArt) REFERENCES _Artikli (Sifra)
);

-- Invoice header.
CREATE TABLE _Fakt (
    Oznaka INTEGER NOT NULL DEFAULT 2,
    Broj INTEGER NOT NULL,
    Partner INTEGER,
    IntDok VARCHAR(50),
    KontaktOsoba VARCHAR(100),
    Odeljenje VARCHAR(50),
    DatFakture DATE,
    DatValute DATE,
    Napomena TEXT,
    Magacin INTEGER,
    TipPosla INTEGER,
    Radnik INTEGER,
    PRIMARY KEY (Oznaka, Broj),
    FOREIGN KEY (Oznaka) REFERENCES _VrDok (Oznaka),
    FOREIGN KEY (Partner) REFERENCES _Partner (Sifra),
    FOREIGN KEY (Magacin) REFERENCES _Magacin (Sifra),
    FOREIGN KEY (TipPosla) REFERENCES _Poslovi (Sifra),
    FOREIGN KEY (Radnik) REFERENCES _Radnici (Sifra)
);

-- The lot reference has no cascade: a lot already sold from cannot be
-- deleted, and therefore neither can its receipt.
CREATE TABLE _FaktStav (
    Oznaka INTEGER NOT NULL,
    Broj INTEGER NOT NULL,
    Rbr INTEGER NOT NULL,
    SifArt INTEGER NOT NULL,
    Kolicina NUMERIC(18,2) NOT NULL DEFAULT 0,
    Cena NUMERIC(18,2) NOT NULL DEFAULT 0,
    Rabat NUMERIC(18,2) NOT NULL DEFAULT 0,
    HRabat NUMERIC(18,2) NOT NULL DEFAULT 0,
    Tarifa INTEGER,
    ProcPDV NUMERIC(18,2) DEFAULT 0,
    KalkOznaka INTEGER NOT NULL,
    KalkBroj INTEGER NOT NULL,
    KalkRbr INTEGER NOT NULL,
    PRIMARY KEY (Oznaka, Broj, Rbr),
    FOREIGN KEY (Oznaka, Broj) REFERENCES _Fakt (Oznaka, Broj) ON DELETE CASCADE,
    FOREIGN KEY (SifArt) REFERENCES _Artikli (Sifra),
    FOREIGN KEY (KalkOznaka, KalkBroj, KalkRbr) REFERENCES _KalkulStav (Oznaka, Broj, Rbr)
);

-- No cascade here: an invoice that has been paid must not disappear.
CREATE TABLE _FaktUplate (
    Oznaka INTEGER NOT NULL,
    Broj INTEGER NOT NULL,
    Rbr INTEGER NOT NULL,
    Iznos NUMERIC(18,2),
    DatUpl DATE,
    Opis VARCHAR(50),
    PRIMARY KEY (Oznaka, Broj, Rbr),
    FOREIGN KEY (Oznaka, Broj) REFERENCES _Fakt (Oznaka, Broj)
);

-- Other

CREATE TABLE _Meseci (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Naziv VARCHAR(50)
);

CREATE TABLE _IEImenik (
    Sifra INTEGER NOT NULL PRIMARY KEY,
    Ime VARCHAR(50),
    Prezime VARCHAR(50),
    Ulica VARCHAR(50),
    Broj VARCHAR(50),
    Grad VARCHAR(50),
    Telefon VARCHAR(50),
    MG VARCHAR(50)
);

-- Indexes: foreign keys that do not lead a primary key, so parent deletes
-- and joins do not scan, then the lookups the screens make.

CREATE INDEX ix_Artikli_Tarifa ON _Artikli (Tarifa);
CREATE INDEX ix_Artikli_Posao ON _Artikli (Posao);
CREATE INDEX ix_Kalkul_Partner ON _Kalkul (Partner);
CREATE INDEX ix_Kalkul_SifDev ON _Kalkul (SifDev);
CREATE INDEX ix_Kalkul_Magacin ON _Kalkul (Magacin);
CREATE INDEX ix_Kalkul_TipPosla ON _Kalkul (TipPosla);
CREATE INDEX ix_KalkulStav_SifArt ON _KalkulStav (SifArt);
CREATE INDEX ix_Fakt_Partner ON _Fakt (Partner);
CREATE INDEX ix_Fakt_Magacin ON _Fakt (Magacin);
CREATE INDEX ix_Fakt_TipPosla ON _Fakt (TipPosla);
CREATE INDEX ix_Fakt_Radnik ON _Fakt (Radnik);
CREATE INDEX ix_FaktStav_SifArt ON _FaktStav (SifArt);
-- A lot's stock is what it received less what the items naming it take: the
-- quantity in the index answers that without reading the items.
CREATE INDEX ix_FaktStav_Lot ON _FaktStav (KalkOznaka, KalkBroj, KalkRbr, Kolicina);

CREATE INDEX ix_Kalkul_IntDok ON _Kalkul (IntDok);
CREATE INDEX ix_Fakt_IntDok ON _Fakt (IntDok);
-- Login finds the business line by name.
CREATE INDEX ix_Poslovi_Naziv ON _Poslovi (Naziv);
CREATE INDEX ix_Partner_Naziv ON _Partner (Naziv);
CREATE INDEX ix_Artikli_Naziv ON _Artikli (Naziv);
CREATE INDEX ix_IEImenik_Prezime_Ime ON _IEImenik (Prezime, Ime);
CREATE INDEX ix_IEImenik_Telefon ON _IEImenik (Telefon);
CREATE INDEX ix_IEImenik_MG ON _IEImenik (MG);
-- The duplicate check of the web search: one lookup, however many share a name.
CREATE INDEX ix_IEImenik_Zapis ON _IEImenik (MG, Prezime, Ime, Ulica, Broj, Telefon);
CREATE INDEX ix_Fakt_DatFakture ON _Fakt (DatFakture);
CREATE INDEX ix_Kalkul_DatKalkul ON _Kalkul (DatKalkul);
CREATE INDEX ix_FaktUplate_DatUpl ON _FaktUplate (DatUpl);
