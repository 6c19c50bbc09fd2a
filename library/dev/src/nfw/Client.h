#pragma once

#include <cstdint>
#include <functional>

#include "luaplus/LuaObject.h"
#include "net/Data.h"
#include "nfw/MatchMessages.h"
#include "nfw/MatchRecords.h"

namespace NFW {
namespace Client {

// The sport's network object: talks to the match server and hands what it
// receives to the sport's scripts through its Lua table, GameEngine.Network.
class Client
{
public:
    // Puts a message on the match connection.
    using Sender = std::function<void(std::uint8_t code, const NET::Data& body)>;

    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Creates GameEngine.Network on the state, filled with the client's methods.
    void BindLua(LuaPlus::LuaState* state);
    // The table stops reaching the client.
    void UnbindLua();
    // Nil before BindLua.
    const LuaPlus::LuaObject& GetLuaNetworkTable() const { return networkTable; }
    LuaPlus::LuaState* GetLuaState() const { return networkTable.GetState(); }

    void SetSender(Sender newSender) { sender = std::move(newSender); }
    // The type byte, then the data, as one Action message.
    void SendAction(Common::ActionBase::Type type, const char* data, std::uint32_t length);
    // Without a match connection the message is dropped with a warning.
    void SendMessage(std::uint8_t code, const NET::Data& body);

    // Calls the table's function of that name, when there is one, with the
    // table and the argument; a Lua error is reported and goes no further.
    void CallLuaCallback(const char* name, const LuaPlus::LuaObject& value);
    void CallLuaCallback(const char* name, double number);

    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t id) { avatarId = id; }

protected:
    // "GetAvatarId" and "ForceAvatarId"; a derived client adds its own after
    // calling this one.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

private:
    template <class Argument>
    void CallLuaFunction(const char* name, const Argument& argument);

    int GetAvatarIdLua(lua_State* L);
    int ForceAvatarIdLua(lua_State* L);

    LuaPlus::LuaObject networkTable;
    Sender sender;
    std::uint32_t avatarId = 0;
};

} // namespace Client
} // namespace NFW
