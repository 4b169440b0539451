-- Rows every new database starts with. Runs unchanged on SQLite and
-- PostgreSQL, hence TRUE/FALSE for booleans and no engine-specific syntax.

INSERT INTO _Meseci (Sifra, Naziv) VALUES (1, 'Januar');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (2, 'Februar');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (3, 'Mart');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (4, 'April');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (5, 'Maj');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (6, 'Jun');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (7, 'Jul');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (8, 'Avgust');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (9, 'Septembar');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (10, 'Oktobar');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (11, 'Novembar');
INSERT INTO _Meseci (Sifra, Naziv) VALUES (12, 'Decembar');

INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (1, 'Kalkulacija', TRUE, 1);
INSERT INTO _VrDok (Oznaka, Naziv, Ulaz, Tip) VALUES (2, 'Faktura', FALSE, 1);

INSERT INTO _Poslovi (Sifra, Naziv) VALUES (1, 'Veleprodaja');

-- The company screen only edits this row, it never adds one.
INSERT INTO _regi (Sifra, regName, regPTT, regTel) VALUES (1, 'Moja firma d.o.o.', '', '');
