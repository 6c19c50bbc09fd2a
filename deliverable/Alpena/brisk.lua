-- The ski sample: the design tables of a race, then, on the first frame
-- with the slope loaded, checks of the race engine's Lua face (each check
-- prints a line beginning "sample: "), then the race down the slope through
-- its gates to the result (Scripts/Race/RaceSample.lua): Space pushes off in
-- the first second and a half, Left and Right steer, Up held tucks.
print("brisk.lua loaded (ski sample)")

GameDesigners = {
  Physics = {
    SpeedTurn = { Flying = 1.2, Falling = 0.4, Attenuation = 0.9, SpeedModifier = 1.1 },
    SpeedThreshold = { CoupDeBatoning = 3, Moving = 0.5, Falling = 25 },
    FallingLandingAngleSide = 35,
    MaxSlowFallSpeed = 8,
    Absorption = { DeadeningAbsorbSpeed = 2 },
    Friction = { CXThreshold = 0.3 },
    FlyingMaximumPitchDecrease = 20,
    FlyingPitchDecreaseSpeed = 10,
    BorderRebound = 0.5,
    MaximumBounceSpeed = 12,
    MaximumFlyingTime = 4,
  },
  Fall = { MaximumFallingProbability = 0.2, MinimumFlyingTimeForFallingPossibility = 0.5 },
  Finish = { DecelerationFactor = 0.95, CloseUp = 15 },
  Camera = { CoefAjustCameraAt = 0.1 },
  Model = {
    ModelOffset = 2, RaysYOffsetFromAnkle = 10, RayOriginToSki = 5, RearSkiLength = 60, FrontSkiLength = 90,
    MaxRearAngle = 30, MaxAnkleAngle = 25, EnableRearSmoothing = true, ContactSmoothSpeed = 4,
    EnableSkisOutOfTheSnow = false,
  },
  Locators = { BranchingZoneSize = 3 },
  Network = { MaxToleratedLagInMs = 500, MaxToleratedDistanceInMeters = 5 },
  MotionBlur = {
    MinimumBlur = 0, MaxSpeedInducedBlur = 0.6, BoostBlurAddition = 0.2, MinBlurSpeedKMH = 40,
    MaxBlurSpeedKMH = 120, BlurLossPerSecond = 0.5,
  },
}

-- The functions and tables the race engine keeps from the scripts.
local function none() end
local function zero() return 0 end

for _, name in ipairs({ "GetCentrifugeForce", "GetAbsorbTurnCoeff", "GetNaturalAbsorbSpeed", "GetBatoningStrength",
                        "GetStartingImpulseStrength", "GetSuperStartImpulseStrength", "GetFlyingFriction",
                        "GetSlowdownFriction", "GetSlidingFriction", "GetSchussFriction", "GetNearMissFriction",
                        "GetRecoveryTime", "GetTurnSpeed" }) do
  _G[name] = zero
end
for _, name in ipairs({ "ResetPowerAnims", "ComputeAnims", "RebootDeadeningAnimation", "InvertDeadeningAnimation",
                        "StartGateMissedAnimation", "StartGateNearMissedLeftAnimation",
                        "StartGateNearMissedRightAnimation", "Respawn" }) do
  _G[name] = none
end
AnimTransitions = { SetWeight = none, ForceWeight = none, StopAllTransitionsForAgent = none }
CollisionTriggerManager = { Compute = none }
RaceCameraController = {}

-- Filled into the engine's table "Alpena" once it exists.
local race = {
  Locators = { GetLocatorBranches = function() return {} end },
  Sound = { OnFrontFall = none, OnLowSpeedFall = none, OnBackFall = none },
  RestartTrack = none,
  OnPlayerFall = none,
  TriggerSuperStartTrick = none,
  LocalCheckpointPassed = none,
  LocalCheckpointMissed = none,
}

Arbor = Arbor or {}

-- The checks wait for the slope, whose triggers make the waypoints: the
-- in-game state starts once it is loaded. Up to this many wall-clock seconds.
local patience = 200
local waitingSince = os.time()
print("sample: waiting for the in-game state (slope loaded)")

local function SlopeLoaded()
  return RaceSample.InGame()
end

-- The sport of the race: the slope drops 0.25 a unit along +x; the skier is
-- pulled down it, slowed by the air (less when tucked) and by turning, and
-- steers across it to pass each gate within 150 units of its pole; a missed
-- gate costs a second.
local kSlope = 0.25
local kStartX, kFinishX = -950, 900
local kGates = { { x = -400, z = -120 }, { x = 300, z = 120 } }
local kGateReach = 150
local kPenaltySteps = 100

local SkiRace = {
  name = "Alpena",
  player = { name = "skier", label = "Skier", class = "Skier", lane = 0 },
  -- Where a check looks for the track, clear of the competitors, and the
  -- height of a competitor\'s body above its origin.
  trackPoint = { 600, -150, -350 },
  bodyHeight = 110,
  ghostName = "ghostSkier",
  ghostClass = "GhostSkier",
}

function SkiRace.Reset(c)
  c.x, c.z = kStartX, 0
  c.y = -kSlope * c.x
  c.v, c.t, c.pushes, c.heading, c.nextGate, c.penaltySteps = 0, 0, 0, 0, 1, 0
end

function SkiRace.Step(c, inputs, dt)
  c.t = c.t + dt
  if inputs.push == "pressed" and c.t < 1.5 and c.pushes < 4 then
    c.pushes = c.pushes + 1
    c.v = c.v + 40
  end
  local drag = inputs.tuck and 0.0012 or 0.002
  local steer = (inputs.right and 1 or 0) - (inputs.left and 1 or 0)
  c.v = c.v + (981 * kSlope / math.sqrt(1 + kSlope * kSlope) - drag * c.v * c.v - (steer ~= 0 and 30 or 0)) * dt
  if c.v < 0 then
    c.v = 0
  end
  local dz = steer * 200 * dt
  local dx = c.v * dt
  c.z = math.max(-450, math.min(450, c.z + dz))
  c.x = c.x + dx
  c.y = -kSlope * c.x
  c.heading = dx > 0 and -math.deg(math.atan2(dz, dx)) or 0
  local gate = kGates[c.nextGate]
  if gate and c.x >= gate.x then
    c.nextGate = c.nextGate + 1
    if math.abs(c.z - gate.z) > kGateReach then
      c.penaltySteps = c.penaltySteps + kPenaltySteps
      print(string.format("race: %s missed gate %d", c.label, c.nextGate - 1))
    end
  end
end

-- The automatic driver: pushes off, then steers for the next gate's pole,
-- tucked (upright in a time trial, so that it parts from its ghost).
function SkiRace.Auto(c, step, mode)
  local inputs = {}
  -- The second lane's skier of a race through the match host pushes off less.
  if step % 30 == 1 and step < (c.lane == 1 and 90 or 120) then
    inputs.push = "pressed"
  end
  if mode ~= "time trial" then
    inputs.tuck = "held"
  end
  local gate = kGates[c.nextGate]
  local target = gate and gate.z or 0
  if c.z < target - 5 then
    inputs.right = "held"
  elseif c.z > target + 5 then
    inputs.left = "held"
  end
  return inputs
end

function SkiRace.Finished(c)
  return c.x >= kFinishX
end

-- Through the match host: the other skier is shown where his moves put
-- him, his time comes with his result.
SkiRace.remoteName = "remoteSkier"
SkiRace.remoteClass = "Skier"
SkiRace.online = {
  startLoad = "OnStartLoadReceived",
  gameStart = "OnGameStartReceived",
  result = "OnResultReceived",
  ReadResult = function(t) return t.avatarId, t.timeInSecs end,
  move = "OnMoveReceived",
  ReadMove = function(t) return t.avatarId, t.position end,
  Connect = function() Alpena:InitNetworkClient() end,
  Prepare = function(race)
    -- The engine sends the moves of the level's player agent.
    local skier = race.competitors[1].element
    if skier then
      universe:SetPlayerAgent(skier)
    end
  end,
}
function SkiRace.SendMove(c)
  Alpena:SendMove(0)
end
function SkiRace.SendFinish(c, seconds)
  Alpena:SendFinish(seconds, c.nextGate - 1, 0)
end

dofile("../Scripts/Race/RaceSample.lua")

function Arbor.Compute()
  if Arbor.checked then
    return
  end
  if not SlopeLoaded() then
    if os.time() - waitingSince > patience then
      Arbor.checked = true
      print("sample: timed out waiting for the in-game state (slope loaded)")
      StartGame("Exit")
    end
    return
  end
  Arbor.checked = true
  for key, value in pairs(race) do
    Alpena[key] = value
  end
  print("sample: start trigger " .. string.format("%.17g", Alpena:GetStartTriggerId()))
  print("sample: finish trigger " .. Alpena:GetFinishTriggerId())
  -- The race cameras come from the controller's own table.
  local cameras = {}
  Alpena:CreateCameraManager(cameras)
  local chase = cameras:CreateCameraFromConfig({ name = "Chase", class = "PlayerThirdPerson", pitch = 0.2 })
  cameras:SetCurrentCamera(chase)
  print("sample: race camera " .. cameras:GetCurrentCamera():GetName())
  Alpena:ActivateGame()
  print("sample: waypoints " .. Alpena:GetWaypointCount())
  print("sample: computing " .. tostring(Alpena.PhysicsManager:IsComputing()))
  print("sample: done")
  RaceSample.Run(SkiRace)
end
