#pragma once

namespace GAF {

// The global functions and tables of the framework on the global Lua state,
// after the Lua layer's own.
void RegisterLuaGlobals();

} // namespace GAF
