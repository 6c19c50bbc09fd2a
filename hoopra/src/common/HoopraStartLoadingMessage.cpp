/*
 * Moves the four basketball match options between the record, the archive and a Lua table whose
 * keys are the field names.
 */
#include "hoopra/src/common/HoopraStartLoadingMessage.h"

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Serializer.h"

namespace Hoopra {

StartLoadingMessage::StartLoadingMessage() = default;
StartLoadingMessage::~StartLoadingMessage() = default;

void StartLoadingMessage::WriteOptions(NET::Serializer::OArchive& ar) const
{
    ar & quarterDuration & teamEquipment & aiLevel & dictionaryVersion;
}

// Must keep the field order of WriteOptions: values are read back by position, so a swap would put
// them in the wrong fields.
void StartLoadingMessage::ReadOptions(NET::Serializer::IArchive& ar)
{
    ar & quarterDuration & teamEquipment & aiLevel & dictionaryVersion;
}

void StartLoadingMessage::OptionsToLua(LuaPlus::LuaObject& options) const
{
    options.SetNumber("teamEquipment", teamEquipment);
    options.SetNumber("aiLevel", aiLevel);
    options.SetNumber("quarterDuration", quarterDuration);
    options.SetNumber("dictionaryVersion", dictionaryVersion);
}

} // namespace Hoopra
