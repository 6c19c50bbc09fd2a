#include "onlineframework/BackEndClient.h"

namespace OnlineFramework {

LuaPlus::LuaObject RegisterClientTable(LuaPlus::LuaObject& parent, const char* name, void* client)
{
    LuaPlus::LuaObject table = parent.GetByName(name);
    if (!table.IsTable())
        table = parent.CreateTable(name);
    LuaPlus::BindObject(table, client);
    return table;
}

} // namespace OnlineFramework
