-- The soccer sample match: the court's two goals along z (the camera looks
-- at the far one), the plan the statecharts play and the ball's callbacks.
-- Team 1 attacks the far goal, team 2 the near one. Positions in
-- centimetres, times in milliseconds.
dofile("../Zandor/Scripts/BallMatch.lua")
local V = BallMatch.Vec

local goals = {
  -- The goal mouth's upper corners; the net goes `depth` behind them.
  {team = 1, z = 700, side = 1},
  {team = 2, z = -300, side = -1},
}
local halfWidth, crossbar, depth, postRadius = 150, 200, 80, 6

local Soccer = {
  name = "Golara",
  ballClass = "SoccerBall",
  ballRadius = 11,
  -- The centre spot, on the halfway line.
  centre = {0, 0, 200},
  -- A point of the grass clear of the lines, for the checks of the window.
  courtPoint = {-450, 0, 550},
  zone = {{-600, 0, -300}, {600, 0, 700}},
  timeLimit = 30000,
  scoreLimit = 3,
  arrow = {wantedArrowBodyHeight = 4, wantedArrowBodyWidth = 20, wantedArrowBodyDepth = 10,
    wantedArrowHeadHeight = 8, wantedArrowHeadWidth = 30},
}

local starts = {
  Mmax_A = {-350, 0, 100}, Mmax_C = {-150, 0, 350}, Mmax_B = {120, 0, 450}, Mmax_D = {380, 0, 250},
}
for _, player in ipairs(BallMatch.players) do
  player.start = starts[player.name]
end

-- Each step at its game time after the kick-off, for the master of `who`.
Soccer.plan = {
  {at = 500, who = "Mmax_A", run = {-100, 0, 330}, duration = 800},
  {at = 900, who = "Mmax_C", run = {-300, 0, 480}, duration = 500},
  {at = 1600, who = "Mmax_A", pass = "Mmax_C"},
  {at = 1900, who = "Mmax_B", tackle = "Mmax_C", speed = 0.25},
  {at = 3400, who = "Mmax_C", shoot = {0, 80, 740}},
  -- After the goal team 2 starts from the centre.
  {at = 5500, who = "Mmax_D", run = {300, 0, 250}, duration = 500},
  {at = 6200, who = "Mmax_B", pass = "Mmax_D"},
  {at = 6500, who = "Mmax_A", tackle = "Mmax_D", speed = 0.2},
  {at = 8200, who = "Mmax_D", shoot = {halfWidth + 12, 60, -300}},
}

local function GoalCorners(goal)
  return {halfWidth * goal.side, crossbar, goal.z}, {-halfWidth * goal.side, crossbar, goal.z}
end

-- The court, both goals' posts and nets; the posts tell the referee.
function Soccer.AddBallCallbacks(trajectory, kind, team, source, dest)
  trajectory:AddCollisionCallbackByName("BallFunction", "BallCourtCollision", {groundRestitution = 0.5,
    groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1, rollingBallFriction = 0.0008})
  for _, goal in ipairs(goals) do
    local right, left = GoalCorners(goal)
    trajectory:AddCollisionCallbackByName("BallFunction", "BallGoalPostCollision", {isZoneAGoal = true,
      upRightMostCorner = right, upLeftMostCorner = left, postRadius = postRadius, postCollisionSoftness = 0.6,
      eventSource = source, eventDest = dest})
    trajectory:AddCollisionCallbackByName("BallFunction", "BallGoalNetCollision", {isZoneAGoal = true,
      upRightMostCorner = right, upLeftMostCorner = left, postRadius = postRadius, goalNetOffsetZ = depth,
      netRestitution = 0.2, rollingBallNetFriction = 0.002, ballRadius = Soccer.ballRadius})
  end
end

local function InGoal(goal, p)
  -- Past the goal line on the goal's own side only: short of the far
  -- goal's line is the court, not its net.
  local beyond = (goal.side > 0 and p[3] > goal.z) or (goal.side < 0 and p[3] < goal.z)
  return beyond and math.abs(p[1]) < halfWidth and p[2] < crossbar
end

-- A goal is the net's catch: the first piece of the flight that the net
-- callback began inside a goal files the referee's "OnGoal" at its time.
function Soccer.AfterFlightBuilt(trajectory, kind, team, predictOnly)
  if predictOnly then
    return
  end
  for i = 1, trajectory:GetLastTrajectoryFunctionIndex() do
    local piece = trajectory:GetTrajectoryByIndex(i)
    local t = piece and piece:GetBeginTime()
    if t and t > 0 then
      local p = trajectory:GetPosAt(t)
      for _, goal in ipairs(goals) do
        if InGoal(goal, p) then
          BallMatch.Log(string.format("the net of the %s goal catches the ball at %s, %.0f ms into the flight",
            goal.side > 0 and "far" or "near", BallMatch.Text(p), t))
          trajectory:AddCollisionData(t, {event = "OnGoal", parameters = {_team = goal.team}})
          return
        end
      end
    end
  end
end

-- A flight from `origin` reaching `target` after `duration` under gravity.
local function Aim(origin, target, duration)
  local g = -0.000981
  local d = V.Sub(target, origin)
  return {d[1] / duration, (d[2] - 0.5 * g * duration * duration) / duration, d[3] / duration}
end

function Soccer.PlayStep(match, player, step)
  if step.run then
    match:Order(player, "PlayRun", {_dest = step.run, _duration = step.duration or 500})
  elseif step.pass then
    local receiver = match:Player(step.pass)
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to pass")
      return
    end
    local from, to = match:PosOf(player.name), match:PosOf(receiver.name)
    local duration = math.max(V.Length(V.Sub(to, from)) / 0.7, 300)
    match:Pass(player, receiver.name, Aim(V.Add(from, {0, Soccer.ballRadius, 0}), V.Add(to, {0, 40, 0}), duration))
  elseif step.tackle then
    local target = match:PosOf(step.tackle)
    match:Order(player, "PlayTackle", {_dest = target, _speed = step.speed or 0.3})
  elseif step.shoot then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to shoot")
      return
    end
    local target = step.shoot
    if target == true then
      local goal = goals[player.team]
      target = {0, 80, goal.z + goal.side * 40}
    end
    local from = V.Add(match:PosOf(player.name), {0, Soccer.ballRadius, 0})
    local duration = math.max(V.Length(V.Flat(V.Sub(target, from))) / 0.9, 250)
    match:Order(player, "PlayKick", {_origin = from, _speed = Aim(from, target, duration), _kind = 2})
  end
end

BallMatch:Begin(Soccer)
