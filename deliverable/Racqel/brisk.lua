-- The tennis sample's scripts: the table "Racqel" that the court's physics
-- loop calls, and the checks of the sample run. Each check prints a line
-- beginning "sample: "; after "sample: done" the program leaves.
Racqel = {
  -- AutoPlay: the local player is driven by its statechart alone, not by
  -- the keys of Commands/GameCommands.xml. Practice: a run that holds its
  -- exit (SampleHoldExit) plays a rally of both players on this client; a
  -- start script may ask for it before this file runs (SamplePractice), or
  -- for one where the near player follows the keys (SamplePracticeKeys).
  config = { Game = { FixedDt = 10, AutoPlay = false, Practice = SamplePractice == true or SamplePracticeKeys == true,
    PracticeKeys = SamplePracticeKeys == true } },
  steps = 0,
}
dofile("Scripts/Match/TennisMatch.lua")

-- The match runs in the court's loop (UpdateGraphics below, after the
-- frame's fixed steps). Headless, where no level is drawn and the loop does
-- not run, the engine's frame hook runs it instead; the hook also starts the
-- in-game state and the match, and ends the match for the players.
local kLoopSilence = 500
local lastLoopAt
local function MatchFrame(fromLoop)
  local now = GameEngine.Network:GetTime()
  if fromLoop then
    lastLoopAt = now
  elseif lastLoopAt and now - lastLoopAt < kLoopSilence then
    return
  end
  if Racqel.match then
    Racqel.match:Frame()
  end
end

-- The court's elements, once the level is loaded: the match places and
-- colours them, so it is made only when they are there.
local kCourtElements = {"SampleBall", "Player1", "Player2", "CourtNet"}
function Racqel.CourtReady()
  local all = universe and universe.Level and universe.Level.All
  if not all then
    return false
  end
  for _, name in ipairs(kCourtElements) do
    if not all[name] then
      return false
    end
  end
  return true
end

-- The match is played in the module's in-game state. Reached from the city
-- (not with --nomenu), the module opens its menu once the court is loaded:
-- the lobby has already chosen the match, so the menu is left for the game.
-- True once the in-game state is current.
function Racqel.InGame()
  return SportInGame(Racqel, function(text) print("tennis: " .. text) end, false)
end

-- The menu state pushes its first menu: the sport's own, made from
-- Interface/Menus.ui once the engine has its menus (the city's went with
-- the city).
local function MakeMainMenu()
  if Menus and Menus.GetMenu and Menus.CreateMenu and not Menus:GetMenu("MainMenu") then
    Menus:CreateMenu("MainMenu")
  end
end
MakeMainMenu()

-- The match through the match host, on the road from the city's lobby: the
-- entry once the court runs, the ready once the clocks agree, and the end
-- for the players: the result shown, then back to the city.
local kResultShown = 4000
-- The other player gone: the message stays this long before the city.
local kAbortShown = 3000
local Online = {phase = nil}
Racqel.online = Online

-- Came from the city (it saved the session to come back to).
function Racqel.FromCity()
  return SessionInfo ~= nil and SessionInfo.IsBackFromSport ~= nil and SessionInfo:IsBackFromSport() == true
end

-- On the result's panel of the match, or its label without a match.
local function Say(text)
  if Racqel.match then
    Racqel.match:ShowResult(text)
    return
  end
  local label = GUI and GUI.Main and GUI.Main:Find("winnerLabel")
  if label then
    label:SetText(text)
  end
  print("tennis: shown: " .. text)
end

-- Each callback wraps the one already there (a start script's, say).
local function Chain(network, name, handler)
  local before = network[name]
  network[name] = function(self, ...)
    local ok, problem = pcall(handler, ...)
    if not ok then
      print("tennis: error in " .. name .. ": " .. tostring(problem))
    end
    if before then
      return before(self, ...)
    end
  end
end

local function Now()
  return GameEngine.Network:GetTime()
end

function Online.Hook()
  local network = GameEngine and GameEngine.Network
  if Online.hooked or not network then
    return
  end
  Online.hooked = true
  Chain(network, "OnStartLoadGameReceived", function()
    Online.loaded = true
  end)
  -- The players' names, as their accounts' avatars have them.
  Chain(network, "OnStartLoading", function(record)
    Online.names = Online.names or {}
    for id, name in pairs(SportAvatarNames(record)) do
      Online.names[id] = name
    end
  end)
  -- The other player left: who he was, and the winner once the host said.
  local function LeftText(match)
    local other = match.names[match.otherTeam] or "The other player"
    local team = Online.winningTeam
    local winner = team and (match.names[team] or ("Team " .. team))
    return other .. " has left the match\n" .. (winner and (winner .. " wins\n") or "") .. "Back to the city"
  end
  Chain(network, "OnMatchResult", function(result)
    Online.resultAt = Online.resultAt or Now()
    local match = Racqel.match
    local team = type(result) == "table" and result.winningTeamId
    print("tennis: result: team " .. tostring(team) .. " wins")
    if team == 1 or team == 2 then
      Online.winningTeam = team
    end
    -- The host's word is the result shown, the local referee's end or not;
    -- after a leave it names the winner under the leave.
    if match and (team == 1 or team == 2) then
      Say(match.aborted and LeftText(match) or match:ResultText(team))
    end
  end)
  Chain(network, "OnRankAndLearnUpdated", function()
    Online.rankAt = Online.rankAt or Now()
  end)
  Chain(network, "OnPlayerExit", function(exit)
    local match = Racqel.match
    local id = type(exit) == "table" and exit._avatarId
    if not match or id == match.avatarId or Online.abortAt then
      return
    end
    Online.abortAt = Now()
    print(string.format("tennis: abort: avatar %s left the match", tostring(id)))
    if not match.over then
      match:Abort()
    end
    Say(LeftText(match))
  end)
end

-- Once a frame: the entry, the ready, and back to the city at the end.
function Racqel.EndFrame()
  Online.Hook()
  local network = GameEngine.Network
  if not network then
    return
  end
  if Online.phase == nil and Racqel.FromCity() and Racqel.InGame() and Racqel.CourtReady() then
    Online.phase = "entered"
    network:Connect()
    network:SendEntry()
    print("tennis: entry sent to the match host")
  end
  if Online.phase == "entered" and Online.loaded and GameEngine:IsTimeSynchronized() then
    Online.phase = "ready"
    network:SendReady()
  end
  if Online.left or not Racqel.FromCity() then
    return
  end
  local now = Now()
  local leave = false
  if Online.abortAt and now >= Online.abortAt + kAbortShown then
    leave = true
  elseif Online.resultAt and Online.rankAt and now >= Online.resultAt + kResultShown then
    leave = true
  end
  if leave then
    Online.left = true
    print("tennis: back to the city")
    GameEngine:SetMustExitToCity()
  end
end

Arbor = Arbor or {}
local engineFrame = Arbor.Compute
function Arbor:Compute(...)
  if engineFrame then
    engineFrame(self, ...)
  end
  MakeMainMenu()
  local start = Racqel.pendingStart
  if start and Racqel.InGame() and Racqel.CourtReady() then
    Racqel.pendingStart = nil
    Racqel:BeginMatch(start.avatarId, start.date)
  end
  MatchFrame(false)
  if Racqel.EndFrame then
    Racqel.EndFrame()
  end
end

-- The court's physics loop runs once the level is loaded and reset; the
-- checks wait for its first step, up to this many wall-clock seconds.
local patience = 200
local waitingSince = os.time()
print("sample: waiting for the court's first physics step")

-- The match host's start: the match begins at its start date, on the court
-- once its elements exist and the in-game state runs (a client reaching the
-- start before its court has loaded waits for it).
function Racqel:StartGame(avatarId, date)
  print(string.format("sample: StartGame %d %d", avatarId, date))
  self.pendingStart = {avatarId = avatarId, date = date}
  -- The other client's master events, for the match.
  function GameEngine.Network:HandleAvatarEvent(event)
    if Racqel.match then
      Racqel.match:OnAvatarEvent(event)
    end
  end
end

function Racqel:BeginMatch(avatarId, date)
  self.match = Racqel.TennisMatch.New(avatarId, date)
end

function Racqel:UpdatePhysics(dt)
  self.steps = self.steps + 1
  if self.steps == 1 then
    print(string.format("sample: UpdatePhysics dt %g", dt))
  end
end

function Racqel:UpdateGraphics(frameDt, remainder)
  MatchFrame(true)
  if self.done then
    return
  end
  -- From the city's lobby: a match, not the sample's checks.
  if Racqel.FromCity() then
    self.done = true
    return
  end
  if self.steps == 0 then
    if os.time() - waitingSince > patience then
      self.done = true
      print("sample: timed out waiting for the court's first physics step")
      StartGame("Exit")
    end
    return
  end
  if not self.done then
    self.done = true
    local ball = universe.Level and universe.Level.All and universe.Level.All.SampleBall
    if ball then
      print(string.format("sample: ball radius %.3f", ball:GetRadius()))
      local shadow = ball:GetShadow()
      print("sample: ball shadow " .. (shadow and shadow:GetName() or "none"))
    else
      print("sample: no SampleBall on the court")
    end
    -- A lob of the game design: from 1 m down to the ground over a 5 m top.
    local lob = TrajectoryManager:NewBallFunction({ SP = {0, 100, -1000}, EP = {0, 0, 1000}, effect = 5,
      type = 3, zone = 3, lobTimeScale = 1, strikeHitPowerValue = 0, collidesWithNet = true, maxRebounds = 1 })
    print(string.format("sample: lob %.3f", lob:GetDurationToReachGroundInSec(0)))
    print("sample: done")
    -- A check looking at the court on screen ends the run itself.
    if SampleHoldExit then
      SampleDone = true
      -- Practice: the two players rally on this client alone.
      if self.config.Game.Practice or SamplePractice == true or SamplePracticeKeys == true then
        self.match = Racqel.TennisMatch.New(0, GameEngine.Network:GetTime(), true,
          self.config.Game.PracticeKeys or SamplePracticeKeys == true)
      end
      return
    end
    StartGame("Exit")
  end
end

-- Escape asks whether to leave (the menu "ConfirmExit" of Interface/Menus.ui).
dofile("../Scripts/SportExit.lua")
