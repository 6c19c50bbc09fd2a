-- The sample of the soccer module: the ball sports' checks
-- (../Zandor/Scripts/BallSample.lua) with soccer's own, each printed as
-- "sample: ...", then the exit; or, when a start script set SampleMatch,
-- the sample match (SoccerMatch.lua), or with SampleLoopback the loopback
-- match of two clients (LoopbackMatch.lua).
local S = {sport = "Golara", match = "Scripts/SoccerMatch.lua"}
BallSample = S

-- A ghost jumps and lands.
function S.PlaySport()
  local jump = S.Trajectory("SampleJump", {{"JumpFunction", "JumpCourtCollision", {}},
    {"LandingFunction", "LandingTimeOutCollision", {}}}, "JumpFunction",
    {eventSource = "Mmax_B", eventDest = "Mmax_B", jumpSpeed = {0, 0.3, 0}, gravity = {0, -0.001, 0},
     landingAnimDuration = 100, landingAnimDate = 50})
  jump:ProcessStoredCollisionData()
end

-- Ghost Mmax_B's "InterceptTiming" against a pass.
S.timing = {playerAt = {400, 0, 0}, ballFrom = {0, 100, 0}, ballSpeed = {0.8, 0.2, 0}}
function S.timing.Check(player, ball)
  local timing = PlayerTimingManager:CreatePlayerTiming("Mmax_B", "InterceptTiming", player, ball)
  timing:AddInterception({_minDuration = 0, _endActionAnimDuration = 1000, _interceptRadius = 100,
    _cylinderHeight = 300})
  timing:ComputeIntersection({_ballRadius = 11, _lookAtDest = true}, 1000)
  print("sample: intercept can interact " .. tostring(timing:GetCanInteractWithBall()))
  PlayerTimingManager:DeletePlayerTiming("Mmax_B", "InterceptTiming")
end

-- The ball held by ghost Mmax_B goes where the ghost goes; passed, it
-- follows its flight, which a trajectory arrow draws on the court.
function S.MoreChecks(holder)
  local Near = S.Near
  local ball = universe:CreateElement("SoccerBall", "SampleSoccerBall")
  if not ball then
    print("sample: no soccer ball")
    return
  end
  holder:SetTrajectory(S.Standing("SampleHolderAt", {200, 0, 100}))
  ball:SetGhostHavingTheBall(holder)
  local first = ball:GetPosInTime(0)
  holder:SetTrajectory(S.Standing("SampleHolderMoved", {250, 0, 120}))
  local second = ball:GetPosInTime(0)
  if ball:GetGhostHavingTheBall() == holder and Near(first, {200, 0, 100}) and Near(second, {250, 0, 120}) then
    print("sample: ball follows holder")
  end

  local pass, flight = S.CourtFlight("SamplePass", {250, 50, 120}, {0.6, 0.3, 0})
  ball:SetGhostHavingTheBall(nil)
  ball:SetTrajectory(pass)
  GameEngine:CreateArrowBodyPool("ArrowBody")
  GameEngine:CreateArrowHeadPool("ArrowHead")
  local arrow = GameEngine:CreateArrow()
  arrow:SetWantedArrowSize({wantedArrowBodyHeight = 10, wantedArrowBodyWidth = 40, wantedArrowBodyDepth = 20,
    wantedArrowHeadHeight = 20, wantedArrowHeadWidth = 60})
  arrow:SetTrajectory(pass)
  local all = universe.Level and universe.Level.All or {}
  if ball:GetGhostHavingTheBall() == nil and ball:GetTrajectory() == pass and arrow:IsVisible()
      and all.ArrowHead0 and all.ArrowBody0 and Near(ball:GetPosInTime(0), {250, 50, 120})
      -- The head points at the first bounce, within a centimetre.
      and Near(arrow:GetFirstTrajectoryEndPos(), pass:GetPosAt(flight:GetEndTime()), 1) then
    print("sample: arrow drawn")
  end
end

dofile("../Zandor/Scripts/BallSample.lua")

-- The loopback match of two clients replaces the checks above when a start
-- script asked for it (SampleLoopback); keep this block last.
if SampleLoopback then
  dofile("Scripts/LoopbackMatch.lua")
end
