// The tennis ball's physics: bounce records, the stroke table and lob heights
// read from their scripts, the rebound, player, stroke and lob motion laws,
// the court, net and wall collisions and the tennis trajectory manager.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/common/BallCollisions.h"
#include "racqel/src/common/BallConfig.h"
#include "racqel/src/common/BallFunction.h"
#include "racqel/src/common/BallParameters.h"
#include "racqel/src/common/BallTrajectoryFunction.h"
#include "racqel/src/common/BallTrajectoryParameters.h"
#include "racqel/src/common/Court.h"
#include "racqel/src/common/TrajectoryManager.h"
#include "racqel/src/common/tests/LuaFixture.h"
#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Racqel::Common::BallFunction;
using Racqel::Common::BallInitialParameters;
using Racqel::Common::BallLobFunction;
using Racqel::Common::BallReboundFunction;
using Racqel::Common::BallReboundParameters;
using Racqel::Common::BallTrajectoryParameters;
using GameTools::Trajectories::CollisionDataMap;

// The tolerance is absolute and applies to each axis by itself. A NaN coordinate fails too, since
// it is near nothing.
void ExpectVector(const SPM::V3d& v, float x, float y, float z, float tolerance = 0.01f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Scripts of the game design in a data root of their own; the program-wide
// tables start from zero.
class BallPhysicsTest : public RacqelTest::LuaFixture
{
protected:
    void SetUp() override
    {
        // Scripts written by Write are then found by their bare names, such as "T.lua". The stroke
        // table and the lob heights are shared by the whole program, so values left by an earlier
        // test would otherwise leak into this one.
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
        BallTrajectoryParameters::Instance().Reset();
        Racqel::Common::ResetLobHeights();
    }
    void TearDown() override
    {
        BallTrajectoryParameters::Instance().Reset();
        Racqel::Common::ResetLobHeights();
        // The search root points into dir, which is deleted with the fixture after this method, so
        // the shared file system has to drop it here. Its default is put back for the tests that
        // follow.
        SYS::MultiFileSystem::Instance().Reset();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void Write(const std::string& name, const std::string& text) { dir.WriteFile(name, text); }

    // A flat ground stroke whose row only stretches the curve.
    BallInitialParameters StraightStroke()
    {
        auto& table = BallTrajectoryParameters::Instance();
        auto& row = table.GetMutableEntry(Racqel::Common::kStrokeGround, Racqel::Common::kEffectFlat);
        // Over a stroke of 2000 units these place the inner control points at 2000 * 0.25 = 500
        // and 2000 * 0.75 = 1500. Power 10 at 2 per unit makes a speed of 20, and the tests expect
        // the 2000 units to take one second, so one unit of speed covers 100 units of length per
        // second.
        row.lengthCoeff1 = 0.25f;
        row.lengthCoeff2 = 0.75f;
        table.SetSpeedPerUnitOfPower(2.0f);
        BallInitialParameters stroke;
        stroke.SP = SPM::V3d(0.0f, 100.0f, 0.0f);
        stroke.EP = SPM::V3d(0.0f, 100.0f, 2000.0f);
        stroke.strikeHitPowerValue = 10.0f;
        return stroke;
    }
    BallInitialParameters Lob(float top)
    {
        // With a zero gradient the top altitude is the offset alone, whatever the stroke's length.
        // Each call rewrites the file and reloads the shared heights, so the latest call decides
        // the top for any lob set up afterwards.
        Write("Lob.lua", "return { topAltitudeNormal_Offset = " + std::to_string(top) +
                             ", topAltitudeNormal_Gradiant = 0 }");
        EXPECT_TRUE(Racqel::Common::LoadLobHeights("Lob.lua"));
        BallInitialParameters stroke;
        stroke.effect = Racqel::Common::kEffectLob;
        stroke.type = Racqel::Common::kStrokeGround;
        stroke.SP = SPM::V3d(0.0f, 100.0f, -1000.0f);
        stroke.EP = SPM::V3d(0.0f, 0.0f, 1000.0f);
        return stroke;
    }

    TST::TempDir dir;
};

// The default normal acts as straight up. The part along it comes back times the restitution, so
// -300 at 0.5 gives 150, and the part along the surface is scaled by one plus the roll, so 100 at
// -0.5 gives 50.
TEST_F(BallPhysicsTest, ReboundSpeedReflectsScalesAndTurns)
{
    struct Case
    {
        SPM::V3d speed;
        float restitution, angle, roll;
        SPM::V3d expected;
    } cases[] = {
        {{100, -300, 0}, 0.5f, 0, 0, {100, 150, 0}},
        {{100, -300, 0}, 0.5f, 0, -0.5f, {50, 150, 0}},
        {{100, -300, 0}, 0.0f, 0, 0, {100, 0, 0}},
        {{100, -300, 0}, 1.0f, 0, 0, {100, 300, 0}},
        // A quarter turn about the normal moves the surface part from x to z.
        {{100, -300, 0}, 1.0f, 90, 0, {0, 300, -100}},
    };
    for (const Case& c : cases) {
        BallReboundParameters bounce;
        bounce.speed = c.speed;
        bounce.restitutionCoeff = c.restitution;
        bounce.effectAngle = c.angle;
        bounce.effectRoll = c.roll;
        // The cases have no names, so the expected vector tells which one failed.
        SCOPED_TRACE(c.expected.ToString());
        ExpectVector(bounce.ComputeReboundSpeed(), c.expected.x, c.expected.y, c.expected.z, 0.05f);
    }
}

// Keys that are absent or of the wrong type read as zero or false: the two-number EP gets a z of
// 0, and the string given for lobTimeScale gives 0. The second half finds the lob rule by changing
// one field at a time: zone 5 needs lobbedBadHit, zone 4 does not.
TEST_F(BallPhysicsTest, StrokeRecordsReadEveryKeyAndSayWhatIsALob)
{
    Run("s = { SP = {1, 2, 3}, EP = {4, 5}, effect = 2, zone = 5, lobbedBadHit = true, lobTimeScale = 'x' }");
    BallInitialParameters stroke;
    stroke.FromLua(Global("s"));
    ExpectVector(stroke.SP, 1, 2, 3);
    ExpectVector(stroke.EP, 4, 5, 0);
    EXPECT_EQ(stroke.type, 0);
    EXPECT_EQ(stroke.lobTimeScale, 0.0f);
    // A record read without this key passes through the net, whereas one built in C++ and left
    // alone hits it, as NetTimesOfStrokesLobsAndRebounds relies on.
    EXPECT_FALSE(stroke.collidesWithNet);
    EXPECT_TRUE(stroke.IsLob());
    stroke.lobbedBadHit = false;
    EXPECT_FALSE(stroke.IsLob());
    stroke.zone = 4;
    EXPECT_TRUE(stroke.IsLob());
}

TEST_F(BallPhysicsTest, StrokeTableKeepsOptionalValuesAndAMissingFileChangesNothing)
{
    Write("T.lua", "return { speedPerUnitOfPower = 3, sliceServe = { Roll = 1, offset = 7, effectCoeff = 2 } }");
    ASSERT_TRUE(BallTrajectoryParameters::LoadFromFile("T.lua"));
    auto& table = BallTrajectoryParameters::Instance();
    EXPECT_EQ(table.GetSpeedPerUnitOfPower(), 3.0f);
    // Type 1 with effect 3 is the row that the script calls sliceServe.
    EXPECT_EQ(table.GetEntry(1, 3).offset, 7.0f);
    EXPECT_TRUE(log.Contains("T.lua: no table flatStroke, its row is kept", "WARN"));

    // The second script names Roll alone. Roll changes from 1 to 2, while offset and effectCoeff
    // keep the 7 and 2 of the first load, so loading merges into the row instead of replacing it.
    Write("T.lua", "return { sliceServe = { Roll = 2 } }");
    ASSERT_TRUE(BallTrajectoryParameters::LoadFromFile("T.lua"));
    EXPECT_EQ(table.GetEntry(1, 3).Roll, 2.0f);
    EXPECT_EQ(table.GetEntry(1, 3).offset, 7.0f);
    EXPECT_EQ(table.GetEntry(1, 3).effectCoeff, 2.0f);

    // A missing file, an empty name and a script that does not parse all answer false. The Roll of
    // 2 checked at the end shows that neither these nor the failing script touched the table.
    EXPECT_FALSE(BallTrajectoryParameters::LoadFromFile("Missing.lua"));
    EXPECT_FALSE(BallTrajectoryParameters::LoadFromFile(""));
    Write("Bad.lua", "return {");
    EXPECT_FALSE(BallTrajectoryParameters::LoadFromFile("Bad.lua"));
    // A script that fails still loaded: the answer stays true, the error is reported.
    Write("Fails.lua", "error('boom')");
    EXPECT_TRUE(BallTrajectoryParameters::LoadFromFile("Fails.lua"));
    EXPECT_TRUE(log.Contains("Exception stack trace:", "ERROR"));
    EXPECT_EQ(table.GetEntry(1, 3).Roll, 2.0f);
}

TEST_F(BallPhysicsTest, ARowOutsideTheTableIsZeroWithAnError)
{
    // A row inside the table gets a non-zero value first, so a lookup that slipped to this row
    // instead of giving zeros would show up as 5.
    BallTrajectoryParameters::Instance().GetMutableEntry(1, 1).Roll = 5.0f;
    // Types 0, 4 and -5 and effects 0 and 7 have no row. Each pair has one bad index, apart from
    // the good one beside it, so both indices are checked on their own.
    for (auto [type, effect] : {std::pair{0, 1}, {4, 1}, {1, 0}, {1, 7}, {-5, 3}}) {
        EXPECT_EQ(BallTrajectoryParameters::Instance().GetEntry(type, effect).Roll, 0.0f);
    }
    EXPECT_EQ(log.Count("No stroke row for type 4 and effect 1", "ERROR"), 1);
}

TEST_F(BallPhysicsTest, ReboundFlightTimes)
{
    BallReboundFunction rebound;
    BallReboundParameters bounce;
    bounce.pos = SPM::V3d(0, 100, 0);
    rebound.SetParameters(bounce);
    // A fall from rest over 100 units under a gravity of 981 takes sqrt(2 * 100 / 981) = 0.4515
    // seconds. The times asked for here are in seconds, while ComputePos and ComputeSpeed take
    // milliseconds.
    EXPECT_NEAR(rebound.GetDurationToReachGroundInSec(0.0), 0.4515, 0.0001);

    bounce.pos = SPM::V3d(0, 0, 0);
    rebound.SetParameters(bounce);
    rebound.SetReboundSpeed(SPM::V3d(0, 500, 0));
    // Thrown up at 500 from the ground, the ball is back after 2 * 500 / 981 = 1.0194 seconds. The
    // start itself is at height 0 as well, but it does not count as reaching the ground.
    EXPECT_NEAR(rebound.GetDurationToReachGroundInSec(0.0), 1.0194, 0.0001);
    // The ball rises just 500 * 500 / (2 * 981), about 127 units, so it never gets to 100000. The
    // answer for an unreachable height is then the time of the highest point.
    EXPECT_NEAR(rebound.GetDurationToReachGroundInSec(100000.0), 500.0 / 981.0, 0.0001);
    rebound.SetReboundSpeed(SPM::V3d(0, 0, 0));
    // With no upward speed there is no highest point ahead either, and -1 stands for no such time.
    EXPECT_EQ(rebound.GetDurationToReachGroundInSec(10.0), -1.0);
    ExpectVector(rebound.GetOrigin(), 0, 0, 0);

    BallFunction defaults;
    // The qualified name calls the base version directly, past any override in BallFunction, so
    // this checks the default that a new flight law would inherit.
    EXPECT_EQ(defaults.BallTrajectoryFunction::GetReboundRestitution(), 1.0);
    EXPECT_EQ(rebound.GetReboundRestitution(), 1.0);
    EXPECT_EQ(rebound.GetReboundAngle(), 0.0);
    EXPECT_EQ(rebound.GetReboundRoll(), -0.5);
    rebound.SetReboundSpeed(SPM::V3d(10, 20, 30));
    // A rebound has no modified speed of its own: the speed handed to a collision is the one it
    // moves with.
    EXPECT_EQ(rebound.ComputeModifiedSpeed(250.0), rebound.ComputeSpeed(250.0));

    Racqel::Common::PlayerMoveFunction run;
    run.SetOrigin(SPM::V3d(1, 0, 0));
    run.SetOriginSpeed(SPM::V3d(100, 0, 50));
    // A player runs in a straight line at constant speed: after 2000 ms, x is 1 + 100 * 2 = 201
    // and z is 50 * 2 = 100.
    ExpectVector(run.ComputePos(2000.0), 201, 0, 100);
    ExpectVector(run.ComputeSpeed(2000.0), 100, 0, 50);
    EXPECT_FALSE(run.CanStop());
}

TEST_F(BallPhysicsTest, StraightStrokeControlPointsLengthAndDuration)
{
    BallFunction flight;
    flight.SetStroke(StraightStroke());
    ASSERT_FALSE(flight.IsStalled());
    ExpectVector(flight.GetP1(), 0, 100, 500);
    ExpectVector(flight.GetP2(), 0, 100, 1500);
    EXPECT_NEAR(flight.GetLength(), 2000.0f, 0.5f);
    EXPECT_NEAR(flight.GetDuration(), 1.0, 0.001);
    EXPECT_NEAR(flight.GetDurationToReachGroundInSec(0.0), 1.0, 0.001);
    ExpectVector(flight.ComputePos(1000.0), 0, 100, 2000, 0.5f);

    BallInitialParameters side = StraightStroke();
    // This is the row StraightStroke has just filled, reached by its numbers. It has to be changed
    // before SetStroke, which works the curve out from the row.
    auto& row = BallTrajectoryParameters::Instance().GetMutableEntry(3, 1);
    row.effectCoeff = 1.0f;
    side.effectStrength = 1.0f;
    flight.SetStroke(side);
    // With coefficient and strength both at 1, the side effect shifts the two inner points by 100
    // in x and leaves their places along z as they were.
    ExpectVector(flight.GetP1(), 100, 100, 500);
    ExpectVector(flight.GetP2(), 100, 100, 1500);

    // Across a diagonal the side effect points along the stroke: the curve
    // stays on the line and overshoots its end.
    side.EP = SPM::V3d(2000, 100, 2000);
    row.effectCoeff = 30.0f;
    flight.SetStroke(side);
    EXPECT_NEAR(flight.ComputePos(300.0).x, flight.ComputePos(300.0).z, 0.5f);
    BallInitialParameters plain = side;
    // The same stroke and row without any strength is the yardstick, so a longer curve can come
    // from the side effect alone.
    plain.effectStrength = 0.0f;
    BallFunction straight;
    straight.SetStroke(plain);
    EXPECT_GT(flight.GetLength(), straight.GetLength() + 1.0f);
}

TEST_F(BallPhysicsTest, StrokeWithoutADurationStaysAtItsHitPoint)
{
    BallInitialParameters stroke = StraightStroke();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float power;
        SPM::V3d end;
    } cases[] = {
        {"no power", 0.0f, {0, 100, 2000}},
        {"no length", 10.0f, {0, 100, 0}},
        {"NaN power", nan, {0, 100, 2000}},
        {"infinite end", 10.0f, {std::numeric_limits<float>::infinity(), 0, 0}},
    };
    // A flight lasts its length divided by its speed. Zero power leaves no speed, equal end points
    // leave no length, and a NaN or an infinity gives no usable quotient, so each case must stall
    // at the start point (0, 100, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing for each case makes the count at the end cover one stroke. Setting it up
        // reports the trouble once, and the queries that follow must add no further entries.
        log.Clear();
        stroke.strikeHitPowerValue = c.power;
        stroke.EP = c.end;
        BallFunction flight;
        flight.SetStroke(stroke);
        EXPECT_TRUE(flight.IsStalled());
        ExpectVector(flight.ComputePos(500.0), 0, 100, 0);
        ExpectVector(flight.ComputeSpeed(500.0), 0, 0, 0);
        EXPECT_EQ(flight.GetDurationToReachGroundInSec(0.0), -1.0);
        EXPECT_EQ(log.Entries().size(), 1u) << log.Dump();
    }
}

TEST_F(BallPhysicsTest, LobFlightTimeAndTimeScale)
{
    BallInitialParameters stroke = Lob(500.0f);
    stroke.SP.y = 100.0f;
    stroke.EP.y = 0.0f;
    BallLobFunction lob;
    lob.SetStroke(stroke);
    EXPECT_EQ(lob.GetLobType(), Racqel::Common::kLobNormal);
    // The ball climbs 500 - 100 = 400 units in sqrt(2 * 400 / 981) = 0.903 seconds and falls 500
    // in sqrt(2 * 500 / 981) = 1.010 seconds, together 1.913.
    EXPECT_NEAR(lob.GetFlightTime(), 1.913, 0.001);
    EXPECT_NEAR(lob.GetDurationToReachGroundInSec(0.0), 1.913, 0.001);
    const SPM::V3d landing = lob.ComputePos(lob.GetFlightTime() * 1000.0);

    // A time scale of 2 plays the same curve twice as fast: the ground is reached after 1.913 / 2
    // = 0.956 seconds, at the same landing point as before.
    stroke.lobTimeScale = 2.0f;
    BallLobFunction fast;
    fast.SetStroke(stroke);
    EXPECT_NEAR(fast.GetDurationToReachGroundInSec(0.0), 0.956, 0.001);
    ExpectVector(fast.ComputePos(fast.GetDurationToReachGroundInSec(0.0) * 1000.0), landing.x, landing.y, landing.z,
                 0.5f);
    ExpectVector(landing, 0, 0, 1000, 0.5f);

    log.Clear();
    // A serve is no known kind of lob. The type reads 0 and the error is logged twice, yet the
    // flight time stays at 1.913, so the heights of a normal lob are used.
    stroke.type = Racqel::Common::kStrokeServe;
    BallLobFunction unknown;
    unknown.SetStroke(stroke);
    EXPECT_EQ(unknown.GetLobType(), 0u);
    EXPECT_EQ(log.Count(" Unknown Lobtype 0", "ERROR"), 2);
    EXPECT_NEAR(unknown.GetFlightTime(), 1.913, 0.001);
}

TEST_F(BallPhysicsTest, LobTopBelowItsPointsIsGuarded)
{
    // A top of 50 is under the hit point at 100 but over the end at 0. The ball gets no upward
    // speed, and its fall still takes time, so the flight time stays above zero.
    BallInitialParameters stroke = Lob(50.0f);
    BallLobFunction lob;
    lob.SetStroke(stroke);
    EXPECT_TRUE(log.Contains("Lob top below the hit point: its vertical speed is 0", "ERROR"));
    EXPECT_GT(lob.GetFlightTime(), 0.0);

    // A top of -10 is under both points, which leaves neither a climb nor a fall: flight time and
    // start speed are zero. The same function is set up again, so nothing of the previous stroke
    // may remain.
    stroke = Lob(-10.0f);
    // The log is emptied after the heights are reloaded and before the stroke is set, so the count
    // covers SetStroke and what is asked after it.
    log.Clear();
    lob.SetStroke(stroke);
    EXPECT_EQ(lob.GetFlightTime(), 0.0);
    ExpectVector(lob.GetStartSpeed(), 0, 0, 0);
    EXPECT_EQ(log.Count("Lob top below the end point: its vertical speed is 0", "ERROR"), 1);
}

TEST_F(BallPhysicsTest, ScriptFilesAreReadIntoTheBallConfiguration)
{
    Racqel::Common::BallConfig config;
    EXPECT_NEAR(config.GetRadius(), 3.335f, 1e-6f);
    EXPECT_FALSE(config.LoadFromFile("Ball.lua"));
    Write("Ball.lua", "return { OfficialRadius = 4, Scale = 2, ShadowScaleHeight = 0.5, ShadowAlpha = 200 }");
    ASSERT_TRUE(config.LoadFromFile("Ball.lua"));
    // The radius is the official one times the scale, 4 * 2 = 8. The script gives no shadow
    // colour, so the default stays.
    EXPECT_EQ(config.GetRadius(), 8.0f);
    EXPECT_EQ(config.GetShadowColor(), "black");
    EXPECT_EQ(config.GetShadowScaleHeight(), 0.5f);
    EXPECT_EQ(config.GetShadowAlpha(), 200.0f);
    // Adding 1 to a table raises an error while the script runs. Unlike the stroke table, this
    // loader then answers false, and the radius of 5 named in the same script is not taken over.
    Write("Ball.lua", "return { OfficialRadius = 5, Scale = {} + 1 }");
    EXPECT_FALSE(config.LoadFromFile("Ball.lua"));
    EXPECT_EQ(config.GetRadius(), 8.0f);
}

// A court, a ball of radius 5 and the referee's events over a manager.
class BallCollisionTest : public BallPhysicsTest
{
protected:
    // These round numbers carry through the tests below. The ball's radius is 5, the net is 100
    // high with its let zone from 80 to 100, and the walls stand at 600 on axis 0 and 1800 on axis
    // 2.
    void SetUp() override
    {
        BallPhysicsTest::SetUp();
        Write("Ball.lua", "return { OfficialRadius = 5, Scale = 1 }");
        ASSERT_TRUE(config.LoadFromFile("Ball.lua"));
        Run("dims = { NetHeight = 100, LetZoneSize = 20 }\n"
            "phys = { netRestitution = 0.4, netRoll = -0.1, netRestitutionForLet = 0.3, netRollForLet = -0.2,"
            " courtRestitution = 0.8, courtRollEffect = 1, wallRestitution = 0.6,"
            " sideWallDistance = 600, backWallDistance = 1800 }");
        court.InitializeFromParameters(Global("dims"), Global("phys"));
        // A collision that sends an event without a definition throws, as
        // MissingEventDefinitionThrows shows, so the names sent by the court, net and wall are
        // declared here with their parameters.
        const std::vector<HSM::EventParameterDef> none;
        events.RegisterEventDef("EndBallTrajectory", none, 0, false, false);
        const std::vector<HSM::EventParameterDef> rebound{{"reboundPos", HSM::kVectorType, {}},
                                                          {"reboundCount", HSM::kNumberType, {}}};
        events.RegisterEventDef("OnRebound", rebound, 0, false, false);
        events.RegisterEventDef("OnGhostRebound", rebound, 0, false, false);
        const std::vector<HSM::EventParameterDef> net{{"_isLetRebound", HSM::kBooleanType, {}}};
        events.RegisterEventDef("OnNetRebound", net, 0, false, false);
        events.RegisterEventDef("OnGhostNetRebound", net, 0, false, false);
        events.RegisterEventDef("OnGhostWallRebound", {{"reboundPos", HSM::kVectorType, {}}}, 0, false, false);
        events.RegisterLua(lua);
        manager.InitLua(lua);
        manager.SetCourt(&court);
        manager.SetBallConfig(&config);
        manager.SetEventDefManager(&events);
    }
    // The collisions put new events into data and leave them to the test to delete. The map is
    // also emptied, because one test calls TearDown and SetUp in its middle and goes on with the
    // same fixture.
    void TearDown() override
    {
        for (auto& entry : data)
            delete entry.second;
        data.clear();
        BallPhysicsTest::TearDown();
    }
    // The names come in the map's own order, which is not alphabetical: OnRebound is listed before
    // OnGhostRebound.
    std::vector<std::string> EventNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : data)
            names.push_back(entry.second->GetName());
        return names;
    }
    BallReboundFunction& Rebound(const SPM::V3d& pos, const SPM::V3d& speed, int count = 0, int max = 10)
    {
        BallReboundParameters bounce;
        bounce.pos = pos;
        bounce.speed = speed;
        bounce.reboundCount = count;
        bounce.maxRebounds = max;
        bounce.isLetAllowed = true;
        // The cast holds while count is not above max; past the limit the manager returns a
        // StopFunction instead.
        auto& rebound = static_cast<BallReboundFunction&>(*manager.CreateReboundFunction(bounce));
        // CreateReboundFunction has already turned the speed into that of a bounce. Setting it
        // again gives the test the exact speed it asked for.
        rebound.SetReboundSpeed(speed);
        return rebound;
    }

    // The manager holds bare pointers to the three objects above it. Members are destroyed in
    // reverse order, so declaring it after them lets it go first.
    Racqel::Common::BallConfig config;
    Racqel::Common::Court court;
    HSM::EventDefManager events{nullptr};
    Racqel::Common::TrajectoryManager manager;
    CollisionDataMap data;
};

TEST_F(BallCollisionTest, CourtBounceReportsUntilTheSixthAndStopsPastTheLimit)
{
    Racqel::Common::CollisionBallCourt courtHit("ReboundFunction");
    courtHit.SetManager(&manager);
    BallReboundFunction& falling = Rebound(SPM::V3d(0, 100, 500), SPM::V3d(0, 0, 100), 2);
    // The ball touches the court when its centre is one radius up, so it falls 100 - 5 = 95 units:
    // sqrt(2 * 95 / 981) is 0.440 seconds, or about 440 ms.
    EXPECT_NEAR(courtHit.ComputeCollisionTime(falling), std::sqrt(2.0 * 95.0 / 981.0) * 1000.0, 0.5);
    auto* next = courtHit.ComputeCollision(falling, 300.0, data);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetName(), "ReboundFunction");
    EXPECT_EQ(static_cast<BallReboundFunction*>(next)->GetReboundCount(), 3u);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"OnRebound", "OnGhostRebound"}));

    // This empties data so that the next checks see just their own events. The manager itself is
    // not rebuilt and keeps the functions made so far.
    TearDown();
    SetUp();
    courtHit.SetManager(&manager);
    // With six rebounds already counted the ball still bounces, but no event goes out any more.
    BallReboundFunction& sixth = Rebound(SPM::V3d(0, 100, 0), SPM::V3d(0, 0, 0), 6);
    next = courtHit.ComputeCollision(sixth, 100.0, data);
    EXPECT_EQ(next->GetName(), "ReboundFunction");
    EXPECT_TRUE(data.empty());

    // The count of 1 has reached its limit of 1, so the next bounce would be number 2 and turns
    // into a stop. It stands where the ball is at time 0, and the end of the trajectory is the
    // single event.
    BallReboundFunction& last = Rebound(SPM::V3d(3, 100, 4), SPM::V3d(0, 0, 0), 1, 1);
    next = courtHit.ComputeCollision(last, 0.0, data);
    EXPECT_EQ(next->GetName(), GameTools::Trajectories::StopFunction::GetTypeName());
    ExpectVector(next->GetOrigin(), 3, 100, 4);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"EndBallTrajectory"}));
}

TEST_F(BallCollisionTest, MissingEventDefinitionThrows)
{
    HSM::EventDefManager empty(nullptr);
    manager.SetEventDefManager(&empty);
    Racqel::Common::CollisionBallCourt courtHit("ReboundFunction");
    courtHit.SetManager(&manager);
    BallReboundFunction& falling = Rebound(SPM::V3d(0, 100, 0), SPM::V3d(0, 0, 0));
    try {
        courtHit.ComputeCollision(falling, 0.0, data);
        FAIL() << "no exception";
    } catch (const HSM::EventCreationException& e) {
        EXPECT_STREQ(e.what(), "eventDefName = OnRebound not found in event def map");
    }
    // With events switched off the definitions are not looked up, so the same bounce works against
    // the empty event manager.
    Racqel::Common::CollisionBallCourt quiet("ReboundFunction");
    quiet.SetManager(&manager);
    quiet.SetSendEvents(false);
    EXPECT_NE(quiet.ComputeCollision(falling, 0.0, data), nullptr);
}

TEST_F(BallCollisionTest, NetLetsAndPlainHits)
{
    Racqel::Common::CollisionBallNet net("ReboundFunction");
    net.SetManager(&manager);
    // At the top of the net: straight up.
    BallReboundFunction& top = Rebound(SPM::V3d(0, 100, -50), SPM::V3d(0, 0, 100));
    // The collision is taken at time 0, so the position given to Rebound is the one judged,
    // whatever the speed.
    auto* next = static_cast<BallReboundFunction*>(net.ComputeCollision(top, 0.0, data));
    ExpectVector(next->GetParameters().normal, 0, 1, 0);
    EXPECT_EQ(next->GetParameters().pos.z, 0.0f);
    EXPECT_TRUE(next->IsLetRebound());
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"OnNetRebound", "OnGhostNetRebound"}));

    // At the bottom of the band: back against the ball.
    BallReboundFunction& band = Rebound(SPM::V3d(0, 80, -50), SPM::V3d(0, 0, 100));
    // A height of 80 is the net's 100 less the let zone of 20. The two ends of the zone turn the
    // normal from straight up to straight back, and the restitution is the 0.3 set for lets.
    next = static_cast<BallReboundFunction*>(net.ComputeCollision(band, 0.0, data));
    ExpectVector(next->GetParameters().normal, 0, 0, -1);
    EXPECT_FLOAT_EQ(next->GetParameters().restitutionCoeff, 0.3f);

    // No let at half the net height: half the net's restitution, one radius before it.
    BallReboundParameters low;
    low.pos = SPM::V3d(0, 50, -50);
    // Past its limit a rebound comes back as a StopFunction, so the limit is raised before the
    // result is cast.
    low.maxRebounds = 10;
    auto* plain = static_cast<BallReboundFunction*>(manager.CreateReboundFunction(low));
    plain->SetReboundSpeed(SPM::V3d(0, 0, 100));
    next = static_cast<BallReboundFunction*>(net.ComputeCollision(*plain, 0.0, data));
    // The ball hits at 50 of 100, and the net's own restitution of 0.4 is scaled by that half to
    // 0.2.
    EXPECT_FLOAT_EQ(next->GetParameters().restitutionCoeff, 0.2f);
    ExpectVector(next->GetParameters().normal, 0, 0, 1);
    EXPECT_EQ(next->GetParameters().pos.z, -5.0f);
    EXPECT_FALSE(next->IsLetRebound());
}

TEST_F(BallCollisionTest, NetTimesOfStrokesLobsAndRebounds)
{
    BallInitialParameters stroke = StraightStroke();
    stroke.SP = SPM::V3d(0, 50, -1000);
    stroke.EP = SPM::V3d(0, 50, 1000);
    auto* flight = static_cast<BallFunction*>(manager.NewBallFunction(stroke));
    Racqel::Common::CollisionBallNet strokeNet("BallFunction");
    strokeNet.SetManager(&manager);
    const double t = strokeNet.ComputeCollisionTime(*flight);
    ASSERT_GT(t, 0.0);
    // The ball comes from negative z and meets the net one radius before it, at -5. The search
    // stops close to that plane, hence the margin of half a radius.
    EXPECT_NEAR(flight->ComputePos(t).z, -5.0f, 2.5f);
    stroke.collidesWithNet = false;
    // The return value is not needed: the manager sets up the one BallFunction again, so flight
    // already describes the new stroke.
    manager.NewBallFunction(stroke);
    EXPECT_EQ(strokeNet.ComputeCollisionTime(*flight), -1.0);

    BallInitialParameters lob = Lob(500.0f);
    Racqel::Common::CollisionBallNet lobNet("BallLobFunction");
    lobNet.SetManager(&manager);
    auto* lobFlight = manager.NewBallFunction(lob);
    EXPECT_EQ(lobFlight->GetName(), "BallLobFunction");
    // Over the net at its top: no collision; away from the net: none either.
    EXPECT_EQ(lobNet.ComputeCollisionTime(*lobFlight), -1.0);
    lob.EP = SPM::V3d(0, 0, -2000);
    manager.NewBallFunction(lob);
    EXPECT_EQ(lobNet.ComputeCollisionTime(*lobFlight), -1.0);

    Racqel::Common::CollisionBallNet reboundNet("ReboundFunction");
    reboundNet.SetManager(&manager);
    BallReboundFunction& low = Rebound(SPM::V3d(0, 50, -100), SPM::V3d(0, 0, 1000));
    // From -100 to the plane at -5 there are 95 units, which a speed of 1000 covers in 95 ms.
    EXPECT_NEAR(reboundNet.ComputeCollisionTime(low), 95.0, 0.5);
    BallReboundFunction& still = Rebound(SPM::V3d(0, 50, -100), SPM::V3d(0, 0, 0.00001f));
    // At so small a speed the ball counts as standing still. A plain division would put the hit
    // millions of seconds ahead.
    EXPECT_EQ(reboundNet.ComputeCollisionTime(still), -1.0);
}

// The stroke's net search against a reference that walks the flight in
// tenth-millisecond steps: the net is met only when the ball reaches the
// plane one radius before it, ahead of its landing, below the net's top.
TEST_F(BallCollisionTest, StrokeNetSearchAgreesWithAWalkAlongTheFlight)
{
    Racqel::Common::CollisionBallNet strokeNet("BallFunction");
    strokeNet.SetManager(&manager);
    const float r = 5.0f;
    struct Case
    {
        SPM::V3d from, to;
    } cases[] = {
        {{0, 50, -1100}, {0, 50, -300}},   // lands short of the net on its own side
        {{0, 50, 1100}, {0, 50, 300}},     // the same from the other side
        {{0, 50, -1100}, {0, 0, -6}},      // lands just before the plane
        {{0, 50, -1000}, {0, 50, 1000}},   // straight through the net
        {{0, 50, 1000}, {0, 50, -1000}},   // and back
        {{0, 150, -1000}, {0, 150, 1000}}, // above the net
        {{0, 200, -1200}, {0, 0, 600}},    // falling across, above the net at the plane
        {{200, 40, -900}, {-300, 10, 900}},
        {{0, 100, -2300}, {0, 100, -100}}, // short by less than the band the search tolerates
    };
    for (const Case& c : cases) {
        BallInitialParameters stroke = StraightStroke();
        stroke.SP = c.from;
        stroke.EP = c.to;
        auto* flight = static_cast<BallFunction*>(manager.NewBallFunction(stroke));
        ASSERT_FALSE(flight->IsStalled());
        // The flight ends for this purpose when the ball's centre is one radius above the court,
        // not when it reaches height 0.
        const double landing = flight->GetDurationToReachGroundInSec(r) * 1000.0;
        // The plane lies on the side the ball starts from: at z = -5 for a start at -1000 and at 5
        // for a start at 1000.
        const float zt = c.from.z >= 0.0f ? r : -r;
        double reference = -1.0;
        // These strokes cover about 2000 units per second, so a step of a tenth of a millisecond
        // is some 0.2 units, far finer than the margin used below.
        for (double t = 0.0; t <= landing; t += 0.1) {
            const SPM::V3d p = flight->ComputePos(t);
            // The product turns zero or negative once the ball is on the plane or beyond it. The
            // first such step decides: under 100 + 5 the ball touches the net, otherwise it has
            // cleared it.
            if ((c.from.z - zt) * (p.z - zt) <= 0.0f) {
                reference = p.y < 100.0f + r ? t : -1.0;
                break;
            }
        }
        SCOPED_TRACE(c.from.ToString() + " -> " + c.to.ToString());
        const double t = strokeNet.ComputeCollisionTime(*flight);
        if (reference < 0.0) {
            EXPECT_EQ(t, -1.0) << "landing at " << landing << " ms";
        } else {
            ASSERT_GT(t, 0.0);
            EXPECT_LT(t, landing);
            // The search stops within half a radius of the plane.
            EXPECT_NEAR(flight->ComputePos(t).z, zt, 2.0f * r);
        }
    }
}

// A stroke aimed below one radius: the first bounce starts from the court
// and every later bounce comes back up, as free flight from the bounce says.
TEST_F(BallCollisionTest, LowLandingKeepsBouncingOnTheCourt)
{
    BallInitialParameters stroke = StraightStroke();
    stroke.SP = SPM::V3d(0, 100, -1000);
    // The stroke aims at height 0, which the centre of a ball of radius 5 cannot reach. The bounce
    // has to start from 5 or more, or the rebound would begin inside the court.
    stroke.EP = SPM::V3d(0, 0, 1000);
    // Ten rebounds are more than the loop needs, so none of the four turns into a stop.
    stroke.maxRebounds = 10;
    auto& row = BallTrajectoryParameters::Instance().GetMutableEntry(Racqel::Common::kStrokeGround,
                                                                     Racqel::Common::kEffectFlat);
    row.Restitution = 0.7f;
    row.VerticalSpeed = 30.0f;
    Racqel::Common::CollisionBallCourt strokeCourt("BallFunction");
    Racqel::Common::CollisionBallCourt reboundCourt("ReboundFunction");
    strokeCourt.SetManager(&manager);
    reboundCourt.SetManager(&manager);
    auto* flight = manager.NewBallFunction(stroke);
    const double first = strokeCourt.ComputeCollisionTime(*flight);
    ASSERT_GT(first, 0.0);
    auto* next = strokeCourt.ComputeCollision(*flight, first, data);
    for (int bounce = 0; bounce < 4; ++bounce) {
        SCOPED_TRACE(bounce);
        ASSERT_NE(next, nullptr);
        ASSERT_EQ(next->GetName(), "ReboundFunction");
        auto* rebound = static_cast<BallReboundFunction*>(next);
        const SPM::V3d o = rebound->GetOrigin();
        const float vy = rebound->GetReboundSpeed().y;
        // The small allowance covers float rounding of a start placed at one radius.
        EXPECT_GE(o.y, 5.0f - 0.001f);
        ASSERT_GT(vy, 0.0f) << "the bounce sends the ball down";
        // Reference: free flight from o.y back down to one radius.
        const double expected = (vy + std::sqrt(vy * vy + 2.0 * 981.0 * (o.y - 5.0))) / 981.0 * 1000.0;
        // With a start at 5 and an upward speed of 300, for example, the reference gives 2 * 300 /
        // 981 = 0.612 seconds, and the margin of one percent plus half a millisecond is then about
        // 6.6 ms.
        const double t = reboundCourt.ComputeCollisionTime(*rebound);
        EXPECT_NEAR(t, expected, 0.01 * expected + 0.5);
        // Fifty samples between two bounces make sure that the arc stays above the court, not
        // merely that its end is right.
        for (double at = 0.0; at < t; at += t / 50.0)
            EXPECT_GE(rebound->ComputePos(at).y, 5.0f - 0.01f) << "at " << at << " ms";
        next = reboundCourt.ComputeCollision(*rebound, t, data);
    }

    // Rising from below the height, the fall time is the one on the way down.
    BallReboundFunction& rising = Rebound(SPM::V3d(0, 0, 0), SPM::V3d(0, 500, 0));
    // Thrown up from 0 at 500, the ball passes height 5 after about 0.010 seconds and again after
    // about 1.009. The second one is a landing, so it is the one wanted.
    EXPECT_NEAR(rising.GetDurationToReachGroundInSec(5.0), (500.0 + std::sqrt(500.0 * 500.0 - 2.0 * 981.0 * 5.0)) / 981.0,
                0.001);
}

TEST_F(BallCollisionTest, WallsAreMetAheadAndAboveTheGround)
{
    Racqel::Common::CollisionBallReboundWall wall;
    wall.SetManager(&manager);
    wall.SetAxis(0);
    BallReboundFunction& side = Rebound(SPM::V3d(0, 500, 0), SPM::V3d(600, 0, 0));
    // 600 units at 600 per second take 1000 ms; unlike at the net, no radius is taken off. The
    // start at 500 is high enough: after one second the ball has dropped 490.5 and is still at
    // 9.5, above its radius.
    EXPECT_NEAR(wall.ComputeCollisionTime(side), 1000.0, 0.1);
    auto* next = static_cast<BallReboundFunction*>(wall.ComputeCollision(side, 1000.0, data));
    EXPECT_EQ(next->GetParameters().pos.x, 600.0f);
    ExpectVector(next->GetParameters().normal, 1, 0, 0);
    EXPECT_FLOAT_EQ(next->GetParameters().restitutionCoeff, 0.6f);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"OnGhostWallRebound"}));

    BallReboundFunction& parallel = Rebound(SPM::V3d(0, 500, 0), SPM::V3d(0.00005f, 0, 100));
    EXPECT_EQ(wall.ComputeCollisionTime(parallel), -1.0);
    BallReboundFunction& low = Rebound(SPM::V3d(0, 10, 0), SPM::V3d(100, 0, 0));
    // The wall is 6 seconds away, but from height 10 the ball is down to 5 after about 0.1
    // seconds, so the court comes first and there is no wall hit.
    EXPECT_EQ(wall.ComputeCollisionTime(low), -1.0);
    EXPECT_EQ(court.GetWallDistance(2), 1800.0f);
    // An axis outside the range has distance 0 instead of reading past the table.
    EXPECT_EQ(court.GetWallDistance(3), 0.0f);
    EXPECT_EQ(court.GetWallDistance(-1), 0.0f);
}

TEST_F(BallCollisionTest, ManagerSharesItsFlightFunctionsAndPicksTheKind)
{
    BallInitialParameters stroke = StraightStroke();
    auto* first = manager.NewBallFunction(stroke);
    stroke.EP = SPM::V3d(0, 100, 1000);
    auto* second = manager.NewBallFunction(stroke);
    // The first function is still in use when the second is asked for, and the same object comes
    // back with the new end point.
    EXPECT_EQ(first, second);
    EXPECT_EQ(static_cast<BallFunction*>(second)->GetWantedEnd().z, 1000.0f);

    // The effect is not that of a lob, so in zone 5 the choice hangs on lobbedBadHit alone.
    stroke.effect = Racqel::Common::kEffectTopspin;
    stroke.zone = 5;
    stroke.lobbedBadHit = true;
    EXPECT_EQ(manager.NewBallFunction(stroke)->GetName(), "BallLobFunction");
    stroke.lobbedBadHit = false;
    EXPECT_EQ(manager.NewBallFunction(stroke)->GetName(), "BallFunction");

    BallReboundParameters bounce;
    bounce.reboundCount = 2;
    bounce.maxRebounds = 2;
    EXPECT_EQ(manager.CreateReboundFunction(bounce)->GetName(), "ReboundFunction");
    bounce.reboundCount = 3;
    EXPECT_EQ(manager.CreateReboundFunction(bounce)->GetName(), "StopFunction");
    for (const char* name : {"PlayerMoveFunction", "ReboundFunction", "BallFunction", "BallLobFunction"}) {
        auto* made = manager.CreateTrajectoryFunction(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetName(), name);
        // Functions made directly by this call are not kept by the manager, so the caller has to
        // delete them.
        delete made;
    }
    EXPECT_EQ(manager.CreateTrajectoryFunction("Other"), nullptr);
}

TEST_F(BallCollisionTest, BallTrajectoriesCarryTheEightCollisionsInOrder)
{
    auto* first = manager.CreateBallTrajectory("ball", false);
    // The second call deletes the first trajectory, so first must not be used after it. The two
    // differ in sendEvents, which lets the loop tell that the callbacks belong to the second.
    auto* second = manager.CreateBallTrajectory("ball", true);
    EXPECT_EQ(manager.FindTrajectory("ball"), second);
    (void)first;
    std::vector<std::string> kinds;
    for (const auto& entry : second->GetCollisionCallbacks()) {
        const auto* callback = dynamic_cast<const Racqel::Common::BallCollisionCallback*>(entry.second);
        ASSERT_NE(callback, nullptr);
        EXPECT_TRUE(callback->IsSendingEvents());
        EXPECT_EQ(callback->GetManager(), &manager);
        std::string kind = entry.first + ":";
        if (auto* wall = dynamic_cast<const Racqel::Common::CollisionBallReboundWall*>(callback))
            kind += "wall" + std::to_string(wall->GetAxis());
        else if (dynamic_cast<const Racqel::Common::CollisionBallCourt*>(callback))
            kind += "court";
        else
            kind += "net";
        kinds.push_back(kind);
    }
    // Entries are grouped by the name of the law they watch, in alphabetical order, and inside a
    // group they keep the order in which CreateBallTrajectory added them.
    EXPECT_EQ(kinds, (std::vector<std::string>{"BallFunction:court", "BallFunction:net", "BallLobFunction:court",
                                               "BallLobFunction:net", "ReboundFunction:wall0",
                                               "ReboundFunction:wall2", "ReboundFunction:court",
                                               "ReboundFunction:net"}));
}

TEST_F(BallCollisionTest, ScriptsDriveTheManagerAndTheCourt)
{
    court.RegisterLua(lua);
    lua->GetGlobals().SetObject("court", court.GetLuaTable());
    EXPECT_EQ(Number("court:GetNetHeight()"), 100.0);
    // The fraction of a number from a script is dropped, so 2.7 means axis 2.
    EXPECT_EQ(Number("court:GetWallDistance(2.7)"), 1800.0);
    EXPECT_NE(Error("court:GetWallDistance('x')").find("bad argument"), std::string::npos);
    Run("f = TrajectoryManager:NewBallFunction({ SP = {0, 100, 0}, EP = {0, 100, 2000}, effect = 5, type = 3,"
        " lobTimeScale = 1, strikeHitPowerValue = 3 })");
    EXPECT_EQ(Number("f:GetPower()"), 3.0);
    // The table has no collidesWithNet key, which reads as false.
    EXPECT_TRUE(Boolean("f:DoesCollidesWithNet() == false"));
    // The check on arguments is strict: the number 1 is not taken for a boolean.
    EXPECT_NE(Error("TrajectoryManager:CreateBallTrajectory('b', 1)").find("bad argument"), std::string::npos);
    Run("t = TrajectoryManager:CreateBallTrajectory('b', true)");
    EXPECT_NE(manager.FindTrajectory("b"), nullptr);
    Run("p = TrajectoryManager:CreatePlayerTrajectory('p')");
    EXPECT_TRUE(manager.FindTrajectory("p")->GetCollisionCallbacks().empty());
    EXPECT_NE(Error("f:GetDurationToReachGroundInSec('x')").find("bad argument"), std::string::npos);
}

// Random strokes (non-finite values included) through the manager's flight
// functions and every collision: each answer is finite or -1.
TEST_F(BallCollisionTest, RandomStrokesGiveFiniteAnswersOrMinusOne)
{
    // Both a fixed top and one that grows with a gradient are set, so the random lobs do not all
    // work from zero heights.
    Write("Lob.lua", "return { topAltitudeNormal_Offset = 500, topAltitudeReflex_Gradiant = 20 }");
    Racqel::Common::LoadLobHeights("Lob.lua");
    BallInitialParameters base = StraightStroke();
    (void)base;
    // The fixed seed makes a failing round come back on the next run with the same library.
    std::mt19937 random(133);
    // The values of 3e38 are finite but close to the float limit, so the difference between 3e38
    // and -3e38 already overflows to infinity. They reach cases that a test for finite input alone
    // would let through.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3e38f, -3e38f, 0.0f};
    std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
    auto value = [&](float low, float high) {
        // About one value in eight is a special one, which leaves many strokes with ordinary
        // numbers and others with one or more odd ones.
        if (random() % 8 == 0)
            return specials[random() % 6];
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    auto finiteOrNone = [](double t) { return t == -1.0 || (std::isfinite(t) && t >= 0.0); };
    Racqel::Common::CollisionBallCourt courts[] = {Racqel::Common::CollisionBallCourt("BallFunction"),
                                                   Racqel::Common::CollisionBallCourt("BallLobFunction")};
    Racqel::Common::CollisionBallNet nets[] = {Racqel::Common::CollisionBallNet("BallFunction"),
                                               Racqel::Common::CollisionBallNet("BallLobFunction")};
    for (auto& callback : courts)
        callback.SetManager(&manager);
    for (auto& callback : nets)
        callback.SetManager(&manager);
    log.Clear();
    for (int round = 0; round < 400; ++round) {
        std::string table = "return { SP = {" + std::to_string(value(-3000, 3000)) + "," +
                            std::to_string(value(0, 300)) + "," + std::to_string(value(-3000, 3000)) + "}, EP = {" +
                            std::to_string(value(-3000, 3000)) + "," + std::to_string(value(0, 300)) + "," +
                            std::to_string(value(-3000, 3000)) + "}";
        // The ranges go past the stroke table on purpose: effects 0 and 7 and types 0 and 4 have
        // no row and fall back to zeros.
        table += ", effect = " + std::to_string(int(random() % 8)) + ", type = " + std::to_string(int(random() % 5));
        table += ", zone = " + std::to_string(int(random() % 6)) + ", lobbedBadHit = " +
                 (random() % 2 ? "true" : "false");
        table += ", strikeHitPowerValue = " + std::to_string(value(-5, 50)) + ", effectStrength = " +
                 std::to_string(value(-2, 2)) + ", lobTimeScale = " + std::to_string(value(-1, 4)) +
                 ", isLetAllowed = true, maxRebounds = 3 }";
        // std::to_string writes "nan" and "inf": give Lua its spelling of them.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"-nan", "0/0"}, {"nan", "0/0"},
                                       {"-inf", "-math.huge"}, {"inf", "math.huge"}}) {
            // The search goes on behind the inserted text. It runs over the whole table, so a new
            // key with "nan" or "inf" in its name would be rewritten as well.
            for (std::size_t at = table.find(from); at != std::string::npos; at = table.find(from, at + to.size()))
                table.replace(at, from.size(), to);
        }
        // The text starts with return, so it is wrapped in a function that is called at once to
        // give the table.
        Run("stroke = (function() " + table + " end)()");
        BallInitialParameters stroke;
        stroke.FromLua(Global("stroke"));
        // Both kinds the manager can return here derive from BallTrajectoryFunction, which makes
        // the cast valid before the null check.
        auto* function = static_cast<Racqel::Common::BallTrajectoryFunction*>(manager.NewBallFunction(stroke));
        ASSERT_NE(function, nullptr);
        // The times reach from a second before the hit to ten seconds after it, so positions
        // outside the flight are asked for too.
        const double t = std::uniform_real_distribution<double>(-1000.0, 10000.0)(random);
        EXPECT_TRUE(function->ComputePos(t).IsFinite()) << table;
        EXPECT_TRUE(function->ComputeSpeed(t).IsFinite()) << table;
        EXPECT_TRUE(function->ComputeModifiedSpeed(t).IsFinite()) << table;
        EXPECT_TRUE(finiteOrNone(function->GetDurationToReachGroundInSec(5.0))) << table;
        for (auto* callback : std::initializer_list<GameTools::Trajectories::AbstractCollisionCallback*>{
                 &courts[0], &courts[1], &nets[0], &nets[1]}) {
            // A callback understands the law it is named after, so each round uses one court and
            // one net and skips the other two.
            if (callback->GetName() != function->GetName())
                continue;
            const double when = callback->ComputeCollisionTime(*function);
            EXPECT_TRUE(finiteOrNone(when)) << table;
            // When no collision is found the time is replaced by 0, so the collision itself is
            // still worked out for every stroke and its law is tested for finite positions.
            auto* next = callback->ComputeCollision(*function, when < 0.0 ? 0.0 : when, data);
            ASSERT_NE(next, nullptr);
            EXPECT_TRUE(next->ComputePos(100.0).IsFinite()) << table;
        }
    }
}

} // namespace
