/*
 * Declares the pieces of the waiting room's drag and drop and says who owns them. The room owns
 * the floating item, the team zones and the pictures, and the dropper works on raw pointers to
 * them, so it has to be released before they are destroyed.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gui/DragAndDropper.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace GUI {
class Frame;
class Root;
} // namespace GUI

namespace LuaPlus {
class LuaState;
}

namespace Arbor {
namespace Client {

struct ScreenPlace;

// A player picture of the waiting room; always grabbable.
class DraggablePlayer : public GUI::DraggableWidget
{
public:
    using DraggableWidget::DraggableWidget;

    // Nothing to do here: the effect of a drop comes from the zone's Drop.
    void OnDropped() override {}
    bool CanBeDragged() override { return true; }
};

// The floating player picture ("OnePlayerWidget").
class DraggedPlayer : public GUI::DraggedItem
{
public:
    explicit DraggedPlayer(GUI::Widget* widget);

    void StartDrag(GUI::DraggableWidget* grabbed) override;
    void SetEnabled(bool value) override;

private:
    // The three parts belong to the floating widget and are only looked up, not owned.
    GUI::Frame* avatarPicture = nullptr;
    GUI::Frame* avatarPictureFrame = nullptr;
    GUI::Widget* dragAndDropColor = nullptr;
};

// A team panel; its team is read from the panel's name
// ("VS2Panel_Team1_Panel" is team "1").
class DropZoneTeam : public GUI::DropZone
{
public:
    // The owner is the script table that provides GetMaxPlayersPerTeam and ChangeTeam.
    DropZoneTeam(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;

    const std::string& GetTeamName() const { return teamName; }

private:
    bool CountAllows();

    LuaPlus::LuaObject owner;
    // Stays empty when the panel's name is too short to hold a team.
    std::string teamName;
};

// The lobby's waiting room: its drag and drop and the table Arbor.Arenex2.
class WaitingRoom : public virtual LuaPlus::Bound
{
public:
    explicit WaitingRoom(const std::string& interfaceDirectory);
    virtual ~WaitingRoom();
    // A copy would share the dropper, and the script table is bound to one room's address.
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    void RegisterLuaMethods(LuaPlus::LuaState* state);

    void CreateDragAndDropper(const ScreenPlace& place);
    void RegisterTeamDropZone(GUI::Widget* panel);
    void RegisterDraggablePlayer(GUI::Widget* picture);

    GUI::DragAndDropper* GetDragAndDropper() const { return dropper; }
    const std::map<std::string, DropZoneTeam*>& Teams() const { return teams; }
    const LuaPlus::LuaObject& GetTable() const { return table; }

private:
    bool HasDropper(const char* operation) const;

    std::string interfaceDirectory;
    // Null until CreateDragAndDropper succeeds; that null is what refuses registrations.
    GUI::DragAndDropper* dropper = nullptr;
    // Set together with the dropper and used again in the destructor, so the root must outlive the
    // room.
    GUI::Root* root = nullptr;
    LuaPlus::LuaObject table;
    // Keyed by the full panel name, not the team name; the pointers lead into zones.
    std::map<std::string, DropZoneTeam*> teams;
    std::unique_ptr<DraggedPlayer> dragged;
    std::vector<std::unique_ptr<DropZoneTeam>> zones;
    std::vector<std::unique_ptr<DraggablePlayer>> players;
};

} // namespace Client
} // namespace Arbor
