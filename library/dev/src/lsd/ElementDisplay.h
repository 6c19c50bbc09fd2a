#pragma once

#include <memory>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gui/AbstractWidget3D.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/XMLFactory.h"

namespace LSD {

class Element;
class ElementHandle;

// Shows one level element in a small 3D view of its own: framed by its
// bounding sphere, turned about the vertical axis, animated by the widget.
class ElementDisplay : public GUI::AbstractWidget3D
{
public:
    ElementDisplay();
    ~ElementDisplay() override;

    const char* GetLuaClassName() const override { return "ElementDisplay"; }
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    void RenderScene() override;

    // Null shows nothing.
    void ShowElement(Element* value);
    // The element leaves the display: "IsInElementDisplay" goes.
    void ResetElement();
    // Null once the shown element was destroyed.
    Element* GetShownElement();
    float GetAngle() const { return angle; }
    void SetAngle(float degrees) { angle = degrees; }
    float GetPitch() const { return pitch; }
    // At the next framing.
    void SetPitch(float degrees) { pitch = degrees; }
    float GetHeading() const { return heading; }
    bool IsFramingDirty() const;

    // Places the camera around the element's bounding sphere now.
    void FrameCamera();

private:
    struct Framing;

    void AnimateElement(float seconds);
    void MarkFramingDirty();

    Element* element = nullptr;
    // Tells whether the element still lives.
    std::weak_ptr<ElementHandle> elementHandle;
    float angle = 0.0f;
    float pitch = 0.0f;
    const float heading = 180.0f;
    // Shared with the definition-ready callback, which may outlive the widget.
    std::shared_ptr<Framing> framing;
    boost::signals2::scoped_connection animateConnection;
};

// "ElementDisplay" in screen files, chained to "GUI::Widget3D".
using ElementDisplayFactory = GUI::XMLFactory<ElementDisplay, GUI::Widget3DRegister>;

// Enters the XML class with the widget register; true when it is there.
bool RegisterElementDisplay();

} // namespace LSD

namespace GUI {
template <>
LSD::ElementDisplayFactory* LSD::ElementDisplayFactory::Instance();
} // namespace GUI
