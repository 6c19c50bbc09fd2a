#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "javanet/InventoryService.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Data.h"

namespace LuaPlus {
class LuaObject;
}

namespace NFW {
namespace Common {

// The local player's avatar as a sport's scripts impose it on the match
// server, read from one Lua table and sent as 46.
class ForcedLocalAvatarInformationsMessage
{
public:
    using TrickSlot = std::pair<std::int64_t, std::string>;

    // Entries of the wrong type are skipped; valid is set in every case.
    void FromLua(const LuaPlus::LuaObject& table);
    // The body, version 0.
    NET::Data Write() const;

    MESSAGE::AvatarCharacteristicsMessage characteristics;
    MESSAGE::ActivityStatisticsMessage activityStatistics;
    std::vector<JavaNET::InventoryService::Slot> inventory;
    std::vector<TrickSlot> trickSlots;
    std::int32_t currentHealth = 1000;
    std::int32_t maxHealth = 1000;
    double regeneration = 0;
    std::int32_t healthState = 0;
    double healthMalus = 0;
    bool valid = false;

private:
    void ReadCharacteristics(const LuaPlus::LuaObject& table);
    void ReadInventory(const LuaPlus::LuaObject& table);
    void ReadHealth(const LuaPlus::LuaObject& table);
    void ReadTricks(const LuaPlus::LuaObject& table);
};

} // namespace Common
} // namespace NFW
