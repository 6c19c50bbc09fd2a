-- Run once the script layer is up, before the game engine starts.
print("brisk.lua loaded")

-- Escape in the city asks whether to leave the park; there "Leave" ends
-- the program (the sports' own question, Scripts/SportExit.lua, which loads
-- the loading screens' hooks too).
SportExit = { scripts = "Scripts/", quits = true }
dofile("Scripts/SportExit.lua")

-- The city's HUD scripts.
local hudLoaded, hudError = pcall(require, "City.CityHud")
if not hudLoaded then
  print("brisk.lua: no city HUD: " .. tostring(hudError))
end

-- The city's level hook: the sample city places no NPCs on its maps; the HUD
-- attaches to each level. Back from a sport, the city level the session
-- names enters the zone again with the session's avatar (LoginScreen.Return)
-- before the HUD asks for its money and quest.
function InitNPCOnMaps(levelName)
  local back = false
  if LoginScreen.Returning(levelName) then
    local ran, entered = pcall(LoginScreen.Return, levelName)
    if not ran then
      print("brisk.lua: the return to " .. tostring(levelName) .. " failed: " .. tostring(entered))
    end
    back = ran and entered
  end
  if CityHud and CityHud.Attach then
    local attached, message = pcall(CityHud.Attach, levelName)
    if not attached then
      print("brisk.lua: the city HUD failed on " .. tostring(levelName) .. ": " .. tostring(message))
    end
  end
  if back then
    LoginScreen.Redress()
  end
end

-- The back end's road: through the game server's proxy when the environment
-- asks for it (LUMEN_CONNECTED_MODE=1), else straight to [Server] BaseUrl.
function IsConnectedMode()
  return os.getenv("LUMEN_CONNECTED_MODE") == "1"
end

-- The login screen ("MainMenu" of Interface/Menus.ui) and the avatar
-- selection after it; the screens' slots call these. A login runs through
-- Client.Login, whose loading dialog stays up while it runs; the chosen
-- avatar is selected, then the city is loaded and entered.
LoginScreen = {
  cityLevel = "City",
  cityZone = "City",
  -- The account's avatars in the login's order: {id = ..., name = ...}.
  avatars = {},
  busy = false,
}

local function Widget(menu, name)
  local root = GUI and GUI[menu]
  return root and root:Find(name)
end

local function Say(menu, name, text)
  local label = Widget(menu, name)
  if label then
    label:SetText(text)
  end
  -- An emptied status is no news.
  if text ~= "" then
    print("LoginScreen: " .. text)
  end
end

function LoginScreen.Quit()
  print("LoginScreen: quit")
  StartGame("Exit")
end

function LoginScreen.Shown()
  if GUI and GUI.MainMenu then
    GUI.MainMenu:SetEscapeSignal(LoginScreen.Quit)
  end
  if LoginScreen.pendingMessage then
    Say("MainMenu", "loginStatus", LoginScreen.pendingMessage)
    LoginScreen.pendingMessage = nil
  end
end

-- A level that could not be loaded: said on the login screen, which the
-- engine shows in its place.
function OnLevelLoadFailed(name)
  LoginScreen.pendingMessage = "The level \"" .. tostring(name) .. "\" could not be loaded"
  if GUI and GUI.MainMenu then
    Say("MainMenu", "loginStatus", LoginScreen.pendingMessage)
  end
end

function LoginScreen.Submit()
  if LoginScreen.busy then
    return
  end
  local account, password = Widget("MainMenu", "loginAccount"), Widget("MainMenu", "loginPassword")
  if not (account and password) then
    return
  end
  local name = account:GetEditText()
  if name == "" then
    Say("MainMenu", "loginStatus", "Enter your account name")
    return
  end
  if password:GetEditText() == "" then
    Say("MainMenu", "loginStatus", "Enter your password")
    GUI.MainMenu:UpdateFocus(password)
    return
  end
  if not (Client and Client.Login) then
    Say("MainMenu", "loginStatus", "No server is configured")
    return
  end
  LoginScreen.busy = true
  LoginScreen.account = name
  Say("MainMenu", "loginStatus", "Logging in as " .. name)
  local login = Client.Login
  login:RegisterLoginCallback(LoginScreen.LoginDone)
  login.ReplySelectAvatar = LoginScreen.AvatarSelected
  login.ReplySelectAvatarError = LoginScreen.AvatarRefused
  -- The password goes to the login alone, never to a log line.
  login:Authentication(name, password:GetEditText(), "")
end

-- What the login screen says for a login that did not succeed, by the
-- login client's status: an unreachable server is not a refused login.
local kLoginReasons = {
  [2] = "The account name or the password is wrong",
  [4] = "The connection to the server was lost",
  [5] = "The server did not answer in time",
  [8] = "The account name or the password is too long",
  [9] = "The login could not be encrypted: the client's login key is missing or does not fit",
}

function LoginScreen.Reason(status)
  if status == 7 then
    local address = Client and Client.GetServerAddress and Client:GetServerAddress() or "?"
    return "The server cannot be reached (" .. tostring(address) .. ")"
  end
  return kLoginReasons[status] or ("The login was refused (status " .. tostring(status) .. ")")
end

-- After a failed login the player retypes the password: its field is
-- emptied and takes the keyboard (Return would send the same one again).
function LoginScreen.Retype()
  local password = Widget("MainMenu", "loginPassword")
  if not password then
    return
  end
  password:SetEditText("")
  if GUI.MainMenu.UpdateFocus then
    GUI.MainMenu:UpdateFocus(password)
  end
end

function LoginScreen.LoginDone(result)
  LoginScreen.busy = false
  if Client and Client.Login then
    Client.Login:PopLoadingScreen()
  end
  if result.status ~= 0 then
    Say("MainMenu", "loginStatus", LoginScreen.Reason(result.status))
    LoginScreen.Retype()
    return
  end
  SaveLoginInfos(result.loginInfos)
  print("LoginScreen: logged in with " .. #LoginScreen.avatars .. " avatar(s)")
  if not Menus:GetMenu("AvatarSelection") then
    Menus:CreateMenu("AvatarSelection")
  end
  Menus:SetMenu("AvatarSelection")
end

function LoginScreen.ShowAvatars()
  if GUI and GUI.AvatarSelection then
    GUI.AvatarSelection:SetEscapeSignal(LoginScreen.BackToLogin)
  end
  for i = 1, 3 do
    local button = Widget("AvatarSelection", "avatarButton" .. i)
    if button then
      local avatar = LoginScreen.avatars[i]
      if avatar then
        button:SetText(avatar.name)
        button:SetCollapsed(false)
      else
        button:SetCollapsed(true)
      end
    end
  end
  Say("AvatarSelection", "avatarStatus", #LoginScreen.avatars == 0 and "This account has no avatar" or "")
end

function LoginScreen.BackToLogin()
  if Client and Client.Login then
    Client.Login:RequestLogout()
  end
  Menus:SetMenu("MainMenu")
end

function LoginScreen.ChooseAvatar(index)
  local avatar = LoginScreen.avatars[index]
  if not avatar or LoginScreen.busy then
    return
  end
  LoginScreen.busy = true
  LoginScreen.chosen = avatar
  Say("AvatarSelection", "avatarStatus", "Entering the city as " .. avatar.name)
  universe:SelectAvatar(avatar.id)
end

local function LevelPlayer()
  return universe and universe.Level and universe.Level.All and universe.Level.All.Player
end

-- The level's player as the player's agent, with the avatar's id, spawned
-- into the city's zone: after the avatar screen and back from a sport alike.
function LoginScreen.EnterZone(player, avatarId)
  universe:SetPlayerAgent(player)
  player:SetAvatarId(avatarId)
  player:Spawn(LoginScreen.cityZone)
end

function LoginScreen.AvatarSelected()
  LoginScreen.busy = false
  local avatar = LoginScreen.chosen
  if not avatar then
    return
  end
  universe:ClearLevel()
  universe:LoadLevel(LoginScreen.cityLevel)
  local player = LevelPlayer()
  if not player then
    Say("AvatarSelection", "avatarStatus", "The city level has no player")
    return
  end
  LoginScreen.EnterZone(player, avatar.id)
  print("LoginScreen: in the city as " .. avatar.name .. " (" .. tostring(avatar.id) .. ")")
  Menus:GoAfterIntroMenu()
end

function LoginScreen.AvatarRefused(_, code)
  LoginScreen.busy = false
  Say("AvatarSelection", "avatarStatus", "The avatar could not be selected (code " .. tostring(code) .. ")")
end

-- The login's answer, and the engine's own from the session back from a
-- sport (its fake login): the account's avatars in the login's order.
function SaveLoginInfos(infos)
  infos = type(infos) == "table" and infos or {}
  LoginScreen.loginInfos = infos
  local avatars = {}
  for _, id in ipairs(type(infos.avatarsIdsList) == "table" and infos.avatarsIdsList or {}) do
    local info = type(infos.avatarInfoList) == "table" and infos.avatarInfoList[id]
    avatars[#avatars + 1] = { id = id, name = type(info) == "table" and info.name or tostring(id) }
  end
  LoginScreen.avatars = avatars
end

-- The session across a sport (the engine's SessionInfo outlives this Lua
-- state): the login, the avatar, the account's avatars, the city level to
-- come back to straight, where the avatar stood, and what it wore (a string
-- attribute "cityDress" of slot:item pairs). Saved by the city's lobby just
-- before it starts the sport.
local kDressKey = "cityDress"
-- And the talents in the active slots ("cityTalents", slot:talent pairs).
local kTalentsKey = "cityTalents"
-- And the chat history ("cityChat", a line each).
local kChatKey = "cityChat"
-- And the quest whose mission notice was read ("cityMissionsRead").
local kMissionsReadKey = "cityMissionsRead"

function LoginScreen.SaveSession(levelName, avatarId)
  local player = universe and universe.GetPlayerAgent and universe:GetPlayerAgent()
  local id = player and player.GetAvatarId and player:GetAvatarId() or avatarId
  local infos = LoginScreen.loginInfos or {}
  local session = { screenToGo = 0, levelName = levelName or LoginScreen.cityLevel, avatarId = id or 0,
                    currentLogin = LoginScreen.account or (SessionInfo and SessionInfo:GetCurrentLogin()) or "",
                    avatars = type(infos.avatarInfoList) == "table" and infos.avatarInfoList or nil }
  if player then
    local at, angles = player:GetPos(), player:GetPhysicAngle() or { 0, 0, 0 }
    session.hasReturnPoint = true
    session.returnPoint = { at[1], at[2], at[3] }
    session.returnPointAngles = { angles[1], angles[2], angles[3] }
  end
  GameEngine:SaveSessionInfo(session)
  local worn = {}
  for slotId, itemId in pairs(Inventory and Inventory.Worn and Inventory.Worn() or {}) do
    worn[#worn + 1] = string.format("%d:%d", slotId, itemId)
  end
  table.sort(worn)
  local talents = Inventory and Inventory.ActiveTalentsText and Inventory.ActiveTalentsText() or ""
  -- The chat window's few lines (shown escaped: one a line).
  local chat = {}
  for _, line in ipairs(CityHud and type(CityHud.chat) == "table" and CityHud.chat or {}) do
    chat[#chat + 1] = tostring(line):gsub("\n", " ")
  end
  if SessionInfo and SessionInfo.SetCurStringAttributes then
    SessionInfo:SetCurStringAttributes({ [kDressKey] = table.concat(worn, ","), [kTalentsKey] = talents,
                                         [kChatKey] = table.concat(chat, "\n"),
                                         [kMissionsReadKey] = CityHud and type(CityHud.missionsRead) == "string" and
                                           CityHud.missionsRead or "" })
  end
end

-- Back from a sport at the session's city level, the first load of it in
-- this Lua state (the engine's back-from-sport mark stays for the program's
-- life; each sport's switch brings a new state).
function LoginScreen.Returning(levelName)
  return not LoginScreen.returned and GameEngine and GameEngine.IsBackFromSport ~= nil and
    GameEngine:IsBackFromSport() and SessionInfo ~= nil and levelName == LoginScreen.cityLevel
end

-- What AvatarSelected does, for the session's avatar: its agent, its id,
-- where it stood, the zone; the HUD then asks for its money and quest. True
-- once the avatar is in the zone.
function LoginScreen.Return(levelName)
  LoginScreen.returned = true
  local avatarId = SessionInfo:GetAvatarId()
  local player = LevelPlayer()
  if not (avatarId and avatarId ~= 0 and player) then
    print("LoginScreen: back from a sport without " .. (player and "an avatar" or "a player") .. " in " ..
      tostring(levelName))
    return false
  end
  local name = tostring(avatarId)
  for _, avatar in ipairs(LoginScreen.avatars) do
    if avatar.id == avatarId then
      name = avatar.name
    end
  end
  LoginScreen.chosen = { id = avatarId, name = name }
  if SessionInfo:HasReturnPoint() then
    local at, angles = SessionInfo:GetReturnPointPosition(), SessionInfo:GetReturnPointAngles()
    player:SetPhysicPos({ at[1], at[2], at[3] })
    player:SetPos(at[1], at[2], at[3])
    player:SetPhysicAngle({ angles[1], angles[2], angles[3] })
    player:SetAngle(angles[1], angles[2], angles[3])
  end
  LoginScreen.EnterZone(player, avatarId)
  print("LoginScreen: back in the city as " .. name .. " (" .. tostring(avatarId) .. ")")
  return true
end

-- Back in the zone: what the avatar wore before the sport, on its doll and
-- told to the zone (the inventory's own equip, as a drop on its slot).
function LoginScreen.Redress()
  local saved = SessionInfo and SessionInfo.GetCurStringAttributes and SessionInfo:GetCurStringAttributes() or {}
  local dress = type(saved[kDressKey]) == "string" and saved[kDressKey] or ""
  for slotId, itemId in dress:gmatch("(%d+):(%d+)") do
    if Inventory and Inventory.Wear then
      Inventory.Wear(tonumber(slotId), tonumber(itemId))
    end
  end
  if Inventory and Inventory.SetActiveTalentsText and type(saved[kTalentsKey]) == "string" then
    Inventory.SetActiveTalentsText(saved[kTalentsKey])
  end
  if CityHud and CityHud.RestoreMissionsRead then
    CityHud.RestoreMissionsRead(saved[kMissionsReadKey])
  end
  if CityHud and CityHud.AddChatLine and type(saved[kChatKey]) == "string" then
    -- Each as "name: text", as the window shows it.
    for line in saved[kChatKey]:gmatch("[^\n]+") do
      local name, message = line:match("^(.-): (.*)$")
      CityHud.AddChatLine({ name = name or "", message = message or line })
    end
  end
end
