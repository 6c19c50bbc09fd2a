-- The start script of lobby-screen.sh's two clients, run at the start of
-- every module (Ada's role A, Bea's role B). It only reports what the
-- screens show and where: everything, the login too, is typed and clicked
-- on the screens. Every 100 ms it writes the step and the places of the
-- widgets into the run folder's "screen" file: on the login screens the
-- account, password, "Log in" and the first avatar's button, in the city
-- what the lobby screen shows (Lobby.Describe: its phase, rooms and
-- widgets), in a race the race's panel (its result's place). In a race it
-- names the race's state file (the projected points the captures are read
-- at) and lets the automatic driver race.
local run = os.getenv("LUMEN_FLOW_RUN")
local role = os.getenv("LUMEN_FLOW_ROLE")
if not run or (role ~= "A" and role ~= "B") then
  print("lobby screen: LUMEN_FLOW_RUN or LUMEN_FLOW_ROLE is not set")
  return
end
local Flow = require("flow-common")
local flow = Flow.Start("lobby screen", run)

local function Write(name, text)
  local file = io.open(run .. "/" .. name .. ".part", "w")
  if file then
    file:write(text)
    file:close()
    os.rename(run .. "/" .. name .. ".part", run .. "/" .. name)
  end
end

-- "rect KEY X Y W H COLLAPSED" of each named widget of the root that is there.
local function Rects(root, names)
  local lines = {}
  for _, name in ipairs(names) do
    local widget = root and root.Find and root:Find(name)
    if widget then
      lines[#lines + 1] = string.format("rect %s %d %d %d %d %d", name, widget:GlobalPositionX(),
        widget:GlobalPositionY(), widget:GetWidth(), widget:GetHeight(), widget:IsCollapsed() and 1 or 0)
    end
  end
  return #lines > 0 and table.concat(lines, "\n") .. "\n" or ""
end

-- How much each field holds, the typing checked (the lengths only).
local function Typed(root, names)
  local lines = ""
  for _, name in ipairs(names) do
    local edit = root and root.Find and root:Find(name)
    if edit and edit.GetEditText then
      lines = lines .. string.format("typed %s %d\n", name, #edit:GetEditText())
    end
  end
  return lines
end

-- Every 100 ms: the step and what DESCRIBE() says of the screens.
local function Report(describe)
  local function Tick()
    local ok, text = pcall(function()
      return "step " .. flow.current .. "\n" .. describe()
    end)
    Write("screen", ok and text or ("step " .. flow.current .. "\nerror " .. tostring(text) .. "\n"))
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  end
  GameEngine.RealTime:AddLuaCallback(Tick, 100)
end

if LoginScreen then
  if flow.current == "login" then
    -- The screens log in; the step follows them into the city.
    local selected = LoginScreen.AvatarSelected
    LoginScreen.AvatarSelected = function(...)
      selected(...)
      if LoginScreen.chosen then
        flow:SetStep("city")
      end
    end
  end
  Report(function()
    local shown = ""
    if flow.current == "login" then
      shown = Rects(GUI and GUI.MainMenu, { "loginAccount", "loginPassword", "loginButton" }) ..
              Rects(GUI and GUI.AvatarSelection, { "avatarButton1" })
      shown = shown .. Typed(GUI and GUI.MainMenu, { "loginAccount", "loginPassword" })
    end
    -- The lobby's password fields too.
    shown = shown .. Typed(GUI and GUI.Main, { "lobbyRoomPassword", "lobbyJoinPassword" })
    return shown .. (Lobby and Lobby.Describe and Lobby.Describe() or "")
  end)
else
  flow:SetStep("sport")
  if RaceSample then
    RaceSample.statePath = run .. "/state"
    SampleAutoRace = true
    -- The result stays in the window for the captures; the check quits.
    SampleHoldExit = true
    Report(function()
      return Rects(GUI and GUI.Main, { "raceState", "raceTime" })
    end)
  end
end
