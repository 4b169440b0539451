#pragma once

// Adds the document screens (receipts, invoices, payments) to the screen registry;
// the program calls it once at start.
void registerDocumentScreens();
