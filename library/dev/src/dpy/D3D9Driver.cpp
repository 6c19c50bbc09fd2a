/*
 * Sends drawing state to the Direct3D device and avoids sending what it already holds. Setters
 * compare a value with a cache and pass changes to the Apply methods, which record a value once
 * the device accepts it; after a device reset ReapplyStates sends the recorded values again.
 * Camera, world, light and ambient values also go to the shared shader constant storage, so that
 * shaders and the fixed-function pipeline work from the same scene. The view and projection stored
 * by ApplyCamera feed the later world, light and shadow calculations, so the camera has to be
 * applied before them.
 */
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/D3D9Driver.h"

#include <algorithm>
#include <cstring>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Light.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Light.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {


namespace {

using Storage = DPY_ShaderGlobalConstantStorage;

// Asked for at each use and never kept, because the handler can release the device or make
// another.
D3D9::Device* Device()
{
    return D3D9DeviceHandler::GetDevice();
}

// Gives a missing device the same failure path as a call that the device refuses.
int32_t NoDevice()
{
    return D3D9::Result::INVALIDCALL;
}

// While this is false, world, light and shadow methods leave the shader constants alone, though
// SetWorldTransform and SetLight still talk to the device.
bool HasValidScreen()
{
    Core* const core = Core::PeekInstance();
    return core && core->GetGraphicConfiguration().GetScreen() != nullptr;
}

Storage* Constants()
{
    return Storage::UseInstance();
}

void SetVector(uint32_t id, float x, float y, float z, float w)
{
    // An id for which the storage has no data is skipped without an error.
    if (float* const data = Constants()->GetData(id)) {
        data[0] = x;
        data[1] = y;
        data[2] = z;
        data[3] = w;
    }
}

// Returns false for a matrix without an inverse and then leaves the output untouched.
bool Invert(const SPM::Mtx4x4& m, SPM::Mtx4x4& inverse)
{
    const D3D9::Matrix dm = ToDeviceMatrix(m);
    D3D9::Matrix out;
    if (!D3D9::D3DXMatrixInverse(&out, nullptr, &dm))
        return false;
    inverse = FromDeviceMatrix(out);
    return true;
}

// Treats the vector as a direction: the matrix's translation has no effect, and a scale in the
// matrix changes the length, since nothing is normalised.
SPM::V3d TransformNormal(const SPM::V3d& v, const SPM::Mtx4x4& m)
{
    const D3D9::Vector3 in{v.x, v.y, v.z};
    const D3D9::Matrix dm = ToDeviceMatrix(m);
    D3D9::Vector3 out;
    D3D9::D3DXVec3TransformNormal(&out, &in, &dm);
    return SPM::V3d(out.x, out.y, out.z);
}

// The fourth column of a 4x3 completed as 0, 0, 0, 1.
SPM::Mtx4x4 Complete(const SPM::Mtx4x3& m)
{
    return SPM::Mtx4x4(m);
}

D3D9::ColorValue ToColour(const Colour4& c)
{
    return D3D9::ColorValue{c.red, c.green, c.blue, c.alpha};
}

} // namespace

// Copies element by element without transposing, as both types are indexed by row and then column.
D3D9::Matrix ToDeviceMatrix(const SPM::Mtx4x4& m)
{
    D3D9::Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m(r, c);
    return out;
}

SPM::Mtx4x4 FromDeviceMatrix(const D3D9::Matrix& m)
{
    SPM::Mtx4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = m.m[r][c];
    return out;
}

// With row vectors the left matrix acts first, so passing world and view gives a matrix that takes
// points through world and then view.
SPM::Mtx4x4 MultiplyAsDevice(const SPM::Mtx4x4& a, const SPM::Mtx4x4& b)
{
    const D3D9::Matrix da = ToDeviceMatrix(a);
    const D3D9::Matrix db = ToDeviceMatrix(b);
    D3D9::Matrix out;
    D3D9::D3DXMatrixMultiply(&out, &da, &db);
    return FromDeviceMatrix(out);
}

D3D9Driver::D3D9Driver(AbstractRenderer& renderer)
{
    // Marks all sampler and stage entries as never sent. The two-dimensional arrays are filled as
    // one run of stages times types.
    std::fill(&samplerStates[0][0], &samplerStates[0][0] + kCachedStages * kSamplerTypes, kUnknown);
    std::fill(&stageStates[0][0], &stageStates[0][0] + kCachedStages * kStageTypes, kUnknown);
    // ReapplyStates is registered as the reset callback, which is how the cached state returns to
    // the device after ResetDevice.
    resetHandler = std::make_unique<DeviceResetHandler<D3D9Driver>>(this, &D3D9Driver::OnDeviceLost,
                                                                    &D3D9Driver::ReapplyStates);
    resetHandler->Connect(&renderer);
}

D3D9Driver::~D3D9Driver()
{
    // The callbacks end first, so that no device signal reaches a driver that is partly destroyed.
    resetHandler.reset();
    // The frame buffer's targets were made for this driver.
    delete GetFrameBufferColourTarget();
    delete GetFrameBufferDepthTarget();
    // Clears the stored pointers, which would otherwise still name the deleted targets.
    SetFrameBufferTargets(nullptr, nullptr);
}

// Sends without looking at the cache, which ReapplyStates depends on. The change counter also
// counts failed attempts, but the cache takes the value only on success, so a refused new value is
// tried again by the next SetRenderState.
bool D3D9Driver::ApplyRenderState(uint32_t state, uint32_t value)
{
    ++stateChanges;
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetRenderState(state, value) : NoDevice();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", "Error while setting render state %d, %d", static_cast<int>(state),
                      static_cast<int>(value));
        return false;
    }
    CacheRenderState(state, value);
    return true;
}

// Returns null for a state whose value is not known. Low state numbers use an array with a bit for
// each entry, the others a map. Separate bits, not a marker value, let any 32-bit value be cached.
const uint32_t* D3D9Driver::CachedRenderState(uint32_t state) const
{
    if (state < kIndexedRenderStates)
        return renderStatesKnown.test(state) ? &renderStates[state] : nullptr;
    const auto found = otherRenderStates.find(state);
    return found != otherRenderStates.end() ? &found->second : nullptr;
}

void D3D9Driver::CacheRenderState(uint32_t state, uint32_t value)
{
    if (state < kIndexedRenderStates) {
        renderStates[state] = value;
        renderStatesKnown.set(state);
    } else {
        otherRenderStates[state] = value;
    }
}

// Follows ApplyRenderState: send first, record on success.
bool D3D9Driver::ApplySamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    ++stateChanges;
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetSamplerState(sampler, type, value) : NoDevice();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", "Error while setting sampler state %d, %d, %d", static_cast<int>(sampler),
                      static_cast<int>(type), static_cast<int>(value));
        return false;
    }
    // Samplers past the cache and unknown types are never cached.
    if (sampler < kCachedStages && type < kSamplerTypes)
        samplerStates[sampler][type] = value;
    return true;
}

bool D3D9Driver::ApplyTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    ++stateChanges;
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetTextureStageState(stage, type, value) : NoDevice();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", "Error while setting texture state %d, %d, %d", static_cast<int>(stage),
                      static_cast<int>(type), static_cast<int>(value));
        return false;
    }
    // A stage or type outside the cache is still sent, but it is sent again on each call and is
    // not restored after a reset.
    if (stage < kCachedStages && type < kStageTypes)
        stageStates[stage][type] = value;
    return true;
}

// Setting a state to 1 twice reaches the device once; the second call returns before the change
// counter moves.
void D3D9Driver::SetRenderState(uint32_t state, uint32_t value)
{
    const uint32_t* const cached = CachedRenderState(state);
    if (cached && *cached == value)
        return;
    ApplyRenderState(state, value);
}

// Reads the device only when the value is unknown and then caches it, so later setters can compare
// with it and ReapplyStates will restore it. A failed read returns 0 and is not cached, so 0 can
// also mean failure.
uint32_t D3D9Driver::GetRenderState(uint32_t state)
{
    if (const uint32_t* const cached = CachedRenderState(state))
        return *cached;
    uint32_t value = 0;
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->GetRenderState(state, &value) : NoDevice();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return 0;
    }
    CacheRenderState(state, value);
    return value;
}

void D3D9Driver::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    // -1 means unknown in the cache, so it is always sent.
    if (sampler < kCachedStages && type < kSamplerTypes && value != kUnknown && samplerStates[sampler][type] == value)
        return;
    ApplySamplerState(sampler, type, value);
}

void D3D9Driver::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage < kCachedStages && type < kStageTypes && value != kUnknown && stageStates[stage][type] == value)
        return;
    ApplyTextureStageState(stage, type, value);
}

// Sends null to each cached stage whatever the cache says, and counts the sweep as one change.
// Where the call fails or there is no device the unbound bit is cleared, so a later UnbindTexture
// tries again.
void D3D9Driver::UnbindAllTextures()
{
    ++stateChanges;
    D3D9::Device* const device = Device();
    for (uint32_t stage = 0; stage < kCachedStages; ++stage) {
        currentTextures[stage] = nullptr;
        unbound.set(stage, device && !D3D9::Failed(device->SetTexture(stage, nullptr)));
    }
}

// Takes the device texture and the texture object separately, because a render target has only the
// first to offer. The failure text must be a format with one integer, the stage.
void D3D9Driver::BindTexture(uint32_t stage, void* deviceTexture, AbstractTexture* texture, const char* failure)
{
    ++stateChanges;
    D3D9::Device* const device = Device();
    const int32_t result =
        device ? device->SetTexture(stage, static_cast<D3D9::BaseTexture*>(deviceTexture)) : NoDevice();
    // Updated before the failure check: after a failed call the stage no longer counts as known to
    // be empty, and UnbindTexture will really send its null.
    if (stage < kCachedStages)
        unbound.set(stage, !D3D9::Failed(result) && !deviceTexture);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", failure, static_cast<int>(stage));
        return;
    }
    if (stage < kCachedStages)
        currentTextures[stage] = texture;
}

void D3D9Driver::SetTexture(uint32_t stage, AbstractTexture* texture)
{
    if (texture) {
        // Runs even when the texture is already bound, because its sampler settings can change
        // while it stays on the stage.
        texture->ApplySamplerStates(stage);
        if (stage < kCachedStages && currentTextures[stage] == texture)
            return;
        BindTexture(stage, texture->GetDeviceTexture(), texture, "Error while setting texture on stage %d");
        return;
    }
    // Taking the texture away is followed by disabling the stage's colour operation, so
    // fixed-function blending stops at this stage.
    UnbindTexture(stage);
    if (stage < kCachedStages)
        SetTextureStageState(stage, D3D9::TextureStage::COLOROP, D3D9::TextureOp::DISABLE);
}

void D3D9Driver::UnbindTexture(uint32_t stage)
{
    const bool cached = stage < kCachedStages;
    // The skip depends on the unbound bit, not on a null currentTextures entry, since that is also
    // null while a render target's texture is bound.
    if (cached && unbound.test(stage))
        return;
    ++stateChanges;
    D3D9::Device* const device = Device();
    const bool done = device && !D3D9::Failed(device->SetTexture(stage, nullptr));
    if (cached) {
        currentTextures[stage] = nullptr;
        unbound.set(stage, done);
    }
}

void D3D9Driver::SetTextureFromRenderTarget(uint32_t stage, AbstractRenderTarget* target)
{
    // Passing null as the texture object clears the stage's entry on success, so the next
    // SetTexture with a texture cannot match and will bind it. A null target empties the stage.
    BindTexture(stage, target ? target->GetDeviceTexture() : nullptr, nullptr,
                "Error while setting texture from render target on stage %d");
}

// Null shaders return the device to fixed-function processing.
void D3D9Driver::ResetShaders()
{
    ++stateChanges;
    if (D3D9::Device* const device = Device()) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}

void D3D9Driver::SetDepthStencilSurface(AbstractRenderTarget* target)
{
    D3D9::Device* const device = Device();
    // A null target is ignored and does not detach the current depth surface.
    if (!device || !target || !target->GetDeviceSurface())
        return;
    const int32_t result = device->SetDepthStencilSurface(static_cast<D3D9::Surface*>(target->GetDeviceSurface()));
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", "Error while setting DepthStencilSurface");
    }
}

void D3D9Driver::SetRenderTarget(uint32_t index, AbstractRenderTarget* target)
{
    D3D9::Device* const device = Device();
    if (!device || !target || !target->GetDeviceSurface())
        return;
    // Direct3D 9 sets the viewport to the full size of a new target 0, so a smaller viewport must
    // be set after this call.
    const int32_t result = device->SetRenderTarget(index, static_cast<D3D9::Surface*>(target->GetDeviceSurface()));
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", "Error while setting RenderTarget");
    }
}

void D3D9Driver::SetViewport(const SPM::Rectangle<int, int>& rectangle)
{
    SYS_LOG_TRACE(logger, "D3D9Driver", "Setting new Viewport (%d, %d) (%d x %d) ", rectangle.x, rectangle.y,
                  rectangle.width, rectangle.height);
    // Queued quads are drawn with the viewport they were queued under.
    if (Immediate2dQuadRenderer* const quads = Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
    D3D9::Viewport viewport;
    // The values must not be negative: -1 would turn into 4294967295 in the unsigned field.
    viewport.X = static_cast<uint32_t>(rectangle.x);
    viewport.Y = static_cast<uint32_t>(rectangle.y);
    viewport.Width = static_cast<uint32_t>(rectangle.width);
    viewport.Height = static_cast<uint32_t>(rectangle.height);
    // The full depth range is set each time, so no narrower range can stay behind.
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetViewport(&viewport) : NoDevice();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Driver", "Error while setting viewport");
    }
}

void D3D9Driver::SetScissorRect(const SPM::Rectangle<int, int>& rectangle)
{
    // Quads queued so far must be drawn first, or the new rectangle would clip them.
    if (Immediate2dQuadRenderer* const quads = Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
    SetRenderState(174, 1);
    // The device wants edges, not a size: x 10 with width 100 gives left 10 and right 110, the
    // right edge lying outside the area.
    const D3D9::Rect rect{rectangle.x, rectangle.y, rectangle.x + rectangle.width, rectangle.y + rectangle.height};
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetScissorRect(&rect) : NoDevice();
    if (D3D9::Failed(result))
        DPY_DisplayErrorMsg(result);
}

void D3D9Driver::ClearScissorRect()
{
    // Quads queued while the rectangle was in force still have to be drawn with it.
    if (Immediate2dQuadRenderer* const quads = Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
    SetRenderState(174, 0);
}

// A missing device or failed read gives a rectangle of zero size, which callers can tell apart by
// its width.
SPM::Rectangle<int, int> D3D9Driver::GetViewport()
{
    D3D9::Viewport viewport;
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->GetViewport(&viewport) : NoDevice();
    if (D3D9::Failed(result))
        return SPM::Rectangle<int, int>(0, 0, 0, 0);
    return SPM::Rectangle<int, int>(static_cast<int>(viewport.X), static_cast<int>(viewport.Y),
                                    static_cast<int>(viewport.Width), static_cast<int>(viewport.Height));
}

// Does nothing without a camera, so the previous matrices stay in force. The driver's own view and
// projection are stored whatever the device answers, but each shader constant changes only when
// the device accepted the matching matrix.
void D3D9Driver::ApplyCamera()
{
    SPM::CameraNode* const camera = GetCamera();
    if (!camera)
        return;
    D3D9::Device* const device = Device();
    const SPM::Mtx4x4 projection = camera->GetProjectionMatrix();
    StoreProjection(projection);
    const D3D9::Matrix deviceProjection = ToDeviceMatrix(projection);
    if (device && !D3D9::Failed(device->SetTransform(D3D9::Transform::PROJECTION, &deviceProjection)))
        Constants()->SetMatrix(Storage::eProjection, projection);
    const SPM::Mtx4x4 view = Complete(camera->GetViewMatrix());
    StoreView(view);
    const D3D9::Matrix deviceView = ToDeviceMatrix(view);
    if (device && !D3D9::Failed(device->SetTransform(D3D9::Transform::VIEW, &deviceView))) {
        Constants()->SetMatrix(Storage::eView, view);
        SPM::Mtx4x4 inverse;
        // A view without an inverse leaves the earlier inverse in the storage.
        if (Invert(view, inverse))
            Constants()->SetMatrix(Storage::eInverseView, inverse);
    }
}

void D3D9Driver::SetProjection(const SPM::Mtx4x4& matrix)
{
    // The given rows with the fourth column of a perspective projection.
    SPM::Mtx4x4 projection(static_cast<const SPM::Mtx4x3&>(matrix));
    // With row vectors this column makes w equal to the view-space z, so (2, 1, 10) gets w = 10
    // and is later divided by it. The caller's own fourth column is dropped, which makes the
    // method fit for perspective projections only.
    projection.column3[0] = 0.0f;
    projection.column3[1] = 0.0f;
    projection.column3[2] = 1.0f;
    projection.column3[3] = 0.0f;
    StoreProjection(projection);
    const D3D9::Matrix deviceProjection = ToDeviceMatrix(projection);
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetTransform(D3D9::Transform::PROJECTION, &deviceProjection) : NoDevice();
    if (D3D9::Failed(result))
        DPY_DisplayErrorMsg(result);
    Constants()->SetMatrix(Storage::eProjection, projection);
}

void D3D9Driver::GetProjection(SPM::Mtx4x4& projection)
{
    projection = SPM::Mtx4x4(static_cast<const SPM::Mtx4x3&>(GetProjectionMatrix()));
}

void D3D9Driver::SetWorldTransform(const SPM::Mtx4x3& world)
{
    SetWorldTransform(D3D9::Transform::WORLD, world);
}

// Serves texture matrices, the world matrix and the palette entries through one path. Only texture
// matrices are compared with a cache; the others are sent each time.
void D3D9Driver::SetWorldTransform(uint32_t transform, const SPM::Mtx4x3& matrix)
{
    // The subtraction is unsigned. TEXTURE0 is 16, so transform 18 gives stage 2, but transform 2
    // wraps to 4294967282; the next line accepts only a transform at or above TEXTURE0 whose stage
    // is cached.
    const uint32_t textureStage = transform - D3D9::Transform::TEXTURE0;
    const bool textureTransform = transform >= D3D9::Transform::TEXTURE0 && textureStage < kCachedStages;
    // Compares bytes, so 0.0 and -0.0 count as different, which costs no more than an extra call.
    if (textureTransform && textureTransformsKnown.test(textureStage)
        && std::memcmp(&textureTransforms[textureStage], &matrix, sizeof matrix) == 0)
        return;
    const SPM::Mtx4x4 world = Complete(matrix);
    const D3D9::Matrix deviceWorld = ToDeviceMatrix(world);
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetTransform(transform, &deviceWorld) : NoDevice();
    if (D3D9::Failed(result))
        DPY_DisplayErrorMsg(result);
    if (textureTransform) {
        ++stateChanges;
        textureTransforms[textureStage] = matrix;
        // A refused matrix stays unknown, so setting the same one again is not skipped.
        textureTransformsKnown.set(textureStage, !D3D9::Failed(result));
    }
    // Only WORLD and the palette entries after it have shader constants; texture and other
    // transforms end here.
    if (!HasValidScreen() || transform < D3D9::Transform::WORLD ||
        transform >= D3D9::Transform::WORLD + Storage::kPaletteEntries)
        return;
    const uint32_t n = transform - D3D9::Transform::WORLD;
    // Entry 0 is the world matrix proper and is combined with both view and projection. WORLD + 3
    // gives entry 3, stored as world times the current view, so palette entries have to be set
    // again after the camera moves.
    if (n == 0)
        Constants()->SetWorld(world, GetViewMatrix(), GetProjectionMatrix());
    else
        Constants()->SetPaletteEntry(n, MultiplyAsDevice(world, GetViewMatrix()));
}

void D3D9Driver::SetLight(uint32_t index, AbstractLight* light)
{
    if (!light)
        return;
    // The light must bring its device record up to date before it is read below.
    if (light->IsChanged())
        light->UpdateDeviceLight();
    D3D9::Light deviceLight;
    // A Direct3D 9 light keeps its own record, placed by its node's world matrix.
    const SPM::V3d& direction = light->GetDirection();
    if (const auto* const d3d9 = dynamic_cast<const D3D9Light*>(light)) {
        deviceLight = d3d9->GetDeviceLight();
    } else {
        deviceLight.Type = light->GetType();
        deviceLight.Diffuse = ToColour(light->GetColour());
        const SPM::V3d& position = light->GetPosition();
        deviceLight.Direction = D3D9::Vector3{direction.x, direction.y, direction.z};
        deviceLight.Position = D3D9::Vector3{position.x, position.y, position.z};
    }
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->SetLight(index, &deviceLight) : NoDevice();
    if (D3D9::Failed(result))
        DPY_DisplayErrorMsg(result);
    // Goes through the render-state cache, so setting several lights does not resend an unchanged
    // ambient colour.
    ApplyAmbientColour();
    if (!HasValidScreen())
        return;
    const Colour4& colour = light->GetColour();
    const Colour4& back = light->GetBackColour();
    // These constants have no light index: whichever light was set last is the one that shaders
    // see.
    SetVector(Storage::eLightDirectional, colour.red, colour.green, colour.blue, colour.alpha);
    SetVector(Storage::eLightDirectionalBack, back.red, back.green, back.blue, back.alpha);
    SetVector(Storage::eWorldLightDirection, direction.x, direction.y, direction.z, 0.0f);
    // Only the rotation of the view is wanted. Scale is removed first, so that the direction keeps
    // its length in view space.
    SPM::Mtx3 rotation = static_cast<const SPM::Mtx3&>(GetViewMatrix());
    if (rotation.IsNotUnitScale())
        rotation.Orthonormalize();
    const SPM::V3d viewDirection = TransformNormal(direction, SPM::Mtx4x4(SPM::Mtx4x3(rotation, SPM::V3d())));
    SetVector(Storage::eLightDirection, viewDirection.x, viewDirection.y, viewDirection.z, 0.0f);
    // A light without a shadow leaves the direction of the last one that casts a shadow in place.
    if (light->CastsShadow())
        SetVector(Storage::eShadowDirection, viewDirection.x, viewDirection.y, viewDirection.z, 0.0f);
}

void D3D9Driver::EnableLight(uint32_t index, bool enable)
{
    D3D9::Device* const device = Device();
    const int32_t result = device ? device->LightEnable(index, enable) : NoDevice();
    if (D3D9::Failed(result))
        DPY_DisplayErrorMsg(result);
}

void D3D9Driver::SetLightingEnabled(bool enable)
{
    SetRenderState(D3D9::RenderState::LIGHTING, enable ? 1 : 0);
}

// Takes a direction in world space and stores it in view space, so it has to be called again when
// the view changes.
void D3D9Driver::SetShadowDirection(const SPM::V3d& direction)
{
    if (!HasValidScreen())
        return;
    const SPM::V3d viewDirection = TransformNormal(direction, GetViewMatrix());
    SetVector(Storage::eShadowDirection, viewDirection.x, viewDirection.y, viewDirection.z, 0.0f);
}

// Shaders hold view-space positions, so the stored matrix first undoes the view and then applies
// the given world-to-light projection. It is tied to the current view and must be set again after
// the camera moves. A view without an inverse leaves the old constant.
void D3D9Driver::SetLightProjection(const SPM::Mtx4x4& projection)
{
    if (!HasValidScreen())
        return;
    SPM::Mtx4x4 inverseView;
    if (!Invert(GetViewMatrix(), inverseView))
        return;
    Constants()->SetMatrix(Storage::eViewToLightProj, MultiplyAsDevice(inverseView, projection));
}

void D3D9Driver::SetLightProjection(const SPM::Mtx4x3& lightView, const SPM::Mtx4x4& lightProjection,
                                    const SPM::Mtx4x3& bias)
{
    // World points pass through the light's view, its projection and then the bias; the bias must
    // come last because it adjusts projected coordinates.
    SetLightProjection(MultiplyAsDevice(MultiplyAsDevice(Complete(lightView), lightProjection), Complete(bias)));
}

// The device takes the colour packed in one integer, the shaders take it as four floats, and both
// come from the same stored value.
void D3D9Driver::ApplyAmbientColour()
{
    SetRenderState(D3D9::RenderState::AMBIENT, GetAmbientColour());
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
    LUA::UnpackArgbColor(GetAmbientColour(), red, green, blue, alpha);
    SetVector(Storage::eLightAmbient, red, green, blue, alpha);
}

void D3D9Driver::SetColorVertexEnabled(bool enable)
{
    SetRenderState(D3D9::RenderState::COLORVERTEX, enable ? 1 : 0);
}

// Uses the Apply methods, because the cache already holds these values and the setters would skip
// them all. Lights, the viewport, transforms and bound textures are not sent from here and have to
// be set again by their users.
void D3D9Driver::ReapplyStates()
{
    // A reset leaves the device's transforms at their defaults.
    textureTransformsKnown.reset();
    // Clears the records of bound textures too, so the next SetTexture on a stage binds again even
    // for the same texture.
    UnbindAllTextures();
    for (uint32_t state = 0; state < kIndexedRenderStates; ++state)
        if (renderStatesKnown.test(state))
            ApplyRenderState(state, renderStates[state]);
    // A copy: applying writes the cache again.
    const std::map<uint32_t, uint32_t> others = otherRenderStates;
    for (const auto& entry : others)
        ApplyRenderState(entry.first, entry.second);
    for (uint32_t stage = 0; stage < kCachedStages; ++stage) {
        currentTextures[stage] = nullptr;
        for (uint32_t type = 0; type < kSamplerTypes; ++type)
            if (samplerStates[stage][type] != kUnknown)
                ApplySamplerState(stage, type, samplerStates[stage][type]);
        for (uint32_t type = 0; type < kStageTypes; ++type)
            if (stageStates[stage][type] != kUnknown)
                ApplyTextureStageState(stage, type, stageStates[stage][type]);
    }
}

} // namespace DPY
