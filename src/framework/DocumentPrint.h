#pragma once
#include "TemplateReport.h"

class Dataset;
class QWidget;

// The two printed documents, each from its template under `folder` (Stampa/ and
// Graphics/; unless a folder is given, the user's templates where Paths keeps them),
// read afresh every time.

// The invoice: its header and items from the print procedures, the company's data,
// the title "<document type> br.  <IntDok>" in mVrDok and the logo in Picture1.
// PrintError when the logo is missing; the template is read when the report is built.
TemplateReport invoiceReport(int oznaka, int broj, const QString &folder);
// The receipt that is current in the list of receipts, with the items the screen
// shows under it.
TemplateReport receiptReport(const Dataset &receipts, const Dataset &items, const QString &folder);

// What the document screens' print actions do: the previewer, modally, or a
// message saying why there is nothing to show.
void printInvoice(int oznaka, int broj, QWidget *parent = nullptr, const QString &folder = QString());
void printReceipt(const Dataset &receipts, const Dataset &items, QWidget *parent = nullptr,
                  const QString &folder = QString());
