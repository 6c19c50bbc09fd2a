#include "lsd/GameEngineDebug.h"

#include "dpy/AbstractTexture.h"
#include "dpy/Core.h"
#include "dpy/Driver.h"
#include "dpy/TextureHandler.h"
#include "lsd/LsdLog.h"
#include "spm/CameraNode.h"

namespace LSD {

bool GameEngineDebug::ToggleDebugCamera(const SPM::CameraNode* copy)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!driver)
        return false;
    if (!driver->IsDebugCameraOn()) {
        const SPM::CameraNode* const source = copy ? copy : driver->GetCamera();
        driver->SetDebugCameraCopy(source ? new SPM::CameraNode(*source) : new SPM::CameraNode);
    }
    driver->SetDebugCameraOn(!driver->IsDebugCameraOn());
    return driver->IsDebugCameraOn();
}

void GameEngineDebug::ShowTextureForDebug(const std::string& name)
{
    DPY::AbstractRenderer* const core = DPY::CurrentRenderer();
    if (!core)
        return;
    DPY::AbstractTexture* const texture = core->GetTextureHandler().GetTexture(name);
    if (!texture)
        return;
    if (!texture->IsLoaded())
        texture->RequestLoad();
    textures.push_back(texture);
}

void GameEngineDebug::DumpTexturesNames()
{
    DPY::AbstractRenderer* const core = DPY::CurrentRenderer();
    if (!core)
        return;
    std::vector<std::string> names;
    core->GetTextureHandler().ListTextureNames(names);
    SYS_LOG_ERROR(Logger(), "DumpTexturesNames", "AllTexturesNames List (count = %d ) ", static_cast<int>(names.size()));
    for (const std::string& name : names)
        SYS_LOG_ERROR(Logger(), "DumpTexturesNames", "%s", name.c_str());
}

} // namespace LSD
