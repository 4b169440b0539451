#pragma once
#include <QString>
#include <QStringList>

// Several desktops, each a thread with its own connection, working one database
// through the program's own posting path at once: invoices numbered as the dialog
// numbers them (some desktops racing for one internal mark), an item each from
// one shared lot with the stock read where it is taken, and a shared payment
// changed by all through the dataset. Afterwards the database is checked for
// every way work can be lost.
struct DesktopRaceResult {
    int desktops = 0;
    double seconds = 0;
    int invoices = 0, items = 0, changes = 0; // saves the desktops were told succeeded
    int markRefusals = 0;                     // a mark another desktop saved first: told, as it should be
    int staleRefusals = 0;                    // a payment another desktop changed meanwhile: told, read again
    // Anomalies: each should be 0.
    int duplicateNumbers = 0; // two invoices (or items) under one number
    int duplicateMarks = 0;   // one internal mark twice within a document type
    int gaps = 0;             // numbers skipped
    int lost = 0;             // saves the desktop was told succeeded, not in the database
    int overwritten = 0;      // changes of the payment that another desktop's change undid
    int stockTakenTwice = 0;  // items posted on a stock another item had already taken
    QStringList errors;       // anything else that went wrong ("database is locked", ...)

    int anomalies() const
    {
        return duplicateNumbers + duplicateMarks + gaps + lost + overwritten + stockTakenTwice + int(errors.size());
    }
    QString report() const;
};

// Fills the database (connection string) with what the desktops work on; it must
// hold the schema and base rows and nothing else.
void prepareDesktopRace(const QString &connectionString);
// Runs `desktops` desktops until each has made `rounds` rounds or `seconds` have
// passed, then checks the database.
DesktopRaceResult runDesktopRace(const QString &connectionString, int desktops, int rounds, double seconds);
