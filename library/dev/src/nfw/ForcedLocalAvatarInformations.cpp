/*
 * Turns a Lua table that describes an avatar into typed fields and writes those fields as one
 * network message body. FromLua runs four readers over the same table; ReadCharacteristics has to
 * go first, because the avatar id it stores is used in the inventory's error text and as the
 * correlator in ReadTricks. The other three return early when their part of the table is missing
 * or of the wrong type, and the fields they have not reached keep their values. Write puts
 * everything out in a fixed order, on which the receiving side depends.
 */
#include "library/dev/src/nfw/ForcedLocalAvatarInformations.h"

#include <cmath>

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/AvatarCharacteristics.h"
#include "library/dev/src/nfw/HealthState.h"
#include "library/dev/src/nfw/LuaFields.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Common {

namespace {

// Heads the body and is also passed to both nested messages, so raising it changes the version
// they are asked to write.
const unsigned int kForcedInformationsVersion = 0;
// The health-state index of a name that matches none.
const std::int32_t kUnknownHealthState = 8;

bool IsInteger(const LuaPlus::LuaObject& value)
{
    // 3.0 passes and 3.5 does not; NaN fails too, since it never equals itself.
    return value.IsNumber() && std::trunc(value.GetNumber()) == value.GetNumber();
}

std::string KeyText(const LuaPlus::LuaObject& key)
{
    return key.IsString() ? key.GetString() : std::string();
}

} // namespace

void ForcedLocalAvatarInformationsMessage::FromLua(const LuaPlus::LuaObject& table)
{
    if (table.IsTable()) {
        ReadCharacteristics(table);
        ReadInventory(table);
        ReadHealth(table);
        ReadTricks(table);
        // SportLevel wins over Level, and 1 is used when neither gives a number: SportLevel 12
        // with Level 5 gives 12, Level 5 alone gives 5.
        double level = 1;
        if (!TakeNumber(table, "SportLevel", level))
            TakeNumber(table, "Level", level);
        activityStatistics.level = LuaPlus::NumberTo<std::uint32_t>(level);
        characteristics.StoreHairAndHead();
    }
    valid = true;
}

void ForcedLocalAvatarInformationsMessage::ReadCharacteristics(const LuaPlus::LuaObject& table)
{
    // Starts at 0, so a table without an id resets the avatar id instead of keeping an earlier
    // one.
    std::uint32_t id = 0;
    TakeNumber(table, "id", id);
    characteristics.avatarId = id;
    // Only a text is a name; anything else leaves it empty.
    characteristics.name.clear();
    TakeString(table, "Name", characteristics.name);
    std::string gender;
    TakeString(table, "Gender", gender);
    // Only a leading capital F passes false. "Female" does; "Male", "female" and a missing entry
    // all pass true.
    characteristics.SetGender(gender.empty() || gender[0] != 'F');
    TakeString(table, "Head", characteristics.head);
    TakeString(table, "Hair", characteristics.hair);
    TakeNumber(table, "Height", characteristics.height);
    TakeNumber(table, "Weight", characteristics.weight);
    TakeNumber(table, "Build", characteristics.build);
    const LuaPlus::LuaObject techniques = table.GetByName("Techniques");
    if (techniques.IsTable()) {
        for (LuaPlus::LuaTableIterator it(techniques); it; ++it) {
            // Pairs other than a text key with a number are skipped one by one; the rest of the
            // table still counts.
            if (it.GetKey().IsString() && it.GetValue().IsNumber())
                characteristics.SetAttributeValue(it.GetKey().GetString(),
                                                  static_cast<float>(it.GetValue().GetNumber()));
        }
    }
}

// Slots are appended to what the list already holds. An Inventory of {Feet = {typeId = 42}} adds
// one slot of type "Feet" with item type 42, flagged and installed.
void ForcedLocalAvatarInformationsMessage::ReadInventory(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject slots = table.GetByName("Inventory");
    if (!slots.IsTable())
        return;
    for (LuaPlus::LuaTableIterator it(slots); it; ++it) {
        // The key is the slot's name, so entries of a plain array are passed over.
        if (!it.GetKey().IsString())
            continue;
        const std::string slotName = KeyText(it.GetKey());
        const LuaPlus::LuaObject value = it.GetValue();
        // A text value is not a table either, so it gets this message and the next one before it
        // is skipped.
        if (value.IsString())
            SYS_LOG_ERROR(GetLogger(), "ForcedLocalAvatarInformations",
                          " item %s on slot %s is not Item V2 compatible, it wont be used...", value.GetString(),
                          slotName.c_str());
        if (!value.IsTable()) {
            SYS_LOG_ERROR(GetLogger(), "ForcedLocalAvatarInformations",
                          " Avatar %u item unknown on slot %s is not found, it wont be used...",
                          characteristics.avatarId, slotName.c_str());
            continue;
        }
        const LuaPlus::LuaObject typeId = value.GetByName("typeId");
        // Skipped without a log line, unlike the cases above.
        if (!typeId.IsNumber())
            continue;
        JavaNET::InventoryService::Slot slot;
        slot.type = slotName;
        slot.flag = true;
        slot.equippedItem.typeId = LuaPlus::NumberTo<std::uint32_t>(typeId.GetNumber());
        slot.equippedItem.installed = true;
        inventory.push_back(slot);
    }
}

void ForcedLocalAvatarInformationsMessage::ReadHealth(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject health = table.GetByName("Health");
    if (!health.IsTable())
        return;
    const LuaPlus::LuaObject malus = health.GetByName("healthMalus");
    const LuaPlus::LuaObject regen = health.GetByName("regeneration");
    const LuaPlus::LuaObject current = health.GetByName("currentHealth");
    const LuaPlus::LuaObject maximum = health.GetByName("maxHealth");
    const LuaPlus::LuaObject state = health.GetByName("healthState");
    // All or nothing: the five entries are checked before the first is stored, so values from the
    // table never mix with defaults. The malus and the regeneration may be fractions, the two
    // health values may not. A currentHealth of 950.5 therefore drops the whole block.
    if (!malus.IsNumber() || !regen.IsNumber() || !IsInteger(current) || !IsInteger(maximum) || !state.IsString())
        return;
    regeneration = regen.GetNumber();
    healthMalus = malus.GetNumber();
    currentHealth = LuaPlus::NumberTo<std::int32_t>(current.GetNumber());
    maxHealth = LuaPlus::NumberTo<std::int32_t>(maximum.GetNumber());
    // The initial value is only a placeholder, used when the lookup succeeds. An unknown name does
    // not reject the block but is stored as 8, which is why the field is a plain integer.
    HealthState named = HealthState::HEALTHY;
    healthState = HealthStateFromName(state.GetString(), named) ? static_cast<std::int32_t>(named)
                                                                : kUnknownHealthState;
}

void ForcedLocalAvatarInformationsMessage::ReadTricks(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject count = table.GetByName("NumberOfTrickSlots");
    if (!IsInteger(count))
        return;
    const std::uint32_t slots = LuaPlus::NumberTo<std::uint32_t>(count.GetNumber());
    // Stored before Tricks is looked at, so the slot count is sent even when the table lists no
    // tricks.
    activityStatistics.correlator = characteristics.avatarId;
    activityStatistics.numberOfTrickSlots = slots;
    const LuaPlus::LuaObject tricks = table.GetByName("Tricks");
    if (!tricks.IsTable())
        return;
    // Every slot exists from the start, and one that no entry fills stays at 0 with an empty text.
    trickSlots.assign(slots, TrickSlot());
    for (LuaPlus::LuaTableIterator it(tricks); it; ++it) {
        if (!IsInteger(it.GetKey()))
            continue;
        const double key = it.GetKey().GetNumber();
        // Lua counts from 1. With 3 slots, keys 1 to 3 are taken and key 3 lands at index 2; 0 and
        // 4 are skipped, which keeps the index below inside the vector.
        if (key < 1 || key > slots)
            continue;
        // A value that is not a table yields empty objects, which fail the type test below, so its
        // slot stays empty.
        const LuaPlus::LuaObject typeId = it.GetValue().IsTable() ? it.GetValue().GetByName("typeId") : LuaPlus::LuaObject();
        const LuaPlus::LuaObject typeCode =
            it.GetValue().IsTable() ? it.GetValue().GetByName("typeCode") : LuaPlus::LuaObject();
        if (!IsInteger(typeId) || !typeCode.IsString())
            continue;
        TrickSlot& slot = trickSlots[static_cast<std::size_t>(key) - 1];
        slot.first = LuaPlus::NumberTo<std::int64_t>(typeId.GetNumber());
        slot.second = typeCode.GetString();
    }
}

NET::Data ForcedLocalAvatarInformationsMessage::Write() const
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(kForcedInformationsVersion, ar);
    // serialize takes a non-const message, hence the casts in a const method; the archive here is
    // an output one.
    const_cast<MESSAGE::AvatarCharacteristicsMessage&>(characteristics).serialize(ar, kForcedInformationsVersion);
    const_cast<MESSAGE::ActivityStatisticsMessage&>(activityStatistics).serialize(ar, kForcedInformationsVersion);
    // The slots go through WriteSlot one at a time, so their count is written by hand in front of
    // them. The trick slots are handed to the archive whole.
    NET::Serializer::WriteU32(static_cast<std::uint32_t>(inventory.size()), ar);
    for (const JavaNET::InventoryService::Slot& slot : inventory)
        WriteSlot(slot, ar);
    ar & trickSlots;
    ar & currentHealth & maxHealth & regeneration;
    // The state sits between the regeneration and the malus, so these lines cannot be merged or
    // reordered without changing the body. The valid flag is not sent.
    WriteRawEnum(healthState, ar);
    ar & healthMalus;
    return NET::Serializer::GetData(ar);
}

} // namespace Common
} // namespace NFW
