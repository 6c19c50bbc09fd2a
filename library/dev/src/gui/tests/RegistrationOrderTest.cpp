// The built-in classes enter the widget register in their fixed order at
// GUI start-up (a process of its own: the class registers are built once).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/WindowHandler.h"

namespace {

TEST(RegistrationOrderTest, BuiltInClassesEnterTheRegisterInTheirFixedOrder)
{
    GUI::WindowHandler::GetInstance();
    const GUI::WidgetRegister* const classes = GUI::WidgetRegister::PeekInstance();
    ASSERT_NE(classes, nullptr);
    const std::vector<std::string>& order = classes->GetRegistrationOrder();
    // Containers, frame, reloadable frame, label, buttons, check box and
    // radio button, progress bar, scroll bar, spin boxes, scroll area, line
    // edit, graph, video, spacer, boxes, grid, circular and flow layouts, then
    // the texture set.
    const std::vector<std::string> expected = {
        "QWidget",      "QDialog",        "GUI::Frame",     "ReloadableFrame", "QLabel",      "QPushButton",
        "QToolButton",  "QCheckBox",      "QRadioButton",   "QProgressBar",    "GUI::Slider", "QScrollBar",
        "QSpinBox",     "QDoubleSpinBox", "QScrollArea",    "QLineEdit",       "Graph",       "Video",
        "GUI::Spacer",  "QVBoxLayout",    "QHBoxLayout",    "QGridLayout",     "CircularLayout", "FlowLayout",
        "GUI::FrameTextureSet"};
    std::vector<std::string> seen;
    for (const std::string& name : order)
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            seen.push_back(name);
    EXPECT_EQ(seen, expected) << ::testing::PrintToString(order);

    const std::size_t before = order.size();
    GUI::RegisterWidgetClasses();
    EXPECT_EQ(classes->GetRegistrationOrder().size(), before) << "registering again changes nothing";
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
