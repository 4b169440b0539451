#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

// The cutting primitive both web pages are read with. It scans for the start
// marker one character further on each time (so a marker at the very first
// character is never seen), collects up to the end marker and consumes only
// the end marker's first character, leaving the rest at the front of the text.
struct Extracted {
    QString piece;
    bool found = false;
    bool unclosed = false; // a start marker was met and no end marker after it
};

// Cuts the next piece out of the front of `text`. No start marker: an empty piece,
// the text consumed to its end, and still found. A start marker without an end
// marker: everything after it, not found. Empty markers or a text shorter than
// two characters: not found, the text emptied.
Extracted ExtractBetween(QString &text, QStringView startMarker, QStringView endMarker);
Extracted ExtractBetween(QStringView &text, QStringView startMarker, QStringView endMarker);

// Every piece, cutting again while a cut reports success; the piece of the failing
// cut is kept too, so the list normally ends with two empty pieces.
// `unclosed`, when given, tells whether a start marker was left without its end marker.
QStringList ExtractAll(QStringView text, QStringView startMarker, QStringView endMarker, bool *unclosed = nullptr);
