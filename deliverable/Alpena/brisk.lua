-- The ski sample: the design tables of a race, then, on the first frame
-- with the slope loaded, checks of the race engine's Lua face. Each check prints a line beginning
-- "sample: "; after "sample: done" the program leaves.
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
  local engine = GameEngine
  local states = engine and engine.States
  return states and states.Game and engine.GetCurrentState and engine:GetCurrentState() == states.Game
end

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
  StartGame("Exit")
end
