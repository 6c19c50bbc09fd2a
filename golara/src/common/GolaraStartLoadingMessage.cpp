/*
 * Carries the soccer options of the start-loading message: written to an archive, read back in the
 * same order, and copied to a Lua table for the scripts.
 */
#include "golara/src/common/GolaraStartLoadingMessage.h"

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Serializer.h"

namespace Golara {

StartLoadingMessage::StartLoadingMessage() = default;
StartLoadingMessage::~StartLoadingMessage() = default;

void StartLoadingMessage::WriteOptions(NET::Serializer::OArchive& ar) const
{
    // ReadOptions must list the same fields in the same order, or values land in the wrong
    // members.
    ar & useGoalKeeper & isTeamManagerMode & periodDuration & teamEquipment & aiLevel & dictionaryVersion;
}

void StartLoadingMessage::ReadOptions(NET::Serializer::IArchive& ar)
{
    ar & useGoalKeeper & isTeamManagerMode & periodDuration & teamEquipment & aiLevel & dictionaryVersion;
}

void StartLoadingMessage::OptionsToLua(LuaPlus::LuaObject& options) const
{
    options.SetNumber("teamEquipment", teamEquipment);
    options.SetNumber("aiLevel", aiLevel);
    // A number, not a boolean: Lua counts 0 as true, so scripts must compare it.
    options.SetNumber("useGoalKeeper", useGoalKeeper);
    options.SetNumber("isTeamManagerMode", isTeamManagerMode);
    options.SetNumber("periodDuration", periodDuration);
    options.SetNumber("dictionaryVersion", dictionaryVersion);
}

} // namespace Golara
