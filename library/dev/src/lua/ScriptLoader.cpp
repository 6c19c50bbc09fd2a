/*
 * Compiles Lua scripts read through the multi file system and puts this in place of loadfile,
 * dofile and the Lua-file searcher of require. The three replacements meet in LoadFile, which gets
 * the file's bytes in memory and passes them to LoadChunk, where lua_load runs. Results travel on
 * the Lua stack: a zero status means the compiled chunk is on top, any other status an error
 * message. Install the loaders after the standard libraries are opened, since opening those later
 * would put the stock functions back.
 */
#include "library/dev/src/lua/ScriptLoader.h"

#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace LUA {

namespace {

// The bytes still to be handed to lua_load. They are not owned and must stay valid until it
// returns.
struct ChunkReader
{
    const char* data;
    std::size_t size;
};

// Lua calls the reader until it gets null or a size of zero. For 120 bytes the first call returns
// all 120 and zeroes the rest, and the second returns null.
const char* ReadWhole(lua_State*, void* userData, std::size_t* size)
{
    ChunkReader* reader = static_cast<ChunkReader*>(userData);
    *size = reader->size;
    reader->size = 0;
    return *size ? reader->data : nullptr;
}

// Pushes the name of the first file of the search path that the file systems
// hold, or the list of names tried ("\n\tno file '...'") as Lua does. No Lua
// error is raised while the strings here are alive (only memory errors).
bool FindModuleFile(lua_State* L, const char* name, const char* searchPath)
{
    std::string module(name);
    // Dots in a module name stand for directories: "ui.menu" is looked up as "ui/menu".
    for (char& c : module)
        if (c == '.')
            c = '/';
    std::string tried;
    bool found = false;
    try {
        const std::string path(searchPath);
        std::size_t begin = 0;
        // The last entry sets begin to size + 1, which ends the loop. For "a;b" begin goes 0, 2, 4
        // against a size of 3.
        while (begin <= path.size()) {
            std::size_t end = path.find(';', begin);
            if (end == std::string::npos)
                end = path.size();
            std::string candidate = path.substr(begin, end - begin);
            begin = end + 1;
            if (candidate.empty())
                continue;
            // Fills in each '?': "./?.lua" with "ui/menu" gives "./ui/menu.lua". The search goes
            // on behind the inserted text, so a '?' within the module name is not replaced again
            // and the loop ends.
            for (std::size_t at = candidate.find('?'); at != std::string::npos;
                 at = candidate.find('?', at + module.size()))
                candidate.replace(at, 1, module);
            bool isDirectory = false;
            unsigned size = 0;
            // A directory of the same name does not count as a hit.
            if (SYS::MultiFileSystem::Instance().GetFileInfo(candidate, isDirectory, size) && !isDirectory) {
                lua_pushlstring(L, candidate.data(), candidate.size());
                found = true;
                break;
            }
            tried += "\n\tno file '" + candidate + "'";
        }
    } catch (const std::exception& e) {
        // The error text joins the list of tried names, so it shows up in the message of require.
        tried += std::string("\n\t") + e.what();
    }
    if (!found)
        lua_pushlstring(L, tried.data(), tried.size());
    return found;
}

// Returns the chunk, or nil and the message. Without a path luaL_loadfile reads standard input, as
// in stock Lua.
int LuaLoadFile(lua_State* L)
{
    const char* path = luaL_optstring(L, 1, nullptr);
    const int status = path ? LoadFile(L, path) : luaL_loadfile(L, nullptr);
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LuaDoFile(lua_State* L)
{
    const char* path = luaL_optstring(L, 1, nullptr);
    // Taken before the chunk is pushed, so the difference at the end counts only the script's
    // results: with one argument and two results, 3 - 1 = 2.
    const int base = lua_gettop(L);
    const int status = path ? LoadFile(L, path) : luaL_loadfile(L, nullptr);
    if (status != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// package.loaders[2]; upvalue 1 is the package table.
int LuaFileSearcher(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* searchPath = lua_tostring(L, -1);
    if (!searchPath)
        return luaL_error(L, "'package.path' must be a string");
    // Not found is no error here: the returned string of tried names is added by require to its
    // own message, and it goes on to the next loader.
    if (!FindModuleFile(L, name, searchPath))
        return 1;
    // The pointer stays valid because the string remains on the stack below whatever LoadFile
    // pushes.
    const char* fileName = lua_tostring(L, -1);
    if (LoadFile(L, fileName) != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), fileName,
                          lua_tostring(L, -1));
    return 1;
}

} // namespace

int LoadChunk(lua_State* L, const char* data, std::size_t size, const char* chunkName)
{
    // Skip a first "#!" line but keep its newline, so line numbers stay.
    if (size > 0 && data[0] == '#') {
        std::size_t skip = 0;
        while (skip < size && data[skip] != '\n')
            ++skip;
        data += skip;
        size -= skip;
    }
    ChunkReader reader{data, size};
    return lua_load(L, &ReadWhole, &reader, chunkName);
}

int LoadFile(lua_State* L, const char* path)
{
    // The chunk name gets a fixed slot below the result. It keeps the string alive while compiling
    // and is removed at the end, so exactly one value is added.
    const int nameIndex = lua_gettop(L) + 1;
    lua_pushfstring(L, "@%s", path);
    SYS_MemFile* file = nullptr;
    try {
        file = SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path);
    } catch (const std::exception&) {
        // A throwing file system is treated like a file that is not there.
        file = nullptr;
    }
    int status;
    if (!file) {
        lua_pushfstring(L, "cannot open %s", path);
        status = LUA_ERRFILE;
    } else {
        status = LoadChunk(L, file->GetData(), file->GetSize(), lua_tostring(L, nameIndex));
        // Reached for broken scripts too, because lua_load returns its errors as a status and does
        // not raise them.
        delete file;
    }
    lua_remove(L, nameIndex);
    return status;
}

void InstallFileSystemLoaders(LuaPlus::LuaState* state)
{
    lua_State* L = state->GetCState();
    lua_pushcfunction(L, &LuaLoadFile);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(L, &LuaDoFile);
    lua_setfield(L, LUA_GLOBALSINDEX, "dofile");

    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    // Without the package library only loadfile and dofile are replaced.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            // The searcher keeps the package table and not the path, so later changes to
            // package.path take effect.
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, &LuaFileSearcher, 1);
            lua_rawseti(L, -2, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace LUA
