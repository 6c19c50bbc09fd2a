/*
 * Draws one element in a 3D widget, with a camera fitted to the element's bounding sphere. Showing
 * an element marks the framing dirty, and the next RenderScene with a living element and a model
 * refits the camera before turning and drawing it. The widget does not own the element: it keeps a
 * plain pointer beside a weak handle, and GetShownElement checks one against the other before the
 * pointer is used. Time reaches the animation through the widget's animate signal.
 */
#include "library/dev/src/lsd/ElementDisplay.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "library/dev/src/cln/GeometricObject.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"

namespace LSD {

namespace {

constexpr float kDisplayDegreesToRadians = 3.14159265358979323846f / 180.0f;
// Wide fields of view put the camera inside the sphere: near must stay
// in front of it.
constexpr float kDisplayNearest = 0.01f;

int ElementDisplaySetElementLua(ElementDisplay& display, lua_State* L)
{
    Element* const shown = LuaGetElement(L, 2);
    if (!shown)
        return LuaPlus::RaiseObjectExpected<Element>(L, 2);
    display.ShowElement(shown);
    return 0;
}

void ElementDisplayResetElement(ElementDisplay& display)
{
    display.ResetElement();
}

} // namespace

// The flag is read and written under the lock, by the widget and by the model's data-loaded
// callback alike.
struct ElementDisplay::Framing
{
    std::mutex lock;
    bool dirty = false;
};

ElementDisplay::ElementDisplay() : framing(std::make_shared<Framing>())
{
    // The slot captures this, which is sound because the scoped connection is a member and cuts it
    // when the widget goes.
    animateConnection = ConnectOnAnimate([this](GUI::Widget*, float seconds) { AnimateElement(seconds); });
    // The widget animates its element itself unless a screen says otherwise.
    SetAnimatedIfNotSetByUser(true);
}

ElementDisplay::~ElementDisplay() = default;

Element* ElementDisplay::GetShownElement()
{
    if (!element)
        return nullptr;
    const std::shared_ptr<ElementHandle> handle = elementHandle.lock();
    // Compares addresses without dereferencing element, which may already dangle here.
    if (!handle || handle->GetElement() != element) {
        // Destroyed meanwhile: nothing of it may be touched.
        element = nullptr;
        elementHandle.reset();
    }
    return element;
}

void ElementDisplay::AnimateElement(float seconds)
{
    // Seconds become whole milliseconds, the fraction dropped: 0.0167 s is 16.7 ms and advances
    // the animation by 16.
    if (Element* const shown = GetShownElement())
        shown->AdvanceAnimation(static_cast<float>(static_cast<uint32_t>(seconds * 1000.0f)));
}

void ElementDisplay::MarkFramingDirty()
{
    const std::lock_guard<std::mutex> guard(framing->lock);
    framing->dirty = true;
}

bool ElementDisplay::IsFramingDirty() const
{
    const std::lock_guard<std::mutex> guard(framing->lock);
    return framing->dirty;
}

void ElementDisplay::ShowElement(Element* value)
{
    element = value;
    elementHandle = value ? std::weak_ptr<ElementHandle>(value->GetHandle()) : std::weak_ptr<ElementHandle>();
    if (!value)
        return;
    value->SetAttribute(Key::IsInElementDisplay, 1.0);
    // With ComputeAnim left in place, the element's own Compute would drive the animation besides
    // AnimateElement.
    value->RemoveComponent("ComputeAnim");
    value->RemoveComponent("FadeOnCameraProximity");
    AbstractModel* const model = value->GetModel();
    if (model && model->HasInstance()) {
        // Neither a gone widget nor a gone element is reached.
        const std::weak_ptr<Framing> weakFraming = framing;
        const std::weak_ptr<ElementHandle> weakElement = elementHandle;
        // The callback holds weak references and uses the raw value just for comparison, so a late
        // call finds either side gone and returns. It sets the flag through Framing because the
        // widget itself may no longer exist.
        model->RunWhenDataLoaded([weakFraming, weakElement, value] {
            const std::shared_ptr<Framing> target = weakFraming.lock();
            const std::shared_ptr<ElementHandle> alive = weakElement.lock();
            if (!target || !alive || alive->GetElement() != value)
                return;
            const std::lock_guard<std::mutex> guard(target->lock);
            target->dirty = true;
        });
    }
    // Asks for a framing with the present bounds; the callback above asks again once the data is
    // loaded, when the bounds may differ.
    MarkFramingDirty();
}

void ElementDisplay::ResetElement()
{
    if (Element* const shown = GetShownElement())
        shown->SetAttribute(Key::IsInElementDisplay, 0.0);
    element = nullptr;
    elementHandle.reset();
}

void ElementDisplay::FrameCamera()
{
    Element* const shown = GetShownElement();
    if (!shown)
        return;
    const CLN::Sphere& sphere = shown->GetCollisionVolume().GetBoundingSphere();
    const float radius = sphere.GetRadius();
    // A zero radius gives nothing to fit, so the camera keeps its earlier setup.
    if (radius == 0.0f)
        return;
    const float half = GetCameraFov() * 0.5f;
    // Distance at which the sphere's radius fills half the field of view. With a field of 60
    // degrees and radius 2: 2 / tan(30) = 3.46, near min(1.46, 1) = 1, far 7.46. At 120 degrees
    // the distance is 1.15, less than the radius, so near is raised to 0.01. A half angle under
    // 0.001 would blow up the division and falls back to the radius.
    const float distance = std::fabs(half) >= 0.001f ? radius / std::tan(half * kDisplayDegreesToRadians) : radius;
    const float nearDistance = std::max(std::min(distance - radius, 1.0f), kDisplayNearest);
    const float farDistance = distance + 2.0f * radius;
    SetCameraClipPlanes(nearDistance, farDistance);
    SetCameraParameters(sphere.GetCenter(), distance, pitch, heading);
}

void ElementDisplay::RenderScene()
{
    Element* const shown = GetShownElement();
    if (!shown || !shown->GetModel())
        return;
    {
        // Held across FrameCamera, so nothing called from there may take this lock again:
        // std::mutex is not recursive. A mark made meanwhile waits and survives the clearing
        // below.
        const std::lock_guard<std::mutex> guard(framing->lock);
        if (framing->dirty) {
            FrameCamera();
            framing->dirty = false;
        }
    }
    // Keeps the world position but replaces all three axes, dropping the element's former rotation
    // and scale. At 90 degrees right becomes (0, 0, -1) and at (1, 0, 0). SetMatrix writes this to
    // the element itself, not to a copy.
    SPM::Mtx4x3 matrix = shown->GetTransform().GetNode().GetWorldMatrix();
    const float a = angle * kDisplayDegreesToRadians;
    matrix.right = SPM::V3d(std::cos(a), 0.0f, -std::sin(a));
    matrix.up = SPM::V3d(0.0f, 1.0f, 0.0f);
    matrix.at = SPM::V3d(std::sin(a), 0.0f, std::cos(a));
    shown->SetMatrix(matrix);
    shown->RenderNow(true);
}

void ElementDisplay::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    AbstractWidget3D::RegisterClassLuaMethods(methods);
    // Registered raw because it reads the Lua stack itself, to raise an error when the argument is
    // no element.
    GUI::LuaMethods::RegisterRaw<ElementDisplay>(methods, "SetElement", &ElementDisplaySetElementLua);
    GUI::LuaMethods::Register(methods, "ResetElement", &ElementDisplayResetElement);
    GUI::LuaMethods::Register(methods, "GetAngle", &ElementDisplay::GetAngle);
    GUI::LuaMethods::Register(methods, "SetAngle", &ElementDisplay::SetAngle);
    GUI::LuaMethods::Register(methods, "GetPitch", &ElementDisplay::GetPitch);
    GUI::LuaMethods::Register(methods, "SetPitch", &ElementDisplay::SetPitch);
}

bool RegisterElementDisplay()
{
    return ElementDisplayFactory::Instance() != nullptr;
}

} // namespace LSD

namespace GUI {

template <>
LSD::ElementDisplayFactory* LSD::ElementDisplayFactory::Instance()
{
    static LSD::ElementDisplayFactory* built = nullptr;
    if (!built) {
        built = new LSD::ElementDisplayFactory(Widget3DRegister::Instance());
        built->SetName("ElementDisplay");
    }
    // Runs on every call, not just the first, and after the name has been set.
    built->Enter();
    return built;
}

} // namespace GUI
