/*
 * Cuts text between markers by walking an index over a string view and writing back only the
 * remainder. The QString overload wraps the view version and copies the remainder back into the
 * string. ExtractAll repeats the view version until a cut reports failure.
 */
#include "TextCut.h"

Extracted ExtractBetween(QStringView &text, QStringView startMarker, QStringView endMarker)
{
    Extracted r;
    r.found = true;
    if (startMarker.isEmpty() || endMarker.isEmpty() || text.size() < 2) {
        r.found = false;
        text = QStringView();
        return r;
    }
    // Walks an index instead of deleting characters one by one: the same cuts,
    // without copying the rest of a large page at every step.
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool endMet = false;
    while (i < n && !endMet) {
        // Incremented before the test, so position 0 is never checked for the start marker.
        ++i;
        if (!text.sliced(i).startsWith(startMarker))
            continue;
        i += startMarker.size();
        const qsizetype from = i;
        while (i < n && !endMet) {
            if (text.sliced(i).startsWith(endMarker)) {
                endMet = true;
                // E.g. text "x<b>1</b>y" with "<b>" and "</b>": the start matches at 1, from
                // becomes 4, and the end matches at 5, giving piece "1". After ++i the remainder
                // is "/b>y".
                r.piece = text.sliced(from, i - from).toString();
            }
            ++i;
        }
        // The inner loop ran to the end, so i equals n and the outer loop stops too, leaving the
        // text empty.
        if (!endMet) {
            r.found = false;
            r.unclosed = true;
            r.piece = text.sliced(from).toString();
        }
    }
    // When no start marker is met, i reaches n, so the text ends up empty and r stays found with
    // an empty piece.
    text = text.sliced(i);
    return r;
}

Extracted ExtractBetween(QString &text, QStringView startMarker, QStringView endMarker)
{
    QStringView v(text);
    Extracted r = ExtractBetween(v, startMarker, endMarker);
    text = v.toString();
    return r;
}

QStringList ExtractAll(QStringView text, QStringView startMarker, QStringView endMarker, bool *unclosed)
{
    QStringList out;
    for (;;) {
        // A cut that meets no start marker still succeeds but empties the text. The next cut then
        // fails on the size check, which is why two empty pieces usually close the list.
        Extracted r = ExtractBetween(text, startMarker, endMarker);
        out << r.piece;
        if (!r.found) {
            if (unclosed)
                *unclosed = r.unclosed;
            return out;
        }
    }
}
