-- The soccer sample match: the court's two goals along z (the camera looks
-- at the far one), where the statecharts play to and the ball's callbacks.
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
  -- The holder shoots this near the middle of the goal it attacks; a loose
  -- ball this low is at the feet.
  shootRange = 300,
  takeHeight = 40,
  arrow = {wantedArrowBodyHeight = 4, wantedArrowBodyWidth = 20, wantedArrowBodyDepth = 10,
    wantedArrowHeadHeight = 8, wantedArrowHeadWidth = 30},
}

local starts = {
  Mmax_A = {-350, 0, 100}, Mmax_C = {-150, 0, 350}, Mmax_B = {120, 0, 450}, Mmax_D = {380, 0, 250},
}
for _, player in ipairs(BallMatch.players) do
  player.start = starts[player.name]
end

-- The middle of the goal line the team attacks.
function Soccer.Target(team)
  return {0, 0, goals[team].z}
end

-- Across the court is along x.
function Soccer.Across(p) return p[1] end
function Soccer.AcrossBy(d) return {d, 0, 0} end

-- Past the court's edge, not in a goal's net.
function Soccer.IsOut(p)
  local zone, margin = Soccer.zone, 50
  for _, goal in ipairs(goals) do
    local behind = (goal.z - p[3]) * -goal.side
    if math.abs(p[1]) < halfWidth + 20 and behind > -margin and behind < depth + 30 and p[2] < crossbar + 20 then
      return false
    end
  end
  return p[1] < zone[1][1] - margin or p[1] > zone[2][1] + margin or p[3] < zone[1][3] - margin or
    p[3] > zone[2][3] + margin
end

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

-- When the flight first is in the goal, up to `until` ms: its centre past the
-- line, to a tenth of a millisecond.
local function CrossingTime(trajectory, goal, until_)
  local before = 0
  for t = 5, until_, 5 do
    if InGoal(goal, trajectory:GetPosAt(t)) then
      local after = t
      while after - before > 0.1 do
        local mid = (before + after) / 2
        if InGoal(goal, trajectory:GetPosAt(mid)) then after = mid else before = mid end
      end
      return after
    end
    before = t
  end
  return until_
end

-- A goal is the net's catch: the first piece of the flight that the net
-- callback began inside a goal shows it; the referee's "OnGoal" is filed
-- at the moment the ball crossed the line.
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
          local crossed = CrossingTime(trajectory, goal, t)
          trajectory:AddCollisionData(crossed, {event = "OnGoal", parameters = {_team = goal.team}})
          -- The restart is reckoned from it.
          trajectory.scoreTime = crossed
          trajectory.scoring = {team = goal.team, points = 1, how = "goal"}
          return
        end
      end
    end
  end
end

-- A run, a pass to a team-mate, a slide at another player or a shot at the
-- goal (true: the far side of the goal from the shooter), from where the
-- player stands when the order takes effect. A pass answers whether the
-- ball went.
function Soccer.PlayStep(match, player, step)
  local date = match:OrderDate()
  if step.run then
    match:Order(player, "PlayRun", {_dest = step.run, _duration = step.duration or 500})
  elseif step.pass then
    local receiver = match:Player(step.pass)
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to pass")
      return false
    end
    local from = V.Add(match:PosAt(player.name, date), {0, Soccer.ballRadius, 0})
    local to = V.Add(match:PosAt(receiver.name, date), {0, 40, 0})
    local duration = math.max(V.Length(V.Sub(to, from)) / 0.7, 300)
    return match:Pass(player, receiver.name, from, V.Aim(from, to, duration), step.reachable)
  elseif step.tackle then
    local target = match:PosAt(step.tackle, date)
    match:Order(player, "PlayTackle", {_dest = target, _speed = step.speed or 0.3,
      _victim = match:Player(step.tackle).number})
  elseif step.shoot then
    if match.holder ~= player then
      BallMatch.Log(player.name .. " has no ball to shoot")
      return false
    end
    local from = V.Add(match:PosAt(player.name, date), {0, Soccer.ballRadius, 0})
    local target = step.shoot
    if target == true then
      local goal = goals[player.team]
      target = {from[1] > 0 and -80 or 80, 80, goal.z + goal.side * 40}
    end
    local duration = math.max(V.Length(V.Flat(V.Sub(target, from))) / 0.9, 250)
    match:Order(player, "PlayKick", {_origin = from, _speed = V.Aim(from, target, duration), _kind = 2})
  end
  return true
end

BallMatch:Begin(Soccer)
