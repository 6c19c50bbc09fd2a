-- The sample's tennis match between two clients. Each client is master of
-- its own player (its moves and strokes go out as avatar events through the
-- match host) and shows the other's player as a ghost that follows them. The
-- ball's flight is made from the stroke on both sides, and each side's
-- referee judges every stroke by the same rules (out, net, second bounce), so
-- the two score models move alike point after point.
--
-- Team 1 plays on the near half (z < 0), team 2 on the far half. The sample
-- court is smaller than a real one so that the court's camera sees it whole
-- (centimetres).
local Court = {
  halfLength = 700,
  halfWidth = 300,
  baselineGap = 60,
}
-- A player runs this fast (cm/s); a ball it cannot reach before its second
-- bounce (this long after the first) is lost.
local kRunSpeed = 320
local kSecondBounceDelay = 450
-- Between two points, and from the start date to the first serve (ms).
local kPointPause = 900
local kFirstServeDelay = 800
-- The ghost's player gets the master's position this often (ms).
local kMovePeriod = 200

local TennisMatch = {}
TennisMatch.__index = TennisMatch
Racqel.TennisMatch = TennisMatch

-- The events the players' masters send their ghosts; numbers only, so that
-- they travel in the match's event messages.
local eventsRegistered = false
local function RegisterEvents()
  if eventsRegistered then
    return
  end
  eventsRegistered = true
  Event:RegisterEventDef("TennisStroke", {Event:Number("point"), Event:Number("stroke"), Event:Number("team"),
    Event:Number("fromX"), Event:Number("fromY"), Event:Number("fromZ"), Event:Number("toX"), Event:Number("toZ")})
  Event:RegisterEventDef("TennisMiss", {Event:Number("point"), Event:Number("stroke"), Event:Number("team")})
  Event:RegisterEventDef("TennisMove", {Event:Number("team"), Event:Number("x"), Event:Number("z")})
end

local function Log(text)
  print("tennis: " .. text)
end

local function Now()
  return GameEngine.Network:GetTime()
end

-- A small statechart: named states with Start, Tick and event handlers, one
-- current state a chart; a transition ends the state and starts the next.
local Chart = {}
Chart.__index = Chart

function Chart.New(name, owner, states, first)
  local chart = setmetatable({name = name, owner = owner, states = states}, Chart)
  chart:Transition(first)
  return chart
end

function Chart:Transition(stateName, ...)
  local state = self.states[stateName]
  if not state then
    Log(self.name .. ": no state " .. tostring(stateName))
    return
  end
  local old = self.current and self.states[self.current]
  if old and old.End then
    old.End(self.owner)
  end
  self.current = stateName
  if state.Start then
    state.Start(self.owner, ...)
  end
end

function Chart:Tick(now)
  local state = self.states[self.current]
  if state and state.Tick then
    state.Tick(self.owner, now)
  end
end

function Chart:Send(eventName, ...)
  local state = self.states[self.current]
  local handler = state and state[eventName]
  if handler then
    handler(self.owner, ...)
    return true
  end
  return false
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
local function NewFlight(from, toX, toZ)
  -- A lob of the game design from the racket down to the ground.
  return TrajectoryManager:NewBallFunction({SP = {from[1], from[2], from[3]}, EP = {toX, 0, toZ}, effect = 5,
    type = 3, zone = 3, lobTimeScale = 1, strikeHitPowerValue = 0, collidesWithNet = true, maxRebounds = 1})
end

----------------------------------------------------------------------------
-- A player: the master moves and strikes (by its statechart or the keys);
-- the ghost follows the master's events.
----------------------------------------------------------------------------
local Player = {}
Player.__index = Player

function Player.New(match, team, element, isMaster)
  local player = setmetatable({match = match, team = team, element = element, isMaster = isMaster}, Player)
  player.pos = {0, 0, Side(team) * (Court.halfLength - Court.baselineGap)}
  player.target = {player.pos[1], player.pos[3]}
  player.lastMoveSent = 0
  player.keys = {}
  if element then
    element:SetScale(0.5, 1.7, 0.5)
    element:SetRenderColor(team == 1 and "220 40 40 255" or "40 80 230 255")
  end
  player:Place()
  return player
end

function Player:Place()
  if self.element then
    self.element:SetPos(self.pos[1], 85, self.pos[3])
  end
end

function Player:MoveTowards(x, z, dt)
  local dx, dz = x - self.pos[1], z - self.pos[3]
  local distance = math.sqrt(dx * dx + dz * dz)
  local step = kRunSpeed * dt * 0.001
  if distance <= step then
    self.pos[1], self.pos[3] = x, z
  else
    self.pos[1] = self.pos[1] + dx / distance * step
    self.pos[3] = self.pos[3] + dz / distance * step
  end
  self:Place()
end

-- The statechart of a master player.
local masterStates = {
  Waiting = {
    Tick = function(self, now)
      self:Follow(now)
    end,
  },
  Serving = {
    Start = function(self, now)
      self.serveAt = now + (self.match.points == 0 and kFirstServeDelay or kPointPause)
      local side = Side(self.team)
      self.target = {side * -40, side * (Court.halfLength - Court.baselineGap)}
    end,
    Tick = function(self, now)
      self:Follow(now)
      if now >= self.serveAt and (self.match.autoPlay or self.keys.strike) then
        self.keys.strike = false
        self:Strike(0)
        self.chart:Transition("Watching")
      end
    end,
  },
  -- Its own ball in the air: back to the middle of its baseline.
  Watching = {
    Start = function(self)
      self.target = {0, Side(self.team) * (Court.halfLength - Court.baselineGap)}
    end,
    Tick = function(self, now)
      self:Follow(now)
    end,
  },
  -- The other's ball comes: run to its predicted landing, strike it before
  -- its second bounce, or give the point.
  Running = {
    Start = function(self, flight)
      self.incoming = flight
      self.landing = {flight.toX, flight.toZ + Side(self.team) * 40}
      self.target = {self.landing[1], self.landing[2]}
      local dx, dz = self.target[1] - self.pos[1], self.target[2] - self.pos[3]
      local needed = math.sqrt(dx * dx + dz * dz) / kRunSpeed * 1000
      self.reachable = needed <= flight.duration + kSecondBounceDelay
      self.strikeAt = flight.start + flight.duration + 150
      self.lostAt = flight.start + flight.duration + kSecondBounceDelay
    end,
    Tick = function(self, now)
      self:Follow(now)
      if self.match.autoPlay then
        if self.reachable and now >= self.strikeAt then
          self:Strike(self.incoming.stroke + 1)
          self.chart:Transition("Watching")
        elseif not self.reachable and now >= self.lostAt then
          self:Miss()
        end
      else
        -- The keys' player strikes only near where the ball comes down.
        local dx, dz = self.landing[1] - self.pos[1], self.landing[2] - self.pos[3]
        local near = dx * dx + dz * dz <= 90 * 90
        if self.keys.strike and near and now >= self.incoming.start + self.incoming.duration then
          self.keys.strike = false
          self:Strike(self.incoming.stroke + 1)
          self.chart:Transition("Watching")
        elseif now >= self.lostAt then
          self:Miss()
        end
      end
    end,
  },
}

function Player:StartChart()
  if self.isMaster then
    self.chart = Chart.New("master_Avatar_" .. self.team, self, masterStates, "Waiting")
  end
end

-- The master's own target (statechart) or the keys'; the ghost goes where
-- its master's last move put it.
function Player:Follow(now)
  local dt = now - (self.lastTick or now)
  self.lastTick = now
  if self.isMaster and not self.match.autoPlay then
    local dx = (self.keys.right and 1 or 0) - (self.keys.left and 1 or 0)
    local dz = (self.keys.up and 1 or 0) - (self.keys.down and 1 or 0)
    if dx ~= 0 or dz ~= 0 then
      self.target = {self.pos[1] + dx * 100, self.pos[3] + dz * 100}
    else
      self.target = {self.pos[1], self.pos[3]}
    end
  end
  local side = Side(self.team)
  local x = Clamp(self.target[1], -Court.halfWidth - 150, Court.halfWidth + 150)
  local z = side < 0 and Clamp(self.target[2], -Court.halfLength - 200, -60)
    or Clamp(self.target[2], 60, Court.halfLength + 200)
  self:MoveTowards(x, z, dt)
  if self.isMaster and now - self.lastMoveSent >= kMovePeriod then
    self.lastMoveSent = now
    local moved = self.pos[1] ~= self.sentX or self.pos[3] ~= self.sentZ
    if moved then
      self.sentX, self.sentZ = self.pos[1], self.pos[3]
      self.match:SendToGhost(Event.TennisMove:New(self.match:MasterName(self.team), self.match:GhostName(self.team),
        {team = self.team, x = self.pos[1], z = self.pos[3]}))
    end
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
  elseif r < 0.22 then
    -- A mishit: down on its own side, short of the net.
    return x, -other * 150
  elseif r < 0.30 then
    x = (x < 0 and -1 or 1) * (Court.halfWidth + 90)
  end
  return x, other * depth
end

function Player:Strike(stroke)
  local toX, toZ
  if self.match.autoPlay then
    toX, toZ = self:ChooseTarget(stroke)
  else
    -- A human's stroke: across the court from where it stands.
    toX = Clamp(-self.pos[1] * 0.8, -Court.halfWidth + 40, Court.halfWidth - 40)
    toZ = -Side(self.team) * (Court.halfLength - 200)
  end
  local from = {self.pos[1], 100, self.pos[3]}
  local event = Event.TennisStroke:New(self.match:MasterName(self.team), self.match:GhostName(self.team),
    {point = self.match.points, stroke = stroke, team = self.team, fromX = from[1], fromY = from[2], fromZ = from[3],
     toX = toX, toZ = toZ})
  self.match:SendToGhost(event)
  self.match:OnStroke(self.match.points, stroke, self.team, from, toX, toZ)
end

function Player:Miss()
  local stroke = self.incoming and self.incoming.stroke or 0
  self.match:SendToGhost(Event.TennisMiss:New(self.match:MasterName(self.team), self.match:GhostName(self.team),
    {point = self.match.points, stroke = stroke, team = self.team}))
  self.match:OnMiss(self.match.points, stroke, self.team)
end

----------------------------------------------------------------------------
-- The referee: judges the strokes and gives the points to the score model.
----------------------------------------------------------------------------
local Referee = {}
Referee.__index = Referee

function Referee.New(match)
  return setmetatable({match = match}, Referee)
end

-- "out", "net" or nil for a good stroke of `team` landing at x, z.
function Referee:Judge(team, toX, toZ)
  local other = -Side(team)
  if toZ * other <= 0 then
    return "net"
  end
  if math.abs(toX) > Court.halfWidth or math.abs(toZ) > Court.halfLength then
    return "out"
  end
  return nil
end

----------------------------------------------------------------------------
-- The match.
----------------------------------------------------------------------------
-- `practice`: no match host; this client is master of both players, both
-- driven by their statecharts, under the sample's own short rules.
function TennisMatch.New(avatarId, startDate, practice)
  RegisterEvents()
  local self = setmetatable({}, TennisMatch)
  self.avatarId = avatarId
  self.startDate = startDate
  self.points = 0
  self.practice = practice
  self.autoPlay = practice or Racqel.config.Game.AutoPlay == true
  if practice then
    Match:Reset({GameType = 0, WinningGames = 2, WinningSets = 1, UseTwoGameDifference = false, UseTieBreak = false})
  end
  local rules = Match and Match.GameRules
  self.team = (not practice) and rules and rules:GetTeamIdForAvatarId(avatarId) or 1
  if self.team ~= 1 and self.team ~= 2 then
    self.team = 1
  end
  self.otherTeam = self.team == 1 and 2 or 1
  self.names = {}
  local composition = rules and rules:GetTeamComposition() or {}
  for team = 1, 2 do
    for id in pairs(composition[team] or {}) do
      self.names[team] = (Racqel.config.Names or {})[id] or ("Avatar " .. tostring(id))
    end
    self.names[team] = self.names[team] or ("Team " .. team)
  end
  local all = universe.Level and universe.Level.All or {}
  self.ball = all.SampleBall
  self.referee = Referee.New(self)
  self.players = {}
  for team = 1, 2 do
    self.players[team] = Player.New(self, team, all["Player" .. team], practice or team == self.team)
  end
  if self.ball then
    self.ball:SetScale(0.14, 0.14, 0.14)
    self.ball:SetRenderColor("240 230 40 255")
  end
  if all.CourtNet then
    all.CourtNet:SetScale((2 * Court.halfWidth + 80) / 100, 0.6, 0.06)
    all.CourtNet:SetPos(0, 30, 0)
    all.CourtNet:SetRenderColor("235 235 235 255")
  end
  for team = 1, 2 do
    self.players[team]:StartChart()
  end
  self.server = 1
  self.serveLine = nil
  Log(string.format("match for avatar %d of team %d, %s against %s, %s", avatarId, self.team, self.names[1],
    self.names[2], self.autoPlay and "played by its statechart" or "played by the keys"))
  self:ShowScore()
  return self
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

-- Every chart this client drives, to its state for the next point.
function TennisMatch:ToNextPoint(now)
  for team = 1, 2 do
    local player = self.players[team]
    if player.chart then
      player.chart:Transition(self.server == team and "Serving" or "Waiting", now)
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

-- A stroke by either master: both sides make the same flight and judge it.
function TennisMatch:OnStroke(point, stroke, team, from, toX, toZ)
  if self.over or point ~= self.points then
    return
  end
  local flight = NewFlight(from, toX, toZ)
  local duration = flight:GetDurationToReachGroundInSec(0) * 1000
  self.flight = {fn = flight, start = Now(), duration = duration, toX = toX, toZ = toZ, stroke = stroke, team = team}
  local fault = self.referee:Judge(team, toX, toZ)
  if fault then
    -- The point ends when the ball lands.
    self.pending = {at = self.flight.start + duration, team = team == 1 and 2 or 1, why = fault}
  else
    local receiver = self.players[team == 1 and 2 or 1]
    if receiver.chart then
      receiver.chart:Transition("Running", self.flight)
    end
  end
end

-- The receiver's master gives up the ball: the second bounce.
function TennisMatch:OnMiss(point, stroke, team)
  if self.over or point ~= self.points then
    return
  end
  self:AwardPoint(team == 1 and 2 or 1, "second bounce")
end

function TennisMatch:AwardPoint(team, why)
  self.pending = nil
  self.points = self.points + 1
  local result = Match.Score:AddPointFromId(team)
  local text = self:ScoreText()
  Log(string.format("point %d won by team %d (%s) %s", self.points, team, why, text))
  self:ShowScore()
  if result.hasWonGame then
    self.server = self.server == 1 and 2 or 1
  end
  if result.hasWonMatch then
    self:End(team)
    return
  end
  self.flight = nil
  if self.ball then
    self.ball:Hide()
  end
  self:ToNextPoint(Now())
end

function TennisMatch:End(team)
  self.over = true
  self.winner = team
  Log(string.format("match won by team %d (%s) %s", team, self.names[team], self:ScoreText()))
  local winner = self:Widget("winnerLabel")
  if winner then
    winner:SetText("Winner: " .. self.names[team])
  end
  -- The room master's client reports the match's end.
  if self.team == 1 and not self.practice then
    GameEngine.Network:SendMissionEnd({endReason = 1, winningTeamId = team})
  end
end

-- The other master's event, relayed by the match host.
function TennisMatch:OnAvatarEvent(event)
  local name = event:GetName()
  local p = event:GetParametersTable() or {}
  -- Only the other team's master speaks for its player.
  if (p.team ~= 1 and p.team ~= 2) or p.team == self.team then
    Log("event " .. tostring(name) .. " of team " .. tostring(p.team) .. " ignored")
    return
  end
  local needed = {TennisStroke = {"point", "stroke", "fromX", "fromY", "fromZ", "toX", "toZ"},
    TennisMiss = {"point", "stroke"}, TennisMove = {"x", "z"}}
  for _, key in ipairs(needed[name] or {}) do
    if type(p[key]) ~= "number" or p[key] ~= p[key] or math.abs(p[key]) > 1e6 then
      Log("event " .. tostring(name) .. " with a bad " .. key .. " ignored")
      return
    end
  end
  if name == "TennisStroke" then
    -- A stroke of the next point ends the one still waiting for its landing.
    if self.pending and p.point > self.points then
      self:AwardPoint(self.pending.team, self.pending.why)
    end
    local ghost = self.players[p.team]
    ghost.pos[1], ghost.pos[3] = p.fromX, p.fromZ
    ghost.target = {p.fromX, p.fromZ}
    ghost:Place()
    self:OnStroke(p.point, p.stroke, p.team, {p.fromX, p.fromY, p.fromZ}, p.toX, p.toZ)
  elseif name == "TennisMiss" then
    if self.pending and p.point > self.points then
      self:AwardPoint(self.pending.team, self.pending.why)
    end
    self:OnMiss(p.point, p.stroke, p.team)
  elseif name == "TennisMove" then
    self.players[p.team].target = {p.x, p.z}
  end
end

function TennisMatch:Frame()
  local now = Now()
  if now < self.startDate then
    return
  end
  if self.frozen then
    return
  end
  if not self.started then
    self.started = true
    self:ToNextPoint(now)
  end
  if self.pending and now >= self.pending.at then
    self:AwardPoint(self.pending.team, self.pending.why)
  end
  for team = 1, 2 do
    local player = self.players[team]
    if player.chart then
      player.chart:Tick(now)
    else
      player:Follow(now)
    end
  end
  if self.flight and self.ball then
    local t = math.min(now - self.flight.start, self.flight.duration)
    local pos = self.flight.fn:ComputePos(t)
    self.ball:Show()
    self.ball:SetPos(pos[1], math.max(pos[2], 3.335), pos[3])
  end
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
  if mine then
    mine.keys[name] = down
  end
end

function Racqel.Key(name, down)
  if Racqel.match then
    Racqel.match:Key(name, down)
  end
end

return TennisMatch
