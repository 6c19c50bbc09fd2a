#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include <lua.hpp>

namespace LuaPlus {

class LuaObject;

// Where DumpObject writes: a file by default; derived sinks collect the text
// elsewhere.
class LuaStateOutFile
{
public:
    LuaStateOutFile() = default;
    virtual ~LuaStateOutFile();
    LuaStateOutFile(const LuaStateOutFile&) = delete;
    LuaStateOutFile& operator=(const LuaStateOutFile&) = delete;

    virtual bool Open(const char* fileName);
    virtual void Close();
    virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    std::FILE* file = nullptr;
};

// Flags of DumpObject.
enum DumpFlags : unsigned
{
    kDumpAlphabetical = 1, // keys in a fixed order (numbers, then texts) instead of the table's
};

// One Lua universe and the kit's bookkeeping around it. Not thread-safe: all
// use on one thread.
class LuaState
{
public:
    // The allocator of every state created afterwards (the C library's when
    // none was set).
    static void SetDefaultAllocator(lua_Alloc allocator, void* userData);
    static lua_Alloc GetDefaultAllocator();

    static LuaState* Create(bool initStandardLibrary = false, bool multithreaded = false);
    // Every LuaObject of the state becomes a nil without a state first.
    static void Destroy(LuaState* state);
    // The kit's state behind a Lua thread of it; null for a foreign lua_State.
    static LuaState* CastState(lua_State* L);

    lua_State* GetCState() const { return L; }

    LuaObject GetGlobals();
    LuaObject GetRegistry();
    LuaObject GetGlobal(const char* name);

    // 0 with the compiled chunk pushed, else a Lua error code with the message
    // pushed. The chunk name of a text is the text itself, as Lua's loadstring.
    // Precompiled chunks are refused here as by every loader of the process
    // ("binary chunk refused").
    int LoadString(const char* text);
    int LoadBuffer(const char* buffer, std::size_t size, const char* chunkName);
    // Compiles and runs in protected mode with the traceback handler; returns
    // the Lua status; the stack is left as found.
    int DoString(const char* text, const char* chunkName = nullptr);

    // Writes `value` as a Lua assignment `name = <constructor>` (only the value
    // when the name is empty). Cycles and tables deeper than maxIndentLevel are
    // written as comments. False when the file is not writable.
    bool DumpObject(LuaStateOutFile& file, const char* name, const LuaObject& value, unsigned flags = 0,
                    int indentLevel = 0, unsigned maxIndentLevel = 0xFFFFFFFFu);
    bool DumpObject(const char* fileName, const char* name, const LuaObject& value, unsigned flags = 0,
                    int indentLevel = 0, unsigned maxIndentLevel = 0xFFFFFFFFu);

    int GetTop() const { return lua_gettop(L); }
    void SetTop(int index) { lua_settop(L, index); }
    void Pop(int count = 1) { lua_pop(L, count); }
    int CollectGarbage(int what = LUA_GCCOLLECT, int data = 0) { return lua_gc(L, what, data); }

    // Registry references of the kit's helper functions (LuaPlus internal).
    int GetTracebackRef() const { return tracebackRef; }
    int GetGetTableRef() const { return getTableRef; }
    int GetNextRef() const { return nextRef; }

private:
    friend class LuaObject;

    explicit LuaState(lua_State* L);
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    void Link(LuaObject* object);
    void Unlink(LuaObject* object);
    void DetachObjects();

    lua_State* L;
    LuaObject* firstObject = nullptr;
    int tracebackRef = LUA_NOREF;
    int getTableRef = LUA_NOREF;
    int nextRef = LUA_NOREF;
};

// Restores the stack top of a Lua thread when it goes out of scope.
class LuaStackTopRestore
{
public:
    explicit LuaStackTopRestore(lua_State* L) : L(L), top(lua_gettop(L)) {}
    ~LuaStackTopRestore() { lua_settop(L, top); }
    LuaStackTopRestore(const LuaStackTopRestore&) = delete;
    LuaStackTopRestore& operator=(const LuaStackTopRestore&) = delete;

private:
    lua_State* L;
    int top;
};

// The message handler of every protected call of the kit: the error message
// followed by "\nstack traceback:" and one line a frame.
int DebugTraceback(lua_State* L);

} // namespace LuaPlus
