// The NPC mission client as the mission scripts use it: the requests of the
// table "MissionServer", the answers of the service, and the request handler
// that turns them into calls of the scripts (real Lua 5.1, fixture scripts
// that write down what they were called with).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/npc/client/MeridelRequestHandler.h"
#include "library/dev/src/npc/client/NPCClient.h"
#include "library/dev/src/npc/client/ReplyCodes.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using npc::client::MeridelRequestHandler;
using npc::client::NPCClient;

constexpr std::uint32_t kStream = 3;

// Needs MissionServer to be a table already, since `function MissionServer:HandleReply` adds a
// field to it. In rec, select('#', ...) counts nil arguments too. pairs has no fixed order, so the
// helpers sort what they collect before it is compared.
const char* const kScripts = R"lua(
log = {}
local function rec(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    log[#log + 1] = table.concat(parts, " ")
end
local function pairsText(t)
    local keys = {}
    for k, v in pairs(t) do keys[#keys + 1] = tostring(k) .. "=" .. tostring(v) end
    table.sort(keys)
    return table.concat(keys, ",")
end
function MissionServer:HandleReply(c, code) rec("HandleReply", c, code) end
Missions = { Manager = {}, Definitions = { { id = 5, name = "five" }, { id = 6 } } }
local M = Missions.Manager
function M:Reset() rec("Reset") end
function M:AddMissionFromServer(def, a, b) rec("AddMissionFromServer", def.id, a, b) end
function M:AddMissionFromServerById(id, a, b) rec("AddMissionFromServerById", id, a, b) end
function M:ValidateObjectiveFromServer(m, o) rec("ValidateObjectiveFromServer", m, o) end
function M:OnMissionsReceivedFromServer(...) rec("OnMissionsReceivedFromServer", select('#', ...)) end
function M:OnQuest(c, q) rec("OnQuest", c, q) end
function M:OnQuestByPool(c, t) rec("OnQuestByPool", c, pairsText(t)) end
function M:HandlePrerequisitesCompleted(c, t) rec("HandlePrerequisitesCompleted", c, pairsText(t)) end
function M:HandleHasPoolsPrerequisitesBeenCompleted(c, t) rec("HandleHasPools", c, pairsText(t)) end
function M:OnGetComboQuest(c, t)
    local parts = {}
    for k, v in pairs(t) do
        parts[#parts + 1] = k .. ":" .. v.ComboQuestId .. "/" .. v.MaxIteration .. "/" .. v.CurrentIteration .. "/"
            .. tostring(v.WasYesterday) .. "/" .. tostring(v.IsToday)
    end
    table.sort(parts)
    rec("OnGetComboQuest", c, #parts, table.concat(parts, ","))
end
NPCHelper = {}
function NPCHelper:ClearNPCStates() rec("ClearNPCStates") end
function NPCHelper:SetNPCStateByServer(n, s) rec("SetNPCStateByServer", n, s) end
)lua";

// One 32-bit field as the bytes it takes in memory: on a little-endian host Le(5) is 05 00 00 00.
// Expected bodies are such fields joined in wire order.
std::string Le(std::uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

// Writes a value in the form of the given version, so that one value can be sent in an older and a
// newer form: MissionState has its flag only from version 1 on.
template <class T>
std::string BodyAt(const T& value, unsigned int version = 0)
{
    const NET::Data body = MESSAGE::ToDataAtVersion(value, version);
    return std::string(body.GetBytes() ? body.GetBytes() : "", body.GetSize());
}

// Joins a Lua state, the request handler and the client to a recording connection and a clock
// moved by hand. A test calls MissionServer through Eval and checks what was sent, or sends an
// answer in with Deliver and reads from ScriptCalls what the scripts were called with.
class NPCClientTest : public ::testing::Test
{
protected:
    // The client registers into the table that the first Run made, the scripts then add
    // HandleReply to it, and the handler gets the state last, when all it may call is defined.
    NPCClientTest()
    {
        lua = LuaPlus::LuaState::Create(true);
        // A script's own table stays, with its fields.
        Run("MissionServer = { keep = 42 }");
        client.RegisterLuaFunctions(lua);
        Run(kScripts);
        handler.SetLuaState(lua);
    }
    // The handler must let go of the state first: it outlives this body as a member and would
    // otherwise hold a dangling pointer.
    ~NPCClientTest() override
    {
        handler.SetLuaState(nullptr);
        LuaPlus::LuaState::Destroy(lua);
    }

    void Run(const std::string& code)
    {
        ASSERT_EQ(lua->DoString(code.c_str()), 0) << code;
    }
    // The value of a Lua expression as text; errors as "error: <message>".
    std::string Eval(const std::string& expression)
    {
        lua_State* L = lua->GetCState();
        const int top = lua_gettop(L);
        std::string text;
        // Compile errors from luaL_loadstring and run-time errors from lua_pcall both leave their
        // message on top of the stack, so one branch reads either. MissionServer:Entry(5) runs as
        // return tostring(MissionServer:Entry(5)).
        if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            text = std::string("error: ") + lua_tostring(L, -1);
        else
            text = lua_tostring(L, -1);
        lua_settop(L, top);
        return text;
    }
    // Hands over the recorded calls in order and empties the log, so a second use shows just what
    // came since the first. Keep the vector to check the same calls twice.
    std::vector<std::string> ScriptCalls()
    {
        std::vector<std::string> calls;
        const int count = std::stoi(Eval("#log"));
        for (int i = 1; i <= count; ++i)
            calls.push_back(Eval("log[" + std::to_string(i) + "]"));
        Run("log = {}");
        return calls;
    }

    void Bind()
    {
        client.Initialize(&connection, kStream);
        client.ConnectionComplete();
    }
    // Inject queues the answer and HandleQueuedMessages handles it at once, so the scripts have
    // been called when this returns. Correlator 0 means a session header without one, as for
    // bodies that carry their own.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0,
                 std::uint32_t streamId = kStream)
    {
        NET::Message packet;
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7000 + streamId)), packet);
        connection.HandleQueuedMessages();
    }
    NETTEST::SentPacket LastSent() const
    {
        const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
        return sent.empty() ? NETTEST::SentPacket() : sent.back();
    }

    // The order of the members matters: the connection takes its reactor from the clock, and the
    // client is given the handler's address. Destruction runs in reverse, so the client ends
    // before those it works with.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    TST::LogCapture capture;
    LuaPlus::LuaState* lua = nullptr;
    MeridelRequestHandler handler;
    NPCClient client{&handler};
};

// One counter serves the requests with the correlator in the body and those with it in the session
// header, so the results run from 1 to 19 through the table without a gap.
TEST_F(NPCClientTest, FunctionsSendTheirRequestsUnderOneCounter)
{
    Bind();
    EXPECT_EQ(Eval("MissionServer.keep"), "42");
    struct Case
    {
        const char* call;
        const char* result;
        std::uint8_t type;
        // Left empty where the bytes have no single right order, which skips the comparison in the
        // loop.
        std::string body;
        bool headerCorrelator;
    };
    // Bodies start with the version, then the correlator unless it is in the header, then the
    // fields: Entry(5) gives version 0, correlator 1, action 0, avatar 5. Fractions are cut
    // towards zero and negatives wrap to 32 bits: -2.5 becomes -2 and travels as 4294967294, 3.9
    // becomes 3.
    const Case cases[] = {
        {"MissionServer:Entry(5)", "1", 73, Le(0) + Le(1) + Le(0) + Le(5), false},
        {"MissionServer:AddMission(-2.5)", "2", 77, Le(0) + Le(2) + Le(2) + Le(4294967294u), false},
        {"MissionServer:RemoveMission(3.9)", "3", 77, Le(0) + Le(3) + Le(3) + Le(3), false},
        {"MissionServer:IsSelectableMission(7)", "4", 77, Le(0) + Le(4) + Le(8) + Le(7), false},
        {"MissionServer:GetMissionStates()", "5", 83, Le(1) + Le(5), false},
        {"MissionServer:ValidateMission(1)", "6", 77, Le(0) + Le(6) + Le(4) + Le(1), false},
        {"MissionServer:ValidateObjective(2)", "7", 79, Le(0) + Le(7) + Le(4) + Le(2), false},
        {"MissionServer:ResetObjective(2)", "8", 79, Le(0) + Le(8) + Le(5) + Le(2), false},
        {"MissionServer:IncrementObjective(2)", "9", 79, Le(0) + Le(9) + Le(6) + Le(2), false},
        {"MissionServer:DecrementObjective(-1)", "10", 79, Le(0) + Le(10) + Le(7) + Le(4294967295u), false},
        {"MissionServer:SetNPCState(4, 2)", "11", 67, Le(0) + Le(11) + Le(4) + Le(2), false},
        {"MissionServer:GetNPCStates()", "12", 65, Le(1) + Le(12), false},
        {"MissionServer:AddQuestFromPool(7)", "13", 66, Le(0) + Le(7), true},
        {"MissionServer:GetQuestByPoolForToday({})", "14", 68, Le(0) + Le(0), true},
        {"MissionServer:IsSelectablePools({[5] = 10, [1] = 20})", "15", 27, "", true},
        {"MissionServer:GetComboQuest()", "16", 17, Le(0) + std::string(1, '\0'), true},
        {"MissionServer:IsPoolAvailableToday(8)", "17", 86, Le(0) + Le(8), true},
        {"MissionServer:IsSelectablePool(9)", "18", 80, Le(0) + Le(9), true},
        {"MissionServer:HaveQuestsPrerequisitesBeenCompleted(3, {4})", "19", 118, Le(0) + Le(3) + Le(1) + Le(4),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Eval(c.call), c.result);
        const NETTEST::SentPacket sent = LastSent();
        EXPECT_EQ(sent.streamId, kStream);
        EXPECT_EQ(sent.serviceCode, "NPC");
        ASSERT_EQ(sent.messages.size(), 1u);
        EXPECT_EQ(sent.messages[0].first, c.type);
        if (!c.body.empty())
            EXPECT_EQ(sent.messages[0].second, c.body);
        EXPECT_EQ((sent.flags & NET::SessionLayer::kCorrelatorFlag) != 0, c.headerCorrelator);
        if (c.headerCorrelator)
            EXPECT_EQ(sent.correlator, static_cast<std::uint32_t>(std::stoul(c.result)));
    }
    // Both values of the table, in its iteration order, never its keys.
    const std::string pools = connection.GetSent()[14].messages[0].second;
    // Index 14 is the fifteenth request, IsSelectablePools. Four bytes of version, four of count
    // and two values of four bytes make 16.
    ASSERT_EQ(pools.size(), 16u);
    EXPECT_EQ(pools.substr(4, 4), Le(2));
    const std::string values = pools.substr(8);
    EXPECT_TRUE(values == Le(10) + Le(20) || values == Le(20) + Le(10));

    // No correlator for the text of a code; the next request goes on counting.
    EXPECT_EQ(Eval("MissionServer:GetErrorMessage(9)"), "Select Mission Failed: Bad Prerequisite ");
    EXPECT_EQ(Eval("MissionServer:GetNPCStates()"), "20");
}

// Arguments are checked before a number is taken: each bad call runs at least twice, nothing is
// sent, and the good Entry at the end still gets 1.
TEST_F(NPCClientTest, WrongArgumentsRaiseLuaErrorsAndUseNoCorrelator)
{
    Bind();
    for (const char* call : {"MissionServer:Entry('x')", "MissionServer:SetNPCState(1)",
                             "MissionServer:GetQuestByPoolForToday(3)", "MissionServer:GetErrorMessage({})"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Eval(call).find("error: "), std::string::npos);
        EXPECT_NE(Eval(call).find("bad argument"), std::string::npos) << Eval(call);
    }
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_EQ(Eval("MissionServer:Entry(1)"), "1");
}

// 8 and 20 lie between codes that have a text, and 27 follows the last one checked here.
// 4294967295 is the largest value of a code; the Lua call takes it through a double, which holds
// it exactly.
TEST_F(NPCClientTest, ErrorTextsOfTheReplyCodes)
{
    for (const std::uint32_t code : {8u, 20u, 27u, 4294967295u})
        EXPECT_STREQ(npc::client::GetReplyCodeText(code), "Unknown error") << code;
    EXPECT_STREQ(npc::client::GetReplyCodeText(0), "Request Succeeded");
    EXPECT_STREQ(npc::client::GetReplyCodeText(19), "Request timeout");
    EXPECT_STREQ(npc::client::GetReplyCodeText(26), "Combo already done today");
    EXPECT_EQ(Eval("MissionServer:GetErrorMessage(4294967295)"), "Unknown error");
}

TEST_F(NPCClientTest, UnboundRequests)
{
    EXPECT_EQ(Eval("MissionServer:Entry(5)"), "1");
    EXPECT_TRUE(capture.Contains("No interface found for the Service, Message pending"));
    EXPECT_EQ(Eval("MissionServer:AddQuestFromPool(7)"), "2");
    // This call gives 0 and takes no number: GetComboQuest after it gets 3, right behind the 2
    // above.
    EXPECT_EQ(Eval("MissionServer:HaveQuestsPrerequisitesBeenCompleted(1, {})"), "0");
    EXPECT_EQ(Eval("MissionServer:GetComboQuest()"), "3");

    // No call has timed out by 29900, and all three have by 30100, after the 200 more below.
    // Binding in between neither ends a deadline nor starts it anew.
    clock.RunFor(29900, 100);
    Bind();
    // The held request goes out when the connection completes; the quest ones never.
    ASSERT_EQ(connection.CountSent(), 1u);
    EXPECT_EQ(connection.GetSent()[0].messages[0].first, 73);
    EXPECT_TRUE(ScriptCalls().empty());
    // The deadlines of the calls hold across the binding.
    clock.RunFor(200, 5);
    std::vector<std::string> calls = ScriptCalls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"HandleReply 1 19", "HandleReply 2 19", "HandleReply 3 19"}));
}

// Registers the same client in a second state, where MissionServer is a number. The number gives
// way to a table, while the fixture's own table kept its field.
TEST_F(NPCClientTest, AMissionServerThatIsNoTableIsReplaced)
{
    LuaPlus::LuaState* other = LuaPlus::LuaState::Create(true);
    ASSERT_EQ(other->DoString("MissionServer = 5"), 0);
    client.RegisterLuaFunctions(other);
    lua_State* L = other->GetCState();
    lua_getglobal(L, "MissionServer");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "__object");
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(&client));
    lua_settop(L, 0);
    LuaPlus::LuaState::Destroy(other);
}

// Five ways into one script function. A time-out brings no code, so the handler passes 19. The
// pool answers put a boolean in the place of the code, so a script must tell true and false from
// numbers.
TEST_F(NPCClientTest, TimeOutsErrorsAndPoolAnswersReachHandleReply)
{
    Bind();
    handler.RequestTimeout(7);
    handler.RequestError(8, 9);
    // 20 and 19 are message types here; this 19 is not the time-out code of the same value.
    Deliver(20, BodyAt(true), 4);
    Deliver(19, BodyAt(false), 5);
    // The service's error message (type 35): correlator and code.
    Deliver(35, Le(0) + Le(6) + Le(13));
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"HandleReply 7 19", "HandleReply 8 9", "HandleReply 4 true",
                                                       "HandleReply 5 false", "HandleReply 6 13"}));
}

// The scripts have a definition for `five` and none for `unknown`, which decides, without a header
// manager, whether a mission is added. The order of calls is fixed: Reset, each added mission
// followed by its objectives, then the closing call without arguments.
TEST_F(NPCClientTest, MissionStatesRebuildTheScriptsMissions)
{
    Bind();
    npc::common::MissionStatesData states;
    states.correlator = 0;
    npc::common::MissionState five;
    five.status = 1;
    five.missionId = 5;
    // Kept in a std::set, so the scripts get 3 before 9.
    five.objectives = {9, 3};
    five.flag = true;
    npc::common::MissionState unknown;
    unknown.missionId = 77;
    unknown.objectives = {1};
    states.missions = {five, unknown};
    Deliver(92, BodyAt(states, 1));
    // The values after the id are status 1, as true, and the flag. Mission 77 has no definition,
    // so neither it nor its objective 1 reaches the scripts.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"Reset", "AddMissionFromServer 5 true true",
                                                       "ValidateObjectiveFromServer 5 3",
                                                       "ValidateObjectiveFromServer 5 9",
                                                       "OnMissionsReceivedFromServer 0"}));

    // Version 0 has no per-mission flag.
    Deliver(92, BodyAt(states, 0));
    // Index 1 is the mission, behind Reset at 0. The version 0 body leaves the flag out, so the
    // reader keeps the default false although `five` has it set.
    EXPECT_EQ(ScriptCalls()[1], "AddMissionFromServer 5 true false");

    // With a header manager every mission goes by id; an error in Reset ends only Reset.
    Run("Missions.HeaderManager = {} function Missions.Manager:Reset() error('broken reset') end");
    Deliver(92, BodyAt(states, 1));
    // Reset now raises its error without recording anything, so it is missing here. Mission 77
    // comes through this time, with status 0 and its unset flag as two false values.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"AddMissionFromServerById 5 true true",
                                                       "ValidateObjectiveFromServer 5 3",
                                                       "ValidateObjectiveFromServer 5 9",
                                                       "AddMissionFromServerById 77 false false",
                                                       "ValidateObjectiveFromServer 77 1",
                                                       "OnMissionsReceivedFromServer 0"}));
    EXPECT_NE(capture.Dump().find("broken reset"), std::string::npos);

    // An empty list: Reset and the end only.
    Run("Missions.HeaderManager = nil function Missions.Manager:Reset() log[#log + 1] = 'Reset' end");
    Deliver(92, BodyAt(npc::common::MissionStatesData{}, 1));
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"Reset", "OnMissionsReceivedFromServer 0"}));

    // Without definitions each mission logs once and none is added.
    capture.Clear();
    Run("Missions.Definitions = nil");
    Deliver(92, BodyAt(states, 1));
    EXPECT_EQ(capture.Count("NPC Error when retrieving mission definitions : definitions not found. Did you miss a "
                            "require to definitions.lua ?",
                            "ERROR", "Quarrow.NPC"),
              2);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"Reset", "OnMissionsReceivedFromServer 0"}));
}

// In plain Lua an error outside a protected call goes to the panic function and ends the process,
// so a bad script value may cost no more than the call it concerns.
TEST_F(NPCClientTest, ValuesThatCannotBeCalledOrIndexedNeverEscapeIntoTheNetworkCode)
{
    Bind();
    // Not nil but not callable: the protected call fails and is reported; the rest goes on.
    Run("Missions.Manager.Reset = 5 NPCHelper.ClearNPCStates = 'x'");
    Deliver(92, BodyAt(npc::common::MissionStatesData{}, 1));
    npc::common::NPCStates npcs;
    npcs.states = {{4, 1}};
    Deliver(201, BodyAt(npcs));
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnMissionsReceivedFromServer 0", "SetNPCStateByServer 4 1"}));
    EXPECT_NE(capture.Dump().find("attempt to call"), std::string::npos);
    // Tables that are no tables: the look-ups fail and the calls are skipped.
    Run("NPCHelper = 3 Missions = 'none' MissionServer.HandleReply = nil");
    // Reading a field of the number 3 raises an error in Lua, while a string is indexed through
    // the string library and gives nil for Manager. Both must end without a script call.
    Deliver(201, BodyAt(npcs));
    Deliver(92, BodyAt(npc::common::MissionStatesData{}, 1));
    handler.RequestTimeout(4);
    EXPECT_TRUE(ScriptCalls().empty());
}

TEST_F(NPCClientTest, NPCStatesAndQuestAnswersReachTheScripts)
{
    Bind();
    npc::common::NPCStates npcs;
    npcs.states = {{4, 1}, {6, 0}};
    Deliver(201, BodyAt(npcs));
    Deliver(201, BodyAt(npc::common::NPCStates{}));
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"ClearNPCStates", "SetNPCStateByServer 4 1",
                                                       "SetNPCStateByServer 6 0", "ClearNPCStates"}));

    Deliver(46, BodyAt(std::uint32_t{12}), 3);
    // (5, 1) then (5, 2): the first stays.
    Deliver(57, Le(0) + Le(2) + Le(5) + Le(1) + Le(5) + Le(2), 4);
    Deliver(170, BodyAt(std::map<std::int32_t, bool>{{2, true}, {-1, false}}), 5);
    Deliver(27, BodyAt(std::map<std::int32_t, bool>{{8, true}}));
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnQuest 3 12", "OnQuestByPool 4 5=1",
                                                       "HandlePrerequisitesCompleted 5 -1=false,2=true",
                                                       "HandleHasPools 0 8=true"}));

    JavaNET::QuestService::ComboQuestState first;
    first.id = 100;
    first.comboQuestId = 1;
    first.key = 2;
    first.maxIteration = 3;
    first.currentIteration = 1;
    first.isToday = true;
    // The copy keeps key 2, and the scripts' table is filled by key, so the later state replaces
    // the first and one entry is left: 2:9/3/1/true/true. In the quest map above it is the first
    // value that stays.
    JavaNET::QuestService::ComboQuestState later = first;
    later.comboQuestId = 9;
    later.wasYesterday = true;
    Deliver(18, BodyAt(npc::common::ComboQuestStates{first, later}), 6);
    Deliver(18, BodyAt(npc::common::ComboQuestStates{}), 7);
    // The second text ends in a blank: the count is 0, and joining no parts adds an empty text
    // after it.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"OnGetComboQuest 6 1 2:9/3/1/true/true",
                                                       "OnGetComboQuest 7 0 "}));
}

TEST_F(NPCClientTest, RepliesAreLoggedAndCutBodiesEndByTimeOut)
{
    Bind();
    EXPECT_EQ(Eval("MissionServer:Entry(1)"), "1");
    npc::common::ReplyData warning;
    warning.correlator = 1;
    // Code 1 is logged at debug level and code 2 as an error; both still reach HandleReply.
    warning.code = 1;
    Deliver(91, BodyAt(warning));
    EXPECT_TRUE(capture.Contains("Reply Code [Warning]", "DEBUG", "Quarrow.NPC"));
    npc::common::ReplyData failed;
    // No request 9 is open, as Entry took 1, yet the reply is passed on to the script.
    failed.correlator = 9;
    failed.code = 2;
    Deliver(91, BodyAt(failed));
    EXPECT_TRUE(capture.Contains("Error Code [Request Failed]", "ERROR", "Quarrow.NPC"));
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"HandleReply 1 1", "HandleReply 9 2"}));

    // A cut body reaches no script; the request ends by time-out.
    EXPECT_EQ(Eval("MissionServer:GetNPCStates()"), "2");
    // Version 0, correlator 2 and a count of 3 states, none of which follow, so the read runs out
    // of bytes.
    Deliver(201, Le(0) + Le(2) + Le(3));
    bool logged = false;
    for (const TST::LogEntry& entry : capture.Entries())
        logged |= entry.logger == "Quarrow.NPC" && entry.message.rfind("Exception [Read Failed: ", 0) == 0;
    EXPECT_TRUE(logged) << capture.Dump();
    EXPECT_TRUE(ScriptCalls().empty());
    clock.RunFor(30010, 1000);
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{"HandleReply 2 19"});

    // A peer's stream is refused; without a Lua state nothing is called.
    Deliver(91, BodyAt(warning), 0, kStream + 1);
    EXPECT_TRUE(capture.Contains("Refusing [NPCServer] NPC Server Reply from streamId 4: not the service stream"));
    // What arrives without a state is not kept for later: the script log is still empty after the
    // state is set back.
    handler.SetLuaState(nullptr);
    Deliver(91, BodyAt(warning));
    handler.RequestTimeout(3);
    handler.SetLuaState(lua);
    EXPECT_TRUE(ScriptCalls().empty());
    EXPECT_TRUE(capture.Contains("No Lua state: reply dropped", "DEBUG", "Quarrow.NPC"));
}

} // namespace
