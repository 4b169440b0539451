PRAGMA foreign_keys=ON;
-- Vendrolis schema, SQLite flavour. Keep it column for column equal to
-- postgresql/schema.sql. Keys are computed by the client, so no AUTOINCREMENT.
-- Text limits are enforced by CHECKs because SQLite ignores declared lengths.
-- The SQL functions divide and round_money are registered by the program when it
-- opens a database (SqliteStatement.cpp); postgresql/schema.sql explains them.

-- Catalogues

CREATE TABLE _Region1 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Region2 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Region3 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Grupa1 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Grupa2 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Grupa3 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Grupa4 (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Poslovi (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Radnici (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _Magacin (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv CHAR(10) CHECK (length(Naziv) <= 10)
);

CREATE TABLE _VrDok (
    Oznaka INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50),
    Ulaz BOOLEAN,
    Tip INTEGER
);

-- Region columns are free numbers on purpose: partners are often entered
-- before the regions are catalogued.
CREATE TABLE _Partner (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(70) CHECK (length(Naziv) <= 70),
    Mesto NVARCHAR(50) CHECK (length(Mesto) <= 50),
    Pib NVARCHAR(20) CHECK (length(Pib) <= 20),
    Adresa NVARCHAR(50) CHECK (length(Adresa) <= 50),
    Region1 INTEGER,
    Region2 INTEGER,
    Region3 INTEGER,
    HRabat NUMERIC(18,2)
);

-- Sub-rows do not cascade: a partner with contacts must be cleaned up first.
CREATE TABLE _PartnerKontakt (
    Partner INTEGER NOT NULL,
    RBr CHAR(10) NOT NULL CHECK (length(RBr) <= 10),
    Telefon1 NVARCHAR(50) CHECK (length(Telefon1) <= 50),
    Telefon2 NVARCHAR(50) CHECK (length(Telefon2) <= 50),
    KontaktOsoba NVARCHAR(100) CHECK (length(KontaktOsoba) <= 100),
    Odeljenje NVARCHAR(50) CHECK (length(Odeljenje) <= 50),
    PRIMARY KEY (Partner, RBr),
    FOREIGN KEY (Partner) REFERENCES _Partner (Sifra)
);

CREATE TABLE _Tarife (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(30) CHECK (length(Naziv) <= 30)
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
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50),
    Grupa1 INTEGER,
    Grupa2 INTEGER,
    Grupa3 INTEGER,
    Grupa4 INTEGER,
    Tarifa INTEGER,
    Pakovanje NVARCHAR(50) CHECK (length(Pakovanje) <= 50),
    JedMere NVARCHAR(5) CHECK (length(JedMere) <= 5),
    KatBroj NVARCHAR(50) CHECK (length(KatBroj) <= 50),
    Posao INTEGER,
    InvBroj NVARCHAR(50) CHECK (length(InvBroj) <= 50),
    Analiza NVARCHAR(50) CHECK (length(Analiza) <= 50),
    FOREIGN KEY (Tarifa) REFERENCES _Tarife (Sifra),
    FOREIGN KEY (Posao) REFERENCES _Poslovi (Sifra)
);

CREATE TABLE _Valuta (
    SifDev NVARCHAR(3) NOT NULL PRIMARY KEY CHECK (length(SifDev) <= 3),
    Naziv NVARCHAR(30) CHECK (length(Naziv) <= 30)
);

CREATE TABLE _ValutaDatum (
    SifDev NVARCHAR(3) NOT NULL CHECK (length(SifDev) <= 3),
    VaziOd DATE NOT NULL,
    Iznos NUMERIC(18,3),
    JedMere NUMERIC(18,2),
    NBS NUMERIC(18,3),
    PRIMARY KEY (SifDev, VaziOd),
    FOREIGN KEY (SifDev) REFERENCES _Valuta (SifDev)
);

-- Own company data: exactly one row, seeded by base_rows.sql.
CREATE TABLE _regi (
    Sifra INT NOT NULL PRIMARY KEY,
    regName NVARCHAR(50) CHECK (length(regName) <= 50),
    regAdresa NVARCHAR(30) CHECK (length(regAdresa) <= 30),
    regMesto NVARCHAR(30) CHECK (length(regMesto) <= 30),
    regPTT NVARCHAR(10) NOT NULL CHECK (length(regPTT) <= 10),
    regTel NVARCHAR(20) NOT NULL CHECK (length(regTel) <= 20),
    regFax NVARCHAR(20) CHECK (length(regFax) <= 20),
    regEmail NVARCHAR(50) CHECK (length(regEmail) <= 50),
    regDrzava NVARCHAR(50) CHECK (length(regDrzava) <= 50),
    regPib NVARCHAR(50) CHECK (length(regPib) <= 50),
    regBanka NVARCHAR(100) CHECK (length(regBanka) <= 100),
    regMaticni NVARCHAR(50) CHECK (length(regMaticni) <= 50),
    regWeb NVARCHAR(50) CHECK (length(regWeb) <= 50),
    regSifraDelat NVARCHAR(50) CHECK (length(regSifraDelat) <= 50)
);

-- Documents

-- Goods receipt header.
CREATE TABLE _Kalkul (
    Oznaka INTEGER NOT NULL DEFAULT 1,
    Broj INTEGER NOT NULL,
    Partner INTEGER,
    IntDok NVARCHAR(50) CHECK (length(IntDok) <= 50),
    KontaktOsoba NVARCHAR(100) CHECK (length(KontaktOsoba) <= 100),
    Odeljenje NVARCHAR(50) CHECK (length(Odeljenje) <= 50),
    DatFakture DATE,
    DatKalkul DATE,
    DatValute DATE,
    SifDev NVARCHAR(3) CHECK (length(SifDev) <= 3),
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
    IntDok NVARCHAR(50) CHECK (length(IntDok) <= 50),
    KontaktOsoba NVARCHAR(100) CHECK (length(KontaktOsoba) <= 100),
    Odeljenje NVARCHAR(50) CHECK (length(Odeljenje) <= 50),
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
    Opis NVARCHAR(50) CHECK (length(Opis) <= 50),
    PRIMARY KEY (Oznaka, Broj, Rbr),
    FOREIGN KEY (Oznaka, Broj) REFERENCES _Fakt (Oznaka, Broj)
);

-- Other

CREATE TABLE _Meseci (
    Sifra INT NOT NULL PRIMARY KEY,
    Naziv NVARCHAR(50) CHECK (length(Naziv) <= 50)
);

CREATE TABLE _IEImenik (
    Sifra INT NOT NULL PRIMARY KEY,
    Ime NVARCHAR(50) CHECK (length(Ime) <= 50),
    Prezime NVARCHAR(50) CHECK (length(Prezime) <= 50),
    Ulica NVARCHAR(50) CHECK (length(Ulica) <= 50),
    Broj NVARCHAR(50) CHECK (length(Broj) <= 50),
    Grad NVARCHAR(50) CHECK (length(Grad) <= 50),
    Telefon NVARCHAR(50) CHECK (length(Telefon) <= 50),
    MG NVARCHAR(50) CHECK (length(MG) <= 50)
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
