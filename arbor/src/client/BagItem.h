#pragma once

#include <cstdint>
#include <string>

#include "javanet/InventoryService.h"

namespace LuaPlus {
class LuaObject;
}

namespace Arbor {
namespace Client {

// The item as an inventory widget shows it: the back-end record with its
// picture and the equipment part it fits. Records built here never carry a
// binding behaviour: copies and Lua tables leave it at 0 (binds when
// equipped).
class BagItem : public JavaNET::InventoryService::Item
{
public:
    BagItem() = default;
    BagItem(const BagItem& other);
    BagItem& operator=(const BagItem& other);

    // Key by key; nil keeps the default, a value of another type is
    // reported and keeps it too.
    static BagItem FromLua(const LuaPlus::LuaObject& table);

    std::string textureName;
    std::string slotPart;
};

// 0 "NORMAL" .. 5 "PLATINUM"; another grade gets the empty name.
const std::string& QualityName(int32_t grade);
// The name and "_QUALITY": grade 3 gives "GOLD_QUALITY".
std::string QualityTextureSet(int32_t grade);

} // namespace Client
} // namespace Arbor
