-- The ball sports' flow of two clients (ball-flow.sh), and the race
-- sports' (race-flow.sh), run at the start of
-- every module: Ada's (role A) and Bea's (role B) log in, select their
-- avatar and enter the city; in the sport's lobby A creates the game and B
-- joins it (the game number goes through the shared folder); both ready, A
-- starts it; in the sport both play the sample match with every player
-- driven by the statecharts (SampleMatch) to its result, then both go back
-- to the city. The step reached is kept in the run folder's "step" file
-- (flow-common.lua). A race sport with LUMEN_FLOW_RACES=2 goes from the
-- city to its lobby again for a second race in the same session (steps
-- "match 2" and "back 2"; its game number in the shared file "game2", its
-- states in the run folder's "state2").
local run = os.getenv("LUMEN_FLOW_RUN")
local shared = os.getenv("LUMEN_FLOW_SHARED")
local role = os.getenv("LUMEN_FLOW_ROLE")
local sport = os.getenv("LUMEN_FLOW_SPORT")
-- The race sports (race-flow.sh) go the same way to their race.
local modules = {Soccer = "Golara", Basket = "Hoopra", Ski = "Alpena", Bobsleigh = "Sledra", Athletics = "Strida"}
local races = {Ski = true, Bobsleigh = true, Athletics = true}
if not run or not shared or (role ~= "A" and role ~= "B") or not modules[sport] then
  print("ball flow: LUMEN_FLOW_RUN, LUMEN_FLOW_SHARED, LUMEN_FLOW_ROLE or LUMEN_FLOW_SPORT is not set")
  return
end
local Flow = require("flow-common")
local avatarId = role == "A" and 1001 or 1003
local otherId = role == "A" and 1003 or 1001
local flow = Flow.Start("ball flow", run)
local secondRace = races[sport] and os.getenv("LUMEN_FLOW_RACES") == "2"
-- The other joins once the creator's (A's, or LUMEN_FLOW_CREATOR's) game
-- number is in the shared folder.
local lobbyOptions = {role = role, avatarId = avatarId, otherId = otherId, sport = sport,
  game = {name = "Sample match", numberOfTeams = 2, playersPerTeam = 1}, step = "match",
  module = modules[sport],
  shared = Flow.SharedFolder(shared), waitForGame = true, creator = os.getenv("LUMEN_FLOW_CREATOR")}

if flow.current == "login" then
  flow:TwoClientLobby(lobbyOptions)
elseif (flow.current == "match" or flow.current == "match 2") and races[sport] then
  -- The sample race through the match host, each client's racer driven by
  -- the automatic driver; back to the city once the race has its result
  -- and the host has ended the match.
  local names = {[1001] = "Ada Quill", [1003] = "Bea Strand"}
  local raced, ended = false, false
  local match = flow.current
  -- In windows (race-flow.sh ... gl) the bobsleigh's end stays on screen
  -- until the check has looked at it (RUN/final-seen, final-seen2 for the
  -- second race), 60 s at most.
  local seen = os.getenv("LUMEN_FLOW_GL") == "1" and sport == "Bobsleigh" and
    run .. (match == "match" and "/final-seen" or "/final-seen2")
  local waitedSince = nil
  local function Back()
    if seen and raced and ended then
      local file = io.open(seen, "r")
      if file then
        file:close()
      else
        waitedSince = waitedSince or os.time()
        if os.time() - waitedSince < 60 then
          GameEngine.RealTime:AddLuaCallback(function() flow:Guarded("end seen", Back) end, 200)
          return
        end
      end
    end
    if flow.current == match and raced and ended then
      flow:SetStep(match == "match" and "back" or "back 2")
      GameEngine:SetMustExitToCity()
    end
  end
  SampleAutoRace = true
  RaceSample = RaceSample or {}
  RaceSample.online = {me = avatarId, other = otherId, names = names}
  -- The race's states (and in a window, race-flow.sh ... gl, its projected
  -- points) for the checks that look at it.
  RaceSample.statePath = run .. (match == "match" and "/state" or "/state2")

  RaceSample.onFinished = function(race)
    flow:Guarded("race end", function()
      local order = {}
      for rank, c in ipairs(race and race.order or {}) do
        order[rank] = c.label
      end
      flow:Note("# result " .. table.concat(order, ", "))
      raced = true
      Back()
    end)
  end
  local network = GameEngine.Network
  -- What the engine did, for the shell's checks (not the sample's lines):
  -- each frame of the race the racers' elements' places in the level, on
  -- the shared clock, in "track" ("r DATE AVATAR X Y Z"; AVATAR the racer's
  -- avatar id). Bounded: a stuck race cannot fill the disk.
  local trackFile = io.open(run .. "/track", "w")
  local trackLines, kMostTrackLines = 0, 80000
  -- What the race's labels read, each time it changes, in "hud"
  -- ("h STATE OWN OTHER|RACESTATE|RACETIME": the race's state, whether this
  -- client's racer and the other one have finished (1) or not (0); a board's
  -- lines joined by " / "). Bounded as the track.
  local hudFile = io.open(run .. (match == "match" and "/hud" or "/hud2"), "w")
  local hudLines, hudLast = 0, nil
  local function Label(name)
    local w = GUI and GUI.Main and GUI.Main.Find and GUI.Main:Find(name)
    local text = w and w.GetText and w:GetText()
    return (tostring(text or ""):gsub("\n", " / "))
  end
  local function NoteHud(race)
    if not (hudFile and race) or hudLines >= kMostTrackLines then
      return
    end
    local own, other = 0, 0
    for _, c in ipairs(race.competitors) do
      local done = c.finishStep and 1 or 0
      if c.avatarId == avatarId then
        own = done
      else
        other = done
      end
    end
    local line = string.format("h %s %d %d|%s|%s", race.state, own, other, Label("raceState"), Label("raceTime"))
    if line ~= hudLast then
      hudLast, hudLines = line, hudLines + 1
      hudFile:write(line, "\n")
      hudFile:flush()
    end
  end
  Arbor = Arbor or {}
  local compute = Arbor.Compute
  Arbor.Compute = function(...)
    if compute then
      compute(...)
    end
    local race = RaceSample.race
    NoteHud(race)
    if not (trackFile and race and race.state == "Racing") or trackLines >= kMostTrackLines then
      return
    end
    for _, c in ipairs(race.competitors) do
      if c.element and c.avatarId then
        local p = c.element:GetPos()
        trackLines = trackLines + 1
        trackFile:write(string.format("r %d %d %.2f %.2f %.2f\n", network:GetTime(), c.avatarId, p[1], p[2], p[3]))
      end
    end
    trackFile:flush()
  end
  function network:OnRankAndLearnUpdated()
    flow:Guarded("match end", function()
      ended = true
      Back()
    end)
  end
elseif flow.current == "match" then
  -- The sample match through the match host, every player by its statechart;
  -- the match shows its result and goes back to the city by itself. Its
  -- states (and in a window, ball-flow.sh ... gl, its projected points) for
  -- the checks that look at it.
  -- What the engine did, for the shell's checks (not the sample's own
  -- record): every 10 ms the players' and the ball's element places at the
  -- game clock, in "track" ("CLOCK NAME X Y Z ... Holder N S1 S2"; who holds
  -- the ball and the score only say which frames a comparison passes over).
  -- The match's own span, and bounded: a stuck match cannot fill the disk.
  -- Between two frames far apart (a loaded machine), the ball's places
  -- every 10 ms of the gap on the flight the engine moves it along, in
  -- "flight" ("CLOCK Flight X Y Z"): a goal whose whole stay in the net fell
  -- between two frames is still seen.
  local trackFile = io.open(run .. "/track", "w")
  local flightFile = io.open(run .. "/flight", "w")
  local lastClock, trackLines, kMostTrackLines = nil, 0, 40000
  local trackProblem
  -- The game date of the first frame seen after play ended, in "over": the
  -- track stops at the frame before it, which on a loaded machine can lie
  -- well before the period's end.
  local overWritten
  local function TrackFrame()
    local m = BallMatch
    if m and m.startDate and m.over and not overWritten then
      overWritten = true
      local overFile = io.open(run .. "/over", "w")
      if overFile then
        overFile:write(string.format("%.1f\n", TimeModifier:GetEndLoopDateGraphic() - m.startDate))
        overFile:close()
      end
    end
    if trackFile and m and m.startDate and m.ball and not m.finished and trackLines < kMostTrackLines then
      local clock = TimeModifier:GetEndLoopDateGraphic() - m.startDate
      if clock ~= lastClock and clock >= 0 and clock <= (m.timeLimit or 0) then
        -- Only a flight the ball stands on now: its places are the ball's.
        local flight = not m.holder and m.flight or nil
        if flight then
          local f, b = flight:GetPosInTime(0), m.ball:GetPos()
          if (f[1] - b[1]) ^ 2 + (f[2] - b[2]) ^ 2 + (f[3] - b[3]) ^ 2 > 1 then
            flight = nil
          end
        end
        -- From the last frame, or from the flight's start when it began
        -- since (the ball was elsewhere before).
        local since = flight and math.max(lastClock or clock, clock - flight:GetCurrentTime())
        if flightFile and flight and clock - since > 25 then
          for date = since + 10, clock - 5, 10 do
            local p = flight:GetPosInTime(date - clock)
            flightFile:write(string.format("%.1f Flight %.2f %.2f %.2f\n", date, p[1], p[2], p[3]))
            trackLines = trackLines + 1
          end
          flightFile:flush()
        end
        lastClock = clock
        local line, holder = {string.format("%.1f", clock)}, 0
        local function Add(name, element)
          local p = element:GetPos()
          line[#line + 1] = string.format("%s %.2f %.2f %.2f", name, p[1], p[2], p[3])
        end
        for i, player in ipairs(m.players or {}) do
          local element = player.ghost and player.ghost:GetLsdAgent()
          if element then
            Add(player.name, element)
          end
          if m.holder == player then
            holder = i
          end
        end
        Add("Ball", m.ball)
        local score = m.score or {0, 0}
        line[#line + 1] = string.format("Holder %d %d %d", holder, score[1], score[2])
        trackFile:write(table.concat(line, " "), "\n")
        trackFile:flush()
        trackLines = trackLines + 1
      end
    end
  end
  local function Track()
    local ok, problem = pcall(TrackFrame)
    if not ok and not trackProblem then
      trackProblem = tostring(problem)
      flow:Note("# track: " .. trackProblem)
    end
    if flow.current == "match" then
      GameEngine.RealTime:AddLuaCallback(Track, 10)
    end
  end
  GameEngine.RealTime:AddLuaCallback(Track, 10)
  SampleMatch = {online = true, autoPlay = true, statePath = run .. "/state", onFinished = function(match)
    flow:Guarded("match end", function()
      if flow.current ~= "match" then
        return
      end
      flow:Note(string.format("# final score %d - %d, result winner %s", match.score[1], match.score[2],
        tostring(match.result and match.result.winningTeamId)))
      flow:SetStep("back")
    end)
  end}
elseif flow.current == "back" and secondRace then
  -- The second race: the same two through the lobby again.
  flow:Back(function()
    lobbyOptions.step, lobbyOptions.gameFile = "match 2", "game2"
    flow:EnterLobby(lobbyOptions)
  end)
elseif flow.current == "back" and os.getenv("LUMEN_FLOW_CITY") == "1" then
  -- Back in the city, looked at by the shell (city-back.lua writes what the
  -- engine holds; the flow ends once the shell has looked).
  require("city-back").Look(flow, run, shared, otherId)
elseif flow.current == "back" or flow.current == "back 2" then
  flow:Back()
end
