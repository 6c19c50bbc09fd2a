/*
 * Lets players change team by dragging their picture onto a team panel. Scripts drive it through
 * the table Arbor.Arenex2: the dropper is created first, then panels and pictures are registered
 * with it, and both registrations are refused without it. A grab copies the pictures of the
 * grabbed widget onto one floating item. Over a panel, the zone compares its player count with a
 * maximum it asks of the script, and a release calls the script's ChangeTeam.
 */
#include "arbor/src/client/WaitingRoom.h"

#include <sstream>

#include <lua.hpp>

#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/ScreenParts.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"

namespace Arbor {
namespace Client {

namespace {

// Creation and release both use this name, so the two must stay the same.
const char* const kWaitingRoomDropperName = "WaitingRoom";
// "VS*Panel_Team" before the team, "_Panel" after it.
constexpr std::size_t kTeamPrefix = 13;
constexpr std::size_t kTeamSuffix = 6;
// "(GUI::screenshot) " before a player picture's own name.
constexpr std::size_t kScreenshotPrefix = 18;
// "BackgroundText_" + team part + "Team_Normal".
constexpr std::size_t kBackgroundPrefix = 15;
constexpr std::size_t kBackgroundSuffix = 11;

} // namespace

DraggedPlayer::DraggedPlayer(GUI::Widget* widget) : DraggedItem(widget)
{
    // Without a widget the three part pointers keep the null they were declared with.
    if (!widget)
        return;
    avatarPicture = widget->Find<GUI::Frame>("avatarPicture");
    avatarPictureFrame = widget->Find<GUI::Frame>("avatarPictureFrame");
    dragAndDropColor = widget->Find<GUI::Widget>("DragAndDropColor");
}

// One floating item serves all players, so each grab copies the pictures anew. A name too short to
// cut leaves that frame as it was.
void DraggedPlayer::StartDrag(GUI::DraggableWidget* grabbed)
{
    GUI::Widget* const from = grabbed ? grabbed->GetWidget() : nullptr;
    if (!from)
        return;
    // Shorter names than the parts cut are no pictures of these kinds.
    const std::string picture = PictureName(from->Find<GUI::Frame>("avatarPicture"));
    if (picture.size() >= kScreenshotPrefix)
        ShowPicture(avatarPicture, picture.substr(kScreenshotPrefix));
    const std::string background = PictureName(from->Find<GUI::Frame>("avatarPictureFrame"));
    // The check keeps the unsigned subtraction below from wrapping. BackgroundText_1Team_Normal
    // has 27 characters, 27 - 15 - 11 = 1, so the team part is "1" and the floating frame shows
    // BackgroundText_1Team_shadow.
    if (background.size() >= kBackgroundPrefix + kBackgroundSuffix) {
        const std::string team =
            background.substr(kBackgroundPrefix, background.size() - kBackgroundPrefix - kBackgroundSuffix);
        ShowPicture(avatarPictureFrame, "BackgroundText_" + team + "Team_shadow");
    }
}

// Green while the drop would be taken, red while it is refused.
void DraggedPlayer::SetEnabled(bool value)
{
    Colour(dragAndDropColor, value ? "4400FF00" : "44FF0000");
}

// A null widget counts as an empty name, so it also ends in the warning and an empty team name.
DropZoneTeam::DropZoneTeam(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DropZone(widget), owner(owner)
{
    const std::string name = widget ? widget->GetName() : std::string();
    if (name.size() < kTeamPrefix + kTeamSuffix) {
        SYS_LOG_WARN(GetLogger(), "DropZoneTeam", "Panel name %s too short for a team name", name.c_str());
        return;
    }
    // The 20 characters of VS2Panel_Team1_Panel less 13 and 6 leave "1". Reading with >> skips
    // leading blanks and stops at the next one.
    std::istringstream word(name.substr(kTeamPrefix, name.size() - kTeamPrefix - kTeamSuffix));
    word >> teamName;
}

// A missing or disabled panel refuses before the script is asked anything.
bool DropZoneTeam::CanBeDroppedIn(GUI::DraggedItem*)
{
    GUI::Widget* const panel = GetWidget();
    if (!panel || !panel->IsEnabled())
        return false;
    return ReportedAnswer([this] { return CountAllows(); }, false);
}

// A team takes one more player while it holds fewer than the maximum: with a maximum of 4, three
// players give 3 < 4 and the drop is allowed, four refuse it. The widgets OneShapeWidget and
// InviteGroupWidget sit in the same layout but are not counted. A panel without a layout counts as
// empty.
bool DropZoneTeam::CountAllows()
{
    int32_t players = 0;
    const GUI::Container* const container = dynamic_cast<const GUI::Container*>(GetWidget());
    if (const GUI::Layout* const layout = container ? container->GetLayout() : nullptr)
        for (uint32_t i = 0; i < layout->GetSize(); ++i)
            if (const GUI::LayoutWidgetItem* const item = dynamic_cast<const GUI::LayoutWidgetItem*>(layout->GetItem(i)))
                if (const GUI::Widget* const widget = item->GetWidget())
                    if (widget->GetName() != "OneShapeWidget" && widget->GetName() != "InviteGroupWidget")
                        ++players;
    // Looked up at each question, so a script may define or replace the function after the panel
    // was registered. Without it every drop is refused.
    const LuaPlus::LuaObject function = owner.IsTable() ? owner.GetByName("GetMaxPlayersPerTeam") : LuaPlus::LuaObject();
    if (!function.IsFunction()) {
        SYS_LOG_INFO(GetLogger(), "DropZoneTeam", "canBeDroppedIn: FALSE");
        return false;
    }
    // Called without arguments, so the script learns neither the team nor its own table, and one
    // maximum holds for whichever panel asks.
    const LuaPlus::LuaFunction<double> call(function);
    const int32_t maximum = LuaPlus::NumberTo<int32_t>(call());
    SYS_LOG_INFO(GetLogger(), "DropZoneTeam", "canBeDroppedIn: %d/%d", players, maximum);
    return players < maximum;
}

// Only the team name goes to the script; the picture is not moved here.
void DropZoneTeam::Drop(GUI::DraggedItem*, GUI::DraggableWidget* grabbed)
{
    const GUI::Widget* const picture = grabbed ? grabbed->GetWidget() : nullptr;
    // A picture already in this panel stays in its team.
    if (picture && picture->GetParent() == GetWidget())
        return;
    Reported([this] { CallOwner(owner, "ChangeTeam", teamName); });
}

WaitingRoom::WaitingRoom(const std::string& interfaceDirectory) : interfaceDirectory(interfaceDirectory) {}

// Runs before the members are destroyed, while the floating item, zones and pictures the dropper
// was given as raw pointers still exist.
WaitingRoom::~WaitingRoom()
{
    ReleaseDropper(root, kWaitingRoomDropperName, dropper);
}

bool WaitingRoom::HasDropper(const char* operation) const
{
    if (!dropper)
        SYS_LOG_ERROR(GetLogger(), "WaitingRoom", "%s before CreateDragAndDropper: nothing registered", operation);
    return dropper != nullptr;
}

// The widget is loaded before anything is replaced, so a failed load leaves an earlier dropper and
// its floating item working.
void WaitingRoom::CreateDragAndDropper(const ScreenPlace& place)
{
    GUI::Widget* const widget = LoadFloatingWidget(
        place, ScreenPath(interfaceDirectory, SYS::JoinPath("Arenex2", "WaitingRoomPlayerWidget.ui")),
        "OnePlayerWidget");
    if (!widget)
        return;
    // The old dropper must go before dragged is reassigned, because the assignment destroys the
    // item that dropper was given.
    ReleaseDropper(root, kWaitingRoomDropperName, dropper);
    dragged = std::make_unique<DraggedPlayer>(widget);
    root = place.root;
    dropper = root->CreateDragAndDropper(kWaitingRoomDropperName, dragged.get());
}

// The first registration of a panel name wins; a repeat is ignored, so a panel gets one zone only.
void WaitingRoom::RegisterTeamDropZone(GUI::Widget* panel)
{
    if (!HasDropper("RegisterTeamDropZone") || teams.count(panel->GetName()))
        return;
    // The zone keeps the table as its owner, so RegisterLuaMethods has to run first. Held by
    // unique_ptr, the zone stays at one address while the vector grows, which the map and the
    // dropper rely on.
    zones.push_back(std::make_unique<DropZoneTeam>(panel, table));
    teams[panel->GetName()] = zones.back().get();
    dropper->AddDropZone(zones.back().get());
}

void WaitingRoom::RegisterDraggablePlayer(GUI::Widget* picture)
{
    if (!HasDropper("RegisterDraggablePlayer"))
        return;
    players.push_back(std::make_unique<DraggablePlayer>(picture));
    dropper->AddDraggable(players.back().get());
}

namespace {

// Called from a script with a colon, argument 1 is the table itself, so the screen place is
// argument 2.
int CreateWaitingRoomDropperLua(WaitingRoom& room, lua_State* L)
{
    room.CreateDragAndDropper(ScreenPlaceArgument(L, 2));
    return 0;
}

int RegisterTeamDropZoneLua(WaitingRoom& room, lua_State* L)
{
    room.RegisterTeamDropZone(WidgetArgument(L, 2));
    return 0;
}

int RegisterDraggablePlayerLua(WaitingRoom& room, lua_State* L)
{
    room.RegisterDraggablePlayer(WidgetArgument(L, 2));
    return 0;
}

} // namespace

// Existing Arbor and Arenex2 tables are reused, which keeps what scripts have already put there.
void WaitingRoom::RegisterLuaMethods(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject arbor = LUA::GetOrCreateTable(globals, "Arbor");
    table = LUA::GetOrCreateTable(arbor, "Arenex2");
    LuaPlus::BindObject(table, this);
    // No object is passed at registration: the room each function receives comes from the binding
    // of the table to this.
    WaitingRoom* const self = nullptr;
    table.RegisterObjectFunctor("CreateDragAndDropper", self, &CreateWaitingRoomDropperLua);
    table.RegisterObjectFunctor("RegisterTeamDropZone", self, &RegisterTeamDropZoneLua);
    table.RegisterObjectFunctor("RegisterDraggablePlayer", self, &RegisterDraggablePlayerLua);
}

} // namespace Client
} // namespace Arbor
