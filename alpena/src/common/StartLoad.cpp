/*
 * Moves the race time-out along with the base record: out to an archive, back in, into the
 * scripts' table and across from a ghost.
 */
#include "alpena/src/common/StartLoad.h"

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace Alpena {

StartLoad::StartLoad() = default;
StartLoad::~StartLoad() = default;

void StartLoad::ToLua(LuaPlus::LuaObject table) const
{
    // Any argument that is not a table is left alone, base keys included.
    if (!table.IsTable())
        return;
    StartLoadBase::ToLua(table);
    LuaPlus::LuaObject race = table.CreateTable("Race");
    race.SetNumber("TimeoutInSecs", raceTimeOutInSecs);
}

void StartLoad::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int) const
{
    ar & raceTimeOutInSecs;
    SYS_LOG_INFO(NFW::GetLogger(), "StartLoad", "serialize raceTimeOutInSecs : %d", raceTimeOutInSecs);
}

void StartLoad::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int)
{
    ar & raceTimeOutInSecs;
    SYS_LOG_INFO(NFW::GetLogger(), "StartLoad", "deserialize raceTimeOutInSecs : %d", raceTimeOutInSecs);
}

void StartLoad::MergeSpecificData(const ReplayableStartLoadBase& ghost, bool)
{
    // A ghost of another record type fails the cast, and the present time-out stays.
    if (const auto* const other = dynamic_cast<const StartLoad*>(&ghost))
        raceTimeOutInSecs = other->raceTimeOutInSecs;
}

} // namespace Alpena
