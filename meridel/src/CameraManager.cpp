/*
 * Keeps one current camera and, on each Compute, moves a viewer element of the level to it, adds
 * shake and hands its field of view to the director's current cameraman. Scripts drive it through
 * the wrappers registered by BindToLua, which also looks up the viewer and collider elements, so
 * the level has to be set before that call for them to be found. Cameras come from a script table
 * or an XML file and are handed to their script tables, while the manager holds the trajectories
 * that moving cameras use. After a Reset, the next Compute that has a camera activates again.
 */
#include "meridel/src/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/spm/Mtx3.h"
#include "meridel/src/Camera.h"
#include "meridel/src/CityKeys.h"
#include "meridel/src/MeridelLog.h"
#include "meridel/src/ThirdPersonCamera.h"
#include "meridel/src/Trajectory.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace Meridel {

namespace {

const SYS::LoggerPtr& ManagerLogger()
{
    return Logger("CameraManager");
}

// A camera argument: its table's "__object", null for nil; anything else is
// an argument error.
Camera* CameraArgument(lua_State* L, int index)
{
    // A missing argument counts as nil, so a script calling SetCurrentCamera with no argument
    // clears the current camera.
    if (lua_isnil(L, index) || lua_isnone(L, index))
        return nullptr;
    if (lua_type(L, index) != LUA_TTABLE)
        LuaPlus::ThrowObjectExpected<Camera>(L, index);
    return Camera::FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, index));
}

// The counterpart of CameraArgument: a null camera becomes nil, any other is pushed as its own
// table. Either way one value lands on the stack, so LuaManagerGetCurrentCamera can return 1
// without a check.
void PushCamera(lua_State* L, Camera* camera)
{
    if (!camera) {
        lua_pushnil(L);
        return;
    }
    camera->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

void LuaManagerReset(CameraManager& self)
{
    self.Reset();
}

int LuaManagerCreateFromConfig(CameraManager& self, lua_State* L)
{
    // The result is passed through because it is the number of Lua values pushed: 1 for a camera,
    // 0 for a failure.
    return self.CreateCameraFromConfigLUA(L);
}

int LuaManagerCreateFromFile(CameraManager& self, std::string path)
{
    // This int is the number of cameras registered, unlike the one above, which counts values on
    // the Lua stack.
    return self.CreateAndRegisterCamerasFromFile(path);
}

int LuaManagerDestroyCamera(CameraManager& self, lua_State* L)
{
    // Stack index 1 holds the manager itself, so the script's own arguments start at 2.
    self.DestroyCamera(CameraArgument(L, 2));
    return 0;
}

void LuaManagerActivate(CameraManager& self)
{
    self.Activate();
}

void LuaManagerSetCommandsEnabled(CameraManager& self, bool enabled)
{
    // Only the wish is stored: commandsEnabled takes it over when a cameraman of the Legacy group
    // is next selected.
    self.SetCommandsWanted(enabled);
}

int LuaManagerGetCurrentCamera(CameraManager& self, lua_State* L)
{
    PushCamera(L, self.GetCurrentCamera());
    return 1;
}

int LuaManagerSetCurrentCamera(CameraManager& self, lua_State* L)
{
    self.SetCurrentCamera(CameraArgument(L, 2));
    return 0;
}

int LuaManagerSelectCamera(CameraManager& self, lua_State* L)
{
    Camera* const camera = CameraArgument(L, 2);
    self.SelectCamera(camera, lua_toboolean(L, 3) != 0);
    return 0;
}

// The camera is told it is deselected but stays current, so Compute goes on using it.
void LuaManagerDeselectCurrent(CameraManager& self)
{
    if (Camera* const camera = self.GetCurrentCamera())
        camera->OnDeselect();
}

void LuaManagerRefreshCurrent(CameraManager& self)
{
    if (Camera* const camera = self.GetCurrentCamera()) {
        // A deselect and select pair makes the camera start over; the null says there is no
        // previous camera to come from.
        camera->OnDeselect();
        camera->OnSelect(nullptr);
    }
}

void LuaManagerCompute(CameraManager& self, float dt)
{
    self.Compute(dt);
}

// Collision bits are whole numbers a mask holds (-1 being every bit); any
// other number is the script's mistake.
uint32_t CameraBitsArgument(double value, int index)
{
    // The finite test comes first, so NaN and infinities are refused; the floor comparison refuses
    // fractions such as 1.5. The range joins the signed and unsigned 32-bit ranges, since scripts
    // may write a mask either way.
    if (!std::isfinite(value) || value != std::floor(value) || value < -2147483648.0 || value > 4294967295.0)
        throw LuaPlus::LuaArgumentError(index, "collision bits expected");
    // Converting a negative double straight to an unsigned type is undefined in C++, so the value
    // passes through a signed 64-bit integer. That way -1 becomes 4294967295, all 32 bits set, the
    // same mask as a script writing 4294967295.
    return uint32_t(int64_t(value));
}

void LuaManagerSetCameraBits(CameraManager& self, double category, double collide)
{
    // Both arguments are checked before the call, so a bad second mask leaves the first one
    // unapplied too.
    self.SetCameraBits(CameraBitsArgument(category, 2), CameraBitsArgument(collide, 3));
}

void LuaManagerFollowHotPoint(CameraManager& self, std::string name)
{
    self.SetHotPointName(name);
}

int LuaManagerGetTrajectoryManager(CameraManager& self, lua_State* L)
{
    self.GetTrajectoryManager().GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

const SYS::Symbol& InvisibleOnMapKey()
{
    return GetCityKeys().invisibleOnMap;
}

// Compared with a cameraman's group to decide whether this manager's commands run.
const char* const kLegacyGroup = "Legacy";
const char* const kViewerElementName = "CameraViewer_LUA";
const char* const kColliderElementName = "CameraCollider_LUA";

} // namespace

LSD::Element* LevelEngineCameraLevel::FindLevelElement(const std::string& name)
{
    // Without an engine each lookup gives null, which BindToLua treats like an element missing
    // from the level.
    return levelEngine ? levelEngine->FindElement(name) : nullptr;
}

void LevelEngineCameraLevel::SetPlayerViewElement(LSD::Element* element)
{
    if (levelEngine)
        levelEngine->SetFollowedElement(element);
}

CameraManager::CameraManager(float cameraRate, ::Camera::CameraDirector* director)
    : director(director), cameraRate(cameraRate)
{
    // Paired with RemoveObserver in the destructor; the director holds a plain pointer to this
    // object in between.
    if (director)
        director->AddObserver(this);
}

CameraManager::~CameraManager()
{
    // Scripts may keep a camera's table: its methods are refused from now on,
    // and no camera reaches the trajectories going with the manager.
    currentCamera = nullptr;
    // The set is emptied into a local one before the loop, so a ForgetCamera call made while a
    // camera is detached or deleted erases from the empty member and cannot invalidate the
    // iterator in use here.
    std::set<Camera*> left;
    left.swap(cameras);
    for (Camera* const camera : left) {
        camera->SetManager(nullptr);
        delete camera;
    }
    if (director)
        director->RemoveObserver(this);
    delete commandCategory;
    // A script can hold the table longer than the manager lives, so the pointer back to the
    // manager is removed from it.
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
    registerCamera.reset();
    luaObject.Reset();
}

// The manager owns the category, so a second call deletes the earlier one; deleting the initial
// null does nothing.
void CameraManager::CreateCommandCategory(IPT::CommandParser& parser)
{
    delete commandCategory;
    commandCategory = parser.CreateCategory("MrdCameraCommandGroup");
}

void CameraManager::OnCameramanSelected(::Camera::Cameraman* cameraman)
{
    // Cameramen of other groups leave the commands as they are. For a Legacy one, the commands
    // come back only if scripts still want them, so a wish of false outlives any number of
    // selections.
    if (cameraman && cameraman->GetGroup() == kLegacyGroup)
        commandsEnabled = commandsWanted;
}

void CameraManager::OnCameramanUnselected(::Camera::Cameraman* cameraman)
{
    if (cameraman && cameraman->GetGroup() == kLegacyGroup)
        commandsEnabled = false;
}

// Forgets the current camera without deleting it or any other camera, since those belong to their
// tables. The level's element pointers are dropped too, so the viewer stays unmoved until
// BindToLua looks them up again. The level, the director, the table and the wish for commands are
// kept.
void CameraManager::Reset()
{
    shakeDuration = 0.0f;
    shakeAmplitude = 0.0f;
    shakePhase = 0.0f;
    shakeElapsed = 0.0f;
    currentCamera = nullptr;
    viewerElement = nullptr;
    colliderElement = nullptr;
    lastFov = 0.0f;
    hotPointName.clear();
    // Makes the next Compute with a camera run Activate again.
    activated = false;
    trajectories.DeleteAllTrajectories();
}

void CameraManager::BindToLua(LuaPlus::LuaObject& table)
{
    // Has to come before the lookups below, because it clears the element pointers they fill in.
    // Binding again therefore starts from a clean state, with cameras made earlier still alive.
    Reset();
    luaObject = table;
    LuaPlus::BindObject(table, this);
    CameraManager* const self = nullptr;
    table.RegisterObjectDirect("ResetC", self, &LuaManagerReset);
    table.RegisterObjectFunctor("CreateCameraFromConfig", self, &LuaManagerCreateFromConfig);
    table.RegisterObjectDirect("CreateAndRegisterCamerasFromFile", self, &LuaManagerCreateFromFile);
    table.RegisterObjectFunctor("DestroyCamera", self, &LuaManagerDestroyCamera);
    table.RegisterObjectDirect("Activate", self, &LuaManagerActivate);
    table.RegisterObjectDirect("SetCommandsEnabled", self, &LuaManagerSetCommandsEnabled);
    table.RegisterObjectFunctor("GetCurrentCamera", self, &LuaManagerGetCurrentCamera);
    table.RegisterObjectFunctor("SetCurrentCamera", self, &LuaManagerSetCurrentCamera);
    table.RegisterObjectFunctor("SelectCamera", self, &LuaManagerSelectCamera);
    table.RegisterObjectDirect("DeselectCurrentCamera", self, &LuaManagerDeselectCurrent);
    table.RegisterObjectDirect("RefreshCurrentCamera", self, &LuaManagerRefreshCurrent);
    table.RegisterObjectDirect("Compute", self, &LuaManagerCompute);
    table.RegisterObjectDirect("SetCameraBits", self, &LuaManagerSetCameraBits);
    table.RegisterObjectDirect("FollowHotPoint", self, &LuaManagerFollowHotPoint);
    table.RegisterObjectFunctor("GetTrajectoryManager", self, &LuaManagerGetTrajectoryManager);
    // The function is stored as it is at this moment, so the script has to define RegisterCamera
    // in the table before binding; one assigned later is not seen by the file loader.
    registerCamera = table["RegisterCamera"];

    if (level) {
        // A null level leaves both pointers as Reset set them, and the manager then runs without
        // moving anything.
        viewerElement = level->FindLevelElement(kViewerElementName);
        colliderElement = level->FindLevelElement(kColliderElementName);
    }
    // The minimap scripts leave these two out.
    if (viewerElement)
        viewerElement->SetAttribute(InvisibleOnMapKey(), 1.0);
    else
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "No element \"%s\" in the level: the viewer is not moved",
                      kViewerElementName);
    if (colliderElement)
        colliderElement->SetAttribute(InvisibleOnMapKey(), 1.0);
}

int CameraManager::CreateCameraFromConfigLUA(lua_State* L)
{
    // The configuration is required, while the target at index 3 is optional: anything but a table
    // there leaves the element null.
    if (lua_type(L, 2) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    const LuaPlus::LuaObject config(state, L, 2);
    LSD::Element* element = nullptr;
    if (lua_type(L, 3) == LUA_TTABLE)
        element = LUA::GetObjectFromTable<LSD::Element>(LuaPlus::LuaObject(state, L, 3));
    const std::string name = LUA::GetStringField(config, "name", "");
    const std::string kind = LUA::GetStringField(config, "class", "");

    std::unique_ptr<Camera> camera = MakeCamera(kind, name, element);
    if (!camera) {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Couldn't create camera \"%s\": type unknown", kind.c_str());
        return 0;
    }
    // The manager is set before the configuration is read, so the camera can already reach it
    // while configuring itself.
    camera->SetManager(this);
    if (!camera->ConstructFromConfig(config)) {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Camera \"%s\" of class %s not configured", name.c_str(),
                      kind.c_str());
        // Returning 0 gives the script no value, and the unique_ptr deletes the half-made camera
        // on the way out.
        return 0;
    }
    // From here the camera belongs to its table; scripts destroy it.
    Camera* const made = camera.release();
    made->GetLuaObject(state).Push(L);
    return 1;
}

// The names here are those of script configurations and differ from the lower-case ones used in
// camera files. An empty kind, which is what a configuration without a class gives, matches none
// of them and yields null.
std::unique_ptr<Camera> CameraManager::MakeCamera(const std::string& kind, const std::string& name,
                                                  LSD::Element* element)
{
    if (kind == "StaticCamera")
        return std::make_unique<StaticCamera>(name, cameraRate);
    if (kind == "MovingCamera")
        return std::make_unique<MovingCamera>(name, cameraRate, &trajectories);
    // The collider is read at this moment, so a third person camera made before BindToLua has
    // found the element is given null.
    if (kind == "ThirdPerson")
        return std::make_unique<ThirdPersonCamera>(name, element, colliderElement, cameraRate);
    if (kind == "SmoothThirdPerson")
        return std::make_unique<SmoothThirdPersonCamera>(name, element, colliderElement, cameraRate);
    if (kind == "EmbeddedCamera")
        return std::make_unique<EmbeddedCamera>(name, element, cameraRate);
    if (kind == "TrackingCamera")
        return std::make_unique<TrackingCamera>(name, element, cameraRate);
    return nullptr;
}

// Returns a camera the caller owns, or null after logging what was wrong with the attributes. The
// target of a tracking camera is null here, because a file has no element to pass as a script
// does.
Camera* CameraManager::CreateCameraFromElement(const XML::Element& element)
{
    std::string name;
    if (!element.GetAttribute("name", name)) {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Found a camera with no name!");
        return nullptr;
    }
    std::string projection;
    if (!element.GetAttribute("projection", projection)) {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Camera \"%s\" has no projection!", name.c_str());
        return nullptr;
    }
    if (projection != "Perspective") {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Camera \"%s\" projection is not supported! (%s)",
                      name.c_str(), projection.c_str());
        return nullptr;
    }
    // A camera without a class attribute is a static one; the default stands because its absence
    // is not treated as an error.
    std::string kind = "static";
    element.GetAttribute("class", kind);
    std::unique_ptr<Camera> camera;
    if (kind == "static")
        camera = std::make_unique<StaticCamera>(name, cameraRate);
    else if (kind == "moving")
        camera = std::make_unique<MovingCamera>(name, cameraRate, &trajectories);
    else if (kind == "tracking")
        camera = std::make_unique<TrackingCamera>(name, nullptr, cameraRate);
    if (!camera) {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Couldn't create camera \"%s\": class \"%s\" unknown",
                      name.c_str(), kind.c_str());
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Couldn't create camera \"%s\", class \"%s\" for some reason",
                      name.c_str(), kind.c_str());
        return nullptr;
    }
    camera->SetManager(this);
    if (!camera->ConstructFromElement(element))
        return nullptr;
    return camera.release();
}

// Loads the trajectories and cameras of one file and hands each camera to the script's
// RegisterCamera function, returning how many it accepted. A missing or unreadable file gives 0,
// as does any exception, so the caller is not interrupted. A camera that cannot be built is
// skipped and the rest are still read.
int CameraManager::CreateAndRegisterCamerasFromFile(const std::string& path)
{
    std::string normalized = path;
    // Lookups use forward slashes, so a script path such as data\cams.xml is searched as
    // data/cams.xml; the log messages keep the path as the script wrote it.
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    if (!SYS::MultiFileSystem::Instance().Exists(normalized)) {
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "The camera description file \"%s\" doesn't exist",
                      path.c_str());
        return 0;
    }
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlFromFileSystem(normalized));
        if (!document) {
            SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "Couldn't open cameras description file \"%s\"",
                          path.c_str());
            return 0;
        }
        const XML::Element* const root = document->GetRoot();
        if (!root) {
            SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Cameras description file \"%s\" has no root!?!",
                          path.c_str());
            return 0;
        }
        // Trajectories first: cameras may name trajectories declared after them.
        trajectories.DeleteAllTrajectories();
        for (const XML::Element* child = root->FindChild("trajectory"); child;
             child = child->FindNextSibling("trajectory"))
            trajectories.CreateTrajectoryFromElement(*child);

        int count = 0;
        for (const XML::Element* child = root->FindChild("camera"); child; child = child->FindNextSibling("camera")) {
            // Ownership is taken at once, so the early exits below delete the camera.
            std::unique_ptr<Camera> camera(CreateCameraFromElement(*child));
            if (!camera)
                continue;
            LuaPlus::LuaState* const state = luaObject.GetState();
            if (!state) {
                // Nobody to hand it to: a camera nobody holds would never be deleted.
                SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "Camera \"%s\" read without a script table: dropped",
                              camera->GetName().c_str());
                continue;
            }
            // From here the table stands for the camera, as in CreateCameraFromConfigLUA, so the
            // unique_ptr has to let go before the table is handed out.
            Camera* const made = camera.release();
            const LuaPlus::LuaObject table = made->GetLuaObject(state);
            lua_State* const L = state->GetCState();
            // The height is saved so that both the normal and the failing path can leave the stack
            // as they found it, however many values the call leaves behind.
            const int top = lua_gettop(L);
            // With no stored function a nil is called instead, which fails inside the protected
            // call and is reported like any other script error.
            if (registerCamera)
                registerCamera->Push(L);
            else
                lua_pushnil(L);
            luaObject.Push(L);
            table.Push(L);
            lua_pushstring(L, made->GetGroup().c_str());
            // Three arguments are passed: the manager's table as self, the camera's table and the
            // group name. The protected call keeps a script error from jumping over the C++
            // objects alive here.
            if (lua_pcall(L, 3, 0, 0) != 0) {
                // The text is copied before the stack is cut back, since Lua keeps it valid only
                // while the value is still there.
                const std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error object is not a string";
                lua_settop(L, top);
                LUA::ReportError(message);
                // Caught by the handler below, so one failing registration ends the load and makes
                // the result 0.
                throw std::runtime_error(message);
            }
            lua_settop(L, top);
            ++count;
        }
        return count;
    } catch (...) {
        SYS_LOG_ERROR(ManagerLogger(), "CameraManager", "Exception when loading file %s", path.c_str());
        return 0;
    }
}

// Changes the pointer only; the select and deselect notices are SelectCamera's work.
void CameraManager::SetCurrentCamera(Camera* camera)
{
    if (camera == currentCamera)
        return;
    if (camera)
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "Setting Current Camera to %s", camera->GetName().c_str());
    currentCamera = camera;
    // Forces the next Compute to pass the field of view on. If the old and new cameras both use
    // 60, comparing with the old 60 would send nothing, while 60 differs from 0.
    lastFov = 0.0f;
}

void CameraManager::SelectCamera(Camera* camera, bool keepPrevious)
{
    if (!camera) {
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "No camera to select");
        return;
    }
    // Read before SetCurrentCamera replaces it. The old camera is deselected in both cases;
    // keepPrevious decides only whether the new one learns about it.
    Camera* const previous = keepPrevious ? currentCamera : nullptr;
    if (currentCamera)
        currentCamera->OnDeselect();
    SetCurrentCamera(camera);
    currentCamera->OnSelect(previous);
}

void CameraManager::DestroyCamera(Camera* camera)
{
    if (!camera)
        return;
    // Cleared before the deletion, so Compute and the shake code find null rather than a dangling
    // pointer.
    if (camera == currentCamera)
        currentCamera = nullptr;
    delete camera;
}

// Restarts the current camera, then makes the viewer the element the player sees through. The
// activated flag is left to Compute, so scripts may call this again whenever they need to.
void CameraManager::Activate()
{
    SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "CameraManager is now Activated");
    if (currentCamera) {
        currentCamera->OnDeselect();
        currentCamera->OnSelect(nullptr);
    }
    if (!viewerElement)
        return;
    if (level)
        level->SetPlayerViewElement(viewerElement);
    if (director) {
        // A step of zero time lets the cameraman take up the new view element without advancing.
        if (::Camera::Cameraman* const cameraman = director->GetCurrentCameraman())
            cameraman->Compute(0);
    }
}

void CameraManager::Compute(float dt)
{
    SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "Computing CameraManager with %fs", double(dt));
    if (!currentCamera) {
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "No current camera to compute");
        return;
    }
    // Activation waits for the first Compute that has a camera, so the camera can be chosen after
    // the manager is bound.
    if (!activated) {
        Activate();
        activated = true;
    }
    // Activation may have told scripts something that destroyed the camera.
    if (!currentCamera)
        return;
    // The camera's own shake is requested anew each frame with a short duration, so it fades
    // within 0.2 seconds once the intensity drops to zero. AddShake ignores the request while a
    // stronger shake is running.
    const float intensity = currentCamera->GetShakeIntensity();
    if (intensity > 0.0f)
        AddShake(intensity, 0.2f);
    // The camera moves first, so the viewer is placed at this frame's position and the field of
    // view read below is the current one.
    ComputeCamera(dt, nullptr);
    if (viewerElement)
        ApplyToViewer(dt);
    const float fov = currentCamera->GetFOV();
    // Sent only on a change, so a value set on the cameraman by others is not overwritten every
    // frame. The limits are exclusive: 0 and 180 are not passed on.
    if (fov != lastFov) {
        lastFov = fov;
        if (fov > 0.0f && fov < 180.0f && director) {
            if (::Camera::Cameraman* const cameraman = director->GetCurrentCameraman())
                cameraman->SetFOV(fov);
        }
    }
    if (commandsEnabled && commandCategory)
        commandCategory->Update();
}

void CameraManager::ComputeCamera(float dt, Camera* camera)
{
    // A null camera stands for the current one; with neither, nothing happens.
    if (Camera* const target = camera ? camera : currentCamera)
        target->Compute(dt);
}

// Starts a shake only if it is stronger than what is left of the running one, so a weak shake
// cannot cut a strong one short. The strength left falls with the square of time: an amplitude of
// 1 over 0.2 seconds is down to 1 - 0.01 / 0.04 = 0.75 after 0.1 seconds, so 0.7 is ignored and
// 0.8 takes over. Once the duration has passed, the rest is negative and any positive amplitude
// wins.
void CameraManager::AddShake(float amplitude, float duration)
{
    // The zero test matters before the first shake, when the duration is zero as well: 0 / 0 is
    // NaN, no comparison with it is true, and a shake could not start.
    const float current =
        shakeAmplitude != 0.0f ? shakeAmplitude * (1.0f - shakeElapsed * shakeElapsed / (shakeDuration * shakeDuration))
                               : 0.0f;
    if (amplitude > current) {
        shakeElapsed = 0.0f;
        shakeAmplitude = amplitude;
        shakeDuration = duration;
    }
}

// Advances the shake as well as reading it, so a second call in one frame would make it run
// faster. A camera whose factor is zero gets no offset and also stops the clock, leaving the shake
// to resume later.
SPM::V3d CameraManager::GetShakeOffset(float dt)
{
    if (!currentCamera) {
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "No current camera to shake");
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    }
    const float factor = currentCamera->GetShakeFactor();
    if (factor == 0.0f || shakeAmplitude == 0.0f || shakeElapsed > shakeDuration)
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    shakeElapsed += dt;
    const float c = shakeAmplitude * (1.0f - shakeElapsed * shakeElapsed / (shakeDuration * shakeDuration));
    // The step is 144 degrees once converted below, so successive offsets jump to far sides of the
    // view direction and come round after five calls. It does not depend on dt, and a new shake
    // carries on from the current angle.
    shakePhase += 2.5132742f;
    SPM::Mtx3 rotation;
    rotation.SetFromAxisAngle(currentCamera->GetDir(), shakePhase * 180.0f / 3.1415927f);
    // The length is 5 * factor * c, which the rotation leaves unchanged. With factor 1, amplitude
    // 0.4 and half of the duration gone, c is 0.4 * 0.75 = 0.3 and the offset is 1.5 long.
    return SPM::V3d(0.0f, 5.0f * factor * c, 0.0f) * rotation.GetTransposed();
}

void CameraManager::ApplyToViewer(float dt)
{
    if (!currentCamera || !viewerElement) {
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "No camera or viewer to move");
        return;
    }
    SPM::Mtx3 rotation;
    rotation.SetFromAtAndUp(currentCamera->GetDir(), currentCamera->GetUp());
    // The shake goes into the placement only, so the camera's own position stays steady and
    // offsets do not add up over frames.
    const SPM::Mtx4x3 placement(rotation, currentCamera->GetPos() + GetShakeOffset(dt));
    auto* const physic = dynamic_cast<LSD::PhysicElement*>(viewerElement);
    // Only a viewer with a body is moved: the element takes its placement
    // from the body.
    if (physic && physic->GetBody()) {
        physic->GetBody()->SetMatrix(placement);
        physic->UpdatePhysicToModel();
    }
}

void CameraManager::SetCameraBits(uint32_t category, uint32_t collide)
{
    // Casting a null pointer gives null, so the cast may stand before the check. An element
    // without a body is passed over silently.
    auto* const physic = dynamic_cast<LSD::PhysicElement*>(colliderElement);
    if (!colliderElement) {
        SYS_LOG_DEBUG(ManagerLogger(), "CameraManager", "No collider element for the camera bits");
        return;
    }
    if (physic && physic->GetBody()) {
        physic->GetBody()->SetCategoryBits(category);
        physic->GetBody()->SetCollideBits(collide);
    }
}

} // namespace Meridel
