// Script texture arguments: names through the texture handler, "nil" as
// the no-texture texture, and tables taken only when they carry a texture.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class TextureLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    // The handler lives exactly as long as the fixture object. This class's destructor runs before
    // that of its base, so the handler goes while the base fixture is still whole.
    TextureLuaTest() { textures = GUI::TextureHandler::GetInstance(); }
    ~TextureLuaTest() override { GUI::TextureHandler::ReleaseInstance(); }

    // The expression goes through the global "value", which the next call overwrites.
    LuaPlus::LuaObject Evaluate(const std::string& expression)
    {
        Run("value = " + expression);
        return Global("value");
    }

    GUI::TextureHandler* textures = nullptr;
};

TEST_F(TextureLuaTest, NamesAndTexturesConvertAndOtherValuesAreReported)
{
    GUI::Texture button(32, 16, "Button");
    // The handler gets a pointer to a local object, so the test has to unregister it before
    // returning.
    textures->RegisterInternalTexture(&button);
    GUI::Container widget;
    widget.SetName("Panel");
    Expose("panel", widget);
    lua_State* const L = state->GetCState();
    lua_newtable(L);
    LuaPlus::BindObject(L, -1, &button);
    // This also pops the table, which leaves the stack without it.
    lua_setglobal(L, "buttonTable");

    TST::LogCapture capture;
    EXPECT_EQ(GUI::LuaToTexture(Evaluate("'nil'")), GUI::TextureHandler::GetNoTexture());
    // The texture was registered as "Button", so this lookup ignores case.
    EXPECT_EQ(GUI::LuaToTexture(Evaluate("'button'")), &button);
    // An unknown name yields the default texture and is not reported as a failed conversion.
    EXPECT_EQ(GUI::LuaToTexture(Evaluate("'Unknown'")), GUI::TextureManager::GetDefaultTexture());
    EXPECT_EQ(GUI::LuaToTexture(Global("buttonTable")), &button);
    EXPECT_EQ(capture.Count("LuaToTexture: the value cannot be converted to a texture"), 0);
    // A widget's table carries "__object" too.
    EXPECT_EQ(GUI::LuaToTexture(Global("panel")), nullptr);
    // The comparison gives Lua a boolean, which is neither a name nor a table. The count below is
    // cumulative: one report for the panel and one for this.
    EXPECT_EQ(GUI::LuaToTexture(Evaluate("42 > 1")), nullptr);
    EXPECT_EQ(capture.Count("LuaToTexture: the value cannot be converted to a texture"), 2);
    EXPECT_EQ(GUI::GetTexture("nil"), nullptr);
    textures->UnregisterInternalTexture(&button);
    EXPECT_EQ(GUI::GetTexture("Button"), GUI::TextureManager::GetDefaultTexture());
}

} // namespace
