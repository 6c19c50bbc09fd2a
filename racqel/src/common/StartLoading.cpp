/*
 * Adds the tennis part to the base start-load record, for Lua and for the archive. Both
 * SerializeDerived overloads take the rules first, then the dictionary version and the AI list,
 * and must stay in step.
 */
#include "racqel/src/common/StartLoading.h"

#include "platform/luaplus/LuaObject.h"

namespace Racqel {

StartLoading::StartLoading() = default;
StartLoading::~StartLoading() = default;

void StartLoading::ToLua(LuaPlus::LuaObject table) const
{
    NFW::Common::StartLoadBase::ToLua(table);
    table.SetNumber("dictionaryVersion", dictionaryVersion);
    // Without entries no "aiList" is created, so scripts must expect nil.
    if (aiList.empty())
        return;
    LuaPlus::LuaObject list = table.CreateTable("aiList");
    for (const auto& entry : aiList) {
        LuaPlus::LuaObject key;
        key.AssignNumber(table.GetState(), entry.first);
        LuaPlus::LuaObject value;
        value.AssignNumber(table.GetState(), entry.second);
        list.SetObject(key, value);
    }
}

void StartLoading::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const
{
    // The rules share one non-const serialize for both directions, hence the cast.
    const_cast<GameRules&>(rules).serialize(ar, version);
    ar & dictionaryVersion & aiList;
}

void StartLoading::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version)
{
    rules.serialize(ar, version);
    ar & dictionaryVersion & aiList;
}

} // namespace Racqel
