// City camera description files come with the level data: whatever their
// bytes, reading one through the file system registers some cameras or none,
// and every camera registered can be selected, computed and destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "src/Camera.h"
#include "src/CameraManager.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"
#include "xml/Parser.h"

namespace {

const uint8_t* currentData = nullptr;
std::size_t currentSize = 0;
const char* const kName = "City.cam";

class BufferFile : public SYS_MemFile
{
public:
    unsigned GetSize() override { return static_cast<unsigned>(currentSize); }
    const char* GetData() override { return currentSize ? reinterpret_cast<const char*>(currentData) : nullptr; }
    const char* GetCurrentData() override { return Tell() < GetSize() ? GetData() + Tell() : nullptr; }
    const char* GetDataEnd() override { return GetData() ? GetData() + GetSize() : nullptr; }
};

// One file, the fuzzer's input, under the mount prefix.
class MemoryVolume : public SYS_FileSystem
{
public:
    SYS_File* Open(const std::string& path, SYS_File::eAccess) override { return OpenReadOnlyMem(path); }
    SYS_MemFile* OpenReadOnlyMem(const std::string& path) override { return path == kName ? new BufferFile : nullptr; }
    bool IsWritable(const std::string&) override { return false; }
    bool Exists(const std::string& path) override { return path == kName; }
    bool IsDirectory(const std::string&) override { return false; }
    bool GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size) override
    {
        isDirectory = false;
        size = static_cast<unsigned>(currentSize);
        return path == kName;
    }
};

LuaPlus::LuaState* state = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    SYS::MultiFileSystem::Instance().Mount("mem/", new MemoryVolume, true);
    state = LuaPlus::LuaState::Create(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    currentData = data;
    currentSize = size;
    {
        // The stub keeps every camera it is given.
        if (state->DoString("mgr = {}; registered = {};"
                            "function mgr.RegisterCamera(self, camera, group) table.insert(registered, camera) end") !=
            0)
            __builtin_trap();
        Meridel::CameraManager manager(0.1f, nullptr);
        LuaPlus::LuaObject table = state->GetGlobals()["mgr"];
        manager.BindToLua(table);
        const int count = manager.CreateAndRegisterCamerasFromFile(std::string("mem/") + kName);
        const LuaPlus::LuaObject registered = state->GetGlobals()["registered"];
        if (count < 0 || int(registered.GetN()) < count)
            __builtin_trap();
        for (int i = 1; i <= int(registered.GetN()); ++i) {
            Meridel::Camera* const camera = Meridel::Camera::FromLua(registered[i]);
            manager.SelectCamera(camera, true);
            manager.Compute(0.016f);
            manager.Compute(0.5f);
        }
        for (int i = 1; i <= int(registered.GetN()); ++i)
            manager.DestroyCamera(Meridel::Camera::FromLua(registered[i]));
    }
    lua_gc(state->GetCState(), LUA_GCCOLLECT, 0);
    currentData = nullptr;
    currentSize = 0;
    return 0;
}
