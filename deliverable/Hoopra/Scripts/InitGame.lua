-- The sample of the basketball module: the ball sports' checks
-- (../Zandor/Scripts/BallSample.lua) with basketball's own, each printed as
-- "sample: ...", then the exit; or, when a start script set SampleMatch,
-- the sample match (BasketMatch.lua).
local S = {sport = "Hoopra", match = "Scripts/BasketMatch.lua"}
BallSample = S

-- A shot drops into the ring.
function S.PlaySport()
  local shot = S.Trajectory("SampleShot", {
    {"BallFunction", "BallEnterRingCollision", {rings = {{center = {200, 305, 0}, radius = 23}},
      eventSource = "Ball", eventDest = "Referee_LUA"}},
    {"SmoothFunction", "SmoothEnterBasketCollision", {baskets = {{center = {200, 305, 0}, teamId = 1}},
      collisionTime = 100, eventSource = "Ball", eventDest = "Referee_LUA"}},
  }, "BallFunction", {ballRadius = 12}, {0, 300, 0}, {0.5, 0.1, 0})
  shot:ProcessStoredCollisionData()
end

-- Ghost Mmax_B's "JumpInterceptTiming" against a shot.
S.timing = {playerAt = {150, 0, 0}, ballFrom = {0, 300, 0}, ballSpeed = {0.5, 0.1, 0}}
function S.timing.Check(player, ball)
  local timing = PlayerTimingManager:CreatePlayerTiming("Mmax_B", "JumpInterceptTiming", player, ball)
  local found = timing:ComputeIntersection({_g = 0.000981, _maxVerticalJumpSpeed = 1,
    _maxHorizontalJumpSpeed = 1, _maxJumpSpeed = 2, _maxWaitingDuration = 500, _impulsionAnimDuration = 100,
    _posSrcJumpBallAttached = {0, 200, 30}}, 0)
  print("sample: jump found " .. tostring(found))
  PlayerTimingManager:DeletePlayerTiming("Mmax_B", "JumpInterceptTiming")
end

dofile("../Zandor/Scripts/BallSample.lua")
