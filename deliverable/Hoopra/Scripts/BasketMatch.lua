-- The basketball sample match: a basket at each end of the court along x
-- (team 1 attacks the right one, team 2 the left one), where the
-- statecharts play to and the ball's callbacks. Positions in centimetres,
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
  -- The holder shoots this near the ring (along the floor), the shot's
  -- speed along the floor; a loose ball this low is in reach of the hands.
  shootRange = 300,
  shotSpeed = 0.3,
  takeHeight = 130,
}

local starts = {
  Mmax_A = {-350, 0, 250}, Mmax_C = {-150, 0, 450}, Mmax_B = {120, 0, 500}, Mmax_D = {380, 0, 350},
}
for _, player in ipairs(BallMatch.players) do
  player.start = starts[player.name]
end

local jumpSpeed = 0.6

-- The floor under the ring the team attacks.
function Basket.Target(team)
  local ring = baskets[team].ring
  return {ring[1], 0, ring[3]}
end

-- Across the court is along z, from its middle line.
function Basket.Across(p) return p[3] - Basket.centre[3] end
function Basket.AcrossBy(d) return {0, 0, d} end

function Basket.IsOut(p)
  local zone, margin = Basket.zone, 50
  return p[1] < zone[1][1] - margin or p[1] > zone[2][1] + margin or p[3] < zone[1][3] - margin or
    p[3] > zone[2][3] + margin
end

-- Where a flight from `origin` at `speed` comes down through the ring's
-- height (the engine's gravity), and how far that is from the ring's middle
-- across, and when; nil when it never comes down there.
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
  return math.sqrt((x - ring[1]) ^ 2 + (z - ring[3]) ^ 2), t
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
  local across, through
  if origin and speed then
    across, through = DropThroughRingHeight(origin, speed, basket.ring)
  end
  if not across then
    return
  end
  if across <= ringRadius - Basket.ballRadius then
    -- The basket's time into the flight: the restart is reckoned from it.
    trajectory.scoreTime = through
    trajectory.scoring = {team = basket.team, points = 2, how = "basket"}
    trajectory:AddCollisionCallbackByName("BallFunction", "BallEnterRingCollision", {rings = rings,
      eventSource = source, eventDest = dest})
    trajectory:AddCollisionCallbackByName("SmoothFunction", "SmoothEnterBasketCollision", {baskets = {{
      center = basket.ring, teamId = basket.team}}, collisionTime = 100, eventSource = source, eventDest = dest})
  elseif across <= ringRadius + Basket.ballRadius then
    trajectory:AddCollisionCallbackByName("BallFunction", "BallExitRingCollision", {rings = rings,
      ringRestitution = 0.5, ringReboundScale = 1, eventSource = source, eventDest = dest})
  end
end

-- The dunk leaves the ball just above the ring on the court's side,
-- falling through it.
function Basket.DunkDrop(player)
  local basket = baskets[player.team]
  local n = basket.normal
  return V.Add(basket.ring, {n[1] * 15, 30, n[3] * 15}), {-n[1] * 0.1, -0.2, -n[3] * 0.1}
end

-- A run, a pass to a team-mate, a jump shot at the ring (aimed from the
-- jump's top as it comes, BallMatch's OnGhostJumpTop) or a dunk, from where
-- the player stands when the order takes effect. A pass answers whether the
-- ball went.
function Basket.PlayStep(match, player, step)
  local date = match:OrderDate()
  if step.run then
    match:Order(player, "PlayRun", {_dest = step.run, _duration = step.duration or 500})
  elseif step.pass then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to pass")
      return false
    end
    local receiver = match:Player(step.pass)
    local from = V.Add(match:PosAt(player.name, date), {0, 120, 0})
    local to = V.Add(match:PosAt(receiver.name, date), {0, 120, 0})
    local duration = math.max(V.Length(V.Sub(to, from)) / 0.7, 300)
    return match:Pass(player, receiver.name, from, V.Aim(from, to, duration), step.reachable)
  elseif step.jumpShot or step.shoot then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to shoot")
      return false
    end
    match:Order(player, "PlayJumpShot", {_jumpSpeed = {0, jumpSpeed, 0}, _target = baskets[player.team].ring,
      _kind = 2})
  elseif step.dunk then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to dunk")
      return false
    end
    local basket = baskets[player.team]
    match:Order(player, "PlayDunk", {_dest = V.Add(basket.ring, {-basket.normal[1] * -20, 20, 0})})
  end
  return true
end

BallMatch:Begin(Basket)
