#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/XMLFactory.h"

namespace GUI {

// The properties every layout reads ("GUI::Layout"); creates nothing.
using LayoutXMLRegister = XMLRegister<Layout, EmptyRegister<Layout>>;
using VBoxLayoutRegister = LayoutRegister<LayoutVBox, LayoutXMLRegister>;
using HBoxLayoutRegister = LayoutRegister<LayoutHBox, LayoutXMLRegister>;
// Spacers come from "spacer" elements, not from the layout-factory map.
using SpacerRegister = XMLFactory<LayoutSpacerItem, EmptyRegister<LayoutSpacerItem>, LayoutItem>;

template <>
LayoutXMLRegister* LayoutXMLRegister::Instance();
template <>
VBoxLayoutRegister* VBoxLayoutRegister::Instance();
template <>
HBoxLayoutRegister* HBoxLayoutRegister::Instance();
template <>
SpacerRegister* SpacerRegister::Instance();

namespace Registration {

// A "number" property of a layout: the whole text a decimal integer with an
// optional sign; anything else throws.
struct LayoutIntegerConversion
{
    static int32_t FromString(const std::string& text);
    static std::string ToString(int32_t value) { return std::to_string(value); }
};

} // namespace Registration

// The spacer and the box registers, in start-up order.
void RegisterLayoutClasses();

} // namespace GUI
