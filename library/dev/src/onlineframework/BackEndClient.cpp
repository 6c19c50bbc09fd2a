/*
 * Gets a client's script table from its parent, reusing an existing table and replacing any other
 * value.
 */
#include "library/dev/src/onlineframework/BackEndClient.h"

namespace OnlineFramework {

LuaPlus::LuaObject ClientTableField(LuaPlus::LuaObject& parent, const char* name)
{
    LuaPlus::LuaObject table = parent.GetByName(name);
    if (!table.IsTable())
        table = parent.CreateTable(name);
    return table;
}

} // namespace OnlineFramework
