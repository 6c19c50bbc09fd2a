// Process, directory, folder and desktop functions for scripts.
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <boost/filesystem.hpp>

#include "library/dev/src/lua/FunctionGroups.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/ChildProcess.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/ProcessInfo.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/UserFolders.h"

namespace LUA {
namespace Functions {

namespace {

// Desktop folder ids of the user folders.
const int kPicturesFolder = 39;
const int kMusicFolder = 13;
const int kDocumentsFolder = 5;

// Runs the command and blocks the calling script until the child ends. When Start reports failure
// the wait is skipped, and the result is whatever GetExitCode gives for a process that never ran.
int32_t ExecuteQuietly(const std::string& command)
{
    SYS::Win32Process* process = new SYS::Win32Process;
    if (process->Start(command))
        process->WaitTerminated();
    const int32_t exitCode = process->GetExitCode();
    delete process;
    return exitCode;
}

// The methods take the process from "__object" (upvalue 1 is that key).
SYS::Win32Process* SelfProcess(lua_State* L)
{
    return LuaPlus::GetSelf<SYS::Win32Process>(L);
}

int WaitTerminated(lua_State* L)
{
    SelfProcess(L)->WaitTerminated();
    return 0;
}

int GetExitCode(lua_State* L)
{
    lua_pushnumber(L, SelfProcess(L)->GetExitCode());
    return 1;
}

int IsTerminated(lua_State* L)
{
    lua_pushboolean(L, SelfProcess(L)->IsTerminated());
    return 1;
}

#if !LUMEN_USE_GC
// Without the collector nothing would ever delete a process object: a guard
// userdata, found only through a weak-keyed registry table, deletes it when
// Lua collects the process table.
const char* const kProcessGuards = "Quarrow.LUA.ProcessGuards";
const char* const kProcessGuard = "Quarrow.LUA.ProcessGuard";

// The __gc metamethod of the guards. The userdata block holds only the bytes of a pointer, so
// memcpy moves it in and out without treating the block as a C++ object.
int DeleteGuardedProcess(lua_State* L)
{
    // Only a guard, and each one deletes its process once, however often a
    // script calls the metamethod.
    void* const block = luaL_checkudata(L, 1, kProcessGuard);
    SYS::Win32Process* process = nullptr;
    std::memcpy(&process, block, sizeof process);
    delete process;
    // The null is written back into the block, so a second call deletes a null pointer, which does
    // nothing.
    process = nullptr;
    std::memcpy(block, &process, sizeof process);
    return 0;
}

// Ties the life of the process to its script table. Expects that table on top of L and leaves the
// stack as it found it. The guard is the value and the table its weak key: once the table is
// collected the entry goes, nothing else refers to the guard, and its __gc runs. The guard must
// not refer to the table, or the strong value would keep its own key alive.
void GuardProcess(lua_State* L, SYS::Win32Process* process)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kProcessGuards);
    if (!lua_istable(L, -1)) {
        // Takes off the nil that getfield left; the first guarded process creates the registry
        // table for all later ones.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        // Mode "k" makes only the keys weak. With weak values too, a guard could be collected, and
        // its process deleted, while the script still uses the table.
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kProcessGuards);
    }
    // Both paths arrive here with the guards table on top and the process table below it, so -2 is
    // the process table, copied as the key.
    lua_pushvalue(L, -2);
    void* block = lua_newuserdata(L, sizeof process);
    // The pointer is stored before the metatable is set, so __gc cannot meet a block with
    // undefined content.
    std::memcpy(block, &process, sizeof process);
    // Nonzero only on the first call in a Lua state. Later calls just push the existing metatable,
    // which already has its __gc.
    if (luaL_newmetatable(L, kProcessGuard)) {
        lua_pushcfunction(L, &DeleteGuardedProcess);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    // guards[process table] = guard. This pops both, and the pop below removes the guards table.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
#endif

// Starts the command and returns at once with a table that carries the three methods above; the
// script waits or polls through them.
int StartProcess(lua_State* L)
{
    const std::string command = LuaPlus::CheckString(L, 1);
    LuaPlus::LuaState* state = LuaPlus::LuaState::CastState(L);
    // Checked before the process object exists, so this throw has nothing to release.
    if (!state)
        throw LuaPlus::LuaException("StartProcess: not a state of the kit");
    // Collected: the kit's record of the bound table, a full userdata that
    // the collector scans, keeps it alive while the table lives.
    SYS::Win32Process* process = new SYS::Win32Process;
    process->Start(command);
    LuaPlus::LuaObject table;
    // Four hash slots: the three methods and the "__object" key of the binding.
    table.AssignNewTable(state, 0, 4);
    LuaPlus::BindObject(table, process);
    // L may be a coroutine, while the LuaObject works on the state's main stack. The upvalue for
    // Register therefore goes on main, and only the finished table is pushed onto L.
    lua_State* main = state->GetCState();
    const std::pair<const char*, lua_CFunction> methods[] = {
        {"WaitTerminated", &WaitTerminated}, {"GetExitCode", &GetExitCode}, {"IsTerminated", &IsTerminated}};
    for (const auto& method : methods) {
        // Pushed anew for each method, because each closure takes its own upvalue 1.
        lua_pushliteral(main, "__object");
        table.Register(method.first, method.second, 1);
    }
    table.Push(L);
#if !LUMEN_USE_GC
    // Has to follow the Push, since GuardProcess takes the table on top of L as its key.
    GuardProcess(L, process);
#endif
    return 1;
}

// The second argument may be left out. The script gets no values back if the call returns.
int ReplaceCurrentProcess(lua_State* L)
{
    const std::string program = LuaPlus::CheckString(L, 1);
    const std::string arguments = LuaPlus::OptString(L, 2, "");
    SYS::Win32Process process;
    process.ReplaceCurrentProcess(program, arguments);
    return 0;
}

void RestartCurrentProcess()
{
    SYS::Win32Process process;
    process.RestartCurrentProcess();
}

// A directory walk; its handle is closed as soon as the walk is over.
struct DirectoryWalk
{
    // A default-constructed iterator is the end position, so a default DirectoryWalk is a finished
    // walk.
    boost::filesystem::directory_iterator position;
    // Prefix of each returned entry; Dir makes it end with '/'.
    std::string base;
};

const char* const kDirectoryWalkMetatable = "Quarrow.LUA.DirectoryWalk";

int ReleaseDirectoryWalk(lua_State* L)
{
    // Left an empty walk: a script calling the metamethod itself (twice, or
    // before the next entry) meets the end of the walk.
    if (void* block = luaL_checkudata(L, 1, kDirectoryWalkMetatable)) {
        // Lua frees the block itself, so only the destructor is run, which closes the directory.
        // The new object built in its place keeps the block valid for a later __gc or
        // NextDirectoryEntry.
        static_cast<DirectoryWalk*>(block)->~DirectoryWalk();
        new (block) DirectoryWalk();
    }
    return 0;
}

// One step of a generic "for". Returning no value reads as nil and ends the loop. The walk is
// upvalue 1, so it stays alive as long as the iterator function does.
int NextDirectoryEntry(lua_State* L)
{
    DirectoryWalk* walk = static_cast<DirectoryWalk*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (walk->position == boost::filesystem::directory_iterator())
        return 0;
    // Copied before the increment, which moves the iterator off this entry. With base "data/" and
    // a file a.lua the script gets "data/a.lua".
    const std::string entry = walk->base + walk->position->path().filename().string();
    boost::system::error_code error;
    walk->position.increment(error);
    // A failed step becomes the end of the walk: the entry already read is still returned, and the
    // next call stops.
    if (error)
        walk->position = boost::filesystem::directory_iterator();
    lua_pushlstring(L, entry.data(), entry.size());
    return 1;
}

// Returns the iterator function for "for entry in os.dir(path)". Without an argument the walk
// covers "." and the entries look like "./a.lua".
int Dir(lua_State* L)
{
    const std::string path = LuaPlus::OptString(L, 1, ".");
    // Opened before the userdata exists: a failure leaves nothing behind.
    DirectoryWalk walk{boost::filesystem::directory_iterator(path), path};
    // "data" becomes "data/", while "data/" stays as it is. The empty test comes first because
    // back() needs at least one character.
    if (walk.base.empty() || walk.base.back() != '/')
        walk.base += '/';
    void* block = lua_newuserdata(L, sizeof(DirectoryWalk));
    // Constructed before the metatable is attached, so __gc cannot run a destructor on raw memory.
    new (block) DirectoryWalk(std::move(walk));
    if (luaL_newmetatable(L, kDirectoryWalkMetatable)) {
        lua_pushcfunction(L, &ReleaseDirectoryWalk);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &LuaPlus::Guarded<&NextDirectoryEntry>, 1);
    return 1;
}

// Returns true, or nil and a message. An existing directory also gives true, as create_directory
// reports that by its return value and not by a throw. Only the last path component is made: "a/b"
// without "a" gives nil and the message.
int MakeDirectory(lua_State* L)
{
    const std::string path = LuaPlus::CheckString(L, 1);
    try {
        boost::filesystem::create_directory(path);
    } catch (const boost::filesystem::filesystem_error& e) {
        lua_pushnil(L);
        lua_pushstring(L, e.what());
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

std::string CurrentDirectory()
{
    return SYS::GetCurrentPath();
}

void Sleep(int milliseconds)
{
    // The system's largest count would never end: negative means no wait.
    SYS::SleepMilliseconds(milliseconds < 0 ? 0u : static_cast<unsigned>(milliseconds));
}

std::string PicturesDirectory() { return SYS::GetUserSpecialFolder(kPicturesFolder); }
std::string MusicDirectory() { return SYS::GetUserSpecialFolder(kMusicFolder); }
std::string DocumentsDirectory() { return SYS::GetUserSpecialFolder(kDocumentsFolder); }
std::string TempDirectory() { return SYS::GetTempPath(); }
std::string FontsDirectory() { return SYS::GetFontsPath(); }

void OpenWithShell(const std::string& path)
{
    SYS::OpenWithShell(path);
}

int GetProcessInfo(lua_State* L)
{
    const SYS::ProcessInfo info;
    // Sized for the seven fields below. All go through double, which holds whole numbers exactly
    // up to 2^53.
    lua_createtable(L, 0, 7);
    const std::pair<const char*, double> fields[] = {
        {"processId", info.processId},
        {"privateBytes", static_cast<double>(info.privateBytes)},
        {"workingSet", static_cast<double>(info.workingSet)},
        {"pageFault", info.pageFault},
        {"gcHeapSize", info.gcHeapSize},
        {"gcAtomicBytes", info.gcAtomicBytes},
        {"gcCompositeBytes", info.gcCompositeBytes},
    };
    for (const auto& field : fields) {
        lua_pushnumber(L, field.second);
        lua_setfield(L, -2, field.first);
    }
    return 1;
}

// An entry already in the table wins, whatever its type, so a function the host or a script put
// there earlier is not replaced.
void RegisterIfAbsent(LuaPlus::LuaObject& table, const char* name, lua_CFunction function)
{
    if (table.GetByName(name).IsNil())
        table.Register(name, function);
}

// The same rule for functions with plain C++ parameters and results, whose signature is deduced
// from the pointer.
template <class R, class... A>
void RegisterDirectIfAbsent(LuaPlus::LuaObject& table, const char* name, R (*function)(A...))
{
    if (table.GetByName(name).IsNil())
        table.RegisterDirect(name, function);
}

} // namespace

// RegisterDirect takes functions with C++ signatures; Register takes those that work on the Lua
// stack themselves.
void RegisterProcessGlobals(LuaPlus::LuaObject& globals)
{
    globals.RegisterDirect("execute_quietly", &ExecuteQuietly);
    globals.Register("StartProcess", &LuaPlus::Guarded<&StartProcess>);
    globals.Register("ReplaceCurrentProcess", &LuaPlus::Guarded<&ReplaceCurrentProcess>);
    globals.RegisterDirect("RestartCurrentProcess", &RestartCurrentProcess);
}

void RegisterOs(LuaPlus::LuaObject& os)
{
    RegisterIfAbsent(os, "dir", &LuaPlus::Guarded<&Dir>);
    RegisterIfAbsent(os, "mkdir", &LuaPlus::Guarded<&MakeDirectory>);
    RegisterDirectIfAbsent(os, "currentdir", &CurrentDirectory);
    RegisterDirectIfAbsent(os, "sleep", &Sleep);
}

// Unlike RegisterOs, this does not look for existing entries first.
void RegisterSys(LuaPlus::LuaObject& sys)
{
    sys.RegisterDirect("GetUserPicturesDirectory", &PicturesDirectory);
    sys.RegisterDirect("GetUserMusicDirectory", &MusicDirectory);
    sys.RegisterDirect("GetUserDocuments", &DocumentsDirectory);
    sys.RegisterDirect("GetTempDirectory", &TempDirectory);
    sys.RegisterDirect("GetFontsDirectory", &FontsDirectory);
    // Both names lead to the same shell call; the path or address passed decides what opens.
    sys.RegisterDirect("OpenExternalExplorer", &OpenWithShell);
    sys.RegisterDirect("OpenExternalWebBrowser", &OpenWithShell);
    sys.Register("GetProcessInfo", &GetProcessInfo);
}

} // namespace Functions
} // namespace LUA
