// A few desktops at once through the posting path, on both engines, for a few
// seconds: numbers, marks, stock and a shared row come out with nothing
// duplicated, skipped, lost or overwritten. The ten-desktop run with its
// throughput is bench_desktops.
#include "common/DesktopRace.h"
#include "common/TestDatabase.h"

namespace {

class Stress : public EngineTest {};

TEST_P(Stress, FourDesktopsSavingAtOnceLoseNothing)
{
    prepareDesktopRace(db().connectionString());
    const DesktopRaceResult r = runDesktopRace(db().connectionString(), 4, 40, 4.0);
    EXPECT_EQ(r.anomalies(), 0) << r.report().toStdString();
    // The races happened: desktops were told of marks taken first.
    EXPECT_GT(r.invoices, 4);
    EXPECT_GT(r.markRefusals, 0) << r.report().toStdString();
    EXPECT_EQ(r.items, r.invoices) << r.report().toStdString();
}

VENDROLIS_BOTH_ENGINES(Stress);

} // namespace
