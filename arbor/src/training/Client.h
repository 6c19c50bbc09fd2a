#pragma once

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Data.h"

namespace LuaPlus {
class LuaState;
}

namespace NET {
class ClientNetworkInterface;
}

namespace training {
namespace client {

// The city's client of the training service on the main connection. The
// scripts drive it through the global table "Training"; the service's answers
// reach the functions kept in that table.
class Client : public virtual LuaPlus::Bound
{
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Before Connect: the handlers take the state.
    void SetLuaState(LuaPlus::LuaState* state) { luaState = state; }
    LuaPlus::LuaState* GetLuaState() const { return luaState; }

    // Installs the five handlers (again after a match client took some) on
    // the main interface; a stream of 0 is logged and throws
    // std::runtime_error, the handlers stay.
    void Connect(NET::ClientNetworkInterface& networkInterface, unsigned int streamId);
    // The global "Training" (kept when already a table) with its methods.
    void RegisterLua(LuaPlus::LuaObject globals);
    // The zone's training service code; a pending spawn goes out with it.
    void SetServiceCode(const std::string& code);
    // Lets the scripts close a machine still in use.
    void QuitMachineIfInside();

    void SendSpawn(std::int32_t id, const std::string& spawnName);
    void RequestStart(const std::string& startCode, std::int32_t startValue1, std::int32_t startValue2);
    void RequestRest();
    void EndSequence(const std::string& sequenceData);
    void GetMachineResult(bool requestFlag);

    const std::string& GetServiceCode() const { return serviceCode; }
    bool IsSpawnPending() const { return spawnPending; }

private:
    void Send(std::uint8_t code, const NET::Data& body);
    void RemoveHandlers();

    static int LuaSendSpawn(Client& client, lua_State* L);
    static int LuaRequestStart(Client& client, lua_State* L);
    static int LuaRequestRest(Client& client, lua_State* L);
    static int LuaEndSequence(Client& client, lua_State* L);
    static int LuaGetMachineResult(Client& client, lua_State* L);

    LuaPlus::LuaState* luaState = nullptr;
    NET::ClientNetworkInterface* networkInterface = nullptr;
    LuaPlus::LuaObject table;
    std::string serviceCode;
    unsigned int streamId = 0;
    std::int32_t id = 0;
    std::string spawnName;
    bool spawnPending = false;
};

} // namespace client
} // namespace training
