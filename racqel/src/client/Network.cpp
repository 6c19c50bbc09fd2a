/*
 * Carries the tennis match's traffic between the match server and the Lua scripts. Incoming
 * records and events become Lua tables passed to named callbacks, while the functions registered
 * for scripts send events and the match result the other way. Connect needs the options given
 * through SetConnectionSettings beforehand; it connects the hub first and starts the match client
 * on it after that. The object also installs its own event message initializer globally and
 * withdraws it when destroyed.
 */
#include "racqel/src/client/Network.h"

#include "racqel/src/client/ActionHandler.h"
#include "racqel/src/client/Match.h"
#include "racqel/src/common/RacqelLog.h"
#include "racqel/src/common/IngameStatus.h"
#include "racqel/src/common/MatchResult.h"
#include "racqel/src/common/StartLoading.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Racqel {

namespace {

// Puts the stack back on every way out.
class StackHeightGuard
{
public:
    // A null state is allowed: the height is then 0 and the destructor touches nothing.
    explicit StackHeightGuard(lua_State* L) : L(L), top(L ? lua_gettop(L) : 0) {}
    ~StackHeightGuard()
    {
        if (L)
            lua_settop(L, top);
    }
    StackHeightGuard(const StackHeightGuard&) = delete;
    StackHeightGuard& operator=(const StackHeightGuard&) = delete;

private:
    lua_State* L;
    int top;
};

} // namespace

// Registration walks this array from first to last, so a name's position counts as much as its
// spelling: inserting or sorting entries would shift the ones behind them.
const char* const StatisticsConverter::kNames[48] = {
    "Total_1stServes",
    "Total_1stServes_In",
    "Total_2ndServes",
    "Total_2ndServes_In",
    "Total_Aces",
    "Total_DoubleFaults",
    "Total_Serves",
    "Total_FlatServes",
    "Total_TopspinServes",
    "Total_SliceServes",
    "Total_UnderarmServes",
    "Total_PointsPlayed",
    "Total_BallExchanges",
    "Total_Sets",
    "Total_Games",
    "Total_LoveGames",
    "Total_Match_Length_TimeSec",
    "Real_Match_Length_TimeSec",
    "Total_PointsWon",
    "Total_WinnerStrokes",
    "Total_UnforcedErrors",
    "Total_PointsWonWithFlatStroke",
    "Total_PointsWonWithTopspinStroke",
    "Total_PointsWonWithSliceStroke",
    "Total_PointsWonWithDropStroke",
    "Total_PointsWonWithLobStroke",
    "Total_PointsAsServer",
    "Total_PointsWonAsServer",
    "Total_AcesWithFlatServe",
    "Total_AcesWithTopspinServe",
    "Total_AcesWithSliceServe",
    "Total_AcesWithUnderarmServe",
    "Total_ServeReturns",
    "Total_ServeReturnsSuccedeed",
    "Total_PointsWonWithReturn",
    "Total_PointsWonWithFlatReturn",
    "Total_PointsWonWithTopspinReturn",
    "Total_PointsWonWithSliceReturn",
    "Total_PointsWonWithDropReturn",
    "Total_PointsWonWithLobReturn",
    "Total_Strokes",
    "Total_FlatStrokes",
    "Total_TopspinStrokes",
    "Total_SliceStrokes",
    "Total_DropStrokes",
    "Total_LobStrokes",
    "Total_NearlyMissStrokes",
    "Total_ReflexHitstrokes",
};

void StatisticsConverter::RegisterStatistics()
{
    for (const char* name : kNames)
        AddStatistic(name);
}

Network::Network(HSM::EventDefManager* eventDefinitions)
    : Arbor::Client::SportClient("Tennis"), eventMessages(eventDefinitions)
{
    // The global setting now points at a member of this object, which is why the destructor must
    // take it back, though only if no other initializer has replaced it since.
    GameTools::SetMessageInitializer(&eventMessages);
    SetGameStatisticsConverter(new StatisticsConverter);
}

Network::~Network()
{
    // The plain initializer again, before this one goes.
    if (&GameTools::GetMessageInitializer() == &eventMessages)
        GameTools::SetMessageInitializer(nullptr);
    // Only a reference taken by Connect is given back; a hub that already existed belongs to
    // whoever made it.
    if (holdsHub)
        OnlineFramework::OnlineClient::ReleaseInstance();
}

void Network::SetConnectionSettings(NET::Synchronizer* synchronizer_, SYS_Option* options_)
{
    synchronizer = synchronizer_;
    options = options_;
}

bool Network::Connect()
{
    if (IsConnected())
        return true;
    // Peeking first tells a hub made elsewhere from one made here. A retry after a failed attempt
    // finds the hub this object already holds and so takes no second reference.
    OnlineFramework::OnlineClient* hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub) {
        // Made here, kept while this object lives.
        hub = OnlineFramework::OnlineClient::GetInstance();
        holdsHub = true;
    }
    hub->Initialize();
    if (!hub->Connect())
        return false;
    SetActivity(kTennisActivity);
    // Initialize below dereferences the options, so their absence ends the call here. The result
    // is false even though the hub is connected by now.
    if (!options) {
        SYS_LOG_ERROR(GetLogger(), "Network", "Connect: no options to start the match client with");
        return false;
    }
    Initialize(kTennisActivity, synchronizer, GetLuaState(), *options);
    SetActionHandler(new ActionHandler(*this));
    return true;
}

void Network::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    SportClient::RegisterLuaMethods(table);
    table.Register("Connect", *this, &Network::ConnectLua);
    table.Register("SendServerEvent", *this, &Network::SendServerEventLua);
    table.Register("SendAvatarEvent", *this, &Network::SendAvatarEventLua);
    table.Register("SendMissionEnd", *this, &Network::SendMissionEndLua);
}

int Network::ConnectLua(lua_State*)
{
    Connect();
    return 0;
}

int Network::SendServerEventLua(lua_State* L)
{
    // Stack index 1 is the table the script calls the method on, so the event is at index 2. This
    // function and the next differ only in the action type sent along.
    GameTools::SendEventFromLua(*this, kServerEvent, LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int Network::SendAvatarEventLua(lua_State* L)
{
    GameTools::SendEventFromLua(*this, kAvatarEvent, LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int Network::SendMissionEndLua(lua_State* L)
{
    // A call without an argument, or with nil, reports a result that carries nothing but the
    // avatar id set here.
    if (lua_isnoneornil(L, 2)) {
        SendMissionEnd();
        return 0;
    }
    // The match's own end: {endReason = 1, winningTeamId = team}. Checked
    // before any object lives on this frame: the Lua error unwinds without
    // destructors.
    if (lua_type(L, 2) != LUA_TTABLE)
        return luaL_argerror(L, 2, "bad argument");
    // A missing key counts as 0, so {winningTeamId = 2} gives the values 0 and 2. The type is
    // compared exactly: a string such as "1" is refused even though Lua could convert it.
    double values[2] = {0.0, 0.0};
    const char* const keys[2] = {"endReason", "winningTeamId"};
    for (int i = 0; i < 2; ++i) {
        lua_getfield(L, 2, keys[i]);
        const int type = lua_type(L, -1);
        values[i] = type == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
        lua_pop(L, 1);
        // The end reason is checked as a signed and the team id as an unsigned 32-bit number,
        // matching the conversions below. Both checks must come before those conversions, which
        // have no error path of their own.
        const bool fits = i == 0 ? LuaPlus::NumberFits<std::int32_t>(values[i])
                                 : LuaPlus::NumberFits<std::uint32_t>(values[i]);
        if ((type != LUA_TNUMBER && type != LUA_TNIL) || !fits)
            return luaL_argerror(L, 2, "bad argument");
    }
    MatchResult result(GetAvatarId());
    result.SetEndReason(LuaPlus::NumberTo<std::int32_t>(values[0]));
    result.SetWinningTeamId(LuaPlus::NumberTo<std::uint32_t>(values[1]));
    SendResult(result);
    return 0;
}

template <class Record>
LuaPlus::LuaObject Network::CallWithNewTable(const char* name, const Record& record)
{
    LuaPlus::LuaState* const state = GetLuaState();
    // Without a Lua state the callback is skipped and the object returned is no table, so a caller
    // that uses the result has to test it first.
    if (!state)
        return LuaPlus::LuaObject();
    // Declared before the table so that it is destroyed after it: the stack height is restored
    // last, also when the callback leaves by an exception.
    const StackHeightGuard guard(state->GetCState());
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    record.ToLua(table);
    CallLuaCallback(name, table);
    return table;
}

void Network::OnPlayerEntry(std::uint32_t avatarId)
{
    // A double holds any 32-bit id exactly, so the script sees the same number.
    CallLuaCallback("OnPlayerEntry", static_cast<double>(avatarId));
}

void Network::OnMatchResult(const MatchResult& result)
{
    CallWithNewTable("OnMatchResult", result);
}

void Network::OnStartLoading(const StartLoading& startLoading)
{
    CallWithNewTable("OnStartLoading", startLoading);
}

void Network::HandleRefereeEvent(GameTools::EventMessage& message)
{
    HandleEvent("HandleRefereeEvent", message);
}

void Network::HandleAvatarEvent(GameTools::EventMessage& message)
{
    HandleEvent("HandleAvatarEvent", message);
}

void Network::HandleEvent(const char* function, GameTools::EventMessage& message)
{
    LuaPlus::LuaObject eventTable;
    // The reference goes when the call is over.
    const HSM::EventPtr event = eventMessages.CreateEventFromMessage(message, GetLuaState(), &eventTable);
    // When no table was produced for the event, the script function is not called at all.
    if (eventTable.IsTable())
        CallLuaCallback(function, eventTable);
}

void Network::OnIngameStatus(const IngameStatus& status)
{
    // The table is kept after the callback because its "score" entry still has to be detached from
    // the status.
    const LuaPlus::LuaObject table = CallWithNewTable("OnIngameStatus", status);
    // The status goes with this call: a score table the scripts kept must
    // no longer reach it.
    LuaPlus::LuaObject scoreTable = table.IsTable() ? table.GetByName("score") : LuaPlus::LuaObject();
    if (scoreTable.IsTable())
        scoreTable.SetNil("__object");
}

void Network::SendMissionEnd()
{
    SendResult(MatchResult(GetAvatarId()));
}

void Network::SendResult(const MatchResult& result)
{
    NET::Data body;
    NET::Serializer::ToData(result, body);
    // The result travels as serialized bytes, so the caller's object is no longer needed once the
    // body has been filled.
    SendMessage(NFW::Client::kResultMessage, body);
}

} // namespace Racqel
