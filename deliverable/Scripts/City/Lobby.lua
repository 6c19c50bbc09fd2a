-- The city's sports and their lobby (Interface/Arbor/Lobby.ui) over the
-- lobby client GameEngine.Network.Arenex: the sport list of the HUD enters a
-- sport's lobby; the screen lists its rooms with their owner, players and
-- free places, creates a room (with a password or not), joins one (asking
-- the password of a room that has one), and in a room shows one panel a team
-- with a picture a player; dragging one's picture to another team's panel
-- asks to change team (Arbor.Arenex2). Ready and leave; once every player of
-- the room is ready its leader's client starts the game, and at the game's
-- start every client loads the sport's module with the way back to the city.
-- The callbacks are set in the lobby's table when a sport is chosen on the
-- screen, never before: scripts that drive the lobby themselves keep theirs.
-- Each line it logs begins "Lobby: ".
Lobby = Lobby or {}
local L = Lobby

local kFile = "Interface/Arbor/Lobby.ui"
local kRows = 5
local kSlots = 5
local kTeams = 2
local kWidth, kHeight = 600, 440
-- The lobby tells a room's changes to its players only: the list is asked
-- again this often while it shows.
local kRefreshMs = 2000

-- The sports the lobby client knows, in the list's order, and their modules.
L.sports = { "Tennis", "Basket", "Ski", "Bobsleigh", "Athletics", "Soccer" }
-- What the player reads for a sport whose lobby name is short.
L.labels = { Basket = "Basketball" }
function L.Label(sport)
  return L.labels[sport] or tostring(sport)
end
L.modules = { Tennis = "Racqel", Basket = "Hoopra", Ski = "Alpena", Bobsleigh = "Sledra", Athletics = "Strida",
              Soccer = "Golara" }

L.phase = L.phase or "closed"

local function Log(text)
  print("Lobby: " .. text)
end

local function Widget(name)
  return GUI and GUI.Main and GUI.Main:Find(name) or nil
end

local function Client()
  return GameEngine and GameEngine.Network and GameEngine.Network.Arenex
end

local function SetText(widget, text)
  if widget then
    widget:SetText(text)
  end
end

local function Show(widget, shown)
  if widget then
    widget:SetCollapsed(not shown)
  end
end

-- Shown or hidden in its place: the room rows and the password row, whose
-- collapsing moved what lies below or above them, so that a click aimed at
-- a room or at "Create" missed it once a room came or the row showed.
local function ShowInPlace(widget, shown)
  if widget and shown then
    widget:Show()
  elseif widget then
    widget:Hide()
  end
end

local function ShowJoinRow(shown)
  ShowInPlace(L.widgets and L.widgets.joinRow, shown)
end

-- "AlreadyInWaitingRoom" reads "Already in waiting room".
function L.Words(name)
  local words = tostring(name):gsub("(%l)(%u)", "%1 %2"):gsub("(%u)(%u%l)", "%1 %2")
  return words:sub(1, 1) .. words:sub(2):lower()
end

-- A result code of one of the lobby's code tables, in words.
-- The name the client's result table gives a code, or nil.
function L.ResultName(tableName, code)
  local client = Client()
  local names = client and client[tableName]
  return type(names) == "table" and names[code] or nil
end

function L.ResultText(tableName, code)
  local name = L.ResultName(tableName, code)
  if name then
    return L.Words(name)
  end
  return "Error " .. tostring(code)
end

function L.Say(text)
  L.status = text
  SetText(L.widgets and L.widgets.status, text)
  Log(text)
end

-- The rooms, a page at a time.
function L.RoomText(room)
  local owner = room.owner and room.owner.name
  local players = room.numberOfPlayers or 0
  local places = room.maxPlayers or 0
  local text = string.format("%s - %d/%d players, %d free", tostring(room.name ~= "" and room.name or
    ("Room " .. tostring(room.id))), players, places, math.max(places - players, 0))
  if owner and owner ~= "" then
    text = text .. " - " .. owner
  end
  if room.passwordRequired then
    text = text .. " - password"
  end
  return text
end

local function PageCount()
  return math.max(math.ceil(#L.rooms / kRows), 1)
end

function L.ShowRooms()
  local w = L.widgets
  if not w then
    return
  end
  L.page = math.min(math.max(L.page or 1, 1), PageCount())
  for i = 1, kRows do
    local room = L.rooms[(L.page - 1) * kRows + i]
    local row = w.rooms[i]
    if row then
      if room then
        row:SetText(L.RoomText(room))
      end
      ShowInPlace(row, room ~= nil)
    end
  end
  SetText(w.roomsHeader, #L.rooms == 0 and "No room yet: create one" or
    string.format("Rooms (%d)", #L.rooms))
  SetText(w.page, string.format("Page %d/%d", L.page, PageCount()))
  -- No page before the first nor after the last.
  for name, enabled in pairs({ lobbyPrevious = L.page > 1, lobbyNext = L.page < PageCount() }) do
    local button = Widget(name)
    if button and button.SetEnabled then
      button:SetEnabled(enabled)
    end
  end
end

-- Only the rooms still waiting for players can be joined.
local function Listed(list)
  local rooms = {}
  for _, room in ipairs(type(list) == "table" and list or {}) do
    if type(room) == "table" and (room.state == nil or room.state == "WaitingRoom") then
      rooms[#rooms + 1] = room
    end
  end
  table.sort(rooms, function(a, b) return (a.id or 0) < (b.id or 0) end)
  return rooms
end

function L.Refresh()
  local client = Client()
  if client and (L.phase == "lobby" or L.phase == "joining") then
    client:ListAllGames()
  end
end

-- The list is asked again while it shows; one timer at a time.
local function KeepRefreshing()
  if L.refreshing or not (GameEngine and GameEngine.RealTime) then
    return
  end
  L.refreshing = true
  local function Tick()
    L.refreshing = false
    if L.phase == "lobby" or L.phase == "joining" then
      L.Refresh()
      KeepRefreshing()
    end
  end
  GameEngine.RealTime:AddLuaCallback(Tick, kRefreshMs)
end

-- The room one is in: who plays in which team, who leads, who is ready.
local function NewRoom(game)
  return { id = game.id or 0, name = game.name or "", master = 0, players = {},
           numberOfTeams = math.min(math.max(game.numberOfTeams or kTeams, 1), kTeams),
           playersPerTeam = math.max(game.playersPerTeam or 1, 1) }
end

local function AddPlayer(avatar)
  if not (L.room and type(avatar) == "table" and avatar.id) then
    return
  end
  local known = L.room.players[avatar.id] or {}
  known.id = avatar.id
  known.name = avatar.name or known.name or ("Avatar " .. tostring(avatar.id))
  known.team = avatar.team or known.team or 1
  known.position = avatar.position or known.position or 0
  if avatar.ready ~= nil then
    known.ready = avatar.ready
  end
  L.room.players[avatar.id] = known
end

local function PlayersOfTeam(team)
  local players = {}
  for _, player in pairs(L.room and L.room.players or {}) do
    if player.team == team then
      players[#players + 1] = player
    end
  end
  table.sort(players, function(a, b)
    if a.position ~= b.position then
      return a.position < b.position
    end
    return a.id < b.id
  end)
  return players
end

-- A picture of the team's panel counts as a player only while it shows one:
-- an empty one is named as a shape, which the drop zone does not count.
function L.ShowRoom()
  local w = L.widgets
  local room = L.room
  if not (w and room) then
    return
  end
  local leader = room.master == L.me and " - you lead" or ""
  SetText(w.roomTitle, string.format("%s: %s%s", L.Label(L.sport), room.name ~= "" and room.name or
    ("room " .. tostring(room.id)), leader))
  L.shown = {}
  for team = 1, kTeams do
    local players = team <= room.numberOfTeams and PlayersOfTeam(team) or {}
    Show(w.teams[team], team <= room.numberOfTeams)
    Show(w.teamTitles[team], team <= room.numberOfTeams)
    for s = 1, kSlots do
      local slot = w.slots[team][s]
      local player = players[s]
      if player then
        local text = player.name
        if player.id == room.master then
          text = text .. " (leader)"
        end
        text = text .. (player.ready and " - ready" or " - not ready")
        slot:SetText(text)
        slot:SetName(string.format("roomPlayer%d_%d", team, s))
        L.shown[player.id] = slot
      else
        slot:SetName("OneShapeWidget")
      end
      Show(slot, player ~= nil)
    end
  end
  local me = room.players[L.me]
  SetText(w.ready, me and me.ready and "Not ready" or "Ready")
  -- The status follows the room: told again only when what it says changes,
  -- so that an error shown since stays until the room changes. The news of
  -- the change (a join, a leave) leads it once.
  local status = L.RoomStatus()
  if room.news then
    status = room.news .. ". " .. status
    room.news = nil
  end
  if status ~= room.status then
    room.status = status
    L.Say(status)
  end
end

-- What the room's players and their readiness ask for, in words.
function L.RoomStatus()
  local room = L.room
  local count, ready, others = 0, 0, {}
  for _, player in pairs(room.players) do
    count = count + 1
    if player.ready then
      ready = ready + 1
    elseif player.id ~= L.me then
      others[#others + 1] = player.name
    end
  end
  local places = room.numberOfTeams * room.playersPerTeam
  if count < 2 then
    return string.format("Waiting for players (%d/%d)", count, places)
  end
  if ready == count then
    return room.master == L.me and "Everyone is ready: starting the game" or
      "Everyone is ready: the leader starts the game"
  end
  local me = room.players[L.me]
  if me and not me.ready then
    return string.format("%d/%d players: press Ready when you are", count, places)
  end
  table.sort(others)
  return "Waiting for " .. table.concat(others, ", ") .. " to be ready"
end

-- Which part of the screen shows: the rooms or the room.
local function ShowPart(part)
  local w = L.widgets
  if not w then
    return
  end
  Show(w.roomsPart, part == "rooms")
  Show(w.roomPart, part == "room")
  if part ~= "rooms" then
    ShowJoinRow(false)
  end
end

local function EnterRoom(game, master, news)
  L.room = NewRoom(game)
  L.room.master = master or 0
  L.room.news = news
  L.phase = "room"
  L.starting = false
  for _, player in ipairs(game.players or {}) do
    AddPlayer(player)
  end
  ShowPart("room")
  L.ShowRoom()
end

local function BackToRooms(text)
  L.room = nil
  L.starting = false
  L.phase = "lobby"
  ShowPart("rooms")
  L.Say(text)
  L.Refresh()
  KeepRefreshing()
end

-- Everyone ready, two players or more: the leader starts the game once.
local function StartWhenReady()
  local room = L.room
  if not room or room.master ~= L.me or L.starting then
    return
  end
  local count = 0
  for _, player in pairs(room.players) do
    if not player.ready then
      return
    end
    count = count + 1
  end
  if count < 2 then
    return
  end
  L.starting = true
  Client():StartGame()
end

-- The way back from the sport straight to this city level, then the
-- sport's module; a race also learns its two racers (LobbyHandoff.lua).
function L.StartSport()
  local module = L.modules[L.sport]
  if not module then
    L.Say("No module for " .. tostring(L.sport))
    return
  end
  L.phase = "started"
  LoginScreen.SaveSession(L.cityLevel or "City", L.me)
  if LobbyHandoff then
    LobbyHandoff.Save(L.sport, L.me, L.room and L.room.players or {})
  end
  Log("starting " .. module .. " for " .. tostring(L.sport))
  StartGame(module)
end

-- The lobby's callbacks.
local callbacks = {}

function callbacks.connected()
  if L.phase ~= "entering" then
    return
  end
  L.phase = "lobby"
  L.Say("In the " .. L.Label(L.sport) .. " lobby")
  L.Refresh()
  KeepRefreshing()
end

function callbacks.connectTimeout()
  if L.phase == "entering" then
    L.phase = "closed"
    L.Say("The " .. L.Label(L.sport) .. " lobby did not answer")
  end
end

function callbacks.onAvatarInfo(avatar)
  -- The entry's answer names the player, after "connected".
  if L.awaitingAvatar and type(avatar) == "table" and avatar.id then
    L.awaitingAvatar = false
    L.me = avatar.id
    L.myName = avatar.name
  end
end

function callbacks.nbUsersUpdated(count)
  L.users = count
end

function callbacks.gameListed(list)
  if L.phase ~= "lobby" and L.phase ~= "joining" then
    return
  end
  L.rooms = Listed(list)
  L.ShowRooms()
end

-- The lobby's own news of its list: asked again whole.
function callbacks.gameListUpdated()
  L.Refresh()
end
callbacks.gameUpdated = callbacks.gameListUpdated
callbacks.gameAddedOrRemoved = callbacks.gameListUpdated

function callbacks.gameCreated(result, id)
  if L.phase ~= "creating" then
    return
  end
  if result ~= 0 then
    BackToRooms("The room was not created: " .. L.ResultText("creationResult", result))
    return
  end
  local pending = L.creating or {}
  EnterRoom({ id = id, name = pending.name, numberOfTeams = pending.numberOfTeams,
              playersPerTeam = pending.playersPerTeam, players = { { id = L.me, name = L.myName, team = 1,
              position = 0, ready = false } } }, L.me, "Room created")
end

function callbacks.gameJoined(result, game)
  if L.phase ~= "joining" then
    return
  end
  if result ~= 0 then
    BackToRooms("The room could not be joined: " .. L.ResultText("joinResult", result))
    -- A refused password is asked again at once.
    local room = L.joining
    local refusal = L.ResultName("joinResult", result)
    if room and room.passwordRequired and (refusal == "InvalidPassword" or refusal == "PasswordRequired") then
      L.AskPassword(room)
    end
    return
  end
  game = type(game) == "table" and game or {}
  EnterRoom(game, game.owner and game.owner.id or 0, "Joined")
end

function callbacks.onAvatarJoined(avatar)
  if L.phase == "room" then
    local new = type(avatar) == "table" and L.room and avatar.id and avatar.id ~= L.me and
      not L.room.players[avatar.id]
    AddPlayer(avatar)
    if new then
      L.room.news = L.room.players[avatar.id].name .. " joined"
    end
    L.ShowRoom()
  end
end

function callbacks.onAvatarLeft(id)
  if L.phase == "room" and L.room then
    local player = L.room.players[id]
    L.room.players[id] = nil
    L.room.news = (player and player.name or "A player") .. " left the room"
    L.ShowRoom()
  end
end

function callbacks.onNewRoomMaster(id)
  if L.phase == "room" and L.room then
    L.room.master = id
    L.ShowRoom()
    StartWhenReady()
  end
end

function callbacks.onAvatarReady(id, ready)
  if L.phase == "room" and L.room and L.room.players[id] then
    L.room.players[id].ready = ready
    L.ShowRoom()
    StartWhenReady()
  end
end

function callbacks.playerChangedTeam(id, team)
  if L.phase == "room" and L.room and L.room.players[id] then
    L.room.players[id].team = team
    L.ShowRoom()
  end
end

function callbacks.playerChangedPosition(id, position)
  if L.phase == "room" and L.room and L.room.players[id] then
    L.room.players[id].position = position
    L.ShowRoom()
  end
end

function callbacks.onKicked(reason)
  if L.phase == "room" then
    BackToRooms("You left the room: " .. L.ResultText("kickReason", reason))
  end
end

function callbacks.onStartGameFailed(code)
  if L.phase == "room" then
    L.starting = false
    L.Say("The game did not start: " .. L.ResultText("startFailedResult", code))
    -- The room's next change tells its state again, the start tried anew.
    if L.room then
      L.room.status = nil
    end
  end
end

function callbacks.gameStarted()
  if L.phase == "room" then
    L.StartSport()
  end
end

-- The buttons.
function L.Choose(sport)
  local client = Client()
  if not (client and L.modules[sport]) then
    Log("no lobby for " .. tostring(sport))
    return
  end
  if L.phase == "room" then
    client:LeaveGame()
  end
  if L.phase ~= "closed" then
    client:Leave()
  end
  for name, f in pairs(callbacks) do
    client[name] = f
  end
  L.sport = sport
  L.rooms = {}
  L.room = nil
  L.page = 1
  L.phase = "entering"
  L.awaitingAvatar = true
  Show(Widget("CitySports"), false)
  -- The city's overlay would draw over the lobby's corner.
  if GameEngine.SetNoHUD then
    GameEngine:SetNoHUD()
  end
  Show(L.widgets and L.widgets.screen, true)
  if GUI.Main.GetWidth then
    L.Place(GUI.Main:GetWidth(), GUI.Main:GetHeight())
  end
  SetText(L.widgets and L.widgets.title, L.Label(sport) .. " lobby")
  ShowPart("rooms")
  L.ShowRooms()
  L.Say("Entering the " .. L.Label(sport) .. " lobby")
  if client:Enter(sport) == 0 then
    L.phase = "closed"
    L.Say("The " .. L.Label(sport) .. " lobby cannot be entered")
  end
end

function L.Create()
  local client = Client()
  if L.phase ~= "lobby" or not client then
    return
  end
  local w = L.widgets
  local name = w.roomName and w.roomName:GetEditText() or ""
  if name == "" then
    name = (L.myName or "My") .. "'s room"
  end
  local password = w.roomPassword and w.roomPassword:GetEditText() or ""
  -- Two teams of one: the sports' own defaults.
  L.creating = { name = name, numberOfTeams = 2, playersPerTeam = 1 }
  L.phase = "creating"
  local options = { name = name }
  local sent
  if password ~= "" then
    sent = client:CreateGame(options, password)
  else
    sent = client:CreateGame(options)
  end
  if not sent then
    BackToRooms("The room was not created: the lobby is not connected")
    return
  end
  if type(sent) == "table" then
    L.creating.numberOfTeams = sent.numberOfTeams or 2
    L.creating.playersPerTeam = sent.playersPerTeam or 1
  end
  if w.roomPassword then
    w.roomPassword:SetEditText("")
  end
  L.Say("Creating " .. name)
end

-- The password row for the room, its field taking the keyboard.
function L.AskPassword(room)
  L.asking = room
  SetText(L.widgets.joinLabel, "Password of " .. tostring(room.name))
  ShowJoinRow(true)
  local root = GUI and GUI.Main
  if root and root.UpdateFocus and L.widgets.joinPassword then
    root:UpdateFocus(L.widgets.joinPassword)
  end
end

local function Join(room, password)
  local client = Client()
  L.phase = "joining"
  L.joining = room
  local sent
  if password then
    sent = client:JoinGameWithPassword(room.id, password)
  else
    sent = client:JoinGame(room.id, false)
  end
  if sent == 0 then
    BackToRooms("The room could not be joined: the lobby is not connected")
    return
  end
  L.Say("Joining " .. L.RoomText(room))
end

function L.Pick(row)
  if L.phase ~= "lobby" then
    return
  end
  local room = L.rooms[(L.page - 1) * kRows + row]
  if not room then
    return
  end
  if room.passwordRequired then
    L.AskPassword(room)
    L.Say("This room asks for a password")
    return
  end
  -- Another room's password is no longer asked for.
  L.asking = nil
  ShowJoinRow(false)
  Join(room)
end

function L.ConfirmJoin()
  local room = L.asking
  L.asking = nil
  ShowJoinRow(false)
  if room and L.phase == "lobby" then
    local edit = L.widgets.joinPassword
    local password = edit and edit:GetEditText() or ""
    if edit then
      edit:SetEditText("")
    end
    Join(room, password)
  end
end

function L.CancelJoin()
  L.asking = nil
  ShowJoinRow(false)
  L.Say("In the " .. L.Label(L.sport) .. " lobby")
end

function L.ToggleReady()
  local me = L.room and L.room.players[L.me]
  if L.phase == "room" and me then
    Client():SendReady(not me.ready)
  end
end

function L.LeaveRoom()
  if L.phase == "room" then
    Client():LeaveGame()
    BackToRooms("You left the room")
  end
end

function L.ChangeTeam(team)
  if L.phase == "room" and team and L.room and team <= L.room.numberOfTeams then
    Log("asking to change to team " .. tostring(team))
    Client():ChangeTeam(team)
  end
end

function L.Close()
  local client = Client()
  if client and L.phase == "room" then
    client:LeaveGame()
  end
  if client and L.phase ~= "closed" then
    client:Leave()
  end
  L.phase = "closed"
  L.room = nil
  Show(L.widgets and L.widgets.screen, false)
  if GameEngine.SetCityHUD then
    GameEngine:SetCityHUD()
  end
  Log("back to the city")
end

function L.ToggleSports()
  local list = Widget("CitySports")
  if list then
    list:SetCollapsed(not list:IsCollapsed())
  end
end

-- What a check of the screen reads: the phase, the rooms shown and the
-- widgets' places in the window.
function L.Describe()
  local lines = { "phase " .. tostring(L.phase), "sport " .. tostring(L.sport), "me " .. tostring(L.me),
                  "status " .. tostring(L.status or "") }
  local under = GUI and GUI.Main and GUI.Main.WidgetUnderMouse and GUI.Main:WidgetUnderMouse()
  lines[#lines + 1] = "under " .. tostring(under and under.GetName and under:GetName() or "")
  local function Rect(key, widget)
    if widget then
      local hidden = widget:IsCollapsed() or not widget:IsVisible()
      lines[#lines + 1] = string.format("rect %s %d %d %d %d %d", key, widget:GlobalPositionX(),
        widget:GlobalPositionY(), widget:GetWidth(), widget:GetHeight(), hidden and 1 or 0)
    end
  end
  for _, name in ipairs({ "hudRoom", "CitySports", "LobbyScreen", "lobbyStatus", "lobbyCreate", "lobbyRefresh", "roomReady",
                          "roomLeave", "lobbyBackToCity", "lobbyJoinConfirm", "lobbyJoinPassword",
                          "lobbyRoomPassword" }) do
    Rect(name, Widget(name))
  end
  for _, sport in ipairs(L.sports) do
    Rect("sport" .. sport, Widget("sport" .. sport))
  end
  local w = L.widgets
  for i = 1, kRows do
    local room = L.rooms and L.rooms[((L.page or 1) - 1) * kRows + i]
    if w and room then
      lines[#lines + 1] = string.format("room %d %d %s", i, room.id or 0, L.RoomText(room))
      Rect("lobbyRoom" .. i, w.rooms[i])
    end
  end
  for team = 1, kTeams do
    Rect("team" .. team, w and w.teams[team])
  end
  if L.room then
    lines[#lines + 1] = string.format("room id %d master %d", L.room.id, L.room.master)
    for id, player in pairs(L.room.players) do
      lines[#lines + 1] = string.format("player %d team %d ready %s", id, player.team, tostring(player.ready))
      Rect("player" .. id, L.shown and L.shown[id])
    end
  end
  return table.concat(lines, "\n") .. "\n"
end

-- A click, or Return while the widget has the keyboard.
local function Connect(widget, f)
  if widget then
    widget:ConnectMouseButton("clicked()", function() f() end)
    widget:Connect("return_pressed()", function() f() end)
  end
end

-- Loaded once into the main root, collapsed; the HUD's sport button opens
-- the list.
function L.Attach(levelName)
  L.cityLevel = levelName
  if L.widgets or not (GUI and GUI.Main and GUI.LoadUI) then
    return
  end
  local document = GUI:LoadUI(kFile)
  if not document then
    Log("cannot load " .. kFile)
    return
  end
  for _, name in ipairs({ "LobbyScreen", "CitySports" }) do
    local widget = document:LoadWidgetInRoot(name, GUI.Main)
    if widget then
      widget:SetCollapsed(true)
    else
      Log("cannot load " .. name .. " of " .. kFile)
      return
    end
  end
  local w = { screen = Widget("LobbyScreen"), title = Widget("lobbyTitle"), status = Widget("lobbyStatus"),
              roomsPart = Widget("lobbyRoomsPart"), roomPart = Widget("lobbyRoomPart"),
              roomsHeader = Widget("lobbyRoomsHeader"), page = Widget("lobbyPage"),
              roomName = Widget("lobbyRoomName"), roomPassword = Widget("lobbyRoomPassword"),
              joinRow = Widget("lobbyJoinRow"), joinLabel = Widget("lobbyJoinLabel"),
              joinPassword = Widget("lobbyJoinPassword"), roomTitle = Widget("roomTitle"),
              ready = Widget("roomReady"), rooms = {}, teams = {}, teamTitles = {}, slots = {} }
  for i = 1, kRows do
    w.rooms[i] = Widget("lobbyRoom" .. i)
    Connect(w.rooms[i], function() L.Pick(i) end)
  end
  for team = 1, kTeams do
    w.teams[team] = Widget("VS2Panel_Team" .. team .. "_Panel")
    w.teamTitles[team] = Widget("roomTeam" .. team .. "Title")
    w.slots[team] = {}
    for s = 1, kSlots do
      w.slots[team][s] = Widget(string.format("roomPlayer%d_%d", team, s))
    end
  end
  L.widgets = w
  for _, sport in ipairs(L.sports) do
    Connect(Widget("sport" .. sport), function() L.Choose(sport) end)
  end
  Connect(Widget("lobbyCreate"), L.Create)
  Connect(Widget("lobbyRefresh"), L.Refresh)
  Connect(Widget("lobbyPrevious"), function()
    L.page = (L.page or 1) - 1
    L.ShowRooms()
  end)
  Connect(Widget("lobbyNext"), function()
    L.page = (L.page or 1) + 1
    L.ShowRooms()
  end)
  Connect(Widget("lobbyJoinConfirm"), L.ConfirmJoin)
  -- Return in a password or name field does what the button beside it does
  -- (a click there only puts the caret in it).
  for _, field in ipairs({ { w.joinPassword, L.ConfirmJoin }, { w.roomName, L.Create }, { w.roomPassword, L.Create } }) do
    if field[1] then
      field[1]:Connect("return_pressed()", function() field[2]() end)
    end
  end
  Connect(Widget("lobbyJoinCancel"), L.CancelJoin)
  Connect(w.ready, L.ToggleReady)
  Connect(Widget("roomLeave"), L.LeaveRoom)
  Connect(Widget("lobbyBackToCity"), L.Close)
  if w.roomPassword and w.roomPassword.SetMaxLength then
    w.roomPassword:SetMaxLength(64)
    w.joinPassword:SetMaxLength(64)
  end
  -- The team panels take the dragged pictures; a picture dropped on another
  -- team's panel asks for that team.
  local room = Arbor and Arbor.Arenex2
  if room then
    room:CreateDragAndDropper(GUI.Main)
    -- The floating picture shows only while a player is dragged.
    Show(Widget("OnePlayerWidget"), false)
    for team = 1, kTeams do
      room:RegisterTeamDropZone(w.teams[team])
      for s = 1, kSlots do
        room:RegisterDraggablePlayer(w.slots[team][s])
      end
    end
    room.GetMaxPlayersPerTeam = function()
      return L.room and L.room.playersPerTeam or 0
    end
    room.ChangeTeam = function(teamName)
      L.ChangeTeam(tonumber(teamName))
    end
  end
  L.rooms = {}
  for team = 1, kTeams do
    for s = 1, kSlots do
      w.slots[team][s]:SetName("OneShapeWidget")
    end
  end
  ShowJoinRow(false)
  Log("attached")
end

-- The window's middle, inside its edges (the size of Lobby.ui: a collapsed
-- screen measures nothing).
function L.Place(width, height)
  local screen = L.widgets and L.widgets.screen
  if screen then
    screen:SetPosition(math.max(math.floor((width - kWidth) / 2), 0), math.max(math.floor((height - kHeight) / 2), 0))
  end
end
