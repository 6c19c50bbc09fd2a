-- Leaving a sport, the same for the six sport samples (each one's brisk.lua
-- loads this file): Escape (Commands/GameCommands.xml, or the engine's own
-- answer while "MainMenu" is on top) opens the sport's "ConfirmExit" of
-- Interface/Menus.ui; its "Leave" leaves, its "Stay" or Escape again takes
-- the question back and the game goes on.
-- Leaving goes back to the city when the city started the sport (it saved
-- the session, with the level to come back to, before the switch); a sport
-- started on its own (Brisk_START_GAME=... --nomenu) ends the program with 0.
-- The city loads it too (brisk.lua), with E.quits set: there "Leave" ends the
-- program. Each step logs a line beginning "exit: ".
SportExit = SportExit or {}
local E = SportExit

-- The shared scripts' folder: a sport runs in its own folder beside it, the
-- city in the data folder above it (and says so first).
E.scripts = E.scripts or "../Scripts/"
dofile(E.scripts .. "SportStates.lua")

-- Every sport loads this file: its loading screens' hooks come with it.
dofile(E.scripts .. "LoadingScreenHooks.lua")

local kMenu = "ConfirmExit"

local function Log(text)
  print("exit: " .. text)
end

-- The question's root, made from Menus.ui the first time; nil while the
-- engine has no menus yet, or when the sport's Menus.ui has no such dialog.
function E.Menu()
  if not (Menus and Menus.GetMenu) then
    return nil
  end
  local menu = Menus:GetMenu(kMenu)
  if menu then
    return menu
  end
  menu = Menus:CreateMenu(kMenu)
  if not menu then
    Log("no " .. kMenu .. " in Interface/Menus.ui")
    return nil
  end
  -- Escape on the question answers "stay".
  menu:SetEscapeSignal(function() E.Stay() end)
  return menu
end

local function Asking()
  return Menus and Menus.IsMenuOpened and Menus:IsMenuOpened(kMenu) or false
end

-- Escape: the key's game command takes it before the menus see it, so it
-- answers both ways: with the question open, "stay". Otherwise the engine
-- opens the question unless the scripts set the global ToggleExit to false
-- (a sequence that must not be left).
function E.Ask()
  -- A load's screen takes itself off the top of the menus when the load
  -- ends: the question stays out of its way.
  local states = GameEngine and GameEngine.States
  if states and states.Loading and GameEngine:GetCurrentState() == states.Loading then
    return
  end
  if Asking() then
    E.Stay()
    return
  end
  if not E.Menu() then
    return
  end
  GameEngine:OpenExitMenu()
  if Asking() then
    Log("asked")
  end
end

function E.Stay()
  if not Asking() then
    return
  end
  local top = Menus:TopMenu()
  if top and top == Menus:GetMenu(kMenu) then
    Menus:PopMenu()
    Log("stayed")
  end
end

-- True when leaving goes back to the city.
function E.ToCity()
  return SessionInfo ~= nil and SessionInfo.IsBackFromSport ~= nil and SessionInfo:IsBackFromSport()
    and GameEngine:CanExitToCity()
end

-- In an online match the host learns of the leave at once, so the other
-- players' match ends (Abort) instead of waiting for this one for ever.
local function SendAbort()
  local network = GameEngine and GameEngine.Network
  if type(network) ~= "table" or not network.SendExit or not network.IsConnected then
    return
  end
  if network:IsConnected() then
    network:SendExit()
    Log("abort sent")
  end
end

function E.Leave()
  if E.left then
    return
  end
  E.left = true
  SendAbort()
  if not E.quits and E.ToCity() then
    Log("back to the city")
    GameEngine:SetMustExitToCity()
  else
    Log("leaving the program")
    StartGame("Exit")
  end
end
