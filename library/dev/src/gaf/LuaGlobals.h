#pragma once

#include <string>

namespace LuaPlus { class LuaObject; }

namespace GAF {

// The global functions and flags of the framework on the global Lua state,
// after the Lua layer's own.
void RegisterLuaGlobals();

// Creates the table `name` inside `parent` for the game window's functions.
void RegisterWindowLuaTable(const std::string& name, LuaPlus::LuaObject& parent);

// Whether GC_finalize_all runs: it finalises objects still in use, so only
// debug and test builds do it.
bool IsFinalizeAllEnabled();

} // namespace GAF
