-- The start script of lobby-screen.sh's two clients, run at the start of
-- every module. It only logs in (Ada's role A, Bea's role B) and reports:
-- everything after the login is done with the mouse on the city's screens.
-- In the city it writes, every 100 ms, the step and what the lobby screen
-- shows (Lobby.Describe: its phase, rooms and the widgets' places) into the
-- run folder's "screen" file; in a race it names the race's state file (the
-- projected points the captures are read at) and lets the automatic driver
-- race.
local run = os.getenv("LUMEN_FLOW_RUN")
local role = os.getenv("LUMEN_FLOW_ROLE")
if not run or (role ~= "A" and role ~= "B") then
  print("lobby screen: LUMEN_FLOW_RUN or LUMEN_FLOW_ROLE is not set")
  return
end
local Flow = require("flow-common")
local flow = Flow.Start("lobby screen", run)
local avatarId = role == "A" and 1001 or 1003

local function Write(name, text)
  local file = io.open(run .. "/" .. name .. ".part", "w")
  if file then
    file:write(text)
    file:close()
    os.rename(run .. "/" .. name .. ".part", run .. "/" .. name)
  end
end

if LoginScreen then
  if flow.current == "login" then
    flow:Login(role == "A" and "Ada" or "Bea", avatarId, function()
      -- As the login screen does once the avatar is in: out of the menu.
      Menus:GoAfterIntroMenu()
      flow:SetStep("city")
    end)
  end
  local function Tick()
    local ok, text = pcall(function()
      return "step " .. flow.current .. "\n" .. (Lobby and Lobby.Describe and Lobby.Describe() or "")
    end)
    Write("screen", ok and text or ("step " .. flow.current .. "\nerror " .. tostring(text) .. "\n"))
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  end
  GameEngine.RealTime:AddLuaCallback(Tick, 100)
else
  flow:SetStep("sport")
  if RaceSample then
    RaceSample.statePath = run .. "/state"
    SampleAutoRace = true
  end
end
