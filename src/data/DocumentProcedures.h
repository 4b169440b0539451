#pragma once

// The documents' entries of the procedure catalogue: the list queries of
// receipts, invoices, their items and payments (KalkulLista, KalkulStavLista,
// FaktLista, FaktStavLista, FaktUplateLista), the stock and price procedures
// (sp_NaStanju, sp_NaStanjuArtikal, sp_StanjeSifArtRok, sp_Kolicina,
// sp_KalkProveraIzlKol, sp_PosDevCena, sp_Valuta), the whole-invoice rebate
// (sp_HRabatUpdate) and the invoice print (sp_StampaFakt, sp_StampaFaktStav).
//
// The stock of a lot (a receipt item) is never stored: it is what the lot
// received less what the invoice items naming it take, computed in the one
// statement each call runs. Every figure is computed with divide() and
// round_money() and read at its declared scale, so both engines give the same
// text. The catalogue registers these when it first starts.
void registerDocumentProcedures();
