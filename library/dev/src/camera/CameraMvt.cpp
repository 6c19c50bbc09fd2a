/*
 * Places a camera each frame from the game's target, or leaves it where scripts put it, and
 * exposes both to Lua. The Lua functions at the top check their arguments and forward to the
 * methods below, which edit the camera's matrix or pass the request on to the movement interface.
 * Compute then rebuilds that matrix from the mode, unless a flag or a missing target stops it. The
 * mode and the two flags are separate state: the mode picks the placement, the flags decide
 * whether it happens at all.
 */
#include "library/dev/src/camera/CameraMvt.h"

#include "library/dev/src/camera/CameraLog.h"
#include "library/dev/src/camera/CameraLuaArguments.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/lua/ScriptValues.h"

namespace Camera {

namespace {

// Fixed orbit of the "Follow" mode.
const float followYaw = 45.0f;
const float followDistance = 650.0f;

void LuaMvtSetPos(CameraMvt& self, SPM::V3d position)
{
    RequireFinite(2, position);
    self.SetPos(position);
}

void LuaMvtSetRot(CameraMvt& self, float rx, float ry, float rz, float ux, float uy, float uz, float ax, float ay,
                  float az)
{
    // Stack positions run from 2 to 10 here, so a NaN in uy, the fifth value, is reported as
    // argument 6.
    RequireFinite(2, {rx, ry, rz, ux, uy, uz, ax, ay, az});
    self.SetRot(SPM::Mtx3(SPM::V3d(rx, ry, rz), SPM::V3d(ux, uy, uz), SPM::V3d(ax, ay, az)));
}

void LuaMvtSetPitchYawRoll(CameraMvt& self, float a, float b, float c)
{
    RequireFinite(2, {a, b, c});
    self.SetPitchYawRoll(a, b, c);
}

int LuaMvtGetPitchYawRoll(CameraMvt& self, lua_State* L)
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    self.GetPitchYawRoll(a, b, c);
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    lua_pushnumber(L, c);
    return 3;
}

const char* LuaMvtGetMode(CameraMvt& self)
{
    return self.GetCameraModeLUA();
}

void LuaMvtSetMode(CameraMvt& self, std::string text)
{
    self.SetCameraModeLUA(text);
}

void LuaMvtSetCamera(CameraMvt& self, int32_t index)
{
    self.SetCamera(index);
}

void LuaMvtSetNextCamera(CameraMvt& self)
{
    self.SetNextCamera();
}

// The camera of a table, or null once its cameraman is gone.
CameraMvt* TableCameraMvt(lua_State* L)
{
    return LuaPlus::ToObject<CameraMvt>(L, 1);
}

int CameraMvtIndex(lua_State* L)
{
    CameraMvt* const self = TableCameraMvt(L);
    // The type is tested first because lua_tostring would also accept a number and turn it into a
    // string.
    const char* const key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    bool* const flag = self && key ? self->FindParameter(key) : nullptr;
    if (flag)
        lua_pushboolean(L, *flag);
    else
        lua_pushnil(L);
    return 1;
}

// Lua calls this only for keys the table itself lacks, so the flags must never be stored there as
// plain fields.
int CameraMvtNewIndex(lua_State* L)
{
    CameraMvt* const self = TableCameraMvt(L);
    const char* const key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    bool* const flag = self && key ? self->FindParameter(key) : nullptr;
    // Only booleans set a flag; anything else is dropped.
    if (flag && lua_type(L, 3) == LUA_TBOOLEAN)
        *flag = lua_toboolean(L, 3) != 0;
    return 0;
}

} // namespace

CameraMvt::CameraMvt(GameCameraMovementInterface& movement) : movement(movement)
{
    // Follow replaces the yaw and distance set here but keeps the 50 degree pitch.
    SPM::Mtx4x3 start;
    start.SetOrbit(SPM::V3d(), 50.0f, -45.0f, 1000.0f);
    camera.SetLocalMatrix(start);
}

void CameraMvt::FillLuaSide(LuaPlus::LuaObject& table)
{
    Cameraman::FillLuaSide(table);
    // Checked as a CameraMvt: scripts can hand these methods any cameraman.
    CameraMvt* const self = nullptr;
    table.RegisterObjectDirect("SetPos", self, &LuaMvtSetPos);
    table.RegisterObjectDirect("SetRot", self, &LuaMvtSetRot);
    table.RegisterObjectDirect("SetPitchYawRoll", self, &LuaMvtSetPitchYawRoll);
    table.RegisterObjectFunctor("GetPitchYawRoll", self, &LuaMvtGetPitchYawRoll);
    table.RegisterObjectDirect("GetMode", self, &LuaMvtGetMode);
    table.RegisterObjectDirect("SetMode", self, &LuaMvtSetMode);
    table.RegisterObjectDirect("SetCamera", self, &LuaMvtSetCamera);
    table.RegisterObjectDirect("SetNextCamera", self, &LuaMvtSetNextCamera);
    LuaPlus::LuaObject meta;
    meta.AssignNewTable(table.GetState());
    meta.Register("__index", &LuaPlus::Guarded<&CameraMvtIndex>);
    meta.Register("__newindex", &LuaPlus::Guarded<&CameraMvtNewIndex>);
    table.SetMetaTable(meta);
    // The metatable finds no flag until this has filled the map.
    RegisterParameters();
}

void CameraMvt::OnSelect(Cameraman* previous)
{
    // Compute never moves a free camera, so it takes its starting view from the previous one; with
    // no previous cameraman it keeps its own matrix.
    if (previous && free)
        CopyCameraNode(previous->GetCamera());
}

void CameraMvt::Compute(float frameTime)
{
    Cameraman::Compute(frameTime);
    // Either flag alone freezes the placement, whatever the mode; without a target the last matrix
    // stays.
    if (fixed || free || !movement.HasTarget())
        return;
    SPM::Mtx4x3 next;
    if (mode == Fps) {
        movement.GetTargetMatrix(next);
    } else {
        SPM::V3d position;
        // When the position can't be had, the orbit stays around the last known point.
        if (mode == Follow && movement.GetTargetPosition(position))
            targetPoint = position;
        float pitchAboutX = 0.0f;
        // Pitch is read back from the present matrix, so it carries over from frame to frame, and
        // from Fps into Follow, while yaw and distance are reset to 45 and 650.
        camera.GetLocalMatrix().GetEulerAnglesDegrees(&pitchAboutX, nullptr, nullptr);
        next.SetOrbit(targetPoint, pitchAboutX, followYaw, followDistance);
    }
    camera.SetLocalMatrix(next);
}

void CameraMvt::SetCameraModeLUA(const std::string& text)
{
    // Cleared first, so that leaving Free lets Compute place the camera again.
    free = false;
    if (text == "Free") {
        mode = Free;
        free = true;
    } else if (text == "Follow") {
        mode = Follow;
    } else if (text == "Fps") {
        mode = Fps;
    } else {
        SYS_LOG_ERROR(Logger(), "CameraMvt", "unknown camera mode");
    }
}

const char* CameraMvt::GetCameraModeLUA() const
{
    // Reports the mode, not the flag: after a script sets IsFree to true in Follow, this still
    // answers "Follow".
    switch (mode) {
    case Free:
        return "Free";
    case Fps:
        return "Fps";
    default:
        return "Follow";
    }
}

void CameraMvt::RegisterParameters()
{
    // The map points at this object's own fields, so a write through it takes effect at the next
    // Compute; registering again just stores the same pointers.
    parameters["IsFixed"] = &fixed;
    parameters["IsFree"] = &free;
}

bool* CameraMvt::FindParameter(const std::string& parameter)
{
    const auto found = parameters.find(parameter);
    if (found != parameters.end())
        return found->second;
    SYS_LOG_WARN(Logger(), "CameraMvt", "Unknown camera parameter %s", parameter.c_str());
    return nullptr;
}

void CameraMvt::SetPos(const SPM::V3d& position)
{
    // Starts from the present matrix so that the rotation is kept.
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.pos = position;
    SetMatrix(matrix);
}

void CameraMvt::SetRot(const SPM::Mtx3& rotation)
{
    SetMatrix(SPM::Mtx4x3(rotation, camera.GetLocalMatrix().pos));
}

void CameraMvt::SetPitchYawRoll(float a, float b, float c)
{
    SPM::Mtx3 rotation;
    rotation.SetFromEulerAngles(a, b, c);
    SetRot(rotation);
}

void CameraMvt::GetPitchYawRoll(float& a, float& b, float& c) const
{
    camera.GetLocalMatrix().GetEulerAnglesDegrees(&a, &b, &c);
}

void CameraMvt::SetCamera(int index)
{
    movement.SelectCameramanByIndex(index);
}

void CameraMvt::SetNextCamera()
{
    movement.SetNextCameraman();
}

} // namespace Camera
