#pragma once
#include "Procedures.h"

// The report procedures: invoice item and header lists, sales summaries per
// customer and per article, stock by lot, payments, and the article card.
// Each is one parameterised statement that runs unchanged on both engines; the
// catalogue holds them among the data layer's own entries.
//
// An item's base and total are the invoice rule's (InvoiceRule.h), so in
// dinars they are the printed invoice's to the cent; every other figure is
// rounded once, to the scale its column declares, and every total is the sum of
// the rounded item figures, so a header or summary row adds up exactly to the
// item rows it stands for and to the printed invoices. Divisions go through
// divide(): a zero divisor gives no value, and a percentage over nothing is 0.
QList<Procedure> reportProcedures();
