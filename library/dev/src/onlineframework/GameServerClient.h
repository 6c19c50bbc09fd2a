#pragma once

#include <cstdint>

#include "luaplus/LuaObject.h"

namespace NET {
class NetworkInterface;
}

namespace OnlineFramework {

// The hub's lobby client in its first form: the avatar id, the binding to
// the main connection and the script object "Arenex". The lobby's requests
// and handlers come with the lobby protocol.
class GameServerClient
{
public:
    explicit GameServerClient(std::uint32_t avatarId) : avatarId(avatarId) {}

    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    std::uint32_t GetAvatarId() const { return avatarId; }

    // Stores the binding; the lobby's message handlers are registered here
    // once they exist.
    void Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }

    // "Arenex" in the table, its "__object" this client.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }
    // The callback table and the script object of the outgoing module.
    void ResetScriptReferences();

private:
    std::uint32_t avatarId;
    NET::NetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    LuaPlus::LuaObject luaObject;
    LuaPlus::LuaObject callbacks;
};

} // namespace OnlineFramework
