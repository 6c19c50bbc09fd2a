/*
 * Checks the two answers the game gives its elements: the frame period in whole milliseconds,
 * taken from the engine's current state, and the animation keywords that hold for an element. The
 * keywords come from a configuration that must have loaded its definitions before it is asked.
 */
#include "library/dev/src/lsd/GameComputations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

class GameComputationsTest : public GAFTest::EngineFixture
{
};

TEST_F(GameComputationsTest, PeriodOfTheCurrentStateTruncated)
{
    LSDTest::TestLoaderInformation information;
    LSD::KeywordConfiguration keywords(information);
    LSD::EngineGameComputations computations(*engine, keywords);
    EXPECT_EQ(computations.GetLuaState(), state);

    GAF::State& current = engine->GetCurrentState();
    const float previous = current.GetFixedDeltaTime();
    // The fraction is cut off, not rounded: 16.9 gives 16 and 0.5 gives 0. A caller therefore
    // cannot tell a period below one millisecond from one that is not set.
    const struct
    {
        float period;
        uint32_t expected;
    } rows[] = {{GAF::State::kUnsetDeltaTime, 0}, {16.9f, 16}, {40.0f, 40}, {0.5f, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.period);
        current.SetFixedDeltaTime(row.period);
        EXPECT_EQ(computations.GetGameDeltaTime(), row.expected);
    }
    current.SetFixedDeltaTime(previous);
}

TEST_F(GameComputationsTest, KeywordsTakeTheDefaultGroupEvenWithoutGroups)
{
    TST::TempDir dir;
    dir.WriteFile("Models/keywords.xml", "<k><anim word=\"Idle\" condition=\"IsIdle\"/>"
                                         "<anim word=\"Scripted\">return true</anim>"
                                         "<group name=\"run\"><anim word=\"Run\" condition=\"IsIdle\"/></group></k>");
    LSDTest::TestLoaderInformation information;
    information.roots["Models"] = dir.Join("Models");
    information.state = state;
    LSD::KeywordConfiguration keywords(information);
    keywords.LoadKeywordDefinitions();
    LSD::EngineGameComputations computations(*engine, keywords);
    LSD::GameComputationsInterface& face = computations;

    LSD::AttributeHolder element;
    // The conditions in the file name this attribute, so setting it to 1 makes both "Idle" and
    // "Run" hold.
    element.SetAttribute(SYS::Symbol::FromCString("IsIdle"), 1);
    LSD::KeywordSet result;
    face.ComputeKeywords(result, element, false, {});
    EXPECT_EQ(result, (LSD::KeywordSet{SYS::Symbol::FromCString("Idle")}));
    // Emptied between the calls, so that words left from the first cannot satisfy the second.
    // There, true lets in the entry written as a script, and "run" adds its group to the default
    // one.
    result.clear();
    face.ComputeKeywords(result, element, true, {"run"});
    EXPECT_EQ(result, (LSD::KeywordSet{SYS::Symbol::FromCString("Idle"), SYS::Symbol::FromCString("Scripted"),
                                       SYS::Symbol::FromCString("Run")}));
}

} // namespace
