// The match's state machines as the scripts build them: agents made and
// started by the engine table, their events through the dispatcher, and the
// arguments and moments that are refused.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/client/AgentHost.h"
#include "racqel/src/common/tests/LuaFixture.h"
#include "library/dev/src/hsm/EventDefManager.h"

namespace {

// Builds agents from Lua through the GameEngine table and drives them with events sent through the
// dispatcher. The fixture puts the event types, the agent host and a Serve event into one Lua
// state; each test then runs scripts there and reads back the globals they leave. Sending an event
// is not enough to see its effect: the tests call Dispatcher:Tick before they look. The agent
// count comes from the C++ host, so both sides of the binding are checked.
class AgentHostTest : public RacqelTest::LuaFixture
{
protected:
    AgentHostTest()
    {
        events->RegisterLua(lua);
        LuaPlus::LuaObject engine = NewGlobalTable("GameEngine");
        host->RegisterLua(lua, engine);
        // This line needs the Event table, so it comes after the event manager has registered
        // itself with Lua.
        Run("Event:RegisterEventDef('Serve', {Event:Number('point')})");
    }

    // The agents go before the event types their queues hold.
    std::unique_ptr<HSM::EventDefManager> events{new HSM::EventDefManager(nullptr)};
    std::unique_ptr<Racqel::AgentHost> host{new Racqel::AgentHost};
};

// Waiting is the state that starts first; a Serve event moves it to Serving, and only Serving has
// a callback that stores the point. Running the script again empties trail, but leaves ticks and
// served as they were.
const char* const kPlayer = R"(
  trail = {}
  player = GameEngine:CreateAgent("master_Avatar_1")
  GameEngine:InitHsm(player, function(root)
    local waiting = State:New("Waiting", root, true)
    local serving = State:New("Serving", root, false)
    function waiting:Start() trail[#trail + 1] = "waiting" end
    function serving:Start() trail[#trail + 1] = "serving" end
    function serving:Tick() ticks = (ticks or 0) + 1 end
    waiting:SetEventTargetDirect("Serve", "Serving")
    serving:EventCallbackRegister("Serve", function(_, e) served = e:GetParameter("point") end)
  end)
)";

TEST_F(AgentHostTest, AnEventMovesTheAgentOnAndItsStatesAnswerTheNext)
{
    ASSERT_EQ(Error(kPlayer), "");
    EXPECT_EQ(host->GetAgentCount(), 1u);
    EXPECT_EQ(Global("trail")[1].GetString(), std::string("waiting"));
    Run("Dispatcher:SendEvent(Event.Serve:New('Referee', 'master_Avatar_1', {point = 3}))");
    Run("Dispatcher:Tick()");
    EXPECT_EQ(Global("trail")[2].GetString(), std::string("serving"));
    EXPECT_GE(Number("ticks"), 1.0);
    // The first Serve, with point 3, was used up by the move to Serving, so the callback has not
    // run. The second, with point 4, finds Serving active and sets served to 4.
    EXPECT_TRUE(Boolean("served == nil"));
    Run("Dispatcher:SendEvent(Event.Serve:New('Referee', 'master_Avatar_1', {point = 4}))");
    Run("Dispatcher:Tick()");
    EXPECT_EQ(Number("served"), 4.0);
}

TEST_F(AgentHostTest, ANewAgentOfANameInUseReplacesTheOldOne)
{
    Run(kPlayer);
    Run("old = player");
    Run(kPlayer);
    EXPECT_EQ(host->GetAgentCount(), 1u);
    // The old table is neutralised: its calls only log.
    EXPECT_EQ(Error("old:GetName()"), "");
    Run("Dispatcher:SendEvent(Event.Serve:New('Referee', 'master_Avatar_1', {point = 1}))");
    Run("Dispatcher:Tick()");
    // The second run of the script emptied trail, so a second entry here can only come from the
    // new agent taking the event.
    EXPECT_EQ(Global("trail")[2].GetString(), std::string("serving"));
    Run("GameEngine:DeleteAgent(player)");
    EXPECT_EQ(host->GetAgentCount(), 0u);
}

TEST_F(AgentHostTest, BadArgumentsAndCallsFromARunningStateAreRefused)
{
    struct Case
    {
        const char* code;
        const char* error;
    };
    // Each row pairs a script with a fragment its error must contain. The rows run in order in one
    // Lua state, and the one that calls InitHsm on player a second time relies on the kPlayer
    // script having run first.
    const Case cases[] = {
        {"GameEngine:CreateAgent('')", "bad argument"},
        {"GameEngine:CreateAgent({})", "bad argument"},
        {"GameEngine:InitHsm({}, function() end)", "bad argument"},
        {"GameEngine:InitHsm(GameEngine, function() end)", "bad argument"},
        {"GameEngine:InitHsm(GameEngine:CreateAgent('Referee'), 7)", "bad argument"},
        {"GameEngine:DeleteAgent(Dispatcher)", "bad argument"},
        {"GameEngine:InitHsm(player, function() end)", "has its states already"},
        {"GameEngine:InitHsm(GameEngine:CreateAgent('Avatar_2'), function(root) error('no court') end)", "no court"},
    };
    Run(kPlayer);
    for (const Case& c : cases)
        EXPECT_NE(Error(c.code).find(c.error), std::string::npos) << c.code << ": " << Error(c.code);
    // A state that deletes its own agent, or makes one of its name, while
    // the dispatcher runs it.
    Run(R"(
      keeper = GameEngine:CreateAgent("Avatar_1")
      GameEngine:InitHsm(keeper, function(root)
        local s = State:New("Only", root, true)
        function s:Tick()
          if not tried then
            tried = true
            deleted = pcall(function() GameEngine:DeleteAgent(keeper) end)
            remade = pcall(function() GameEngine:CreateAgent("Avatar_1") end)
          end
        end
      end)
      Dispatcher:Tick())");
    EXPECT_TRUE(Boolean("tried"));
    // The script stores what pcall returns, so false means the call raised an error. The tried
    // flag limits the attempts to one tick, and pcall lets that tick finish normally.
    EXPECT_FALSE(Boolean("deleted"));
    EXPECT_FALSE(Boolean("remade"));
    // No state is running now, so clearing is accepted and takes every remaining agent with it.
    EXPECT_TRUE(host->Clear());
    EXPECT_EQ(host->GetAgentCount(), 0u);
}

} // namespace
