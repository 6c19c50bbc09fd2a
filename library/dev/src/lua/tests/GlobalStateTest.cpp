/*
 * Covers the life of the global Lua state and how scripts reach it: search paths, require, loading
 * files through the file systems, refusal of bytecode, error reports, and the interplay of Lua's
 * collector with the native one. Tests on the first fixture work in a ready state. The second
 * fixture leaves creation and destruction to the test and puts the debug server hooks back
 * afterwards. Several tests alter settings of the whole process, such as PATH, the current
 * directory or the default file system, so they restore them or hold them in scoped objects.
 */
#include "library/dev/src/lua/GlobalState.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/lua/tests/support/ScriptTest.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

namespace {

using LUATEST::ScriptTest;

class GlobalStateTest : public ScriptTest
{
protected:
    // A chunk compiled by this Lua, as a ".luac" file holds it.
    std::string Precompiled(const std::string& source)
    {
        lua_State* L = state->GetCState();
        // The source is pasted between long brackets, so it must not itself contain two closing
        // square brackets in a row.
        EXPECT_EQ(luaL_loadstring(L, ("return string.dump(loadstring([[" + source + "]]))").c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        // Copied with its size, because bytecode holds zero bytes, and before the pop, because the
        // bytes belong to the Lua string on the stack.
        std::string result(bytes, size);
        lua_pop(L, 1);
        return result;
    }

    // Index of the first captured line with that message, or -1.
    static int IndexOf(const std::vector<TST::LogEntry>& entries, const std::string& message, std::size_t from = 0)
    {
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].message == message)
                return static_cast<int>(i);
        // Callers must check for -1 before they use the result as an index.
        return -1;
    }
};

TEST_F(GlobalStateTest, PackagePathsAndProcessPath)
{
    // SetPackagePaths changes the environment of the process, so the test first gives PATH a known
    // value.
    const TST::ScopedEnv path("PATH", "/usr/bin:/bin");
    LUA::SetPackagePaths();
    EXPECT_EQ(Text("package.path"), "?.lua;Scripts/?.lua;Scripts/Tools/?.lua;Scripts/Common/?.lua;Scripts/Demos/?.lua");
    EXPECT_EQ(Text("package.cpath"), "?.dll;dll/?.dll;bin/?.dll;../bin/?.dll;../debug/dll/?.dll");
    // The new directories go behind the existing entries, so programs found there keep priority.
    EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin:dll:bin:../dll:../bin:../debug/dll:..");
}

TEST_F(GlobalStateTest, EmptyProcessPathGetsNoEmptyEntry)
{
    const TST::ScopedEnv path("PATH", nullptr);
    LUA::SetPackagePaths();
    // No colon at the front: an empty entry in PATH would stand for the current directory.
    EXPECT_STREQ(std::getenv("PATH"), "dll:bin:../dll:../bin:../debug/dll:..");
}

TEST_F(GlobalStateTest, RequireFollowsTheSearchOrder)
{
    const TST::TempDir dir;
    const TST::ScopedCurrentDir cwd(dir.Path());
    const TST::ScopedEnv path("PATH", "/bin");
    LUA::SetPackagePaths();
    struct Row
    {
        std::vector<std::string> files; // every one sets `found` to its own name
        const char* expected;           // null: not found
    };
    // When several files match, the order of package.path decides, not the order in which they
    // were written: Scripts/m.lua wins over Scripts/Tools/m.lua, and m.lua over both.
    const Row rows[] = {
        {{"Scripts/Tools/m.lua", "Scripts/m.lua"}, "Scripts/m.lua"},
        {{"m.lua", "Scripts/m.lua"}, "m.lua"},
        {{"m.luac", "Scripts/Demos/m.lua"}, "Scripts/Demos/m.lua"},
        // Precompiled modules are not searched for.
        {{"m.luac"}, nullptr},
        {{"Scripts/Common/m.luac"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files.front());
        // A new directory for each row, so that files of earlier rows cannot be found.
        const TST::TempDir rowDir;
        const TST::ScopedCurrentDir rowCwd(rowDir.Path());
        for (const std::string& file : row.files) {
            // Each file stores its own path, which tells afterwards which candidate was run.
            const std::string source = "found = '" + file + "'";
            // A name ending in c is a .luac file and gets real bytecode, so a row that finds
            // nothing does so because of the search and not because of bad content.
            rowDir.WriteFile(file, file.back() == 'c' ? Precompiled(source) : source);
        }
        // Without clearing package.loaded.m, require would return the module of an earlier row and
        // search for nothing.
        Run("found = nil package.loaded.m = nil");
        const TST::LogCapture capture;
        EXPECT_EQ(LUA::Require(state, "m"), row.expected != nullptr);
        if (row.expected) {
            EXPECT_EQ(Text("found"), row.expected);
        } else {
            EXPECT_TRUE(Eval("found").IsNil());
            EXPECT_TRUE(capture.Contains("Exception stack trace:", "ERROR", "Quarrow.LUA.Exception"));
        }
    }
}

TEST_F(GlobalStateTest, ModulesWithDotsAndLoadErrors)
{
    const TST::TempDir dir;
    const TST::ScopedCurrentDir cwd(dir.Path());
    LUA::SetPackagePaths();
    dir.WriteFile("Scripts/Tools/a/b.lua", "return 'ab'");
    dir.WriteFile("Scripts/broken.lua", "x = = 1");
    // The dot in the module name becomes a directory separator, so a.b is found as
    // Scripts/Tools/a/b.lua.
    EXPECT_EQ(Text("require('a.b')"), "ab");
    const std::string error = Run("require('broken')");
    // rfind with position 0 tests for a prefix; the rest of the text is Lua's own syntax message.
    EXPECT_EQ(error.rfind("error loading module 'broken' from file 'Scripts/broken.lua':\n\tScripts/broken.lua:1:", 0),
              0u)
        << error;
    const std::string missing = Run("require('nothere')");
    EXPECT_NE(missing.find("module 'nothere' not found:"), std::string::npos) << missing;
    // The message lists the paths that were tried, so it also shows that no .luac name is among
    // them.
    EXPECT_NE(missing.find("\n\tno file 'Scripts/Demos/nothere.lua'"), std::string::npos) << missing;
    EXPECT_EQ(missing.find(".luac"), std::string::npos) << missing;
}

// Lua 5.1 runs bytecode unverified: a crafted chunk reads and writes memory.
// Each loader refuses a precompiled chunk, whatever it is named or read from.
TEST_F(GlobalStateTest, EveryLoaderRefusesPrecompiledChunks)
{
    const TST::TempDir dir;
    const TST::ScopedCurrentDir cwd(dir.Path());
    LUA::SetPackagePaths();
    const std::string chunk = Precompiled("ran = true");
    // Makes sure that the chunk carries the signature of bytecode; otherwise the refusals below
    // could have another cause.
    ASSERT_EQ(chunk.compare(0, 4, "\x1bLua"), 0);
    dir.WriteFile("compiled.lua", chunk);
    dir.WriteFile("Scripts/compiledmodule.lua", chunk);
    const struct
    {
        const char* code;
        const char* error; // the error raised or returned
    } rows[] = {
        {"select(2, loadstring(chunk))", "binary chunk refused"},
        {"select(2, loadstring(chunk, 'named'))", "binary chunk refused"},
        {"select(2, load(function() local piece = chunk chunk = nil return piece end))", "binary chunk refused"},
        // Given in two pieces, the first holding only the signature's first byte.
        {"(function() local pieces = {chunk:sub(1, 1), chunk:sub(2)}\n"
         "return select(2, load(function() return table.remove(pieces, 1) end)) end)()",
         "binary chunk refused"},
        {"select(2, loadfile('compiled.lua'))", "binary chunk refused"},
        {"select(2, pcall(dofile, 'compiled.lua'))", "binary chunk refused"},
        {"select(2, pcall(require, 'compiledmodule'))",
         "error loading module 'compiledmodule' from file 'Scripts/compiledmodule.lua':\n\tbinary chunk refused"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Run("ran = nil");
        // Set again for each row because the row with load clears the global to end its reader.
        // The explicit length keeps the zero bytes.
        state->GetGlobals().SetString("chunk", chunk.c_str(), static_cast<int>(chunk.size()));
        EXPECT_EQ(Text(row.code), row.error);
        EXPECT_TRUE(Eval("ran").IsNil());
    }
    // From native code as well.
    const TST::LogCapture capture;
    EXPECT_FALSE(LUA::DoFile(state, "compiled.lua"));
    EXPECT_FALSE(LUA::Require(state, "compiledmodule"));
    // c_str() ends at the first zero byte, but the signature comes before it and is enough for the
    // refusal.
    EXPECT_NE(state->DoString(chunk.c_str()), 0);
    EXPECT_TRUE(Eval("ran").IsNil());
    int reported = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        reported += entry.level == "ERROR" && entry.message.find("binary chunk refused") != std::string::npos;
    // Only DoFile and Require write to the log; DoString reports through its return code, so three
    // refusals give two entries.
    EXPECT_EQ(reported, 2) << capture.Dump();
    // A source starting with other bytes still loads; so does one after a '#' line.
    dir.WriteFile("hashbang.lua", "#!/usr/bin/lua\nran = 'source'\n");
    EXPECT_TRUE(LUA::DoFile(state, "hashbang.lua"));
    EXPECT_EQ(Text("ran"), "source");
}

TEST_F(GlobalStateTest, DoFileOfAMissingFileAtTopLevel)
{
    const TST::LogCapture capture;
    EXPECT_FALSE(LUA::DoFile(state, "missing.lua"));
    const auto entries = capture.Entries();
    const int trace = IndexOf(entries, "Exception stack trace:");
    // Stops the test here if the header is missing, since -1 must not be used as an index below.
    ASSERT_GE(trace, 0) << capture.Dump();
    EXPECT_EQ(entries[trace].level, "ERROR");
    EXPECT_EQ(entries[trace].logger, "Quarrow.LUA.Exception");
    // No Lua function is active: the message follows at once.
    ASSERT_LT(static_cast<std::size_t>(trace + 1), entries.size());
    EXPECT_EQ(entries[trace + 1].message.rfind("cannot open missing.lua\nstack traceback:", 0), 0u)
        << entries[trace + 1].message;
    EXPECT_EQ(entries[trace + 1].logger, "Quarrow.LUA.Exception");
    // The state stays usable.
    EXPECT_EQ(Number("1 + 1"), 2);
}

void DoFileFromNative()
{
    // Called from a script, so the failing DoFile starts with Lua frames already on the stack.
    LUA::DoFile(LUA::GetGlobalState(), "missing.lua");
}

TEST_F(GlobalStateTest, DoFileReportsTheEnclosingLuaFrames)
{
    state->GetGlobals().RegisterDirect("DoFileFromNative", &DoFileFromNative);
    Run("function outer()\n local t = {}\n local flag = false\n DoFileFromNative()\nend");
    const TST::LogCapture capture;
    // The missing file is only logged: no error reaches the calling script, and outer() ends
    // normally.
    EXPECT_EQ(Run("outer()"), "");
    const auto entries = capture.Entries();
    const int trace = IndexOf(entries, "Exception stack trace:");
    ASSERT_GE(trace, 0);
    ASSERT_LT(static_cast<std::size_t>(trace + 7), entries.size()) << capture.Dump();
    EXPECT_EQ(entries[trace + 1].message, "=[C](-1) : C global DoFileFromNative");
    EXPECT_EQ(entries[trace + 2].message, "\tno local variable");
    EXPECT_EQ(entries[trace + 3].message, "=test(4) : Lua global outer");
    EXPECT_EQ(entries[trace + 4].message, "\tvariables:");
    EXPECT_EQ(entries[trace + 5].message, "\t- t = (table)");
    EXPECT_EQ(entries[trace + 6].message, "\t- flag = (boolean) false");
    EXPECT_EQ(IndexOf(entries, "=test(1) : main  ?"), trace + 7);
}

TEST_F(GlobalStateTest, DoFileRunsScriptsAndReportsTheirErrors)
{
    const TST::TempDir dir;
    const TST::ScopedCurrentDir cwd(dir.Path());
    dir.WriteFile("ok.lua", "#!/usr/bin/env lua\nran = (ran or 0) + 1\n");
    dir.WriteFile("fails.lua", "\n\nerror('boom')\n");
    EXPECT_TRUE(LUA::DoFile(state, "ok.lua"));
    EXPECT_EQ(Number("ran"), 1);
    EXPECT_TRUE(LUA::DoFile(state, "ok.lua"));
    // DoFile runs the file again each time; it keeps no record of loaded files as require does.
    EXPECT_EQ(Number("ran"), 2);

    const TST::LogCapture capture;
    EXPECT_FALSE(LUA::DoFile(state, "fails.lua"));
    bool found = false;
    for (const auto& entry : capture.Entries())
        found |= entry.message.rfind("fails.lua:3: boom\nstack traceback:", 0) == 0;
    EXPECT_TRUE(found) << capture.Dump();

    // loadfile skips the '#' line too, and this third run raises the counter from 2 to 3.
    EXPECT_EQ(Run("assert(loadfile('ok.lua'))() assert(ran == 3)"), "");
    EXPECT_EQ(Text("select(2, loadfile('none.lua'))"), "cannot open none.lua");
    EXPECT_FALSE(LUA::DoFile(nullptr, "ok.lua"));
}

TEST_F(GlobalStateTest, ScriptsAreReadThroughTheFileSystems)
{
    const TST::TempDir dir;
    SYSTEST::VfsVolumeWriter volume;
    volume.AddFile("scripts/packed.lua", "packed = 'from the volume'");
    volume.AddFile("scripts/mod.lua", "return 'module in the volume'");
    const std::string volumePath = volume.WriteTo(dir.Join("data.vfs"));
    SYS::VirtualFileSystem vfs;
    ASSERT_TRUE(vfs.Open(volumePath.c_str(), nullptr));
    SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
    // The default file system is shared by the process and vfs is a local, so the previous one
    // must be back before vfs goes out of scope.
    SYS_FileSystem* previous = multi.GetDefaultFileSystem();
    multi.SetDefaultFileSystem(&vfs);

    EXPECT_TRUE(LUA::DoFile(state, "scripts/packed.lua"));
    EXPECT_EQ(Text("packed"), "from the volume");
    // The path has only this one entry, so require can find the module only through the file
    // system, here inside the volume.
    Run("package.path = 'scripts/?.lua'");
    EXPECT_EQ(Text("require('mod')"), "module in the volume");
    multi.SetDefaultFileSystem(previous);

    // A further data root, with the letter case of the data ignored.
    const TST::TempDir root;
    root.WriteFile("Scripts/Rooted.lua", "rooted = true");
    multi.AddSearchRoot(root.Path());
    // The result is kept in a variable so that the search roots are reset before any check.
    const bool ran = LUA::DoFile(state, "scripts/rooted.lua");
    multi.Reset();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Boolean("rooted"));
}

// Written by the destroy hook, a lambda without captures. They outlive a test, so SetUp clears
// them.
int destroyedServers = 0;
void* lastDestroyed = nullptr;

// The hooks are the program's: the debugger tests need the real ones back.
class GlobalStateLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        destroyedServers = 0;
        lastDestroyed = nullptr;
    }
    void TearDown() override
    {
        // Under the test's hooks: a fake server left registered is not freed.
        LUA::DestroyGlobalState();
        LUA::SetDebugServerHooks(saved);
    }

    // Initialised when the fixture is built, before a test body can replace the hooks.
    const LUA::DebugServerHooks saved = LUA::GetDebugServerHooks();
};

TEST_F(GlobalStateLifeTest, CreateAndDestroy)
{
    EXPECT_EQ(LUA::GetGlobalState(), nullptr);
    // Destroying without a state must do nothing.
    LUA::DestroyGlobalState();
    LuaPlus::LuaState* state = LUA::CreateGlobalState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(LUA::GetGlobalState(), state);
    // Collected objects pointed to only by Lua stay alive.
    EXPECT_TRUE(state->GetGlobal("print").IsFunction());

    LUA::DebugServerHooks hooks;
    hooks.destroy = [](void* server) {
        ++destroyedServers;
        lastDestroyed = server;
    };
    LUA::SetDebugServerHooks(hooks);
    // Only its address matters: it stands for a server that nobody has to free.
    static char server;
    lua_State* L = state->GetCState();
    lua_pushlightuserdata(L, &server);
    // GetRegisteredDebugServer reads the server from this registry entry, and destroying the state
    // hands the same pointer to the hook.
    lua_setfield(L, LUA_REGISTRYINDEX, "DebugServer");
    EXPECT_EQ(LUA::GetRegisteredDebugServer(state), &server);
    LUA::DestroyGlobalState();
    EXPECT_EQ(destroyedServers, 1);
    EXPECT_EQ(lastDestroyed, &server);
    EXPECT_EQ(LUA::GetGlobalState(), nullptr);
    LUA::DestroyGlobalState();
    // The second call finds no state and must not run the hook again.
    EXPECT_EQ(destroyedServers, 1);
}

// A collected object that notes its finalisation.
class Noted : public SYS::GcObject
{
public:
    explicit Noted(int id) : id(id) {}
    // The note goes to a static array because the object itself is gone when the test looks.
    ~Noted() override { finalised[id] = true; }
    int Id() const { return id; }
    static std::atomic<bool> finalised[4];

private:
    int id;
};
std::atomic<bool> Noted::finalised[4];

// Each value is both an object's id and its index in finalised, so a new one needs a larger array
// than 4.
enum : int { kBound, kCallee, kBoxed, kLightOnly };

// On a thread of its own, whose stack is gone once it ends: the collector
// then finds the objects through Lua's memory or not at all.
void MakeObjectsHeldByLuaOnly(LuaPlus::LuaState* state)
{
    std::thread([state] {
        lua_State* L = state->GetCState();
        LuaPlus::LuaObject bound;
        bound.AssignNewTable(state);
        // The table holds the object in its __object field, which the test reads later.
        LuaPlus::BindObject(bound, new Noted(kBound));
        state->GetGlobals().SetObject("bound", bound);

        LuaPlus::LuaObject holder;
        holder.AssignNewTable(state);
        holder.RegisterDirect("Id", *new Noted(kCallee), &Noted::Id);
        // Only the function becomes a global; the holder table is dropped, so the closure alone
        // must keep the object alive.
        state->GetGlobals().SetObject("calleeId", holder.GetByName("Id"));

        *static_cast<Noted**>(lua_newuserdata(L, sizeof(Noted*))) = new Noted(kBoxed);
        lua_setglobal(L, "boxed");

        lua_newtable(L);
        // A light userdata is a bare pointer value stored in the Lua table, with no block of its
        // own that the collector could scan.
        lua_pushlightuserdata(L, new Noted(kLightOnly));
        lua_setfield(L, -2, "light");
        lua_setglobal(L, "lightOnly");
        SYS::GarbageCollector::UnregisterCurrentThread();
    }).join();
}

// Collects until `done` holds; false when it still does not after a while.
template <typename Done>
bool CollectUntil(lua_State* L, Done done)
{
    // The limit of 10 seconds turns an object that is not released into a failed check instead of
    // an endless loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Lua collects first: only when it has freed its userdata and closures can the second
        // collector find the objects unreferenced. Finalisers may run later than the collection
        // that finds an object, so both steps are repeated.
        lua_gc(L, LUA_GCCOLLECT, 0);
        SYS::GarbageCollector::FullCollect();
    }
    return true;
}

TEST_F(GlobalStateLifeTest, CollectedObjectsLiveWhileLuaHoldsThemThroughUserdata)
{
    // Without the collector nothing would be finalised, and the waits below would run into their
    // time limit.
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    for (auto& flag : Noted::finalised)
        flag = false;
    LuaPlus::LuaState* state = LUA::CreateGlobalState();
    ASSERT_NE(state, nullptr);
    lua_State* L = state->GetCState();
    MakeObjectsHeldByLuaOnly(state);

    // Lua's own memory is not scanned: a light userdata alone keeps nothing.
    ASSERT_TRUE(CollectUntil(L, [] { return Noted::finalised[kLightOnly].load(); }));
    // A bound table, a closure of the kit and a full userdata do.
    for (int id : {kBound, kCallee, kBoxed})
        EXPECT_FALSE(Noted::finalised[id]) << id;
    // Calls Id on the object through the closure, so it shows that the object is still usable and
    // not merely unmarked.
    ASSERT_EQ(luaL_dostring(L, "return bound.__object ~= nil and calleeId()"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), kCallee);
    lua_pop(L, 1);

    // Once Lua lets go, the collector takes them.
    ASSERT_EQ(luaL_dostring(L, "bound, calleeId, boxed, lightOnly = nil"), 0);
    // The assignment above gives one value for four names, so Lua sets the other three to nil as
    // well and every holder is released.
    EXPECT_TRUE(CollectUntil(L, [] {
        return Noted::finalised[kBound] && Noted::finalised[kCallee] && Noted::finalised[kBoxed];
    }));
}

#if LUMEN_USE_GC
// Makes userdata until one of them fails: a failing finaliser run by the
// collector step that lua_newuserdata takes.
int MakeUserdataUntilAnError(lua_State* L)
{
    // Has no exit of its own: the error jumps out of lua_newuserdata, so this function must run
    // under lua_pcall. The pop keeps the stack level however many rounds it takes.
    for (;;) {
        lua_newuserdata(L, 8);
        lua_pop(L, 1);
    }
}

TEST_F(GlobalStateLifeTest, AnErrorWhileMakingUserdataLeavesLuaTablesInPlainMemory)
{
    LuaPlus::LuaState* state = LUA::CreateGlobalState();
    ASSERT_NE(state, nullptr);
    lua_State* L = state->GetCState();
    // With the collector stopped, 1000 proxies with failing finalisers pile up without one of them
    // running. The step multiplier then makes the collector work faster once it is restarted.
    ASSERT_EQ(luaL_dostring(L, R"(
        collectgarbage("stop")
        for i = 1, 1000 do
            local p = newproxy(true)
            getmetatable(p).__gc = function() error("finaliser failed") end
        end
        collectgarbage("setstepmul", 1000)
    )"),
              0)
        << lua_tostring(L, -1);
    lua_pushcfunction(L, &MakeUserdataUntilAnError);
    // Restarted only after the function is pushed, since pushing can itself trigger a collector
    // step, and an error there would be outside the protected call.
    lua_gc(L, LUA_GCRESTART, 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("finaliser failed"), std::string::npos);
    lua_pop(L, 1);

    // Many failing finalisers are still waiting; a step during the allocations below would raise
    // their error with no protected call around it.
    lua_gc(L, LUA_GCSTOP, 0);
    lua_createtable(L, 64, 0);
    // GC_base gives null for an address outside the collector's heap. A table must lie outside it
    // and a userdata inside, even after the error has jumped out of the middle of making a
    // userdata.
    EXPECT_EQ(GC_base(const_cast<void*>(lua_topointer(L, -1))), nullptr);
    lua_pop(L, 1);
    EXPECT_NE(GC_base(lua_newuserdata(L, 8)), nullptr);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCRESTART, 0);
}
#endif

} // namespace
