#include "common/StartLoading.h"

#include "luaplus/LuaObject.h"

namespace Racqel {

StartLoading::StartLoading() = default;
StartLoading::~StartLoading() = default;

void StartLoading::ToLua(LuaPlus::LuaObject table) const
{
    NFW::Common::StartLoadBase::ToLua(table);
    table.SetNumber("dictionaryVersion", dictionaryVersion);
    LuaPlus::LuaObject rulesTable = table.CreateTable("GameRules");
    rules.RegisterLuaMethods(rulesTable);
}

void StartLoading::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const
{
    const_cast<GameRules&>(rules).serialize(ar, version);
    ar & dictionaryVersion & aiList;
}

void StartLoading::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version)
{
    rules.serialize(ar, version);
    ar & dictionaryVersion & aiList;
}

} // namespace Racqel
