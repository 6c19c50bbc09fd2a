#include "nfw/Client.h"

#include "lua/ErrorReport.h"
#include "luaplus/LuaFunction.h"
#include "nfw/NFWLog.h"

namespace NFW {
namespace Client {

Client::Client() = default;

Client::~Client()
{
    UnbindLua();
}

void Client::BindLua(LuaPlus::LuaState* state)
{
    UnbindLua();
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gameEngine = globals.GetByName("GameEngine");
    if (!gameEngine.IsTable())
        gameEngine = globals.CreateTable("GameEngine");
    networkTable = gameEngine.CreateTable("Network");
    networkTable.SetLightUserData("__object", this);
    RegisterLuaMethods(networkTable);
}

void Client::UnbindLua()
{
    if (networkTable.IsTable())
        networkTable.SetNil("__object");
    networkTable.Reset();
}

void Client::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.Register("GetAvatarId", *this, &Client::GetAvatarIdLua);
    table.Register("ForceAvatarId", *this, &Client::ForceAvatarIdLua);
}

int Client::GetAvatarIdLua(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(avatarId));
    return 1;
}

int Client::ForceAvatarIdLua(lua_State* L)
{
    avatarId = LuaPlus::NumberTo<std::uint32_t>(LuaPlus::CheckNumber(L, 2));
    return 0;
}

void Client::SendAction(Common::ActionBase::Type type, const char* data, std::uint32_t length)
{
    SendMessage(kActionMessage, Common::WriteAction(type, data, length));
}

void Client::SendMessage(std::uint8_t code, const NET::Data& body)
{
    if (!sender) {
        SYS_LOG_WARN(GetLogger(), "Client", "No match connection: message %u of %u bytes dropped", code,
                     body.GetSize());
        return;
    }
    sender(code, body);
}

template <class Argument>
void Client::CallLuaFunction(const char* name, const Argument& argument)
{
    if (!networkTable.IsTable())
        return;
    const LuaPlus::LuaObject function = networkTable.GetByName(name);
    if (!function.IsFunction())
        return;
    try {
        // The call puts the stack back to its height, also on an error.
        const LuaPlus::LuaFunction<void> call(function);
        call(networkTable, argument);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void Client::CallLuaCallback(const char* name, const LuaPlus::LuaObject& value)
{
    CallLuaFunction(name, value);
}

void Client::CallLuaCallback(const char* name, double number)
{
    CallLuaFunction(name, number);
}

} // namespace Client
} // namespace NFW
