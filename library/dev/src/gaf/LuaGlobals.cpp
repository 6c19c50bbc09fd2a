/*
 * Puts the framework's functions and build flags on the global Lua state. RegisterLuaGlobals lets
 * LUA::Functions register first, then adds the translation calls, StartGame, GC_finalize_all and
 * the flags; without a global state it does nothing. The window's functions go into a table of
 * their own instead.
 */
#include "library/dev/src/gaf/LuaGlobals.h"

#include <libintl.h>

#include <cstdint>

#include "library/dev/src/gaf/DpyInitializer.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/lua/Functions.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

namespace GAF {

namespace {

const char* GetText(const char* text)
{
    return gettext(text);
}

const char* GetPluralText(const char* singular, const char* plural, int64_t n)
{
    // With a catalogue its own plural rule picks the form; without one, n == 1 gives singular and
    // other values give plural.
    return ngettext(singular, plural, static_cast<unsigned long>(n));
}

const char* SelectTextDomain(const char* name)
{
    // The domain is process-wide: later gettext and ngettext calls from C++ use it too.
    return textdomain(name);
}

void StartGame(const char* name)
{
    Starter::Instance().SetNextInitializer(name);
}

void FinalizeAll()
{
    // The global exists in every build, so a script calling it here gets a warning instead of a
    // Lua error.
    if (!IsFinalizeAllEnabled()) {
        SYS_LOG_WARN(logger, "LuaGlobals",
                     "GC_finalize_all ignored: release builds do not finalise objects still in use");
        return;
    }
    SYS::GarbageCollector::FinalizeAll();
}

} // namespace

bool IsFinalizeAllEnabled()
{
#if LUMEN_FINALIZE_ALL_ENABLED
    return true;
#else
    return false;
#endif
}

void RegisterLuaGlobals()
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    LUA::Functions::Register(state);
    LuaPlus::LuaObject globals = state->GetGlobals();
    globals.RegisterDirect("gettext", &GetText);
    globals.RegisterDirect("ngettext", &GetPluralText);
    globals.RegisterDirect("textdomain", &SelectTextDomain);
    globals.RegisterDirect("StartGame", &StartGame);
    globals.RegisterDirect("GC_finalize_all", &FinalizeAll);
    // The values scripts were written against, whatever this build is.
    globals.SetBoolean("__linux", false);
    globals.SetBoolean("__release", true);
    globals.SetBoolean("__optimized_debug", false);
    globals.SetBoolean("__debug", false);
    globals.SetBoolean("__headless", false);
}

void RegisterWindowLuaTable(const std::string& name, LuaPlus::LuaObject& parent)
{
    // An existing table is extended and keeps its other entries; anything else under that name
    // gives way to a new table.
    LuaPlus::LuaObject table = parent.GetByName(name.c_str());
    if (!table.IsTable())
        table = parent.CreateTable(name.c_str());
    DpyInitializer::RegisterWindowLua(table);
}

} // namespace GAF
