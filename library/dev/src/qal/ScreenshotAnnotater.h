#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "platform/luaplus/LuaObject.h"

namespace GUI {
class Dialog;
class Frame;
class GraphLayer;
class Texture;
} // namespace GUI

namespace QAL {

// A full dialog that shows a screenshot with a red arrow following the mouse;
// a click takes a new screenshot, closes the dialog and gives the new file's
// path to a Lua callback.
class ScreenshotAnnotater : public std::enable_shared_from_this<ScreenshotAnnotater>
{
public:
    // The mouse in window pixels, vertical axis down; false when unknown.
    using MousePosition = bool (*)(int& x, int& y);
    static void SetMousePositionSource(MousePosition source);

    static const int kArrowSize = 40;

    ScreenshotAnnotater(const std::string& screenshotPath, const LuaPlus::LuaObject& callback);
    ~ScreenshotAnnotater();

    // Kept alive by the dialog until it closes.
    static std::shared_ptr<ScreenshotAnnotater> Create(const std::string& screenshotPath,
                                                       const LuaPlus::LuaObject& callback);

    void Show(LuaPlus::LuaState* state);
    void DrawArrow();
    void SaveAndClose();
    void Close();

    GUI::Dialog* GetDialog() const { return dialog.get(); }
    GUI::GraphLayer* GetArrowLayer() const { return arrowLayer; }
    GUI::GraphLayer* GetShadowLayer() const { return shadowLayer; }
    GUI::Frame* GetBackground() const { return background; }

private:
    GUI::GraphLayer* arrowLayer = nullptr;
    GUI::GraphLayer* shadowLayer = nullptr;
    std::string screenshotPath;
    LuaPlus::LuaObject callback;
    std::unique_ptr<GUI::Dialog> dialog;
    GUI::Frame* background = nullptr;
    std::shared_ptr<GUI::Texture> texture;
    std::vector<boost::signals2::scoped_connection> connections;
    std::shared_ptr<ScreenshotAnnotater> self;
};

} // namespace QAL
