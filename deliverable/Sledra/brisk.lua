-- The bobsleigh sample: on the first frame of the track, register the pilot,
-- activate the race (finish point, locators, tuning), show what the native
-- side made of it (each check prints a line beginning "sample: "), then race
-- down the track to the result (Scripts/Race/RaceSample.lua): Space pushes
-- the sled in its first two seconds, Left and Right steer it.
print("brisk.lua loaded (bobsleigh sample)")

-- The city world's level engine asks for this after each level load.
function InitNPCOnMaps(levelName)
end

-- The track's centre line, in centimetres, keyed by place on the line.
function RetrieveTrackInfo(levelName)
  return { locators = {
    [3] = { pos = { 900, -135, 0 } },
    [1] = { pos = { -950, 142.5, 0 } },
    [2] = { pos = { 0, 0, 0 } },
  } }
end

CollisionTriggerManager = {}
function CollisionTriggerManager:Compute() end

InterfaceHelper = {}
function InterfaceHelper:UpdateCollisionWidgets(touched, near, left) end

function GetSledFromId(avatarId)
  -- A replayed ghost's sled (Scripts/Race/RaceGhost.lua).
  local ghost = RaceGhost and RaceGhost.ElementOf(avatarId)
  if ghost then
    return ghost
  end
  local all = universe and universe.Level and universe.Level.All
  if not all then
    return nil
  end
  local online = RaceSample and RaceSample.online
  if not online then
    return avatarId == 7 and all.sled or nil
  end
  -- A race of two: each pilot's sled is his lane's.
  for _, c in ipairs(RaceSample.Competitors()) do
    if c.avatarId == avatarId then
      return c.element
    end
  end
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
    -- From the sled's centre to a wall (2.2 m out from the centre line): its
    -- side meets the wall at 0.4 m, a warning from 1 m.
    lateralCollisionDistance = 0.4, lateralNearCollisionDistance = 1.0,
    friction = {
      frontal = { solid = 0.02, semifluid = 0.01, fluid = 0.002 },
      lateral = { solid = 0.5, semifluid = 0.2, fluid = 0.05 },
      wall = { solid = 0.8, semifluid = 0.3, fluid = 0.1 },
    },
  }
end

-- The sport of the race: the bobsleigh physics (Sledra.PhysicsManager)
-- moves the sled down the track's locators, one of its fixed steps a race
-- step; a push drives the sled for a quarter second in its first two
-- seconds, Left and Right steer it.
local kStartX, kFinishX = -950, 900
-- In a race of two the sleds start side by side, a lane each, this far
-- from the track's centre line (the first pilot's on the -z side).
local kLaneZ = 60
local kPushes = 6
local kPushSteps = 15

local SledRace = {
  name = "Sledra",
  player = { name = "sled", label = "Pilot 7", class = "Sled", lane = 0 },
  -- Where a check looks for the track, clear of the competitors, and the
  -- height of a competitor\'s body above its origin.
  trackPoint = { 500, -75, -150 },
  bodyHeight = 40,
  ghostName = "ghostSled",
  ghostClass = "GhostSled",
  -- The physics' own step (1/60 s); the engine, not the script, moves the sled.
  stepMs = 1000 / 60,
  engineMoves = true,
}

local function LaneZ(lane)
  if not RaceSample.online then
    return 0
  end
  return lane == 0 and -kLaneZ or kLaneZ
end

-- Puts the sled's physics at the start of its lane, still, facing down the
-- track from its first locator.
local function ForceToStart(physics, lane)
  local l = math.sqrt(1 + 0.15 * 0.15)
  physics:ForcePhysic({ kStartX, -0.15 * kStartX, LaneZ(lane) }, { 1 / l, -0.15 / l, 0 }, { 0.15 / l, 1 / l, 0 },
                      { 0, 0, 0 }, 0)
end

function SledRace.Reset(c)
  c.x, c.z = kStartX, LaneZ(c.lane)
  c.y = -0.15 * c.x
  c.t, c.pushes, c.pushing, c.heading = 0, 0, 0, nil
  c.registered = false
end

local function SetStates(element, states)
  if element and element.SetAttributesTable then
    element:SetAttributesTable(states)
  end
end

-- The inputs of a pilot's last move, sent as his sled stops past the line:
-- the other client puts his sled at that move's place and stops it there.
local kFinishedInputs = 2

-- The model drawn where the physics body is (a stopped sled's model is
-- no longer moved by the physics' frame).
local function ShowBody(c)
  if c.element and c.element.UpdatePhysicToModel then
    c.element:UpdatePhysicToModel()
  end
end

-- A finished sled stays at the line: the other pilot's too once his last
-- move or his result came, or once it crossed the line on this screen (it
-- waits there for his last move), which the physics would else slide on
-- past the end of the track.
local function Settle(c)
  local physics = c.table and c.table.Physics
  if physics and not c.replayed and not c.stopped then
    local crossed = c.driver == "remote" and c.element and c.element:GetPos()[1] >= kFinishX
    if c.finishStep or c.arrived or crossed then
      physics:Stop()
      c.stopped = true
    end
  end
  if c.arrived and not c.shown then
    c.shown = true
    ShowBody(c)
  end
end

local function StopFinished(competitors)
  for _, c in ipairs(competitors) do
    Settle(c)
  end
end

function SledRace.Step(c, inputs, dt)
  if not c.registered and c.element and not c.replayed then
    -- Registered where the race placed it: the physics starts from there.
    c.registered = true
    c.table = c.table or {}
    Sledra.PhysicsManager:RegisterSled(c.table, c.name, true, true)
    -- Each race starts the same (a second race would go on from the finish).
    ForceToStart(c.table.Physics, c.lane)
  end
  c.t = c.t + dt
  if inputs.push == "pressed" and c.t < 2 and c.pushes < kPushes then
    c.pushes = c.pushes + 1
    c.pushing = kPushSteps
  end
  local steer = (inputs.right and 1 or 0) - (inputs.left and 1 or 0)
  SetStates(c.element, { PHY_State_Push = c.pushing > 0 and 1 or 0, PHY_Control_Acceleration = 3,
                         PHY_State_Turning_Left = steer < 0 and 1 or 0, PHY_State_Turning_Right = steer > 0 and 1 or 0 })
  if c.pushing > 0 then
    c.pushing = c.pushing - 1
  end
  StopFinished(RaceSample.Competitors())
  Sledra.PhysicsManager:Step()
  if c.element then
    local p = c.element:GetPos()
    c.x, c.y, c.z = p[1], p[2], p[3]
  end
end

-- The automatic driver: a push every quarter second from the go (every
-- half second in a time trial).
function SledRace.Auto(c, step, mode)
  -- The second lane's driver of a race through the match host pushes less.
  local every = (mode == "time trial" or c.lane == 1) and 50 or 25
  if step % every == 1 and step < 200 then
    return { push = "pressed" }
  end
  return {}
end

function SledRace.Finished(c)
  return c.x >= kFinishX
end

function SledRace.OnFinish(c)
  if c.name == "sled" then
    Sledra:SendFinish(c.finishStep * RaceSample.stepMs / 1000, 7)
  end
end

-- Through the match host: the other pilot's sled is moved by the physics
-- from its moves, its time comes with its result. Each lane has its sled:
-- the first pilot's is the level's red one, the other's a yellow one made
-- for the race, on both screens.
SledRace.remoteName = "remoteSled"
SledRace.remoteClass = "Sled"
SledRace.lanes = { [0] = { name = "sled", class = "Sled" }, [1] = { name = "sledYellow", class = "SledYellow" } }
SledRace.online = {
  startLoad = "OnStartLoadReceived",
  gameStart = "OnGameStartReceived",
  result = "OnResultReceived",
  ReadResult = function(t) return t.avatarId, t.endTime end,
  -- The bobsleigh engine keeps the network client as this method's object.
  Connect = function() Sledra.InitNetworkClient(GameEngine.Network) end,
  Prepare = function(race)
    local online = RaceSample.online
    Sledra:RegisterPilot(online.me)
    Sledra:RegisterPilot(online.other)
    for _, c in ipairs(race.competitors) do
      -- The engine's player agent is this pilot's own sled, whichever lane.
      if c.isPlayer and c.element then
        universe:SetPlayerAgent(c.element)
      end
      if c.driver == "remote" then
        c.registered = true
        c.table = {}
        Sledra.PhysicsManager:RegisterSled(c.table, c.name, false, false)
        ForceToStart(c.table.Physics, c.lane)
        -- Pulled along the track by the other pilot's moves, not teleported.
        c.table.Physics:SetInterpolationEnabled(true)
      end
    end
    -- Each move's inputs reach this first: the other pilot's last move puts
    -- his sled where his own screen stopped it, the move's place (without
    -- the interpolation the engine places the sled at the move), stopped
    -- there, whenever his result comes.
    GameEngine.Network.ApplyRemoteInputs = function(_, t)
      if type(t) ~= "table" or t.inputs ~= kFinishedInputs then
        return
      end
      for _, c in ipairs(race.competitors) do
        local physics = c.table and c.table.Physics
        if c.driver == "remote" and c.avatarId == t.avatarId and physics and not c.arrived then
          physics:SetInterpolationEnabled(false)
          physics:Stop()
          c.stopped, c.arrived = true, true
          print(string.format("race: %s's last move: the sled placed there", c.label))
          -- Shown at once, also when this race has no step left.
          GameEngine.RealTime:AddLuaCallback(function() StopFinished(race.competitors) end, 0)
        end
      end
    end
    -- The race's own steps drive the sleds: in the countdown the frames'
    -- time would slide the other pilot's sled down the track alone.
    Sledra.PhysicsManager:StopComputing()
  end,
}
-- A finished sled's move is its last: sent stopped at its place past the
-- line, and the periodic ones end with it.
function SledRace.SendMove(c)
  if not c.finishStep then
    Sledra:SendMove(1)
    return
  end
  Settle(c)
  Sledra:SendMove(kFinishedInputs)
  Sledra:StopSendingPositionUpdates()
end
-- After the pilot's finish, while the other sled still races: his sled
-- stays at the line, the physics moves the other on.
function SledRace.StepWorld(race)
  StopFinished(race.competitors)
  Sledra.PhysicsManager:Step()
end
-- Each step, before the race reads where the other pilot's sled is.
SledRace.RemoteStep = Settle
function SledRace.SendFinish(c, seconds)
  Sledra:SendFinish(seconds, RaceSample.online.me)
end

dofile("../Scripts/Race/RaceSample.lua")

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
  if not RaceSample.InGame() then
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
  print("sample: done")
  RaceSample.Run(SledRace)
end

-- Escape asks whether to leave (the menu "ConfirmExit" of Interface/Menus.ui).
dofile("../Scripts/SportExit.lua")
