// The race's menus: the main menu is the base of the menu stack.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "strida/src/client/Menus.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const char* const kMenusFile = R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QDialog" name="MainMenu"/>
 <widget class="QDialog" name="Results"/>
 <widget class="QDialog" name="Options"/>
</ui>
)";

class StridaMenusTest : public GAFTest::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        initializer.SetDirectory("Interface", temp.Join("Interface"));
        temp.WriteFile("Interface/Menus.ui", kMenusFile);
    }
    // The names on the root stack, bottom first; the stack is emptied.
    std::vector<std::string> TakeStack()
    {
        std::deque<std::string> names;
        while (GUI::Root* top = Roots().GetTop()) {
            names.push_front(top->GetName());
            Roots().Pop();
        }
        return std::vector<std::string>(names.begin(), names.end());
    }

    TST::TempDir temp;
};

TEST_F(StridaMenusTest, TheMainMenuIsTheBaseWhateverWasSetFirst)
{
    Strida::Menus menus;
    menus.StartFirstMenu();
    GUI::Root* const main = menus.FindMenu("MainMenu");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(TakeStack(), (std::vector<std::string>{"MainMenu"}));

    // Another first menu, as a configuration may name one, and a pending one:
    // the main menu stays the base and is made once.
    ASSERT_NE(menus.CreateMenuFromXmlAndWidget("Results", "Results"), nullptr);
    ASSERT_NE(menus.CreateMenuFromXmlAndWidget("Options", "Options"), nullptr);
    menus.SetFirstMenu("Results");
    menus.SetMenuStack({"Options"});
    menus.StartFirstMenu();
    EXPECT_EQ(menus.FindMenu("MainMenu"), main);
    EXPECT_EQ(TakeStack(), (std::vector<std::string>{"MainMenu", "Options"}));
}

TEST_F(StridaMenusTest, WithoutAMenusFileNothingIsPushed)
{
    initializer.SetDirectory("Interface", temp.Join("Nowhere"));
    Strida::Menus menus;
    menus.StartFirstMenu();
    EXPECT_EQ(menus.FindMenu("MainMenu"), nullptr);
    EXPECT_TRUE(TakeStack().empty());
}

} // namespace
