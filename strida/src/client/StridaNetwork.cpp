/*
 * Carries the local runner's actions and final result from the scripts to the match. Connect
 * brings up the hub, then the match client, then the handler for incoming events. The action
 * senders fill a record with the client's own values, let the script's table complete it, and pass
 * it through Send, which serializes it.
 */
#include "strida/src/client/StridaNetwork.h"

#include "strida/src/client/StridaActionHandler.h"
#include "strida/src/common/Records.h"
#include "strida/src/common/StridaLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Strida {

StatisticsConverter::~StatisticsConverter() = default;

Network::Network() : SportClient("Athletics")
{
    // The match client owns its converter.
    SetGameStatisticsConverter(new StatisticsConverter);
}

Network::~Network() = default;

void Network::SetOwner(GAF::GameInitializer* owner, NET::Synchronizer* synchronizer)
{
    initializer = owner;
    clockSynchronizer = synchronizer;
}

void Network::Connect()
{
    // An existing network interface ends the call, so a script calling "Connect" again does not
    // install a second handler.
    if (GetNetworkInterface())
        return;
    OnlineFramework::OnlineClient* const hub = Acquire();
    hub->Initialize();
    if (!hub->Connect())
        SYS_LOG_ERROR(GetLogger(), "Network",
                      "[Network] Connection to platform failed, initializing client anyway (for use in offline mode)");
    SetActivity(kActivity);
    // Being static, the fallback outlives this call, so a reference kept to it stays valid.
    static SYS_Option fallbackOptions;
    SYS_Option& options = initializer ? initializer->GetOptions() : fallbackOptions;
    SportClient::Initialize(kActivity, clockSynchronizer, LUA::GetGlobalState(), options);
    // The handler refers back to this network and must not be used after it is gone.
    SetActionHandler(new ActionHandler(*this));
}

void Network::OnConnectionCompleted()
{
    SportClient::OnConnectionCompleted();
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Connection complete.");
}

void Network::OnConnectionFailed()
{
    if (initializer)
        initializer->SetWindowTitleSuffix("Offline");
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Connection failed.");
}

void Network::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    SportClient::RegisterLuaMethods(table);
    if (table.IsNil())
        return;
    table.RegisterObjectDirect("Connect", this, &Network::Connect);
    table.Register("SendInputAction", *this, &Network::SendInputActionLua);
    table.Register("SendEnduranceAction", *this, &Network::SendEnduranceActionLua);
    table.Register("SendMoveAction", *this, &Network::SendMoveActionLua);
    // The result is a plain number, so the binding can convert it; the action senders need the raw
    // Lua state to read a table.
    table.RegisterObjectDirect("SendFinalResult", this, &Network::SendFinalResult);
}

template <class Action>
void Network::Send(std::uint8_t type, const Action& action)
{
    // The type travels beside the body and must match the record, since the receiving handler
    // tells inputs (3), endurance changes (4) and moves (5) apart by it.
    NET::Data body;
    NET::Serializer::ToData(action, body);
    SendAction(type, body.GetBytes(), body.GetSize());
}

void Network::SendInputAction(const LuaPlus::LuaObject& table)
{
    Common::InputAction action;
    action.SetTime(GetTime());
    action.SetAvatarId(GetAvatarId());
    // Read last, so whatever the table sets is applied on top of the time and avatar id above.
    action.CreateFromLua(table);
    Send(Common::kInputAction, action);
}

void Network::SendEnduranceAction(const LuaPlus::LuaObject& table)
{
    Common::EnduranceAction action;
    action.SetAvatarId(GetAvatarId());
    action.CreateFromLua(table);
    Send(Common::kEnduranceAction, action);
}

void Network::SendMoveAction(const LuaPlus::LuaObject& table)
{
    Common::MoveAction action;
    action.SetAvatarId(GetAvatarId());
    // Moves carry the engine's game time, whereas inputs use GetTime. Without a source the current
    // engine is asked; with neither, the action keeps the time it was constructed with.
    if (gameTime)
        action.SetTime(gameTime());
    else if (const GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent())
        action.SetTime(engine->GetCurrentTime());
    action.CreateFromLua(table);
    Send(Common::kMoveAction, action);
}

void Network::SendFinalResult(double result)
{
    const Common::GameResult record(GetAvatarId(), result);
    NET::Data body;
    NET::Serializer::ToData(record, body);
    // The result is a message of its own kind, not a player action, so it does not go through
    // Send.
    SendMessage(NFW::Client::kResultMessage, body);
}

int Network::SendInputActionLua(lua_State* L)
{
    // In a colon call index 1 is the network table, which puts the script's argument at 2.
    SendInputAction(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int Network::SendEnduranceActionLua(lua_State* L)
{
    SendEnduranceAction(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int Network::SendMoveActionLua(lua_State* L)
{
    SendMoveAction(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

} // namespace Strida
