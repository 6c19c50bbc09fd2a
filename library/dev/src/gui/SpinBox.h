#pragma once

#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/WidgetClasses.h"

namespace GUI {

class LineEdit;
class Slider;

// A number edited as text: a line edit showing the value of a hidden slider,
// with the slider's arrow buttons beside it when the file gives any.
class SpinBox : public Container
{
public:
    SpinBox() = default;
    ~SpinBox() override;

    // The widget base's: the container's part reads nothing of a spin box.
    void PreReadProperties(ParsedXML* document, const XML::Element* element) override;
    void ResetToDefaults() override;
    void ApplyStyleLayers() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "SpinBox"; }

    Slider* GetSlider() const { return slider; }
    LineEdit* GetLineEdit() const { return lineEdit; }
    // The line edit's text value; empty without a line edit.
    std::string GetText() const;

private:
    friend class SpinBoxFactory;
    // Keeps the connection until the spin box goes: parts may outlive it.
    void Keep(const boost::signals2::connection& connection) { connections.emplace_back(connection); }

    LineEdit* lineEdit = nullptr;
    Slider* slider = nullptr;
    std::vector<boost::signals2::scoped_connection> connections;
};

// "QSpinBox" and "QDoubleSpinBox": both build the same float spin box from
// the element's "spinboxslider" and "spinboxlineedit" children.
class SpinBoxFactory : public XMLRegister<Slider, SliderFactory>, public XMLAbstractFactory<Widget>
{
public:
    using Register = XMLRegister<Slider, SliderFactory>;

    explicit SpinBoxFactory(SliderFactory* parentRegister) : Register(parentRegister) {}

    // "QSpinBox", then "QDoubleSpinBox".
    static SpinBoxFactory* Instance();
    static SpinBoxFactory* DoubleInstance();

    bool HasProperty(const std::string& propertyName) const override { return Register::HasProperty(propertyName); }
    Widget* Create(ParsedXML* context, Container* parent, const XML::Element* element) override;
    // The assembly of the parts once made; deletes the spin box and gives
    // null without a slider.
    Widget* Create(SpinBox* spinBox, ParsedXML* context, const XML::Element* element, Slider* slider,
                   LineEdit* lineEdit);
};

} // namespace GUI
