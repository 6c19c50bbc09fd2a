// Rendezvous counts, parameters, cancellation and calls after completion,
// driven from Lua as scripts use them.
#include "library/dev/src/lsd/RendezVousLua.h"

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Kept at file scope because the hook that raises it captures nothing. Tests compare it as a
// running total, so each rendezvous completed in a test adds one.
int completions = 0;

// make(count, callback): a rendezvous table, as the level engine makes them.
int MakeRendezVous(lua_State* L)
{
    // The Lua argument check and the callback at stack index 2 both work on the caller's stack, so
    // the two arguments must come in this order. A count that is not a number raises a Lua error.
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    auto* const rendezVous =
        new LSD::RendezVousLua(state, uint32_t(luaL_checkinteger(L, 1)), LuaPlus::LuaObject(state, 2));
    rendezVous->SetCompletionHook([](LSD::RendezVousLua&) { ++completions; });
    // Pushing the table and returning 1 makes it the result of make, so scripts call the
    // rendezvous through it. The C++ pointer is not kept here; cancel finds it again from the
    // table.
    rendezVous->GetLuaObject().Push(L);
    return 1;
}

// cancel(r)
int CancelRendezVous(lua_State* L)
{
    // The table carries its C++ object as a pointer under this key. The cast is unchecked, so the
    // argument must be a table that came from make.
    lua_getfield(L, 1, "__object");
    static_cast<LSD::RendezVousLua*>(lua_touserdata(L, -1))->SetDone();
    return 0;
}

class RendezVousLuaTest : public ::testing::Test
{
protected:
    RendezVousLuaTest() : state(LuaPlus::LuaState::Create(true))
    {
        // The counter outlives each fixture, so it has to start again from zero here.
        completions = 0;
        lua_register(state->GetCState(), "make", &MakeRendezVous);
        lua_register(state->GetCState(), "cancel", &CancelRendezVous);
        // Each entry begins with select('#', ...), which also counts nil arguments. That tells a
        // passed nil from a missing one: "1:go,nil,nil" is one argument, "3:nil,b,c" is three with
        // the first nil.
        Run("met = {} function meet(...) local a, b, c = ... table.insert(met, select('#', ...) .. ':' .. "
            "tostring(a) .. ',' .. tostring(b) .. ',' .. tostring(c)) end");
    }
    ~RendezVousLuaTest() override { LuaPlus::LuaState::Destroy(state); }

    // The chunk's first result as text, or "error: " and the message.
    std::string Run(const std::string& chunk)
    {
        // The stack is empty on entry, so index 1 is the chunk's first result. Booleans need their
        // own branch because lua_isstring rejects them, while it accepts numbers. A nil or missing
        // result gives an empty string.
        lua_State* const L = state->GetCState();
        std::string result;
        if (luaL_dostring(L, chunk.c_str()) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_isboolean(L, 1))
            result = lua_toboolean(L, 1) ? "true" : "false";
        else if (lua_isstring(L, 1))
            result = lua_tostring(L, 1);
        // Drops results and error messages, so that index 1 belongs to the next chunk when Run is
        // called again.
        lua_settop(L, 0);
        return result;
    }
    std::string Met() { return Run("return table.concat(met, ' ')"); }

    LuaPlus::LuaState* state;
};

TEST_F(RendezVousLuaTest, CompletesWhenTheCountsMeet)
{
    TST::LogCapture log;
    // Nobody declared: at once.
    Run("local r = make(0, meet) r:AllParticipantsDeclared()");
    EXPECT_EQ(Met(), "0:nil,nil,nil");
    EXPECT_EQ(completions, 1);

    // Both ready before the declaration ends: during it.
    Run("met = {} local r = make(1, meet) r:DeclareNewParticipant() r:DeclareNewParticipant()"
        " r:SetMeetingParameters(1, 0, 'go') r:NotifyParticipantReady() r:NotifyParticipantReady() x = #met"
        " r:AllParticipantsDeclared()");
    // x was taken before AllParticipantsDeclared, so 0 shows that two ready out of two declared
    // does not complete while declaring is still open.
    EXPECT_EQ(Run("return x"), "0");
    EXPECT_EQ(Met(), "1:go,nil,nil");

    // One of two ready: logged, and the second report runs it.
    Run("met = {} r = make(3, meet) r:DeclareNewParticipant() r:DeclareNewParticipant()"
        " r:SetMeetingParameters(2, 1, 'b', 'c') r:NotifyParticipantReady() r:AllParticipantsDeclared()");
    EXPECT_EQ(Met(), "");
    EXPECT_EQ(log.Count("RendezVousLua::AllParticipantsDeclaredLUA", "INFO", "Quarrow.LSD"), 1);
    Run("r:NotifyParticipantReady()");
    // The values were set with count 2 from offset 1, which fills the second and third parameters
    // and leaves the first nil.
    EXPECT_EQ(Met(), "3:nil,b,c");
    EXPECT_EQ(completions, 3);
    // No entry may hold the raw format string. The loop then matches only the prefix, since the
    // address and the duration differ from run to run.
    EXPECT_EQ(log.Count("CallRendezVousCallback (0x%x) lasted %fms"), 0);
    bool timed = false;
    for (const auto& line : log.Entries())
        timed = timed || (line.level == "DEBUG" && line.message.find("CallRendezVousCallback (0x") == 0);
    EXPECT_TRUE(timed);
}

TEST_F(RendezVousLuaTest, CancelledCompletesWithoutTheCallback)
{
    // If the ready report after the cancel raised, the chunk would stop there, done would stay nil
    // and Run would return an empty string. The "false" below therefore shows that the report was
    // accepted and that only the later declaration raised.
    Run("local r = make(0, meet) r:DeclareNewParticipant() r:AllParticipantsDeclared() cancel(r)"
        " r:NotifyParticipantReady() done = pcall(r.DeclareNewParticipant, r)");
    EXPECT_EQ(Met(), "");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Run("return done"), "false");
}

TEST_F(RendezVousLuaTest, CompletedAndOutOfRangeCallsRaise)
{
    // A global, because each Run is a chunk of its own and a local would be gone for the calls
    // below.
    Run("r = make(2, meet) r:AllParticipantsDeclared()");
    ASSERT_EQ(completions, 1);
    for (const char* call : {"r:DeclareNewParticipant()", "r:NotifyParticipantReady()", "r:AllParticipantsDeclared()",
                             "r:SetMeetingParameters(1, 0, 1)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Run(call).find("error: "), 0u);
    }
    EXPECT_EQ(completions, 1);

    Run("q = make(2, meet)");
    // Setting no values is accepted even at an offset far past the two parameters.
    EXPECT_EQ(Run("q:SetMeetingParameters(0, 9)"), "");
    // Offset and count are judged together: 2 + 1 and 0 + 3 both pass the limit of 2. A negative
    // offset or count is refused as well.
    for (const char* call : {"q:SetMeetingParameters(1, 2, 'x')", "q:SetMeetingParameters(3, 0, 1, 2, 3)",
                             "q:SetMeetingParameters(1, -1, 'x')", "q:SetMeetingParameters(-1, 0)"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("outside the 2 parameters"), std::string::npos);
    }
    Run("q:SetMeetingParameters(2, 0, 'x', 'y') q:AllParticipantsDeclared()");
    // Unset parameters arrive as nil.
    EXPECT_EQ(Met(), "2:nil,nil,nil 2:x,y,nil");
}

TEST_F(RendezVousLuaTest, ARaisingCallbackStillFreesTheRendezVous)
{
    // The callback's error travels back through AllParticipantsDeclared to the chunk, and the
    // completion hook must still run once.
    const std::string error = Run("local r = make(0, function() error('no meeting') end) r:AllParticipantsDeclared()");
    EXPECT_NE(error.find("no meeting"), std::string::npos) << error;
    EXPECT_EQ(completions, 1);
}

} // namespace
