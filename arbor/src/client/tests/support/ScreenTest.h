#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/Widget.h"
#include "platform/luaplus/LuaState.h"

namespace ArborTest {

// A headless GUI root with the screens' picture names as textures, a Lua
// state whose `record(...)` writes each call into the global text `log`, and
// drags sent as the root sends a pressed widget's signals.
class ScreenTest : public testing::Test
{
protected:
    ScreenTest();
    ~ScreenTest() override;

    static std::string InterfaceDirectory();
    // The screen file's widget (under Interface/Arbor) appended to the
    // root, renamed, its frames given the texture sets the screens use.
    GUI::Widget* Load(const std::string& file, const std::string& widgetName, const std::string& newName);
    // Every frame below the widget gets the texture sets.
    static void AddTextureSets(GUI::Widget& widget);

    // The error text of the chunk, empty when it ran.
    std::string Fail(const std::string& code);
    void Run(const std::string& code) { EXPECT_EQ(Fail(code), "") << code; }
    void Expose(const std::string& name, GUI::Widget& widget);
    LuaPlus::LuaObject Global(const char* name);
    // The calls recorded since the last look, cleared.
    std::string TakeLog();

    // A drag of the widget: pressed, moved over the zone widget (hovered
    // alone), released.
    static void Press(GUI::Widget& widget) { widget.CallXYMouseButton("pressed()", 1, 1, 0); }
    static void Move(GUI::Widget& widget, int dx = 3, int dy = 4) { widget.CallXYMouseButton("drag()", dx, dy, 0); }
    static void Release(GUI::Widget& widget)
    {
        widget.CallXYMouseButton("released()", 1, 1, 0);
        widget.Call("stop_dragging()");
    }
    void HoverOnly(GUI::Widget* zone);
    void Drag(GUI::Widget& from, GUI::Widget* over);

    static std::string Picture(const GUI::Widget* frame);
    static std::string TextureSet(const GUI::Widget* frame);
    GUI::Frame* Child(GUI::Widget& widget, const std::string& name);

    // Names known as textures.
    void MakeTexture(const std::string& name);

    LuaPlus::LuaState* state = nullptr;
    std::unique_ptr<GUI::Root> root;
    std::vector<GUI::Widget*> hoverable;

private:
    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
};

} // namespace ArborTest
