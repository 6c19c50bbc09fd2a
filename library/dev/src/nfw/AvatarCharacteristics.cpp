/*
 * Moves an avatar's characteristics between three forms: the binary archive, the Lua tables of the
 * scripts and the record in memory. Each archive layout is one field list shared by reading and
 * writing, so the two cannot drift apart; the const or non-const record picks the direction. The
 * Lua side is looser and not symmetrical, as some fields go only one way. Item bonuses are keyed
 * by attribute number, and the avatar bimap translates between numbers and names; without it
 * bonuses are neither shown nor changed. The remaining methods adjust techniques, buffs and health
 * in place.
 */
#include "library/dev/src/nfw/AvatarCharacteristics.h"

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/nfw/LuaFields.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Common {

using NET::Serializer::IArchive;
using NET::Serializer::OArchive;

// Names the origins 0 to 6 by position, so the list must keep the order of the enumeration. The
// range check matters because BuffFromLua casts whatever number a script gives: 7 or -1 yields
// null and not a read outside the list.
const char* BuffOriginName(JavaNET::BuffService::BuffOriginKind origin)
{
    static const char* const names[] = {"UNDEFINED", "BUFF_ITEM", "BUFF_CERTIFICATE", "BOOST_ITEM",
                                        "PREMIUM",   "EVENT",     "CUSTOM"};
    const auto value = static_cast<std::int32_t>(origin);
    if (value < 0 || value >= static_cast<std::int32_t>(sizeof names / sizeof names[0]))
        return nullptr;
    return names[value];
}

namespace {

// One field list for both archives; the record is const when writing.
template <class Archive, class Item>
void SerializeItem(Archive& ar, Item& item)
{
    // The order of these fields is the stored format. Moving one would still compile and would
    // still read back its own output, but no longer data written before. The enumerations go
    // through SerializeEnum, which is why the chain is broken around them.
    SerializeEnum(ar, item.kind);
    ar & item.id & item.quantity & item.installed & item.durability & item.quality & item.acquisitionDateInS
        & item.expirationDateInS & item.bonuses & item.typeId & item.isSellable & item.isBound;
    SerializeEnum(ar, item.bindingBehaviour);
}

template <class Archive, class Slot>
void SerializeSlot(Archive& ar, Slot& slot)
{
    ar & slot.id & slot.typeId & slot.type & slot.flag;
    // The whole item lies in the middle of the slot, between its flag and the two extra values, so
    // any change to the item's fields also changes the layout of every slot.
    SerializeItem(ar, slot.equippedItem);
    ar & slot.extra1 & slot.extra2;
}

template <class Archive, class Buff>
void SerializeBuff(Archive& ar, Buff& buff)
{
    ar & buff.Id & buff.TypeId & buff.TypeCode & buff.AvatarId;
    // The origin has to stay at this place, between the avatar id and the good type code.
    SerializeEnum(ar, buff.BuffOrigin);
    ar & buff.GoodTypeCode & buff.XpBuffActivityId & buff.XpPercentageGain & buff.GoldBuffActivityId
        & buff.GoldPercentageGain & buff.CharacsBuffActivityId & buff.CharacsPercentageGain & buff.DurationLeft
        & buff.extra;
}

} // namespace

void WriteItem(const JavaNET::InventoryService::Item& item, OArchive& ar)
{
    SerializeItem(ar, item);
}

void ReadItem(JavaNET::InventoryService::Item& item, IArchive& ar)
{
    SerializeItem(ar, item);
}

void WriteSlot(const JavaNET::InventoryService::Slot& slot, OArchive& ar)
{
    SerializeSlot(ar, slot);
}

void ReadSlot(JavaNET::InventoryService::Slot& slot, IArchive& ar)
{
    SerializeSlot(ar, slot);
}

void WriteBuff(const JavaNET::BuffService::Buff& buff, OArchive& ar)
{
    SerializeBuff(ar, buff);
}

void ReadBuff(JavaNET::BuffService::Buff& buff, IArchive& ar)
{
    SerializeBuff(ar, buff);
}

namespace {

// These overloads give slots and buffs one common name for the list templates below. They stand
// before those templates because ordinary lookup inside a template sees only what has been
// declared by then.
void SerializeRecord(OArchive& ar, const AvatarCharacteristics::Slot& slot)
{
    WriteSlot(slot, ar);
}
void SerializeRecord(IArchive& ar, AvatarCharacteristics::Slot& slot)
{
    ReadSlot(slot, ar);
}
void SerializeRecord(OArchive& ar, const AvatarCharacteristics::Buff& buff)
{
    WriteBuff(buff, ar);
}
void SerializeRecord(IArchive& ar, AvatarCharacteristics::Buff& buff)
{
    ReadBuff(buff, ar);
}

// Writes the count and then the records, the order in which the reading overload expects them.
template <class Record>
void SerializeRecords(OArchive& ar, const std::vector<Record>& records)
{
    NET::Serializer::WriteCount(records.size(), ar);
    for (const Record& record : records)
        SerializeRecord(ar, record);
}

// Element by element, never sized from the count.
template <class Record>
void SerializeRecords(IArchive& ar, std::vector<Record>& records)
{
    // Earlier contents are dropped, so reading replaces the list and does not extend it. As the
    // count comes from the stream, a huge one reserves no memory in advance; the list grows only
    // as records are read.
    records.clear();
    const std::uint32_t count = NET::Serializer::ReadCount(ar, "Read Failed: std::vector");
    for (std::uint32_t i = 0; i < count; ++i) {
        // A fresh record for each round, so nothing is carried over from the one before.
        Record record{};
        SerializeRecord(ar, record);
        records.push_back(std::move(record));
    }
}

AvatarCharacteristics::Buff BuffFromLua(const LuaPlus::LuaObject& table)
{
    AvatarCharacteristics::Buff buff;
    TakeNumber(table, "AvatarId", buff.AvatarId);
    // Read as a plain number first, then cast. When TakeNumber reports no value, the buff keeps
    // its default origin instead of becoming origin 0.
    std::int32_t origin = 0;
    if (TakeNumber(table, "BuffOrigin", origin))
        buff.BuffOrigin = static_cast<JavaNET::BuffService::BuffOriginKind>(origin);
    // The scripts' good type code names the buff's type.
    TakeString(table, "GoodTypeCode", buff.TypeCode);
    TakeNumber(table, "XpBuffActivityId", buff.XpBuffActivityId);
    TakeNumber(table, "XpPercentageGain", buff.XpPercentageGain);
    TakeNumber(table, "GoldBuffActivityId", buff.GoldBuffActivityId);
    TakeNumber(table, "GoldPercentageGain", buff.GoldPercentageGain);
    TakeNumber(table, "CharacsBuffActivityId", buff.CharacsBuffActivityId);
    TakeNumber(table, "CharacsPercentageGain", buff.CharacsPercentageGain);
    TakeNumber(table, "DurationLeft", buff.DurationLeft);
    return buff;
}

// Shows the origin twice, as a number and, where it has one, as a name. The buff's own id and type
// id are not shown.
void BuffToLua(LuaPlus::LuaObject table, const AvatarCharacteristics::Buff& buff)
{
    table.SetNumber("AvatarId", buff.AvatarId);
    table.SetNumber("BuffOrigin", static_cast<std::int32_t>(buff.BuffOrigin));
    // Nil for an origin without a name.
    if (const char* const origin = BuffOriginName(buff.BuffOrigin))
        table.SetString("BuffOriginString", origin);
    table.SetString("TypeCode", buff.TypeCode.c_str(), static_cast<int>(buff.TypeCode.size()));
    table.SetString("GoodTypeCode", buff.GoodTypeCode.c_str(), static_cast<int>(buff.GoodTypeCode.size()));
    table.SetNumber("XpBuffActivityId", buff.XpBuffActivityId);
    table.SetNumber("XpPercentageGain", buff.XpPercentageGain);
    table.SetNumber("GoldBuffActivityId", buff.GoldBuffActivityId);
    table.SetNumber("GoldPercentageGain", buff.GoldPercentageGain);
    table.SetNumber("CharacsBuffActivityId", buff.CharacsBuffActivityId);
    table.SetNumber("CharacsPercentageGain", buff.CharacsPercentageGain);
    table.SetNumber("DurationLeft", buff.DurationLeft);
    // The buff's last serialized field is what the scripts see as the expiration date. BuffFromLua
    // does not read it back.
    table.SetNumber("ExpirationDate", static_cast<double>(buff.extra));
}

// Passes the length along, so a text with a zero byte in it arrives whole.
void SetText(LuaPlus::LuaObject& table, const char* key, const std::string& text)
{
    table.SetString(key, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

AvatarCharacteristics::AvatarCharacteristics() = default;

// Takes over the identity and looks only. Techniques, tricks, inventory, buffs and health are not
// taken from the message and start at their defaults.
AvatarCharacteristics::AvatarCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& message)
    : id(message.avatarId)
    , name(message.name)
    , gender(message.GetGenderString())
    , head(message.head)
    , hair(message.hair)
    , height(message.height)
    , build(message.build)
    , level(message.level)
{
}

AvatarCharacteristics::~AvatarCharacteristics() = default;

// Anything but a table leaves the record untouched. Buffs and inventory slots are added to those
// already held, while a trick replaces the one under the same key, so start from a new object to
// get just what the table holds. Techniques are not read.
void AvatarCharacteristics::CreateFromLua(LuaPlus::LuaObject table)
{
    if (!table.IsTable())
        return;
    TakeString(table, "Name", name);
    TakeString(table, "Gender", gender);
    TakeString(table, "Head", head);
    TakeString(table, "Hair", hair);
    TakeNumber(table, "Height", height);
    TakeNumber(table, "Level", level);
    TakeNumber(table, "SportLevel", sportLevel);
    TakeNumber(table, "Build", build);
    TakeNumber(table, "id", id);
    TakeNumber(table, "NumberOfTrickSlots", numberOfTrickSlots);

    const LuaPlus::LuaObject health = table.GetByName("Health");
    if (health.IsTable()) {
        std::string stateName;
        if (TakeString(health, "healthState", stateName))
            HealthStateFromName(stateName, healthState);
        TakeNumber(health, "healthMalus", healthMalus);
        TakeNumber(health, "currentHealth", currentHealth);
        TakeNumber(health, "maxHealth", maxHealth);
    }

    const LuaPlus::LuaObject buffTable = table.GetByName("Buffs");
    if (buffTable.IsTable()) {
        // The keys are ignored, so the buffs end up in the order of the table walk; entries that
        // are not tables are skipped.
        for (LuaPlus::LuaTableIterator it(buffTable); it; it.Next()) {
            if (it.GetValue().IsTable())
                buffs.push_back(BuffFromLua(it.GetValue()));
        }
    }

    const LuaPlus::LuaObject inventoryTable = table.GetByName("Inventory");
    if (inventoryTable.IsTable())
        PopulateInventoryFromLua(inventoryTable);

    const LuaPlus::LuaObject trickTable = table.GetByName("Tricks");
    if (trickTable.IsTable()) {
        for (LuaPlus::LuaTableIterator it(trickTable); it; it.Next()) {
            // Both sides must be numbers. Any other pair is passed over without a message.
            if (it.GetKey().IsNumber() && it.GetValue().IsNumber())
                tricks[LuaPlus::NumberTo<std::uint32_t>(it.GetKey().GetNumber())] =
                    LuaPlus::NumberTo<std::uint32_t>(it.GetValue().GetNumber());
        }
    }
}

// Each string key names a slot. {Shoes = {typeId = 12}} adds one slot of type "Shoes" whose
// installed item has type id 12. A key that is not a string and a table without a type id are
// skipped silently; a value that is not a table is logged. Bonuses in the table are not read.
void AvatarCharacteristics::PopulateInventoryFromLua(LuaPlus::LuaObject table)
{
    if (!table.IsTable())
        return;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        if (!it.GetKey().IsString())
            continue;
        const std::string slotName = it.GetKey().ToString();
        const LuaPlus::LuaObject& value = it.GetValue();
        if (!value.IsTable()) {
            SYS_LOG_ERROR(GetLogger(), "AvatarCharacteristics", "Item unknown on slot %s is not found, it wont be used.",
                          slotName.c_str());
            continue;
        }
        std::uint32_t typeId = 0;
        if (!TakeNumber(value, "typeId", typeId))
            continue;
        Slot slot;
        slot.type = slotName;
        // ToLua and SetTechniqueBonuses pass over a slot without this flag, so the item would stay
        // unseen if it were not set.
        slot.flag = true;
        slot.equippedItem.installed = true;
        slot.equippedItem.typeId = typeId;
        inventory.push_back(std::move(slot));
    }
}

// Needs an existing table to fill; anything else is left alone. Regeneration and the high score
// are serialized but not shown here.
void AvatarCharacteristics::ToLua(LuaPlus::LuaObject table) const
{
    if (!table.IsTable())
        return;
    SetText(table, "Name", name);
    SetText(table, "Gender", gender);
    SetText(table, "Head", head);
    SetText(table, "Hair", hair);
    table.SetNumber("Height", height);
    table.SetNumber("Level", level);
    table.SetNumber("SportLevel", sportLevel);
    table.SetNumber("id", id);
    table.SetNumber("Build", build);
    // A record without a count shows the default nine slots.
    table.SetNumber("NumberOfTrickSlots", numberOfTrickSlots ? numberOfTrickSlots : 9);

    LuaPlus::LuaObject techniqueTable = table.CreateTable("Techniques");
    for (const auto& technique : techniques)
        techniqueTable.SetNumber(technique.first.c_str(), technique.second);

    LuaPlus::LuaObject health = table.CreateTable("Health");
    // The key is left out for a state that has no name.
    if (const char* const state = HealthStateName(healthState))
        health.SetString("healthState", state);
    health.SetNumber("healthMalus", healthMalus);
    health.SetNumber("currentHealth", currentHealth);
    health.SetNumber("maxHealth", maxHealth);

    LuaPlus::LuaObject buffTable = table.CreateTable("Buffs");
    int index = 1;
    for (const Buff& buff : buffs)
        BuffToLua(buffTable.CreateTable(index++), buff);

    // May be null. The inventory is still written then, each filled slot with an empty bonuses
    // table.
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    LuaPlus::LuaObject inventoryTable = table.CreateTable("Inventory");
    for (const Slot& slot : inventory) {
        if (!slot.flag) {
            // A slot without its flag has no entry, so a script can test the slot's name for nil.
            inventoryTable.SetNil(slot.type.c_str());
            continue;
        }
        LuaPlus::LuaObject slotTable = inventoryTable.CreateTable(slot.type.c_str());
        // The cast makes the number signed: a type id of 4294967295 appears as -1.
        slotTable.SetNumber("typeId", static_cast<std::int32_t>(slot.equippedItem.typeId));
        LuaPlus::LuaObject bonuses = slotTable.CreateTable("bonuses");
        if (!bimap)
            continue;
        for (const auto& bonus : slot.equippedItem.bonuses) {
            // An attribute the table cannot name is left out.
            const std::string attribute = bimap->GetAttributeName(static_cast<std::uint32_t>(bonus.first));
            if (!attribute.empty())
                bonuses.SetNumber(attribute.c_str(), bonus.second);
        }
    }

    // The keys become signed integers as well, so one above 2147483647 shows as a negative index.
    LuaPlus::LuaObject trickTable = table.CreateTable("Tricks");
    for (const auto& trick : tricks)
        trickTable.SetNumber(static_cast<int>(static_cast<std::int32_t>(trick.first)), trick.second);
}

// Changes the techniques already present and adds none, so an empty map stays empty.
void AvatarCharacteristics::SetAllTechniques(std::uint32_t value)
{
    for (auto& technique : techniques)
        technique.second = value;
}

// Makes the worn items together give each technique the same bonus. All bonuses on flagged slots
// are set to 0, then the first flagged slot alone receives the value, so it counts once and not
// once for each item. With the first of three slots unflagged and a value of 5, the second slot
// gets 5 for each technique and the third stays at 0. With no flagged slot nothing changes.
void AvatarCharacteristics::SetTechniqueBonuses(std::int32_t value)
{
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    // Checked before the first change, so a missing bimap cannot leave the old bonuses cleared and
    // no new ones set.
    if (!bimap) {
        SYS_LOG_WARN(GetLogger(), "AvatarCharacteristics",
                     "No avatar bimap found: the technique bonuses of avatar %u are left as they were", id);
        return;
    }
    for (Slot& slot : inventory) {
        if (!slot.flag)
            continue;
        // Clears every attribute, not just the techniques; the entries stay in the map with the
        // value 0.
        for (auto& bonus : slot.equippedItem.bonuses)
            bonus.second = 0;
    }
    for (Slot& slot : inventory) {
        if (!slot.flag)
            continue;
        for (const auto& technique : techniques)
            slot.equippedItem.bonuses[static_cast<std::int32_t>(bimap->GetAttributeId(technique.first))] = value;
        // Stops after the first flagged slot; going on would add the value again for each further
        // item.
        break;
    }
}

void AvatarCharacteristics::AddBuff(const Buff& buff)
{
    buffs.push_back(buff);
}

// Takes the characteristics gain off every buff and keeps those that still raise experience or
// gold, in their old order. A buff with gains of 10 for experience and 5 for characteristics stays
// with 10 and 0; one with only the 5 is dropped.
void AvatarCharacteristics::KeepGainBuffs()
{
    std::vector<Buff> kept;
    for (Buff& buff : buffs) {
        buff.CharacsPercentageGain = 0;
        if (buff.XpPercentageGain > 0 || buff.GoldPercentageGain > 0)
            kept.push_back(buff);
    }
    buffs = std::move(kept);
}

// Fills health up to the present maximum. The maximum itself and the regeneration are left as they
// are.
void AvatarCharacteristics::RestoreFullHealth()
{
    currentHealth = maxHealth;
    healthMalus = 0;
    healthState = HealthState::HEALTHY;
}

// The one field list behind both serialize methods. Self is const when writing and not when
// reading, and the archive type chooses the matching SerializeRecords overload. The order is the
// stored format, so a field added here has to be matched by whatever else reads or writes this
// data.
template <class Archive, class Self>
void AvatarCharacteristics::SerializeFields(Archive& ar, Self& self)
{
    ar & self.id & self.name & self.gender & self.head & self.hair & self.height & self.build & self.level
        & self.sportLevel & self.highScore & self.techniques & self.numberOfTrickSlots & self.tricks;
    SerializeRecords(ar, self.inventory);
    ar & self.currentHealth & self.maxHealth & self.regeneration;
    SerializeEnum(ar, self.healthState);
    ar & self.healthMalus;
    SerializeRecords(ar, self.buffs);
}

// The version is ignored in both directions: there is a single layout, and data written with
// another one would be misread.
void AvatarCharacteristics::serialize(OArchive& ar, unsigned int) const
{
    SerializeFields(ar, *this);
}

void AvatarCharacteristics::serialize(IArchive& ar, unsigned int)
{
    SerializeFields(ar, *this);
}

} // namespace Common
} // namespace NFW
