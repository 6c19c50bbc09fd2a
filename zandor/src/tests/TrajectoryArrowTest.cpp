// The trajectory arrow's walk back along the path when no piece can be had.
#include <cstddef>
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/Trajectory.h"
#include "zandor/src/TrajectoryArrow.h"
#include "zandor/src/tests/support/TimingFixture.h"

namespace {

// The straight run of the timing tests, counting the speeds asked of it: the
// arrow asks one a step.
class CountedLine : public BallTesting::LineFunction
{
public:
    SPM::V3d ComputeSpeed(double t) const override
    {
        ++speeds;
        return LineFunction::ComputeSpeed(t);
    }

    mutable std::size_t speeds = 0;
};

class TrajectoryArrowTest : public BallTesting::BallTrajectoryFixture
{
};

// Without a pool, or with one that makes no piece, nothing else stopped the
// walk: 1e-6 cm over 100 cm was 10^8 steps (12.8 s of CPU).
TEST_F(TrajectoryArrowTest, AWalkWithoutPiecesIsBoundedBySteps)
{
    CountedLine line;
    line.SetOriginSpeed(SPM::V3d(1.0f, 0.0f, 0.0f));
    GameTools::Trajectories::Trajectory* const pass = manager->CreateTrajectory("Pass");
    pass->AddTrajectoryFunction(line, 0.0);
    line.SetEndTime(100.0);

    struct Row
    {
        const char* what;
        std::shared_ptr<Zandor::ArrowPool> bodies;
    };
    for (const Row& row : {Row{"no pool", nullptr},
                           Row{"a pool without a level", std::make_shared<Zandor::ArrowPool>(nullptr, "Arrow")}}) {
        SCOPED_TRACE(row.what);
        Zandor::TrajectoryArrow arrow(nullptr, row.bodies, nullptr);
        arrow.SetWantedSize(Zandor::TrajectoryArrow::Sizes{1e-6f, 80.0f, 30.0f, 20.0f, 200.0f, 30.0f});
        line.speeds = 0;
        arrow.SetTrajectory(pass, nullptr);
        EXPECT_LE(line.speeds, 2 * Zandor::TrajectoryArrow::kMaxBodyPieces + 4);
        EXPECT_TRUE(arrow.GetBody().empty());
        EXPECT_EQ(arrow.GetHead(), nullptr);
    }
    manager->DeleteTrajectory("Pass");
}

} // namespace
