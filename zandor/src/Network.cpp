/*
 * Connects a match client to the Lua scripts in both directions. Script calls are turned into
 * events or a result record and sent; incoming messages become Lua tables passed to callbacks by
 * name. Connect uses the activity id and the pointers from SetEngine, so both must be set before
 * it. Incoming events are dropped until SetEventDefinitions has built the converter.
 */
#include "zandor/src/Network.h"

#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "racqel/src/common/MatchResult.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "zandor/src/ActionHandler.h"
#include "zandor/src/StartLoadGameHandler.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

Network::Network(const std::string& sportName)
    : Arbor::Client::SportClient(sportName)
{
    // The start-load message may come before a script connects.
    CreateActionHandler();
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
Network::~Network() = default;

// The constructor's call runs this version even for a derived class, since virtual dispatch stops
// at the class under construction; an override takes effect in later calls.
ActionHandler* Network::CreateActionHandler()
{
    auto* const handler = new ActionHandler(*this);
    SetActionHandler(handler);
    return handler;
}

void Network::SetEventDefinitions(HSM::EventDefManager* definitions)
{
    eventDefinitions = definitions;
    // Replaces the converter built from earlier definitions.
    eventMessages = std::make_unique<GameTools::EventMessageInitializer>(definitions);
}

void Network::SetStartLoadGameHandler(StartLoadGameHandler* handler)
{
    startLoadHandler.reset(handler);
}

// Keeps plain pointers without ownership, so the four objects must outlive their use here. With
// null options Connect still reaches the hub but skips Initialize.
void Network::SetEngine(GameEngine* value, HSM::Dispatcher* engineDispatcher, NET::Synchronizer* clock,
                        SYS_Option* engineOptions)
{
    engine = value;
    dispatcher = engineDispatcher;
    synchronizer = clock;
    options = engineOptions;
}

void Network::Connect()
{
    if (IsConnected())
        return;
    OnlineFramework::OnlineClient* const hub = Acquire();
    hub->Initialize();
    // Without the hub there is no connection for the match client to use, so the activity is not
    // set either.
    if (!hub->Connect())
        return;
    SetActivity(activityId);
    if (options)
        Initialize(activityId, synchronizer, LUA::GetGlobalState(), *options);
}

bool Network::SendEventMessage(const HSM::EventPtr& event, ActionType type)
{
    if (!event)
        return false;
    GameTools::EventMessage message;
    if (!message.SetFromEvent(event))
        return false;
    // Counted whether or not logging is active; the reset in LogEventSentThisFrame happens after
    // activation, so until then the number grows across frames.
    ++eventsSent;
    GameTools::SendEventMessage(*this, type, message);
    return true;
}

int Network::SendEventLua(lua_State* L, ActionType type)
{
    // Checked before the event's reference lives: the Lua error unwinds
    // without destructors.
    HSM::Event* const found = HSM::Event::GetFromLua(L, 2);
    if (!found)
        return LuaPlus::RaiseObjectExpected<HSM::Event>(L, 2);
    const HSM::EventPtr event(found);
    // The result is dropped and nothing is pushed: the script call returns no value either way.
    SendEventMessage(event, type);
    return 0;
}

void Network::HandleRefereeEvent(GameTools::EventMessage& message)
{
    HandleEvent(message, "HandleRefereeEvent");
}

void Network::HandleAvatarEvent(GameTools::EventMessage& message)
{
    HandleEvent(message, "HandleAvatarEvent");
}

// Shared path of referee and avatar events, which differ just in the name of the Lua callback.
void Network::HandleEvent(GameTools::EventMessage& message, const char* callback)
{
    if (!eventMessages)
        return;
    HSM::EventPtr event;
    // A message that cannot be rebuilt as an event is logged and dropped, so this exception does
    // not reach the caller that delivered it.
    try {
        event = eventMessages->CreateEventFromMessage(message, GetLuaState());
    } catch (const HSM::EventCreationException& exception) {
        SYS_LOG_ERROR(GetLogger(), "Network", "[HandlePlayerAction] Enable to deserialize event message : %s",
                      exception.what());
        return;
    }
    OnHSMMessage(event, callback);
}

void Network::OnHSMMessage(const HSM::EventPtr& event, const char* callback)
{
    if (!event) {
        SYS_LOG_ERROR(GetLogger(), "Network", "[OnHSMMessage] Discarded null event");
        return;
    }
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    const LuaPlus::LuaObject table = event->ToLua(state);
    CallLuaCallback(callback, table);
}

void Network::OnMatchEnd()
{
    CallLuaCallback("OnMatchEnd");
}

void Network::OnMatchResult(const NET::Data& body)
{
    Racqel::MatchResult result(0);
    // Its own aligned copy of the bytes.
    const NET::Data payload(body.GetSize(), body.GetBytes());
    try {
        // A body that does not decode is dropped here, before scripts could see a half-filled
        // result.
        NET::Serializer::FromData(payload, result);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "Network", "[Network] Unreadable match result: %s", exception.what());
        return;
    }
    // Logged before the Lua state is looked up, so the result is recorded even when no script can
    // receive it.
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Match results: winning team %u, end reason %d",
                 result.GetWinningTeamId(), int(result.GetEndReason()));
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    // Puts the stack top back on leaving the function, whatever filling the table and the callback
    // left behind.
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    result.ToLua(table);
    table.SetNumber("avatarId", result.GetAvatarId());
    CallLuaCallback("OnMatchResult", table);
}

void Network::SendMatchResult(std::int32_t endReason, std::uint32_t winningTeamId)
{
    Racqel::MatchResult result(GetAvatarId());
    result.SetEndReason(endReason);
    result.SetWinningTeamId(winningTeamId);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    SendMessage(NFW::Client::kResultMessage, body);
}

int Network::SendMatchResultLua(lua_State* L)
{
    // {endReason = 1, winningTeamId = team}; checked before any object lives
    // on this frame: the Lua error unwinds without destructors.
    if (lua_type(L, 2) != LUA_TTABLE)
        return luaL_argerror(L, 2, "bad argument");
    // A missing key reads as nil and keeps 0, so an empty table sends end reason 0 and winning
    // team 0.
    double values[2] = {0.0, 0.0};
    const char* const keys[2] = {"endReason", "winningTeamId"};
    for (int i = 0; i < 2; ++i) {
        lua_getfield(L, 2, keys[i]);
        // The type is taken before the conversion because lua_tonumber would accept a numeric
        // string; "1" is refused below.
        const int type = lua_type(L, -1);
        values[i] = type == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
        // Popped before the checks, so both passes start from the same stack height.
        lua_pop(L, 1);
        // The two fields have different ranges: -1 fits the signed end reason but is refused as a
        // team id.
        const bool fits = i == 0 ? LuaPlus::NumberFits<std::int32_t>(values[i])
                                 : LuaPlus::NumberFits<std::uint32_t>(values[i]);
        if ((type != LUA_TNUMBER && type != LUA_TNIL) || !fits)
            return luaL_argerror(L, 2, "bad argument");
    }
    SendMatchResult(LuaPlus::NumberTo<std::int32_t>(values[0]), LuaPlus::NumberTo<std::uint32_t>(values[1]));
    return 0;
}

void Network::LogEventSentThisFrame()
{
    if (!logEventsSentByFrame)
        return;
    SYS_LOG_DEBUG(GetNetworkLogger(), "Network", "Events sent : %u", eventsSent);
    eventsSent = 0;
}

void Network::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    SportClient::RegisterLuaMethods(table);
    table.RegisterObjectDirect("Connect", this, &Network::Connect);
    // The unary plus turns the captureless lambda into a plain function pointer. The two senders
    // differ just in the fixed action type, 8 here and 9 for avatar events.
    table.RegisterObjectFunctor("SendServerEvent", this, +[](Network& network, lua_State* L) {
        return network.SendEventLua(L, kServerEventAction);
    });
    table.RegisterObjectFunctor("SendAvatarEvent", this, +[](Network& network, lua_State* L) {
        return network.SendEventLua(L, kAvatarEventAction);
    });
    table.RegisterObjectDirect("ActivateLogEventsSentByFrame", this, &Network::ActivateLogEventsSentByFrame);
    table.RegisterObjectDirect("LogEventSentThisFrame", this, &Network::LogEventSentThisFrame);
    table.RegisterObjectFunctor("SendMatchResult", this,
                                +[](Network& network, lua_State* L) { return network.SendMatchResultLua(L); });
}

void Network::ExportIngameStatus(const NFW::Common::AbstractIngameStatus& status)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    status.ToLua(table);
    CallLuaCallback("OnIngameStatus", table);
}

} // namespace Zandor
