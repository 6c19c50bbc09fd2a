/*
 * Renders a picture of one element into a named texture, for scripts through the global Snapshot
 * table. Camera settings are kept between calls and applied by RenderElementSnapshot, which runs
 * Prepare, BuildCamera, Render and Restore in that order. Prepare moves the element to a neutral
 * placement and records its former state in saved, Render draws and publishes the image, and
 * Restore puts the state back. When the model is not ready or the target can't be prepared, an
 * empty image may be published under the name instead, and the element is registered for device
 * recovery.
 */
#include "library/dev/src/lsd/Screenshot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <lua.hpp>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/RenderToTextureHelper.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/Transform.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/Model.h"

namespace LSD {

namespace {

// The far plane never drops below 51, so it stays beyond the near plane even for tiny elements.
constexpr float kNearPlane = 50.0f;
constexpr float kMinimumFarPlane = 51.0f;
// The largest placeholder made without a display to ask.
constexpr uint32_t kLargestPlaceholder = 4096;

// What the render-to-texture helper would accept.
bool IsSnapshotSize(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return false;
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    const uint32_t maxWidth = renderer ? renderer->GetHardwareCapabilities().GetMaxTextureWidth() : kLargestPlaceholder;
    const uint32_t maxHeight =
        renderer ? renderer->GetHardwareCapabilities().GetMaxTextureHeight() : kLargestPlaceholder;
    return width <= maxWidth && height <= maxHeight;
}

void SnapshotPlayAnimation(MDL::Model& instance, const std::string& name)
{
    const SYS::Symbol clip = SYS::Symbol::FromString(name);
    // The reset comes before the lookup, so an unknown clip name still leaves the animation reset,
    // with nothing played.
    instance.ResetAnimation(false);
    if (const MDL::AbstractClip* const found = instance.GetClip(clip))
        instance.GetPlayer().Play(clip, const_cast<MDL::AbstractClip*>(found));
}

// Only a live element: a deleted element's face is refused.
Element* SnapshotElementArgument(lua_State* L, int index)
{
    return lua_istable(L, index) ? LuaGetElement(L, index) : nullptr;
}

float SnapshotNumber(lua_State* L, int index)
{
    // Tests the exact type, so a numeric string counts as 0 here, while the camera setters use
    // lua_isnumber and accept one.
    return lua_type(L, index) == LUA_TNUMBER ? float(lua_tonumber(L, index)) : 0.0f;
}

} // namespace

Screenshot::Screenshot() : GAF::GameEngineComponentWithLuaBindings("Snapshot")
{
}

void Screenshot::SetCameraPitchYaw(float pitchValue, float yawValue)
{
    pitch = pitchValue;
    yaw = yawValue;
}

void Screenshot::SetCameraZoomFov(float zoomValue, float fieldOfView)
{
    zoom = zoomValue;
    camera.SetFieldOfView(fieldOfView);
}

// The camera's field of view is left as it was; a script that wants a known one must set it again.
void Screenshot::Reset()
{
    pitch = 0.0f;
    yaw = 0.0f;
    zoom = 1.0f;
    width = 0;
    height = 0;
    aimHotPoint.clear();
    offset = SPM::V3d();
    aimTarget = SPM::V3d();
    cameraRadius = 0;
    boundingRadius = 0.0f;
    saved.animCounterDone = 0;
}

float Screenshot::ComputeDistance() const
{
    const float halfAngle = camera.GetHalfFieldOfView();
    // An angle or zoom close to zero would make the division blow up, so the radius itself serves
    // as the distance.
    if (std::fabs(halfAngle) < 0.001f || std::fabs(zoom) < 0.001f)
        return float(cameraRadius);
    // Distance at which the radius spans the half angle, given in degrees, then divided by the
    // zoom. Radius 100, half angle 45 and zoom 2 give 100 / (1 * 2) = 50.
    return float(cameraRadius) / (std::tan(halfAngle * float(M_PI) / 180.0f) * zoom);
}

float Screenshot::ComputeFarPlane(float bounding, float distance)
{
    // Reaches past the far side of the bounding sphere with a margin: radius 100 at distance 300
    // gives 500, while radius 10 at distance 20 gives 40 and is raised to 51.
    return std::max(2.0f * bounding + distance, kMinimumFarPlane);
}

void Screenshot::BuildCamera()
{
    const SPM::V3d centre = aimTarget + offset;
    const float distance = ComputeDistance();
    camera.SetNearFar(kNearPlane, ComputeFarPlane(boundingRadius, distance));
    if (height != 0) {
        camera.SetFixedAspect(true);
        // Both sides are cast first, as integer division would turn 100 by 200 into 0 instead of
        // 0.5.
        camera.SetAspect(float(width) / float(height));
    }
    SPM::Mtx4x3 orbit = SPM::Mtx4x3::Identity();
    orbit.SetOrbit(centre, pitch, yaw, distance);
    camera.SetLocalMatrix(orbit);
}

void Screenshot::RenderElementSnapshot(Element& element, uint32_t widthValue, uint32_t heightValue,
                                       const std::string& textureName, bool force, const std::string& animation)
{
    SYS_LOG_DEBUG(Logger(), "Screenshot", "Taking snapshot on element : '%s' with animation '%s'",
                  textureName.c_str(), animation.c_str());
    GUI::TextureHandler* const textures = GUI::TextureHandler::PeekInstance();
    // An existing texture of that name is reused unless force is set; without a texture handler
    // the check is skipped and rendering goes on.
    if (!force && textures && textures->Find(textureName))
        return;
    AbstractModel* const model = element.GetModel();
    if (!model || !model->HasInstance())
        return;
    // Nothing can be drawn or published at no size.
    if (widthValue == 0 || heightValue == 0)
        return;
    // Stored before the steps below, since BuildCamera takes the aspect from them and Render the
    // target size.
    width = widthValue;
    height = heightValue;
    Prepare(element, animation);
    BuildCamera();
    Render(element, textureName);
    // Prepare saves state only for a ready model; restoring otherwise would write values from an
    // earlier snapshot onto this element.
    if (modelReady)
        Restore(element, animation);
}

void Screenshot::Prepare(Element& element, const std::string& animation)
{
    AbstractModel& model = *element.GetModel();
    modelReady = model.IsReady() && !model.IsStillLoading();
    // Measured before the early return because BuildCamera needs it for the far plane even when
    // the model is not ready.
    boundingRadius = element.GetVolume().GetBoundingSphere().GetRadius();
    if (!modelReady)
        return;
    MDL::Model* const instance = model.GetInstance();
    saved.mixerActive = instance && instance->GetUseMixer();
    if (instance)
        instance->SetUseMixer(false);
    saved.animationTime = model.GetAnimTime();
    saved.animationName = model.GetCurrentAnimName();
    saved.attachedTo = element.GetAttachedTo();
    // The object it is attached to is neutralised as well, so neither placement affects the
    // picture. Both local matrices are kept for Restore.
    if (saved.attachedTo) {
        saved.attachedToMatrix = saved.attachedTo->GetTransform().GetLocalMatrix();
        saved.attachedTo->SetMatrix(SPM::Mtx4x3::Identity());
    }
    saved.matrix = element.GetTransform().GetLocalMatrix();
    element.SetMatrix(SPM::Mtx4x3::Identity());
    if (!animation.empty()) {
        // Read before Animate, so that Restore can undo whatever the snapshot's animation does to
        // the counter.
        saved.animCounterDone = int32_t(element.GetAttribute(Key::AnimCounterDone));
        if (instance)
            SnapshotPlayAnimation(*instance, animation);
        // Steps half the duration forward to show the clip in mid-motion: a duration of 40
        // advances by 20.
        element.Animate(model.GetAnimDuration() * 0.5f);
    }
    // Looked up last, once the matrices are neutral and the pose is set, because both can move the
    // hot point. If it isn't found, a default vector is the target.
    SPM::Mtx4x3 hotPoint = SPM::Mtx4x3::Identity();
    aimTarget = element.GetHotPoint(aimHotPoint, hotPoint) ? hotPoint.pos : SPM::V3d();
}

void Screenshot::Render(Element& element, const std::string& textureName)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    // Remembered so the driver gets its own camera back at the end; the snapshot camera is a
    // member and must not stay installed.
    SPM::CameraNode* const formerCamera = driver ? driver->GetCamera() : nullptr;
    if (driver)
        driver->SetCamera(&camera);
    std::unique_ptr<DPY::Helper::FogStackChange> fog;
    if (renderer)
        fog = std::make_unique<DPY::Helper::FogStackChange>(0, 0xFF000000u, 0.0f, 0.0f, 0.0f);

    DPY::RenderToTextureHelper target(width, height, textureName);
    GUI::TextureHandler* const textures = GUI::TextureHandler::PeekInstance();
    // The target is not prepared at all for a model that isn't ready; that case goes straight to
    // the placeholder branch.
    if (modelReady && target.PrepareRender(0)) {
        element.RenderNow(false);
        // The pixels are read while the snapshot target is still current, before the default
        // targets return.
        const std::unique_ptr<DPY::Image> image(target.GetResultAsImage(width, height));
        target.RestoreDefaultTargets();
        element.DropDeviceRecoveryIfUnused();
        if (image && textures)
            textures->PublishImage(textureName, *image);
    } else if (!element.HasDeviceRecovery() && IsSnapshotSize(width, height)) {
        // The name exists from now on; the device-recovered function can
        // take the snapshot again.
        element.RegisterDeviceRecovery();
        DPY::Image empty;
        empty.Construct(width, height, DPY::TextureFormat::A8R8G8B8);
        if (textures)
            textures->PublishImage(textureName, empty);
    }
    // Undone in reverse order of set-up: fog first, then the camera.
    fog.reset();
    if (driver)
        driver->SetCamera(formerCamera);
}

void Screenshot::Restore(Element& element, const std::string& animation)
{
    if (saved.attachedTo)
        saved.attachedTo->SetMatrix(saved.attachedToMatrix);
    element.SetMatrix(saved.matrix);
    AbstractModel& model = *element.GetModel();
    MDL::Model* const instance = model.GetInstance();
    // Must be the same animation string that Prepare received, since the counter was saved only if
    // it was not empty.
    if (!animation.empty()) {
        if (instance)
            SnapshotPlayAnimation(*instance, saved.animationName);
        // Set after the former clip is started again, so that it resumes at the saved time and not
        // at its beginning.
        model.SetAnimTime(saved.animationTime);
        element.SetAttribute(Key::AnimCounterDone, saved.animCounterDone);
    }
    if (instance)
        instance->SetUseMixer(saved.mixerActive);
    // A zero step refreshes the pose through the mixer without advancing time.
    if (saved.mixerActive && model.GetMixer())
        element.Animate(0.0f);
    // Cleared so that no pointer to another element is kept between snapshots.
    saved.attachedTo = nullptr;
}

void Screenshot::CreateLuaTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Snapshot");
    LuaPlus::BindObject(table, this);
    RegisterLuaFunctions(table);
}

void Screenshot::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("CreateTextureFromElement", this, &Screenshot::CreateTextureFromElementLua);
    table.RegisterObjectFunctor("SetCameraOffset", this, &Screenshot::SetCameraOffsetLua);
    table.RegisterObjectFunctor("SetCameraPitchYaw", this, &Screenshot::SetCameraPitchYawLua);
    table.RegisterObjectFunctor("SetCameraZoomFov", this, &Screenshot::SetCameraZoomFovLua);
    table.RegisterObjectFunctor("SetCameraRadius", this, &Screenshot::SetCameraRadiusLua);
    table.RegisterObjectFunctor("SetModelKey", this, &Screenshot::SetModelKeyLua);
    table.RegisterObjectFunctor("Reset", this, &Screenshot::ResetLua);
}

int Screenshot::CreateTextureFromElementLua(Screenshot& self, lua_State* L)
{
    // Slot 1 is the Snapshot table, so script arguments start at 2. A bad element makes the call
    // do nothing, without raising an error.
    Element* const element = SnapshotElementArgument(L, 2);
    if (!element)
        return 0;
    const float widthValue = SnapshotNumber(L, 3);
    const float heightValue = SnapshotNumber(L, 4);
    const char* const name = lua_type(L, 5) == LUA_TSTRING ? lua_tostring(L, 5) : "";
    // Only a real boolean true forces a new picture; a number or string counts as false.
    const bool force = lua_type(L, 6) == LUA_TBOOLEAN && lua_toboolean(L, 6);
    const char* const animation = lua_type(L, 7) == LUA_TSTRING ? lua_tostring(L, 7) : "";
    // Converting a negative float to unsigned is undefined, so such sizes become 0, which
    // RenderElementSnapshot refuses. Fractions are cut: 128.7 gives 128.
    self.RenderElementSnapshot(*element, widthValue > 0.0f ? uint32_t(widthValue) : 0u,
                               heightValue > 0.0f ? uint32_t(heightValue) : 0u, name, force, animation);
    return 0;
}

int Screenshot::SetCameraOffsetLua(Screenshot& self, lua_State* L)
{
    if (!lua_istable(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    SPM::V3d value;
    const char* const axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        lua_getfield(L, 2, axes[axis]);
        // A missing or non-numeric axis reads as 0, so {x = 5} gives (5, 0, 0). The pop keeps the
        // stack level for the next axis.
        value[axis] = SnapshotNumber(L, -1);
        lua_pop(L, 1);
    }
    self.SetCameraOffset(value);
    return 0;
}

int Screenshot::SetCameraPitchYawLua(Screenshot& self, lua_State* L)
{
    // luaL_argerror does not return, and both arguments are checked before the setter runs, so a
    // bad call leaves the old angles in place.
    if (!lua_isnumber(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (!lua_isnumber(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    self.SetCameraPitchYaw(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)));
    return 0;
}

int Screenshot::SetCameraZoomFovLua(Screenshot& self, lua_State* L)
{
    if (!lua_isnumber(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    if (!lua_isnumber(L, 3))
        return luaL_argerror(L, 3, "bad argument");
    // A zoom near zero is accepted here; ComputeDistance deals with it.
    self.SetCameraZoomFov(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)));
    return 0;
}

int Screenshot::SetCameraRadiusLua(Screenshot& self, lua_State* L)
{
    if (!lua_isnumber(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    self.SetCameraRadius(float(lua_tonumber(L, 2)));
    return 0;
}

int Screenshot::SetModelKeyLua(Screenshot& self, lua_State* L)
{
    // Checks the exact type because lua_isstring would also let numbers through.
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "bad argument");
    self.SetModelKey(lua_tostring(L, 2));
    return 0;
}

int Screenshot::ResetLua(Screenshot& self, lua_State*)
{
    self.Reset();
    return 0;
}

} // namespace LSD
