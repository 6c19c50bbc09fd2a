-- The race of the race samples (ski, bobsleigh, athletics), from the start
-- to the result screen. Each sample's brisk.lua describes its sport (where
-- the track lies, how a competitor moves in one step, what the automatic
-- driver presses) and calls RaceSample.Run(sport) once its level is loaded.
-- The race advances in fixed steps of the real clock (10 ms, or the step of
-- the sport's engine when that engine moves the competitors: sport.stepMs),
-- so that a time is a whole number of steps and two runs of the same inputs
-- give the same states whatever the frame times. Each line it logs begins "race: ".
--
-- Options, read when the race starts:
--   SampleAutoRace (or Brisk_SAMPLE_AUTORACE=1): the automatic driver races
--     and the program leaves after the result (for CI);
--   SampleTimeTrial (or Brisk_SAMPLE_TIMETRIAL=1): after the first race, a
--     time trial against the ghost that race recorded, saved and loaded back
--     (Scripts/Race/RaceGhost.lua; the automatic driver then drives
--     otherwise, so that the two part);
--   SampleRaces (or Brisk_SAMPLE_RACES=N): N races one after the other in
--     the session (no time trial), each from the same start, each time and
--     hash logged ("race: race K of N: ...");
--   SampleGhostFile (or Brisk_SAMPLE_GHOST=FILE): the time trial races the
--     ghost of that file instead of the one the race recorded;
--   SampleRaceTimeout (or Brisk_SAMPLE_TIMEOUT=S): a race still running
--     after S seconds (60 by default) ends, those still racing "did not
--     finish";
--   SampleHoldExit: a check that looks at the window ends the run itself;
--   RaceSample.online (set before the module starts, with the avatar ids
--     of this client and of the other racer, "me" and "other", and their
--     "names"): the race through the match host. Each client races its own
--     competitor and sees the other's as the moves it sends; the race goes
--     at the host's start date and ends once both finish times are known
--     (the other's from its result); then RaceSample.onFinished(race). Its
--     clock is the host's shared one: the steps follow the time since the
--     start date, a stalled client catches up instead of dropping the time,
--     and no finish is claimed shorter than the time since the start. The
--     other racer is shown moving between his moves: from the last one's
--     position and speed, on from its date, its step to a new move smoothed.
RaceSample = RaceSample or {}
local R = RaceSample

dofile("../Scripts/Race/RaceGhost.lua")

R.stepMs = 10
R.countdownSteps = 300
-- Offline, a long stall (a load, a dragged window) is not a long race: at
-- most this many steps a frame. Online the shared clock times the race.
R.maxStepsPerFrame = 25
-- A remote racer is carried on from his last move this long at most, and
-- a new move's correction is worked off over this long (milliseconds).
R.extrapolateMs = 500
R.blendMs = 150
-- A race that nobody finishes (a skier stuck across the slope, a sled
-- stopped against a wall) ends after this long: those still racing did not
-- finish. Online the host's start-load record gives its own time-out.
R.timeoutSecs = 60
R.held = R.held or {}
R.pressed = R.pressed or {}

-- Written below, with the checks' projection.
local WriteState

local function Log(text)
  print("race: " .. text)
end

local function Option(global, variable)
  if rawget(_G, global) then
    return true
  end
  return os.getenv(variable) == "1"
end

-- Keys of Commands/GameCommands.xml: a press is seen by the next step.
function R.Press(name)
  if not R.held[name] then
    R.pressed[name] = true
  end
  R.held[name] = true
end

function R.Release(name)
  R.held[name] = nil
end

local function Widget(name)
  return GUI and GUI.Main and GUI.Main.Find and GUI.Main:Find(name) or nil
end

local function SetText(name, text)
  local w = Widget(name)
  if w and w.SetText then
    w:SetText(text)
  end
end

local function AttachHud()
  if R.hud ~= nil then
    return
  end
  R.hud = false
  if not (GUI and GUI.Main and GUI.LoadUI) then
    Log("no interface: the race is only logged")
    return
  end
  local document = GUI:LoadUI("Interface/RaceHud.ui")
  if document and document:LoadWidgetInRoot("RacePanel", GUI.Main) then
    R.hud = true
  else
    Log("cannot load Interface/RaceHud.ui")
  end
end

local function FormatTime(steps)
  if steps == math.huge then
    return "DNF"
  end
  return string.format("%.3f", steps * R.stepMs / 1000)
end
R.FormatTime = FormatTime

-- A hash of states, printed in hexadecimal: the same states give the same
-- hash on any machine (positions rounded to the thousandth of a unit).
function R.Hash(states)
  local h = 7
  for _, s in ipairs(states) do
    local text = string.format("%.3f %.3f %.3f;", s[1], s[2], s[3])
    for i = 1, #text do
      h = (h * 31 + text:byte(i)) % 2147483647
    end
  end
  return string.format("%08x", h)
end

local function Place(c)
  if c.element then
    c.element:SetPos(c.x, c.y, c.z)
    if c.heading and c.element.SetAngle then
      c.element:SetAngle(0, c.heading, 0)
    end
  end
end

local function NewCompetitor(sport, entrant)
  R.elements = R.elements or {}
  local all = universe.Level and universe.Level.All
  local element = R.elements[entrant.name] or all and all[entrant.name] or universe:CreateElement(entrant.class, entrant.name)
  R.elements[entrant.name] = element
  if not element then
    Log("no element of class " .. tostring(entrant.class) .. " for " .. entrant.name)
  end
  local c = { name = entrant.name, label = entrant.label or entrant.name, element = element, lane = entrant.lane or 0,
              driver = entrant.driver, replayed = entrant.replayed, avatarId = entrant.avatarId, steps = 0,
              isPlayer = entrant.isPlayer }
  sport.Reset(c)
  Place(c)
  return c
end

-- One race: the competitors of `entrants` from the countdown to the result.
local function NewRace(sport, entrants, mode)
  local race = { mode = mode, state = "Countdown", step = 0, competitors = {}, record = {} }
  R.frames = nil
  for _, entrant in ipairs(entrants) do
    race.competitors[#race.competitors + 1] = NewCompetitor(sport, entrant)
  end
  Log(string.format("%s %s: countdown, %d competitor(s)", sport.name, mode, #race.competitors))
  SetText("raceState", "Ready...")
  return race
end

-- The race's competitor the local player drives (the last, were there two).
local function PlayerOf(race)
  local player
  for _, c in ipairs(race.competitors) do
    if c.isPlayer then
      player = c
    end
  end
  return player
end

local function Inputs(race, c, raceStep)
  if c.driver == "auto" then
    return R.sport.Auto(c, raceStep, race.mode)
  end
  local inputs = {}
  for name in pairs(R.held) do
    inputs[name] = "held"
  end
  for name in pairs(R.pressed) do
    inputs[name] = "pressed"
  end
  return inputs
end

local function Results(race)
  local order = {}
  for _, c in ipairs(race.competitors) do
    order[#order + 1] = c
  end
  table.sort(order, function(a, b)
    if a.finishStep ~= b.finishStep then
      return a.finishStep < b.finishStep
    end
    return a.lane < b.lane
  end)
  return order
end

local function ShowResult(race)
  local order = Results(race)
  Log(R.sport.name .. " " .. race.mode .. ": result")
  local lines = {}
  local rank
  for place, c in ipairs(order) do
    -- Racers who finish at the same step share their place.
    local before = order[place - 1]
    if not (before and c.finishStep ~= math.huge and before.finishStep == c.finishStep and not c.left and
            not before.left) then
      rank = place
    end
    local time = FormatTime(c.finishStep)
    local line = string.format("%d. %s %s", rank, c.label,
                               c.left and "left the race" or c.finishStep == math.huge and time or time .. " s")
    Log(line)
    if (c.finishPenalty or 0) > 0 then
      line = string.format("%s (%s s penalty)", line, FormatTime(c.finishPenalty))
    end
    lines[#lines + 1] = line
  end
  for _, c in ipairs(order) do
    if c.driver == "remote" then
      -- Where this client saw the other racer last, from his moves.
      Log(string.format("%s (remote) last seen at %.1f %.1f %.1f", c.label, c.x, c.y, c.z))
    end
  end
  SetText("raceState", "Result")
  SetText("raceTime", table.concat(lines, "\n"))
  race.order = order
end

-- One fixed step of the race.
local function Step(race)
  race.step = race.step + 1
  if race.state == "Countdown" then
    local second = math.floor(1000 / R.stepMs + 0.5)
    if race.step % second == 0 and race.step < R.countdownSteps then
      SetText("raceState", tostring(math.floor((R.countdownSteps - race.step) / second + 0.5)))
    end
    local go = race.step >= R.countdownSteps
    if R.online then
      -- At the host's start date, which every racer's clock shares.
      go = R.startDate ~= nil and GameEngine.Network:GetTime() >= R.startDate
    end
    if go then
      race.state = "Racing"
      race.step = 0
      Log(R.sport.name .. " " .. race.mode .. ": go")
      SetText("raceState", "Go!")
      if R.timeTrial then
        RaceGhost.OnGo(race)
      end
    end
    R.pressed = {}
    return
  end
  if race.state ~= "Racing" then
    return
  end
  local running = 0
  for _, c in ipairs(race.competitors) do
    if not c.finishStep then
      if c.driver == "remote" then
        -- Where its moves carry it (the script's or the engine's); its time
        -- comes with its result.
        if R.sport.online.move then
          R.ShowRemote(c)
        elseif c.element then
          -- A sport whose engine moves him settles him first (a sled at its
          -- last move's place).
          if R.sport.RemoteStep then
            R.sport.RemoteStep(c)
          end
          local p = c.element:GetPos()
          c.x, c.y, c.z = p[1], p[2], p[3]
        end
        if c.resultSeconds then
          c.finishStep = math.floor(c.resultSeconds * 1000 / R.stepMs + 0.5)
          -- His penalty is a part of his time, never more than all of it.
          local penalty = math.floor((c.resultPenalty or 0) * 1000 / R.stepMs + 0.5)
          c.finishPenalty = math.min(math.max(penalty, 0), c.finishStep)
          Log(string.format("%s finished in %s s (step %d)", c.label, FormatTime(c.finishStep), c.finishStep))
        end
      elseif c.replayed then
        -- The client's replay moves the ghost; its run ends at the time of
        -- its replayed states.
        local finish = RaceGhost.GhostFinish(race, c)
        if finish == math.huge then
          c.finishStep = finish
          Log(c.label .. " did not finish")
        elseif finish then
          c.finishStep = finish
          Log(string.format("%s finished in %s s (step %d)", c.label, FormatTime(c.finishStep), c.finishStep))
        end
      else
        R.sport.Step(c, Inputs(race, c, race.step), R.stepMs / 1000)
        -- A sport whose engine moves the element leaves it where the engine put it.
        if not R.sport.engineMoves then
          Place(c)
        end
        if c.element then
          -- What the element holds, as the ghost will show it (a sport whose
          -- moves carry another point than the element's says which).
          local p = R.sport.Where and R.sport.Where(c) or c.element:GetPos()
          c.x, c.y, c.z = p[1], p[2], p[3]
        end
        if c.isPlayer then
          race.record[#race.record + 1] = { c.x, c.y, c.z, c.heading }
          if R.timeTrial then
            RaceGhost.OnPlayerStep(race, c)
          end
        end
        if R.online and R.sport.SendMove and race.step % R.moveEverySteps == 0 then
          R.sport.SendMove(c)
        end
        if R.sport.Finished(c) then
          -- Missed gates cost their penalty steps. Online the race's time is
          -- the shared clock's since the start, whatever this client missed.
          local raced, penalty = math.max(race.step, R.SharedStep()), c.penaltySteps or 0
          c.finishStep, c.finishPenalty = raced + penalty, penalty
          Log(string.format("%s finished in %s s (step %d)", c.label, FormatTime(c.finishStep), c.finishStep))
          if penalty > 0 then
            -- Said apart, or the time reads as a clock running fast.
            Log(string.format("%s raced %s s (step %d) and has %s s of penalties", c.label, FormatTime(raced), raced,
                              FormatTime(penalty)))
          end
          if c.isPlayer then
            -- The player sees he is through and his time, not a clock
            -- running on while the others race.
            race.playerDone = true
            local text = "Finished: " .. FormatTime(c.finishStep) .. " s"
            if penalty > 0 then
              text = string.format("%s (%s s + %s s penalty)", text, FormatTime(raced), FormatTime(penalty))
            end
            SetText("raceState", text .. ", waiting for the others")
            SetText("raceTime", FormatTime(c.finishStep))
          end
          if R.online then
            R.sport.SendMove(c)
            R.sport.SendFinish(c, c.finishStep * R.stepMs / 1000)
          elseif R.sport.OnFinish then
            R.sport.OnFinish(c, race)
          end
          if R.timeTrial and c.isPlayer then
            RaceGhost.OnFinish(race, c, R.stepMs, R.Hash(race.record))
          end
        end
      end
    end
    if not c.finishStep then
      running = running + 1
    end
  end
  if running > 0 and race.step >= R.TimeoutSteps() then
    for _, c in ipairs(race.competitors) do
      if not c.finishStep then
        c.finishStep = math.huge
        Log(string.format("%s did not finish (time-out, %d s)", c.label, math.floor(R.TimeoutSteps() * R.stepMs / 1000 + 0.5)))
      end
    end
    running = 0
  end
  -- Once this client's racers are through, the engine still moves the others.
  if running > 0 and R.sport.StepWorld then
    local stepped = false
    for _, c in ipairs(race.competitors) do
      stepped = stepped or (c.finishStep == nil and c.driver ~= "remote" and not c.replayed)
    end
    if not stepped then
      R.sport.StepWorld(race)
    end
  end
  R.pressed = {}
  if race.step % 10 == 0 and not race.playerDone then
    SetText("raceTime", FormatTime(race.step))
  end
  if running == 0 then
    race.state = "Result"
    ShowResult(race)
  end
end

local function Now()
  return GameEngine:GetAccurateTime()
end

local function Finish()
  if R.finished then
    return
  end
  R.finished = true
  Log("done")
  if R.online and R.onFinished then
    R.onFinished(R.race)
    return
  end
  if SampleHoldExit then
    SampleDone = true
    return
  end
  if R.auto then
    StartGame("Exit")
  end
end

local function NextRace()
  local sport, race = R.sport, R.race
  if race.mode == "race" and R.races > 1 then
    local mine = PlayerOf(race)
    R.raceNumber = R.raceNumber + 1
    Log(string.format("race %d of %d: %d steps, %s s, hash %s", R.raceNumber, R.races, #race.record,
                      FormatTime(mine.finishStep), R.Hash(race.record)))
    if R.raceNumber < R.races then
      R.race = NewRace(sport, R.entrants, "race")
      return
    end
  end
  if race.mode == "race" and R.timeTrial then
    -- The player's states of the race just run: the ghost of the time trial.
    local ghost = race.record
    local mine = PlayerOf(race)
    Log(string.format("ghost recorded: %d steps, %s s, hash %s", #ghost, FormatTime(mine.finishStep), R.Hash(ghost)))
    local player = {}
    for k, v in pairs(sport.player) do
      player[k] = v
    end
    player.driver = R.auto and "auto" or "keys"
    player.isPlayer = true
    local entrants = { player, { name = sport.ghostName, label = "Ghost", class = sport.ghostClass, lane = 1,
                              replayed = true } }
    local trial = NewRace(sport, entrants, "time trial")
    if RaceGhost.LoadForTrial(trial.competitors[2], R.stepMs) then
      R.race = trial
      return
    end
    Log(sport.name .. ": no ghost to race against")
  end
  if race.mode == "time trial" then
    local replayed, differ = RaceGhost.Replayed()
    Log(string.format("ghost replayed: %d steps, %d differ from the recorded ones, hash %s", #replayed, differ,
                      R.Hash(replayed)))
  end
  Finish()
end

-- A sport with sport.followCamera = { minX, maxX } has the race camera slide
-- along x with the local racer (within those bounds, so that the course's
-- ends stay in view): a static view of the whole course would cut a racer
-- at its ends.
function R.FollowCamera(race)
  local follow = R.sport.followCamera
  local camera = follow and CameraDirector and CameraDirector:GetCurrentCameraman()
  if not camera then
    return
  end
  local player = PlayerOf(race)
  if not player or not player.x then
    return
  end
  local m = camera:GetMatrix()
  if type(m) ~= "table" or type(m.pos) ~= "table" then
    return
  end
  local x = math.min(math.max(player.x, follow.minX), follow.maxX)
  if m.pos[1] ~= x then
    m.pos = { x, m.pos[2], m.pos[3] }
    camera:SetMatrix(m)
  end
end

-- Once a frame: as many fixed steps as the real clock has gone through.
function R.Frame()
  local race = R.race
  if not race then
    return
  end
  local now = Now()
  if not R.last then
    R.last = now
    return
  end
  local steps = math.floor((now - R.last) / R.stepMs)
  if steps <= 0 and not (R.online and race.state == "Racing") then
    return
  end
  R.last = R.last + math.max(steps, 0) * R.stepMs
  if R.online and race.state == "Racing" then
    -- The steps the shared clock has gone through since the start date.
    steps = R.SharedStep() - race.step
  elseif steps > R.maxStepsPerFrame then
    steps = R.maxStepsPerFrame
    R.last = now
  end
  for _ = 1, steps do
    Step(race)
    if race.step % 10 == 0 or race.state == "Result" then
      WriteState(race)
    end
    if race.state == "Result" then
      break
    end
  end
  R.FollowCamera(race)
  if race.state == "Racing" then
    -- What this frame will draw: a remote racer where he is now.
    for _, c in ipairs(race.competitors) do
      if c.driver == "remote" and not c.finishStep and R.sport.online.move then
        R.ShowRemote(c)
      end
    end
    WriteState(race)
  end
  if race.state == "Result" then
    race.state = "Shown"
    NextRace()
  end
end

-- Brisk_SAMPLE_STATE (or RaceSample.statePath, set by a start script for
-- one of several clients) names a file that a check of the window reads: the
-- race's state, its camera, and the competitors' and the track's points
-- projected to the window (Brisk_SAMPLE_WIDTH x Brisk_SAMPLE_HEIGHT), written
-- again every tenth step and every frame of the race; its "frame" lines keep
-- the points of the race's last writes.
function WriteState(race)
  local path = R.statePath or os.getenv("Brisk_SAMPLE_STATE")
  if not path then
    return
  end
  local w = tonumber(os.getenv("Brisk_SAMPLE_WIDTH") or "") or 640
  local h = tonumber(os.getenv("Brisk_SAMPLE_HEIGHT") or "") or 480
  -- Headless there is no camera: the points are then -1 -1, the positions stay.
  local camera = CameraDirector and CameraDirector:GetCurrentCameraman()
  local function Projected(p)
    if camera then
      return SportProject(camera, p, w, h)
    end
    return -1, -1
  end
  local lines = { "mode " .. race.mode, "state " .. race.state, "step " .. race.step,
                  "camera " .. (camera and tostring(camera:GetName()) or "none") }
  local t = R.sport.trackPoint
  local tx, ty = 0, 0
  if t then
    tx, ty = Projected(t)
  end
  -- This write's points on one line too, after those of the writes before
  -- it: a capture shows one of the last frames, whichever the load allowed.
  local frame = { string.format("frame %d track %d %d", race.step, tx, ty) }
  local current = {}
  for _, c in ipairs(race.competitors) do
    -- The body's middle, a unit above the element's origin times the height.
    local p = c.element and c.element:GetPos() or { c.x, c.y, c.z }
    local px, py = Projected({ p[1], p[2] + (R.sport.bodyHeight or 100), p[3] })
    -- A finished racer's line ends with the step of his finish.
    current[#current + 1] = string.format("competitor %s %d %d %.3f %.3f %.3f%s", c.name, px, py, p[1], p[2], p[3],
                                          c.finishStep and c.finishStep ~= math.huge and
                                          " finished " .. c.finishStep or "")
    frame[#frame + 1] = string.format("%s %d %d %.3f", c.name, px, py, p[1])
  end
  R.frames = R.frames or {}
  R.frames[#R.frames + 1] = table.concat(frame, " ")
  if #R.frames > 60 then
    table.remove(R.frames, 1)
  end
  for _, f in ipairs(R.frames) do
    lines[#lines + 1] = f
  end
  for _, line in ipairs(current) do
    lines[#lines + 1] = line
  end
  if t then
    lines[#lines + 1] = string.format("track %d %d", tx, ty)
  end
  local file = io.open(path .. ".new", "w")
  if file then
    file:write(table.concat(lines, "\n"), "\n")
    file:close()
    os.rename(path .. ".new", path)
  end
end

-- Also for a replayed ghost, moved after the frame's steps.
R.WriteState = WriteState

-- Where the samples' checks read the competitors' positions.
function R.Competitors()
  return R.race and R.race.competitors or {}
end

-- The race through the match host: the entry, the ready once the clocks
-- agree, the start date; the other racer's moves and result. The sport
-- names its network's callbacks and reads their arguments (sport.online).
R.moveEverySteps = 5

local function Remote()
  for _, c in ipairs(R.race and R.race.competitors or {}) do
    if c.driver == "remote" then
      return c
    end
  end
end

-- The steps of the shared clock since the host's start date; 0 offline.
function R.SharedStep()
  if not (R.online and R.startDate) then
    return 0
  end
  return math.max(math.floor((GameEngine.Network:GetTime() - R.startDate) / R.stepMs), 0)
end

-- The race's time on the shared clock: that of its current step once it
-- runs, so that each step shows the remote racer where he is at that step.
function R.GameNow()
  local race = R.race
  if R.startDate and race and race.state == "Racing" then
    return R.startDate + race.step * R.stepMs
  end
  return GameEngine.Network:GetTime()
end

-- Where the remote racer `c` is at the shared time `now`: his last move's
-- position carried on by its speed (units a second) from its date, for
-- R.extrapolateMs at most, plus what is left of the correction his new
-- move brought (worked off over R.blendMs).
local function RemoteAt(c, now)
  local m = c.lastMove
  local dt = math.min(math.max(now - m.at, 0), R.extrapolateMs) / 1000
  local left = c.blend and math.max(1 - (now - c.blend.since) / R.blendMs, 0) or 0
  local p = {}
  for i = 1, 3 do
    p[i] = m.p[i] + m.v[i] * dt + (left > 0 and c.blend.offset[i] * left or 0)
  end
  return p
end

-- A move of the remote racer: position, speed (units a second, or nil) and
-- date on the shared clock (or nil: it is dated when it arrives).
function R.OnRemoteMove(c, p, v, date)
  local now = R.GameNow()
  -- A date off the shared clock (another clock's) counts as its arrival.
  local at = (date and math.abs(date - now) < 1000) and date or now
  if not v and c.lastMove and at > c.lastMove.at then
    local k = 1000 / (at - c.lastMove.at)
    v = { (p[1] - c.lastMove.p[1]) * k, (p[2] - c.lastMove.p[2]) * k, (p[3] - c.lastMove.p[3]) * k }
  end
  local move = { p = { p[1], p[2], p[3] }, v = v and { v[1], v[2], v[3] } or { 0, 0, 0 }, at = at }
  if c.lastMove then
    -- Shown where he was: the new track takes over smoothly.
    local was = RemoteAt(c, now)
    c.lastMove = move
    local will = RemoteAt({ lastMove = move }, now)
    c.blend = { since = now, offset = { was[1] - will[1], was[2] - will[2], was[3] - will[3] } }
  else
    c.lastMove = move
  end
  c.moves = (c.moves or 0) + 1
end

-- Puts the remote racer where his moves carry him now.
function R.ShowRemote(c)
  if not c.lastMove then
    Place(c)
    return
  end
  local p = RemoteAt(c, R.GameNow())
  c.x, c.y, c.z = p[1], p[2], p[3]
  Place(c)
end

function R.TimeoutSteps()
  local secs = R.sport and R.sport.timeoutSecs or R.timeoutSecs
  if R.online and R.hostTimeoutSecs then
    secs = R.hostTimeoutSecs
  end
  return math.floor(secs * 1000 / R.stepMs + 0.5)
end

function R.StartOnline(sport)
  local net = GameEngine.Network
  local hooks = sport.online
  R.onlinePhase = "connect"
  R.startDate = nil
  R.hostTimeoutSecs = nil
  net[hooks.startLoad] = function(_, record)
    Log("start load")
    -- A record that was never decoded carries a negative time-out.
    local secs = type(record) == "table" and type(record.Race) == "table" and tonumber(record.Race.TimeoutInSecs)
    if secs and secs > 0 and secs < 1e6 then
      R.hostTimeoutSecs = secs
    end
    if R.onlinePhase == "entered" then
      R.onlinePhase = "loaded"
    end
  end
  net[hooks.gameStart] = function(_, date)
    R.startDate = date
    Log(string.format("start date in %d ms", math.floor(date - net:GetTime())))
  end
  net[hooks.result] = function(_, ...)
    -- The sport's result may say how much of the time is penalties.
    local id, seconds, penalty = hooks.ReadResult(...)
    local c = Remote()
    if c and id == c.avatarId and not c.resultSeconds then
      Log(string.format("result of avatar %d: %.6f s", id, seconds))
      c.resultSeconds = seconds
      if type(penalty) == "number" and penalty == penalty and penalty > 0 then
        c.resultPenalty = penalty
        Log(string.format("result of avatar %d holds %.3f s of penalties", id, penalty))
      end
    elseif id == R.online.me then
      R.OnOwnResultJudged(seconds)
    end
  end
  -- The other racer left (or was dropped): he ranks nowhere, and the race
  -- goes on for this one to its end.
  local exited = net.OnPlayerExit
  net.OnPlayerExit = function(self, exit)
    local c = Remote()
    local id = type(exit) == "table" and exit._avatarId
    if c and id == c.avatarId and not c.finishStep then
      c.finishStep, c.left = math.huge, true
      Log(c.label .. " left the race")
      -- Said on screen, and his racer shown as gone, not as one still at
      -- the start.
      local notice = Widget("raceState")
      if notice and notice.SetText then
        notice:SetText(c.label .. " left the race")
        Log("shown: " .. c.label .. " left the race")
      end
      if c.element and c.element.SetRenderAsGhost then
        c.element:SetRenderAsGhost(true)
        Log(c.label .. "'s racer drawn as gone")
      end
    end
    if exited then
      exited(self, exit)
    end
  end
  if hooks.move then
    net[hooks.move] = function(_, ...)
      local id, p, v, date = hooks.ReadMove(...)
      local c = Remote()
      if c and id == c.avatarId and p and not c.finishStep then
        R.OnRemoteMove(c, p, v, date)
      end
    end
  end
  if hooks.Prepare then
    hooks.Prepare(R.race)
  end
end

-- The host sends a racer its own result back only when it judged the claim
-- otherwise (the claim left out a stall): its time is the race's, here too.
function R.OnOwnResultJudged(seconds)
  local race = R.race
  local me = nil
  for _, c in ipairs(race and race.competitors or {}) do
    if c.avatarId == R.online.me then
      me = c
    end
  end
  if not (me and me.finishStep and seconds == seconds and seconds >= 0 and seconds < 1e6) then
    return
  end
  local step = math.floor(seconds * 1000 / R.stepMs + 0.5)
  if step == me.finishStep then
    return
  end
  Log(string.format("%s's time judged by the host: %s s (claimed %s s)", me.label, FormatTime(step),
                    FormatTime(me.finishStep)))
  me.finishStep = step
  if race.order then
    ShowResult(race)
  end
end

function R.OnlineFrame()
  local net = GameEngine.Network
  if R.onlinePhase == "connect" then
    R.sport.online.Connect()
    if not net:IsConnected() then
      Log("not connected to the match host")
    end
    net:SendEntry()
    R.onlinePhase = "entered"
  elseif R.onlinePhase == "loaded" and GameEngine:IsTimeSynchronized() then
    net:SendReady()
    R.onlinePhase = "ready"
  end
end

-- The race through the match host (RaceSample.online), or nil: a race the
-- city's lobby started has its two racers through the session.
function R.Online()
  if not R.online then
    pcall(dofile, "../Scripts/City/LobbyHandoff.lua")
    R.online = LobbyHandoff and LobbyHandoff.RaceEntrants() or nil
  end
  return R.online
end

-- This client's lane in a race through the match host (0 or 1), or nil
-- offline. The lower avatar id has lane 0 on every client: ties rank alike,
-- and each racer is seen in his lane's place and colour on both screens.
function R.OnlineLane()
  local o = R.Online()
  if not o then
    return nil
  end
  return o.me < o.other and 0 or 1
end

-- Starts the race of `sport` on the loaded level.
function R.Run(sport)
  R.sport = sport
  R.Online()
  if R.online then
    Log(string.format("online race of avatar %d against avatar %d", R.online.me, R.online.other))
  end
  -- A sport stepped by its engine races in the engine's fixed step; the
  -- countdown lasts three seconds whatever the step.
  R.stepMs = sport.stepMs or 10
  R.countdownSteps = math.floor(3000 / R.stepMs + 0.5)
  R.auto = Option("SampleAutoRace", "Brisk_SAMPLE_AUTORACE")
  R.timeTrial = Option("SampleTimeTrial", "Brisk_SAMPLE_TIMETRIAL")
  R.races = math.max(math.floor(tonumber(rawget(_G, "SampleRaces") or os.getenv("Brisk_SAMPLE_RACES") or "") or 1), 1)
  R.raceNumber = 0
  local timeout = tonumber(rawget(_G, "SampleRaceTimeout") or os.getenv("Brisk_SAMPLE_TIMEOUT") or "")
  R.timeoutSecs = timeout and timeout > 0 and timeout or 60
  if R.races > 1 then
    R.timeTrial = false
  end
  R.finished = false
  R.last = nil
  AttachHud()
  Log(string.format("%s: %s driver%s", sport.name, R.auto and "automatic" or "keys",
                    R.timeTrial and ", time trial after the race" or ""))
  local entrants = {}
  local player = {}
  for k, v in pairs(sport.player) do
    player[k] = v
  end
  player.driver = R.auto and "auto" or "keys"
  player.isPlayer = true
  entrants[1] = player
  if R.online then
    R.timeTrial = false
    local o = R.online
    local names = o.names or {}
    player.lane = R.OnlineLane()
    player.label = names[o.me] or ("Racer " .. o.me)
    player.avatarId = o.me
    local remote = { name = sport.remoteName, label = names[o.other] or ("Racer " .. o.other), class = sport.remoteClass,
                     lane = 1 - player.lane, driver = "remote", avatarId = o.other }
    -- A lane's racer looks the same on both screens: the sport may give each
    -- lane its element (name) and class, whoever drives it.
    for _, entrant in ipairs({ player, remote }) do
      local look = sport.lanes and sport.lanes[entrant.lane] or {}
      entrant.name = look.name or entrant.name
      entrant.class = look.class or entrant.class
    end
    entrants[2] = remote
  else
    for _, other in ipairs(sport.others or {}) do
      entrants[#entrants + 1] = other
    end
  end
  R.entrants = entrants
  R.race = NewRace(sport, entrants, "race")
  if R.timeTrial and not RaceGhost.Begin(sport, R.race) then
    R.timeTrial = false
  end
  if R.online then
    R.StartOnline(sport)
  end
  -- The race's own camera, whatever a check of the module chose before.
  if CameraDirector and CameraDirector.SetCurrentCameramanByName then
    CameraDirector:SetCurrentCameramanByName("RaceView")
  end
  if GameEngine.RealTime and GameEngine.RealTime.AddLuaCallback then
    local function Tick()
      local ok, message = pcall(function()
        if R.online then
          R.OnlineFrame()
        end
        R.Frame()
      end)
      if not ok then
        Log("error: " .. tostring(message))
        R.race = nil
        Finish()
        return
      end
      if not R.finished then
        GameEngine.RealTime:AddLuaCallback(Tick, 15)
      end
    end
    GameEngine.RealTime:AddLuaCallback(Tick, 15)
  else
    Log("no real-time callbacks: the race cannot run")
    Finish()
  end
end

-- The race runs in the module's in-game state. Started without --nomenu
-- (from the lobby, say), the module opens its menu once the track is loaded:
-- the samples leave it for the race. True once the in-game state is current.
function R.InGame()
  return SportInGame(R, Log, false)
end
