/*
 * Holds the state a batch of sprites is drawn with and calls Flush before the effect, constants or
 * camera is replaced, so queued sprites still go out with the values they were added under.
 * SpriteCameraChange builds on this: it swaps the camera for a scope through SetCamera, which
 * flushes on entry and again on exit. The pointers set here are stored without taking ownership.
 */
#include "library/dev/src/dpy/SpriteRenderer.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/FixedFunctionStages.h"

namespace DPY {

namespace {

AbstractSpriteRenderer* CurrentSpriteRenderer()
{
    const Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    return renderer ? renderer->GetSpriteRenderer() : nullptr;
}

} // namespace

AbstractSpriteRenderer::AbstractSpriteRenderer(bool pointSprites, bool pointSize)
    : pointSprites(pointSprites), pointSize(pointSize)
{
    ResetCamera();
}

void AbstractSpriteRenderer::ResetCamera()
{
    builtInCamera.SetProjectionType(SPM::CameraNode::FlippedOrthographic);
    builtInCamera.SetNearFar(0.0f, 1.0f);
    cameraFitted = false;
}

void AbstractSpriteRenderer::SetShadingEffect(AbstractShadingEffect* effect)
{
    Flush();
    shadingEffect = effect;
}

void AbstractSpriteRenderer::SetShaderConstants(ShaderConstants* constants)
{
    Flush();
    shaderConstants = constants;
}

void AbstractSpriteRenderer::SetCamera(SPM::CameraNode* value)
{
    Flush();
    camera = value;
}

void AbstractSpriteRenderer::ApplyFixedStages()
{
    const Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!driver)
        return;
    if (batchTexture)
        FixedFunctionStages::ApplyTextured(*driver, batchTexture, 0xFFFFFFFFu);
    else
        FixedFunctionStages::ApplyUntextured(*driver);
}

AbstractSpriteRenderer::SpriteCameraChange::SpriteCameraChange(SPM::CameraNode* camera)
    : renderer(CurrentSpriteRenderer())
{
    // Without a core, renderer or sprite renderer the scope does nothing, and the destructor's
    // test of the same pointer skips the restore.
    if (!renderer)
        return;
    saved = renderer->GetCamera();
    renderer->SetCamera(camera);
}

AbstractSpriteRenderer::SpriteCameraChange::~SpriteCameraChange()
{
    if (renderer)
        renderer->SetCamera(saved);
}

} // namespace DPY
