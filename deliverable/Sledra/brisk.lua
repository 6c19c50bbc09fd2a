-- The bobsleigh sample: on the first frame of the track, register the pilot,
-- activate the race (finish point, locators, tuning), show what the native
-- side made of it, then leave. Each check prints a line beginning "sample: ".
print("brisk.lua loaded (bobsleigh sample)")

-- The city world's level engine asks for this after each level load.
function InitNPCOnMaps(levelName)
end

-- The track's centre line, in centimetres, keyed by place on the line.
function RetrieveTrackInfo(levelName)
  return { locators = {
    [3] = { pos = { 0, -400, 2000 } },
    [1] = { pos = { 0, 0, 0 } },
    [2] = { pos = { 0, -200, 1000 } },
  } }
end

CollisionTriggerManager = {}
function CollisionTriggerManager:Compute() end

InterfaceHelper = {}
function InterfaceHelper:UpdateCollisionWidgets(touched, near, left) end

function GetSledFromId(avatarId)
  return nil
end

GameDesigners = {
  FinishFrictionFactor = 4, FinishSpeedInKMH = 20, elasticity = 0.3, MinTimeBetweenTwoBorderTouchInMs = 500,
  Gravity = 9.81, MotionBlurMinimumBlur = 0.0, MotionBlurMaxSpeedInducedBlur = 0.6, MotionBlurMinBlurSpeedKMH = 60,
  MotionBlurMaxBlurSpeedKMH = 140, MotionBlurBoostBlurAddition = 0.2, MotionBlurBlurLossPerSecond = 0.5,
  RelocationPeriodicityInMs = 250, InterpolationTimeMs = 200, MaxDistanceBeforeTeleportInMeters = 10,
  InterpolationSpeedIncrementInMetersPerFrame = 0.2, AccelerationPhaseDuration = 3, WaitDurationBeforeAcceleration = 1,
}

GameSettings = {}
function GameSettings:GetSledSet()
  return {
    lateralCollisionDistance = 1.1, lateralNearCollisionDistance = 2.0,
    friction = {
      frontal = { solid = 0.02, semifluid = 0.01, fluid = 0.002 },
      lateral = { solid = 0.5, semifluid = 0.2, fluid = 0.05 },
      wall = { solid = 0.8, semifluid = 0.3, fluid = 0.1 },
    },
  }
end

local function setUpRace()
  Sledra.TricksConfig = { AerodynamismInfluence = 0.1, SuperCollision = 0.5 }
  Sledra.Sounds = {}
  function Sledra.Sounds:UpdateBorderAlert(near, left, distance) end
  function Sledra.Sounds:OnBorderImpact(element, left, speed) end
end

-- The race needs the whole track: the checks wait for the in-game state,
-- which starts once the level is loaded, and its sled, up to this many
-- wall-clock seconds.
local patience = 200
local waitingSince = os.time()
print("sample: waiting for the in-game state with the track's sled")

local function TrackReady()
  local engine = GameEngine
  local states = engine and engine.States
  if not (states and states.Game and engine.GetCurrentState) or engine:GetCurrentState() ~= states.Game then
    return nil
  end
  local level = universe and universe.Level
  return Sledra and level and level.All and level.All.sled
end

Arbor = {}
function Arbor:Compute()
  if self.done then
    return
  end
  local sled = TrackReady()
  if not sled then
    if os.time() - waitingSince > patience then
      self.done = true
      print("sample: timed out waiting for the in-game state with the track's sled")
      StartGame("Exit")
    end
    return
  end
  self.done = true
  setUpRace()
  Sledra:RegisterPilot(7)
  universe:SetPlayerAgent(sled)
  Sledra:ActivateGame()
  print("sample: computing " .. tostring(Sledra.PhysicsManager:IsComputing()))
  print("sample: locators " .. Sledra.PhysicsManager:GetLocatorCount())
  local training = Sledra:GetTrainingState()
  print("sample: commands " .. type(training:GetCommands()))
  Sledra:SendFinish(61.5, 7)
  print("sample: done")
  StartGame("Exit")
end
