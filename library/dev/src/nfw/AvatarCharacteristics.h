#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "javanet/BuffService.h"
#include "javanet/InventoryService.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/HealthState.h"

namespace LuaPlus {
class LuaObject;
}

namespace MESSAGE {
class AvatarCharacteristicsMessage;
}

namespace NFW {
namespace Common {

// "UNDEFINED" ... "CUSTOM"; null outside 0 to 6.
const char* BuffOriginName(JavaNET::BuffService::BuffOriginKind origin);

// The match bodies' forms of the back-end slot, item and buff records, used
// wherever a match body carries them. Enumerations are checked like any
// other field.
void WriteItem(const JavaNET::InventoryService::Item& item, NET::Serializer::OArchive& ar);
void ReadItem(JavaNET::InventoryService::Item& item, NET::Serializer::IArchive& ar);
void WriteSlot(const JavaNET::InventoryService::Slot& slot, NET::Serializer::OArchive& ar);
void ReadSlot(JavaNET::InventoryService::Slot& slot, NET::Serializer::IArchive& ar);
void WriteBuff(const JavaNET::BuffService::Buff& buff, NET::Serializer::OArchive& ar);
void ReadBuff(JavaNET::BuffService::Buff& buff, NET::Serializer::IArchive& ar);

// One avatar taking part in a match: looks, levels, techniques and tricks,
// its inventory slots, health and active buffs.
class AvatarCharacteristics
{
public:
    using Slot = JavaNET::InventoryService::Slot;
    using Buff = JavaNET::BuffService::Buff;

    AvatarCharacteristics();
    // The avatar service's record: identity, looks, level and gender text.
    explicit AvatarCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& message);
    AvatarCharacteristics(const AvatarCharacteristics&) = default;
    AvatarCharacteristics& operator=(const AvatarCharacteristics&) = default;
    virtual ~AvatarCharacteristics();

    // Keys of the wrong type are skipped; "Techniques" is never read.
    void CreateFromLua(LuaPlus::LuaObject table);
    void ToLua(LuaPlus::LuaObject table) const;
    // Appends a slot holding an installed item for every { typeId = n } under
    // a slot name; a slot name holding no table is logged and skipped.
    void PopulateInventoryFromLua(LuaPlus::LuaObject table);

    void SetAllTechniques(std::uint32_t value);
    // Zeroes every bonus, then gives each technique's attribute the value in
    // the first slot holding an item. Needs the avatar bimap.
    void SetTechniqueBonuses(std::int32_t value);
    void AddBuff(const Buff& buff);
    // Drops the characteristics gains, then the buffs left without any gain.
    void KeepGainBuffs();
    void RestoreFullHealth();

    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version);

    std::uint32_t id = 0;
    std::string name;
    std::string gender = "M";
    std::string head;
    std::string hair;
    std::uint32_t height = 0;
    float build = 0;
    std::uint32_t level = 1;
    std::uint32_t sportLevel = 1;
    std::uint32_t highScore = 0;
    std::map<std::string, std::uint32_t> techniques;
    std::uint32_t numberOfTrickSlots = 0;
    std::map<std::uint32_t, std::uint32_t> tricks;
    std::vector<Slot> inventory;
    std::int32_t currentHealth = 0;
    std::int32_t maxHealth = 0;
    double regeneration = 0;
    HealthState healthState = HealthState::HEALTHY;
    double healthMalus = 0;
    std::vector<Buff> buffs;

private:
    // One field list for both archives.
    template <class Archive, class Self>
    static void SerializeFields(Archive& ar, Self& self);
};

} // namespace Common
} // namespace NFW
