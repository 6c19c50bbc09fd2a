/*
 * Numeric attribute storage with two outside writers, XML data files and Lua scripts, which both
 * end in SetAttribute. That method makes the holder's own map on the first write, stores a
 * non-zero value or erases the key for 0, and notifies when a stored value really changed. Reads
 * go through FindAttribute, which looks to the parents only while no own map exists. Writes that
 * change a map also raise one counter shared by all holders, so cached results can be checked
 * against it.
 */
#include "library/dev/src/lsd/AttributeHolder.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>
#include <lua.hpp>

#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/xml/Document.h"

namespace LSD {

std::atomic<std::uint64_t> AttributeHolder::changes{0};

AttributeHolder::AttributeHolder(const AttributeHolder& other)
    : ownMap(other.ownMap ? std::make_unique<AttributeMap>(*other.ownMap) : nullptr), parent(other.parent)
{
}

// Copy and swap: the old map is freed with the local copy, and assigning a holder to itself works.
// The change is counted, but OnAttributeChanged is not called.
AttributeHolder& AttributeHolder::operator=(const AttributeHolder& other)
{
    AttributeHolder copy(other);
    std::swap(ownMap, copy.ownMap);
    std::swap(parent, copy.parent);
    NoteChange();
    return *this;
}

AttributeHolder::~AttributeHolder() = default;

SYS::Symbol AttributeHolder::GetSymbolAttribute(SYS::Symbol key) const
{
    const double value = GetAttribute(key);
    // Outside the 64-bit range the conversion is undefined: no symbol.
    if (!(std::fabs(value) < 9223372036854775808.0))
        return SYS::Symbol();
    // The step through int64_t gives negative values a defined result: -1.0 becomes 4294967295,
    // while 7.9 is cut to 7. NaN fails the range test above and gives no symbol.
    return SYS::Symbol(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

void AttributeHolder::CreateAttributeMap()
{
    // A holder's own attributes are never replaced: only a missing map is made.
    if (ownMap)
        return;
    // The copy is a snapshot: once it exists, later changes of the parent's values no longer show
    // through this holder.
    if (parent && parent->ownMap)
        ownMap = std::make_unique<AttributeMap>(*parent->ownMap);
    else
        ownMap = std::make_unique<AttributeMap>();
}

void AttributeHolder::SetAttributeSilently(SYS::Symbol key, double value)
{
    if (!ownMap)
        CreateAttributeMap();
    (*ownMap)[key] = value;
    NoteChange();
}

void AttributeHolder::SetAttribute(SYS::Symbol key, double value)
{
    // Needed for 0 as well: the key has to be missing from an own map, or reads would still find
    // the parent's value.
    if (!ownMap)
        CreateAttributeMap();
    if (value != 0.0) {
        double& stored = (*ownMap)[key];
        // operator[] inserts a new key as 0, so a first non-zero write counts as a change. Writing
        // 3 over 3 does nothing more; 5 over 3 counts and notifies.
        const double old = stored;
        stored = value;
        if (old != value) {
            NoteChange();
            OnAttributeChanged();
        }
        return;
    }
    const auto found = ownMap->find(key);
    if (found == ownMap->end())
        return;
    // A 0 left by SetAttributeSilently already read like an absent key, so its removal is counted
    // but not notified.
    if (found->second != 0.0)
        OnAttributeChanged();
    ownMap->erase(key);
    NoteChange();
}

void AttributeHolder::IncreaseAnimCounterDone(double amount)
{
    SetAttribute(Key::AnimCounterDone, GetAttribute(Key::AnimCounterDone) + amount);
}

bool AttributeHolder::EraseOwnAttribute(SYS::Symbol key)
{
    if (!ownMap || ownMap->erase(key) == 0)
        return false;
    NoteChange();
    return true;
}

// "-1.5" gives -1.5. "1.2.3" passes the pattern but not the conversion, so it is logged and gives
// 0. "1e5" fails the pattern and is taken as a symbol name.
double AttributeStrToR64(const std::string& text)
{
    static const boost::regex number("-?[0-9.]+");
    if (boost::regex_match(text, number)) {
        double value = 0.0;
        if (boost::conversion::try_lexical_convert(text, value))
            return value;
        SYS_LOG_WARN(Logger(), "AttributeHolder", "'%s' is not a valid number nor a valid symbol name", text.c_str());
        return 0.0;
    }
    return double(SYS::SymbolManager::Get().GetIndex(text));
}

void ReadAttributesToAttributeHolder(const XML::Element& element, AttributeHolder& holder)
{
    for (const XML::Element* block = element.FindChild("attributes"); block;
         block = block->FindNextSibling("attributes"))
        for (const XML::Element* attr = block->FindChild("attr"); attr; attr = attr->FindNextSibling("attr")) {
            std::string name;
            std::string value;
            // A skipped entry leaves the holder's earlier or inherited value alone, whereas a
            // value of "0" erases it. When a name occurs twice, the later entry wins.
            if (!attr->GetAttribute("name", name) || !attr->GetAttribute("value", value) || value.empty())
                continue;
            holder.SetAttribute(SYS::Symbol::FromString(name), AttributeStrToR64(value));
        }
}

namespace {

// The holder the attributes table (the metamethod's first argument) is
// bound to: the binding goes with the holder, where a pointer kept in the
// metamethod would outlive it.
AttributeHolder& HolderOf(lua_State* L)
{
    return *LuaPlus::CheckObject<AttributeHolder>(L, 1);
}

int LuaGetAttribute(lua_State* L)
{
    const char* const key = luaL_checkstring(L, 2);
    lua_pushnumber(L, HolderOf(L).GetAttribute(SYS::Symbol::FromCString(key)));
    return 1;
}

// Lua's own text of a value that is not a number.
const char* ValueText(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNIL:
        return "nil";
    case LUA_TSTRING:
        return lua_tostring(L, index);
    default:
        break;
    }
    // The result stays on the stack so that the returned text remains valid; the caller restores
    // the stack after using it. The index must be absolute, as the pushes here would shift a
    // relative one.
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, index);
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isstring(L, -1))
        return lua_typename(L, lua_type(L, index));
    return lua_tostring(L, -1);
}

} // namespace

int AttributeHolder::LuaSetAttribute(lua_State* L)
{
    const char* const key = luaL_checkstring(L, 2);
    AttributeHolder& holder = HolderOf(L);
    if (lua_type(L, 3) == LUA_TNUMBER) {
        holder.SetAttribute(SYS::Symbol::FromCString(key), lua_tonumber(L, 3));
        return 0;
    }
    const int top = lua_gettop(L);
    SYS_LOG_ERROR(Logger(), "AttributeHolder",
                  "Trying to set attribute %s with a value (%s) that is not a number (%s), ignoring it", key,
                  ValueText(L, 3), lua_typename(L, lua_type(L, 3)));
    lua_settop(L, top);
    LUA::LogCallStack(L, Logger(), log4cxx::Level::getError());
    return 0;
}

// The __newindex handler stores nothing in the table itself, so written keys stay absent there and
// later accesses keep reaching the handlers. The pushes and pops balance, leaving the Lua stack as
// it was.
void CreateLuaAttributesTable(LuaPlus::LuaObject& parent, AttributeHolder& holder)
{
    LuaPlus::LuaObject table = parent.CreateTable("attributes");
    LuaPlus::BindObject(table, &holder);
    lua_State* const L = table.GetCState();
    table.Push(L);
    lua_newtable(L);
    lua_pushcfunction(L, &LuaGetAttribute);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &AttributeHolder::LuaSetAttribute);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

} // namespace LSD
