/*
 * Checks what trajectories read from XML or from Lua tables give back: period, position at a
 * percent, length, and the errors logged when one cannot be built. Most tests fill a fresh
 * TrajectoryManager through LoadTrajectories or a script call, then fetch trajectories by name and
 * compare positions with ExpectNear. Creation runs in document order, and a set can refer only to
 * trajectories the manager already holds. LogCapture objects are made before the loading they
 * watch, so that the messages can be counted afterwards. The last test covers the Lua table that
 * ties a manager to one state.
 */
#include "meridel/src/Trajectory.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "meridel/src/TrajectoryManager.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using TST::LogCapture;

using MeridelTest::ParseXml;

// Reads every "trajectory" child of the root into the manager.
void LoadTrajectories(Meridel::TrajectoryManager& manager, const std::string& text)
{
    // The document stays in this local for the whole loop because the child elements walked below
    // belong to it.
    const auto document = ParseXml(text);
    // A fatal assertion leaves only this helper, not the calling test, and it needs a function
    // returning void. After a parse failure the caller goes on with whatever the manager held
    // before.
    ASSERT_TRUE(document && document->GetRoot());
    // The root's own name is not looked at, so the tests use "cams" and "c" alike.
    for (const XML::Element* child = document->GetRoot()->FindChild("trajectory"); child;
         child = child->FindNextSibling("trajectory"))
        manager.CreateTrajectoryFromElement(*child);
}

// Each component is checked on its own without stopping the test, so one failure can show all
// three differences. A NaN component fails too, since no difference with it is within the
// tolerance.
void ExpectNear(const SPM::V3d& actual, const SPM::V3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(TrajectoryTest, PeriodAndTimeToPercent)
{
    // The three trajectories cover a missing period, a period of zero and a period given late. In
    // 'two' an unrelated parameter and a Period without a value come first, and neither may hide
    // the later value of 2.
    Meridel::TrajectoryManager manager;
    LoadTrajectories(manager, "<cams>"
                              "<trajectory name='plain' type='static'><pos>1 2 3</pos></trajectory>"
                              "<trajectory name='zero' type='static'><parameters><param name='Period' value='0'/>"
                              "</parameters><pos>1 2 3</pos></trajectory>"
                              "<trajectory name='two' type='static'><parameters><param name='Other' value='x'/>"
                              "<param name='Period'/><param name='Period' value='2'/></parameters>"
                              "<pos>1 2 3</pos></trajectory>"
                              "</cams>");
    ASSERT_NE(manager.GetTrajectory("plain"), nullptr);
    EXPECT_FLOAT_EQ(manager.GetTrajectory("plain")->GetPeriod(), 1.0f);
    // Zero falls back to the default of 1, which also keeps the division in GetPercentAtTime away
    // from zero.
    EXPECT_FLOAT_EQ(manager.GetTrajectory("zero")->GetPeriod(), 1.0f);
    Meridel::Trajectory& two = *manager.GetTrajectory("two");
    EXPECT_FLOAT_EQ(two.GetPeriod(), 2.0f);
    // With start 1 and period 2, time 4 gives (4 - 1) / 2 = 1.5, and dropping the whole period
    // leaves 0.5. Time 3 is exactly one period in and gives 0, not 1. Time 0.5 gives -0.25: before
    // the start the result stays negative and is not wrapped to 0.75.
    two.SetStartDate(1.0f);
    EXPECT_FLOAT_EQ(two.GetPercentAtTime(4.0f), 0.5f);
    EXPECT_FLOAT_EQ(two.GetPercentAtTime(0.5f), -0.25f);
    EXPECT_FLOAT_EQ(two.GetPercentAtTime(3.0f), 0.0f);

    // An unreadable period throws to the file's reader.
    EXPECT_ANY_THROW(LoadTrajectories(manager, "<c><trajectory name='bad' type='static'><parameters>"
                                               "<param name='Period' value='fast'/></parameters><pos>0 0 0</pos>"
                                               "</trajectory></c>"));
    // The exception leaves the loader before anything is registered under the name.
    EXPECT_EQ(manager.GetTrajectory("bad"), nullptr);
}

// Percents outside 0 to 1 are legal for a straight line and extend it, so callers that want the
// end points must clamp for themselves.
TEST(TrajectoryTest, KindsAtPercents)
{
    Meridel::TrajectoryManager manager;
    LoadTrajectories(manager, "<cams>"
                              "<trajectory name='line' type='straight'><startPos>10 0 0</startPos>"
                              "<endPos>20 0 0</endPos></trajectory>"
                              "<trajectory name='arc' type='arc'><center>0 0 0</center><start>10 0 0</start>"
                              "<normal>0 1 0</normal><angle>90</angle></trajectory>"
                              "</cams>");
    Meridel::Trajectory& line = *manager.GetTrajectory("line");
    // The line runs from x = 10 over a length of 10, so -0.25 gives 10 - 2.5 = 7.5 and 1.5 gives
    // 10 + 15 = 25.
    ExpectNear(line.GetPosAtPercent(-0.25f), SPM::V3d(7.5f, 0.0f, 0.0f));
    ExpectNear(line.GetPosAtPercent(1.5f), SPM::V3d(25.0f, 0.0f, 0.0f));
    EXPECT_NEAR(line.GetLength(), 10.0f, 1e-3f);

    Meridel::Trajectory& arc = *manager.GetTrajectory("arc");
    // Half of the 90 degree arc is 45 degrees, so x and z both have the size 10 * sqrt(0.5), about
    // 7.07. Their signs are dropped, which leaves the turning direction open, and y stays 0
    // because the normal is the y axis.
    const SPM::V3d half = arc.GetPosAtPercent(0.5f);
    EXPECT_NEAR(half.GetLength(), 10.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(half.x), 10.0f * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(std::fabs(half.z), 10.0f * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(half.y, 0.0f, 1e-4f);
    // A quarter of a circle of radius 10 is 10 * pi / 2, about 15.71; the angle is given in
    // degrees but the length needs radians.
    EXPECT_NEAR(arc.GetLength(), 10.0f * float(M_PI) / 2.0f, 1e-3f);
}

TEST(TrajectoryTest, ConstructionFailuresAndMessages)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    // Each element lacks one thing or names something unknown. The texts are compared as they
    // stand, odd spelling included, so changing a message in the engine means changing it here.
    const Case cases[] = {
        {"<trajectory type='static'><pos>0 0 0</pos></trajectory>", "Found a trajectory with no name !"},
        {"<trajectory name='t'><pos>0 0 0</pos></trajectory>", "Trajectory 't' has no type !"},
        {"<trajectory name='t' type='helix'/>", "Couldn't create trajectory 't': type 'helix' unknown"},
        {"<trajectory name='t' type='static'/>", "TrajectoryStatic without pos !?!"},
        {"<trajectory name='t' type='arc'><center>0 0 0</center><start>1 0 0</start><angle>9</angle>"
         "</trajectory>",
         "TrajectoryArc without normal !?!"},
        {"<trajectory name='t' type='straight'><startPos>0 0 0</startPos></trajectory>",
         "TrajectoryStraight without end !?!"},
        {"<trajectory name='t' type='set'><trajectoryref name='nowhere'/></trajectory>",
         "Couldn't not find trajectory 'nowhere' !"},
        {"<trajectory name='t' type='set'><trajectoryref/></trajectory>",
         "Found a trajectoryref with no name attribute !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // A new capture and a new manager for each case keep the counts apart; a shared capture
        // would add up messages from earlier cases.
        LogCapture log;
        Meridel::TrajectoryManager manager;
        LoadTrajectories(manager, std::string("<cams>") + c.element + "</cams>");
        EXPECT_EQ(manager.GetCount(), 0u);
        // Exactly one error is expected, so a failure reported a second time further up the call
        // chain would also fail the case.
        EXPECT_EQ(log.Count(c.message, "ERROR"), 1) << log.Dump();
    }

    // A spline is never kept.
    Meridel::TrajectoryManager manager;
    // The type is treated differently from 'helix' above: here only the absence of the trajectory
    // is checked, not a message.
    LoadTrajectories(manager, "<c><trajectory name='s' type='spline'/></c>");
    EXPECT_EQ(manager.GetTrajectory("s"), nullptr);
}

TEST(TrajectoryTest, VectorTexts)
{
    struct Case
    {
        const char* text;
        SPM::V3d expected;
        // Null for a text that reads well; the log is then not examined.
        const char* message;
    };
    // A text that fails gives the zero vector as a whole, never the part that could be read: "1 x
    // 3" yields (0, 0, 0), not (1, 0, 3). Too many values are refused just as too few are.
    const Case cases[] = {
        {"1 2 3", SPM::V3d(1, 2, 3), nullptr},
        {"1 2", SPM::V3d(0, 0, 0), "Vector '1 2' in trajectory definition has a bad number of values !"},
        {"1 2 3 4", SPM::V3d(0, 0, 0), "Vector '1 2 3 4' in trajectory definition has a bad number of values !"},
        {"1 x 3", SPM::V3d(0, 0, 0), "Value 'x' could not be read as a number in trajectory definition !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        ExpectNear(Meridel::Trajectory::ReadVector(c.text), c.expected);
        if (c.message) {
            EXPECT_EQ(log.Count(c.message, "ERROR"), 1) << log.Dump();
        }
    }
    // A bad vector does not fail the trajectory.
    Meridel::TrajectoryManager manager;
    // A missing pos refuses the trajectory, as tested above, but a pos that is present and
    // unreadable only logs and leaves it standing at the origin.
    LoadTrajectories(manager, "<c><trajectory name='p' type='static'><pos>1 2</pos></trajectory></c>");
    ASSERT_NE(manager.GetTrajectory("p"), nullptr);
    ExpectNear(manager.GetTrajectory("p")->GetPosAtPercent(0.3f), SPM::V3d(0, 0, 0));
}

// Walks a set of connected lines by its total length, so that a percent is a share of the distance
// and not of the number of parts.
TEST(TrajectoryTest, SetConnectionAndPoints)
{
    LogCapture log;
    Meridel::TrajectoryManager manager;
    // 'a' ends at x = 1 and 'off' starts at 1.001, so even a gap of 0.001 counts as not connected.
    // The refused part does not become the new end: 'b' starts at x = 1 and is still accepted
    // after it.
    LoadTrajectories(manager, "<cams>"
                              "<trajectory name='chain' type='set'><trajectoryref name='a'/>"
                              "<trajectoryref name='off'/><trajectoryref name='b'/></trajectory>"
                              "<trajectory name='a' type='straight'><startPos>0 1 1</startPos>"
                              "<endPos>1 1 1</endPos></trajectory>"
                              "<trajectory name='off' type='straight'><startPos>1.001 1 1</startPos>"
                              "<endPos>5 1 1</endPos></trajectory>"
                              "<trajectory name='b' type='straight'><startPos>1 1 1</startPos>"
                              "<endPos>4 1 1</endPos></trajectory>"
                              "<trajectory name='chain2' type='set'><trajectoryref name='a'/>"
                              "<trajectoryref name='off'/><trajectoryref name='b'/></trajectory>"
                              "<trajectory name='empty' type='set'/>"
                              "</cams>");
    // Declared before its parts, the first set fails; the second keeps a and b.
    EXPECT_EQ(manager.GetTrajectory("chain"), nullptr);
    // The cast gives access to GetPartCount, and it also proves that type 'set' makes a
    // TrajectoryComposite.
    auto* chain = dynamic_cast<Meridel::TrajectoryComposite*>(manager.GetTrajectory("chain2"));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetPartCount(), 2u);
    // Only 'chain2' can log this, because 'chain' already stops at its first unknown reference.
    EXPECT_EQ(log.Count("New trajectory does not connect to the previous one !"), 1);
    // The lengths are 1 for 'a' and 3 for 'b', so 0.125 lies 0.5 along the set, still in 'a'. At
    // 0.5 the distance is 2: 1 is used up by 'a' and the remaining 1 leads into 'b', to x = 2.
    EXPECT_NEAR(chain->GetLength(), 4.0f, 1e-3f);
    ExpectNear(chain->GetPosAtPercent(0.125f), SPM::V3d(0.5f, 1, 1));
    ExpectNear(chain->GetPosAtPercent(0.5f), SPM::V3d(2.0f, 1, 1));
    ExpectNear(chain->GetPosAtPercent(1.0f), SPM::V3d(4.0f, 1, 1));
    // Beyond the end: the end point, not past the list.
    ExpectNear(chain->GetPosAtPercent(3.0f), SPM::V3d(4.0f, 1, 1));

    // A set without references is kept, unlike one with a bad reference, and must answer with the
    // origin without touching a first part that does not exist.
    Meridel::Trajectory& empty = *manager.GetTrajectory("empty");
    EXPECT_EQ(empty.GetLength(), 0.0f);
    ExpectNear(empty.GetPosAtPercent(0.5f), SPM::V3d(0, 0, 0));
}

// Two static points give a set whose total length is zero. Turning a percent into a share of that
// length could divide zero by zero, so the result is checked for being finite before it is
// compared.
TEST(TrajectoryTest, SetOfPointsWithoutLength)
{
    Meridel::TrajectoryManager manager;
    LoadTrajectories(manager, "<cams>"
                              "<trajectory name='p' type='static'><pos>2 2 2</pos></trajectory>"
                              "<trajectory name='q' type='static'><pos>2 2 2</pos></trajectory>"
                              "<trajectory name='s' type='set'><trajectoryref name='p'/><trajectoryref name='q'/>"
                              "</trajectory></cams>");
    Meridel::Trajectory& set = *manager.GetTrajectory("s");
    const SPM::V3d point = set.GetPosAtPercent(0.5f);
    EXPECT_TRUE(point.IsFinite());
    ExpectNear(point, SPM::V3d(2, 2, 2));
}

TEST(TrajectoryTest, ScriptsCreateAndQuery)
{
    // Declared before the manager, so it is destroyed after it and the Lua state is still open
    // while the manager goes away.
    MeridelTest::LuaFixture lua;
    Meridel::TrajectoryManager manager;
    LuaPlus::LuaObject table = manager.GetLuaObject(lua.state);
    lua.state->GetGlobals().SetObject("tm", table);
    // Scripts say class where the XML says type, and give vectors as arrays. Entries are handled
    // in order, so 'chain' can refer to the 'line' made in the same call, and the empty name in
    // its references does not fail it.
    ASSERT_TRUE(lua.Run("count = tm:CreateTrajectoriesFromConfig({"
                        "{name = 'line', class = 'straight', startPos = {0, 0, 0}, endPos = {0, 10, 0}, period = 0},"
                        "{name = 'line', class = 'static', pos = {9, 9, 9}},"
                        "{name = 'curve', class = 'spline'},"
                        "{name = 'chain', class = 'set', trajectoryrefs = {'line', '', 'line'}},"
                        "{name = 'slow', class = 'static', pos = {1, 1, 1}, period = 4, startDate = 2}})"))
        << lua.lastError;
    // Spline and the second "line" are not counted; a set of one part twice.
    EXPECT_EQ(lua.Global("count").GetInteger(), 3);
    ASSERT_NE(manager.GetTrajectory("line"), nullptr);
    // A period of 0 from a script falls back to 1, as it does from XML.
    EXPECT_FLOAT_EQ(manager.GetTrajectory("line")->GetPeriod(), 1.0f);
    EXPECT_FLOAT_EQ(manager.GetTrajectory("slow")->GetPeriod(), 4.0f);
    EXPECT_FLOAT_EQ(manager.GetTrajectory("slow")->GetStartDate(), 2.0f);
    ASSERT_TRUE(lua.Run("local t = tm:GetTrajectory('line'); len = t:GetLength(); p = t:GetPosAtPercent(0.5);"
                        "none = tm:GetTrajectory('nothing')"))
        << lua.lastError;
    // The length of 10 also shows that the first 'line' was kept and not replaced by the static
    // one of the same name.
    EXPECT_NEAR(lua.Global("len").GetNumber(), 10.0, 1e-3);
    // Lua arrays count from 1, so index 2 is y: half of the way from 0 to 10.
    EXPECT_NEAR(lua.Global("p")[2].GetNumber(), 5.0, 1e-3);
    EXPECT_TRUE(lua.Global("none").IsNil());

    // A deleted trajectory's table reaches nothing.
    ASSERT_TRUE(lua.Run("kept = tm:GetTrajectory('line'); tm:ResetAllTrajectories()")) << lua.lastError;
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_TRUE(lua.Global("kept")["__object"].IsNil());
    EXPECT_FALSE(lua.Run("kept:GetLength()"));
}

TEST(TrajectoryTest, TargetFollowsElementAndHotPoint)
{
    // Comes before the element so that it is destroyed after it; the element works with pointers
    // to the world's members.
    MeridelTest::CityWorld world;
    auto element = world.Make();
    element->GetTransform().SetPosition(5.0f, 1.0f, 0.0f);
    auto* model = new MeridelTest::HotPointModel;
    model->PlaceHotPoint("Head", SPM::V3d(5.0f, 3.0f, 0.0f));
    element->SetModel(model);

    MeridelTest::LuaFixture lua;
    Meridel::TrajectoryManager manager;
    lua.state->GetGlobals().SetObject("tm", manager.GetLuaObject(lua.state));
    ASSERT_TRUE(lua.Run("tm:CreateTrajectoriesFromConfig({{name = 't', class = 'target', relativePos = {0, 1, 0},"
                        "hotPoint = 'Head'}})"))
        << lua.lastError;
    auto* target = dynamic_cast<Meridel::TrajectoryTarget*>(manager.GetTrajectory("t"));
    ASSERT_NE(target, nullptr);
    // Without a target the relative position is used as it stands, and the hot point plays no part
    // yet.
    ExpectNear(target->GetPosAtPercent(0.0f), SPM::V3d(0, 1, 0));
    // The hot point lies 3 - 1 = 2 above the element. SetTarget adds that offset to the stored
    // relative position, 1 + 2 = 3, and a second call adds it again, 3 + 2 = 5. The final position
    // is the element's (5, 1, 0) plus (0, 5, 0).
    target->SetTarget(element.get());
    EXPECT_FLOAT_EQ(target->GetRelativePosition().y, 3.0f);
    target->SetTarget(element.get());
    EXPECT_FLOAT_EQ(target->GetRelativePosition().y, 5.0f);
    ExpectNear(target->GetPosAtPercent(0.7f), SPM::V3d(5, 6, 0));
}

} // namespace

namespace {

TEST(ObjectWithLuaTest, TablesPerState)
{
    // Two separate states, because a Lua table belongs to the state that made it and cannot be
    // handed to another.
    MeridelTest::LuaFixture home;
    MeridelTest::LuaFixture other;
    Meridel::TrajectoryManager manager;
    const LuaPlus::LuaObject first = manager.GetLuaObject(home.state);
    EXPECT_TRUE(manager.GetLuaObject(home.state) == first);
    // Another state gets a working table of its own, which is not kept.
    const LuaPlus::LuaObject foreign = manager.GetLuaObject(other.state);
    EXPECT_EQ(foreign.GetState(), other.state);
    // The stored address is that of the ObjectWithLua base, which need not equal the manager's own
    // address, hence the cast before comparing.
    EXPECT_EQ(foreign["__object"].GetLightUserData(), static_cast<Meridel::ObjectWithLua*>(&manager));
    // Asking again from the other state makes yet another table, while the kept one stays the home
    // state's.
    EXPECT_FALSE(manager.GetLuaObject(other.state) == foreign);
    EXPECT_TRUE(manager.GetKeptLuaObject() == first);
    EXPECT_TRUE(manager.GetLuaObject(nullptr).IsNil());
}

} // namespace
