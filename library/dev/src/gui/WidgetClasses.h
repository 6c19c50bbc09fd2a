#pragma once

// The registers of the built-in classes that screen files create.
#include "gui/AbstractButton.h"
#include "gui/CheckBox.h"
#include "gui/ContainerFactory.h"
#include "gui/Frame.h"
#include "gui/Label.h"
#include "gui/LayoutRegister.h"
#include "gui/ProgressBar.h"
#include "gui/XMLFactory.h"

namespace GUI {

using FrameFactory = XMLFactory<Frame, WidgetXMLRegister>;
using LabelFactory = XMLFactory<Label, WidgetXMLRegister>;
using AbstractButtonRegister = XMLRegister<AbstractButton, FrameFactory>;
using ButtonFactory = XMLFactory<Button, AbstractButtonRegister>;
using ToolButtonFactory = XMLFactory<ToolButton, AbstractButtonRegister>;
using CheckBoxFactory = XMLFactory<CheckBox, AbstractButtonRegister>;
using RadioButtonFactory = XMLFactory<RadioButton, CheckBoxFactory>;
using ProgressBarFactory = XMLFactory<ProgressBar, FrameFactory>;

template <>
FrameFactory* FrameFactory::Instance();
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
ProgressBarFactory* ProgressBarFactory::Instance();

} // namespace GUI
