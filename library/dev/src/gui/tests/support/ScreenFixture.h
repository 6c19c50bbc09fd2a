#pragma once

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace GUI::Testing {

// A widget class of the tests' own, a sibling of Frame under Widget.
class TestWidget : public Widget
{
public:
    const char* GetLuaClassName() const override { return "TestWidget"; }
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override {}
};

using TestWidgetFactory = XMLFactory<TestWidget, WidgetXMLRegister>;

// A layout and a spacer class registered under the tests' own names.
class TestLayout : public LayoutVBox
{
};
class TestSpacer : public LayoutSpacerItem
{
};
using TestLayoutRegister = LayoutRegister<TestLayout, LayoutXMLRegister>;
using TestSpacerFactory = XMLFactory<TestSpacer, SpacerRegister, LayoutItem>;

} // namespace GUI::Testing

namespace GUI {
template <>
inline Testing::TestWidgetFactory* Testing::TestWidgetFactory::Instance()
{
    static Testing::TestWidgetFactory* built = nullptr;
    if (!built) {
        built = new Testing::TestWidgetFactory(WidgetXMLRegister::Instance());
        built->SetName("Test::Widget");
    }
    built->Enter();
    return built;
}

template <>
inline Testing::TestLayoutRegister* Testing::TestLayoutRegister::Instance()
{
    static Testing::TestLayoutRegister* built = nullptr;
    if (!built) {
        built = new Testing::TestLayoutRegister(LayoutXMLRegister::Instance());
        built->SetName("Test::Layout");
    }
    built->Enter();
    return built;
}

template <>
inline Testing::TestSpacerFactory* Testing::TestSpacerFactory::Instance()
{
    static Testing::TestSpacerFactory* built = nullptr;
    if (!built) {
        built = new Testing::TestSpacerFactory(SpacerRegister::Instance());
        built->SetName("Test::Spacer");
    }
    // Screen files find spacers under one name.
    built->Enter("GUI::Spacer");
    return built;
}
} // namespace GUI

namespace GUI::Testing {

// The GUI with the test classes, and screen and resource files written to a
// temporary folder.
class ScreenFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        gui = WindowHandler::GetInstance();
        TestWidgetFactory::Instance();
        TestLayoutRegister::Instance();
        TestSpacerFactory::Instance();
    }
    void TearDown() override { WindowHandler::ReleaseInstance(); }

    ParsedXML* Load(const std::string& name, const std::string& body)
    {
        return gui->GetXMLManager().Get(temp.WriteFile(name, "<?xml version=\"1.0\"?>\n<ui version=\"5.0\">" + body +
                                                                 "</ui>\n"));
    }
    // A resource collection with the given simple styles.
    std::string WriteStyles(const std::string& name, const std::string& styles)
    {
        return temp.WriteFile(name, "<RCC><styles><simpleStyles>" + styles + "</simpleStyles></styles></RCC>");
    }

    TST::TempDir temp;
    WindowHandler* gui = nullptr;
};

} // namespace GUI::Testing
