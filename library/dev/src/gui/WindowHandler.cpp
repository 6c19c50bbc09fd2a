/*
 * Holds the state that widgets share while they are placed, drawn and given input: viewport, clip
 * rectangle, root offset, reading direction, the line edit that receives typing and the input
 * commands. Construction sets up the resource, texture and font handlers, Init adds the widget
 * classes and the root handler, and the destructor takes all of this down again. Viewport, root
 * offset and clip nest by saving the old value and putting it back. The input commands are made on
 * demand, and their getters check them first because they vanish when the device manager is
 * replaced.
 */
#include "library/dev/src/gui/WindowHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/Emitter.h"
#include "library/dev/src/snd/EmitterGroup.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Uri.h"

namespace GUI {

namespace {

constexpr const char* kGuiSoundGroup = "GUI::Source";

} // namespace

namespace {

// Edges that only touch do not overlap: spans 0 to 10 and 10 to 20 give right equal to left. The
// sums use 64 bits, since x plus an unsigned width can exceed 32.
bool IntersectionIsEmpty(const WidgetRect& a, const WidgetRect& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return right <= left || bottom <= top;
}

// Disjoint inputs give a default rectangle. Two 100 by 100 rectangles at (0, 0) and (60, 80) give
// one at (60, 80), 40 wide and 20 high.
WidgetRect Intersection(const WidgetRect& a, const WidgetRect& b)
{
    WidgetRect result;
    if (IntersectionIsEmpty(a, b))
        return result;
    result.x = std::max(a.x, b.x);
    result.y = std::max(a.y, b.y);
    result.width = static_cast<uint32_t>(
        std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width) - result.x);
    result.height = static_cast<uint32_t>(
        std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height) - result.y);
    return result;
}

bool SameRect(const WidgetRect& a, const WidgetRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// The root handler is not made here, so Init has to run before ForwardEscape or IsQuitTaken, which
// use it.
WindowHandler::WindowHandler()
{
    // Fields and defaults are set above; the category needs input devices,
    // which the game makes before the GUI (tests may not).
    if (IPT::DeviceManager::PeekInstance())
        EnsureCommands();
    implementation::ResourceFileHandler::GetInstance();
    TextureHandler::GetInstance();
    FontHandler::GetInstance();
}

void WindowHandler::Init()
{
    WidgetRegister::GetInstance();
    // The built-in classes are there for every screen file; the GUI
    // component registers them again, which changes nothing.
    RegisterWidgetClasses();
    rootHandler.reset(new RootHandler);
    // The query captures this, so that root handler must not outlive the window handler; the
    // destructor swaps in a fresh one without a query.
    rootHandler->SetQuitQuery([this] { return IsQuitTaken(); });
}

// Documents go first, while the commands, fonts and textures still exist. The font, texture and
// resource handlers are then released in the reverse of the order in which the constructor asked
// for them.
WindowHandler::~WindowHandler()
{
    if (xmlManager)
        xmlManager->DeleteAll();
    // Roots outliving the handler still find an (empty) stack while it goes.
    rootHandler.reset(new RootHandler);
    // Takes the keyboard out of ASCII mode so that it stops calling into the line edit.
    if (textInputTarget)
        ClearTextInputTarget(textInputTarget);
    category.reset();
    FontHandler::ReleaseInstance();
    TextureHandler::ReleaseInstance();
    implementation::ResourceFileHandler::ReleaseInstance();
    WidgetRegister::ReleaseInstance();
    luaState = nullptr;
}

void WindowHandler::OnGraphicConfigurationChanged(DPY::GraphicConfiguration& configuration)
{
    WidgetRect whole;
    whole.width = configuration.GetScreenWidth();
    whole.height = configuration.GetScreenHeight();
    // Without a screen the configuration knows no size: keep the one set.
    if (whole.width != 0 && whole.height != 0)
        SetScreenSize(whole.width, whole.height);
    // Comes after the screen size, because mirroring in SetViewport reads screenWidth. An empty
    // viewport is allowed here: MapRectToScreen and IsRectVisible then fall back on the screen
    // size.
    SetViewport(whole);
}

// Shifts by the root offset, makes the result relative to the viewport and mirrors it last. Right
// to left in a viewport 800 wide, a rectangle 100 wide that lands at x 10 ends up at 800 - 100 -
// 10 = 690.
WidgetRect WindowHandler::MapRectToScreen(const WidgetRect& rectangle) const
{
    WidgetRect screenRect = rectangle;
    screenRect.x = static_cast<int32_t>(int64_t(rectangle.x) + rootRect.x - viewport.x);
    screenRect.y = static_cast<int32_t>(int64_t(rectangle.y) + rootRect.y - viewport.y);
    if (rightToLeft) {
        // Before the first viewport the screen stands for it.
        const int64_t width = viewport.width != 0 ? viewport.width : screenWidth;
        screenRect.x = static_cast<int32_t>(width - int64_t(rectangle.width) - screenRect.x);
    }
    return screenRect;
}

// An empty clipRect stands for no clipping, so the first push takes the rectangle whole and a
// nested one is intersected with the current clip. The caller keeps the returned value and hands
// it to PopClipRect, innermost first.
WidgetRect WindowHandler::PushClipRect(const WidgetRect& rectangle)
{
    const WidgetRect previous = clipRect;
    clipRect = clipRect.width == 0 || clipRect.height == 0 ? rectangle : IntersectRectangles(clipRect, rectangle);
    return previous;
}

// Tests against the viewport, or the screen while the viewport is empty, and then against the
// clip. While neither size is known the answer is yes, so nothing is skipped too early.
bool WindowHandler::IsRectVisible(const WidgetRect& rectangle) const
{
    WidgetRect shown = viewport;
    if (shown.width == 0 || shown.height == 0) {
        shown = WidgetRect();
        shown.width = screenWidth;
        shown.height = screenHeight;
    }
    if (shown.width == 0 || shown.height == 0)
        return true;
    if (IntersectionIsEmpty(rectangle, shown))
        return false;
    return clipRect.width == 0 || clipRect.height == 0 || !IntersectionIsEmpty(rectangle, clipRect);
}

// The rectangle is stored unmirrored and only the driver gets the mirrored one, so a saved
// viewport can be set again without being flipped twice.
void WindowHandler::SetViewport(const WidgetRect& rectangle, bool noMirror)
{
    if (SameRect(rectangle, viewport))
        return;
    viewport = rectangle;
    SPM::Rectangle<int, int> shown;
    shown.x = rectangle.x;
    shown.y = rectangle.y;
    shown.width = static_cast<int>(rectangle.width);
    shown.height = static_cast<int>(rectangle.height);
    // On a screen 800 wide, a viewport 200 wide at x 0 goes to the driver at x 600.
    if (rightToLeft && !noMirror)
        shown.x = static_cast<int>(int64_t(screenWidth) - rectangle.width - rectangle.x);
    // Without a renderer or driver the viewport is still stored, so mapping and visibility tests
    // keep working.
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        if (DPY::AbstractDriver* const driver = renderer->GetDriver())
            driver->SetViewport(shown);
}

// Can only narrow the viewport, since the new one is the part of the rectangle inside the saved
// one. A null handler makes the whole scope do nothing.
WindowHandler::ScopedViewport::ScopedViewport(WindowHandler* gui, const WidgetRect& rectangle)
    : gui(gui), saved(gui ? gui->viewport : WidgetRect())
{
    if (gui)
        gui->SetViewport(Intersection(saved, rectangle));
}

// Restores the saved value as it was, so nested scopes must end innermost first, as local objects
// do.
WindowHandler::ScopedViewport::~ScopedViewport()
{
    if (gui)
        gui->SetViewport(saved);
}

// Replaces the root rectangle instead of intersecting it; until the scope ends, MapRectToScreen
// adds this origin to what it maps.
WindowHandler::ScopedRootRect::ScopedRootRect(WindowHandler* gui, const WidgetRect& rectangle)
    : gui(gui), saved(gui ? gui->rootRect : WidgetRect())
{
    if (gui)
        gui->rootRect = rectangle;
}

WindowHandler::ScopedRootRect::~ScopedRootRect()
{
    if (gui)
        gui->rootRect = saved;
}

// At most one line edit receives typing, so the former target is released before the new one is
// stored. Null is ignored here; ClearTextInputTarget ends the input.
void WindowHandler::SetTextInputTarget(LineEdit* lineEdit)
{
    if (!lineEdit || lineEdit == textInputTarget)
        return;
    if (textInputTarget)
        ClearTextInputTarget(textInputTarget);
    textInputTarget = lineEdit;
    // The keyboard gets the bare pointer, so a line edit must be cleared as target before it is
    // destroyed.
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
        devices->GetKeyboard().EnterAsciiInputMode(&LineEdit::OnAsciiInput, lineEdit);
}

// Does nothing unless the widget is the current target, so a widget can call it without knowing
// whether it has the input.
void WindowHandler::ClearTextInputTarget(Widget* widget)
{
    if (!widget || widget != textInputTarget)
        return;
    LineEdit* const lineEdit = textInputTarget;
    // Cleared before the calls below, so a nested call for the same widget returns at once.
    textInputTarget = nullptr;
    // Returns once no callback into the line edit runs any more.
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
        devices->GetKeyboard().ExitAsciiInputMode();
    lineEdit->SetInputState(false);
}

// The sound is dropped quietly when there is no sound manager, no free emitter or no valid source.
void WindowHandler::PlaySound(SND::AbstractSound* sound)
{
    if (!sound)
        return;
    SYS_LOG_DEBUG(logger, "WindowHandler", "Playing sound %s", sound->GetName().c_str());
    SND::SoundManager* const sounds = SND::SoundManager::PeekInstance();
    if (!sounds)
        return;
    // The group is looked up by name and created on the first sound, then shared by later ones.
    SND::EmitterGroup* group = sounds->FindGroup(kGuiSoundGroup);
    if (!group)
        group = sounds->GetEmitterManager().CreateGroup(kGuiSoundGroup);
    SND::Emitter* const emitter = group ? group->GetFreeEmitter(true) : nullptr;
    if (!emitter || !emitter->HasValidSource())
        return;
    emitter->SetBuffer(sound);
    emitter->Play();
}

void WindowHandler::LogLuaError(Widget* widget, const std::string& callName, const LuaPlus::LuaException& error)
{
    LogLuaErrorWithoutHandler(widget, callName, error);
}

// Accepts a null widget: the name is then empty and the file reads "<unknown>", which also stands
// in for a widget without a document.
void WindowHandler::LogLuaErrorWithoutHandler(Widget* widget, const std::string& callName,
                                              const LuaPlus::LuaException& error)
{
    const ParsedXML* const document = widget ? widget->GetDocument() : nullptr;
    const std::string widgetName = widget ? widget->GetName() : std::string();
    const std::string fileName = document ? document->GetFileName() : std::string("<unknown>");
    SYS_LOG_ERROR(logger, "WindowHandler", "Error running LUA script on %s for widget %s from file %s\nError: %s",
                  callName.c_str(), widgetName.c_str(), fileName.c_str(), error.GetErrorMessage());
    LUA::ReportException(error);
}

void WindowHandler::PrintLUA(const std::string& text)
{
    SYS_LOG_INFO(logger, "WindowHandler", "%s", text.c_str());
}

// Remembers the request until the next IsQuitTaken. A root that is not on top is ignored, so a
// covered screen cannot ask to quit.
void WindowHandler::ForwardEscape(const Root* root)
{
    if (root && root == rootHandler->GetTop())
        escapeRoot = root;
}

// A forwarded escape counts once: it is cleared on reading, even when its root is no longer on
// top. Failing that, the quit key decides.
bool WindowHandler::IsQuitTaken()
{
    const Root* const forwarded = escapeRoot;
    escapeRoot = nullptr;
    // The stack may have changed since ForwardEscape, so the top is compared again. The remembered
    // pointer is only compared, so it does not matter here whether that root still exists.
    if (forwarded && forwarded == rootHandler->GetTop())
        return true;
    IPT::BinaryCommand* const quit = GetKeyCommand(eQuit);
    return quit && quit->IsActivated();
}

// Made on first use; the destructor therefore checks for it before deleting documents.
XMLManager& WindowHandler::GetXMLManager()
{
    if (!xmlManager)
        xmlManager.reset(new XMLManager);
    return *xmlManager;
}

// Creates the category even without input devices, so the reference can be returned either way; it
// then holds no commands from here.
IPT::CommandCategory& WindowHandler::GetCommandCategory()
{
    if (!category)
        category.reset(new IPT::CommandCategory("GUI::WindowHandler", "SHFT,ALT,CTRL"));
    EnsureCommands();
    return *category;
}

// Returns true only when the commands exist, so callers must check it before reading the stored
// command pointers.
bool WindowHandler::EnsureCommands()
{
    // Without input devices nothing can be bound; making them here would
    // start the input layer behind the game's back.
    if (!IPT::DeviceManager::PeekInstance())
        return false;
    if (!category)
        category.reset(new IPT::CommandCategory("GUI::WindowHandler", "SHFT,ALT,CTRL"));
    // A replaced device manager takes the category's commands with it.
    if (!category->HasAxisCommand("GUI::scroll"))
        CreateCommands();
    return true;
}

// Needs a device manager and a category, both of which EnsureCommands has checked. Each run
// overwrites the stored pointers with those of the new commands.
void WindowHandler::CreateCommands()
{
    IPT::DeviceManager& devices = *IPT::DeviceManager::PeekInstance();
    IPT::MouseDevice& mouse = devices.GetMouse();
    IPT::KeyboardDevice_ABC& keyboard = devices.GetKeyboard();
    // A missing control still yields a command, only with nothing bound to it, so the stored
    // pointers are not null.
    const auto bind = [this](const std::string& name, IPT::BinaryControl_ABC* control, const std::string& modifiers) {
        IPT::BinaryCommand& command = category->CreateBinaryCommand(name);
        if (control)
            command.AddControl(*control, category.get(), modifiers);
        return &command;
    };
    static const char* const kButtonNames[3] = {"left", "center", "right"};
    // The index is the mouse button as well as the row in mouseCommands, and the names follow from
    // it: button 0 gives GUI::left_on, GUI::left_pressed and so on.
    for (int32_t button = 0; button < 3; ++button) {
        const std::string prefix = std::string("GUI::") + kButtonNames[button];
        mouseCommands[button][eOn] = bind(prefix + "_on", mouse.GetBinaryControlAt(button), "");
        mouseCommands[button][ePressed] = bind(prefix + "_pressed", mouse.CreatePressed(button), "");
        mouseCommands[button][eReleased] = bind(prefix + "_released", mouse.CreateReleased(button), "");
        mouseCommands[button][eDoubleClicked] =
            bind(prefix + "_double_clicked", mouse.CreateDoubleClicked(button), "");
    }
    keyCommands[eQuit] = bind("GUI::quit", keyboard.CreatePressed(1), "");
    keyCommands[eClick] = bind("GUI::click", keyboard.CreatePressed(57), "");
    keyCommands[eDefault] = bind("GUI::default", keyboard.CreatePressed(28), "");
    keyCommands[eNextFocus] = bind("GUI::next_focus", keyboard.CreatePressed(15), "");
    // Shares its key with next_focus; the SHFT modifier, one of those the category was created
    // with, tells them apart.
    keyCommands[ePrevFocus] = bind("GUI::prev_focus", keyboard.CreatePressed(15), "SHFT");
    scrollCommand = &category->CreateAxisCommand("GUI::scroll", std::numeric_limits<float>::max());
    // The two controls feed one axis with opposite signs, so a single command carries both scroll
    // directions. A control that cannot be made leaves its direction unbound.
    if (IPT::AnalogicControl_ABC* const up = mouse.CreateBinaryAsAnalogic(5))
        scrollCommand->AddControl(*up, -1.0f, "", category.get());
    if (IPT::AnalogicControl_ABC* const down = mouse.CreateBinaryAsAnalogic(6))
        scrollCommand->AddControl(*down, 1.0f, "", category.get());
}

// Returns null for a button outside 0 to 2 or without input devices. Callers should ask again each
// time instead of keeping the pointer, because a new device manager brings new commands.
IPT::BinaryCommand* WindowHandler::GetMouseCommand(int32_t button, eMouseEdge edge)
{
    if (button < 0 || button > 2 || !EnsureCommands())
        return nullptr;
    return mouseCommands[button][edge];
}

// Null without input devices, which is why IsQuitTaken tests the result before using it.
IPT::BinaryCommand* WindowHandler::GetKeyCommand(eKeyCommand command)
{
    return EnsureCommands() ? keyCommands[command] : nullptr;
}

// Also null without input devices, and as short-lived as the other command pointers.
IPT::AxisCommand* WindowHandler::GetScrollCommand()
{
    return EnsureCommands() ? scrollCommand : nullptr;
}

} // namespace GUI
