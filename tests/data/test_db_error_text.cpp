// Engine failures a user can meet are said in Serbian, whichever engine said them.
#include "data/DbError.h"
#include "data/DbErrorText.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs an error kind and an engine's message with the start of the expected
// explanation. The full-disk, read-only and lock cases all carry the kind Other, so the
// explanation has to come from the engine text and not from the kind. The DuplicateKey case and
// the unknown-column case expect nothing.
TEST(DbErrorText, FailuresAUserMeetsAreExplainedInSerbian)
{
    const struct {
        DbError::Kind kind;
        const char *engineText;
        const char *explanation; // its beginning; empty: no explanation
    } cases[] = {
        {DbError::Other, "database or disk is full", "Disk je pun"},
        {DbError::Other, "could not extend file \"base/16384/2619\": No space left on device", "Disk je pun"},
        {DbError::Other, "attempt to write a readonly database", "Baza je dostupna samo za čitanje"},
        {DbError::Other, "cannot execute INSERT in a read-only transaction", "Baza je dostupna samo za čitanje"},
        {DbError::Other, "permission denied for table _partner", "Baza je dostupna samo za čitanje"},
        {DbError::Other, "database is locked", "Bazu trenutno koristi neko drugi"},
        {DbError::Other, "could not obtain lock on row in relation \"_fakt\"", "Bazu trenutno koristi neko drugi"},
        {DbError::ConnectionLost, "server closed the connection unexpectedly", "Veza sa serverom baze je prekinuta"},
        {DbError::ConnectionFailed, "could not connect to server: Connection refused", "Baza nije dostupna"},
        {DbError::Timeout, "canceling statement due to statement timeout", "Server baze nije odgovorio na vreme"},
        {DbError::DuplicateKey, "UNIQUE constraint failed: _Valuta.SifDev", ""},
        {DbError::Other, "no such column: Foo", ""},
    };
    for (const auto &c : cases) {
        const QString said = DbErrorExplanation(DbError(c.kind, QString::fromUtf8(c.engineText)));
        // A non-empty expectation is checked only as a prefix, so the explanation may go on past
        // it. An empty one requires the result to compare equal to an empty QString.
        if (*c.explanation) {
            // Putting the engine text and the actual explanation in the failure message shows
            // which case failed.
            EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.explanation))) << c.engineText << " -> " << said.toStdString();
        } else {
            EXPECT_EQ(said, QString()) << c.engineText;
        }
    }
}

} // namespace
