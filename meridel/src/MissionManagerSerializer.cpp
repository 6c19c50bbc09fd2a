/*
 * Copies three lists of mission numbers between Lua tables and memory, tagged with the owner they
 * were read for. ReadFromLua replaces whatever was held, and WriteToLua gives the lists out only
 * for that same owner. Both directions share the three field names, so a written table reads back
 * into the same lists.
 */
#include "meridel/src/MissionManagerSerializer.h"

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace Meridel {

namespace {

const char* const kMissionsInProgress = "missionsInProgress";
const char* const kObjectivesValidated = "objectivesValidated";
const char* const kMissionsValidated = "missionsValidated";

void ReadMissionList(const LuaPlus::LuaObject& table, const char* name, std::vector<int32_t>& out)
{
    const LuaPlus::LuaObject field = table[name];
    if (!field.IsTable())
        return;
    // A saved list is kept whole: an id out of range saturates, NaN reads 0.
    for (LuaPlus::LuaTableIterator it(field); it; it.Next()) {
        if (it.GetValue().IsNumber())
            out.push_back(LuaPlus::NumberTo<int32_t>(it.GetValue().GetNumber()));
    }
}

void WriteMissionList(LuaPlus::LuaObject& table, const char* name, const std::vector<int32_t>& values)
{
    LuaPlus::LuaObject list = table.CreateTable(name, static_cast<int>(values.size()));
    // Lua lists count from 1: the values 3 and 7 go to keys 1 and 2.
    int index = 1;
    for (const int32_t value : values)
        list.SetNumber(index++, value);
}

} // namespace

MissionManagerSerializer::~MissionManagerSerializer()
{
    Reset();
}

void MissionManagerSerializer::Reset()
{
    loaded = false;
    owner = 0;
    missionsInProgress.clear();
    objectivesValidated.clear();
    missionsValidated.clear();
}

void MissionManagerSerializer::ReadFromLua(const LuaPlus::LuaObject& table, uint32_t newOwner)
{
    // The reads below append, so old lists have to be emptied first or two sets would mix.
    if (loaded)
        Reset();
    // Set before the table check: a value that is not a table still counts as loaded for this
    // owner, with empty lists.
    loaded = true;
    owner = newOwner;
    if (!table.IsTable())
        return;
    ReadMissionList(table, kMissionsInProgress, missionsInProgress);
    ReadMissionList(table, kObjectivesValidated, objectivesValidated);
    ReadMissionList(table, kMissionsValidated, missionsValidated);
}

LuaPlus::LuaObject MissionManagerSerializer::WriteToLua(LuaPlus::LuaState* state, uint32_t reader) const
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    // A reader without data gets a table lacking the three fields, while an owner with empty lists
    // gets the fields holding empty tables.
    if (!HasData(reader))
        return table;
    WriteMissionList(table, kMissionsInProgress, missionsInProgress);
    WriteMissionList(table, kObjectivesValidated, objectivesValidated);
    WriteMissionList(table, kMissionsValidated, missionsValidated);
    return table;
}

} // namespace Meridel
