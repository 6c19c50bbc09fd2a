-- The city's HUD (Interface/Arbor/CityHud.ui) over the overlay of
-- IngameElements.ui: the money and the quest the back end answers, the
-- mission notification, the chat window with its censorship, the minimap
-- behind "Map", the bag and talents screens and the sports with their lobby
-- (Scripts/City/Lobby.lua). Attached at each city level
-- load (InitNPCOnMaps in brisk.lua); every piece is skipped with a log line
-- when what it needs is missing, so a headless run goes on without it.
CityHud = CityHud or {}
local Hud = CityHud

local kFile = "Interface/Arbor/CityHud.ui"
local kMargin = 8
-- The longest chat history kept in the window, in lines.
local kChatLines = 5
-- Words the sample's chat filter hides, letters repeated or not.
local kCensoredWords = { "darn", "heck", "rubbish" }
local kQuestId = 301

-- Whether the HUD asks the back end for the money and the quest itself; the
-- offline flow makes its own requests in its own order.
if Hud.requestsOnAttach == nil then
  Hud.requestsOnAttach = true
end

local function Log(text)
  print("CityHud: " .. text)
end

local function Widget(name)
  return GUI and GUI.Main and GUI.Main:Find(name) or nil
end

local function SetText(name, text)
  local w = Widget(name)
  if w then
    w:SetText(text)
  end
end

-- The chat filter: one for the HUD's life.
function Hud.Censor(text)
  if not Hud.censorship and Meridel and Meridel.Censorship and Meridel.Censorship.CreateCensorship then
    Hud.censorship = Meridel.Censorship:CreateCensorship()
    for _, word in ipairs(kCensoredWords) do
      Hud.censorship:AddCensorshipStr(word)
    end
    Hud.censorship:SetReplacementString("***")
  end
  if Hud.censorship then
    return Hud.censorship:ApplyCensorship(text)
  end
  return text
end

function Hud.ShowMoney(gold)
  Hud.money = gold
  SetText("hudMoney", "Money: " .. tostring(gold))
  Log("money " .. tostring(gold))
end

function Hud.ShowQuest(questId, rewards)
  local first = rewards and rewards[1]
  local text = "Quest " .. tostring(questId)
  if first then
    if not Texts then
      pcall(require, "City.Texts")
    end
    local reward = Texts and Texts.Translate(first.TranslationKey) or tostring(first.TranslationKey)
    text = text .. ": " .. tostring(first.Quantity) .. " " .. reward
  end
  Hud.questText = text
  Log("quest " .. tostring(questId) .. " with " .. tostring(rewards and #rewards or 0) .. " rewards")
  -- Told again after a sport: a notice already read for this quest stays so.
  if Hud.missionsRead == text then
    Hud.ReadMissions()
    return
  end
  SetText("hudQuest", text)
  Hud.Notify("Missions")
end

-- The mission notice read: its button goes and the player is told that the
-- back end offers the one quest it answered and no mission list. The quest
-- it was read for is kept across a sport (LoginScreen.SaveSession).
function Hud.ReadMissions()
  local manager = GameEngine and GameEngine.HUDNotificationManager
  local types = manager and manager:GetHUDNotificationTypeMap()
  if types and Hud.noticeTypes and Hud.noticeTypes[types.Missions] then
    manager:OnClicked(types.Missions)
  end
  Hud.missionsRead = Hud.questText
  SetText("hudQuest", (Hud.questText or "No quest") .. " (no other mission)")
  Log("mission notice read: no other mission")
end

-- The notice read before a sport, for the quest `text`; applied at once
-- when that quest is already shown, else when it comes.
function Hud.RestoreMissionsRead(text)
  if type(text) ~= "string" or text == "" then
    return
  end
  Hud.missionsRead = text
  if Hud.questText == text then
    Hud.ReadMissions()
  end
end

-- A HUD notification of a type of GetHUDNotificationTypeMap: its badge
-- widget shows until it is clicked.
Hud.pending = Hud.pending or {}
function Hud.Notify(typeName)
  local manager = GameEngine and GameEngine.HUDNotificationManager
  local types = manager and manager:GetHUDNotificationTypeMap()
  local type = types and types[typeName]
  if not type then
    Log("no notification type " .. tostring(typeName))
    return
  end
  Hud.pending[type] = (Hud.pending[type] or 0) + 1
  if Hud.noticeTypes and Hud.noticeTypes[type] then
    manager:Notify(type)
    Log("notification " .. typeName)
  end
end

function Hud.AddChatLine(line)
  Hud.chat = Hud.chat or {}
  local who = line.name and line.name ~= "" and line.name or ("Avatar " .. tostring(line.avatarId))
  table.insert(Hud.chat, who .. ": " .. Hud.Censor(line.message or ""))
  while #Hud.chat > kChatLines do
    table.remove(Hud.chat, 1)
  end
  SetText("chatLines", table.concat(Hud.chat, "\n"))
  Log("chat " .. Hud.chat[#Hud.chat])
end

function Hud.SendChat()
  local input = Widget("chatInput")
  if not input then
    return
  end
  local text = input:GetText()
  if text == nil or text == "" then
    return
  end
  input:SetText("")
  local chat = GameEngine and GameEngine.Network and GameEngine.Network.Chat
  if chat then
    chat:Zone(text)
    Log("chat sent")
  end
end

function Hud.ToggleMap()
  local map = Widget("CityMinimap")
  if not map then
    return
  end
  local shown = map:IsCollapsed()
  map:SetCollapsed(not shown)
  local markers = Widget("CityMinimapMarkers")
  if markers then
    markers:SetCollapsed(not shown)
  end
  if Hud.minimap then
    Hud.minimap:HideShow(shown)
    if shown then
      Hud.minimap:UpdatePositions(0)
    end
  end
  Log(shown and "map shown" or "map hidden")
end

-- A screen and the panel it stands on ("BagScreen" on "BagPanel").
local function ShowScreen(screen, name, shown)
  screen:SetCollapsed(not shown)
  local panel = Widget((name:gsub("Screen$", "Panel")))
  if panel then
    panel:SetCollapsed(not shown)
  end
end

-- The bag and the talents stand in one place, left of the avatar: one
-- shown hides the other, whose taller part (the bag's slots, with the
-- pictures of the items worn) would stick out below it.
local kSharedPlace = { BagScreen = true, TalentsScreen = true }

function Hud.ToggleScreen(name)
  local screen = Widget(name)
  if not screen then
    Log(name .. " is not loaded")
    return
  end
  local shown = screen:IsCollapsed()
  if shown and kSharedPlace[name] then
    for other in pairs(kSharedPlace) do
      local widget = other ~= name and Widget(other)
      if widget and not widget:IsCollapsed() then
        ShowScreen(widget, other, false)
        Log(other .. " hidden")
      end
    end
  end
  ShowScreen(screen, name, shown)
  Log(name .. (shown and " shown" or " hidden"))
end

-- The native minimap of the level engine: the level's map picture
-- (Models/Textures/<level>Map.png) under the quad of Levels/<level>.mnp,
-- the player's marker and one for each other player, zoomed by its buttons
-- and the wheel over it between kMapZoom.min and kMapZoom.max.
local kMapSize = 240
local kMarkerSize = 10
local kMapZoom = { step = 1, min = 1, max = 4 }

local function Markers()
  Hud.mapMarkers = Hud.mapMarkers or {}
  return Hud.mapMarkers
end

-- The elements the map tracks, by id, for a new binding of the map.
local function Tracked()
  Hud.mapTracked = Hud.mapTracked or {}
  return Hud.mapTracked
end

-- A tracked object of the minimap: `id` over `element`, with a marker of the
-- template `template` of the HUD's file (loaded on the map for all but the
-- player's own, which the file holds).
function Hud.TrackOnMap(id, element, template)
  local map = Hud.minimap
  local mapWidget = Widget("CityMinimapMarkers")
  if not (map and mapWidget and element) then
    return false
  end
  local marker = Markers()[id]
  if not marker then
    if template == "minimapSelf" then
      marker = Widget("minimapSelf")
    else
      -- Loaded in the HUD's root (a document loads only into a root), then
      -- moved onto the map.
      local document = GUI:LoadUI(kFile)
      marker = document and document:LoadWidgetInRoot(template or "minimapOther", GUI.Main)
      if marker then mapWidget:Insert(marker) end
    end
    if not marker then
      Log("no marker for " .. tostring(id) .. " on the map")
      return false
    end
    Markers()[id] = marker
  end
  marker:SetCollapsed(false)
  map:RemoveObjectC(id)
  if not map:AddObjectC(id, element, marker, "avatars", false, true) then
    Log("the map refused " .. tostring(id))
    return false
  end
  map:SetObjectSize(id, kMarkerSize, kMarkerSize)
  Tracked()[id] = element
  return true
end

function Hud.UntrackOnMap(id)
  local marker = Markers()[id]
  Tracked()[id] = nil
  if Hud.minimap then
    Hud.minimap:RemoveObjectC(id)
  end
  -- The marker stays in the map's widget: hidden until tracked again.
  if marker and id ~= "self" then
    marker:SetCollapsed(true)
  end
end

-- The wheel over the shown map zooms it; elsewhere it is the camera's.
function Hud.MapWheel(steps)
  local map, frame, box = Hud.minimap, Widget("minimapMap"), Widget("CityMinimap")
  if not (map and frame and box and not box:IsCollapsed() and IPT and IPT.Mouse) then
    return false
  end
  local x, y = IPT.Mouse:GetPos()
  local left, top = frame:GlobalPositionX(), frame:GlobalPositionY()
  if x < left or y < top or x >= left + frame:GetWidth() or y >= top + frame:GetHeight() then
    return false
  end
  if steps > 0 then map:IncreaseZoom() elseif steps < 0 then map:DecreaseZoom() end
  Log("map zoom " .. tostring(map:GetZoom()))
  return true
end

-- Binds the level engine's minimap to a new table: the whole city at the
-- lowest zoom; zoomed in, the map follows the player (centred), so that the
-- player's own marker stays on it at every zoom and the picture, its dots
-- and the markers move together.
local function BindMinimap(levelName, zoom)
  local centred = zoom > kMapZoom.min
  Hud.minimap = { _levelname = levelName, _zoom = zoom, _haszoombuttons = true, _centered = centred,
                  _conf = { zoomStep = kMapZoom.step, minZoom = kMapZoom.min, maxZoom = kMapZoom.max } }
  local map = Hud.minimap
  function map:SaveZoom(value)
    self._zoom = value
    -- Crossing the lowest zoom changes whom the map follows: bound again
    -- once this change has returned.
    if (value > kMapZoom.min) ~= centred and GameEngine and GameEngine.RealTime then
      GameEngine.RealTime:AddLuaCallback(function()
        if Hud.minimap == map then Hud.RebindMinimap() end
      end, 0)
    end
  end
  function map:GetZoom()
    return self._zoom
  end
  universe:RegisterMinimap("city", map)
  map:InitC()
  local frame = Widget("minimapMap")
  map:RegisterWidgets(frame, Widget("minimapZoomIn"), Widget("minimapZoomOut"))
  map:LoadFromXML(levelName, kMapSize)
  if frame then frame:SetZoom(zoom) end
  map:UpdateZoomButtonsEnable()
  local box = Widget("CityMinimap")
  map:HideShow(box ~= nil and not box:IsCollapsed())
  for id, element in pairs(Tracked()) do
    if not map:AddObjectC(id, element, Markers()[id], "avatars", false, true) then
      Log("the map refused " .. tostring(id))
    else
      map:SetObjectSize(id, kMarkerSize, kMarkerSize)
    end
  end
  map:UpdatePositions(0)
  return map
end

function Hud.RebindMinimap()
  local map = Hud.minimap
  if not map then return end
  -- The widgets' ownership stays with the HUD: markers hidden by the old
  -- binding are shown again by the new one's update.
  BindMinimap(map._levelname, map._zoom)
  Log("map zoom " .. tostring(Hud.minimap:GetZoom()) .. (Hud.minimap._centered and ", following the player" or ""))
end

local function AttachMinimap(levelName)
  if not (universe and universe.RegisterMinimap) then
    return
  end
  -- A level without a map file has no minimap, only the empty frame.
  local file = io.open("Levels/" .. tostring(levelName) .. ".mnp", "r")
  if not file then
    Log("no map file for " .. tostring(levelName))
    return
  end
  file:close()
  Hud.mapMarkers = nil
  Hud.mapTracked = nil
  local frame = Widget("minimapMap")
  local picture = "Models/Textures/" .. tostring(levelName) .. "Map.png"
  local image = io.open(picture, "rb")
  if frame and image then
    image:close()
    frame:LoadFrameTexture(picture, { width = kMapSize, height = kMapSize })
  else
    Log("no map picture " .. picture)
  end
  local map = BindMinimap(levelName, kMapZoom.min)
  map:HideShow(false)
  if not Hud.zoomHooked then
    Hud.zoomHooked = true
    for name, change in pairs({ minimapZoomIn = "IncreaseZoom", minimapZoomOut = "DecreaseZoom" }) do
      local button = Widget(name)
      if button then
        button:ConnectMouseButton("clicked()", function()
          if Hud.minimap then
            Hud.minimap[change](Hud.minimap)
            Log("map zoom " .. tostring(Hud.minimap:GetZoom()))
          end
        end)
      end
    end
  end
  local all = universe.Level and universe.Level.All
  if all and all.Player then
    Hud.TrackOnMap("self", all.Player, "minimapSelf")
  end
  -- The players the level already shows (Scripts/Levels/City.lua).
  for id, element in pairs(CityWalk and CityWalk.others or {}) do
    Hud.TrackOnMap("avatar" .. tostring(id), element)
  end
  -- The markers follow their elements ten times a second while the map is
  -- this level's (a new binding of it too).
  local follow = {}
  Hud.mapFollow = follow
  local function Follow()
    if not (Hud.mapFollow == follow and Hud.minimap and GameEngine and GameEngine.RealTime) then
      return
    end
    Hud.minimap:UpdatePositions(0.1)
    GameEngine.RealTime:AddLuaCallback(Follow, 100)
  end
  Follow()
end

local function Place(name, x, y)
  local w = Widget(name)
  if w then
    w:SetPosition(x, y)
  end
  return w
end

-- "clicked()" carries the mouse button; the others carry nothing.
local function Connect(name, signal, f)
  local w = Widget(name)
  if w and signal == "clicked()" then
    w:ConnectMouseButton(signal, function() f() end)
  elseif w then
    w:Connect(signal, f)
  else
    Log("no widget " .. name)
  end
end

-- The player's avatar: the one named by SetAvatar, else the player agent's
-- once the selection has given it one.
local function PlayedAvatar()
  if Hud.avatarId then
    return Hud.avatarId
  end
  local player = universe and universe.GetPlayerAgent and universe:GetPlayerAgent()
  local id = player and player.GetAvatarId and player:GetAvatarId()
  if id and id ~= 0 then
    return id
  end
end

local RequestBackEnd
local waits = 0
local function RequestWhenSelected()
  if PlayedAvatar() then
    RequestBackEnd()
  elseif waits < 120 and GameEngine and GameEngine.RealTime then
    waits = waits + 1
    GameEngine.RealTime:AddLuaCallback(RequestWhenSelected, 500)
  end
end

RequestBackEnd = function()
  if not Hud.requestsOnAttach then
    return
  end
  local avatarId = PlayedAvatar()
  if not avatarId then
    waits = 0
    RequestWhenSelected()
    return
  end
  if not (Hud.requestsOnAttach and avatarId and Client) or Hud.requested == avatarId then
    return
  end
  Hud.requested = avatarId
  if Client.Money then
    local previous = Client.Money.getAvatarMoneyCallback
    Client.Money.getAvatarMoneyCallback = function(correlator, gold, credit)
      Hud.ShowMoney(gold)
      if previous then
        previous(correlator, gold, credit)
      end
    end
    Client.Money:GetAvatarMoney(avatarId)
  end
  if Client.GetQuestRewardsForAvatar then
    local previous = OnGetQuestRewards
    OnGetQuestRewards = function(request, rewards)
      Hud.ShowQuest(kQuestId, rewards)
      if previous then
        previous(request, rewards)
      end
    end
    Client:GetQuestRewardsForAvatar(avatarId, kQuestId)
  end
end

-- The start level runs under the login and avatar screens: the city's
-- widgets have no place there.
local kStartLevel = "Empty"
local kCityWidgets = { "CityHudPanel", "CityChat", "CityMinimap", "BagScreen", "TalentsScreen", "CitySports" }

function Hud.Detach()
  for _, name in ipairs(kCityWidgets) do
    local w = Widget(name)
    if w then
      w:SetCollapsed(true)
    end
  end
end

-- True while a city level plays with its HUD shown (Escape then asks
-- whether to leave the park).
function Hud.Shown()
  local panel = Widget("CityHudPanel")
  local states = GameEngine and GameEngine.States
  return panel ~= nil and not panel:IsCollapsed() and states ~= nil and GameEngine:GetCurrentState() == states.Game
end

function Hud.Attach(levelName)
  if levelName == kStartLevel then
    Hud.Detach()
    Log("not attached to the start level " .. tostring(levelName))
    return
  end
  if not (GUI and GUI.Main and GUI.LoadUI) then
    Log("no interface: nothing attached for " .. tostring(levelName))
    return
  end
  if not Widget("CityHudPanel") then
    local document = GUI:LoadUI(kFile)
    if not document then
      Log("cannot load " .. kFile)
      return
    end
    for _, name in ipairs({ "CityHudPanel", "CityChat", "CityMinimap", "CityMinimapMarkers" }) do
      if not document:LoadWidgetInRoot(name, GUI.Main) then
        Log("cannot load " .. name .. " of " .. kFile)
      end
    end
    Connect("chatInput", "return_pressed()", Hud.SendChat)
    Connect("chatSend", "clicked()", Hud.SendChat)
    Connect("hudBag", "clicked()", function() Hud.ToggleScreen("BagScreen") end)
    Connect("hudTalents", "clicked()", function() Hud.ToggleScreen("TalentsScreen") end)
    Connect("hudNotice", "clicked()", function() Hud.ReadMissions() end)
    local notice = Widget("hudNotice")
    local manager = GameEngine and GameEngine.HUDNotificationManager
    if notice and manager then
      local types = manager:GetHUDNotificationTypeMap()
      notice.UpdateBadgeCount = function() return Hud.pending[types.Missions] or 0 end
      notice.UpdateTooltip = function() return "Missions" end
      notice.OnClicked = function() Hud.pending[types.Missions] = 0 end
      manager:AddWidget(notice, types.Missions)
      Hud.noticeTypes = { [types.Missions] = true }
      notice:SetCollapsed(true)
    end
    Connect("hudRoom", "clicked()", function()
      if Lobby then
        Lobby.ToggleSports()
      end
    end)
    if not Inventory then
      local loaded, message = pcall(require, "City.Inventory")
      if not loaded then
        Log("no inventory: " .. tostring(message))
      end
    end
    if Inventory and Inventory.Attach then
      Inventory.Attach()
    end
    for _, module in ipairs({ "City.LobbyHandoff", "City.Lobby" }) do
      local loaded, message = pcall(require, module)
      if not loaded then
        Log("no " .. module .. ": " .. tostring(message))
      end
    end
  end
  -- Back in the city after the start level hid them.
  for _, name in ipairs({ "CityHudPanel", "CityChat" }) do
    local w = Widget(name)
    if w then
      w:SetCollapsed(false)
    end
  end
  if Lobby and Lobby.Attach then
    Lobby.Attach(levelName)
  end
  -- A city level shows the city overlay; its "Map" button may come a frame
  -- later, so it is looked for until it is there.
  if levelName ~= "Empty" and GameEngine and GameEngine.SetCityHUD then
    GameEngine:SetCityHUD()
  end
  local tries = 0
  local function HookMap()
    local button = Widget("cityMap")
    if button and button ~= Hud.mapButton then
      Hud.mapButton = button
      button:ConnectMouseButton("clicked()", function() Hud.ToggleMap() end)
      Log("Map button hooked")
    elseif not button and tries < 100 and GameEngine and GameEngine.RealTime then
      tries = tries + 1
      GameEngine.RealTime:AddLuaCallback(HookMap, 200)
    end
  end
  HookMap()
  -- The window's edges: the HUD at the top right, the chat at the bottom
  -- left, the minimap under the HUD, hidden until "Map".
  local width, height = GUI.Main:GetWidth(), GUI.Main:GetHeight()
  Place("CityHudPanel", width - 300 - kMargin, kMargin)
  Place("CityChat", kMargin, height - 150 - kMargin)
  -- The bag and the talents left of the avatar (at the window's middle),
  -- each on its panel.
  local screenX = math.max(kMargin + 8, math.floor(width / 2) - 80 - 360)
  for _, screen in ipairs({ "Bag", "Talents" }) do
    Place(screen .. "Panel", screenX - 8, 112)
    Place(screen .. "Screen", screenX, 120)
  end
  -- The sport list beside the HUD, under the city overlay's corner (320 by
  -- 104) when the window is too narrow for both; the lobby in the middle.
  local sportsX = width - 300 - 160 - 2 * kMargin
  Place("CitySports", sportsX, sportsX < 320 + kMargin and 104 + kMargin or kMargin)
  if Lobby and Lobby.Place then
    Lobby.Place(width, height)
  end
  for _, name in ipairs({ "CityMinimap", "CityMinimapMarkers" }) do
    local map = Place(name, width - 240 - kMargin, 216 + 2 * kMargin)
    if map then
      map:SetCollapsed(true)
    end
  end
  AttachMinimap(levelName)
  -- The chat lines of the zone reach the window, censored.
  Meridel = Meridel or {}
  Meridel.Chat = Meridel.Chat or {}
  if not Hud.chatHooked then
    Hud.chatHooked = true
    local previous = Meridel.Chat.HandleMessage
    Meridel.Chat.HandleMessage = function(line)
      Hud.AddChatLine(line)
      if previous then
        previous(line)
      end
    end
  end
  if Hud.money then
    Hud.ShowMoney(Hud.money)
  end
  Log("attached to " .. tostring(levelName))
  if levelName ~= "Empty" then
    RequestBackEnd()
  end
end

-- The avatar whose money and quest the HUD shows: the selected one.
function Hud.SetAvatar(avatarId)
  Hud.avatarId = avatarId
end
