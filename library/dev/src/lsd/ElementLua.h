#pragma once

#include <string>
#include <vector>

#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"

namespace LSD {

class Element;

// Elements alive now. Scripts may keep a table (or a copy of its "__object")
// after the element went: every native entry checks the pointer here first.
void RegisterLiveElement(const Element* element);
void UnregisterLiveElement(const Element* element);
bool IsLiveElement(const void* object);

// The element whose table stands at `index`; null for anything else and for
// a table of a deleted element (logged).
Element* LuaGetElement(lua_State* L, int index);
// Nil or an element table.
bool LuaMatchElement(lua_State* L, int index);
// The element's table in that state, nil for a null element.
void LuaPushElement(lua_State* L, Element* element);
// function(object, text) under the traceback handler; throws
// LuaPlus::LuaException with the error text.
void LuaCallObjectFunction(const LuaPlus::LuaObject& function, const LuaPlus::LuaObject& object,
                           const std::string& text);

// Registers methods into a table, or only lists their names in order.
class ElementMethodRegistrar
{
public:
    ElementMethodRegistrar(LuaPlus::LuaObject* table, std::vector<std::string>* names) : table(table), names(names) {}

    // Typed: arguments checked by the dispatcher.
    template <class R, class... A>
    ElementMethodRegistrar& Direct(const char* name, R (*function)(Element&, A...))
    {
        if (table)
            table->RegisterObjectDirect(name, static_cast<Element*>(nullptr), function);
        return Record(name);
    }
    // Reads its own arguments from the stack.
    ElementMethodRegistrar& Raw(const char* name, int (*function)(Element&, lua_State*))
    {
        if (table)
            table->RegisterObjectFunctor(name, static_cast<Element*>(nullptr), function);
        return Record(name);
    }

private:
    ElementMethodRegistrar& Record(const char* name)
    {
        if (names)
            names->push_back(name);
        return *this;
    }

    LuaPlus::LuaObject* table;
    std::vector<std::string>* names;
};

// The names Element::RegisterLuaMethods and PhysicElement::RegisterLuaMethods
// register, in their order (the physic element's own only).
std::vector<std::string> GetElementLuaMethodNames();
std::vector<std::string> GetPhysicElementLuaMethodNames();

// Puts the live-element check in front of every function of a method table.
void GuardElementMethods(LuaPlus::LuaObject& table);

} // namespace LSD

namespace LPCD {

template <>
struct Type<LSD::Element*>
{
    static bool Match(lua_State* L, int index) { return LSD::LuaMatchElement(L, index); }
    static LSD::Element* Get(lua_State* L, int index) { return LSD::LuaGetElement(L, index); }
    static void Push(lua_State* L, LSD::Element* value) { LSD::LuaPushElement(L, value); }
};

} // namespace LPCD
