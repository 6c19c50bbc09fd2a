#include "platform/luaplus/LuaState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dlfcn.h>

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaStop.h"

namespace LuaPlus {

namespace {

// The registry key of the kit's state: the address of this byte.
char stateKey;

lua_Alloc defaultAllocator = nullptr;
void* defaultAllocatorData = nullptr;

void* LibraryAllocate(void*, void* block, std::size_t, std::size_t newSize)
{
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

// The debug library's functions that would reach past the binding kit get
// a guard: a native function's upvalues (its method block, its callee), a
// native frame's stack slots, the registry (the kit's records of bound
// objects, the userdata metatables) and a userdata's metatable (the hook is
// LuaStop's). Reading, tracing and Lua functions' own upvalues and locals keep working.

// Calls upvalue 1, the library's own function, with the arguments.
int CallOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int UpvalueOfLuaFunction(lua_State* L)
{
    if (lua_iscfunction(L, 1))
        return luaL_argerror(L, 1, "Lua function expected, got native function");
    return CallOriginal(L);
}

int MetatableOfNonUserdata(lua_State* L)
{
    if (lua_isuserdata(L, 1))
        return luaL_argerror(L, 1, "a userdata keeps the engine's metatable");
    return CallOriginal(L);
}

int RefuseRegistry(lua_State* L)
{
    return luaL_error(L, "the registry is not open to scripts");
}

// debug.setlocal([thread,] level, local, value) for Lua frames only. Not a
// call through the original: that would count the levels from one more frame.
int LocalOfLuaFrame(lua_State* L)
{
    int arg = 0;
    lua_State* L1 = L;
    if (lua_isthread(L, 1)) {
        arg = 1;
        L1 = lua_tothread(L, 1);
    }
    lua_Debug ar;
    if (!lua_getstack(L1, static_cast<int>(luaL_checkinteger(L, arg + 1)), &ar))
        return luaL_argerror(L, arg + 1, "level out of range");
    const int local = static_cast<int>(luaL_checkinteger(L, arg + 2));
    luaL_checkany(L, arg + 3);
    lua_getinfo(L1, "S", &ar);
    if (std::strcmp(ar.what, "C") == 0)
        return luaL_argerror(L, arg + 1, "Lua function expected, got native function");
    lua_settop(L, arg + 3);
    lua_xmove(L, L1, 1);
    lua_pushstring(L, lua_setlocal(L1, &ar, local));
    return 1;
}

void GuardDebugLibrary(lua_State* L)
{
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int library = lua_gettop(L);
    const std::pair<const char*, lua_CFunction> wrapped[] = {{"getupvalue", &UpvalueOfLuaFunction},
                                                             {"setupvalue", &UpvalueOfLuaFunction},
                                                             {"setmetatable", &MetatableOfNonUserdata}};
    for (const auto& [name, guard] : wrapped) {
        lua_getfield(L, library, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, guard, 1);
            lua_setfield(L, library, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pushcfunction(L, &RefuseRegistry);
    lua_setfield(L, library, "getregistry");
    lua_pushcfunction(L, &LocalOfLuaFrame);
    lua_setfield(L, library, "setlocal");
    lua_settop(L, library - 1);
}

// table[key] with metamethods; called through lua_pcall.
int ProtectedGetTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// next(table, key) without the standard library; nothing at the end.
int ProtectedNext(lua_State* L)
{
    lua_settop(L, 2);
    if (lua_next(L, 1))
        return 2;
    return 0;
}

int MakeRef(lua_State* L, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Traceback levels kept at the top and at the bottom of a deep stack.
const int kTracebackHead = 12;
const int kTracebackTail = 10;

} // namespace

LuaStateOutFile::~LuaStateOutFile()
{
    LuaStateOutFile::Close();
}

bool LuaStateOutFile::Open(const char* fileName)
{
    Close();
    file = fileName ? std::fopen(fileName, "wbe") : nullptr; // "e": close-on-exec
    return file != nullptr;
}

void LuaStateOutFile::Close()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

void LuaStateOutFile::Print(const char* format, ...)
{
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
}

void LuaState::SetDefaultAllocator(lua_Alloc allocator, void* userData)
{
    defaultAllocator = allocator;
    defaultAllocatorData = userData;
}

lua_Alloc LuaState::GetDefaultAllocator()
{
    return defaultAllocator ? defaultAllocator : &LibraryAllocate;
}

LuaState* LuaState::Create(bool initStandardLibrary, bool)
{
    lua_State* L = defaultAllocator ? lua_newstate(defaultAllocator, defaultAllocatorData)
                                    : lua_newstate(&LibraryAllocate, nullptr);
    if (!L)
        return nullptr;
    if (initStandardLibrary)
        luaL_openlibs(L);
    return new LuaState(L);
}

LuaState::LuaState(lua_State* L) : L(L)
{
    lua_pushlightuserdata(L, &stateKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    tracebackRef = MakeRef(L, &DebugTraceback);
    getTableRef = MakeRef(L, &ProtectedGetTable);
    nextRef = MakeRef(L, &ProtectedNext);
    Detail::WatchCoroutines(L);
    Detail::WatchHookChanges(L);
    GuardDebugLibrary(L);
    Detail::AddLiveState(this);
}

LuaState::~LuaState() = default;

void LuaState::Destroy(LuaState* state)
{
    if (!state)
        return;
    Detail::RemoveLiveState(state);
    state->DetachObjects();
    lua_close(state->L);
    // Finalisers run by lua_close may have made objects of their own.
    state->DetachObjects();
    delete state;
}

LuaState* LuaState::CastState(lua_State* L)
{
    lua_pushlightuserdata(L, &stateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

void LuaState::Link(LuaObject* object)
{
    object->prev = nullptr;
    object->next = firstObject;
    if (firstObject)
        firstObject->prev = object;
    firstObject = object;
}

void LuaState::Unlink(LuaObject* object)
{
    if (object->prev)
        object->prev->next = object->next;
    else
        firstObject = object->next;
    if (object->next)
        object->next->prev = object->prev;
    object->prev = object->next = nullptr;
}

void LuaState::DetachObjects()
{
    for (LuaObject* object = firstObject; object;) {
        LuaObject* next = object->next;
        object->state = nullptr;
        object->ref = LUA_NOREF;
        object->type = LUA_TNIL;
        object->prev = object->next = nullptr;
        object = next;
    }
    firstObject = nullptr;
}

LuaObject LuaState::GetGlobals()
{
    return LuaObject(this, LUA_GLOBALSINDEX);
}

LuaObject LuaState::GetRegistry()
{
    return LuaObject(this, LUA_REGISTRYINDEX);
}

LuaObject LuaState::GetGlobal(const char* name)
{
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    LuaObject result(this, -1);
    lua_pop(L, 1);
    return result;
}

int LuaState::LoadString(const char* text)
{
    return luaL_loadbuffer(L, text, std::strlen(text), text);
}

int LuaState::LoadBuffer(const char* buffer, std::size_t size, const char* chunkName)
{
    return luaL_loadbuffer(L, buffer, size, chunkName);
}

int LuaState::DoString(const char* text, const char* chunkName)
{
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef);
    int status = luaL_loadbuffer(L, text, std::strlen(text), chunkName ? chunkName : text);
    if (status == 0)
        status = lua_pcall(L, 0, 0, top + 1);
    lua_settop(L, top);
    return status;
}

int DebugTraceback(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    luaL_addvalue(&buffer);
    luaL_addstring(&buffer, "\nstack traceback:");
    lua_Debug ar;
    int depth = 1; // levels 1 .. depth - 1 exist
    while (lua_getstack(L, depth, &ar))
        ++depth;
    for (int level = 1; level < depth; ++level) {
        // Keep the head and the tail of a very deep stack.
        if (depth - 1 > kTracebackHead + kTracebackTail && level == kTracebackHead + 1) {
            luaL_addstring(&buffer, "\n\t...");
            level = depth - kTracebackTail;
        }
        lua_getstack(L, level, &ar);
        lua_getinfo(L, "Snl", &ar);
        luaL_addstring(&buffer, "\n\t");
        luaL_addstring(&buffer, ar.short_src);
        luaL_addchar(&buffer, ':');
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%d:", ar.currentline);
            luaL_addvalue(&buffer);
        }
        if (*ar.namewhat != '\0') {
            lua_pushfstring(L, " in function '%s'", ar.name);
            luaL_addvalue(&buffer);
        } else if (*ar.what == 'm') {
            luaL_addstring(&buffer, " in main chunk");
        } else if (*ar.what == 'C' || *ar.what == 't') {
            luaL_addstring(&buffer, " ?");
        } else {
            lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
            luaL_addvalue(&buffer);
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

} // namespace LuaPlus

namespace {

// Feeds Lua the chunk's pieces and stops before the first one when it starts
// a precompiled chunk.
struct ChunkGuard
{
    lua_Reader reader;
    void* data;
    bool started;
    bool refused;
};

const char* ReadGuarded(lua_State* L, void* userData, std::size_t* size)
{
    ChunkGuard* guard = static_cast<ChunkGuard*>(userData);
    const char* piece = guard->reader(L, guard->data, size);
    if (!guard->started && piece && *size > 0) {
        guard->started = true;
        if (piece[0] == LUA_SIGNATURE[0]) {
            guard->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

} // namespace

// Precompiled chunks are refused wherever code is loaded: Lua 5.1 does not
// verify bytecode, and a crafted chunk reads and writes memory at will.
// Every loader of the process goes through here (loadstring, load, loadfile,
// dofile, require, the native callers), the library's own included.
extern "C" int lua_load(lua_State* L, lua_Reader reader, void* data, const char* chunkName)
{
    using Load = int (*)(lua_State*, lua_Reader, void*, const char*);
    static const auto next = reinterpret_cast<Load>(::dlsym(RTLD_NEXT, "lua_load"));
    if (!next) {
        std::fprintf(stderr, "lua_load: no Lua library linked after the program\n");
        std::abort();
    }
    ChunkGuard guard{reader, data, false, false};
    const int status = next(L, &ReadGuarded, &guard, chunkName);
    if (!guard.refused)
        return status;
    // What Lua made of the empty rest: the empty function or an error.
    lua_pop(L, 1);
    lua_pushliteral(L, "binary chunk refused");
    return LUA_ERRSYNTAX;
}
