-- The ghost of the race samples' time trial, through the sport's match
-- client and the ghost and replay manager (GameEngine.GhostAndReplayManager):
-- the race before the time trial is played offline on the client, which
-- records the move its player sends each step; once the player finishes, the
-- ghost is saved to a file in the user's folder. The time trial loads that
-- file, and the client replays its moves under the ghost's avatar id at the
-- times they were recorded, shifted to the trial's start; each replayed move
-- tells GameEngine.Network:OnReplayedMove where the ghost now is, and that is
-- checked against the states the race recorded. The ghost's time is that of
-- its replayed run: the step of the first replayed state past the finish
-- (its moves are one a step), never its header's text, which any file may
-- fill; a ghost whose moves never reach the finish has none. Lines it logs
-- begin "race: ".
RaceGhost = RaceGhost or {}
local G = RaceGhost

-- The first avatar of a replayed ghost takes this id (the manager's map is
-- emptied before each load).
G.kFirstGhostId = 4294967281

local function Log(text)
  print("race: " .. text)
end

-- What each sport adds: its player's avatar, what a step sends, how the
-- ghost's element takes the replayed moves.
G.sports = {
  Sledra = {
    avatarId = 7,
    Send = function(c)
      Sledra:SendMove(1)
    end,
    -- The ghost sled is a remote sled of the physics manager: each replayed
    -- move puts it where the move says.
    Attach = function(c, ghostId)
      Sledra:RegisterPilot(ghostId)
      c.table = c.table or {}
      Sledra.PhysicsManager:RegisterSled(c.table, c.name, false, false)
    end,
    -- The race steps its moves itself: no periodic ones besides.
    OnStart = function()
      Sledra:StopSendingPositionUpdates()
    end,
  },
  Alpena = {
    avatarId = 7,
    Begin = function(player)
      -- The client sends the player agent's state.
      if player.element then
        universe:SetPlayerAgent(player.element)
      end
    end,
    -- The move carries the skier's body, where the ski physics put it.
    Send = function(c)
      Alpena:SendMove(0)
    end,
    -- The ghost skier has no physics: the script shows it on the snow below
    -- the body the replayed move carries, and that body is what the race
    -- recorded at the step.
    Place = function(c, t)
      local p = RaceSample.sport.OnSnow({ t.x, t.y, t.z })
      c.element:SetPos(p[1], p[2], p[3])
    end,
    Replayed = function(c, t)
      return { t.x, t.y, t.z }
    end,
    OnStart = function()
      Alpena:StopSendingPositionUpdates()
    end,
  },
}

local function Manager()
  return GameEngine and GameEngine.GhostAndReplayManager
end

local function Replay()
  local network = GameEngine and GameEngine.Network
  return network and network.GhostAndReplayManager
end

-- Before the race: the client offline, a new ghost recording. False when
-- the sport has no ghost (its time trial is then left out).
function G.Begin(sport, race)
  G.active = false
  G.sport = G.sports[sport.name]
  local manager, replay = Manager(), Replay()
  if not (G.sport and manager and manager.InitGhostContext and replay and replay.PlayOffline) then
    Log(sport.name .. ": no ghost recording for this sport")
    return false
  end
  if not replay:PlayOffline(G.sport.avatarId) then
    Log(sport.name .. ": the client is connected: no offline ghost recording")
    return false
  end
  GameEngine.Network.OnReplayedMove = function(_, t)
    G.OnReplayedMove(t)
  end
  local level = universe.GetLevelName and universe:GetLevelName() or ""
  if level == "" then
    level = sport.name
  end
  manager:InitGhostContext("Best run", "Player", os.date("%Y-%m-%d %H:%M:%S"), tostring(level), "TimeTrial", "")
  for _, c in ipairs(race.competitors) do
    if c.isPlayer and G.sport.Begin then
      G.sport.Begin(c)
    end
  end
  G.active = true
  G.file = nil
  Log(sport.name .. ": recording the ghost")
  return true
end

-- At the go of either race: the start a server would send, dated now, sets
-- the recording's start date or lines the loaded ghost up with the trial.
function G.OnGo(race)
  if not G.active then
    return
  end
  if race.mode == "time trial" then
    local trial = GameEngine.Network.TimeTrial
    if trial and trial.SendReadyForTrial then
      trial:SendReadyForTrial()
    end
  end
  Replay():StartOfflineMatch(0)
  if G.sport.OnStart then
    G.sport.OnStart()
  end
end

-- After each step of the player in the race: its state into the ghost.
function G.OnPlayerStep(race, c)
  if G.active and race.mode == "race" then
    G.sport.Send(c)
  end
end

-- The player's finish of the race: the ghost keeps the time and is saved.
function G.OnFinish(race, c, stepMs, hash)
  if not G.active or race.mode ~= "race" then
    if G.active and race.mode == "time trial" then
      local trial = GameEngine.Network.TimeTrial
      if trial and trial.SendTrialOver then
        trial:SendTrialOver()
      end
    end
    return
  end
  local manager = Manager()
  G.recorded = race.record
  manager:SetPerformanceInMs(math.floor(c.finishStep * stepMs + 0.5))
  manager:SetAdditionalInfos(string.format("steps %d finish %d hash %s", #race.record, c.finishStep, hash))
  manager:StopRecording()
  local file = manager:MakeFileName()
  if manager:WriteCurrentGhostToFile(file) then
    G.file = file
    Log("ghost saved in " .. file)
  else
    Log("error: the ghost could not be saved in " .. tostring(file))
  end
end

-- A replay that stops this many steps short of the finish has ended.
G.kStalledSteps = 120

-- The time trial: the saved ghost (or the file SampleGhostFile names)
-- loaded and replayed on the competitor `c`. True once it is loaded.
function G.LoadForTrial(c, stepMs)
  local file = rawget(_G, "SampleGhostFile") or os.getenv("Brisk_SAMPLE_GHOST") or G.file
  if not (G.active and file) then
    return false
  end
  local manager = Manager()
  manager:Clear(false)
  local header = manager:LoadGhostHeaderFromFile(file)
  if not (header and manager:LoadGhostFromFile(file)) then
    Log("error: the ghost could not be loaded from " .. file)
    return false
  end
  -- The header's words, for the log only.
  Log(string.format("ghost loaded from %s: %s, %s, %d ms, \"%s\"", file, header.Sport, header.GameMap,
                    header.PerformanceInMs, tostring(header.AdditionalInfos or "")))
  G.ghost = c
  G.ghostId = G.kFirstGhostId
  G.replayed, G.differ = {}, 0
  G.finishStep, G.lastMoveStep = nil, 0
  if G.sport.Attach then
    G.sport.Attach(c, G.ghostId)
  end
  return true
end

-- The element a replayed avatar id moves (GetSledFromId asks).
function G.ElementOf(avatarId)
  if G.ghost and avatarId == G.ghostId then
    return G.ghost.element
  end
  return nil
end

-- Each replayed move: where the ghost is shown, against the recorded state
-- of the same step.
function G.OnReplayedMove(t)
  local c = G.ghost
  if not (c and c.element and t.avatarId == G.ghostId) then
    return
  end
  if G.sport.Place then
    G.sport.Place(c, t)
  end
  local p = G.sport.Replayed and G.sport.Replayed(c, t) or c.element:GetPos()
  local k = #G.replayed + 1
  G.replayed[k] = { p[1], p[2], p[3] }
  c.x, c.y, c.z = p[1], p[2], p[3]
  -- The k-th move is the ghost's state at the k-th step of its run.
  local race = RaceSample and RaceSample.race
  G.lastMoveStep = race and race.step or 0
  if not G.finishStep and RaceSample.sport.Finished(c) then
    G.finishStep = k
  end
  -- The client replays after the frame's race steps: the state a check
  -- reads follows the ghost to where it is drawn.
  if RaceSample and RaceSample.WriteState and RaceSample.race then
    RaceSample.WriteState(RaceSample.race)
  end
  local want = G.recorded and G.recorded[k]
  if not want or want[1] ~= p[1] or want[2] ~= p[2] or want[3] ~= p[3] then
    G.differ = G.differ + 1
    if G.differ <= 3 then
      Log(string.format("ghost move %d at %.3f %.3f %.3f, recorded %s", k, p[1], p[2], p[3],
                        want and string.format("%.3f %.3f %.3f", want[1], want[2], want[3]) or "none"))
    end
  end
end

-- The ghost's finish step once its run is over: the step its replayed
-- states reached the finish (shown once the race gets there), or math.huge
-- for a run whose moves stopped short of it; nil while it runs.
function G.GhostFinish(race, c)
  if G.finishStep then
    return race.step >= G.finishStep and G.finishStep or nil
  end
  if race.step - G.lastMoveStep >= G.kStalledSteps then
    Log(string.format("ghost run ended short of the finish after %d moves", #G.replayed))
    return math.huge
  end
  return nil
end

-- The replayed states: count, differences, and the replayed list.
function G.Replayed()
  return G.replayed or {}, G.differ or 0
end
