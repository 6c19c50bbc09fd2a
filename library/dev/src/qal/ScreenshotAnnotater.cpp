#include "library/dev/src/qal/ScreenshotAnnotater.h"

#include <boost/filesystem/path.hpp>

#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/GraphLayer.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/sys/Log.h"

namespace QAL {

namespace {

ScreenshotAnnotater::MousePosition mousePosition = nullptr;

// Closed dialogs go here and are deleted at the next opening: a dialog is
// never deleted from inside its own signal.
std::vector<std::shared_ptr<ScreenshotAnnotater>>& Closed()
{
    static std::vector<std::shared_ptr<ScreenshotAnnotater>> closed;
    return closed;
}

void PopTopDialog()
{
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        gui->GetRootHandler().Pop();
}

} // namespace

void ScreenshotAnnotater::SetMousePositionSource(MousePosition source)
{
    mousePosition = source;
}

ScreenshotAnnotater::ScreenshotAnnotater(const std::string& screenshotPath, const LuaPlus::LuaObject& callback)
    : screenshotPath(screenshotPath), callback(callback)
{
}

ScreenshotAnnotater::~ScreenshotAnnotater()
{
    connections.clear();
}

std::shared_ptr<ScreenshotAnnotater> ScreenshotAnnotater::Create(const std::string& screenshotPath,
                                                                 const LuaPlus::LuaObject& callback)
{
    Closed().clear();
    auto annotater = std::make_shared<ScreenshotAnnotater>(screenshotPath, callback);
    annotater->self = annotater;
    return annotater;
}

void ScreenshotAnnotater::Show(LuaPlus::LuaState* state)
{
    dialog = std::make_unique<GUI::Dialog>();
    connections.emplace_back(dialog->ConnectEscape([this] { Close(); }));
    dialog->GetLuaObject(state);

    background = new GUI::Frame;
    background->SetName("SnapShotBackground");
    dialog->GetContent().Insert(background);
    shadowLayer = new GUI::GraphLayer;
    shadowLayer->SetEnabledColor(0xFF000000);
    arrowLayer = new GUI::GraphLayer;
    arrowLayer->SetEnabledColor(0xFFFF0000);
    for (GUI::GraphLayer* const layer : {shadowLayer, arrowLayer})
        dialog->GetContent().Insert(layer);
    connections.emplace_back(arrowLayer->ConnectMouseButton("clicked()", [this](GUI::Widget*, int32_t) { SaveAndClose(); }));
    connections.emplace_back(
        arrowLayer->ConnectXY("mouse_move()", [this](GUI::Widget*, int32_t, int32_t) { DrawArrow(); }));

    texture = GUI::TextureHandler::LoadTexture(screenshotPath);
    if (texture) {
        const auto showTexture = [this] {
            GUI::BasicTextureProperties properties;
            properties.SetName("SnapShot");
            properties.SetRectangle(0.0f, 0.0f, static_cast<float>(texture->GetWidth()),
                                    static_cast<float>(texture->GetHeight()));
            background->ShowTexture(properties, static_cast<float>(arrowLayer->GetWidth()),
                                    static_cast<float>(arrowLayer->GetHeight()));
        };
        showTexture();
        connections.emplace_back(texture->ConnectReloaded(showTexture));
    }
    DrawArrow();
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        gui->GetRootHandler().Push(dialog.get());
}

void ScreenshotAnnotater::DrawArrow()
{
    arrowLayer->ClearStores();
    shadowLayer->ClearStores();
    const float width = static_cast<float>(arrowLayer->GetWidth());
    const float height = static_cast<float>(arrowLayer->GetHeight());
    int mouseX = 0;
    int mouseY = 0;
    if (mousePosition)
        mousePosition(mouseX, mouseY);
    const float x = static_cast<float>(mouseX);
    const float y = height - static_cast<float>(mouseY);
    const float s = static_cast<float>(kArrowSize);
    const float arrow[][2] = {{x, y + s / 4}, {x - s / 2, y + s / 2}, {x + s / 2, y - s / 2}, {x - s / 2, y + s / 2},
                              {x - s / 4, y}};
    // The shadow is the arrow's data shifted by one unit.
    GUI::GraphDataStore* const arrowStore = arrowLayer->AddStore(0.0f, 0.0f, width, height);
    GUI::GraphDataStore* const shadowStore = shadowLayer->AddStore(1.0f, 1.0f, width, height);
    for (const auto& point : arrow) {
        arrowStore->AddPoint(point[0], point[1]);
        shadowStore->AddPoint(point[0], point[1]);
    }
}

void ScreenshotAnnotater::SaveAndClose()
{
    std::string result;
    ApplicationParameters* const parameters = ApplicationParameters::PeekInstance();
    if (parameters && parameters->HasScreenshotHook())
        result = parameters->TakeScreenshot(boost::filesystem::path(screenshotPath).parent_path().generic_string());
    const LuaPlus::LuaObject function = callback;
    Close();
    if (function.IsFunction())
        LUA::GuardedCall(function, result);
}

void ScreenshotAnnotater::Close()
{
    PopTopDialog();
    if (self) {
        Closed().push_back(self);
        self.reset();
    }
}

} // namespace QAL
