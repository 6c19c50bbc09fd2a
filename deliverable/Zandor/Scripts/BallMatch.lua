-- The sample match the ball sports share: two teams of two (each client's
-- avatar and its team-mate), a referee and the ball. Every player is a ghost
-- whose statechart moves it by the engine's motion functions when its
-- master's events come in (run, tackle, receive, kick, jump, dunk, take);
-- the masters' statecharts play from what they see of the match (see
-- InitAiMaster), or follow the local player's keys.
-- Passes and shots are ball trajectories whose collision callbacks tell the
-- referee what the ball met; the referee keeps the score, shows it in the
-- in-game interface and ends the match on its time or score; the master of
-- the first team then sends the result.
--
-- The sport's script fills BallMatch.sport (see Golara/Scripts/SoccerMatch.lua)
-- and calls BallMatch:Begin(). A start script chooses the match with
--   SampleMatch = {online = true, autoPlay = true}
-- (online: through the match host; autoPlay: the statecharts play every
-- player, as CI does). Without autoPlay the local avatar follows the keys of
-- Commands/GameCommands.xml.
-- Each step is logged as "match: ...", the same on every client.
BallMatch = BallMatch or {}
local M = BallMatch

local function Log(text)
  print("match: " .. text)
end
M.Log = Log

-- Vectors are {x, y, z} rows.
local function Add(a, b) return {a[1] + b[1], a[2] + b[2], a[3] + b[3]} end
local function Sub(a, b) return {a[1] - b[1], a[2] - b[2], a[3] - b[3]} end
local function Scale(a, s) return {a[1] * s, a[2] * s, a[3] * s} end
local function Length(a) return math.sqrt(a[1] * a[1] + a[2] * a[2] + a[3] * a[3]) end
local function Flat(a) return {a[1], 0, a[3]} end
local function Normal(a)
  local l = Length(a)
  if l < 0.0001 then return {0, 0, 1} end
  return Scale(a, 1 / l)
end
-- The speed of a flight from `origin` reaching `target` after `duration`
-- under the engine's gravity.
local function Aim(origin, target, duration)
  local g = -0.000981
  local d = Sub(target, origin)
  return {d[1] / duration, (d[2] - 0.5 * g * duration * duration) / duration, d[3] / duration}
end
M.Vec = {Add = Add, Sub = Sub, Scale = Scale, Length = Length, Flat = Flat, Normal = Normal, Aim = Aim}
local function Text(v)
  return string.format("(%.0f %.0f %.0f)", v[1], v[2], v[3])
end
M.Text = Text

local serial = 0
local function UniqueName(prefix)
  serial = serial + 1
  return prefix .. serial
end

function M:Now()
  return TimeModifier:GetEndLoopDateGraphic()
end

-- Game time since the kick-off.
function M:Clock()
  return self.startDate and self:Now() - self.startDate or 0
end

-- The date an order takes effect on every client: its stamped trigger date
-- (the master's loop date and its lead); now when it has none.
function M:DateOf(event)
  local date = event:GetParameter("_triggerDate")
  if type(date) ~= "number" or date <= 0 then
    return self:Now()
  end
  return date
end

-- Where a player stands at a game date, by its trajectory.
function M:PosAt(name, date)
  local p = self.byName[name]
  if p.trajectory then
    return Flat(p.trajectory:GetPosInTime(date - self:Now()))
  end
  return p.start
end

-- The configuration: the sample's defaults, then what the start script set.
function M:Configure()
  local defaults = dofile("../Zandor/Scripts/MatchConfig.lua")
  local given = SampleMatch or {}
  self.online = given.online and true or false
  self.autoPlay = defaults.autoPlay
  if given.autoPlay ~= nil then self.autoPlay = given.autoPlay end
  self.timeLimit = given.timeLimit or self.sport.timeLimit or defaults.timeLimit
  self.scoreLimit = given.scoreLimit or self.sport.scoreLimit or defaults.scoreLimit
  -- The delay that stamps the masters' events: more than a trip to the
  -- other client, so that every ghost plays them at the same game time.
  self.lead = self.online and (given.lead or defaults.lead) or 0
  self.patience = given.patience or defaults.patience
  self.onFinished = given.onFinished
  -- Offline, the players stand at their places, the ball on the centre spot,
  -- until this answers true (a check looks at the court first).
  self.readyToPlay = given.readyToPlay
  self.onScore = given.onScore
  -- The statecharts play every player no person plays; false leaves them
  -- standing (a check of the keys alone).
  self.ai = given.ai ~= false
  -- A check's own situation: where the players stand at the kick-off
  -- (by name), the ball left loose on the centre spot instead of given to
  -- the first player, and any of the statecharts' tactics.
  for name, at in pairs(type(given.starts) == "table" and given.starts or {}) do
    if self.byName[name] and type(at) == "table" then
      self.byName[name].start = {tonumber(at[1]) or 0, 0, tonumber(at[3]) or 0}
    end
  end
  self.looseBall = given.looseBall == true
  for key, value in pairs(type(given.tactics) == "table" and given.tactics or {}) do
    if type(self.tactics[key]) == "number" and type(value) == "number" then
      self.tactics[key] = value
    end
  end
  -- The teams' names in the score line, until the start-load record names
  -- the players (NameTeams).
  -- Names keyed by avatar id go to the teams those avatars play.
  local names = given.names
  if type(names) == "table" and names[1] == nil and next(names) ~= nil then
    self.namesById = names
    names = nil
  end
  self.names = names or {"Blue", "Red"}
  -- Files a check of the windows reads (WriteState): the last frames' screen
  -- points and, each frame, the elements' positions at the match's time.
  self.statePath = given.statePath
  self.trackPath = given.trackPath
  -- Wall-clock seconds the result (or an opponent's exit) stays on screen
  -- before the match goes back to the city; nil: it stays (the samples).
  self.backAfter = given.backAfter
  -- Long enough to read the result (counted in whole seconds: 5 to 6 s).
  if self.backAfter == nil and self.online then self.backAfter = 6 end
end

-- Events ----------------------------------------------------------------

-- Registered from the start: a remote event may come before the agents.
function M:RegisterEvents()
  -- Typed parameters: only those travel in event messages.
  local function N(name) return Event:Number(name) end
  local function V(name) return Event:Vector(name) end
  local function Def(name, parameters)
    local list = {N("_triggerDate")}
    for _, p in ipairs(parameters or {}) do list[#list + 1] = p end
    Event:RegisterEventDef(name, list)
  end
  Def("PlayRun", {V("_dest"), N("_duration")})
  -- The victim is the holder's number in M.players.
  Def("PlayTackle", {V("_dest"), N("_speed"), N("_victim")})
  Def("PlayKick", {V("_origin"), V("_speed"), N("_kind")})
  Def("PlayReceive", {V("_pos"), N("_delay")})
  -- Aimed at the target from wherever the jump's top is, on every client.
  Def("PlayJumpShot", {V("_jumpSpeed"), V("_target"), N("_kind")})
  Def("PlayDunk", {V("_dest")})
  -- The ball taken from the holder of that number, or a loose ball (0).
  Def("PlayTake", {N("_from")})
  -- The engine's own, from the callbacks.
  Event:RegisterEventDef("OnBallRebound", {V("_ballReboundPos")})
  Event:RegisterEventDef("OnBallRoll", {V("_ballRollPos")})
  Event:RegisterEventDef("OnBallHitGoalPost", {V("_hitPos")})
  Event:RegisterEventDef("OnBallHitBasketBoard", {V("_hitPos")})
  Event:RegisterEventDef("OnBallEnterBasket", {N("_teamBasketBallEnteredId"), Event:AvatarId("_lastGhostShooterId")})
  for _, name in ipairs({"OnGhostArrival", "OnGhostForceArrival", "OnGhostJumpTop", "OnGhostLanding",
      "OnGhostStartJump", "OnBallHitRing", "OnBallMissBasket", "OnBallTaken",
      "OnGhostDunking", "OnGhostDunkDone", "OnMasterDunkThrowBall", "OnGhostDunkFinished",
      "OnGhostDunkAnimLanding", "OnMatchClock"}) do
    Event:RegisterEventDef(name, {})
  end
  Event:RegisterEventDef("OnGoal", {N("_team")})
  -- The flight's number: a later flight or a player's take makes it void.
  Event:RegisterEventDef("OnBallOut", {N("_flight")})
  -- The player (its number) who starts again with the ball, and where.
  Event:RegisterEventDef("OnRestart", {N("_player"), V("_at")})
  Event:RegisterEventDef("OnTimeUp", {})
end

-- Players ---------------------------------------------------------------

-- The four players: each client's avatar ("Mmax_A", "Mmax_B") and its
-- team-mate ("Mmax_C", "Mmax_D"); the masters of a team live on its client.
-- Names of the sports' agent dictionary: only those travel in events.
M.players = {
  {name = "Mmax_A", team = 1, mate = "Mmax_C", avatar = true},
  {name = "Mmax_C", team = 1, mate = "Mmax_A"},
  {name = "Mmax_B", team = 2, mate = "Mmax_D", avatar = true},
  {name = "Mmax_D", team = 2, mate = "Mmax_B"},
}
M.byName = {}
for i, p in ipairs(M.players) do
  M.byName[p.name] = p
  p.number = i
end

function M:Player(name)
  return self.byName[name]
end

function M:PosOf(name)
  local p = self.byName[name]
  if p.trajectory then
    return Flat(p.trajectory:GetPosInTime(0))
  end
  return p.start
end

-- A new trajectory for a player: the old one goes once the new one is built.
function M:NewPlayerTrajectory(player)
  local trajectory = TrajectoryManager:CreateTrajectory(UniqueName(player.name .. "_Move"))
  function trajectory:GetStopCollisionData() return nil end
  return trajectory
end

-- A trajectory begun at `date` (now when nil) is set where it is now: an
-- order applied a frame after its date moves the player as on every client.
function M:SetPlayerTrajectory(player, trajectory, date)
  local old = player.trajectory
  if date then
    trajectory:SetCurrentTime(self:Now() - date)
  end
  trajectory:SetAutoUpdated(true)
  trajectory:ProcessStoredCollisionData()
  player.trajectory = trajectory
  player.ghost:SetTrajectory(trajectory)
  if old then
    TrajectoryManager:DeleteTrajectory(old:GetName())
  end
end

function M:Stand(player, position)
  local trajectory = self:NewPlayerTrajectory(player)
  local stand = TrajectoryManager:CreateTrajectoryFunction("StopFunction")
  stand:SetOrigin(position)
  trajectory:Create(stand)
  self:SetPlayerTrajectory(player, trajectory)
end

-- The court's zone: a run never leaves it.
function M:Run(player, destination, duration, date)
  date = date or self:Now()
  local from = self:PosAt(player.name, date)
  local offset = Sub(Flat(destination), from)
  local distance = Length(offset)
  if distance < 1 or duration <= 0 then
    return false
  end
  local direction = Normal(offset)
  local trajectory = self:NewPlayerTrajectory(player)
  trajectory:AddCollisionCallbackByName("MoveFunction", "MoveZoneCollision", {minPos = self.sport.zone[1],
    maxPos = self.sport.zone[2], eventSource = player.name, eventDest = player.name})
  local run = TrajectoryManager:CreateTrajectoryFunction("MoveFunction")
  run:Reset({speed = Scale(direction, distance / duration), beginDirection = direction})
  run:SetOrigin(from)
  run:SetBeginTime(0)
  run:SetEndTime(duration)
  trajectory:Create(run)
  self:SetPlayerTrajectory(player, trajectory, date)
  return true
end

function M:Tackle(player, destination, speed, date)
  date = date or self:Now()
  local trajectory = self:NewPlayerTrajectory(player)
  trajectory:AddCollisionCallbackByName("TackleFunction", "TackleEndCollision", {})
  local slide = TrajectoryManager:CreateTrajectoryFunction("TackleFunction")
  slide:Reset({originPosition = self:PosAt(player.name, date), destinationPosition = Flat(destination),
    velocity = speed, eventSource = player.name, eventDest = player.name})
  trajectory:Create(slide)
  self:SetPlayerTrajectory(player, trajectory, date)
end

-- Standing where it is until the ball comes: the take fires "OnBallTaken".
function M:WaitToReceive(player, delay, date)
  date = date or self:Now()
  local trajectory = self:NewPlayerTrajectory(player)
  trajectory:AddCollisionCallbackByName("WaitBeforeReceiveStandFunction", "WaitBeforeReceiveStandTimeOutCollision", {})
  local stand = TrajectoryManager:CreateTrajectoryFunction("WaitBeforeReceiveStandFunction")
  stand:Reset({originPosition = self:PosAt(player.name, date), takeBallTime = math.max(delay, 0.1),
    takeBallEventName = "OnBallTaken", eventSource = player.name, eventDest = player.name, agent = player.ghost})
  trajectory:Create(stand)
  self:SetPlayerTrajectory(player, trajectory, date)
end

-- The jump: up and back on the court, with its top and landing events.
function M:Jump(player, speed, date)
  date = date or self:Now()
  local from = self:PosAt(player.name, date)
  local trajectory = self:NewPlayerTrajectory(player)
  trajectory:AddCollisionCallbackByName("JumpFunction", "JumpCourtCollision", {})
  trajectory:AddCollisionCallbackByName("LandingFunction", "LandingTimeOutCollision", {})
  local jump = TrajectoryManager:CreateTrajectoryFunction("JumpFunction")
  jump:Reset({eventSource = player.name, eventDest = player.name, jumpSpeed = speed, gravity = {0, -0.003, 0},
    originPosition = from, landingAnimDuration = 200, landingAnimDate = 100})
  jump:SetOrigin(from)
  trajectory:Create(jump)
  self:SetPlayerTrajectory(player, trajectory, date)
  -- The top: where the jump shot leaves the hands.
  player.jumpTopDate = date + speed[2] / 0.003
end

-- Up to `destination`, the top of the flight, where the dunk is done.
function M:Dunk(player, destination, date)
  date = date or self:Now()
  local g = 0.003
  local from = self:PosAt(player.name, date)
  local height = math.max(destination[2] - from[2], 1)
  local up = math.sqrt(2 * g * height)
  local duration = up / g
  local trajectory = self:NewPlayerTrajectory(player)
  trajectory:AddCollisionCallbackByName("DunkFunction", "DunkBasketCollision", {dunkingTime = 100})
  trajectory:AddCollisionCallbackByName("DunkFallFunction", "DunkFallCourtCollision", {})
  local dunk = TrajectoryManager:CreateTrajectoryFunction("DunkFunction")
  dunk:Reset({isGhost = true, eventSource = player.name, eventDest = player.name, wantedPosition = destination,
    gravity = {0, -g, 0}})
  dunk:SetOrigin(from)
  dunk:SetOriginSpeed({(destination[1] - from[1]) / duration, up, (destination[3] - from[3]) / duration})
  trajectory:Create(dunk)
  self:SetPlayerTrajectory(player, trajectory, date)
  -- The ball leaves the hands once the dunk is done at the ring.
  player.dunkDoneDate = date + duration + 100
end

-- The ball ---------------------------------------------------------------

function M:GiveBall(player)
  self.holder = player
  self.receiver = nil
  player.gotBallAt = self:Now()
  if self.arrow then
    self.arrow:SetVisible(false)
  end
  self.ball:SetGhostHavingTheBall(player.ghost)
  self.ball:SetTrajectory(nil)
  if self.flight then
    self.oldFlights[#self.oldFlights + 1] = self.flight
    self.flight = nil
  end
end

-- A flight of the ball with the sport's callbacks: kind 1 a pass, 2 a shot
-- (the sport picks the callbacks, from the flight, that decide it).
function M:BuildFlight(origin, speed, kind, team, predictOnly)
  local trajectory = TrajectoryManager:CreateTrajectory(UniqueName(predictOnly and "BallPrediction" or "BallFlight"))
  function trajectory:GetStopCollisionData() return nil end
  function trajectory:SetupCollisionDataLua() end
  function trajectory:CleanupCollisionDataLua() end
  function trajectory:ProcessCollisionDataLua(time, datum)
    if datum.event and not predictOnly then
      local event = Event[datum.event]:New("Ball", "Referee_LUA", datum.parameters or {})
      TimerManager:SendGameDelayedEvent(event, time - trajectory:GetCurrentTime())
    end
  end
  local source, dest = "Ball", predictOnly and "" or "Referee_LUA"
  self.sport.AddBallCallbacks(trajectory, kind, team, source, dest, origin, speed)
  local flight = TrajectoryManager:CreateTrajectoryFunction("BallFunction")
  flight:Reset({ballRadius = self.sport.ballRadius})
  flight:SetOrigin(origin)
  flight:SetOriginSpeed(speed)
  trajectory:Create(flight)
  if self.sport.AfterFlightBuilt then
    self.sport.AfterFlightBuilt(trajectory, kind, team, predictOnly)
  end
  trajectory:SetAutoUpdated(true)
  return trajectory
end

-- Where and when a flight leaves the court (the sport's IsOut), on its
-- prediction: the same on every client.
function M:OutOf(origin, speed, kind, team, date)
  local prediction = self:BuildFlight(origin, speed, kind, team, true)
  local out, at
  for step = 1, 300 do
    local p = prediction:GetPosInTime(step * 20)
    if self.sport.IsOut(p) then
      out, at = p, date + step * 20
      break
    end
  end
  TrajectoryManager:DeleteTrajectory(prediction:GetName())
  return out, at
end

function M:Kick(player, origin, speed, kind, date)
  self.ball:SetGhostHavingTheBall(nil)
  self.holder = nil
  self.receiver = nil
  self.flightNumber = (self.flightNumber or 0) + 1
  local out, outDate = self:OutOf(origin, speed, kind, player.team, date or self:Now())
  if out then
    self.outPoint, self.outDate = out, outDate
    TimerManager:SendGameDelayedEvent(Event.OnBallOut:New("Ball", "Referee_LUA", {_flight = self.flightNumber}),
      outDate - self:Now())
  end
  local flight = self:BuildFlight(origin, speed, kind, player.team, false)
  -- Flown from its date: the callbacks' events fall due at the same dates
  -- on every client.
  if date then
    flight:SetCurrentTime(self:Now() - date)
  end
  flight:ProcessStoredCollisionData()
  if self.flight then
    self.oldFlights[#self.oldFlights + 1] = self.flight
  end
  self.flight = flight
  self.lastKicker = player
  self.kickDate = date
  -- The team-mate's reception of this pass came first.
  local mate = self.byName[player.mate]
  if kind == 1 and date and mate.receiveOrderDate == date then
    self.receiver = mate
  end
  self.ball:SetTrajectory(flight)
  -- The arrow shows a pass in flight only.
  if self.arrow then
    if kind == 1 then
      self.arrow:SetTrajectory(flight)
      self.arrow:SetVisible(true)
    else
      self.arrow:SetVisible(false)
    end
  end
end

-- Ghost statecharts -----------------------------------------------------

-- The ghost's states name what it does; the master's events move it on.
function M:InitGhost(player)
  local match = self
  GameEngine:InitHsm(player.ghost, function(root)
    -- Each state answers every order: a new one overrides the current move.
    local states = {State:New("Idle", root, true)}
    for _, name in ipairs({"Running", "Tackling", "Receiving", "Kicking", "Jumping", "Dunking"}) do
      states[#states + 1] = State:New(name, root, false)
    end
    local targets = {PlayRun = "Running", PlayTackle = "Tackling", PlayReceive = "Receiving", PlayKick = "Kicking",
      PlayJumpShot = "Jumping", PlayDunk = "Dunking", OnGhostArrival = "Idle", OnGhostLanding = "Idle",
      OnBallTaken = "Idle", OnGhostDunkFinished = "Idle", PlayTake = "Idle"}
    local on = {}
    -- An order applied well after its date (it reached this client late)
    -- is told: the clients may then differ.
    local function Answer(event, f)
      if event:sub(1, 4) ~= "Play" then
        on[event] = f
        return
      end
      on[event] = function(state, e)
        local late = match:Now() - match:DateOf(e)
        if late > 150 then
          Log(string.format("%s's %s applied %.0f ms after its date", player.name, event, late))
        end
        return f(state, e)
      end
    end
    Answer("PlayRun", function(_, e)
      player.runsPlayed = (player.runsPlayed or 0) + 1
      player.tackling = nil
      match:Run(player, e:GetParameter("_dest"), e:GetParameter("_duration"), match:DateOf(e))
    end)
    Answer("PlayTackle", function(_, e)
      Log(string.format("%s tackles towards %s", player.name, Text(e:GetParameter("_dest"))))
      -- Its end tells the master whether it reached the holder (TackleEnds).
      player.tackling = match.players[e:GetParameter("_victim")]
      match:Tackle(player, e:GetParameter("_dest"), e:GetParameter("_speed"), match:DateOf(e))
    end)
    Answer("PlayKick", function(_, e)
      -- Ordered before a tackle took the ball away: nothing to kick.
      if match.holder ~= player then
        Log(player.name .. " has lost the ball before the kick")
        return
      end
      Log(string.format("%s %s from %s", player.name, ({"passes", "shoots"})[e:GetParameter("_kind")] or "kicks", Text(e:GetParameter("_origin"))))
      match:Kick(player, e:GetParameter("_origin"), e:GetParameter("_speed"), e:GetParameter("_kind"), match:DateOf(e))
    end)
    Answer("PlayReceive", function(_, e)
      -- Runs to the interception point, then waits for the ball there. The
      -- pass's kick has the same date and may come before or after this on
      -- a client: whichever comes second makes this player the receiver
      -- (Kick), unless the passer lost the ball first.
      local date = match:DateOf(e)
      local mate = match.byName[player.mate]
      player.receiveOrderDate = date
      if match.flight and match.lastKicker == mate and match.kickDate == date then
        match.receiver = player
      end
      player.receiveDate = date + e:GetParameter("_delay")
      local runTime = math.min(e:GetParameter("_delay") * 0.8, 600)
      player.arrivalDate = date + runTime
      if match:Run(player, e:GetParameter("_pos"), runTime, date) then
        player.pendingReceive = true
      else
        match:WaitToReceive(player, player.receiveDate - date, date)
      end
    end)
    Answer("OnGhostArrival", function()
      if player.tackling then
        local victim = player.tackling
        player.tackling = nil
        match:TackleEnds(player, victim)
      end
      if player.pendingReceive then
        player.pendingReceive = false
        match:WaitToReceive(player, player.receiveDate - player.arrivalDate, player.arrivalDate)
      end
    end)
    Answer("OnBallTaken", function()
      player.receiveOrderDate = nil
      if match.receiver ~= player then
        Log(player.name .. " finds no ball to receive")
        return
      end
      Log(string.format("%s receives the ball at %s", player.name, Text(match:PosOf(player.name))))
      match:GiveBall(player)
    end)
    Answer("PlayJumpShot", function(_, e)
      player.shotTarget = e:GetParameter("_target")
      player.shotKind = e:GetParameter("_kind")
      Log(string.format("%s jumps to shoot", player.name))
      match:Jump(player, e:GetParameter("_jumpSpeed"), match:DateOf(e))
    end)
    Answer("OnGhostJumpTop", function()
      if player.shotTarget and match.holder == player then
        -- From the top of the jump, at its date, whichever frame this is:
        -- every client aims from the same point.
        local top = player.jumpTopDate or match:Now()
        local origin = Add(player.trajectory:GetPosInTime(top - match:Now()), match.sport.handOffset)
        local target = player.shotTarget
        local duration = math.max(Length(Flat(Sub(target, origin))) / match.sport.shotSpeed, 500)
        Log(string.format("%s shoots from %s", player.name, Text(origin)))
        match:Kick(player, origin, Aim(origin, target, duration), player.shotKind or 2, top)
      end
      player.shotTarget = nil
    end)
    Answer("PlayDunk", function(_, e)
      Log(string.format("%s dunks at %s", player.name, Text(e:GetParameter("_dest"))))
      match:Dunk(player, e:GetParameter("_dest"), match:DateOf(e))
    end)
    Answer("OnGhostDunking", function()
      Log(player.name .. " reaches the ring")
    end)
    Answer("OnGhostDunkDone", function()
      Log(player.name .. " dunks")
      -- The ball goes down through the ring from the dunker's hands.
      if match.holder == player and match.sport.DunkDrop then
        local origin, speed = match.sport.DunkDrop(player)
        match:Kick(player, origin, speed, 2, player.dunkDoneDate)
      end
      -- Back on the court below the ring.
      match:Stand(player, Flat(match:PosOf(player.name)))
    end)
    Answer("PlayTake", function(_, e)
      -- At its date on every client: whoever held the ball then decides.
      local from = e:GetParameter("_from")
      local victim = from > 0 and match.players[from] or nil
      local date = match:DateOf(e)
      if victim and match.holder == victim and not match.over then
        Log(string.format("%s's tackle takes the ball from %s", player.name, victim.name))
        -- Down a moment: no tackle straight back (its master orders nothing;
        -- its last run, ordered before, plays out alike everywhere).
        victim.downUntil = date + match.tactics.downTime
        match:GiveBall(player)
      elseif from == 0 and not match.holder and not match.receiver and not match.over and
          not match.restartPending then
        Log(string.format("%s takes the loose ball at %s", player.name, Text(match:PosOf(player.name))))
        match:GiveBall(player)
      else
        Log(player.name .. " comes too late for the ball")
      end
    end)
    for _, state in ipairs(states) do
      for event, f in pairs(on) do
        state:EventCallbackRegister(event, f)
      end
      for event, target in pairs(targets) do
        if target ~= state:GetName() then
          state:SetEventTargetDirect(event, target)
        end
      end
    end
  end)
end

-- Masters ---------------------------------------------------------------

-- The master's event for its ghost on every client, at one trigger date.
function M:Order(player, eventName, parameters)
  parameters._triggerDate = 0
  local event = Event[eventName]:New(player.master:GetName(), player.name, parameters)
  player.master:SendMaster2GhostNetworkEvent(event)
end

-- The master of a player on the keys: the keys order, not its states.
function M:InitMaster(player)
  GameEngine:InitHsm(player.master, function(root)
    local waiting = State:New("Waiting", root, true)
    State:New("Playing", root, false)
    waiting:SetEventTargetDirect("OnMatchClock", "Playing")
  end)
end

-- The players' play --------------------------------------------------------

-- Distances in centimetres, speeds in centimetres a millisecond, times in
-- milliseconds of game time.
M.tactics = {
  -- How often an AI master looks at the match.
  tickPeriod = 100,
  runSpeed = 0.32, dribbleSpeed = 0.27, dribbleTime = 500,
  -- An opponent this near marks the holder.
  markRadius = 170,
  -- A presser this near the holder slides in; a slide this near at its
  -- end takes the ball; the victim stays down this long.
  tackleRange = 130, tackleSpeed = 0.5, tackleReach = 80, downTime = 1200, tackleRest = 1500,
  -- A loose ball this near the feet (and this low, the sport's takeHeight)
  -- is picked up.
  takeReach = 45,
  -- Held this long before a pass on.
  passRest = 700,
  -- After a score everyone stands this long, the ball in the net or under
  -- the ring, before the other team starts again from the centre.
  restartPause = 1500,
  -- And this long after the ball went out.
  outPause = 800,
}

-- The date an order given now takes effect on every client.
function M:OrderDate()
  return self:Now() + self.lead
end

-- Where the ball is at a game date: in the holder's hands, on its flight,
-- or where it lies.
function M:BallAt(date)
  if self.holder then
    return self:PosAt(self.holder.name, date)
  end
  if self.flight then
    return self.flight:GetPosInTime(date - self:Now())
  end
  return self.ball:GetPos()
end

-- The players of a team the statecharts play and that are on their feet.
function M:Fit(team, date)
  local fit = {}
  for _, p in ipairs(self.players) do
    if p.team == team and not p.keys and (p.downUntil or 0) <= date then
      fit[#fit + 1] = p
    end
  end
  return fit
end

-- The one of `list` nearest the point at the date; the first on a tie.
function M:Nearest(list, point, date)
  local best, bestDistance
  for _, p in ipairs(list) do
    local d = Length(Flat(Sub(self:PosAt(p.name, date), point)))
    if not best or d < bestDistance then
      best, bestDistance = p, d
    end
  end
  return best, bestDistance
end

-- An opponent on its feet within the mark radius of the point.
function M:MarkedAt(player, point, date)
  for _, p in ipairs(self.players) do
    if p.team ~= player.team and (p.downUntil or 0) <= date and
        Length(Flat(Sub(self:PosAt(p.name, date), point))) < self.tactics.markRadius then
      return p
    end
  end
  return nil
end

-- What the player does now, from the match as this client sees it: the
-- name of its master's state.
function M:RoleOf(player)
  if self.over or not self.startDate or self.restartPending then
    return "Standing"
  end
  local date = self:OrderDate()
  if (player.downUntil or 0) > self:Now() then
    return "Standing"
  end
  if self.holder == player then
    return "Attacking"
  end
  if self.receiver == player then
    return "Receiving"
  end
  if self.holder then
    if self.holder.team == player.team then
      return "Supporting"
    end
    local presser = self:Nearest(self:Fit(player.team, date), self:PosAt(self.holder.name, date), date)
    return presser == player and "Pressing" or "Covering"
  end
  if self.receiver then
    return self.receiver.team == player.team and "Supporting" or "Covering"
  end
  local chaser = self:Nearest(self:Fit(player.team, date), Flat(self:BallAt(date)), date)
  return chaser == player and "Chasing" or "Covering"
end

-- A run towards the point, for at most `longest` ms; the master looks again
-- before it ends.
function M:RunTowards(player, from, to, speed, longest)
  local zone = self.sport.zone
  to = {math.max(zone[1][1], math.min(zone[2][1], to[1])), 0, math.max(zone[1][3], math.min(zone[2][3], to[3]))}
  local offset = Sub(Flat(to), from)
  local distance = Length(offset)
  if distance < 25 then
    return
  end
  local duration = distance / speed
  if duration > longest then
    to = Add(from, Scale(offset, longest / duration))
    duration = longest
  end
  self:Order(player, "PlayRun", {_dest = to, _duration = duration})
  self:Busy(player, math.max(duration - self.lead - 150, 150))
end

-- No new order until this many ms after the last one takes effect.
function M:Busy(player, ms)
  player.busyUntil = self:OrderDate() + ms
end

-- The master's states' work on each of its ticks, once its last order has
-- taken effect.
function M:Act(player, role)
  local now = self:Now()
  if role == "Standing" or role == "Receiving" or now < (player.busyUntil or 0) then
    return
  end
  local T, sport = self.tactics, self.sport
  local date = self:OrderDate()
  local at = self:PosAt(player.name, date)
  if role == "Attacking" then
    local target = sport.Target(player.team)
    local marker = self:MarkedAt(player, at, date)
    if Length(Flat(Sub(target, at))) <= sport.shootRange then
      self:Busy(player, 800)
      sport.PlayStep(self, player, {shoot = true})
      return
    end
    local mate = self.byName[player.mate]
    if marker and now - (player.gotBallAt or 0) >= T.passRest and (mate.downUntil or 0) <= date and
        not self:MarkedAt(mate, self:PosAt(mate.name, date), date) and
        sport.PlayStep(self, player, {pass = mate.name, reachable = true}) then
      self:Busy(player, 600)
      return
    end
    -- On towards the target, veering from the marker.
    local way = Normal(Flat(Sub(target, at)))
    if marker then
      way = Normal(Add(way, Scale(Normal(Flat(Sub(at, self:PosAt(marker.name, date)))), 0.6)))
    end
    self:RunTowards(player, at, Add(at, Scale(way, T.dribbleSpeed * T.dribbleTime)), T.dribbleSpeed, T.dribbleTime)
  elseif role == "Supporting" then
    -- Open ahead of the ball, on the other side of the court from it.
    local ball = Flat(self:BallAt(date))
    local target = sport.Target(player.team)
    local ahead = Add(ball, Scale(Normal(Sub(target, ball)), 180))
    local side = sport.Across(ball) > 0 and -1 or 1
    self:RunTowards(player, at, Add(ahead, sport.AcrossBy(side * 220)), T.runSpeed, 600)
  elseif role == "Pressing" then
    local holder = self.holder
    local there = self:PosAt(holder.name, date)
    local distance = Length(Flat(Sub(there, at)))
    if distance <= T.tackleRange and now >= (player.nextTackle or 0) then
      -- Where the holder will be when the slide gets there.
      local slide = distance / T.tackleSpeed
      local aim = self:PosAt(holder.name, date + slide)
      slide = Length(Flat(Sub(aim, at))) / T.tackleSpeed
      self:Order(player, "PlayTackle", {_dest = aim, _speed = T.tackleSpeed, _victim = holder.number})
      self:Busy(player, slide + 500)
      player.nextTackle = now + T.tackleRest
    else
      self:RunTowards(player, at, self:PosAt(holder.name, date + 300), T.runSpeed, 500)
    end
  elseif role == "Covering" then
    -- Between the most dangerous opponent off the ball and the own goal.
    local guarded = sport.Target(player.team == 1 and 2 or 1)
    local threat
    for _, p in ipairs(self.players) do
      if p.team ~= player.team and p ~= self.holder then
        local d = Length(Flat(Sub(self:PosAt(p.name, date), guarded)))
        if not threat or d < threat[2] then threat = {p, d} end
      end
    end
    if threat then
      local them = self:PosAt(threat[1].name, date)
      self:RunTowards(player, at, Add(them, Scale(Sub(guarded, them), 0.3)), T.runSpeed, 600)
    end
  elseif role == "Chasing" then
    local ball = self:BallAt(date)
    if Length(Flat(Sub(ball, at))) <= T.takeReach and ball[2] <= sport.takeHeight then
      self:Order(player, "PlayTake", {_from = 0})
      self:Busy(player, 300)
    else
      -- Where the ball will be once there, roughly.
      local lead = math.min(Length(Flat(Sub(ball, at))) / T.runSpeed, 600)
      self:RunTowards(player, at, Flat(self:BallAt(date + lead)), T.runSpeed, 500)
    end
  end
end

-- The slide ended (on every client): the tackler's master orders the take
-- when it reached the holder still holding the ball.
function M:TackleEnds(player, victim)
  if not player.master or self.over then
    return
  end
  local distance = Length(Flat(Sub(self:PosOf(player.name), self:PosOf(victim.name))))
  if self.holder == victim and distance <= self.tactics.tackleReach then
    self:Order(player, "PlayTake", {_from = victim.number})
  else
    Log(string.format("%s's tackle misses %s", player.name, victim.name))
  end
end

-- An AI master's statechart: each of its states is what the player does;
-- on each tick the state in charge checks what the match now asks of the
-- player and hands over to that state, whose Start acts at once and whose
-- Tick goes on.
M.roles = {"Standing", "Attacking", "Receiving", "Supporting", "Pressing", "Covering", "Chasing"}

function M:InitAiMaster(player)
  local match = self
  player.master:SetTickPeriod(self.tactics.tickPeriod)
  GameEngine:InitHsm(player.master, function(root)
    local waiting = State:New("Waiting", root, true)
    local playing = State:New("Playing", root, false)
    waiting:SetEventTargetDirect("OnMatchClock", "Playing")
    for _, name in ipairs(match.roles) do
      local state = State:New(name, playing, name == "Standing")
      function state:BeforeDispatchTick()
        local role = match:RoleOf(player)
        if role ~= name then
          self:TransitionDirect(role, nil)
        end
      end
      function state:Start()
        if player.role and player.role ~= name then
          Log(string.format("%s: %s", player.name, name))
        end
        player.role = name
        match:Act(player, name)
      end
      function state:Tick()
        match:Act(player, name)
      end
    end
  end)
end

-- The receiver's interception of a pass, chosen by its player timing on a
-- prediction of the flight.
function M:ChooseInterception(receiver, origin, speed, team)
  local prediction = self:BuildFlight(origin, speed, 1, team, true)
  local stand = self:NewPlayerTrajectory(receiver)
  local at = TrajectoryManager:CreateTrajectoryFunction("StopFunction")
  at:SetOrigin(self:PosAt(receiver.name, self:OrderDate()))
  stand:Create(at)
  local timing = PlayerTimingManager:CreatePlayerTiming(receiver.name, "InterceptTiming", stand, prediction)
  timing:AddInterception({_minDuration = 250, _endActionAnimDuration = 3000, _interceptRadius = 150,
    _cylinderHeight = 250})
  timing:ComputeIntersection({_ballRadius = self.sport.ballRadius, _lookAtDest = true}, 3000)
  local pos, date
  if timing:GetCanInteractWithBall() then
    -- The take date is on the game clock.
    pos, date = timing:GetIntersectionPos(), timing:GetTakeBallDate() - self:Now()
  end
  PlayerTimingManager:DeletePlayerTiming(receiver.name, "InterceptTiming")
  TrajectoryManager:DeleteTrajectory(stand:GetName())
  TrajectoryManager:DeleteTrajectory(prediction:GetName())
  return pos, date
end

-- A pass from `passer` (the ball leaving from `origin`) to its team-mate:
-- the kick and the reception in one frame, so that both reach every client
-- together. With `reachableOnly` (the statecharts) no pass the receiver
-- cannot reach; true when the ball goes.
function M:Pass(passer, receiverName, origin, speed, reachableOnly)
  local receiver = self.byName[receiverName]
  local pos, date = self:ChooseInterception(receiver, origin, speed, passer.team)
  if not pos and reachableOnly then
    return false
  end
  self:Order(passer, "PlayKick", {_origin = origin, _speed = speed, _kind = 1})
  if pos then
    local delay = math.max(date or 0, 250)
    Log(string.format("%s times the pass: %s in %.0f ms", receiver.name, Text(Flat(pos)), delay))
    self:Order(receiver, "PlayReceive", {_pos = Flat(pos), _delay = delay})
  else
    Log(receiver.name .. " cannot reach the pass")
  end
  return true
end

-- Referee ---------------------------------------------------------------

function M:ShowText(text)
  local label = self:Widget("scoreLabel")
  if label then
    label:SetText(text)
  end
end

function M:ShowScore()
  self:ShowText(string.format("%s %d - %d %s", self.names[1], self.score[1], self.score[2], self.names[2]))
end

-- The date the flight in the air scores at (its crossing, the same on every
-- client), or nil when it scores nothing.
function M:FlightScoreDate()
  local flight = self.flight
  if flight and flight.scoreTime and self.kickDate then
    return self.kickDate + flight.scoreTime
  end
end

function M:Score(team, points, how)
  if self.over then
    return
  end
  -- A goal dated at or after the final whistle counts nowhere, whichever of
  -- the two a client's frame delivers first.
  local flight = self.flight
  local date = self:FlightScoreDate() or self:Now()
  if self.startDate and date >= self.startDate + self.timeLimit then
    Log(string.format("%s for team %d after the final whistle: not counted", how, team))
    return
  end
  if flight then
    flight.scored = true
  end
  self.score[team] = self.score[team] + points
  -- The same line on every client: game times differ by a frame.
  Log(string.format("score %d - %d: %s for team %d", self.score[1], self.score[2], how, team))
  self:ShowScore()
  if self.onScore then
    self.onScore(self, team)
  end
  if self.score[team] >= self.scoreLimit then
    self:End("score")
    return
  end
  -- The other team starts again from the centre after a pause, reckoned
  -- from the scoring flight's date.
  self:RestartAt(date + self.tactics.restartPause, self.players[team == 1 and 3 or 1], self.sport.centre)
end

-- The flight in the air scores before the final whistle: it counts now, at
-- the match's end, if its event has not come yet. The whistle's event and
-- the flight's come in either order within a frame, and the match host's
-- end (the other client's whistle, its clock a few milliseconds ahead of
-- this one's) may come before both. Only near the whistle: an end long
-- before it (a player gone) leaves the flight unscored.
M.whistleLead = 1000

function M:ScoreTheFlightBeforeTheWhistle()
  local flight = self.flight
  local scoring = flight and flight.scoring
  local date = self:FlightScoreDate()
  if self.over or not (scoring and date and not flight.scored and self.startDate) then
    return
  end
  local whistle = self.startDate + self.timeLimit
  if date < whistle and whistle - self:Now() <= self.whistleLead then
    self:Score(scoring.team, scoring.points, scoring.how)
  end
end

-- Play stops until `date` (on the game clock, the same on every client);
-- then `player` stands at `at` with the ball.
function M:RestartAt(date, player, at)
  self.restartPending = true
  TimerManager:SendGameDelayedEvent(Event.OnRestart:New("Referee_LUA", "Referee_LUA", {_player = player.number,
    _at = at}), date - self:Now())
end

function M:Restart(number, at)
  self.restartPending = false
  local player = self.players[number]
  if self.over or not player then
    return
  end
  Log(string.format("%s starts again from %s", player.name, Text(at)))
  self:Stand(player, Flat(at))
  self:GiveBall(player)
end

function M:InitReferee()
  local match = self
  GameEngine:InitHsm(self.referee, function(root)
    local playing = State:New("Playing", root, true)
    State:New("Over", root, false)
    local root = playing
    root:EventCallbackRegister("OnGoal", function(_, e)
      match:Score(e:GetParameter("_team"), 1, "goal")
    end)
    root:EventCallbackRegister("OnBallEnterBasket", function(_, e)
      match:Score(e:GetParameter("_teamBasketBallEnteredId"), 2, "basket")
    end)
    root:EventCallbackRegister("OnBallHitGoalPost", function(_, e)
      Log("the ball hits a post at " .. Text(e:GetParameter("_hitPos")))
    end)
    root:EventCallbackRegister("OnBallHitRing", function()
      Log("the ball hits the ring")
    end)
    root:EventCallbackRegister("OnBallHitBasketBoard", function(_, e)
      Log("the ball hits the board at " .. Text(e:GetParameter("_hitPos")))
    end)
    root:EventCallbackRegister("OnBallMissBasket", function()
      -- Once a shot: the ball may touch the rim again on its way out.
      if match.missedFlight == match.flight then
        return
      end
      match.missedFlight = match.flight
      Log("the shot misses")
    end)
    root:EventCallbackRegister("OnRestart", function(_, e)
      match:Restart(e:GetParameter("_player"), e:GetParameter("_at"))
    end)
    root:EventCallbackRegister("OnTimeUp", function()
      match:ScoreTheFlightBeforeTheWhistle()
      match:End("time")
    end)
    root:EventCallbackRegister("OnBallOut", function(_, e)
      match:BallOut(e:GetParameter("_flight"))
    end)
  end)
end

-- The flight that left the court, unless someone took the ball since: the
-- other team than the kicker's plays on from where it went out.
function M:BallOut(flightNumber)
  if self.over or self.holder or self.restartPending or flightNumber ~= self.flightNumber or not self.outPoint then
    return
  end
  local kicker = self.lastKicker
  local taker = self.players[kicker and kicker.team == 1 and 4 or 2]
  local zone = self.sport.zone
  local p = self.outPoint
  local inside = {math.max(zone[1][1] + 30, math.min(zone[2][1] - 30, p[1])), 0,
    math.max(zone[1][3] + 30, math.min(zone[2][3] - 30, p[3]))}
  Log(string.format("the ball goes out at %s: %s plays on from %s", Text(p), taker.name, Text(inside)))
  self:RestartAt(self.outDate + self.tactics.outPause, taker, inside)
end

function M:End(reason)
  if self.over then
    return
  end
  self.over = true
  local winner = 0
  if self.score[1] ~= self.score[2] then
    winner = self.score[1] > self.score[2] and 1 or 2
  end
  self.winner = winner
  Log(string.format("end on %s at %.0f ms: %d - %d, winner team %d", reason, self:Clock(), self.score[1],
    self.score[2], winner))
  -- Every playing client sends the result: the match host takes the room
  -- master's, whichever team that player plays.
  if self.online and (self.myTeam or 0) > 0 then
    GameEngine.Network:SendMatchResult({endReason = 1, winningTeamId = winner})
    Log("result sent")
  elseif not self.online then
    self:Finish()
  end
end

-- The result as the players see it.
function M:ShowResult()
  local winner = self.result and self.result.winningTeamId or self.winner
  local line = string.format("%s %d - %d %s", self.names[1], self.score[1], self.score[2], self.names[2])
  local verdict = (winner == 1 or winner == 2) and self.names[winner] .. " wins" or "A draw"
  self:ShowText(line)
  self:ShowPanel(verdict .. "\n" .. line .. (self.backAfter and self.startDate and "\nBack to the city" or ""))
end

function M:Finish()
  if self.finished then
    return
  end
  self.finished = true
  Log("finished")
  if not self.aborted then
    self:ShowResult()
  end
  -- Back to the city after a match that began (or an opponent's exit), not
  -- after one that never connected: the player leaves with Escape.
  if self.backAfter and (self.startDate or self.aborted) then
    self.backAt = os.time() + self.backAfter
  end
  if self.onFinished then
    self.onFinished(self)
  end
end

-- The other player left: the match ends here with a message, then the city.
function M:Abort(avatarId)
  if self.finished then
    return
  end
  self.aborted = true
  self.over = true
  Log(string.format("the other player (avatar %s) left the match", tostring(avatarId)))
  local left = self.teamIds and (self.teamIds[1] == avatarId and 1 or self.teamIds[2] == avatarId and 2)
  local who = left and self.names[left] or "Your opponent"
  -- The one who stays wins by the exit, as the match host counts it.
  local stays = left and self.names[3 - left]
  self:ShowPanel(who .. " left the match\n" .. (stays and (stays .. " wins\n") or "") .. "Back to the city")
  self:Finish()
end

-- Once the result (or the message) has been shown long enough.
function M:BackToCity()
  if self.backAt and not self.wentBack and os.time() >= self.backAt then
    self.wentBack = true
    Log("back to the city")
    GameEngine:SetMustExitToCity()
  end
end

-- Keys --------------------------------------------------------------------

-- The local avatar's commands; every one goes through its master. The arrows
-- are held: while one is down the player keeps running its way (Frame
-- renews the run before the last one ends); pass and shoot act on the press,
-- pass without the ball asks the team-mate holding it for it.
M.keyStep, M.keyRunTime, M.keyRenew = 150, 300, 200
M.held = {}

function M:Key(command, down)
  if down == nil then down = true end
  local player = self.keyPlayer
  if not player then
    return
  end
  local moves = {left = true, right = true, up = true, down = true}
  if moves[command] then
    self.held[command] = down or nil
    if down then
      self.nextKeyRun = nil
    end
    return
  end
  if not down or self.over or self.finished or not self.startDate then
    return
  end
  local mate = self.byName[player.mate]
  if command == "pass" and self.holder == mate then
    -- Asked for the ball: the team-mate's statechart passes it back.
    self.sport.PlayStep(self, mate, {pass = player.name})
  elseif self.holder ~= player then
    Log(player.name .. " has no ball to " .. command)
  elseif command == "pass" then
    self.sport.PlayStep(self, player, {pass = player.mate})
  elseif command == "shoot" then
    self.sport.PlayStep(self, player, {shoot = true})
  end
end

-- The held arrows' direction; screen left is +x (the camera looks along +z).
function M:HeldDirection()
  local h = self.held
  local x = (h.left and 1 or 0) - (h.right and 1 or 0)
  local z = (h.up and 1 or 0) - (h.down and 1 or 0)
  if x == 0 and z == 0 then
    return nil
  end
  return Normal({x, 0, z})
end

function M:FollowKeys()
  local player = self.keyPlayer
  if not player or self.over or self.finished or not self.startDate then
    return
  end
  local direction = self:HeldDirection()
  if not direction then
    self.nextKeyRun = nil
    return
  end
  local now = self:Now()
  if self.nextKeyRun and now < self.nextKeyRun then
    return
  end
  self.nextKeyRun = now + self.keyRenew
  local zone = self.sport.zone
  local to = Add(self:PosOf(player.name), Scale(direction, self.keyStep))
  to = {math.max(zone[1][1], math.min(zone[2][1], to[1])), 0, math.max(zone[1][3], math.min(zone[2][3], to[3]))}
  player.runsOrdered = (player.runsOrdered or 0) + 1
  self:Order(player, "PlayRun", {_dest = to, _duration = self.keyRunTime})
end

-- The local player stands: no arrow held, every run it was ordered played,
-- and its trajectory goes nowhere from here.
function M:KeyPlayerStands()
  local player = self.keyPlayer
  if not player or self:HeldDirection() or (player.runsOrdered or 0) ~= (player.runsPlayed or 0) then
    return false
  end
  if not player.trajectory then
    return true
  end
  return Length(Sub(Flat(player.trajectory:GetPosInTime(1000)), Flat(player.trajectory:GetPosInTime(0)))) < 0.5
end

-- Start -------------------------------------------------------------------

function M:CreateAgents()
  self.referee = GameEngine:CreateReferee("Referee_LUA")
  self:InitReferee()
  local mine = self.myTeam
  for _, player in ipairs(self.players) do
    player.ghost = GameEngine:CreateGhost(player.name, player.team)
    -- The doll dressed: the first team in blue, the second in red.
    local element = player.ghost:GetLsdAgent()
    if element and element.ChangeModel then
      element:ChangeModel("Legs", "AvatarLegs")
      element:ChangeModel("Torso", player.team == 1 and "AvatarShirtBlue" or "AvatarShirtRed")
      element:ChangeModel("Head", "AvatarHead")
    end
    self:InitGhost(player)
    self:Stand(player, player.start)
    -- A client runs the masters of its own team; alone, of both.
    player.local_ = mine == 0 or mine == player.team
    if player.local_ then
      if not self.autoPlay and player.avatar and not self.keyPlayer then
        player.keys = true
        self.keyPlayer = player
      end
      -- A person's master follows the keys; every other player's plays.
      local create = player.keys and "CreateMaster" or "CreateMasterAi"
      player.master = GameEngine[create](GameEngine, "master_" .. player.name)
      if self.ai and not player.keys then
        self:InitAiMaster(player)
      else
        self:InitMaster(player)
      end
    end
  end
  local ball = universe:CreateElement(self.sport.ballClass, "MatchBall")
  if not ball then
    Log("no ball element " .. self.sport.ballClass)
    return false
  end
  self.ball = ball
  if self.sport.ballScale then
    ball:SetScale(self.sport.ballScale, self.sport.ballScale, self.sport.ballScale)
  end
  -- The shadow darkest on the ground, fading as the ball rises.
  if ball.SetShadowAlphaParameters then
    ball:SetShadowAlphaParameters(170, -30)
    ball:SetShadowScaleParameters(1, 0.2)
  end
  -- The court's own avatar (the practice court's) plays no part here.
  local all = universe.Level and universe.Level.All
  if all and all.Player and all.Player ~= ball then
    all.Player:SetPos({0, -5000, 0})
  end
  self.oldFlights = {}
  if self.sport.arrow then
    GameEngine:CreateArrowBodyPool("ArrowBody")
    GameEngine:CreateArrowHeadPool("ArrowHead")
    self.arrow = GameEngine:CreateArrow()
    self.arrow:SetWantedArrowSize(self.sport.arrow)
  end
  -- On the centre spot until the kick-off.
  ball:SetPos(Add(self.sport.centre, {0, self.sport.ballRadius, 0}))
  SendGhostNetworkMessageToLocal = true
  GameEngine.ZandorGame:SetOnLine(self.online)
  GameEngine.ZandorGame:UpdatePreprocessorFlags()
  TimeModifier:SetLocalDelay(self.lead)
  Log(string.format("agents %d, team %s on this client, %s", #GameEngine:GetAnimAgentList(),
    mine == 0 and "both" or tostring(mine), self.autoPlay and "statecharts play every player" or
    "the keys play " .. (self.keyPlayer and self.keyPlayer.name or "nobody")))
  return true
end

-- The elements follow their agents' trajectories each frame.
function M:Place()
  for _, player in ipairs(self.players) do
    if player.trajectory then
      local at = player.trajectory:GetPosInTime(0)
      player.ghost:SetPhysicPos(at)
      player.ghost:UpdatePhysicToModel()
      local element = player.ghost:GetLsdAgent()
      if element then
        element:SetPos(at)
      end
    end
  end
  if self.ball and self.holder then
    -- At the holder's feet on the camera's side (it looks along +z), not
    -- inside the doll.
    self.ball:SetPos(Add(self.ball:GetPosInTime(0), {0, 0, -25}))
  elseif self.ball and self.flight then
    self.ball:SetPos(self.ball:GetPosInTime(0))
  end
end

-- The kick-off: every master starts playing.
function M:KickOff(date)
  self.startDate = date
  if not self.looseBall then
    self:GiveBall(self.players[1])
  end
  Log(string.format("kick-off, %d s of play", self.timeLimit / 1000))
  for _, player in ipairs(self.players) do
    if player.master then
      TimerManager:SendGameDelayedEvent(Event.OnMatchClock:New("Referee_LUA", player.master:GetName(), {}), 0)
    end
  end
  -- The final whistle at its date, the same on every client: a goal
  -- before it counts everywhere, one after it nowhere.
  TimerManager:SendGameDelayedEvent(Event.OnTimeUp:New("Referee_LUA", "Referee_LUA", {}),
    date + self.timeLimit - self:Now())
  self:ShowInterface()
end

function M:Widget(name)
  return GUI and GUI.Main and GUI.Main:Find(name)
end

function M:ShowInterface()
  local interface = self:Widget("IngameInterface")
  if interface then
    interface:Show()
  end
  local panel = self:Widget("resultPanel")
  if panel and not self.finished then
    panel:Hide()
  end
  self:ShowScore()
end

-- The end on its own panel in place of the keys, readable until the match
-- goes back to the city.
function M:ShowPanel(text)
  local keys, panel = self:Widget("keysLabel"), self:Widget("resultPanel")
  if keys then
    keys:Hide()
  end
  if panel then
    panel:SetText(text)
    panel:Show()
  end
  self.panelText = text
  Log("shown: " .. text:gsub("\n", " / "))
end

-- The avatar ids of the start-load record's players, the first team's
-- first: the teams the room gave them (its team composition), else the
-- lower id plays the first team.
function M:PlayerIds(record)
  local ids = {}
  for _, entry in pairs(type(record.humanPositionList) == "table" and record.humanPositionList or {}) do
    if type(entry) == "table" and type(entry._avatarId) == "number" then
      ids[#ids + 1] = entry._avatarId
    end
  end
  table.sort(ids)
  local teams = type(record.teamComposition) == "table" and record.teamComposition or {}
  local function TeamOfId(id)
    for index = 1, 2 do
      local team = teams[index]
      if type(team) == "table" and type(team.avatars) == "table" and team.avatars[id] ~= nil then
        return index
      end
    end
    return nil
  end
  if #ids == 2 and TeamOfId(ids[1]) == 2 and TeamOfId(ids[2]) == 1 then
    ids[1], ids[2] = ids[2], ids[1]
  end
  return ids
end

function M:TeamOf(record, avatarId)
  local ids = self:PlayerIds(record)
  if #ids < 2 then
    return 0
  end
  return ids[1] == avatarId and 1 or 2
end

-- The players' avatar ids, each team's under the name the start script gave
-- (the start-load record names no one).
function M:NameTeams(record)
  local ids = self:PlayerIds(record)
  if #ids < 2 then
    return
  end
  self.teamIds = {ids[1], ids[2]}
  -- Names the start script gave by avatar, else the accounts' the record has.
  if not self.namesById and SportAvatarNames then
    local names = SportAvatarNames(record)
    if names[ids[1]] and names[ids[2]] then
      self.namesById = names
    end
  end
  if self.namesById then
    self.names = {self.namesById[ids[1]] or self.names[1], self.namesById[ids[2]] or self.names[2]}
  end
  Log(string.format("teams: %s (avatar %d) and %s (avatar %d)", self.names[1], ids[1], self.names[2], ids[2]))
end

-- Started from the lobby the module opens its menu once the court is
-- loaded: the match leaves it for the in-game state. True once in it.
function M:InGame()
  return SportInGame(self, Log, true)
end

function M:Frame()
  MatchTime:Advance()
  if self.finished then
    self:WriteState()
    self:BackToCity()
    return
  end
  if os.time() - self.began > self.patience then
    Log("gave up in phase " .. self.phase)
    self.phase = "done"
    self:Finish()
    return
  end
  local network = GameEngine.Network
  -- Started from the lobby, the court is in place without a call of the
  -- in-game state's OnStart here: its floor tells.
  if not self.courtReady and universe.Level and universe.Level.All and universe.Level.All.CourtFloor and
      self:InGame() then
    self.courtReady = true
  end
  -- Online, the match client connects while the court loads: the in-game
  -- state waits for the match host's start-load record.
  if self.phase == "court" and (self.courtReady or self.online) then
    if self.online then
      network:Connect()
      if not network:IsConnected() then
        Log("not connected")
        self:Finish()
        return
      end
      network:SendEntry()
      self.phase = "entered"
    else
      self.myTeam = 0
      if not self:CreateAgents() then
        self:Finish()
        return
      end
      self:ShowInterface()
      self.phase = "waiting"
    end
  elseif self.phase == "waiting" then
    if not self.readyToPlay or self.readyToPlay(self) then
      self:KickOff(self:Now())
      self.phase = "playing"
    end
  elseif self.phase == "loaded" and GameEngine:IsTimeSynchronized() then
    network:SendReady()
    self.phase = "ready"
  elseif self.phase == "started" and self.courtReady and self:Now() >= self.startDate then
    if not self:CreateAgents() then
      self:Finish()
      return
    end
    self:KickOff(self.startDate)
    self.phase = "playing"
    for _, e in ipairs(self.waiting) do
      self:Deliver(Event[e[1]]:New(e[2], e[3], e[4]))
    end
    self.waiting = {}
  elseif self.phase == "playing" then
    -- The referee's OnTimeUp ends it at its date; this only in case that
    -- event never came.
    if not self.over and self:Clock() >= self.timeLimit + 2000 then
      self:End("time")
    end
    self:FollowKeys()
  end
  if self.phase == "playing" or self.phase == "waiting" then
    Dispatcher:SendNetworkEventList()
    Dispatcher:ReceiveNetworkEventList()
    self:Place()
    self:WriteState()
  end
end

-- Where an element is drawn: the point on the window, or -1 -1 headless.
function M:Projected(p)
  local camera = CameraDirector and CameraDirector:GetCurrentCameraman()
  if camera then
    local x, y = camera:ProjectOnScreen(p)
    if x then
      return math.floor(x + 0.5), math.floor(y + 0.5)
    end
  end
  return -1, -1
end

-- The state file (statePath), written again each frame: the phase, the
-- score and the last frames' elements, each "NAME SX SY X Y Z" (the shirt of
-- a player, the ball's centre; the screen point by the current camera)
-- after "frame CLOCK SCORE1 SCORE2 court SX SY". The track (trackPath) gets
-- a line a frame: "CLOCK NAME X Y Z ..." (the positions the engine draws)
-- and "Holder NUMBER SCORE1 SCORE2".
function M:WriteState()
  if not (self.statePath or self.trackPath) or not self.ball then
    return
  end
  -- Before the kick-off (the players at their places) the clock reads 0.
  local clock = self:Clock()
  local court = self.sport.courtPoint or self.sport.centre
  local cx, cy = self:Projected(court)
  local frame = {string.format("frame %.1f %d %d court %d %d", clock, self.score[1], self.score[2], cx, cy)}
  local track = {string.format("%.1f", clock)}
  local function Add(name, p, shown)
    local sx, sy = self:Projected(shown)
    frame[#frame + 1] = string.format("%s %d %d %.2f %.2f %.2f", name, sx, sy, p[1], p[2], p[3])
    track[#track + 1] = string.format("%s %.2f %.2f %.2f", name, p[1], p[2], p[3])
  end
  for _, player in ipairs(self.players) do
    local element = player.ghost and player.ghost:GetLsdAgent()
    if element then
      local p = element:GetPos()
      Add(player.name, p, {p[1], p[2] + 120, p[3]})
    end
  end
  local p = self.ball:GetPos()
  Add("Ball", p, p)
  -- Who holds the ball (0 nobody, else the player's number) and the score:
  -- a check comparing clients passes over the frame where either changes.
  local holder = 0
  for i, player in ipairs(self.players) do
    if self.holder == player then holder = i end
  end
  track[#track + 1] = string.format("Holder %d %d %d", holder, self.score[1], self.score[2])
  -- The match's own span only: once finished its elements are no longer
  -- placed, and each client finishes at its own moment.
  if self.trackPath and self.startDate and clock ~= self.lastTracked and not self.finished and
      clock <= self.timeLimit then
    self.lastTracked = clock
    local file = io.open(self.trackPath, "a")
    if file then
      file:write(table.concat(track, " "), "\n")
      file:close()
    end
  end
  if not self.statePath then
    return
  end
  self.frames = self.frames or {}
  self.frames[#self.frames + 1] = table.concat(frame, " ")
  if #self.frames > 30 then
    table.remove(self.frames, 1)
  end
  local lines = {"phase " .. (self.finished and "finished" or self.phase), string.format("score %d %d",
    self.score[1], self.score[2])}
  -- The end's panel once shown: "result X Y W H" in the window.
  local panel = self.panelText and self:Widget("resultPanel")
  if panel and panel:IsVisible() then
    lines[#lines + 1] = string.format("result %d %d %d %d", panel:GlobalPositionX(), panel:GlobalPositionY(),
      panel:Width(), panel:Height())
  end
  for _, f in ipairs(self.frames) do
    lines[#lines + 1] = f
  end
  local file = io.open(self.statePath .. ".new", "w")
  if file then
    file:write(table.concat(lines, "\n"), "\n")
    file:close()
    os.rename(self.statePath .. ".new", self.statePath)
  end
end

-- A remote master's event goes to the ghost it names here.
function M:Deliver(event)
  local player = self.byName[event:GetDestination()]
  if not player or not player.ghost then
    Log("event for no ghost here: " .. tostring(event:GetDestination()))
    return
  end
  player.ghost:ReceiveMaster2GhostNetworkEvent(event)
  Dispatcher:ReceiveNetworkEventList()
end

function M:Begin(sport)
  self.sport = sport
  self:Configure()
  self:RegisterEvents()
  self.score = {0, 0}
  self.phase = "court"
  self.began = os.time()
  self.waiting = {}
  local match = self
  -- The court may have started before this file was read.
  self.courtReady = SampleCourtReady or false
  GameEngine.States.Game.OnStart = function()
    match.courtReady = true
  end
  local network = GameEngine.Network
  function network:StartLoadingOnline(record)
    match.myTeam = match:TeamOf(record, network:GetAvatarId())
    match:NameTeams(record)
    -- The match lasts the game's period (soccer) or quarter (basketball),
    -- in milliseconds; an hour at most.
    local options = type(record.gameOptions) == "table" and record.gameOptions or {}
    local period = tonumber(options.periodDuration) or tonumber(options.quarterDuration)
    if period and period >= 1000 and period <= 3600000 then
      match.timeLimit = period
    elseif period then
      Log(string.format("period of %s ms refused, %d s of play", tostring(period), match.timeLimit / 1000))
    end
    Log(string.format("start load, %d players, %d s of play", record.nbrPlayer or -1, match.timeLimit / 1000))
    if match.phase == "entered" then match.phase = "loaded" end
  end
  _G[sport.name].StartMatchOnline = function(_, date)
    if match.online and match.phase == "ready" then
      match.startDate = date
      match.phase = "started"
    end
  end
  function network:HandleAvatarEvent(event)
    if match.phase == "playing" then
      match:Deliver(event)
    else
      match.waiting[#match.waiting + 1] = {event:GetName(), event:GetSource(), event:GetDestination(),
        event:GetParametersTable()}
    end
  end
  function network:OnMatchResult(result)
    Log(string.format("result: winner team %d", result.winningTeamId or -1))
    match.result = result
  end
  function network:OnPlayerExit(exit)
    local id = type(exit) == "table" and exit._avatarId
    if match.online and id ~= network:GetAvatarId() then
      match:Abort(id)
    end
  end
  function network:OnMatchEnd()
    Log("the match host ends the match")
    -- Its result may come before this client's own clock ran out.
    match:ScoreTheFlightBeforeTheWhistle()
    match:End("the match host's end")
    match:Finish()
  end
  Arbor = Arbor or {}
  function Arbor:SetOnlineMode() end
  ZandorInst = ZandorInst or {}
  ZandorInst.GameMode = ZandorInst.GameMode or {}
  function ZandorInst.GameMode:IsInGameTypeInstantiated() return false end
  function Arbor:Compute()
    match:Frame()
  end
  Log(string.format("%s sample match, %s", sport.name, self.online and "through the match host" or "offline"))
end
