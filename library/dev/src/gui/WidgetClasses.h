#pragma once

// The registers of the built-in classes that screen files create.
#include "library/dev/src/gui/AbstractButton.h"
#include "library/dev/src/gui/AbstractWidget3D.h"
#include "library/dev/src/gui/CheckBox.h"
#include "library/dev/src/gui/ContainerFactory.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/GraphLayer.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/LayoutRegister.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/ProgressBar.h"
#include "library/dev/src/gui/ReloadableFrame.h"
#include "library/dev/src/gui/Slider.h"
#include "library/dev/src/gui/Video.h"
#include "library/dev/src/gui/XMLFactory.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

using FrameFactory = XMLFactory<Frame, WidgetXMLRegister>;
using ReloadableFrameFactory = XMLFactory<ReloadableFrame, FrameFactory>;
using LabelFactory = XMLFactory<Label, WidgetXMLRegister>;
using AbstractButtonRegister = XMLRegister<AbstractButton, FrameFactory>;
using ButtonFactory = XMLFactory<Button, AbstractButtonRegister>;
using ToolButtonFactory = XMLFactory<ToolButton, AbstractButtonRegister>;
using CheckBoxFactory = XMLFactory<CheckBox, AbstractButtonRegister>;
using RadioButtonFactory = XMLFactory<RadioButton, CheckBoxFactory>;
using LineEditFactory = XMLFactory<LineEdit, AbstractButtonRegister>;
using ProgressBarFactory = XMLFactory<ProgressBar, FrameFactory>;
// "GUI::Slider": a class register only; screens make sliders through the
// scroll bar and spin box factories.
using SliderFactory = XMLFactory<Slider, FrameFactory>;
// "QSliderScrollBar" and "QSliderSpinBox": two registers of one type, made
// with the first scroll bar and the first spin box.
using SliderScrollBarFactory = XMLFactory<Slider, SliderFactory>;
SliderScrollBarFactory* SliderSpinBoxInstance();

// "QScrollBar": a slider through "QSliderScrollBar", wrapped with its arrow
// buttons in a box when the file gives any.
class ScrollbarFactory : public XMLRegister<Slider, SliderFactory>, public XMLAbstractFactory<Widget>
{
public:
    using Register = XMLRegister<Slider, SliderFactory>;

    explicit ScrollbarFactory(SliderFactory* parentRegister) : Register(parentRegister) {}

    static ScrollbarFactory* Instance();

    bool HasProperty(const std::string& propertyName) const override { return Register::HasProperty(propertyName); }
    Widget* Create(ParsedXML* context, Container* parent, const XML::Element* element) override;
};
using GraphFactory = XMLFactory<GraphLayer, FrameFactory>;
using VideoFactory = XMLFactory<Video, WidgetXMLRegister>;
// "GUI::Widget3D": the base register of 3D views; no screen creates one.
using Widget3DRegister = XMLRegister<AbstractWidget3D, WidgetXMLRegister>;

template <>
FrameFactory* FrameFactory::Instance();
template <>
ReloadableFrameFactory* ReloadableFrameFactory::Instance();
template <>
LabelFactory* LabelFactory::Instance();
template <>
AbstractButtonRegister* AbstractButtonRegister::Instance();
template <>
ButtonFactory* ButtonFactory::Instance();
template <>
ToolButtonFactory* ToolButtonFactory::Instance();
template <>
CheckBoxFactory* CheckBoxFactory::Instance();
template <>
RadioButtonFactory* RadioButtonFactory::Instance();
template <>
LineEditFactory* LineEditFactory::Instance();
template <>
ProgressBarFactory* ProgressBarFactory::Instance();
template <>
SliderFactory* SliderFactory::Instance();
template <>
SliderScrollBarFactory* SliderScrollBarFactory::Instance();
template <>
GraphFactory* GraphFactory::Instance();
template <>
VideoFactory* VideoFactory::Instance();
template <>
Widget3DRegister* Widget3DRegister::Instance();

} // namespace GUI
