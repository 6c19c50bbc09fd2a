/*
 * Drives the renderer's debug aids: a frozen culling camera, textures kept on show, and labels and
 * axes drawn over elements. Each function first looks up the current renderer or batch renderer
 * and gives up quietly when there is none. The camera state lives in the driver, while the shown
 * textures are listed in the object. The overlays depend on numbered flags, which Lua switches
 * through SetDebugDrawFlag.
 */
#include "library/dev/src/lsd/GameEngineDebug.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Symbol.h"

namespace LSD {

bool GameEngineDebug::ToggleDebugCamera(const SPM::CameraNode* copy)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!driver)
        return false;
    if (!driver->IsDebugCameraOn()) {
        // The caller's camera wins over the driver's; with neither, a default node is used. The
        // copy is installed before the switch goes on, and switching off leaves it in place.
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
    // Point sampling, and not unloaded for being unused.
    texture->SetFilter(0);
    texture->MarkUsed();
    // Plain pointers, with no search for duplicates: showing one name twice lists it twice.
    // Clearing the list deletes no texture.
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
    // Names go through "%s", so a percent sign in one is printed and not read as a format.
    for (const std::string& name : names)
        SYS_LOG_ERROR(Logger(), "DumpTexturesNames", "%s", name.c_str());
}

void GameEngineDebug::DrawElementOverlays(Element& element)
{
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    if (!batch)
        return;
    const SPM::Mtx4x3& world = element.GetTransform().GetNode().GetWorldMatrix();
    if (batch->IsDebugFlagSet(24))
        batch->AddTextAtWorldPosition(world.pos, element.GetName(), SPM::V2d(-16.0f, -16.0f));
    static const SYS::Symbol startingPoint = SYS::Symbol::FromCString("IsStartingPoint");
    static const SYS::Symbol targetName = SYS::Symbol::FromCString("TargetName");
    if (batch->IsDebugFlagSet(21) && element.HasAttribute(startingPoint)) {
        const std::string target =
            element.HasAttribute(targetName) ? element.GetSymbolAttribute(targetName).ToString() : std::string();
        // Same anchor for all three texts; offsets of -16, -32 and -48 keep them apart when flags
        // 21 and 24 are both on.
        batch->AddTextAtWorldPosition(world.pos, target, SPM::V2d(-32.0f, -32.0f));
        batch->AddTextAtWorldPosition(world.pos, element.GetName(), SPM::V2d(-48.0f, -48.0f));
        batch->AddAxes(world, 10.0f);
    }
    if (batch->IsDebugFlagSet(25))
        batch->AddAxes(world, 20.0f);
}

} // namespace LSD
