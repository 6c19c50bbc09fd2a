/*
 * Builds a headless GUI with a root, a Lua state and a set of small named textures, then lets
 * tests load screen widgets into it and drive them. Load attaches a widget to the root and notes
 * it in `hoverable`, the list HoverOnly walks when Drag plays a press, a move and a release.
 * Scripts run through Fail, and their recorded calls gather in the Lua global `log` until TakeLog
 * empties it. Setup and teardown follow a fixed order, because widgets, textures and the Lua state
 * refer to one another.
 */
#include "arbor/src/client/tests/support/ScreenTest.h"

#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/sys/Symbol.h"

namespace ArborTest {

namespace {

// The constructor registers a texture under each of these names. The avatar is listed with and
// without its prefix because the waiting room is given the long name and must show the short one.
const char* const kPictures[] = {
    "Transparent", "Icon_Exclamation", "TwoArrow_Yellow", "Icon_UpArrow_Green", "Icon_DownArrow_Red",
    "Icon_DownArrow_White", "Icon_UpArrow_White", "DeleteItem_Zone_Hover", "DeleteItem_Zone_Normal", "Sword",
    "Potion", "Helmet", "Fireball", "Shield", "Avatar_7", "(GUI::screenshot) Avatar_7", "BackgroundText_BlueTeam_Normal",
    "BackgroundText_BlueTeam_shadow",
};

// AddTextureSets gives all of these to every frame it visits, whether or not that frame uses them.
const char* const kTextureSets[] = {
    "EMPTY", "SELECTED", "NOT_SELECTED", "NORMAL_QUALITY", "BRONZE_QUALITY", "SILVER_QUALITY", "GOLD_QUALITY",
    "DIAMOND_QUALITY", "PLATINUM_QUALITY", "_QUALITY", "SlotHead", "SlotEmpty", "SlotHealthItem",
};

// Keys are sorted because `pairs` has no fixed order, which would make expected texts unstable.
// `select("#", ...)` also counts nil arguments: record('Move', nil, {b=2, a=1}) appends
// "Move(nil,{a=1,b=2});". The extra parentheses around `select` keep one value of the many it
// returns.
const char* const kRecorder = R"(
log = ""
local function show(value)
  if type(value) ~= "table" then return tostring(value) end
  local keys = {}
  for k in pairs(value) do keys[#keys + 1] = tostring(k) end
  table.sort(keys)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = k .. "=" .. show(value[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
function record(name, ...)
  local parts = {}
  for i = 1, select("#", ...) do parts[#parts + 1] = show((select(i, ...))) end
  log = log .. name .. "(" .. table.concat(parts, ",") .. ");"
end
)";

} // namespace

ScreenTest::ScreenTest() : sheet("sheet")
{
    sheet.SetWidth(64);
    sheet.SetHeight(32);
    // This is the fixture's one reference to the GUI, given back in the destructor. MakeTexture
    // only peeks at the texture handler, so the pictures are made after this.
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->SetScreenSize(800, 600);
    state = LuaPlus::LuaState::Create(true);
    root = std::make_unique<GUI::Root>();
    for (const char* name : kPictures)
        MakeTexture(name);
    Run(kRecorder);
}

ScreenTest::~ScreenTest()
{
    // Widgets go first, as they may still show the textures and have Lua objects in the state.
    // Each texture is unregistered before it is deleted, so the handler never keeps a dangling
    // pointer. The GUI is released last, and the sheet, being a member, outlives this whole body.
    root.reset();
    for (GUI::Texture* texture : made) {
        GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
        delete texture;
    }
    LuaPlus::LuaState::Destroy(state);
    GUI::WindowHandler::ReleaseInstance();
}

// All pictures share one 16 by 16 rectangle of the sheet, so tests can tell them apart by name
// only. `made` owns the textures until the destructor deletes them.
void ScreenTest::MakeTexture(const std::string& name)
{
    GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
    properties->SetName(name);
    properties->SetRectangle(0.0f, 0.0f, 16.0f, 16.0f);
    GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
    GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
    made.push_back(texture);
}

std::string ScreenTest::InterfaceDirectory()
{
    // The macro has to be a string literal, since it is joined to the folder by adjacency.
    return LUMEN_TEST_DATA_DIR "/Interface";
}

GUI::Widget* ScreenTest::Load(const std::string& file, const std::string& widgetName, const std::string& newName)
{
    // The fixture holds the GUI's one reference: a further one would keep
    // it, and its textures, alive into later tests.
    GUI::ParsedXML* const document =
        GUI::WindowHandler::PeekInstance()->GetXMLManager().Get(InterfaceDirectory() + "/Arbor/" + file);
    if (!document)
        return nullptr;
    GUI::Widget* const widget = document->LoadWidget(widgetName, &root->GetContent());
    if (!widget)
        return nullptr;
    // Renaming lets one file's widget be loaded several times, as the two team panels are.
    // `hoverable` only borrows the pointer; the widget hangs below the root.
    widget->SetName(newName);
    AddTextureSets(*widget);
    hoverable.push_back(widget);
    return widget;
}

void ScreenTest::AddTextureSets(GUI::Widget& widget)
{
    if (GUI::Frame* const frame = dynamic_cast<GUI::Frame*>(&widget))
        for (const char* name : kTextureSets)
            frame->AddTextureSet(SYS::Symbol::FromCString(name));
    // Children are visited even when the widget itself is no frame, so frames nested in plain
    // containers are reached too.
    if (const std::vector<GUI::Widget*>* const children = widget.GetChildren())
        for (GUI::Widget* const child : *children)
            AddTextureSets(*child);
}

std::string ScreenTest::Fail(const std::string& code)
{
    lua_State* const L = state->GetCState();
    const int top = lua_gettop(L);
    std::string message;
    // A chunk that fails to compile is not called. Both kinds of failure leave the error value on
    // top of the stack; one that is not text becomes "(error)", so the failure does not look like
    // success.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error)";
    // Restoring the old top drops the error value, and repeated failures do not fill the stack.
    lua_settop(L, top);
    return message;
}

void ScreenTest::Expose(const std::string& name, GUI::Widget& widget)
{
    LuaPlus::LuaObject globals = state->GetGlobals();
    globals.SetObject(name.c_str(), widget.GetLuaObject(state));
}

LuaPlus::LuaObject ScreenTest::Global(const char* name)
{
    return state->GetGlobal(name);
}

std::string ScreenTest::TakeLog()
{
    // A script may have overwritten `log` with something that is not text; that reads as empty.
    const std::string text = Global("log").IsString() ? Global("log").GetString() : "";
    Run("log = ''");
    return text;
}

// Only widgets that came through Load are touched. Null matches none of them and so clears them
// all.
void ScreenTest::HoverOnly(GUI::Widget* zone)
{
    for (GUI::Widget* const widget : hoverable)
        widget->SetHovered(widget == zone);
}

// The press happens over no zone. The target is hovered before the move and stays so through the
// release, because the drop is decided there; clearing it afterwards keeps the next drag
// independent.
void ScreenTest::Drag(GUI::Widget& from, GUI::Widget* over)
{
    HoverOnly(nullptr);
    Press(from);
    HoverOnly(over);
    Move(from);
    Release(from);
    HoverOnly(nullptr);
}

// A null widget, one that is no frame and a frame without a texture all give an empty name.
std::string ScreenTest::Picture(const GUI::Widget* frame)
{
    const GUI::Frame* const shown = dynamic_cast<const GUI::Frame*>(frame);
    return shown && shown->GetDefaultTexture() ? shown->GetDefaultTexture()->GetName() : std::string();
}

std::string ScreenTest::TextureSet(const GUI::Widget* frame)
{
    const GUI::Frame* const shown = dynamic_cast<const GUI::Frame*>(frame);
    return shown ? shown->GetTextureSet().ToCString() : std::string();
}

// A child of another widget type gives null, just like a failed cast anywhere else.
GUI::Frame* ScreenTest::Child(GUI::Widget& widget, const std::string& name)
{
    return dynamic_cast<GUI::Frame*>(widget.Find(name));
}

} // namespace ArborTest
