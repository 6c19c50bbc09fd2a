// The ball sports' match script (deliverable/Zandor/Scripts/BallMatch.lua)
// at its end, over stand-ins of the engine's clock, timers and network: a
// flight whose goal crosses the line before the final whistle counts on every
// client, whichever of the goal's event, the whistle's event and the match
// host's end (the other client's whistle) a client's frame meets first.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

const char* const kFakes = R"LUA(
now = 0
TimeModifier = { GetEndLoopDateGraphic = function() return now end }
TimerManager = { SendGameDelayedEvent = function() end }
Event = setmetatable({}, { __index = function() return { New = function() return {} end } end })
GameEngine = { Network = { SendMatchResult = function(_, result) sentWinner = result.winningTeamId end } }
print = function() end
dofile(deliverable .. "/Zandor/Scripts/BallMatch.lua")
-- A match of 12 s from date 1000 at 1 - 1; the shot of team 1 at `kick`
-- crosses the line `scoreTime` ms into its flight.
function Match(kick, scoreTime)
  local m = setmetatable({score = {1, 1}, names = {"A", "B"}, startDate = 1000, timeLimit = 12000, scoreLimit = 9,
    tactics = {restartPause = 1000}, players = {{}, {}, {}, {}}, sport = {centre = {0, 0, 0}}, online = true,
    myTeam = 1}, {__index = BallMatch})
  m.kickDate = kick
  m.flight = {scoreTime = scoreTime, scoring = {team = 1, points = 1, how = "goal"}}
  return m
end
function Result(m) return string.format("%d - %d, winner %d", m.score[1], m.score[2], m.winner or -1) end
)LUA";

class BallMatchScriptTest : public ::testing::Test
{
protected:
    BallMatchScriptTest()
    {
        lua = LUA::CreateGlobalState();
        lua->GetGlobals().SetString("deliverable", LUMEN_DELIVERABLE_DIR);
        EXPECT_EQ(lua->DoString(kFakes), 0);
    }
    ~BallMatchScriptTest() override { LUA::DestroyGlobalState(); }

    std::string Text(const std::string& chunk)
    {
        if (lua->DoString(("text = (function() " + chunk + " end)()").c_str()) != 0)
            return "(error)";
        return lua->GetGlobal("text").GetString();
    }

    LuaPlus::LuaState* lua = nullptr;
};

TEST_F(BallMatchScriptTest, AFlightScoringBeforeTheWhistleCountsAtTheEndWhicheverComesFirst)
{
    struct Case
    {
        const char* what;
        const char* chunk;
        const char* result;
    };
    // The whistle at 13000; the shot at 12650.
    const Case cases[] = {
        {"the host's end 3 ms before this client's whistle, the goal 1 ms before it",
         "now = 12997 local m = Match(12650, 349) m:ScoreTheFlightBeforeTheWhistle() m:End('host') return Result(m)",
         "2 - 1, winner 1"},
        {"the whistle's event before the goal's in one frame",
         "now = 13004 local m = Match(12650, 349) m:ScoreTheFlightBeforeTheWhistle() m:End('time') return Result(m)",
         "2 - 1, winner 1"},
        {"the goal's event came first: counted once",
         "now = 13004 local m = Match(12650, 349) m:Score(1, 1, 'goal') m:ScoreTheFlightBeforeTheWhistle() "
         "m:End('time') return Result(m)",
         "2 - 1, winner 1"},
        {"a goal crossing 1 ms after the whistle counts nowhere",
         "now = 12997 local m = Match(12650, 351) m:ScoreTheFlightBeforeTheWhistle() m:End('host') "
         "m:Score(1, 1, 'goal') return Result(m)",
         "1 - 1, winner 0"},
        {"an end long before the whistle (a player gone) leaves the flight unscored",
         "now = 6000 local m = Match(5800, 300) m:ScoreTheFlightBeforeTheWhistle() m:End('host') return Result(m)",
         "1 - 1, winner 0"},
        {"a flight a player caught scores nothing",
         "now = 12997 local m = Match(12650, 349) m.flight = nil m:ScoreTheFlightBeforeTheWhistle() m:End('host') "
         "return Result(m)",
         "1 - 1, winner 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.chunk), c.result) << c.what;
    // The result sent is the one the score shows.
    EXPECT_EQ(Text("now = 12997 local m = Match(12650, 349) m:ScoreTheFlightBeforeTheWhistle() m:End('host') "
                   "return tostring(sentWinner)"),
              "1");
}

// The other player left: the one who stays is told he wins, as the match
// host counts the exit; an id of neither team names no winner.
TEST_F(BallMatchScriptTest, AnOpponentsExitNamesTheOneWhoStaysAsTheWinner)
{
    const struct
    {
        const char* what;
        const char* leaver;
        const char* shown;
    } cases[] = {
        {"team 2's player left", "1003", "B left the match\nA wins\nBack to the city"},
        {"team 1's player left", "1001", "A left the match\nB wins\nBack to the city"},
        {"an id of neither team", "1009", "Your opponent left the match\nBack to the city"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(std::string("local m = Match(0, 0) m.teamIds = {1001, 1003} m:Abort(") + c.leaver +
                       ") return m.panelText"),
                  c.shown)
            << c.what;
}

} // namespace
