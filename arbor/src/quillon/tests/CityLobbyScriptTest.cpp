// The city's lobby screen script (deliverable/Scripts/City/Lobby.lua) over a
// lobby client that records its requests, on the widgets of its own screen
// file (Interface/Arbor/Lobby.ui: a name the file lacks is not found): what
// the rooms' rows say, the password asked before a join, the lobby's codes in
// words, the leader's start once everyone is ready, the sport's module with
// the way back and the race's two racers handed over through the session,
// and the team panels counting only the pictures that show a player.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

const char* const kFakes = R"LUA(
printed = {}
print = function(...) printed[#printed + 1] = table.concat({...}, " ") end
function CountPrinted(prefix)
  local n = 0
  for _, line in ipairs(printed) do if line:sub(1, #prefix) == prefix then n = n + 1 end end
  return n
end
calls = {}
local function Record(...) calls[#calls + 1] = table.concat({...}, " ") end
local function Called(text)
  for _, c in ipairs(calls) do if c == text then return true end end
  return false
end
function CountCalls(prefix)
  local n = 0
  for _, c in ipairs(calls) do if c:sub(1, #prefix) == prefix then n = n + 1 end end
  return n
end
HasCall = Called

-- The widgets of the screen file, found by their current name.
local screen = io.open(deliverable .. "/Interface/Arbor/Lobby.ui"):read("*a")
local named = {}
local Widget = {}
Widget.__index = Widget
function Widget:SetText(t) self.text = t end
function Widget:GetEditText() return self.edit or "" end
function Widget:SetEditText(t) self.edit = t end
function Widget:SetCollapsed(c) self.collapsed = c end
function Widget:SetEnabled(e) self.enabled = e end
function Widget:IsCollapsed() return self.collapsed end
function Widget:Show() self.hidden = false end
function Widget:Hide() self.hidden = true end
function Widget:IsVisible() return not self.hidden end
function Widget:SetName(n)
  if named[self.name] == self then named[self.name] = nil end
  self.name = n
  named[n] = self
end
function Widget:GetName() return self.name end
function Widget:ConnectMouseButton(_, f) self.clicked = f end
function Widget:Connect(signal, f) self.signals = self.signals or {} self.signals[signal] = f end
function Widget:SetPosition(x, y) self.x, self.y = x, y end
function Widget:GetWidth() return 0 end
function Widget:GetHeight() return 0 end
function Widget:GlobalPositionX() return self.x or 0 end
function Widget:GlobalPositionY() return self.y or 0 end
for name in screen:gmatch('<widget class="[^"]*" name="([^"]*)"') do
  named[name] = setmetatable({ name = name, collapsed = false }, Widget)
end
GUI = { Main = { Find = function(_, name) return named[name] end, GetWidth = function() return 640 end,
                 GetHeight = function() return 480 end, UpdateFocus = function(_, w) focused = w.name end } }
function GUI:LoadUI(file)
  Record("LoadUI", file)
  return { LoadWidgetInRoot = function(_, name) return named[name] end }
end
function Click(name) named[name].clicked() end
-- Return while the widget has the keyboard.
function Press(name) named[name].signals["return_pressed()"]() end
function Find(name) return named[name] end
-- The password row shown, or hidden in its place (never collapsed: the rows
-- above it would move).
function JoinRowShown() local row = named.lobbyJoinRow return not row.hidden and not row.collapsed end
function JoinRowKept() local row = named.lobbyJoinRow return row.hidden and not row.collapsed end

StartGame = function(module) Record("StartGame", module) end
local attributes = {}
SessionInfo = {
  SetCurStringAttributes = function(_, t) for k, v in pairs(t) do attributes[k] = v end end,
  GetCurStringAttributes = function() local copy = {} for k, v in pairs(attributes) do copy[k] = v end return copy end,
}
saved = nil
-- The session's save of the login screen (brisk.lua), as the lobby calls it.
LoginScreen = { SaveSession = function(level, id) saved = { screenToGo = 0, levelName = level, avatarId = id } end }
GameEngine = {
  SaveSessionInfo = function(_, t) saved = t end,
  SetNoHUD = function() Record("SetNoHUD") end,
  SetCityHUD = function() Record("SetCityHUD") end,
  Network = { Arenex = {
    creationResult = { [0] = "CreationOK", [35] = "AlreadyInWaitingRoom" },
    joinResult = { [0] = "SuccessfulJoin", [66] = "InvalidPassword" },
    startFailedResult = { [98] = "NotEnoughPlayerReady" },
    kickReason = { [1] = "KickedByRoomMaster" },
    Enter = function(_, sport) Record("Enter", sport) return 7 end,
    Leave = function() Record("Leave") return 8 end,
    ListAllGames = function() Record("ListAllGames") return true end,
    CreateGame = function(_, options, password)
      Record("CreateGame", options.name, password or "-")
      return { numberOfTeams = 2, playersPerTeam = 1 }
    end,
    JoinGame = function(_, id, official) Record("JoinGame", id, tostring(official)) return 1 end,
    JoinGameWithPassword = function(_, id, password) Record("JoinGameWithPassword", id, password) return 1 end,
    SendReady = function(_, ready) Record("SendReady", tostring(ready)) return true end,
    StartGame = function() Record("StartGame!") return true end,
    LeaveGame = function() Record("LeaveGame") return true end,
    ChangeTeam = function(_, team) Record("ChangeTeam", team) return true end,
  } },
}
Arbor = { Arenex2 = {
  CreateDragAndDropper = function() Record("CreateDragAndDropper") end,
  RegisterTeamDropZone = function(_, w) Record("RegisterTeamDropZone", w.name) end,
  RegisterDraggablePlayer = function(_, w) Record("RegisterDraggablePlayer", w.name) end,
} }
dofile(deliverable .. "/Scripts/City/LobbyHandoff.lua")
dofile(deliverable .. "/Scripts/City/Lobby.lua")
lobby = GameEngine.Network.Arenex
Lobby.Attach("City")
)LUA";

class CityLobbyScriptTest : public ::testing::Test
{
protected:
    CityLobbyScriptTest()
    {
        lua = LUA::CreateGlobalState();
        lua->GetGlobals().SetString("deliverable", LUMEN_DELIVERABLE_DIR);
        EXPECT_EQ(lua->DoString(kFakes), 0);
    }
    ~CityLobbyScriptTest() override { LUA::DestroyGlobalState(); }

    void Run(const std::string& chunk) { ASSERT_EQ(lua->DoString(chunk.c_str()), 0) << chunk; }
    bool Holds(const std::string& condition)
    {
        Run("ok = (" + condition + ") and true or false");
        return lua->GetGlobal("ok").GetBoolean();
    }
    std::string Text(const std::string& expression)
    {
        if (lua->DoString(("text = tostring(" + expression + ")").c_str()) != 0)
            return "(error)";
        return lua->GetGlobal("text").GetString();
    }

    // In the Ski lobby as Ada (1001), listing its rooms.
    void EnterSkiLobby()
    {
        Run("Click('sportSki') lobby.connected(7) lobby.nbUsersUpdated(2) lobby.onAvatarInfo({id = 1001, name = 'Ada'})");
    }

    // How many printed lines begin with the prefix.
    int CountLines(const std::string& prefix)
    {
        Run("count = CountPrinted('" + prefix + "')");
        return static_cast<int>(lua->GetGlobal("count").GetNumber());
    }

    LuaPlus::LuaState* lua = nullptr;
};

TEST_F(CityLobbyScriptTest, TheRowsSayOwnerPlayersAndFreePlacesAndAPasswordIsAskedBeforeTheJoin)
{
    ASSERT_TRUE(Holds("Lobby.widgets and Lobby.widgets.screen and #Lobby.widgets.rooms == 5"))
        << "the script looks up widgets the screen file does not have";
    EnterSkiLobby();
    EXPECT_TRUE(Holds("HasCall('Enter Ski') and HasCall('ListAllGames') and HasCall('SetNoHUD')"));
    EXPECT_EQ(Text("Lobby.status"), "In the Ski lobby");
    // A started game is not listed; the others by id.
    Run("lobby.gameListed({"
        " {id = 4, name = 'Locked', numberOfPlayers = 1, maxPlayers = 2, passwordRequired = true, owner = {id = 1003, name = 'Bea'}, state = 'WaitingRoom'},"
        " {id = 3, name = 'Gone', numberOfPlayers = 2, maxPlayers = 2, owner = {id = 9}, state = 'Playing'},"
        " {id = 2, name = '', numberOfPlayers = 1, maxPlayers = 4, owner = {id = 1004, name = 'Cy'}, state = 'WaitingRoom'}})");
    EXPECT_EQ(Text("Find('lobbyRoom1').text"), "Room 2 - 1/4 players, 3 free - Cy");
    EXPECT_EQ(Text("Find('lobbyRoom2').text"), "Locked - 1/2 players, 1 free - Bea - password");
    // A row without a room is hidden in its place: what lies below stays put.
    EXPECT_TRUE(Holds("Find('lobbyRoom3').hidden and not Find('lobbyRoom3').collapsed and"
                      " not Find('lobbyRoom2').hidden"));
    EXPECT_EQ(Text("Find('lobbyRoomsHeader').text"), "Rooms (2)");

    // The password room asks first, its field taking the keyboard; Cancel
    // goes back to the list as it was.
    Run("Click('lobbyRoom2')");
    EXPECT_TRUE(Holds("CountCalls('JoinGame') == 0 and JoinRowShown() and focused == 'lobbyJoinPassword'"));
    Run("Click('lobbyJoinCancel')");
    EXPECT_TRUE(Holds("JoinRowKept() and CountCalls('JoinGame') == 0"));
    EXPECT_EQ(Text("Lobby.status"), "In the Ski lobby");
    // Its join carries what was typed.
    Run("Click('lobbyRoom2')");
    Run("Find('lobbyJoinPassword'):SetEditText('s3cret') Click('lobbyJoinConfirm')");
    EXPECT_TRUE(Holds("HasCall('JoinGameWithPassword 4 s3cret') and JoinRowKept()"));
    EXPECT_EQ(Text("Find('lobbyJoinPassword'):GetEditText()"), "") << "the typed password stays in the edit";
    // Refused: the code in words, back to the list, the password asked again.
    Run("focused = nil lobby.gameJoined(66, {}, {})");
    EXPECT_EQ(Text("Lobby.status"), "The room could not be joined: Invalid password");
    EXPECT_EQ(Text("Lobby.phase"), "lobby");
    EXPECT_TRUE(Holds("JoinRowShown() and focused == 'lobbyJoinPassword' and Lobby.asking.id == 4"));
    // A click in a field only puts the caret there: it submits nothing.
    EXPECT_TRUE(Holds("not Find('lobbyJoinPassword').clicked and not Find('lobbyRoomName').clicked and"
                      " not Find('lobbyRoomPassword').clicked"));
    // The same by the keyboard: Return on the row, then in the password field.
    Run("Press('lobbyRoom2')");
    EXPECT_TRUE(Holds("JoinRowShown()"));
    Run("Find('lobbyJoinPassword'):SetEditText('again') Press('lobbyJoinPassword')");
    EXPECT_TRUE(Holds("HasCall('JoinGameWithPassword 4 again') and JoinRowKept()"));
    Run("lobby.gameJoined(66, {}, {})");
    // A room without one is joined at once; a code no table names is said as a number.
    Run("Click('lobbyRoom1')");
    EXPECT_TRUE(Holds("HasCall('JoinGame 2 false')"));
    Run("lobby.gameJoined(250, {}, {})");
    EXPECT_EQ(Text("Lobby.status"), "The room could not be joined: Error 250");
    EXPECT_TRUE(Holds("JoinRowKept()")) << "a room without a password asks for none";

    // Created with the password typed; a refusal in words.
    Run("Find('lobbyRoomPassword'):SetEditText('pw') Click('lobbyCreate')");
    EXPECT_TRUE(Holds("HasCall(\"CreateGame Ada's room pw\")"));
    Run("lobby.gameCreated(35, 0, 0, 0, {})");
    EXPECT_EQ(Text("Lobby.status"), "The room was not created: Already in waiting room");
    Run("Find('lobbyRoomPassword'):SetEditText('pw2') Press('lobbyRoomPassword')");
    EXPECT_TRUE(Holds("HasCall(\"CreateGame Ada's room pw2\")")) << "Return in the password field creates";
    Run("lobby.gameCreated(35, 0, 0, 0, {})");
    // Back to the city: the lobby left, the city's overlay back.
    Run("Click('lobbyBackToCity')");
    EXPECT_TRUE(Holds("HasCall('Leave') and HasCall('SetCityHUD') and Find('LobbyScreen').collapsed"));
}

// The pages: no going before the first nor after the last; the sports read
// by their full names.
TEST_F(CityLobbyScriptTest, PagingStopsAtTheFirstAndLastPagesAndSportsHaveTheirFullNames)
{
    EnterSkiLobby();
    Run("lobby.gameListed({})");
    EXPECT_EQ(Text("Find('lobbyPage').text"), "Page 1/1");
    EXPECT_TRUE(Holds("Find('lobbyPrevious').enabled == false and Find('lobbyNext').enabled == false"));
    Run("local rooms = {} for i = 1, 7 do rooms[i] = {id = i, name = 'R' .. i, numberOfPlayers = 1, maxPlayers = 2,"
        " owner = {id = 1003, name = 'Bea'}, state = 'WaitingRoom'} end lobby.gameListed(rooms)");
    EXPECT_EQ(Text("Find('lobbyPage').text"), "Page 1/2");
    EXPECT_TRUE(Holds("Find('lobbyPrevious').enabled == false and Find('lobbyNext').enabled == true"));
    Run("Click('lobbyNext')");
    EXPECT_EQ(Text("Find('lobbyPage').text"), "Page 2/2");
    EXPECT_TRUE(Holds("Find('lobbyPrevious').enabled == true and Find('lobbyNext').enabled == false"));
    Run("Click('lobbyBackToCity')");

    EXPECT_TRUE(Holds("io.open(deliverable .. '/Interface/Arbor/Lobby.ui'):read('*a')"
                      ":find('<string>Basketball</string>', 1, true)"));
    Run("Click('sportBasket')");
    EXPECT_TRUE(Holds("HasCall('Enter Basket')")) << "the lobby's own name for the sport";
    EXPECT_EQ(Text("Lobby.widgets.title.text"), "Basketball lobby");
}

TEST_F(CityLobbyScriptTest, TheLeaderStartsOnceEveryoneIsReadyAndTheRaceLearnsItsTwoRacers)
{
    EnterSkiLobby();
    Run("Click('lobbyCreate') lobby.gameCreated(0, 5, 1, 0)"
        " lobby.onAvatarJoined({id = 1001, name = 'Ada', team = 1, position = 0, ready = false})");
    EXPECT_EQ(Text("Lobby.phase"), "room");
    // Alone and ready: no start.
    Run("Click('roomReady') lobby.onAvatarReady(1001, true)");
    EXPECT_TRUE(Holds("HasCall('SendReady true') and CountCalls('StartGame!') == 0"));
    EXPECT_EQ(Text("Lobby.status"), "Waiting for players (1/2)");
    EXPECT_EQ(Text("Find('roomReady').text"), "Not ready");
    // The leader's status follows the room: who joined, who is not ready yet.
    Run("lobby.onAvatarJoined({id = 1003, name = 'Bea', team = 2, position = 0, ready = false})");
    EXPECT_TRUE(Holds("CountCalls('StartGame!') == 0"));
    EXPECT_EQ(Text("Lobby.status"), "Bea joined. Waiting for Bea to be ready");
    Run("lobby.onAvatarReady(1003, true) lobby.onAvatarReady(1003, true)");
    EXPECT_TRUE(Holds("CountCalls('StartGame!') == 1")) << "the leader starts once";
    EXPECT_EQ(Text("Lobby.status"), "Everyone is ready: starting the game");
    EXPECT_EQ(CountLines("Lobby: Everyone is ready"), 1) << "a status unchanged is not told again";
    // A refused start may be tried again at the next ready.
    Run("lobby.onStartGameFailed(98) lobby.onAvatarReady(1001, true)");
    EXPECT_TRUE(Holds("CountCalls('StartGame!') == 2"));

    Run("lobby.gameStarted(1)");
    EXPECT_TRUE(Holds("HasCall('StartGame Alpena')"));
    EXPECT_TRUE(Holds("saved.screenToGo == 0 and saved.levelName == 'City' and saved.avatarId == 1001"));
    // The sport's side reads the two racers once.
    Run("online = LobbyHandoff.RaceEntrants() again = LobbyHandoff.RaceEntrants()");
    EXPECT_TRUE(Holds("online.me == 1001 and online.other == 1003 and online.names[1003] == 'Bea' and again == nil"));

    // A ball match hands no racers over.
    Run("LobbyHandoff.Save('Soccer', 1001, {[1001] = {}, [1003] = {}})");
    EXPECT_TRUE(Holds("LobbyHandoff.RaceEntrants() == nil"));
}

TEST_F(CityLobbyScriptTest, ThePanelsCountOnlyThePicturesOfPlayersAndADropAsksForTheTeam)
{
    EXPECT_TRUE(Holds("HasCall('RegisterTeamDropZone VS2Panel_Team1_Panel') and "
                      "HasCall('RegisterTeamDropZone VS2Panel_Team2_Panel') and CountCalls('RegisterDraggablePlayer') == 10"));
    EnterSkiLobby();
    // Joined as the second player: not the leader, no start of its own.
    Run("lobby.gameListed({{id = 5, name = 'R', numberOfPlayers = 1, maxPlayers = 2, owner = {id = 1003}}})"
        " Click('lobbyRoom1') lobby.gameJoined(0, {id = 5, name = 'R', numberOfTeams = 2, playersPerTeam = 1,"
        " owner = {id = 1003, name = 'Bea'}, players = {{id = 1003, name = 'Bea', team = 1, position = 0, ready = true},"
        " {id = 1001, name = 'Ada', team = 2, position = 0, ready = false}}})");
    EXPECT_EQ(Text("Find('roomPlayer1_1') and Find('roomPlayer1_1').text"), "Bea (leader) - ready");
    EXPECT_EQ(Text("Find('roomPlayer2_1') and Find('roomPlayer2_1').text"), "Ada - not ready");
    // The empty pictures go by the name the drop zone does not count.
    EXPECT_TRUE(Holds("Find('roomPlayer1_2') == nil and Lobby.widgets.slots[1][2].name == 'OneShapeWidget' and "
                      "Lobby.widgets.slots[1][2].collapsed"));
    EXPECT_TRUE(Holds("Arbor.Arenex2.GetMaxPlayersPerTeam() == 1"));
    Run("Click('roomReady') lobby.onAvatarReady(1001, true)");
    EXPECT_TRUE(Holds("CountCalls('StartGame!') == 0")) << "only the leader starts";

    Run("Arbor.Arenex2.ChangeTeam('1') Arbor.Arenex2.ChangeTeam('3') Arbor.Arenex2.ChangeTeam('x')");
    EXPECT_TRUE(Holds("HasCall('ChangeTeam 1') and CountCalls('ChangeTeam') == 1"));
    Run("lobby.playerChangedTeam(1001, 1)");
    EXPECT_TRUE(Holds("Lobby.widgets.slots[2][1].name == 'OneShapeWidget' and Find('roomPlayer1_1').text == 'Ada - ready' "
                      "and Find('roomPlayer1_2').text == 'Bea (leader) - ready'"));
    // The leader leaves: the lobby names Ada, ready but alone, who starts nothing.
    Run("lobby.onAvatarLeft(1003, '')");
    EXPECT_EQ(Text("Lobby.status"), "Bea left the room. Waiting for players (1/2)");
    Run("lobby.onNewRoomMaster(1001)");
    EXPECT_TRUE(Holds("Lobby.room.master == 1001 and Lobby.status == 'Waiting for players (1/2)' and "
                      "CountCalls('StartGame!') == 0"));
    Run("lobby.onKicked(1, {}, {})");
    EXPECT_EQ(Text("Lobby.status"), "You left the room: Kicked by room master");
    EXPECT_EQ(Text("Lobby.phase"), "lobby");
}

} // namespace
