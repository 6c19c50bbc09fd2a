// Inventory replies come from the back end: the first byte picks a list of
// items, goods or slots, the rest is the reply body. Whatever decodes, with
// any kind, bonus map, date or binding behaviour, becomes Lua tables.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/InventoryClientV2.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

LuaPlus::LuaState* state = nullptr;

template <class Record, class Convert>
void Convert(const NET::Data& body, Convert convert)
{
    std::vector<Record> records;
    NET::Serializer::FromData(body, records);
    LuaPlus::LuaObject list;
    list.AssignNewTable(state);
    int index = 0;
    for (const Record& record : records)
        list.SetObject(++index, convert(state, record));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    state = LuaPlus::LuaState::Create(true);
    MESSAGE::AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
        MESSAGE::AvatarBiMap::NameToId{}, MESSAGE::AvatarBiMap::NameToId{{"Tennis", 1}, {"Sail", 7}},
        MESSAGE::AvatarBiMap::NameToId{}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const NET::Data body(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
    try {
        switch (data[0] % 3) {
        case 0:
            Convert<JavaNET::InventoryService::Item>(body, &OnlineFramework::InventoryItemTable);
            break;
        case 1:
            Convert<JavaNET::InventoryService::Good>(body, &OnlineFramework::InventoryGoodTable);
            break;
        default:
            Convert<JavaNET::InventoryService::Slot>(body, &OnlineFramework::InventorySlotTable);
            break;
        }
    } catch (const std::exception&) {
        // Refused by the reader: the handler reports such a reply as an error.
    }
    return 0;
}
