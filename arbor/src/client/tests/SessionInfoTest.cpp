// The session singleton: its Lua table, the restore from a saved table, the
// reset, and the client clock reading the engine's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "arbor/src/client/ClientTime.h"
#include "arbor/src/client/SessionInfo.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Arbor::Client::SessionInfo;

// Each test holds one reference to the online client and one to the session, with a Lua state of
// its own. Values go in through Lua chunks or C++ setters and are read back through the other side
// as well, which shows that both work on the same session.
class SessionInfoTest : public testing::Test
{
protected:
    SessionInfoTest()
        : hub(OnlineFramework::OnlineClient::GetInstance())
        , session(SessionInfo::GetInstance())
        , state(LuaPlus::LuaState::Create(true))
    {
        // This publishes the SessionInfo table whose functions the chunks call, so it must run
        // before the first of them.
        session->CreateLuaTable(state);
    }
    ~SessionInfoTest() override
    {
        // Teardown runs in the reverse order of construction. The Lua state holds functions that
        // reach the session, so it closes while the session and the hub still exist. Releasing
        // both also gives the next test a session with default values.
        LuaPlus::LuaState::Destroy(state);
        SessionInfo::ReleaseInstance();
        OnlineFramework::OnlineClient::ReleaseInstance();
    }

    // The error text of the chunk, empty when it ran.
    std::string Fail(const std::string& code)
    {
        // luaL_dostring returns 0 on success and otherwise leaves the error value on the stack. It
        // would also leave a chunk's return values there, but the chunks used here return nothing.
        lua_State* const L = state->GetCState();
        if (luaL_dostring(L, code.c_str()) == 0)
            return std::string();
        // lua_tostring gives null for an error value that is neither string nor number, hence the
        // fallback. The text is copied before the pop, since Lua may free the string once it is
        // off the stack.
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    void Run(const std::string& code) { EXPECT_EQ(Fail(code), "") << code; }
    // The value of a Lua expression, through tostring.
    std::string Eval(const std::string& expression)
    {
        // Going through tostring makes nil readable as "nil" and a boolean as "true" or "false",
        // so a missing value differs from an empty string. If the chunk fails, Run records the
        // failure and result still holds the text of the previous evaluation.
        Run("result = tostring(" + expression + ")");
        lua_State* const L = state->GetCState();
        lua_getglobal(L, "result");
        const std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    void SetFromLua(const std::string& tableText)
    {
        // The table goes through the global saved, which each call overwrites.
        Run("saved = " + tableText);
        session->SetFromLuaTable(state->GetGlobal("saved"));
    }

    // Members are initialised in the order declared here, whatever the initialiser list says: the
    // hub first, then the session, then the Lua state.
    OnlineFramework::OnlineClient* hub;
    SessionInfo* session;
    LuaPlus::LuaState* state;
};

TEST_F(SessionInfoTest, LuaSettersKeepOnlyValuesOfTheirType)
{
    EXPECT_EQ(Eval("SessionInfo:GetTournamentResultDisplayTimeout()"), "15000");

    // The string is dropped and 7.9 is cut to 7, so two ids remain from three entries.
    Run("SessionInfo:SetFollowedMissions({3, 'x', 7.9})");
    EXPECT_EQ(session->GetFollowedMissions(), (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(Eval("table.concat(SessionInfo:GetFollowedMissions(), ',')"), "3,7");
    // An id no mission holds (NaN, past 32 bits, negative) is refused, with
    // the whole table: the ids followed before stay.
    for (const char* call : {"SessionInfo:SetFollowedMissions({4, 0/0})", "SessionInfo:SetFollowedMissions({1e300})",
                             "SessionInfo:SetFollowedMissions({8, -5})", "SessionInfo:SetFollowedMissions({2^32})"}) {
        // The valid 4 and 8 beside a bad entry must not be stored either, so the list can be
        // replaced only once the whole table has been checked. 2^32 is 4294967296, one more than a
        // 32-bit id can hold. The table counts as argument #1 although the colon call passes
        // SessionInfo before it.
        EXPECT_NE(Fail(call).find("bad argument #1 to 'SetFollowedMissions' (number out of range)"), std::string::npos)
            << call;
        EXPECT_EQ(session->GetFollowedMissions(), (std::vector<std::uint32_t>{3, 7})) << call;
    }

    Run("SessionInfo:SetCurStringAttributes({a = '1', b = 'old'})");
    // The second call merges into the first: a stays and b is replaced. The entry with the numeric
    // key and the one with the numeric value are skipped, not turned into strings.
    Run("SessionInfo:SetCurStringAttributes({[5] = 'five', b = 'new', c = 4})");
    const std::map<std::string, std::string> expected{{"a", "1"}, {"b", "new"}};
    EXPECT_EQ(session->GetStringAttributes(), expected);
    EXPECT_EQ(Eval("SessionInfo:GetCurStringAttributes().b"), "new");

    // The number is left out and the names close up, so blue moves from place 3 to place 2 and the
    // list has no hole.
    Run("SessionInfo:SetTeamsNames({'red', 2, 'blue'})");
    EXPECT_EQ(Eval("table.concat(SessionInfo:GetTeamsNames(), ',')"), "red,blue");

    // A setter given the wrong type raises the argument error.
    EXPECT_NE(Fail("SessionInfo:SetWelcomePlayerMode('yes')").find("bad argument"), std::string::npos);
    EXPECT_NE(Fail("SessionInfo:SetLevelName({})").find("bad argument"), std::string::npos);
    EXPECT_NE(Fail("SessionInfo:SetTournamentMaxRounds('x')").find("bad argument"), std::string::npos);
    // Numbers their integer cannot hold are refused, not wrapped or converted
    // from NaN.
    for (const char* call : {"SessionInfo:GetAvatar(0/0)", "SessionInfo:GetAvatar(-5)", "SessionInfo:SetGameType('x', -1)",
                             "SessionInfo:SetTournamentMaxRounds(1e300)", "SessionInfo:SetLastTournamentRound(-1/0)",
                             "SessionInfo:SetTournamentResultDisplayTimeout(0/0)"})
        EXPECT_NE(Fail(call).find("(number out of range)"), std::string::npos) << call;

    // Scripts may add their own keys to the attributes table, and a value put there can be read
    // back by a later chunk.
    Run("SessionInfo.attributes.speed = 4");
    EXPECT_EQ(Eval("SessionInfo.attributes.speed"), "4");
}

TEST_F(SessionInfoTest, ResetKeepsTheLoginAndClearsTheVisit)
{
    // Fields that survive a reset and fields that do not are both given non-default values, so the
    // checks after Reset can tell a kept value from a default.
    SetFromLua("{currentLogin = 'ann', avatarId = 12, avatarPreviousLvl = 3, hasReturnPoint = true,"
               " returnPoint = {1, 2, 3}, returnPointAngles = {0, 1, 0}, gameType = 'tennis', gameTypeId = 4}");
    Run("SessionInfo:SetWelcomePlayerMode(true)");
    Run("SessionInfo:SetGhostFile('g.ghost')");
    EXPECT_EQ(Eval("SessionInfo:HasReturnPoint()"), "true");
    // The position comes back as a Lua array counted from 1, so index 2 is the second coordinate.
    EXPECT_EQ(Eval("SessionInfo:GetReturnPointPosition()[2]"), "2");
    EXPECT_EQ(Eval("SessionInfo:GetGameType()"), "tennis");

    // Login, avatar id and ghost file outlast the reset. The return point, welcome mode, game type
    // with its id and the previous level, 3 before, go back to their defaults.
    Run("SessionInfo:Reset()");
    EXPECT_EQ(Eval("SessionInfo:GetCurrentLogin()"), "ann");
    EXPECT_EQ(Eval("SessionInfo:HasReturnPoint()"), "false");
    EXPECT_EQ(Eval("SessionInfo:IsWelcomePlayerMode()"), "false");
    EXPECT_EQ(Eval("SessionInfo:GetAvatarId()"), "12");
    EXPECT_EQ(Eval("SessionInfo:GetGhostFile()"), "g.ghost");
    // The cleared game type is an empty string; a nil would have come through Eval as "nil".
    EXPECT_EQ(Eval("SessionInfo:GetGameType()"), "");
    EXPECT_EQ(Eval("SessionInfo:GetGameTypeId()"), "0");
    EXPECT_EQ(session->GetAvatarPreviousLevel(), 0);
}

// A sport reads where leaving goes: a fresh session (a sport started on its
// own) does not come back to the city; once the city saved it, it does, and
// the visit's reset does not lose the way back.
TEST_F(SessionInfoTest, TheWayBackToTheCityIsSeenByTheSportScripts)
{
    EXPECT_EQ(Eval("SessionInfo:IsBackFromSport()"), "false");
    // The flag is set from C++ after the Lua table was created, so the script function must read
    // the live session and not a value copied at creation.
    session->SetBackFromSport(true);
    EXPECT_EQ(Eval("SessionInfo:IsBackFromSport()"), "true");
    Run("SessionInfo:Reset()");
    EXPECT_EQ(Eval("SessionInfo:IsBackFromSport()"), "true");
}

TEST_F(SessionInfoTest, RestoreFromASavedTable)
{
    // The table below has no loginPartition, and the 7 must remain. Other members missing from a
    // table do not remain: the next restore empties the avatars and the level name.
    session->SetLoginPartition(7);
    // avatarId loses its fraction, 5.9 to 5, while sessionId is signed and keeps -2. The avatars
    // are keyed by id, and the second one comes without a level.
    SetFromLua("{avatarId = 5.9, sessionId = -2, levelName = 'Park', screenToGo = 3,"
               " avatars = {[8] = {name = 'Bo', level = 4}, [9] = {name = 'Cy'}}}");
    EXPECT_EQ(session->GetLoginPartition(), 7);
    EXPECT_EQ(session->GetAvatarId(), 5u);
    EXPECT_EQ(session->GetSessionId(), -2);
    EXPECT_EQ(session->GetLevelName(), "Park");
    EXPECT_EQ(session->GetScreenToGo(), 3);
    ASSERT_EQ(session->GetAvatars().size(), 2u);
    EXPECT_EQ(session->GetAvatars().at(8).name, "Bo");
    EXPECT_EQ(session->GetAvatars().at(8).level, 4);

    // When the table does name a partition, it replaces the 7.
    SetFromLua("{loginPartition = 2}");
    EXPECT_EQ(session->GetLoginPartition(), 2);
    EXPECT_TRUE(session->GetAvatars().empty());
    EXPECT_EQ(session->GetLevelName(), "");

    // A broken return point: logged, reported, what came before stays read.
    TST::LogCapture capture;
    // avatarId is read before the return point and screenToGo after it, so 6 is stored and 9 never
    // arrives. That order is the reader's own, as a Lua table keeps none for its named keys.
    SetFromLua("{avatarId = 6, hasReturnPoint = true, returnPoint = 'nowhere', screenToGo = 9}");
    EXPECT_EQ(session->GetAvatarId(), 6u);
    EXPECT_EQ(session->GetScreenToGo(), 0);
    bool logged = false;
    for (const auto& entry : capture.Entries())
        logged = logged || (entry.level == "ERROR" && entry.message == "SetFromLuaTable"
                            && entry.logger == "Quarrow.Arbor.Client");
    EXPECT_TRUE(logged);

    // A number its member cannot hold stops the reading there, reported;
    // the members read before it keep what they read.
    struct Row
    {
        const char* table;
        const char* report;
        // The id expected afterwards: 6 is the preset kept because avatarId itself was refused, 2
        // was read before a later member failed, and 0 means the table had no avatarId, so the
        // preset was reset before the failure.
        std::uint32_t avatarId;
    };
    // 2^31 is 2147483648, one past the largest signed 32-bit value. In the last row the bad number
    // is a key of the avatars table, and it is reported under the member's name.
    for (const Row& row : {Row{"{avatarId = -5, screenToGo = 4}", "avatarId: number out of range", 6},
                           Row{"{avatarId = 0/0, screenToGo = 4}", "avatarId: number out of range", 6},
                           Row{"{avatarId = 2, serverDate = 1e300}", "serverDate: number out of range", 2},
                           Row{"{avatarId = 2, screenToGo = 2^31}", "screenToGo: number out of range", 2},
                           Row{"{gameTypeId = -1, screenToGo = 4}", "gameTypeId: number out of range", 0},
                           Row{"{avatars = {[1e300] = {name = 'Bo'}}}", "avatars: number out of range", 0}}) {
        SCOPED_TRACE(row.table);
        // Reports of the previous row would otherwise satisfy this row's checks.
        capture.Clear();
        // The preset differs from 0 and from the ids in the rows, so the id left afterwards shows
        // how far the reading got.
        session->SetAvatarId(6);
        SetFromLua(row.table);
        EXPECT_TRUE(capture.Contains("SetFromLuaTable", "ERROR")) << capture.Dump();
        EXPECT_TRUE(capture.Contains(row.report, "ERROR")) << capture.Dump();
        EXPECT_EQ(session->GetAvatarId(), row.avatarId);
        EXPECT_TRUE(session->GetAvatars().empty());
    }
}

TEST_F(SessionInfoTest, AvatarsAndMissionsFollowTheHub)
{
    // An id nobody registered gives nil, not an error, in contrast to the out-of-range ids refused
    // above.
    EXPECT_EQ(Eval("SessionInfo:GetAvatar(77)"), "nil");
    MESSAGE::GameServerService::AvatarInfo info;
    info.id = 77;
    info.name = "Dee";
    info.sportLevel = 6;
    info.clubName = "Owls";
    // The player is stored in the city-to-game info, not in the session's own avatars, and
    // GetAvatar finds it there by id. ResetCityToSportInfo empties that store, so the same id
    // gives nil again.
    SessionInfo::GetCityToGameInfo()->SetPlayer(info);
    EXPECT_EQ(Eval("SessionInfo:GetAvatar(77).name"), "Dee");
    EXPECT_EQ(Eval("SessionInfo:GetAvatar(77).sportLevel"), "6");
    EXPECT_EQ(Eval("SessionInfo:GetAvatar(77).clubName"), "Owls");
    Run("SessionInfo:ResetCityToSportInfo()");
    EXPECT_EQ(Eval("SessionInfo:GetAvatar(77)"), "nil");

    // The saved mission data counts just for the avatar the hub names at the time: stored under
    // 31, it is no longer reported once the hub changes to 32.
    hub->SetAvatarId(31);
    Run("SessionInfo:SetMissionsSerializationData({missionsInProgress = {4}, objectivesValidated = {},"
        " missionsValidated = {1, 2}})");
    EXPECT_EQ(Eval("SessionInfo:HasMissionsSerializationData()"), "true");
    EXPECT_EQ(Eval("SessionInfo:GetMissionsSerializationData().missionsValidated[2]"), "2");
    hub->SetAvatarId(32);
    EXPECT_EQ(Eval("SessionInfo:HasMissionsSerializationData()"), "false");
}

TEST_F(SessionInfoTest, TheSessionOutlivesAnEngineThatHeldIt)
{
    session->SetCurrentLogin("kept");
    // This is a second reference beside the fixture's. One release gives it back, the session
    // lives on with its login, and the fixture's destructor gives up the last one.
    SessionInfo* const again = SessionInfo::GetInstance();
    EXPECT_EQ(again, session);
    SessionInfo::ReleaseInstance();
    EXPECT_EQ(SessionInfo::PeekInstance()->GetCurrentLogin(), "kept");
}

// An engine clock the test sets.
class FakeEngineClock : public Arbor::Client::EngineClock
{
public:
    // The time stands still until a test assigns now, so readings are exact and do not depend on
    // real time.
    std::uint64_t GetTimeInMs() override { return now; }
    std::uint64_t now = 0;
};

TEST(ClientTimeTest, FollowsTheEngineClockAsAnUnsignedCount)
{
    FakeEngineClock engine;
    Arbor::Client::ClientTime clock(engine);
    // Reset runs while the engine clock reads 0, before the first value is set.
    clock.Reset();
    engine.now = 1234;
    EXPECT_EQ(clock.GetTime(), 1234.0);
    // The engine switches to the server clock: no smoothing.
    engine.now = 99;
    EXPECT_EQ(clock.GetTime(), 99.0);
    // The top bit is set here, so a detour through a signed integer would give a negative time.
    // Doubles near 2^63 lie 2048 apart, so the extra 5 is rounded away and the result equals 2^63
    // exactly.
    engine.now = (std::uint64_t{1} << 63) + 5;
    EXPECT_GT(clock.GetTime(), 0.0);
    EXPECT_EQ(clock.GetTime(), std::ldexp(1.0, 63));
    // The largest count, 2^64 - 1, would become -1 if read as signed; as a double it rounds to
    // 2^64.
    engine.now = ~std::uint64_t{0};
    EXPECT_GT(clock.GetTime(), std::ldexp(1.0, 63));
}

} // namespace
