// Camera files come with the level data: whatever their bytes, loading one
// through the file system answers true or false and leaves a director that
// can switch, compute and be destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "camera/CameraDirector.h"
#include "camera/Cameraman.h"
#include "camera/MovementInterfaces.h"
#include "luaplus/LuaState.h"
#include "spm/CameraNode.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"
#include "xml/Parser.h"

namespace {

const uint8_t* currentData = nullptr;
std::size_t currentSize = 0;
const char* const kName = "Level.cam";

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

// A game without a target, over one Lua state for every input.
class StubMovement : public Camera::GameCameraMovementInterface
{
public:
    void GetTargetMatrix(SPM::Mtx4x3& out) override { out = SPM::Mtx4x3::Identity(); }
    bool GetTargetPosition(SPM::V3d&) override { return false; }
    bool HasTarget() override { return false; }
    SPM::CameraNode* GetCurrentCameraNode() override { return nullptr; }
    void SelectCameramanByIndex(int32_t) override {}
    void SetNextCameraman() override {}
    LuaPlus::LuaState* GetLuaState() override { return state; }

    LuaPlus::LuaState* state = nullptr;
};

StubMovement movement;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    SYS::MultiFileSystem::Instance().Mount("mem/", new MemoryVolume, true);
    movement.state = LuaPlus::LuaState::Create(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    currentData = data;
    currentSize = size;
    {
        Camera::CameraDirector director(movement, 800, 600);
        director.Initialize(nullptr);
        director.LoadCAMFile(std::string("mem/") + kName);
        for (std::size_t i = 0; i < director.GetCameramen().size(); ++i) {
            director.SetNextCameraman();
            director.Update(16);
        }
        director.ClearCameramen(false);
    }
    currentData = nullptr;
    currentSize = 0;
    return 0;
}
