/*
 * Draws a widget's own 3D scene in the middle of the GUI's 2D drawing. Draw flushes the pending
 * quads, clips the widget's rectangle to the current viewport, gets the matrix for the visible
 * part from ComputeProjection, and runs the subclass's RenderScene under the widget's camera
 * before it puts camera and viewport back. Scripts set up that camera through the registered Lua
 * methods, and the next Draw uses it.
 */
#include "library/dev/src/gui/AbstractWidget3D.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaState.h"

namespace GUI {

namespace {

void FlushQuads()
{
    if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
}

// Called as widget:SetCameraParameters({x, y, z}, distance, pitch, yaw): the widget is stack slot
// 1, the table slot 2. Every argument is checked before the camera is touched, so a bad call
// leaves it as it was.
int Widget3DSetCameraParametersLua(AbstractWidget3D& widget, lua_State* L)
{
    if (!lua_istable(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    float target[3];
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, 2, i + 1);
        // Stricter than lua_isnumber: a string such as "5" is refused, and so is the nil of a
        // table that is too short.
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        target[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!number)
            return luaL_argerror(L, 2, "bad argument");
    }
    for (int arg = 3; arg <= 5; ++arg)
        if (lua_type(L, arg) != LUA_TNUMBER)
            return luaL_argerror(L, arg, "bad argument");
    widget.SetCameraParameters(SPM::V3d(target[0], target[1], target[2]), static_cast<float>(lua_tonumber(L, 3)),
                               static_cast<float>(lua_tonumber(L, 4)), static_cast<float>(lua_tonumber(L, 5)));
    return 0;
}

} // namespace

AbstractWidget3D::AbstractWidget3D() = default;

AbstractWidget3D::~AbstractWidget3D()
{
    camera.GetNode().Clear();
}

// The maximum offered is ignored: nothing in the scene is measured, so the minimum width is taken.
void AbstractWidget3D::ComputeWidth(uint32_t)
{
    SetClampedWidth(GetMinimumWidth());
}

void AbstractWidget3D::ComputeHeight(uint32_t)
{
    SetClampedHeight(GetMinimumHeight());
}

void AbstractWidget3D::SetCameraParameters(const SPM::V3d& target, float distance, float pitch, float yaw)
{
    SPM::Mtx4x3 orbit = camera.GetLocalMatrix();
    orbit.SetOrbit(target, pitch, yaw, distance);
    camera.SetLocalMatrix(orbit);
}

bool AbstractWidget3D::ComputeProjection(uint32_t w, uint32_t h, const WidgetRect& visible,
                                         SPM::Mtx4x4& projection) const
{
    // Nothing to see, and every ratio below would divide by zero.
    if (w == 0 || h == 0 || visible.width == 0 || visible.height == 0)
        return false;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float vw = static_cast<float>(visible.width);
    const float vh = static_cast<float>(visible.height);
    const float f = camera.GetHalfFieldOfView() * 0.017453292519943295f;
    const float cot = 1.0f / std::tan(f);
    const float aspect = fw / fh;
    const float frustumWidth = 2.0f / (cot / aspect);
    const float frustumHeight = 2.0f / cot;
    const float nearDistance = camera.GetNear();
    const float farDistance = camera.GetFar();
    projection = SPM::Mtx4x4(SPM::Mtx4x3::Identity());
    for (int r = 0; r < 4; ++r)
        projection(r, 3) = 0.0f;
    // Scales by full over visible size: a view 200 wide with 100 visible doubles the scale, so
    // that clipping cuts the scene instead of squeezing it.
    projection(0, 0) = 2.0f * nearDistance / (frustumWidth * vw / fw);
    projection(1, 1) = 2.0f * nearDistance / (frustumHeight * vh / fh);
    // With 200 wide and 100 visible the shift is 1. A visible part at x 0 counts as cut on the
    // left: the shift becomes -1 and sends the right half, 0 to 1 before clipping, to -1 to 1. An
    // uncut width gives 0, so the sign does not matter.
    float shiftX = fw / vw - 1.0f;
    if (visible.x == 0)
        shiftX = -shiftX;
    // Screen y runs down and clip space y up, so here it is the part away from 0 that gets the
    // negative shift.
    float shiftY = fh / vh - 1.0f;
    if (visible.y > 0)
        shiftY = -shiftY;
    projection(2, 0) = shiftX;
    projection(2, 1) = shiftY;
    // Depth runs from 0 at the near plane to 1 at the far one: near 1 and far 101 give 1.01 here
    // and -1.01 in the last row, so z 1 yields 0 and z 101 yields 101 / 101.
    projection(2, 2) = farDistance / (farDistance - nearDistance);
    projection(2, 3) = 1.0f;
    projection(3, 2) = -projection(2, 2) * nearDistance;
    projection(3, 3) = 0.0f;
    return true;
}

void AbstractWidget3D::Draw()
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    // The picking engine's drawing of roots: no scene, no camera.
    if (!gui || !gui->IsGuiDrawingOn())
        return;
    FlushQuads();
    const WidgetRect geometry = GetEffectiveGeometry();
    const WidgetRect saved = gui->GetViewport();
    WidgetRect own;
    own.x = gui->GetDrawingOffsetX() + geometry.x;
    own.y = gui->GetDrawingOffsetY() + geometry.y;
    own.width = geometry.width;
    own.height = geometry.height;
    // A saved viewport with a zero side does not clip: the widget's whole rectangle is used.
    const WidgetRect visible = saved.width && saved.height ? IntersectRectangles(own, saved) : own;
    SPM::Mtx4x4 projection;
    if (!ComputeProjection(geometry.width, geometry.height, visible, projection))
        return;
    gui->SetViewport(visible);
    camera.SetCustomProjection(projection);

    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (renderer && driver) {
        // The camera changes only between End and Begin, here and when the previous one comes
        // back, and the renderer is left begun for the 2D drawing that follows.
        renderer->End();
        SPM::CameraNode* const previous = driver->GetCamera();
        driver->SetCamera(&camera);
        driver->ApplyCamera();
        renderer->ClearDepth();
        renderer->Begin();
        RenderScene();
        renderer->End();
        driver->SetCamera(previous);
        driver->ApplyCamera();
        renderer->Begin();
    }
    // Quads queued by the scene must go out while the widget's viewport is still set.
    FlushQuads();
    gui->SetViewport(saved);
}

void AbstractWidget3D::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Widget::RegisterClassLuaMethods(methods);
    LuaMethods::RegisterRaw<AbstractWidget3D>(methods, "SetCameraParameters", &Widget3DSetCameraParametersLua);
    LuaMethods::Register(methods, "SetCameraClipPlanes", &AbstractWidget3D::SetCameraClipPlanes);
    LuaMethods::Register(methods, "SetCameraFov", &AbstractWidget3D::SetCameraFov);
    LuaMethods::Register(methods, "GetCameraFov", &AbstractWidget3D::GetCameraFov);
}

} // namespace GUI
