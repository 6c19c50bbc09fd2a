-- The ski sample: the design tables of a race, then, on the first frame
-- with the slope loaded, checks of the race engine's Lua face (each check
-- prints a line beginning "sample: "), then the race down the slope through
-- its gates to the result (Scripts/Race/RaceSample.lua), the skier moved by
-- the ski physics: Up (or Space) held pushes with the poles while slow and
-- tucks once fast, Left and Right turn.
print("brisk.lua loaded (ski sample)")

GameDesigners = {
  Physics = {
    SpeedTurn = { Flying = 1.2, Falling = 0.4, Attenuation = 0.9, SpeedModifier = 1.1 },
    SpeedThreshold = { CoupDeBatoning = 6, Moving = 0.5, Falling = 25 },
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
    ModelOffset = 60, RaysYOffsetFromAnkle = 10, RayOriginToSki = 5, RearSkiLength = 60, FrontSkiLength = 90,
    MaxRearAngle = 30, MaxAnkleAngle = 25, EnableRearSmoothing = true, ContactSmoothSpeed = 4,
    EnableSkisOutOfTheSnow = false,
  },
  Locators = { BranchingZoneSize = 3 },
  Network = { MaxToleratedLagInMs = 500, MaxToleratedDistanceInMeters = 5 },
  -- Where the drawn slope ends (centimetres): its edges turn the skier back.
  Course = { MinX = -1060, MaxX = 1060, MinZ = -480, MaxZ = 480 },
  MotionBlur = {
    MinimumBlur = 0, MaxSpeedInducedBlur = 0.6, BoostBlurAddition = 0.2, MinBlurSpeedKMH = 40,
    MaxBlurSpeedKMH = 120, BlurLossPerSecond = 0.5,
  },
}

-- The functions and tables the race engine keeps from the scripts. Each
-- number function gets the skier's object: frictions (on the ground the
-- edges' grip takes over from them), pushes in m/s^2, the turn speed and
-- the centrifugal limit of a turn, the seconds a fallen skier stays down.
local function none() end
local function value(v) return function() return v end end

GetFlyingFriction = value(0.05)
GetSlowdownFriction = value(3)
GetSlidingFriction = value(0.3)
GetSchussFriction = value(0.15)
GetNearMissFriction = value(1)
GetCentrifugeForce = value(400)
GetTurnSpeed = value(0.6)
GetAbsorbTurnCoeff = value(0.5)
GetNaturalAbsorbSpeed = value(0)
GetBatoningStrength = value(14)
GetStartingImpulseStrength = value(10)
GetSuperStartImpulseStrength = value(14)
GetRecoveryTime = value(1)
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

-- The sport of the race: the ski physics (Alpena.PhysicsManager) moves the
-- skier down the slope, which drops 0.25 a unit along +x, one of its fixed
-- steps a race step. Up (or Space) held is the physics' "OnUp": pole pushes
-- while slow, the tuck once fast; Left and Right turn. A gate is passed
-- within 150 units of its pole; a missed one costs a second.
local kSlope = 0.25
local kStartX, kFinishX = -950, 900
local kGates = { { x = -400, z = -120 }, { x = 300, z = 120 } }
local kGateReach = 150
local kPenaltySteps = 60
-- The body rides the central ray's length above the snow (the definition's
-- CentralRay, the design's ModelOffset), along the slope's normal; it starts
-- a little lower, so that the ray reaches the snow at once.
local kRay = 60
local kLength = math.sqrt(1 + kSlope * kSlope)
local kNormal = { kSlope / kLength, 1 / kLength, 0 }
local kDownhill = { 1 / kLength, -kSlope / kLength, 0 }
-- In a race of two the skiers start a lane each, this far from the middle
-- of the start (the first racer's on the -z side), far enough apart that
-- the start's view shows them side by side, and keep to their side of the
-- gates' poles (half their lane's offset, well within a gate's reach).
local kLaneZ = 150
-- Which key's turn takes the skier toward +z, facing +x, and which toward -z.
local kPlusZKey, kMinusZKey = "right", "left"

local SkiRace = {
  name = "Alpena",
  -- "Player" is the local skier to the ski physics (motion blur, falls
  -- against barriers, the fall sent to the others).
  player = { name = "Player", label = "Skier", class = "Skier", lane = 0 },
  -- Where a check looks for the track, clear of the competitors, and the
  -- height of a competitor\'s body above its origin.
  trackPoint = { 600, -150, -350 },
  bodyHeight = 110,
  ghostName = "ghostSkier",
  ghostClass = "GhostSkier",
  -- The physics' own step (1/60 s); the engine, not the script, moves the skier.
  stepMs = 1000 / 60,
  engineMoves = true,
}

-- Skiers whose element has its physics (the element outlives a race).
local withPhysics = {}

-- The body's point on the snow below it, as the skier element is shown.
local function OnSnow(p)
  return { p[1] - kNormal[1] * kRay, p[2] - kNormal[2] * kRay, p[3] - kNormal[3] * kRay }
end

function SkiRace.Reset(c)
  c.laneZ = RaceSample.online and (c.lane == 0 and -kLaneZ or kLaneZ) or 0
  c.x, c.z = kStartX, c.laneZ
  c.y = -kSlope * c.x
  c.t, c.nextGate, c.penaltySteps, c.missedGates, c.started = 0, 1, 0, 0, false
  local skier = c.element
  if not skier or c.replayed or c.driver == "remote" then
    return
  end
  if not withPhysics[c.name] then
    withPhysics[c.name] = true
    skier:InitPhysics(1)
  end
  -- Each race starts the same: in the start house, still, facing down the
  -- slope (placing the element does not move the body).
  skier:SetPhysicsToStartingState()
  local lift = kRay - 2
  skier:SetPhysicMatrix({ right = { 0, 0, -1 }, up = kNormal, at = kDownhill,
                          pos = { c.x + kNormal[1] * lift, c.y + kNormal[2] * lift, c.z } })
  skier:SetPhysicSpeed({ 0, 0, 0 })
end

-- Where the race keeps the skier at each step: his body, as his moves send it.
function SkiRace.Where(c)
  return c.element:GetPhysicPos()
end

function SkiRace.Step(c, inputs, dt)
  local skier = c.element
  if not c.started then
    -- The go: out of the start house.
    c.started = true
    skier:StartStateStarting()
  end
  c.t = c.t + dt
  skier:SetState("OnUp", (inputs.tuck or inputs.push) and 1 or 0)
  skier:SetState("OnLeft", inputs.left and 1 or 0)
  skier:SetState("OnRight", inputs.right and 1 or 0)
  Alpena.PhysicsManager:Step()
  local p = skier:GetPhysicPos()
  c.x, c.y, c.z = p[1], p[2], p[3]
  local gate = kGates[c.nextGate]
  if gate and c.x >= gate.x then
    c.nextGate = c.nextGate + 1
    local passed = math.abs(c.z - gate.z) <= kGateReach
    if not passed then
      c.penaltySteps = c.penaltySteps + kPenaltySteps
      c.missedGates = c.missedGates + 1
      print(string.format("race: %s missed gate %d: +%.3f s", c.label, c.nextGate - 1,
                          kPenaltySteps * SkiRace.stepMs / 1000))
    end
  end
end

-- Brisk_SAMPLE_MISS_GATE=N: the automatic driver goes wide of gate N, so
-- that a run shows the penalty.
local kMissedGate = tonumber(os.getenv("Brisk_SAMPLE_MISS_GATE") or "")

-- The automatic driver: up held from the go (pole pushes, then the tuck;
-- upright in a time trial, so that it parts from its ghost), turning so
-- that it crosses to the next gate's pole in time.
function SkiRace.Auto(c, step, mode)
  local inputs = {}
  -- The second lane's skier of a race through the match host pushes later.
  if mode ~= "time trial" and step > (c.lane == 1 and 60 or 0) then
    inputs.tuck = "held"
  end
  -- The lateral speed that reaches the next pole's line as the skier
  -- reaches the gate's; past the last gate, straight down to the finish.
  local gate = kGates[c.nextGate]
  local v = c.element:GetPhysicSpeed()
  local vx, vz = math.max(v[1], 50), v[3]
  local aim = gate and gate.z + (c.laneZ or 0) / 2
  if gate and c.nextGate == kMissedGate then
    -- Wide of the pole, on the slope's -z side.
    aim = gate.z - 2 * kGateReach
  end
  local wanted = gate and (aim - c.z) * vx / math.max(gate.x - c.x, 100) or 0
  if vz < wanted - 15 then
    inputs[kPlusZKey] = "held"
  elseif vz > wanted + 15 then
    inputs[kMinusZKey] = "held"
  end
  return inputs
end

function SkiRace.Finished(c)
  return c.x >= kFinishX
end

-- Through the match host: the other skier is shown where his moves put
-- him, his time comes with his result. The first racer skis red, the other
-- yellow, on both screens (the local skier is always the level's "Player",
-- whose class the second racer's client changes before the race).
SkiRace.remoteName = "remoteSkier"
SkiRace.remoteClass = "Skier"
SkiRace.lanes = { [0] = { class = "Skier" }, [1] = { class = "SkierYellow" } }
SkiRace.online = {
  startLoad = "OnStartLoadReceived",
  gameStart = "OnGameStartReceived",
  result = "OnResultReceived",
  -- The gates a result leaves unpassed are its penalties (his time holds
  -- them; a count out of the track's range counts none).
  ReadResult = function(t)
    local passed = tonumber(t.nbGatesPassed)
    local missed = passed and #kGates - passed or 0
    if missed < 0 or missed > #kGates or missed ~= math.floor(missed) then
      missed = 0
    end
    return t.avatarId, t.timeInSecs, missed * kPenaltySteps * SkiRace.stepMs / 1000
  end,
  move = "OnMoveReceived",
  -- A move carries the body; the remote skier is shown on the snow below it,
  -- carried on by the move's velocity from its date.
  ReadMove = function(t) return t.avatarId, t.position and OnSnow(t.position), t.velocity, t.date end,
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
SkiRace.OnSnow = OnSnow
function SkiRace.SendFinish(c, seconds)
  -- The gates passed, not the missed ones: the other client reads the
  -- penalties off them.
  Alpena:SendFinish(seconds, c.nextGate - 1 - (c.missedGates or 0), 0)
end

dofile("../Scripts/Race/RaceSample.lua")

-- The second racer of a race of two skis as the yellow skier, here too:
-- the level's red one makes way for him before the cameras and the race
-- use the local skier. True once he is there with his model loaded (a
-- model loaded later would set his body back to the element's placing).
local function SecondRacerDressed()
  if RaceSample.OnlineLane() ~= 1 then
    return true
  end
  if not Arbor.yellow then
    local all = universe.Level and universe.Level.All
    local red = all and all.Player
    local placed = red and red:GetMatrix()
    if red then
      universe:DeleteElement(red)
    end
    Arbor.yellow = universe:CreateElement("SkierYellow", "Player") or false
    if not Arbor.yellow then
      print("sample: no yellow skier for the second racer")
      return true
    end
    if placed then
      Arbor.yellow:SetMatrix(placed)
    end
  end
  return not Arbor.yellow or not Arbor.yellow:IsStillLoadingModel()
end

function Arbor.Compute()
  if Arbor.checked then
    return
  end
  if not SlopeLoaded() or not SecondRacerDressed() then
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

-- Escape asks whether to leave (the menu "ConfirmExit" of Interface/Menus.ui).
dofile("../Scripts/SportExit.lua")
