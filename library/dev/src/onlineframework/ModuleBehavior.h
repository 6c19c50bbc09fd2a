#pragma once

#include <cstdint>
#include <string>

class ACE_Time_Value;

namespace LuaPlus {
class LuaObject;
}

namespace OnlineFramework {

// What a game module adds to the hub's online behaviour. The hub owns the
// one installed.
class SpecificBehavior
{
public:
    virtual ~SpecificBehavior();
    // At the end of every Connect that finds the hub connected.
    virtual void ConnectEmbeddedServices() = 0;
    // With the table "Client".
    virtual void RegisterLua(LuaPlus::LuaObject& clientTable) = 0;
    virtual void Update(const ACE_Time_Value& maxWait);
    virtual void HandleEvent(int event) = 0;
    // Before SetAvatarId compares the id; may change it.
    virtual void AdjustAvatarId(std::uint32_t& avatarId);
    virtual void OnAvatarSelected() = 0;
    virtual void HandleNotification(int notification);
    // The zone acknowledged a spawn.
    virtual void OnSpawnAck(const std::string& instanceCode);
    // Any stream of the hub's connection dropped.
    virtual void OnConnectionDrop(std::uint32_t streamId);
};

} // namespace OnlineFramework
