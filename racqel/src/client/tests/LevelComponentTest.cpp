// The tennis level component: the frame cut into fixed physics steps, the
// scripts' switches and what a broken script costs.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "racqel/src/client/RacqelLevelComponent.h"
#include "racqel/src/common/Court.h"
#include "racqel/src/common/TrajectoryManager.h"
#include "racqel/src/common/tests/LuaFixture.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"

namespace {

// The scripts' table records every call: "physics" the step lengths,
// "graphics" the frame time and the remainder of each frame.
const char* const kRecordingScript = R"(
Racqel = { config = { Game = { FixedDt = 10 } }, physics = {}, graphics = {} }
function Racqel:UpdatePhysics(dt) table.insert(self.physics, dt) end
function Racqel:UpdateGraphics(frameDt, remainder) table.insert(self.graphics, { frameDt, remainder }) end
)";

class LevelComponentTest : public RacqelTest::LuaFixture
{
protected:
    // The component reads the global state.
    LevelComponentTest() : LuaFixture(LUA::CreateGlobalState()) {}
    ~LevelComponentTest() override
    {
        component.reset();
        LUA::DestroyGlobalState();
    }

    // A component on the level, published as the global "component".
    void Make()
    {
        component.reset(new Racqel::RacqelLevelComponent(level, modifier, [this] { return frame; }, trajectories));
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        component->PublishToLua(table);
        lua->GetGlobals().SetObject("component", table);
    }
    void Frame(std::uint32_t milliseconds)
    {
        frame = milliseconds;
        component->Compute();
    }
    std::vector<double> Steps()
    {
        std::vector<double> steps;
        const int count = static_cast<int>(Number("#Racqel.physics"));
        for (int i = 1; i <= count; ++i)
            steps.push_back(Number("Racqel.physics[" + std::to_string(i) + "]"));
        Run("Racqel.physics = {}");
        return steps;
    }
    // The last graphics call's frame time and remainder.
    std::pair<double, double> LastGraphics()
    {
        return {Number("Racqel.graphics[#Racqel.graphics][1]"), Number("Racqel.graphics[#Racqel.graphics][2]")};
    }

    LSD::Level level;
    GAF::PhysicLoopTimeModifier modifier;
    std::shared_ptr<Racqel::Common::TrajectoryManager> trajectories =
        std::make_shared<Racqel::Common::TrajectoryManager>();
    std::uint32_t frame = 0;
    std::unique_ptr<Racqel::RacqelLevelComponent> component;
};

TEST_F(LevelComponentTest, TheFrameIsCutIntoFixedStepsAndTheRestCarriesOver)
{
    struct Case
    {
        const char* fixedDt;
        std::vector<std::uint32_t> frames;
        std::vector<std::vector<double>> steps;
        std::vector<double> remainders;
    };
    const Case cases[] = {
        {"10", {25, 25}, {{10, 10}, {10, 10, 10}}, {5, 0}},
        {"0", {25, 16}, {{0}, {0}}, {0, 0}},
        {"10", {3, 3, 3, 3}, {{}, {}, {}, {10}}, {3, 6, 9, 2}},
    };
    for (const Case& test : cases) {
        Run(kRecordingScript);
        Run(std::string("Racqel.config.Game.FixedDt = ") + test.fixedDt);
        Make();
        component->Reset();
        for (std::size_t i = 0; i < test.frames.size(); ++i) {
            Frame(test.frames[i]);
            EXPECT_EQ(Steps(), test.steps[i]) << test.fixedDt << " frame " << i;
            EXPECT_EQ(LastGraphics(), std::make_pair(double(test.frames[i]), test.remainders[i]));
            EXPECT_EQ(component->GetRemainder(), test.remainders[i]);
        }
    }
    // The loop clock took each frame's time.
    EXPECT_EQ(modifier.GetGraphicDelta(), 3.0);
}

TEST_F(LevelComponentTest, AFrameOfTooManyStepsSimulatesNothing)
{
    Run(kRecordingScript);
    Make();
    component->Reset();
    Frame(7);
    Steps();
    Frame(1000000);
    EXPECT_TRUE(log.Contains("Wrong steps number - 100000.000000 7.000000 1000000.000000", "ERROR", "Quarrow.Racqel"))
        << log.Dump();
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(LastGraphics(), std::make_pair(0.0, 7.0));
    // A step under the limit goes on from the kept remainder.
    Frame(999983);
    EXPECT_EQ(Number("#Racqel.physics"), 99999.0);
    EXPECT_EQ(component->GetRemainder(), 0.0);
}

TEST_F(LevelComponentTest, AForcedPhysicFrameSimulatesTheRemainder)
{
    Run(kRecordingScript);
    Make();
    component->Reset();
    modifier.SetCoefficient(0.5);
    Frame(15);
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(component->GetRemainder(), 7.5);
    Run("component:ForcePhysicFrame()");
    Frame(0);
    EXPECT_EQ(Steps(), std::vector<double>{7.5});
    EXPECT_TRUE(log.Contains("Physic frame forced", "TRACE", "Quarrow.Racqel"));
    EXPECT_EQ(LastGraphics(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(modifier.GetPhysicsCurrent() - modifier.GetPhysicsPrevious(), 7.5);
    // Forced once only.
    Frame(0);
    EXPECT_EQ(Steps(), std::vector<double>{});
}

TEST_F(LevelComponentTest, EnableComputeStopsTheLoopUntilTurnedOnOrReset)
{
    Run(kRecordingScript);
    Make();
    component->Reset();
    Run("component:EnableCompute(false)");
    Frame(30);
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(Number("#Racqel.graphics"), 0.0);
    EXPECT_EQ(modifier.GetGraphicDelta(), 0.0);
    Run("component:EnableCompute(true)");
    Frame(30);
    EXPECT_EQ(Steps().size(), 3u);
    Run("component:EnableCompute(false)");
    component->Reset();
    Frame(10);
    EXPECT_EQ(Steps().size(), 1u);
    EXPECT_NE(Error("component:EnableCompute('x')").find("bad argument"), std::string::npos);
    EXPECT_TRUE(component->IsComputeEnabled());
}

TEST_F(LevelComponentTest, BrokenScriptsAreReportedAndTheFrameGoesOn)
{
    // Before the first reset there is nothing to call: one failed step and
    // one failed graphics call.
    Make();
    Frame(10);
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 2);

    // A failing step does not stop the next ones.
    Run(kRecordingScript);
    Run("function Racqel:UpdatePhysics(dt) table.insert(self.physics, dt) error('net cord') end");
    component->Reset();
    Frame(20);
    EXPECT_EQ(Steps().size(), 2u);
    EXPECT_EQ(Number("#Racqel.graphics"), 1.0);

    // A step that is not a usable number runs as 0; a missing one is a
    // script error that keeps the step read before.
    Run("Racqel.config.Game.FixedDt = -5");
    component->Reset();
    EXPECT_EQ(component->GetFixedStep(), 0.0);
    EXPECT_TRUE(log.Contains("Wrong fixed step -5.000000: 0 is used", "ERROR", "Quarrow.Racqel")) << log.Dump();
    Run("Racqel.config.Game.FixedDt = 10; component:EnableCompute(false); Racqel.config = nil");
    component->Reset();
    EXPECT_FALSE(component->IsComputeEnabled());
    EXPECT_EQ(component->GetFixedStep(), 0.0);
}

TEST_F(LevelComponentTest, TheTrajectoryManagerUsesTheLevelsCourtWhileItLives)
{
    Make();
    EXPECT_EQ(trajectories->GetCourt(), &component->GetCourt());
    EXPECT_EQ(trajectories->GetBallConfig(), &component->GetBallConfig());
    Run("court = component:GetCourt()");
    EXPECT_TRUE(Global("court").IsTable());
    EXPECT_EQ(component->GetName(), "RacqelLevelComponent");
    component.reset();
    EXPECT_EQ(trajectories->GetCourt(), nullptr);
    // The component's table no longer reaches it.
    Run("component:ForcePhysicFrame()");

    // A manager gone first is left alone.
    Make();
    trajectories.reset();
    component.reset();
}

} // namespace
