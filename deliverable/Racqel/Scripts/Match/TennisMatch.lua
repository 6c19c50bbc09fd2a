-- The sample's tennis match between two clients. Each client is master of
-- its own player (its runs and strokes go out as avatar events through the
-- match host) and shows the other's player as a ghost that follows them. The
-- ball's flight is made from the stroke on both sides, and each side's
-- referee judges every stroke by the same rules (out, net, second bounce), so
-- the two score models move alike point after point.
--
-- Every actor is an agent of the engine's state machines (GameEngine:CreateAgent
-- and GameEngine:InitHsm): the masters of this client's players (waiting,
-- serving, watching their ball, running to the other's ball), the ghosts of
-- the other client's players (standing, running) and the referee (before the
-- start, rally, a faulty ball in the air, point over, match over). They talk
-- by the events registered below, through the dispatcher ticked each frame.
--
-- Team 1 plays on the near half (z < 0), team 2 on the far half. The sample
-- court is smaller than a real one so that the court's camera sees it whole
-- (centimetres).
local Court = {
  halfLength = 700,
  halfWidth = 300,
  baselineGap = 60,
  -- The top of the net the level shows.
  netTop = 60,
}
-- A player's run: constant acceleration up to its top speed, then the same
-- deceleration to a stop where it goes (cm/s², cm/s).
local kRunAcceleration = 1100
local kRunSpeed = 450
-- The court's values the ball's collisions read: the net's top band where a
-- ball may roll over (cm), how the court, the net and the walls (far off:
-- the sample has none) send it back.
local kCourtDimensions = {NetHeight = Court.netTop, LetZoneSize = 8}
local kCourtPhysics = {netRestitution = 0.25, netRoll = 0.4, netRestitutionForLet = 0.4, netRollForLet = 0.6,
  courtRestitution = 0.7, courtRollEffect = 1, wallRestitution = 0.5, sideWallDistance = 3000,
  backWallDistance = 4000}
-- How long a flight is followed through its bounces (ms), and the bounces
-- it makes before it stops.
local kFlightLength = 6000
local kFlightRebounds = 4
-- The receiver strikes at least this long before the second bounce (ms).
local kStrikeMargin = 60
-- Between two points, and from the start date to the first serve (ms).
local kPointPause = 900
local kFirstServeDelay = 800
-- The keys' player strikes a ball coming down this close to it (cm).
local kReach = 110
-- The referee takes a stroke from this close to where it sees the player,
-- or to the run it is making (cm): the ghost follows its master a network
-- delay behind.
local kStrokeTolerance = 200
-- A stroke dated further ahead of this client's clock than this is not
-- believed (ms): both clocks follow the host's.
local kClockSlack = 1000
-- Ignored events logged in a match; one more line says the rest are not.
local kMostIgnoredLines = 20

-- The strokes the players play: rows of the game design's stroke table
-- (Scripts/GameDesign/BallTrajectory.lua: effect 1 flat, 2 topspin, 3 slice,
-- 5 lob; type 1 serve, 3 stroke) with the power they are played at.
local Strokes = {
  {name = "serve", effect = 1, type = 1, power = 30, effectStrength = 0},
  {name = "flat", effect = 1, type = 3, power = 22, effectStrength = 0},
  {name = "topspin", effect = 2, type = 3, power = 20, effectStrength = 0.4},
  {name = "slice", effect = 3, type = 3, power = 18, effectStrength = 0.3},
  {name = "lob", effect = 5, type = 3, power = 0, effectStrength = 0},
}
local kServe, kFlat, kLob = 1, 2, 5

local TennisMatch = {}
TennisMatch.__index = TennisMatch
Racqel.TennisMatch = TennisMatch

-- The events. Those between a master and its ghost travel in the match's
-- event messages: numbers only.
local eventsRegistered = false
local function RegisterEvents()
  if eventsRegistered then
    return
  end
  eventsRegistered = true
  local N = function(name) return Event:Number(name) end
  -- "date": the synchronised clock when it was played (ms).
  Event:RegisterEventDef("TennisStroke", {N("point"), N("stroke"), N("team"), N("kind"), N("fromX"), N("fromY"),
    N("fromZ"), N("toX"), N("toZ"), N("date")})
  Event:RegisterEventDef("TennisMiss", {N("point"), N("stroke"), N("team"), N("date")})
  -- "date": when the master's run began; its ghost's run begins then too.
  Event:RegisterEventDef("TennisMove", {N("team"), N("x"), N("z"), N("toX"), N("toZ"), N("date")})
  -- The referee's orders to the masters.
  Event:RegisterEventDef("TennisServe", {N("point")})
  Event:RegisterEventDef("TennisWait", {N("point")})
  Event:RegisterEventDef("TennisIncoming", {N("point"), N("stroke")})
end

local function Log(text)
  print("tennis: " .. text)
end

local function Now()
  return GameEngine.Network:GetTime()
end

-- Deterministic choices of the statechart-driven players: a number in [0, 1)
-- from the point, the stroke and the team.
local function Choice(point, stroke, team, salt)
  local n = (point * 7919 + stroke * 104729 + team * 1299709 + (salt or 0) * 15485863) % 2147483647
  for _ = 1, 3 do
    n = (n * 48271) % 2147483647
  end
  return n / 2147483647
end

-- The side a team plays on: -1 near, 1 far.
local function Side(team)
  return team == 1 and -1 or 1
end

local function Clamp(value, low, high)
  return math.max(low, math.min(high, value))
end

----------------------------------------------------------------------------
-- The ball: its flight from the stroke, drawn each frame, its shadow below.
----------------------------------------------------------------------------
-- A stroke's flight of the game design from the racket down to the court.
local function NewFlight(kind, from, toX, toZ)
  local stroke = Strokes[kind] or Strokes[kFlat]
  return TrajectoryManager:NewBallFunction({SP = {from[1], from[2], from[3]}, EP = {toX, 0, toZ},
    effect = stroke.effect, type = stroke.type, zone = 3, effectStrength = stroke.effectStrength, lobTimeScale = 1,
    strikeHitPowerValue = stroke.power, collidesWithNet = true, maxRebounds = kFlightRebounds})
end

-- The ball's path from the stroke on: the court's collisions (its floor,
-- the net, the walls) chain the flight's functions, one a bounce. Each
-- junction is told by where the next function starts: on the court a
-- ball's radius up, at the net a radius before its plane. The bounces on
-- the court ({at = ms, pos}) and whether the net was hit before the first.
local function FollowFlight(trajectory, flight, radius)
  local path = {bounces = {}, net = false, length = 0}
  trajectory:Create(flight, "", kFlightLength)
  local count = trajectory:GetLastTrajectoryFunctionIndex()
  for i = 2, count do
    local f = trajectory:GetTrajectoryByIndex(i)
    local at, o = f:GetBeginTime(), f:GetOrigin()
    if math.abs(o[2] - radius) < 0.5 then
      path.bounces[#path.bounces + 1] = {at = at, pos = {o[1], o[2], o[3]}}
    elseif math.abs(o[3]) <= radius + 0.5 and #path.bounces == 0 then
      path.net = true
    end
    path.length = at
  end
  local last = trajectory:GetTrajectoryByIndex(count)
  if last and last:GetEndTime() > path.length then
    path.length = last:GetEndTime()
  end
  return path
end

----------------------------------------------------------------------------
-- A player: runs along the tennis player trajectory functions, a master's
-- by its statechart or the keys, a ghost's as its master's events say.
----------------------------------------------------------------------------
local Player = {}
Player.__index = Player

function Player.New(match, team, element, isMaster)
  local player = setmetatable({match = match, team = team, element = element, isMaster = isMaster}, Player)
  player.pos = {0, 0, Side(team) * (Court.halfLength - Court.baselineGap)}
  player.keys = {}
  player.keyDirection = {0, 0}
  -- The run's legs: speeding up, at top speed, slowing down.
  player.functions = {}
  for i = 1, 3 do
    player.functions[i] = TrajectoryManager:CreateTrajectoryFunction("PlayerMoveFunction")
  end
  player:Place()
  return player
end

function Player:Place()
  if self.element and not self.match.held then
    self.element:SetPos(self.pos[1], 85, self.pos[3])
  end
end

-- Where a team's player may go: its half and a margin around it.
function Player:Bound(x, z)
  x = Clamp(x, -Court.halfWidth - 150, Court.halfWidth + 150)
  if Side(self.team) < 0 then
    z = Clamp(z, -Court.halfLength - 200, -60)
  else
    z = Clamp(z, 60, Court.halfLength + 200)
  end
  return x, z
end

-- A run from (x, z) to (toX, toZ) starting now; its duration (ms).
function Player:RunBetween(x, z, toX, toZ, now)
  toX, toZ = self:Bound(toX, toZ)
  self.pos[1], self.pos[3] = x, z
  local dx, dz = toX - x, toZ - z
  local distance = math.sqrt(dx * dx + dz * dz)
  self.run = {start = now, legs = {}, to = {toX, toZ}, from = {x, z}, duration = 0}
  if distance < 1 then
    self.run.to = {x, z}
    self.run.from = {x, z}
    self:KeepRun()
    return 0
  end
  local ux, uz = dx / distance, dz / distance
  local a, v = kRunAcceleration, kRunSpeed
  local legs = self.run.legs
  local function Leg(index, along, speed, acceleration, seconds)
    local f = self.functions[index]
    f:SetOrigin({x + ux * along, 0, z + uz * along})
    f:SetOriginSpeed({ux * speed, 0, uz * speed})
    f:SetAcceleration({ux * acceleration, 0, uz * acceleration})
    legs[#legs + 1] = {f = f, duration = seconds * 1000, x = x + ux * along, z = z + uz * along, speed = speed,
      acceleration = acceleration}
  end
  local accelerating = v / a
  if distance <= v * accelerating then
    local half = math.sqrt(distance / a)
    Leg(1, 0, 0, a, half)
    Leg(3, distance / 2, a * half, -a, half)
  else
    local ramp = v * accelerating / 2
    Leg(1, 0, 0, a, accelerating)
    Leg(2, ramp, v, 0, (distance - 2 * ramp) / v)
    Leg(3, distance - ramp, v, -a, accelerating)
  end
  for _, leg in ipairs(legs) do
    self.run.duration = self.run.duration + leg.duration
  end
  self:KeepRun()
  return self.run.duration
end

-- The last runs, for the places at past dates (the legs' functions are
-- reused by the next run: each leg keeps its own numbers too).
local kRunsKept = 8
function Player:KeepRun()
  self.runs = self.runs or {}
  local runs = self.runs
  runs[#runs + 1] = self.run
  if #runs > kRunsKept then
    table.remove(runs, 1)
  end
end

-- A master's run from where it stands; its ghost makes the same one.
function Player:RunTo(toX, toZ, now)
  local x, z = self.pos[1], self.pos[3]
  local duration = self:RunBetween(x, z, toX, toZ, now)
  -- Before the start date the other client may have no match to take it.
  if self.isMaster and self.match.started then
    self.match:SendToGhost(Event.TennisMove:New(self.match:MasterName(self.team), self.match:GhostName(self.team),
      {team = self.team, x = x, z = z, toX = self.run.to[1], toZ = self.run.to[2], date = now}))
  end
  return duration
end

-- How far (x, z) lies from the player and the rest of its run.
function Player:DistanceToRun(x, z)
  local ax, az = self.pos[1], self.pos[3]
  local bx, bz = ax, az
  if self.run then
    bx, bz = self.run.to[1], self.run.to[2]
  end
  local dx, dz = bx - ax, bz - az
  local length = dx * dx + dz * dz
  local t = length > 0 and Clamp(((x - ax) * dx + (z - az) * dz) / length, 0, 1) or 0
  local px, pz = x - (ax + t * dx), z - (az + t * dz)
  return math.sqrt(px * px + pz * pz)
end

function Player:IsRunning(now)
  return self.run ~= nil and now - self.run.start < self.run.duration
end

-- Where the player's runs put it at `date` (x, z), without moving it: the
-- last run started by then, or where the first kept one started.
function Player:PosAt(date)
  local runs = self.runs or {}
  local run
  for i = #runs, 1, -1 do
    if runs[i].start <= date then
      run = runs[i]
      break
    end
  end
  if not run then
    if runs[1] then
      return runs[1].from[1], runs[1].from[2]
    end
    return self.pos[1], self.pos[3]
  end
  local t = date - run.start
  local dx, dz = run.to[1] - run.from[1], run.to[2] - run.from[2]
  local length = math.sqrt(dx * dx + dz * dz)
  for _, leg in ipairs(run.legs) do
    if t <= leg.duration then
      local seconds = t / 1000
      local along = leg.speed * seconds + leg.acceleration * seconds * seconds / 2
      return leg.x + dx / length * along, leg.z + dz / length * along
    end
    t = t - leg.duration
  end
  return run.to[1], run.to[2]
end

-- The position along the run at `now`.
function Player:Step(now)
  local run = self.run
  if not run then
    return
  end
  local t = now - run.start
  local at
  for _, leg in ipairs(run.legs) do
    if t <= leg.duration then
      at = leg.f:ComputePos(t)
      break
    end
    t = t - leg.duration
  end
  if at then
    self.pos[1], self.pos[3] = at[1], at[3]
  else
    self.pos[1], self.pos[3] = run.to[1], run.to[2]
  end
  self:Place()
end

-- The keys' player: a key held runs that way, none held stops the run.
function Player:FollowKeys(now)
  local dx = (self.keys.right and 1 or 0) - (self.keys.left and 1 or 0)
  local dz = (self.keys.up and 1 or 0) - (self.keys.down and 1 or 0)
  -- Each player's camera looks from behind it towards the net (team 1's
  -- along +z, team 2's along -z): for team 1 world x grows to the screen's
  -- left, so "right" is -x; for team 2 it is +x, and "up" is -z.
  local side = -Side(self.team)
  dx, dz = -dx * side, dz * side
  if dx == self.keyDirection[1] and dz == self.keyDirection[2] then
    return
  end
  self.keyDirection = {dx, dz}
  self:Step(now)
  if dx == 0 and dz == 0 then
    self:RunTo(self.pos[1], self.pos[3], now)
  else
    self:RunTo(self.pos[1] + dx * 3000, self.pos[3] + dz * 3000, now)
  end
end

-- Where the statechart aims: mostly deep in the other half, now and then
-- beyond its lines or into the net.
function Player:ChooseTarget(stroke)
  local point = self.match.points
  local r = Choice(point, stroke, self.team)
  local other = -Side(self.team)
  local x = (Choice(point, stroke, self.team, 1) * 2 - 1) * (Court.halfWidth - 30)
  local depth = 250 + Choice(point, stroke, self.team, 2) * (Court.halfLength - 300)
  if r < 0.12 then
    depth = Court.halfLength + 120
  elseif r < 0.20 then
    -- A mishit: down on its own side, short of the net.
    return x, -other * 150
  elseif r < 0.28 then
    x = (x < 0 and -1 or 1) * (Court.halfWidth + 90)
  end
  return x, other * depth
end

-- The stroke kind: the serve first, then one of the rally's strokes.
function Player:ChooseKind(stroke)
  if stroke == 0 then
    return kServe
  end
  local r = Choice(self.match.points, stroke, self.team, 3)
  if r < 0.4 then
    return kFlat
  elseif r < 0.6 then
    return 3
  elseif r < 0.75 then
    return 4
  end
  return kLob
end

function Player:Strike(stroke)
  local toX, toZ, kind
  if self.match:IsAutoPlayed(self.team) then
    toX, toZ = self:ChooseTarget(stroke)
    kind = self:ChooseKind(stroke)
  else
    -- A person's stroke: across the court from where it stands.
    toX = Clamp(-self.pos[1] * 0.8, -Court.halfWidth + 40, Court.halfWidth - 40)
    toZ = -Side(self.team) * (Court.halfLength - 200)
    kind = stroke == 0 and kServe or kFlat
  end
  local parameters = {point = self.match.points, stroke = stroke, team = self.team, kind = kind, fromX = self.pos[1],
    fromY = 100, fromZ = self.pos[3], toX = toX, toZ = toZ, date = Now()}
  self.match:SendToGhost(Event.TennisStroke:New(self.match:MasterName(self.team), self.match:GhostName(self.team),
    parameters))
  Dispatcher:SendEvent(Event.TennisStroke:New(self.match:MasterName(self.team), "Referee", parameters))
end

function Player:Miss()
  local stroke = self.incoming and self.incoming.stroke or 0
  local parameters = {point = self.match.points, stroke = stroke, team = self.team, date = Now()}
  self.match:SendToGhost(Event.TennisMiss:New(self.match:MasterName(self.team), self.match:GhostName(self.team),
    parameters))
  Dispatcher:SendEvent(Event.TennisMiss:New(self.match:MasterName(self.team), "Referee", parameters))
end

----------------------------------------------------------------------------
-- The agents.
----------------------------------------------------------------------------
-- The agents of the last match: a new match starts without them.
local liveAgents = {}
local function NewAgent(name)
  local agent = GameEngine:CreateAgent(name)
  liveAgents[#liveAgents + 1] = agent
  return agent
end

-- The master of a player of this client: the referee's orders move it from
-- state to state; its ticks run, serve and strike.
function TennisMatch:InitMaster(player)
  local match = self
  player.agent = NewAgent(self:MasterName(player.team))
  GameEngine:InitHsm(player.agent, function(root)
    local waiting = State:New("Waiting", root, true)
    local serving = State:New("Serving", root, false)
    local watching = State:New("Watching", root, false)
    local running = State:New("Running", root, false)
    local auto = match:IsAutoPlayed(player.team)
    local side = Side(player.team)
    local function Move(now)
      if not auto then
        player:FollowKeys(now)
      end
      player:Step(now)
    end
    function waiting:Start()
      if auto then
        player:RunTo(0, side * (Court.halfLength - Court.baselineGap), Now())
      end
    end
    function waiting:Tick()
      Move(Now())
    end
    function serving:Start()
      local now = Now()
      player.serveAt = now + (match.points == 0 and kFirstServeDelay or kPointPause)
      player.keys.strike = false
      if auto then
        player:RunTo(side * -40, side * (Court.halfLength - Court.baselineGap), now)
      end
    end
    function serving:Tick()
      local now = Now()
      Move(now)
      local ready = auto and not player:IsRunning(now) or not auto and player.keys.strike
      if now >= player.serveAt and ready then
        player.keys.strike = false
        player:Strike(0)
        self:TransitionDirect("Watching")
      end
    end
    -- Its own ball in the air: back to the middle of its baseline.
    function watching:Start()
      if auto then
        player:RunTo(0, side * (Court.halfLength - Court.baselineGap), Now())
      end
    end
    function watching:Tick()
      Move(Now())
    end
    -- The other's ball comes: run to its predicted landing, strike it
    -- before its second bounce, or give the point.
    function running:Start()
      local flight = match.flight
      local now = Now()
      player.incoming = flight
      if not flight then
        return
      end
      player.keys.strike = false
      player.landing = {flight.toX, flight.toZ + side * 40}
      local landsAt = flight.start + flight.duration
      -- The second bounce of the flight ends the chance to return it.
      player.lostAt = flight.secondBounceAt - kStrikeMargin
      if auto then
        local arrival = now + player:RunTo(player.landing[1], player.landing[2], now)
        player.strikeAt = math.max(landsAt + 150, arrival)
        player.reachable = player.strikeAt <= player.lostAt
      end
    end
    function running:Tick()
      local now = Now()
      Move(now)
      local flight = player.incoming
      if not flight then
        self:TransitionDirect("Watching")
        return
      end
      if auto then
        if player.reachable and now >= player.strikeAt then
          player:Strike(flight.stroke + 1)
          self:TransitionDirect("Watching")
        elseif not player.reachable and now >= player.lostAt then
          player:Miss()
          self:TransitionDirect("Watching")
        end
      else
        local dx, dz = player.landing[1] - player.pos[1], player.landing[2] - player.pos[3]
        local near = dx * dx + dz * dz <= kReach * kReach
        if player.keys.strike and near and now >= flight.start + flight.duration then
          player.keys.strike = false
          player:Strike(flight.stroke + 1)
          self:TransitionDirect("Watching")
        elseif now >= player.lostAt then
          player:Miss()
          self:TransitionDirect("Watching")
        end
      end
    end
    local orders = {TennisServe = "Serving", TennisWait = "Waiting", TennisIncoming = "Running"}
    for _, state in ipairs({waiting, serving, watching, running}) do
      for event, target in pairs(orders) do
        state:SetEventTargetDirect(event, target)
      end
    end
  end)
end

-- The ghost of the other client's player: its master's runs and strokes.
function TennisMatch:InitGhost(player)
  local match = self
  player.agent = NewAgent(self:GhostName(player.team))
  GameEngine:InitHsm(player.agent, function(root)
    local standing = State:New("Standing", root, true)
    local running = State:New("Running", root, false)
    -- From where the ghost stood at its master's date (its master's word
    -- for the start would let it jump anywhere on the court): both clients
    -- then place the player alike. A date ahead of this clock, too old, or
    -- before the last run counts as now.
    local function Run(_, e)
      local now = Now()
      local date = e:GetParameter("date")
      local start = now
      local runs = player.runs or {}
      local last = runs[#runs] and runs[#runs].start or -math.huge
      if type(date) == "number" and date <= now and date >= now - kClockSlack and date >= last then
        start = date
      end
      local x, z = player:PosAt(start)
      player:RunBetween(x, z, e:GetParameter("toX"), e:GetParameter("toZ"), start)
      player:Step(now)
    end
    function running:Tick()
      local now = Now()
      player:Step(now)
      if not player:IsRunning(now) then
        self:TransitionDirect("Standing")
      end
    end
    -- One callback an event and state: a direct target for the move would
    -- take the place of the run.
    standing:EventCallbackRegister("TennisMove", function(state, e)
      Run(state, e)
      state:TransitionDirect("Running")
    end)
    running:EventCallbackRegister("TennisMove", Run)
    for _, state in ipairs({standing, running}) do
      -- The stroke of its master: the referee judges whether it may be
      -- played; the ghost runs on as its master does.
      state:EventCallbackRegister("TennisStroke", function(_, e)
        Dispatcher:SendEvent(Event.TennisStroke:New(match:GhostName(player.team), "Referee", e:GetParametersTable()))
      end)
      state:EventCallbackRegister("TennisMiss", function(_, e)
        Dispatcher:SendEvent(Event.TennisMiss:New(match:GhostName(player.team), "Referee", e:GetParametersTable()))
      end)
    end
  end)
end

-- The referee: starts each point, judges the strokes and gives the points
-- to the score model.
function TennisMatch:InitReferee()
  local match = self
  self.refereeAgent = NewAgent("Referee")
  GameEngine:InitHsm(self.refereeAgent, function(root)
    local before = State:New("BeforeStart", root, true)
    local rally = State:New("Rally", root, false)
    local fault = State:New("FaultyBall", root, false)
    local over = State:New("PointOver", root, false)
    State:New("MatchOver", root, false)
    function before:Tick()
      if not match.started and Now() >= match.startDate then
        match.started = true
        self:TransitionDirect("Rally")
      end
    end
    function rally:Start()
      match:OrderPoint()
    end
    function over:Tick()
      self:TransitionDirect(match.over and "MatchOver" or "Rally")
    end
    -- A point ends: the next one, or the match's end.
    local function Award(state, team, why, date)
      match:AwardPoint(team, why, date)
      state:TransitionDirect(match.over and "MatchOver" or "PointOver")
    end
    -- The stroke of the point being played; the other client, a point ahead,
    -- may send one of the next point before this side saw the faulty ball
    -- land: that point ends first.
    local function Stroke(state, e)
      local p = e:GetParametersTable()
      if match.pending and p.point > match.points then
        match:AwardPoint(match.pending.team, match.pending.why, match.pending.at)
        if match.over then
          state:TransitionDirect("MatchOver")
          return
        end
        match:OrderPoint()
      end
      if p.point ~= match.points then
        return
      end
      if not match:MayStrike(p) then
        return
      end
      local why = match:OnStroke(p)
      state:TransitionDirect(why and "FaultyBall" or "Rally")
    end
    local function Miss(state, e)
      local p = e:GetParametersTable()
      if match.pending and p.point > match.points then
        match:AwardPoint(match.pending.team, match.pending.why, match.pending.at)
        if match.over then
          state:TransitionDirect("MatchOver")
          return
        end
        match:OrderPoint()
      end
      if p.point == match.points and match:MayMiss(p) then
        Award(state, p.team == 1 and 2 or 1, "second bounce", p.date)
      end
    end
    -- The other client's clock a little ahead: its serve may come before
    -- this side's start date; the match starts with it.
    -- Only the first point's serve starts it: anything else is ignored.
    local function Early(state, e)
      local p = e:GetParametersTable()
      local why = e:GetName() ~= "TennisStroke" and "a miss" or p.point ~= 0 and "not of the first point" or
        match:WhyNotStroke(p)
      if why then
        match:Ignored(string.format("%s of point %s from team %s before the start: %s", e:GetName(),
          tostring(p.point), tostring(p.team), why))
        return
      end
      match.started = true
      match:OrderPoint()
      Stroke(state, e)
    end
    before:EventCallbackRegister("TennisStroke", Early)
    before:EventCallbackRegister("TennisMiss", Early)
    rally:EventCallbackRegister("TennisStroke", Stroke)
    rally:EventCallbackRegister("TennisMiss", Miss)
    fault:EventCallbackRegister("TennisStroke", Stroke)
    fault:EventCallbackRegister("TennisMiss", Miss)
    -- The faulty ball's point ends when it lands.
    function fault:Tick()
      if match.pending and Now() >= match.pending.at then
        Award(self, match.pending.team, match.pending.why, match.pending.at)
      end
    end
  end)
end

----------------------------------------------------------------------------
-- The match.
----------------------------------------------------------------------------
-- `practice`: no match host; this client is master of both players, driven
-- by their statecharts (or team 1 by the keys: `keys`), under the sample's
-- own short rules.
function TennisMatch.New(avatarId, startDate, practice, keys)
  RegisterEvents()
  for _, agent in ipairs(liveAgents) do
    local ok, problem = pcall(GameEngine.DeleteAgent, GameEngine, agent)
    if not ok then
      Log("an agent of the last match stays: " .. tostring(problem))
    end
  end
  liveAgents = {}
  local self = setmetatable({}, TennisMatch)
  self.avatarId = avatarId
  self.startDate = startDate
  self.points = 0
  self.practice = practice
  self.autoPlay = (practice and not keys) or Racqel.config.Game.AutoPlay == true
  if practice then
    Match:Reset({GameType = 0, WinningGames = 2, WinningSets = 1, UseTwoGameDifference = false, UseTieBreak = false})
  end
  local rules = Match and Match.GameRules
  self.team = (not practice) and rules and rules:GetTeamIdForAvatarId(avatarId) or 1
  if self.team ~= 1 and self.team ~= 2 then
    self.team = 1
  end
  self.otherTeam = self.team == 1 and 2 or 1
  -- The names the match host gave with the avatars (brisk.lua keeps them),
  -- or a start script's.
  self.names = {}
  local composition = rules and rules:GetTeamComposition() or {}
  local given = Racqel.online and Racqel.online.names or {}
  for team = 1, 2 do
    for id in pairs(composition[team] or {}) do
      self.names[team] = given[id] or (Racqel.config.Names or {})[id] or ("Avatar " .. tostring(id))
    end
    self.names[team] = self.names[team] or ("Team " .. team)
  end
  local all = universe.Level and universe.Level.All or {}
  self.ball = all.SampleBall
  self.players = {}
  for team = 1, 2 do
    self.players[team] = Player.New(self, team, all["Player" .. team], practice or team == self.team)
  end
  self.radius = self.ball and self.ball:GetRadius() or 3.335
  if all.CourtNet then
    all.CourtNet:SetScale((2 * Court.halfWidth + 80) / 100, Court.netTop / 100, 0.06)
    all.CourtNet:SetPos(0, Court.netTop / 2, 0)
  end
  self:LayLines(all)
  self:LookFromOwnEnd()
  self:InitReferee()
  for team = 1, 2 do
    local player = self.players[team]
    if player.isMaster then
      self:InitMaster(player)
    else
      self:InitGhost(player)
    end
  end
  self.server = 1
  Log(string.format("match for avatar %d of team %d, %s against %s, %s", avatarId, self.team, self.names[1],
    self.names[2], self.autoPlay and "played by its statechart" or "played by the keys"))
  self:ShowScore()
  return self
end

-- The court's lines: the baselines, the side lines, the service lines and
-- the centre service line, 5 cm wide, just above the floor.
function TennisMatch:LayLines(all)
  local width, long, half = 5, 2 * Court.halfLength, Court.halfWidth
  local service = 380
  local lines = {
    LineBaseNear = {0, -Court.halfLength, 2 * half + width, width},
    LineBaseFar = {0, Court.halfLength, 2 * half + width, width},
    LineSideLeft = {-half, 0, width, long},
    LineSideRight = {half, 0, width, long},
    LineServiceNear = {0, -service, 2 * half, width},
    LineServiceFar = {0, service, 2 * half, width},
    LineCentre = {0, 0, width, 2 * service},
  }
  for name, l in pairs(lines) do
    local element = all[name]
    if element then
      element:SetScale(l[3] / 100, 0.01, l[4] / 100)
      element:SetPos(l[1], 0.5, l[2])
    end
  end
end

-- Each client looks from behind its own player (Levels/Court.cam): team 2's
-- from the far end, so that its player is the near one on its screen, as
-- the keys' directions (Player:FollowKeys) take it; its light comes from
-- behind that camera too (Levels/CourtFar.env), so the faces it sees are lit.
local kCameras = {"SampleView", "FarView"}
local kFarLight = "Levels/CourtFar"
function TennisMatch:LookFromOwnEnd()
  local name = kCameras[self.team]
  local director = CameraDirector
  if not (director and director.GetCameramanByName and director:GetCameramanByName(name)) then
    Log("no camera " .. name .. " on the court: the view stays the court's first")
    return
  end
  director:SetCurrentCameramanByName(name)
  if self.team == 2 and GameEngine.BlendToEnvironment then
    GameEngine:BlendToEnvironment(kFarLight, 0)
  end
end

-- Team 1 plays by the keys in a keys' practice; otherwise a team this
-- client masters follows the sample's AutoPlay option.
function TennisMatch:IsAutoPlayed(team)
  if self.practice and not self.autoPlay then
    return team ~= 1
  end
  return self.autoPlay
end

function TennisMatch:MasterName(team)
  return "master_Avatar_" .. team
end

function TennisMatch:GhostName(team)
  return "Avatar_" .. team
end

function TennisMatch:SendToGhost(event)
  if not self.practice then
    GameEngine.Network:SendAvatarEvent(event)
  end
end

-- The referee's orders for the point about to be played, once a point.
function TennisMatch:OrderPoint()
  if self.ordered == self.points then
    return
  end
  self.ordered = self.points
  -- The serve first, from the server.
  self.turn = {team = self.server, stroke = 0}
  for team = 1, 2 do
    local player = self.players[team]
    if player.isMaster then
      local order = self.server == team and Event.TennisServe or Event.TennisWait
      Dispatcher:SendEvent(order:New("Referee", self:MasterName(team), {point = self.points}))
    end
  end
end

function TennisMatch:Widget(name)
  return GUI and GUI.Main and GUI.Main:Find(name) or nil
end

function TennisMatch:ScoreText()
  local score = Match.Score:GetScore()
  local sets = score.sets or {}
  local set = sets[#sets] or {0, 0}
  local game = score.game or {0, 0}
  local calls = {[0] = "0", "15", "30", "40", "A"}
  return string.format("games %d-%d points %s-%s", set[1] or 0, set[2] or 0, calls[game[1] or 0] or tostring(game[1]),
    calls[game[2] or 0] or tostring(game[2]))
end

function TennisMatch:ShowScore()
  local interface = self:Widget("IngameInterface")
  if interface then
    interface:Show()
  end
  local names = self:Widget("namesLabel")
  if names then
    names:SetText(self.names[1] .. " - " .. self.names[2])
  end
  local label = self:Widget("scoreLabel")
  if label then
    label:SetText(self:ScoreText())
  end
end

-- "out", "net" or nil for a stroke of `team` by its path: its first bounce
-- on the court must be in the other half, inside the lines (a ball touching
-- a line is in). A ball that met the net and fell back, or never bounced, is
-- in the net.
function TennisMatch:Judge(team, path)
  local first = path.bounces[1]
  local other = -Side(team)
  if not first or first.pos[3] * other <= 0 then
    return "net"
  end
  local r = self.radius
  if math.abs(first.pos[1]) > Court.halfWidth + r or math.abs(first.pos[3]) > Court.halfLength + r then
    return "out"
  end
  return nil
end

-- The ball's trajectory of the match, its functions chained by the court's
-- collision callbacks; the court's values set first.
function TennisMatch:Trajectory()
  if self.trajectory then
    return self.trajectory
  end
  local components = universe.Level and universe.Level.Components
  local component = components and components.RacqelLevelComponent
  local court = component and component:GetCourt()
  if court then
    court:InitializeFromParameters(kCourtDimensions, kCourtPhysics)
  else
    Log("no tennis court component: the ball's collisions have no court values")
  end
  self.trajectory = TrajectoryManager:CreateBallTrajectory("TennisBall", false)
  return self.trajectory
end

-- One line for an event the referee does not take, up to a bound a match.
function TennisMatch:Ignored(text)
  self.ignored = (self.ignored or 0) + 1
  if self.ignored <= kMostIgnoredLines then
    Log("ignored: " .. text)
  elseif self.ignored == kMostIgnoredLines + 1 then
    Log("ignored: more events; no more are logged")
  end
end

-- Why a stroke of the point being played may not be played, or nil: it
-- must be the turn of its team and stroke (the server's serve first, then
-- the other team's return of each good ball), from near where this client
-- sees the player, dated after the event before it and not ahead of this
-- clock.
function TennisMatch:WhyNotStroke(p)
  local turn = self.turn
  if not self.started then
    turn = {team = self.server, stroke = 0}
  end
  if not turn then
    return "the point's ball is already faulty"
  end
  if p.team ~= turn.team or p.stroke ~= turn.stroke then
    return string.format("out of turn (stroke %d of team %d expected)", turn.stroke, turn.team)
  end
  local player = self.players[p.team]
  if not player.isMaster then
    player:Step(Now())
  end
  local distance = player:DistanceToRun(p.fromX, p.fromZ)
  if distance > kStrokeTolerance then
    return string.format("played %.0f cm from the player", distance)
  end
  local last = self.lastDate or self.startDate
  if p.date <= last then
    return string.format("dated %.0f ms before the event it follows", last - p.date)
  end
  if p.date > Now() + kClockSlack then
    return string.format("dated %.0f ms ahead of this clock", p.date - Now())
  end
  return nil
end

function TennisMatch:MayStrike(p)
  local why = self:WhyNotStroke(p)
  if why then
    self:Ignored(string.format("stroke %d of point %d from team %d: %s", p.stroke, p.point + 1, p.team, why))
    return false
  end
  return true
end

-- A miss is the player's who had to return the last good ball.
function TennisMatch:MayMiss(p)
  local turn = self.turn
  local why
  if not turn or turn.stroke == 0 or p.team ~= turn.team or p.stroke ~= turn.stroke - 1 then
    why = "out of turn"
  elseif p.date <= (self.lastDate or self.startDate) or p.date > Now() + kClockSlack then
    why = "out of date"
  end
  if why then
    self:Ignored(string.format("miss of stroke %d of point %d by team %d: %s", p.stroke, p.point + 1, p.team, why))
    return false
  end
  self.lastDate = p.date
  return true
end

-- A stroke of the point being played, from either master: both sides make
-- the same flight and judge it alike. The fault, or nil for a good ball.
function TennisMatch:OnStroke(p)
  self.lastDate = p.date
  local from = {p.fromX, p.fromY, p.fromZ}
  self:SettleBall(math.min(p.date, Now()))
  -- The last path first: its functions go back to the manager's pools, the
  -- new flight may be one of them.
  local trajectory = self:Trajectory()
  trajectory:Clear()
  local flight = NewFlight(p.kind, from, p.toX, p.toZ)
  local path = FollowFlight(trajectory, flight, self.radius)
  local first, second = path.bounces[1], path.bounces[2]
  local duration = first and first.at or path.length
  -- From the stroke's date: both clients show the same ball at the same
  -- date (a relayed stroke comes a little late and catches up).
  local start = math.min(p.date, Now())
  self.flight = {path = path, start = start, duration = duration, toX = first and first.pos[1] or p.toX,
    toZ = first and first.pos[3] or p.toZ, secondBounceAt = start + (second and second.at or path.length),
    stroke = p.stroke, team = p.team, kind = p.kind}
  local why = self:Judge(p.team, path)
  Log(string.format("stroke %d of point %d: team %d plays a %s", p.stroke, self.points + 1, p.team,
    (Strokes[p.kind] or Strokes[kFlat]).name))
  if why then
    self.turn = nil
    self.pending = {at = self.flight.start + duration, team = p.team == 1 and 2 or 1, why = why}
    return why
  end
  self.turn = {team = p.team == 1 and 2 or 1, stroke = p.stroke + 1}
  local receiver = self.players[p.team == 1 and 2 or 1]
  if receiver.isMaster then
    Dispatcher:SendEvent(Event.TennisIncoming:New("Referee", self:MasterName(receiver.team),
      {point = self.points, stroke = p.stroke}))
  end
  return nil
end

-- `date`: when the point ended on the shared clock (the faulty ball's
-- landing, the miss).
function TennisMatch:AwardPoint(team, why, date)
  self:SettleBall(date or Now())
  self.pending = nil
  self.points = self.points + 1
  local result = Match.Score:AddPointFromId(team)
  Log(string.format("point %d won by team %d (%s) %s", self.points, team, why, self:ScoreText()))
  self:ShowScore()
  if result.hasWonGame then
    self.server = self.server == 1 and 2 or 1
  end
  -- The ball goes at the next frame (not while a check holds the court).
  self.flight = nil
  if result.hasWonMatch then
    self:End(team)
  end
end

function TennisMatch:End(team)
  self.over = true
  self.endedAt = Now()
  self.winner = team
  Log(string.format("match won by team %d (%s) %s", team, self.names[team], self:ScoreText()))
  self:ShowResult(self:ResultText(team))
  for side = 1, 2 do
    if self.players[side].isMaster then
      Dispatcher:SendEvent(Event.TennisWait:New("Referee", self:MasterName(side), {point = self.points}))
    end
  end
  -- Both clients report the match's end: the host takes the room master's
  -- once the other's agrees.
  if not self.practice then
    GameEngine.Network:SendMissionEnd({endReason = 1, winningTeamId = team})
  end
end

-- The winner and the games of the last set, for the result's panel.
function TennisMatch:ResultText(team)
  local sets = Match.Score:GetScore().sets or {}
  local set = sets[#sets] or {0, 0}
  return string.format("Winner: %s\nGames %d-%d", tostring(self.names[team]), set[1] or 0, set[2] or 0)
end

-- The end on screen: the result's panel (Interface/IngameElements.ui) in
-- the window's middle over the court, until the module goes. With
-- Racqel.statePath, "<path>.result" says where it is for a check of the
-- window ("rect X Y W H", then "text" and the text, lines joined by "|").
local kResultFile = "Interface/IngameElements.ui"
local kResultWidth, kResultHeight = 400, 96
function TennisMatch:ShowResult(text)
  self.resultText = text
  Log("shown: " .. (text:gsub("\n", " - ")))
  local panel = self.resultPanel
  if not panel and GUI and GUI.Main and GUI.LoadUI then
    local document = GUI:LoadUI(kResultFile)
    panel = document and document:LoadWidgetInRoot("ResultPanel", GUI.Main)
    if not panel then
      Log("cannot load ResultPanel of " .. kResultFile)
    end
    self.resultPanel = panel
  end
  if not panel then
    -- Without the panel, the interface's line says it.
    local winner = self:Widget("winnerLabel")
    if winner then
      winner:SetText((text:gsub("\n", " - ")))
    end
    return
  end
  panel:SetText(text)
  local width = GUI.Main.GetWidth and GUI.Main:GetWidth() or 640
  local height = GUI.Main.GetHeight and GUI.Main:GetHeight() or 480
  local x = math.max(math.floor((width - kResultWidth) / 2), 0)
  local y = math.max(math.floor((height - kResultHeight) / 2), 0)
  panel:SetPosition(x, y)
  panel:SetCollapsed(false)
  if Racqel.statePath and not self.practice then
    local file = io.open(Racqel.statePath .. ".result.new", "w")
    if file then
      file:write(string.format("rect %d %d %d %d\ntext %s\n", x, y, kResultWidth, kResultHeight,
        (text:gsub("\n", "|"))))
      file:close()
      os.rename(Racqel.statePath .. ".result.new", Racqel.statePath .. ".result")
    end
  end
end

-- The other player left: the match stops where it is, the ball and the
-- leaver's player gone from the court.
function TennisMatch:Abort()
  self.over = true
  self.aborted = true
  self.endedAt = Now()
  self.flight = nil
  if self.ball then
    self.ball:Hide()
  end
  local leaver = self.players and self.players[self.otherTeam]
  if leaver and leaver.element then
    leaver.element:SetAttributesTable({IsInvisible = 1})
  end
  Log("match aborted at " .. self:ScoreText())
  self:WriteAbortState()
end

-- The other master's event, relayed by the match host, for its ghost here.
function TennisMatch:OnAvatarEvent(event)
  if self.aborted then
    return
  end
  local name = event:GetName()
  local p = event:GetParametersTable() or {}
  -- Only the other team's master speaks for its player.
  if (p.team ~= 1 and p.team ~= 2) or p.team == self.team or self.players[p.team].isMaster then
    self:Ignored("event " .. tostring(name) .. " of team " .. tostring(p.team))
    return
  end
  local needed = {TennisStroke = {"point", "stroke", "kind", "fromX", "fromY", "fromZ", "toX", "toZ", "date"},
    TennisMiss = {"point", "stroke", "date"}, TennisMove = {"x", "z", "toX", "toZ", "date"}}
  if not needed[name] then
    self:Ignored("event " .. tostring(name))
    return
  end
  for _, key in ipairs(needed[name]) do
    -- Dates are the clock's milliseconds; positions and counts are small.
    local limit = key == "date" and 1e15 or 1e6
    if type(p[key]) ~= "number" or p[key] ~= p[key] or math.abs(p[key]) > limit then
      self:Ignored("event " .. tostring(name) .. " with a bad " .. key)
      return
    end
  end
  Dispatcher:SendEvent(Event[name]:New(self:MasterName(p.team), self:GhostName(p.team), p))
end

function TennisMatch:Frame()
  if self.frozen then
    return
  end
  -- A while after the end the players rest: the court may be gone.
  if self.over and Now() > self.endedAt + 2 * kPointPause then
    return
  end
  -- The agents' ticks: the referee waits for the start date.
  Dispatcher:Tick()
  -- The ball along its path, through its bounces; none between points.
  if self.ball and not self.held then
    if self.flight and self.trajectory then
      local t = math.max(0, math.min(Now() - self.flight.start, self.flight.path.length))
      local pos = self.trajectory:GetPosAt(t)
      self.ball:Show()
      self.ball:SetPos(pos[1], math.max(pos[2], self.radius), pos[3])
    else
      self.ball:Hide()
    end
  end
  self:WriteState()
end

-- Racqel.statePath (a start script's) names the file prefix a check of the
-- windows reads: "<path>.positions" gets the players' and the ball's places
-- at every 250 ms of the shared clock ("at DATE p1x p1z p2x p2z bx by bz");
-- while a file "<path>.hold" exists the elements stay where they are drawn
-- and "<path>.held" holds their places, projected by the court's camera
-- into the window (its size first: the interface's, else
-- Brisk_SAMPLE_WIDTH x Brisk_SAMPLE_HEIGHT), and the score's place on
-- screen.
local kPositionPeriod = 250
local kPositionLag = 500

local function Exists(path)
  local file = io.open(path, "r")
  if file then
    file:close()
    return true
  end
  return false
end

local function WriteFile(path, text, mode)
  local file = io.open(path .. (mode and "" or ".new"), mode or "w")
  if not file then
    return
  end
  file:write(text)
  file:close()
  if not mode then
    os.rename(path .. ".new", path)
  end
end

-- The ball's places at the dates to be written that the flight ending now
-- (a new stroke, the point's end at `date`) covers: the next flight's path
-- replaces this one's.
function TennisMatch:SettleBall(date)
  local flight = self.flight
  if not (Racqel.statePath and flight and self.trajectory) then
    return
  end
  self.ballAt = self.ballAt or {}
  local from = math.max(flight.start, (self.lastPositionDate or -math.huge) + 1)
  local g = math.ceil(from / kPositionPeriod) * kPositionPeriod
  while g < date do
    local b = self.trajectory:GetPosAt(math.min(g - flight.start, flight.path.length))
    self.ballAt[g] = {b[1], b[2], b[3]}
    g = g + kPositionPeriod
  end
end

function TennisMatch:PositionsAt(date)
  local values = {}
  for team = 1, 2 do
    local x, z = self.players[team]:PosAt(date)
    values[#values + 1] = x
    values[#values + 1] = z
  end
  -- Out of play (between points): under the court.
  local b = {0, -100, 0}
  local settled = self.ballAt and self.ballAt[date]
  if settled then
    b = settled
    self.ballAt[date] = nil
  elseif self.flight and self.trajectory and date >= self.flight.start then
    b = self.trajectory:GetPosAt(math.min(date - self.flight.start, self.flight.path.length))
  end
  values[#values + 1] = b[1]
  values[#values + 1] = b[2]
  values[#values + 1] = b[3]
  return values
end

function TennisMatch:WriteState()
  local path = Racqel.statePath
  if not path or self.practice then
    return
  end
  local now = Now()
  if self.started and not self.over then
    -- A while after the date: the other client's events of that moment
    -- have come (both then place alike).
    local date = math.floor((now - kPositionLag) / kPositionPeriod) * kPositionPeriod
    if date ~= self.lastPositionDate then
      self.lastPositionDate = date
      local v = self:PositionsAt(date)
      WriteFile(path .. ".positions", string.format("at %d %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", date, v[1], v[2],
        v[3], v[4], v[5], v[6], v[7]), "a")
    end
  end
  local hold = Exists(path .. ".hold")
  if hold and not self.held then
    self.held = true
    WriteFile(path .. ".held", self:FrameLines(now))
  elseif not hold and self.held then
    self.held = false
    os.remove(path .. ".held")
  end
end

-- At an abort: where the players stood as drawn then (RUN/ROLE/state.abort,
-- lines as the held frame's).
function TennisMatch:WriteAbortState()
  if Racqel.statePath and not self.practice then
    WriteFile(Racqel.statePath .. ".abort", self:FrameLines(Now()))
  end
end

-- The held frame's lines: the window, the date, the score and the players',
-- ball's, shadow's and floor's points through the court's camera.
function TennisMatch:FrameLines(now)
  local w = tonumber(os.getenv("Brisk_SAMPLE_WIDTH") or "") or 640
  local h = tonumber(os.getenv("Brisk_SAMPLE_HEIGHT") or "") or 480
  local main = GUI and GUI.Main
  if main and main.GetWidth and main:GetWidth() > 0 and main:GetHeight() > 0 then
    w, h = main:GetWidth(), main:GetHeight()
  end
  local camera = CameraDirector and CameraDirector:GetCurrentCameraman()
  local lines = {string.format("window %d %d", w, h), string.format("date %d", now), "points " .. self.points,
    "score " .. self:ScoreText()}
  local function Point(name, p)
    local x, y = -1, -1
    if camera then
      x, y = SportProject(camera, p, w, h)
    end
    lines[#lines + 1] = string.format("%s %d %d %.1f %.1f %.1f", name, x, y, p[1], p[2], p[3])
  end
  for team = 1, 2 do
    local element = self.players[team].element
    Point("player" .. team, element and element:GetPos() or {0, 0, 0})
  end
  Point("ball", self.ball and self.ball:GetPos() or {0, 0, 0})
  local shadow = self.ball and self.ball:GetShadow()
  Point("shadow", shadow and shadow:GetPos() or {0, 0, 0})
  Point("floor", {150, 0, -220})
  local label = self:Widget("scoreLabel")
  if label then
    lines[#lines + 1] = string.format("label %d %d %d %d", label:GlobalPositionX(), label:GlobalPositionY(),
      label:GetWidth(), label:GetHeight())
  end
  return table.concat(lines, "\n") .. "\n"
end

-- Where the players and the ball stand, one "name x y z" line each (world
-- centimetres: the element's origin, the centre of its box).
function TennisMatch:Describe()
  local lines = {}
  for team = 1, 2 do
    local p = self.players[team].pos
    lines[#lines + 1] = string.format("player%d %.1f %.1f %.1f", team, p[1], 85, p[3])
  end
  if self.ball then
    local b = self.ball:GetPos()
    lines[#lines + 1] = string.format("ball %.1f %.1f %.1f", b[1], b[2], b[3])
  end
  lines[#lines + 1] = "points " .. self.points
  lines[#lines + 1] = "score " .. self:ScoreText()
  return table.concat(lines, "\n") .. "\n"
end

-- The keys of Commands/GameCommands.xml for the local player.
function TennisMatch:Key(name, down)
  local mine = self.players[self.team]
  if not mine then
    return
  end
  -- A strike stays asked for until a stroke or a new order uses it.
  if name == "strike" then
    if down then
      Log("strike key of team " .. self.team)
      mine.keys.strike = true
    end
  else
    mine.keys[name] = down
  end
end

function Racqel.Key(name, down)
  if Racqel.match then
    Racqel.match:Key(name, down)
  end
end

return TennisMatch
