#include <sstream>
#include <string>
#include "lsd/Element.h"
#include "lsd/LsdLog.h"
#include "luaplus/LuaObject.h"

namespace LSD
{

void Element::InitLuaObject(LuaPlus::LuaObject& parent)
{
    if (!luaObject.IsNil() && luaObject.GetState() != nullptr)
    {
        parent.SetObject(GetLuaKey(parent).c_str(), luaObject);
        return;
    }
    luaObject = CreateLuaObject(parent);
}

LuaPlus::LuaObject Element::CreateLuaObject(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = parent.CreateTable(GetLuaKey(parent).c_str());
    table.SetLightUserData("__object", this);
    table.SetString("name", name.c_str());
    return table;
}

std::string Element::GetLuaKey(const LuaPlus::LuaObject& parent) const
{
    if (parent.GetByName(name.c_str()).IsNil())
        return name;
    std::ostringstream key;
    key << name << GetAttribute(SYS::Symbol::FromCString("UniqueId"));
    return key.str();
}

} // namespace LSD
