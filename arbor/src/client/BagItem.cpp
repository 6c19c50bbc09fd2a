/*
 * Builds the item records that the inventory widgets show, either as copies or from Lua tables,
 * and turns a quality grade into the name of a texture set. Reading starts from a default item and
 * overwrites only the fields found.
 */
#include "arbor/src/client/BagItem.h"

#include <map>

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaObject.h"

namespace Arbor {
namespace Client {

BagItem::BagItem(const BagItem& other) : Item(other), textureName(other.textureName), slotPart(other.slotPart)
{
    // The base copy has just brought over the other item's value, so the reset must come after it.
    bindingBehaviour = JavaNET::InventoryService::BindingBehaviour{};
}

BagItem& BagItem::operator=(const BagItem& other)
{
    // Without this test, assigning an item to itself would reset its own binding behaviour.
    if (this != &other) {
        Item::operator=(other);
        bindingBehaviour = JavaNET::InventoryService::BindingBehaviour{};
        textureName = other.textureName;
        slotPart = other.slotPart;
    }
    return *this;
}

namespace {

void ReadInt64Field(int64_t& value, const char* key, const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject field = table.GetByName(key);
    if (field.IsNil())
        return;
    if (field.IsNumber())
        value = LuaPlus::TruncateToInt64(field.GetNumber());
    else
        LUA::ReportError(std::string("BagItem: field \"") + key + "\" is no number");
}

} // namespace

// Anything but a table gives a default item, so callers get a usable record in either case.
BagItem BagItem::FromLua(const LuaPlus::LuaObject& table)
{
    BagItem item;
    if (!table.IsTable())
        return item;
    ReadInt64Field(item.id, "id", table);
    ReadInt64Field(item.typeId, "typeId", table);
    LUA::GetTableField(item.quantity, "quantity", table);
    LUA::GetTableField(item.quality, "quality", table);
    LUA::GetTableField(item.installed, "installed", table);
    LUA::GetTableField(item.isSellable, "isSellable", table);
    LUA::GetTableField(item.isBound, "isBound", table);
    LUA::GetTableField(item.textureName, "textureName", table);
    LUA::GetTableField(item.slotPart, "slotPart", table);
    return item;
}

const std::string& QualityName(int32_t grade)
{
    static std::map<int32_t, std::string> names = {{0, "NORMAL"}, {1, "BRONZE"},  {2, "SILVER"},
                                                   {3, "GOLD"},   {4, "DIAMOND"}, {5, "PLATINUM"}};
    // For an unknown grade such as 9, operator[] inserts an empty string, so the returned
    // reference has something lasting to refer to; this is why the map is not const. References
    // into a std::map stay valid when entries are added.
    return names[grade];
}

std::string QualityTextureSet(int32_t grade)
{
    // An unknown grade leaves just "_QUALITY".
    return QualityName(grade) + "_QUALITY";
}

} // namespace Client
} // namespace Arbor
