/*
 * Runs a design script in a short-lived Lua state, passes its result to a callback and offers
 * forgiving readers for the values inside. The callback must copy what it needs, because the state
 * closes before RunDesignScript returns. Lua errors from the chunk or the callback end up in one
 * handler and become a status, while the Get functions turn missing or unsuitable values into
 * defaults instead of raising.
 */
#include "racqel/src/common/DesignScript.h"

#include <lua.hpp>

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptLoader.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace Racqel {
namespace Common {

namespace {

// Closes the state on every way out, early returns and exceptions included. Copying is forbidden
// because two owners would destroy the same state twice.
class OwnedDesignState
{
public:
    OwnedDesignState() : state(LuaPlus::LuaState::Create(true)) {}
    ~OwnedDesignState() { LuaPlus::LuaState::Destroy(state); }
    OwnedDesignState(const OwnedDesignState&) = delete;
    OwnedDesignState& operator=(const OwnedDesignState&) = delete;

    LuaPlus::LuaState* const state;
};

} // namespace

DesignScriptStatus RunDesignScript(const std::string& path,
                                   const std::function<void(const LuaPlus::LuaObject& table)>& read)
{
    if (path.empty() || !SYS::MultiFileSystem::Instance().Exists(path))
        return DesignScriptStatus::NotFound;
    const OwnedDesignState owned;
    lua_State* const L = owned.state->GetCState();
    // The traceback handler goes on the stack before the chunk, so its index stays valid when
    // lua_pcall takes the chunk off.
    lua_rawgeti(L, LUA_REGISTRYINDEX, owned.state->GetTracebackRef());
    const int handler = lua_gettop(L);
    if (LUA::LoadFile(L, path.c_str()) != 0)
        return DesignScriptStatus::NotLoaded;
    try {
        if (!lua_isfunction(L, -1))
            throw LuaPlus::LuaException("m_functionObj.IsFunction()", owned.state);
        // Exactly one result is asked for, so a chunk that returns nothing yields nil. The reader
        // still runs then, and the status is Read.
        if (lua_pcall(L, 0, 1, handler) != 0)
            throw LuaPlus::LuaException(owned.state, L, -1);
        // Every Lua value is gone before the state closes.
        const LuaPlus::LuaObject table(owned.state, -1);
        read(table);
    } catch (const LuaPlus::LuaException& e) {
        // The state is declared outside the try block, so it is still open while the exception is
        // reported.
        LUA::ReportException(e);
        return DesignScriptStatus::Failed;
    }
    return DesignScriptStatus::Read;
}

LuaPlus::LuaObject GetField(const LuaPlus::LuaObject& table, const char* key)
{
    if (!table.IsTable())
        return LuaPlus::LuaObject();
    return table.GetByName(key);
}

double GetDoubleField(const LuaPlus::LuaObject& table, const char* key)
{
    const LuaPlus::LuaObject value = GetField(table, key);
    return value.IsConvertibleToNumber() ? value.ToNumber() : 0.0;
}

float GetFloatField(const LuaPlus::LuaObject& table, const char* key)
{
    return static_cast<float>(GetDoubleField(table, key));
}

int32_t GetInt32Field(const LuaPlus::LuaObject& table, const char* key)
{
    return LuaPlus::NumberTo<int32_t>(GetDoubleField(table, key));
}

bool GetBoolField(const LuaPlus::LuaObject& table, const char* key)
{
    const LuaPlus::LuaObject value = GetField(table, key);
    if (value.IsNil())
        return false;
    // Any other value that is not nil counts as true, as in Lua: the number 0 gives true.
    return !value.IsBoolean() || value.GetBoolean();
}

SPM::V3d ToVector(const LuaPlus::LuaObject& value)
{
    if (!value.IsTable())
        return SPM::V3d::Zero();
    SPM::V3d v;
    for (int i = 0; i < 3; ++i) {
        // Lua counts from 1, the vector from 0. Each component falls back by itself, so {5, false,
        // 7} gives (5, 0, 7).
        const LuaPlus::LuaObject component = value.GetByIndex(i + 1);
        v[i] = component.IsConvertibleToNumber() ? static_cast<float>(component.ToNumber()) : 0.0f;
    }
    return v;
}

SPM::V3d GetVectorField(const LuaPlus::LuaObject& table, const char* key)
{
    return ToVector(GetField(table, key));
}

} // namespace Common
} // namespace Racqel
