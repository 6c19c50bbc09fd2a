/*
 * Computes an element's keyword set on demand and caches it until a keyword group is added. During
 * the computation the element's Lua table is published as the global "elt", for script conditions
 * to read.
 */
#include "library/dev/src/lsd/ElementKeywordSetHolder.h"

#include <algorithm>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "platform/luaplus/LuaState.h"

namespace LSD {

namespace {

// Leaves "elt" nil on every way out, a raising condition included.
class EltGlobal
{
public:
    EltGlobal(LuaPlus::LuaState* state, const LuaPlus::LuaObject& element) : state(state)
    {
        if (!state)
            return;
        LuaPlus::LuaObject globals = state->GetGlobals();
        // An element without a usable table clears the global, so conditions cannot see a value
        // left from elsewhere.
        if (element.IsNil() || element.GetState() == nullptr)
            globals.SetNil("elt");
        else
            globals.SetObject("elt", element);
    }
    ~EltGlobal()
    {
        if (state) {
            LuaPlus::LuaObject globals = state->GetGlobals();
            globals.SetNil("elt");
        }
    }
    EltGlobal(const EltGlobal&) = delete;
    EltGlobal& operator=(const EltGlobal&) = delete;

private:
    LuaPlus::LuaState* state;
};

} // namespace

ElementKeywordSetHolder::~ElementKeywordSetHolder()
{
    keywordSet.clear();
}

void ElementKeywordSetHolder::Evaluate(Element& element)
{
    if (evaluated || !computations)
        return;
    const LuaPlus::LuaObject& luaObject = element.GetLuaObject();
    const bool hasLuaObject = !luaObject.IsNil() && luaObject.GetState() != nullptr;
    // Must stay a named local: its destructor clears "elt" after ComputeKeywords has finished.
    const EltGlobal elt(computations->GetLuaState(), luaObject);
    keywordSet.clear();
    computations->ComputeKeywords(keywordSet, element, hasLuaObject, groups);
    // Set last, so a computation that throws is tried again on the next call.
    evaluated = true;
}

void ElementKeywordSetHolder::AddKeywordGroup(const std::string& group)
{
    if (std::find(groups.begin(), groups.end(), group) == groups.end())
        groups.push_back(group);
    // Cleared even when the group was already held, which forces a recomputation.
    evaluated = false;
}

} // namespace LSD
