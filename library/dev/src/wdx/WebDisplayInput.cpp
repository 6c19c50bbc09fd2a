// The page image into the widget's texture, and the GUI's mouse, focus and
// keyboard passed on to the page.
#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/wdx/LuaProcessor.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/wdx/WdxLog.h"
#include "library/dev/src/wdx/WebDisplay.h"
#include "library/dev/src/wdx/WebServices.h"

namespace WDX {

namespace {

constexpr uint32_t kPageImageFormat = 2;
constexpr uint32_t kEscapeKey = 27;
constexpr uint32_t kKeyDownMessage = 256;
constexpr uint32_t kKeyUpMessage = 257;
constexpr uint32_t kCharacterMessage = 258;

// The keyboard takes a plain function and an untyped pointer. The type is passed on as an int
// because the widget's header doesn't know the keyboard's enum.
bool TextModeKeyHook(uint32_t code, uint32_t lParam, IPT::KeyboardDevice_ABC::eAsciiInputType type, void* widget)
{
    return WebDisplay::HandleKey(code, lParam, static_cast<int>(type), widget);
}

IPT::KeyboardDevice_ABC* GetKeyboard()
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    return devices ? &devices->GetKeyboard() : nullptr;
}

const char* CursorName(int32_t kind)
{
    switch (kind) {
    case 1:
        return "Text";
    case 2:
    case 14:
        return "MouseWaiting";
    case 13:
        return "Hand";
    // Also covers 0, the kind set when the mouse leaves or text mode ends.
    default:
        return "Default";
    }
}

} // namespace

void WebDisplay::ConnectInput()
{
    const GUI::XMLVocabulary& names = GUI::XMLVocabulary::Get();
    // The button handlers drop the position, as the page learns it from the mouse moves. In the
    // wheel signal the last value is the amount, not a button.
    ConnectXYMouseButton(names.pressedSignal, [this](GUI::Widget*, int32_t, int32_t, int32_t b) { OnPressed(b); });
    ConnectXYMouseButton(names.releasedSignal, [this](GUI::Widget*, int32_t, int32_t, int32_t b) { OnReleased(b); });
    ConnectXYMouseButton(names.doubleClickedSignal,
                         [this](GUI::Widget*, int32_t, int32_t, int32_t b) { OnDoubleClicked(b); });
    ConnectXYMouseButton(names.mouseWheelSignal, [this](GUI::Widget*, int32_t, int32_t, int32_t n) { OnWheel(n); });
    ConnectXY(names.mouseMoveSignal, [this](GUI::Widget*, int32_t x, int32_t y) { OnMouseMove(x, y); });
    Connect(names.visibilityChangedSignal, [this](GUI::Widget*) { OnVisibilityChanged(); });
    Connect(names.mouseLeaveSignal, [this](GUI::Widget*) {
        if (!destroying)
            cursorKind = 0;
    });
    // With auto focus off, gaining focus doesn't start text mode; OnReleased decides it from the
    // cursor instead.
    Connect(names.focusGrabSignal, [this](GUI::Widget*) {
        if (!destroying && IsAutoFocusEnabled())
            RestartTextMode();
    });
    Connect(names.focusLoseSignal, [this](GUI::Widget*) {
        if (!destroying)
            LeaveTextMode();
    });
}

void WebDisplay::OnPressed(int32_t button)
{
    // Only buttons 0 and 1 are passed to the page.
    if (view && (button == 0 || button == 1))
        view->injectMouseDown(button);
}

void WebDisplay::OnReleased(int32_t button)
{
    // Without auto focus a click decides: released over a text cursor it starts text mode,
    // anywhere else it ends it.
    if (!IsAutoFocusEnabled()) {
        if (textCursorUnderMouse && !textMode)
            RestartTextMode();
        else if (!textCursorUnderMouse && textMode)
            LeaveTextMode();
    }
    if (view && (button == 0 || button == 1))
        view->injectMouseUp(button);
}

void WebDisplay::OnDoubleClicked(int32_t button)
{
    if (!view || (button != 0 && button != 1))
        return;
    // The page receives the double click as two complete clicks in a row.
    view->injectMouseDown(button);
    view->injectMouseUp(button);
    view->injectMouseDown(button);
    view->injectMouseUp(button);
}

void WebDisplay::OnWheel(int32_t amount)
{
    // The direction is reversed and the amount doubled: 3 becomes -6.
    if (view)
        view->injectMouseWheel(-2 * amount);
}

void WebDisplay::OnMouseMove(int32_t x, int32_t y)
{
    if (!view)
        return;
    const GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    // In a right-to-left interface x is mirrored back for the page: with a view 800 wide, 100
    // becomes 700.
    view->injectMouseMove(gui && gui->IsRightToLeft() ? viewWidth - x : x, y);
}

void WebDisplay::onChangeCursor(int32_t kind)
{
    if (destroying)
        return;
    cursorKind = kind;
    // Tracked only without auto focus, the one case in which OnReleased reads it.
    if (!IsAutoFocusEnabled())
        textCursorUnderMouse = kind == 1;
}

void WebDisplay::onChangeKeyboardFocus(bool focused)
{
    if (destroying || !focused || !IsSelectionEnabled())
        return;
    // Remembered so that OnVisibilityChanged can restore the focus when the widget is shown again.
    // A page giving up its focus is ignored above.
    pageWantsFocus = true;
    SetFocused(true);
}

void WebDisplay::UpdateMouseCursor()
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    if (!devices)
        return;
    if (IPT::MouseCursorManager* const cursors = devices->GetMouse().GetCursorManager())
        cursors->SetFrameCursor(CursorName(cursorKind));
}

void WebDisplay::SwitchTextMode(bool on)
{
    LuaProcessor* const processor = GetWebServices().processor;
    const GUI::XMLVocabulary& names = GUI::XMLVocabulary::Get();
    if (on) {
        // Disabled selection blocks entering but not leaving. The textMode test keeps hook and
        // signals paired, so repeated calls do nothing.
        if (!IsSelectionEnabled() || textMode)
            return;
        textMode = true;
        if (processor)
            processor->QueueSignal(names.enterTextModeSignal, this);
        // The keyboard now holds this pointer until ExitAsciiInputMode, so the widget must leave
        // text mode before it is destroyed.
        if (IPT::KeyboardDevice_ABC* const keyboard = GetKeyboard())
            keyboard->EnterAsciiInputMode(&TextModeKeyHook, this);
        return;
    }
    if (!textMode)
        return;
    textMode = false;
    if (IPT::KeyboardDevice_ABC* const keyboard = GetKeyboard())
        keyboard->ExitAsciiInputMode();
    if (processor)
        processor->QueueSignal(names.leaveTextModeSignal, this);
}

void WebDisplay::LeaveTextMode()
{
    SwitchTextMode(false);
    cursorKind = 0;
}

void WebDisplay::RestartTextMode()
{
    // Leaving first makes the second call take effect when text mode was already on, so the hook
    // is installed again for this widget.
    SwitchTextMode(false);
    SwitchTextMode(true);
}

bool WebDisplay::HandleKey(uint32_t code, uint32_t lParam, int type, void* widget)
{
    // SwitchTextMode passed a WebDisplay pointer, so the cast must name exactly that type: with
    // two base classes, a pointer to a base may have another address.
    return widget && static_cast<WebDisplay*>(widget)->OnKey(code, lParam, type);
}

bool WebDisplay::OnKey(uint32_t code, uint32_t lParam, int type)
{
    if (type == IPT::KeyboardDevice_ABC::eKey) {
        // Escape ends text mode and isn't passed to the page.
        if (code == kEscapeKey) {
            LeaveTextMode();
            return false;
        }
        // Kept because a character event doesn't carry its key. Key 65 followed by character 97
        // reaches the page as key down 65, character 97, key up 65.
        lastKeyParameter = code;
        lastKeyExtra = lParam;
        if (view)
            view->injectKeyboardEvent(window, kKeyDownMessage, code, lParam);
        return true;
    }
    if (type == IPT::KeyboardDevice_ABC::eCharacter) {
        if (view) {
            view->injectKeyboardEvent(window, kCharacterMessage, code, 1);
            view->injectKeyboardEvent(window, kKeyUpMessage, lastKeyParameter, lastKeyExtra);
        }
        return true;
    }
    return false;
}

void WebDisplay::ReleasePageTexture()
{
    // The page texture was built on the display texture, so it goes first. Clearing uploaded at
    // the end makes the next upload create storage again.
    delete pageTexture;
    pageTexture = nullptr;
    delete displayTexture;
    displayTexture = nullptr;
    pageImage.reset();
    delete textureProperties;
    textureProperties = nullptr;
    uploaded = false;
}

void WebDisplay::RenderPage()
{
    if (sizeFollowsWidget) {
        const GUI::WidgetRect rect = GetEffectiveGeometry();
        // Each side is capped at 8192, so a widget 9000 wide gets a view of 8192.
        const int32_t width = static_cast<int32_t>(std::min<uint32_t>(rect.width, 8192));
        const int32_t height = static_cast<int32_t>(std::min<uint32_t>(rect.height, 8192));
        if (!textureProperties || viewWidth != width || viewHeight != height) {
            viewWidth = width;
            viewHeight = height;
            if (view)
                view->resize(viewWidth, viewHeight);
        }
    }
    // The texture rectangle is in floats, so its sides are rounded before they are compared with
    // the view.
    const bool sizeDiffers =
        !textureProperties ||
        std::lround(std::fabs(textureProperties->GetRight() - textureProperties->GetLeft())) != viewWidth ||
        std::lround(std::fabs(textureProperties->GetBottom() - textureProperties->GetTop())) != viewHeight;
    if (sizeDiffers) {
        // Texture, image and properties are rebuilt together so that their sizes agree. A row
        // takes 4 bytes per pixel: 3200 for a width of 800.
        ReleasePageTexture();
        textureProperties = new GUI::InternalTextureProperties;
        textureProperties->SetName("(WDX::WebDisplay)");
        textureProperties->SetRectangle(0.0f, 0.0f, static_cast<float>(viewWidth), static_cast<float>(viewHeight));
        displayTexture = textureProperties->CreateDpyTexture();
        pageImage = std::make_unique<DPY::Image>();
        pageImage->Construct(static_cast<uint32_t>(viewWidth) * 4, static_cast<uint32_t>(viewWidth),
                             static_cast<uint32_t>(viewHeight), kPageImageFormat);
    }
    if (!view || !view->isDirty())
        return;
    // Applied before each render of a changed page, since a newly loaded document doesn't have the
    // colour yet.
    if (backgroundSet)
        view->executeJavascript("document.body.style.backgroundColor = '" + backgroundColour + "'");
    // A view without area has no pixels to fill, so the engine gets no buffer and nothing is
    // uploaded.
    if (pageImage->IsEmpty()) {
        view->render(nullptr, 0, 4, nullptr);
        return;
    }
    view->render(pageImage->GetPixels().data(), static_cast<int32_t>(pageImage->GetPitch()), 4, nullptr);
    UploadImage();
}

void WebDisplay::UploadImage()
{
    if (!displayTexture || !pageImage || pageImage->IsEmpty())
        return;
    // The storage is made once; later pages only replace the pixels.
    // A back end without buffer updates takes the whole image again.
    const bool written = (uploaded && displayTexture->UpdateFromBuffer(pageImage->GetPixels().data(),
                                                                       pageImage->GetPixels().size())) ||
                         displayTexture->LoadFromImage(*pageImage);
    // On failure the previous page texture stays in use and uploaded keeps its value.
    if (!written) {
        SYS_LOG_WARN(logger, "WebDisplay", "Cannot upload the page image of %s", GetName().c_str());
        return;
    }
    uploaded = true;
    // Only the GUI wrapper is replaced; the display texture is used again. The wrapper gets a
    // clone, so the widget keeps its own properties for the size check and deletes them itself.
    delete pageTexture;
    pageTexture = new GUI::Texture(textureProperties->Clone(), displayTexture);
}

} // namespace WDX
