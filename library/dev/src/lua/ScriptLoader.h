#pragma once

#include <cstddef>

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace LUA {

// Scripts are read through the multi file system, so they are found in every
// mounted data directory and in the virtual file system, not only on disk.
// Replaces the globals "loadfile" and "dofile" and the Lua-file searcher of
// "require" (package.loaders[2], which follows package.path).
void InstallFileSystemLoaders(LuaPlus::LuaState* state);

// luaL_loadfile through the file systems: 0 with the compiled chunk pushed,
// else a Lua error code with the message pushed. The chunk name is "@" and
// the path; a first line beginning with '#' is skipped. Precompiled chunks
// are refused ("binary chunk refused").
int LoadFile(lua_State* L, const char* path);

// The same for bytes in memory under a chunk name.
int LoadChunk(lua_State* L, const char* data, std::size_t size, const char* chunkName);

} // namespace LUA
