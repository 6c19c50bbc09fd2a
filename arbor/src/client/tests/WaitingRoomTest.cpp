// The waiting room: team panels by name, how many players a team takes,
// drops on one's own or another team, and the floating picture.
#include <gtest/gtest.h>

#include <memory>

#include "arbor/src/client/WaitingRoom.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "arbor/src/client/tests/support/ScreenTest.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Arbor::Client::WaitingRoom;

// The base class has already built the GUI root and the Lua state when this constructor runs, so
// the room can be wired to both. Scripts reach the room through the global `Room`, and the widgets
// they name are globals set by Expose.
class WaitingRoomTest : public ArborTest::ScreenTest
{
protected:
    WaitingRoomTest() : room(std::make_unique<WaitingRoom>(InterfaceDirectory()))
    {
        // The chunk below indexes Arbor.Arenex2, so the room's methods have to be in the state
        // first. It then replaces ChangeTeam with a recorder, which lets TakeLog show what a drop
        // asked for.
        room->RegisterLuaMethods(state);
        LuaPlus::LuaObject globals = state->GetGlobals();
        globals.SetObject("root", root->GetLuaObject(state));
        Run("Room = Arbor.Arenex2\n"
            "function Room.ChangeTeam(...) record('ChangeTeam', ...) end");
    }
    // The room goes while the root and the Lua state still exist; the base destructor ends those
    // afterwards.
    ~WaitingRoomTest() override { room.reset(); }

    // The name is pasted unquoted into the chunk, so it has to be a valid Lua identifier as well
    // as a widget name.
    GUI::Widget* Team(const std::string& name)
    {
        GUI::Widget* const panel = Load("Arenex2/WaitingRoomPlayerWidget.ui", "TeamPanel", name);
        Expose(name, *panel);
        Run("Room:RegisterTeamDropZone(" + name + ")");
        return panel;
    }
    void Screen()
    {
        // The dropper comes first because zones and draggable players are refused without one. The
        // player is looked up inside the blue panel, which makes blue the own team in the drag
        // tests.
        Run("Room:CreateDragAndDropper(root)");
        ASSERT_NE(room->GetDragAndDropper(), nullptr);
        blue = Team("VS2Panel_Team1_Panel");
        red = Team("VS2Panel_Team2_Panel");
        player = blue->Find("PlayerOne");
        Expose("player", *player);
        Run("Room:RegisterDraggablePlayer(player)");
    }

    std::unique_ptr<WaitingRoom> room;
    GUI::Widget* blue = nullptr;
    GUI::Widget* red = nullptr;
    GUI::Widget* player = nullptr;
};

TEST_F(WaitingRoomTest, PanelsAreZonesOnceWithTheirTeamNames)
{
    Screen();
    // Registering the same panel again must leave both the team map and the dropper's zones at
    // two.
    Run("Room:RegisterTeamDropZone(VS2Panel_Team1_Panel)");
    EXPECT_EQ(room->Teams().size(), 2u);
    EXPECT_EQ(room->GetDragAndDropper()->GetDropZones().size(), 2u);
    EXPECT_EQ(room->Teams().at("VS2Panel_Team1_Panel")->GetTeamName(), "1");

    // The capture starts before the short panel is registered, since the warning is written during
    // registration.
    TST::LogCapture capture;
    Team("Short_Panel");
    EXPECT_EQ(room->Teams().at("Short_Panel")->GetTeamName(), "");
    EXPECT_EQ(capture.Count("Panel name Short_Panel too short for a team name", "WARN"), 1);
}

TEST_F(WaitingRoomTest, ATeamTakesPlayersBelowTheScriptsMaximum)
{
    Screen();
    GUI::DropZone* const zone = room->Teams().at("VS2Panel_Team2_Panel");
    // The rows run in order on one `Room`, each replacing the function before it. The first number
    // logged stays 2: against 3 there is room, while 2.9 is cut to 2 and 2 is not below 2. With no
    // function there is no limit to compare and the drop is refused.
    const struct
    {
        const char* function;
        bool accepts;
        const char* line;
    } rows[] = {
        {"function Room.GetMaxPlayersPerTeam() return 3 end", true, "canBeDroppedIn: 2/3"},
        {"function Room.GetMaxPlayersPerTeam() return 2.9 end", false, "canBeDroppedIn: 2/2"},
        {"Room.GetMaxPlayersPerTeam = nil", false, "canBeDroppedIn: FALSE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        Run(row.function);
        TST::LogCapture capture;
        EXPECT_EQ(zone->CanBeDroppedIn(nullptr), row.accepts);
        EXPECT_TRUE(capture.Contains(row.line, "INFO", "Quarrow.Arbor.Client")) << capture.Dump();
    }
    // The last row removed the function. A limit of 3 is put back so that the refusal below can
    // come only from the disabled panel.
    Run("function Room.GetMaxPlayersPerTeam() return 3 end");
    red->SetEnabled(false);
    EXPECT_FALSE(zone->CanBeDroppedIn(nullptr)) << "disabled";
}

TEST_F(WaitingRoomTest, DropsOnAnotherTeamAskToChangeAndOnOnesOwnDoNothing)
{
    Screen();
    // Without this limit every team would refuse the drop, and the empty log for the own team
    // would prove nothing.
    Run("function Room.GetMaxPlayersPerTeam() return 3 end");
    Drag(*player, blue);
    EXPECT_EQ(TakeLog(), "");
    // TakeLog emptied the log after the first drag, so only this drag's call is seen. The recorder
    // writes the number 2 and the text "2" alike.
    Drag(*player, red);
    EXPECT_EQ(TakeLog(), "ChangeTeam(2);");
}

TEST_F(WaitingRoomTest, TheFloatingPictureTakesThePlayersPictureAndShadowedTeamFrame)
{
    Screen();
    Run("function Room.GetMaxPlayersPerTeam() return 3 end");
    GUI::Frame* const picture = static_cast<GUI::Frame*>(player->Find("avatarPicture"));
    GUI::Frame* const frame = static_cast<GUI::Frame*>(player->Find("avatarPictureFrame"));
    // The prefix before the avatar's name has to be cut off, and "Normal" at the end of the
    // frame's name has to become "shadow"; both resulting names are registered textures of the
    // fixture.
    picture->SetDefaultTexture(GUI::GetTexture("(GUI::screenshot) Avatar_7"));
    frame->SetDefaultTexture(GUI::GetTexture("BackgroundText_BlueTeam_Normal"));
    GUI::Widget* const floating = room->GetDragAndDropper()->GetItem()->GetWidget();
    HoverOnly(nullptr);
    Press(*player);
    EXPECT_EQ(Picture(floating->Find("avatarPicture")), "Avatar_7");
    EXPECT_EQ(Picture(floating->Find("avatarPictureFrame")), "BackgroundText_BlueTeam_shadow");
    // Hovering is set before the drag signal, and the colour is read after it. Red has room for a
    // third player, so it shows the accepting colour; with no zone hovered the other colour
    // returns.
    HoverOnly(red);
    Move(*player);
    EXPECT_EQ(floating->Find("DragAndDropColor")->GetEnabledColor(), 0x4400FF00u);
    HoverOnly(nullptr);
    Move(*player);
    EXPECT_EQ(floating->Find("DragAndDropColor")->GetEnabledColor(), 0x44FF0000u);
    Release(*player);

    // Names shorter than the parts cut leave the pictures as they are.
    picture->SetDefaultTexture(GUI::GetTexture("Potion"));
    frame->SetDefaultTexture(GUI::GetTexture("Shield"));
    // The expected names are those left by the first press, as the floating widget is the same one
    // for both drags.
    Press(*player);
    EXPECT_EQ(Picture(floating->Find("avatarPicture")), "Avatar_7");
    EXPECT_EQ(Picture(floating->Find("avatarPictureFrame")), "BackgroundText_BlueTeam_shadow");
    Release(*player);
}

TEST_F(WaitingRoomTest, RegistrationsBeforeTheDropperAreRefused)
{
    // Screen is not called here, so the room has no dropper yet.
    GUI::Widget* const panel = Load("Arenex2/WaitingRoomPlayerWidget.ui", "TeamPanel", "VS2Panel_Team1_Panel");
    Expose("panel", *panel);
    TST::LogCapture capture;
    // Run expects the chunk to end without a Lua error: a registration that comes too early is
    // logged and skipped, not raised. A wrong argument type, tried last, does raise one.
    Run("Room:RegisterTeamDropZone(panel) Room:RegisterDraggablePlayer(panel)");
    EXPECT_TRUE(room->Teams().empty());
    EXPECT_EQ(capture.Count("RegisterTeamDropZone before CreateDragAndDropper: nothing registered", "ERROR"), 1);
    EXPECT_NE(Fail("Room:RegisterTeamDropZone('panel')"), "");
}

} // namespace
