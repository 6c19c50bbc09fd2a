/*
 * Supplies a small sport for the tests: a start-load record with two fields of its own, a
 * converter with two statistics, and a filled sample record. Both Lua directions and both archive
 * directions hand the sport's fields on in the same pairs, so a record that goes out can be read
 * back. The base class does its part first in the Lua methods, and the sport adds its keys to the
 * same table. Tests compare against the sample's numbers, so a changed value here shows up in
 * their expectations.
 */
#include "library/dev/src/nfw/testing/TestSport.h"

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/LuaFields.h"

namespace NFWTEST {

void TestStartLoad::CreateFromLua(LuaPlus::LuaObject& table)
{
    StartLoadBase::CreateFromLua(table);
    // The base has been handed the value by now, table or not. When this check fails, sportValue
    // and sportName keep what they held.
    if (!table.IsTable())
        return;
    NFW::Common::TakeNumber(table, "sportValue", sportValue);
    NFW::Common::TakeString(table, "sportName", sportName);
}

void TestStartLoad::ToLua(LuaPlus::LuaObject table) const
{
    StartLoadBase::ToLua(table);
    table.SetNumber("sportValue", sportValue);
    // The length is passed along with the pointer, so the text's size does not depend on where a
    // zero byte stands.
    table.SetString("sportName", sportName.c_str(), static_cast<int>(sportName.size()));
}

void TestStartLoad::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int) const
{
    // The number goes before the text; the reading overload below must take them in this same
    // order.
    ar & sportValue & sportName;
}

void TestStartLoad::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int)
{
    ar & sportValue & sportName;
}

void GoalsAssistsConverter::RegisterStatistics()
{
    // Counted so that tests can prove a converter registers once, however many conversions it
    // makes.
    ++registrations;
    // The order of these calls fixes the places in a statistics vector: Goals is at 0 and Assists
    // at 1, so {2, 5} means two goals and five assists.
    AddStatistic("Goals");
    AddStatistic("Assists");
}

TestStartLoad TwoAvatarStartLoad()
{
    TestStartLoad startLoad;
    NFW::Common::AvatarCharacteristics first;
    first.id = 7;
    first.name = "Ada";
    first.gender = "F";
    first.height = 170;
    first.build = 0.5f;
    first.level = 12;
    // The map key is taken from the record's own id, which keeps the two equal.
    startLoad.avatars[first.id] = first;

    NFW::Common::AvatarCharacteristics second;
    second.id = 42;
    second.name = "Bo";
    second.head = "Head-AB-1";
    second.hair = "Hair-CD-2";
    second.sportLevel = 3;
    second.highScore = 1000;
    second.techniques = {{"Speed", 4}, {"Stamina", 9}};
    second.numberOfTrickSlots = 4;
    second.tricks = {{1, 2}, {3, 4}};
    JavaNET::InventoryService::Slot slot;
    slot.id = 5;
    slot.typeId = 6;
    slot.type = "Hat";
    slot.flag = true;
    // 0x100000001 needs more than 32 bits; cut to its low half it would read as 1.
    slot.equippedItem.id = 0x100000001LL;
    slot.equippedItem.quantity = 1;
    slot.equippedItem.installed = true;
    // The keys are technique ids, and one value is negative so that the sign has to survive as
    // well.
    slot.equippedItem.bonuses = {{1, 10}, {2, -3}};
    slot.equippedItem.typeId = 77;
    slot.equippedItem.bindingBehaviour = JavaNET::InventoryService::BindingBehaviour::NEVER;
    second.inventory.push_back(slot);
    second.currentHealth = 80;
    second.maxHealth = 100;
    second.regeneration = 1.5;
    second.healthState = NFW::Common::HealthState::TIRED_1;
    second.healthMalus = 0.25;
    JavaNET::BuffService::Buff buff;
    buff.Id = 9;
    buff.TypeCode = "XP_BOOST";
    buff.AvatarId = 42;
    buff.BuffOrigin = static_cast<JavaNET::BuffService::BuffOriginKind>(3);
    buff.XpPercentageGain = 20;
    buff.DurationLeft = 600;
    buff.extra = 1234567890123LL;
    second.buffs.push_back(buff);
    startLoad.avatars[second.id] = second;

    startLoad.gameScoreOwner = "Cy";
    startLoad.gameScore = 5000;
    NFW::Common::ClubTeam team;
    team.clubId = 7;
    team.members = {{42, 3, true}, {7, 1, false}};
    startLoad.teamComposition.push_back(team);
    NFW::Common::FixedTournamentTeam fixed;
    fixed.teamName = "Reds";
    fixed.overrideItemTypeIds = {-1, 5};
    startLoad.fixedTournamentTeam.push_back(fixed);
    NFW::Common::HealthStateStep step;
    step.state = NFW::Common::HealthState::TIRED_2;
    step.upperStep = 0.5;
    step.extra = 2;
    startLoad.healthStatesUpperStep.push_back(step);
    startLoad.buffsMaxPercentageGain = {10, 20, 30};
    startLoad.sportValue = 99;
    startLoad.sportName = "test";
    return startLoad;
}

} // namespace NFWTEST
