// City camera description files come with the level data: whatever their
// bytes, reading one through the file system registers some cameras or none,
// and every camera registered can be selected, computed and destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "meridel/src/Camera.h"
#include "meridel/src/CameraManager.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"
#include "library/dev/src/xml/Parser.h"

namespace {

SYSTEST::FuzzMemoryVolume* input = nullptr;

LuaPlus::LuaState* state = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    input = &SYSTEST::FuzzMemoryVolume::Mount("City.cam");
    state = LuaPlus::LuaState::Create(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->SetInput(data, size);
    {
        // The stub keeps every camera it is given.
        if (state->DoString("mgr = {}; registered = {};"
                            "function mgr.RegisterCamera(self, camera, group) table.insert(registered, camera) end") !=
            0)
            __builtin_trap();
        Meridel::CameraManager manager(0.1f, nullptr);
        LuaPlus::LuaObject table = state->GetGlobals()["mgr"];
        manager.BindToLua(table);
        const int count = manager.CreateAndRegisterCamerasFromFile(input->Path());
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
    input->SetInput(nullptr, 0);
    return 0;
}
