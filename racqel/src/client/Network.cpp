#include "client/Network.h"

#include "client/Match.h"
#include "common/IngameStatus.h"
#include "common/MatchResult.h"
#include "common/StartLoading.h"
#include "net/Serializer.h"

namespace Racqel {

namespace {

// Puts the stack back on every way out.
class StackHeightGuard
{
public:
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

Network::Network(HSM::EventDefManager* eventDefinitions)
    : eventMessages(eventDefinitions)
{
}

Network::~Network() = default;

void Network::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    SportClient::RegisterLuaMethods(table);
    table.Register("SendServerEvent", *this, &Network::SendServerEventLua);
    table.Register("SendAvatarEvent", *this, &Network::SendAvatarEventLua);
    table.Register("SendMissionEnd", *this, &Network::SendMissionEndLua);
}

int Network::SendServerEventLua(lua_State* L)
{
    GameTools::SendEventFromLua(*this, kServerEvent, LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int Network::SendAvatarEventLua(lua_State* L)
{
    GameTools::SendEventFromLua(*this, kAvatarEvent, LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int Network::SendMissionEndLua(lua_State*)
{
    SendMissionEnd();
    return 0;
}

template <class Record>
LuaPlus::LuaObject Network::CallWithNewTable(const char* name, const Record& record)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return LuaPlus::LuaObject();
    const StackHeightGuard guard(state->GetCState());
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    record.ToLua(table);
    CallLuaCallback(name, table);
    return table;
}

void Network::OnPlayerEntry(std::uint32_t avatarId)
{
    CallLuaCallback("OnPlayerEntry", static_cast<double>(avatarId));
}

void Network::OnMatchResult(const MatchResult& result)
{
    CallWithNewTable("OnMatchResult", result);
}

void Network::OnStartLoading(const StartLoading& startLoading)
{
    if (Match* const match = matchSource ? matchSource() : nullptr)
        match->SetRules(startLoading.GetRules());
    CallWithNewTable("OnStartLoading", startLoading);
}

void Network::OnIngameStatus(const IngameStatus& status)
{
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
    SendMessage(NFW::Client::kResultMessage, body);
}

} // namespace Racqel
