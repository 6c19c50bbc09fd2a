-- The basketball sample match: a basket at each end of the court along x
-- (team 1 attacks the right one, team 2 the left one), the plan the
-- statecharts play and the ball's callbacks. Positions in centimetres,
-- times in milliseconds.
dofile("../Zandor/Scripts/BallMatch.lua")
local V = BallMatch.Vec

local ringRadius, ringHeight = 23, 305
local baskets = {
  {team = 1, ring = {450, ringHeight, 300}, board = {490, ringHeight + 40, 300}, normal = {-1, 0, 0}},
  {team = 2, ring = {-450, ringHeight, 300}, board = {-490, ringHeight + 40, 300}, normal = {1, 0, 0}},
}

local Basket = {
  name = "Hoopra",
  ballClass = "BasketBall",
  ballRadius = 12,
  -- The centre circle's middle.
  centre = {0, 0, 300},
  -- A point of the floor clear of the lines, for the checks of the window.
  courtPoint = {-250, 0, 520},
  zone = {{-560, 0, -50}, {560, 0, 650}},
  timeLimit = 30000,
  scoreLimit = 9,
  -- The ball leaves the hands this far above the player's feet.
  handOffset = {0, 200, 0},
}

local starts = {
  Mmax_A = {-350, 0, 250}, Mmax_C = {-150, 0, 450}, Mmax_B = {120, 0, 500}, Mmax_D = {380, 0, 350},
}
for _, player in ipairs(BallMatch.players) do
  player.start = starts[player.name]
end

local jumpSpeed, jumpGravity = 0.6, 0.003

Basket.plan = {
  {at = 500, who = "Mmax_A", run = {150, 0, 350}, duration = 700},
  {at = 700, who = "Mmax_C", run = {300, 0, 250}, duration = 600},
  {at = 1500, who = "Mmax_A", pass = "Mmax_C"},
  {at = 1700, who = "Mmax_B", run = {250, 0, 300}, duration = 900},
  {at = 2800, who = "Mmax_C", jumpShot = 1},
  -- After the basket team 2 starts from the centre.
  {at = 4300, who = "Mmax_D", run = {-250, 0, 400}, duration = 600},
  {at = 5000, who = "Mmax_B", pass = "Mmax_D"},
  {at = 5300, who = "Mmax_C", run = {-150, 0, 380}, duration = 1000},
  -- Aimed at the front of the rim: off it and out.
  {at = 6500, who = "Mmax_D", jumpShot = 2, miss = true},
  -- The rebound goes to team 1, whose avatar runs in and dunks.
  {at = 8600, who = "Mmax_A", run = {400, 0, 300}, duration = 900},
  {at = 9700, who = "Mmax_A", dunk = 1},
}

-- Where a flight from `origin` at `speed` comes down through the ring's
-- height (the engine's gravity), and how far that is from the ring's middle
-- across; nil when it never comes down there.
local function DropThroughRingHeight(origin, speed, ring)
  local g = 0.000981
  -- origin.y + vy t - g t^2 / 2 = ring height, the later root.
  local a, b, c = -0.5 * g, speed[2], origin[2] - ring[2]
  local d = b * b - 4 * a * c
  if d < 0 then
    return nil
  end
  local t = (-b - math.sqrt(d)) / (2 * a)
  if t <= 0 then
    return nil
  end
  local x, z = origin[1] + speed[1] * t, origin[3] + speed[3] * t
  return math.sqrt((x - ring[1]) ^ 2 + (z - ring[3]) ^ 2)
end

-- A pass meets the court; a shot at the team's basket, the board behind it,
-- and the ring as the flight meets it: coming down wholly inside the ring
-- it drops in (a basket); on the rim it bounces out (a miss); wide of both,
-- the ring plays no part.
function Basket.AddBallCallbacks(trajectory, kind, team, source, dest, origin, speed)
  local basket = baskets[team]
  trajectory:AddCollisionCallbackByName("BallFunction", "BallCourtCollision", {groundRestitution = 0.7,
    groundReboundScale = 0.8, minYBallSpeedToRebound = 0.1, rollingBallFriction = 0.001})
  if kind == 1 then
    return
  end
  local rings = {{center = basket.ring, radius = ringRadius}}
  trajectory:AddCollisionCallbackByName("BallFunction", "BallBoardCollision", {boards = {{center = basket.board,
    normal = basket.normal}}, boardRestitution = 0.6, boardReboundScale = 1, eventSource = source, eventDest = dest})
  local across = origin and speed and DropThroughRingHeight(origin, speed, basket.ring)
  if not across then
    return
  end
  if across <= ringRadius - Basket.ballRadius then
    trajectory:AddCollisionCallbackByName("BallFunction", "BallEnterRingCollision", {rings = rings,
      eventSource = source, eventDest = dest})
    trajectory:AddCollisionCallbackByName("SmoothFunction", "SmoothEnterBasketCollision", {baskets = {{
      center = basket.ring, teamId = basket.team}}, collisionTime = 100, eventSource = source, eventDest = dest})
  elseif across <= ringRadius + Basket.ballRadius then
    trajectory:AddCollisionCallbackByName("BallFunction", "BallExitRingCollision", {rings = rings,
      ringRestitution = 0.5, ringReboundScale = 1, eventSource = source, eventDest = dest})
  end
end

local function Aim(origin, target, duration)
  local g = -0.000981
  local d = V.Sub(target, origin)
  return {d[1] / duration, (d[2] - 0.5 * g * duration * duration) / duration, d[3] / duration}
end

-- The jump's top: straight up from where the player stands.
local function JumpTop(from)
  local top = jumpSpeed * jumpSpeed / (2 * jumpGravity)
  return V.Add(from, {0, top, 0})
end

-- After a miss the defending team takes the rebound.
function Basket.AfterMiss(match)
  local shooter = match.lastKicker
  local taker = match.players[shooter and shooter.team == 2 and 1 or 3]
  TimerManager:SendGameDelayedEvent(Event.OnBallTaken:New("Referee_LUA", taker.name, {}), 800)
end

-- The dunk leaves the ball just above the ring on the court's side,
-- falling through it.
function Basket.DunkDrop(player)
  local basket = baskets[player.team]
  local n = basket.normal
  return V.Add(basket.ring, {n[1] * 15, 30, n[3] * 15}), {-n[1] * 0.1, -0.2, -n[3] * 0.1}
end

function Basket.PlayStep(match, player, step)
  if step.run then
    match:Order(player, "PlayRun", {_dest = step.run, _duration = step.duration or 500})
  elseif step.pass then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to pass")
      return
    end
    local receiver = match:Player(step.pass)
    local from, to = match:PosOf(player.name), match:PosOf(receiver.name)
    local duration = math.max(V.Length(V.Sub(to, from)) / 0.7, 300)
    match:Pass(player, receiver.name, Aim(V.Add(from, {0, 120, 0}), V.Add(to, {0, 120, 0}), duration))
  elseif step.jumpShot or step.shoot then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to shoot")
      return
    end
    local basket = baskets[player.team]
    local origin = V.Add(JumpTop(match:PosOf(player.name)), Basket.handOffset)
    -- A shot the plan misses comes down on the front of the rim; the flight
    -- decides (AddBallCallbacks).
    local target = step.miss and V.Add(basket.ring, V.Scale(basket.normal, 20)) or basket.ring
    local duration = math.max(V.Length(V.Flat(V.Sub(target, origin))) / 0.3, 500)
    match:Order(player, "PlayJumpShot", {_jumpSpeed = {0, jumpSpeed, 0}, _shotSpeed = Aim(origin, target, duration),
      _kind = 2})
  elseif step.dunk then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to dunk")
      return
    end
    local basket = baskets[player.team]
    match:Order(player, "PlayDunk", {_dest = V.Add(basket.ring, {-basket.normal[1] * -20, 20, 0})})
  end
end

BallMatch:Begin(Basket)
