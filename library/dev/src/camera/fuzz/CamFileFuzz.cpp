// Camera files come with the level data: whatever their bytes, loading one
// through the file system answers true or false and leaves a director that
// can switch, compute and be destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"
#include "library/dev/src/xml/Parser.h"

namespace {

SYSTEST::FuzzMemoryVolume* input = nullptr;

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
    input = &SYSTEST::FuzzMemoryVolume::Mount("Level.cam");
    movement.state = LuaPlus::LuaState::Create(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->SetInput(data, size);
    {
        Camera::CameraDirector director(movement, 800, 600);
        director.Initialize(nullptr);
        director.LoadCAMFile(input->Path());
        for (std::size_t i = 0; i < director.GetCameramen().size(); ++i) {
            director.SetNextCameraman();
            director.Update(16);
        }
        director.ClearCameramen(false);
    }
    input->SetInput(nullptr, 0);
    return 0;
}
