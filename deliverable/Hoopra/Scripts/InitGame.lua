-- The sample of the basketball module: the sport's callbacks and a few
-- checks of the engine, each printed as "sample: ...", then the exit; or,
-- when a start script set SampleMatch, the sample match (BasketMatch.lua).
local sport = "Hoopra"

_G[sport] = _G[sport] or {}
local Sport = _G[sport]

function Sport:StartMatchOnline(startDate, avatarId)
  print(string.format("sample: StartMatchOnline %d %d", startDate, avatarId))
end

function Sport:OnWindowFocusActivated()
  print("sample: focus activated")
end

function Sport:OnWindowFocusDeactivated()
  print("sample: focus deactivated")
end

ZandorInst = ZandorInst or {}

-- The referee's holder tells when it goes.
function ZandorInst:SetReferee(referee)
  self.referee = referee
end

Arbor = Arbor or {}

-- The match's agents: referee, master, mission and a ghost a team, each
-- given one idle state; the master's event reaches the local ghost.
local function CreateAgents()
  Event:RegisterEventDef("SampleKick", {{name = "_triggerDate", type = Event.Number()}})
  Event:RegisterEventDef("OnBallRebound", {{name = "_ballReboundPos", type = Event.Vector()}})
  Event:RegisterEventDef("OnBallRoll", {{name = "_ballRollPos", type = Event.Vector()}})
  for _, name in ipairs({"OnGhostJumpTop", "OnGhostLanding", "OnGhostArrival", "OnBallHitRing"}) do
    Event:RegisterEventDef(name, {})
  end
  Event:RegisterEventDef("OnBallEnterBasket", {{name = "_teamBasketBallEnteredId", type = Event.Number()},
    {name = "_lastGhostShooterId", type = Event.AvatarId()}})
  local referee = GameEngine:CreateReferee("Referee_LUA")
  local master = GameEngine:CreateMaster("Master_A")
  local mission = GameEngine:CreateMission("Mission")
  local ghostA = GameEngine:CreateGhost("Mmax_A", 1)
  local ghostB = GameEngine:CreateGhost("Mmax_B", 2)
  for _, agent in ipairs({referee, master, mission, ghostA, ghostB}) do
    GameEngine:InitHsm(agent, function(root)
      local idle = State:New("Idle", root, true)
      idle:EventCallbackRegister("SampleKick", function()
        print("sample: ghost replayed master event")
      end)
      if agent == referee then
        idle:EventCallbackRegister("OnBallRebound", function()
          print("sample: referee got OnBallRebound")
          refereeSawRebound = true
        end)
        idle:EventCallbackRegister("OnBallEnterBasket", function()
          print("sample: basket entered")
          sportShown = true
        end)
      end
      if agent == ghostB then
        idle:EventCallbackRegister("OnGhostLanding", function()
          print("sample: ghost landed")
          sportShown = true
        end)
      end
    end)
  end
  print("sample: agents " .. #GameEngine:GetAnimAgentList())
  SendGhostNetworkMessageToLocal = true
  GameEngine.ZandorGame:UpdatePreprocessorFlags()
  master:SendMaster2GhostNetworkEvent(Event.SampleKick:New("Master_A", "Mmax_B", {_triggerDate = 0}))
  Dispatcher:SendNetworkEventList()
  Dispatcher:ReceiveNetworkEventList()
  GameEngine:DeleteHsmAgent(ghostA)
end

-- A ball dropped on the court: its rebound, filed when the trajectory is
-- built, reaches the referee on the game-time timers.
local function ThrowBall()
  local ball = TrajectoryManager:CreateTrajectory("SampleBall")
  -- The ball comes to rest without a datum of its own.
  function ball:GetStopCollisionData() return nil end
  ball:AddCollisionCallbackByName("BallFunction", "BallCourtCollision", {groundRestitution = 0.5,
    groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1, rollingBallFriction = 0.0008,
    eventSource = "Ball", eventDest = "Referee_LUA"})
  local flight = TrajectoryManager:CreateTrajectoryFunction("BallFunction")
  flight:Reset({ballRadius = 10})
  flight:SetOrigin({0, 60, 0})
  flight:SetOriginSpeed({0.5, 0, 0})
  ball:Create(flight)
  ball:ProcessStoredCollisionData()
end

-- Soccer: a ghost jumps and lands; basketball: a shot drops into the ring.
local function PlaySport()
  if sport == "Golara" then
    local jump = TrajectoryManager:CreateTrajectory("SampleJump")
    function jump:GetStopCollisionData() return nil end
    jump:AddCollisionCallbackByName("JumpFunction", "JumpCourtCollision", {})
    jump:AddCollisionCallbackByName("LandingFunction", "LandingTimeOutCollision", {})
    local flight = TrajectoryManager:CreateTrajectoryFunction("JumpFunction")
    flight:Reset({eventSource = "Mmax_B", eventDest = "Mmax_B", jumpSpeed = {0, 0.3, 0},
      gravity = {0, -0.001, 0}, landingAnimDuration = 100, landingAnimDate = 50})
    jump:Create(flight)
    jump:ProcessStoredCollisionData()
  else
    local shot = TrajectoryManager:CreateTrajectory("SampleShot")
    function shot:GetStopCollisionData() return nil end
    shot:AddCollisionCallbackByName("BallFunction", "BallEnterRingCollision",
      {rings = {{center = {200, 305, 0}, radius = 23}}, eventSource = "Ball", eventDest = "Referee_LUA"})
    shot:AddCollisionCallbackByName("SmoothFunction", "SmoothEnterBasketCollision",
      {baskets = {{center = {200, 305, 0}, teamId = 1}}, collisionTime = 100, eventSource = "Ball",
       eventDest = "Referee_LUA"})
    local flight = TrajectoryManager:CreateTrajectoryFunction("BallFunction")
    flight:Reset({ballRadius = 12})
    flight:SetOrigin({0, 300, 0})
    flight:SetOriginSpeed({0.5, 0.1, 0})
    shot:Create(flight)
    shot:ProcessStoredCollisionData()
  end
end

-- Player timings: soccer, ghost Mmax_B's "InterceptTiming" against a pass;
-- basketball, its "JumpInterceptTiming" against a shot.
local function TimePlayers()
  local player = TrajectoryManager:CreateTrajectory("SampleTimedPlayer")
  function player:GetStopCollisionData() return nil end
  local stand = TrajectoryManager:CreateTrajectoryFunction("StopFunction")
  local ball = TrajectoryManager:CreateTrajectory("SampleTimedBall")
  function ball:GetStopCollisionData() return nil end
  -- The flight lasts until the ball meets the court (no event).
  ball:AddCollisionCallbackByName("BallFunction", "BallCourtCollision", {groundRestitution = 0.5,
    groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1, rollingBallFriction = 0.0008})
  local flight = TrajectoryManager:CreateTrajectoryFunction("BallFunction")
  flight:Reset({ballRadius = 11})
  if sport == "Golara" then
    stand:SetOrigin({400, 0, 0})
    player:Create(stand)
    flight:SetOrigin({0, 100, 0})
    flight:SetOriginSpeed({0.8, 0.2, 0})
    ball:Create(flight)
    local timing = PlayerTimingManager:CreatePlayerTiming("Mmax_B", "InterceptTiming", player, ball)
    timing:AddInterception({_minDuration = 0, _endActionAnimDuration = 1000, _interceptRadius = 100,
      _cylinderHeight = 300})
    timing:ComputeIntersection({_ballRadius = 11, _lookAtDest = true}, 1000)
    print("sample: intercept can interact " .. tostring(timing:GetCanInteractWithBall()))
    PlayerTimingManager:DeletePlayerTiming("Mmax_B", "InterceptTiming")
  else
    stand:SetOrigin({150, 0, 0})
    player:Create(stand)
    flight:SetOrigin({0, 300, 0})
    flight:SetOriginSpeed({0.5, 0.1, 0})
    ball:Create(flight)
    local timing = PlayerTimingManager:CreatePlayerTiming("Mmax_B", "JumpInterceptTiming", player, ball)
    local found = timing:ComputeIntersection({_g = 0.000981, _maxVerticalJumpSpeed = 1,
      _maxHorizontalJumpSpeed = 1, _maxJumpSpeed = 2, _maxWaitingDuration = 500, _impulsionAnimDuration = 100,
      _posSrcJumpBallAttached = {0, 200, 30}}, 0)
    print("sample: jump found " .. tostring(found))
    PlayerTimingManager:DeletePlayerTiming("Mmax_B", "JumpInterceptTiming")
  end
  TrajectoryManager:DeleteTrajectory("SampleTimedPlayer")
  TrajectoryManager:DeleteTrajectory("SampleTimedBall")
end

-- The index an agent name travels as; nil when it is not in the dictionary.
local function DictionaryIndex(name)
  for index = 1, 1000 do
    if GameEngine:GetDictionnaryIdxToString(index) == name then
      return index
    end
  end
end

-- Wall-clock seconds a step may wait for its event before the run fails.
local patience = 200
local waitingFor, waitingSince

local function WaitFor(what)
  waitingFor, waitingSince = what, os.time()
  print("sample: waiting for " .. what)
end

-- The run ends without "sample: done" when the awaited event never came.
local function GaveUp()
  if not waitingFor or os.time() - waitingSince <= patience then
    return false
  end
  print("sample: timed out waiting for " .. waitingFor)
  waitingFor = nil
  finished = true
  StartGame("Exit")
  return true
end

-- The court and its element definitions are loaded once the in-game state
-- starts; the agents' "Avatar" elements can only be made from then on.
local courtReady = false
GameEngine.States.Game.OnStart = function()
  courtReady = true
  SampleCourtReady = true
  -- The court's avatar dressed as a first-team player (its doll's slots).
  local player = universe.Level and universe.Level.All and universe.Level.All.Player
  if player and player.ChangeModel then
    player:ChangeModel("Legs", "AvatarLegs")
    player:ChangeModel("Torso", "AvatarShirtBlue")
    player:ChangeModel("Head", "AvatarHead")
  end
end
WaitFor("the in-game state (court loaded)")

dofile("../Zandor/Scripts/MatchTime.lua")

local checking = false
-- Started from the city's lobby (not with --nomenu) the module opens its
-- menu once the court is loaded: that is the match of the room, played
-- through the match host with the keys (Commands/GameCommands.xml).
local function FromTheLobby()
  local states = GameEngine.States
  return not courtReady and states and states.Menu and GameEngine.GetCurrentState and
    GameEngine:GetCurrentState() == states.Menu
end

function Arbor:Compute()
  if not SampleMatch and not checking and FromTheLobby() then
    SampleMatch = {online = true, autoPlay = false}
  end
  -- A start script asked for the sample match (SampleMatch) instead of the
  -- checks: it takes the frame over from here.
  if SampleMatch and not checking then
    dofile("Scripts/BasketMatch.lua")
    return
  end
  -- Every frame of the match, from the court's start on, done or not.
  if courtReady then
    MatchTime:Advance()
  end
  if finished then
    return
  end
  if not checking then
    if not courtReady then
      GaveUp()
      return
    end
    checking = true
    GameEngine:StartGame(3, 7)
    print("sample: IsPrimaryClient " .. tostring(GameEngine:IsPrimaryClient()))
    if GameEngine:GetHsmDictionaryVersion() == 1 then
      print("sample: dictionary " .. tostring(DictionaryIndex("Mmax_A")) .. " Mmax_A")
    end
    CreateAgents()
    ThrowBall()
    PlaySport()
    TimePlayers()
    WaitFor("the referee's OnBallRebound and the sport's event")
  end
  if refereeSawRebound and sportShown then
    finished = true
    waitingFor = nil
    MatchTime:Report()
    print("sample: done")
    -- A check looking at the court on screen ends the run itself.
    if SampleHoldExit then
      SampleDone = true
      return
    end
    StartGame("Exit")
    return
  end
  GaveUp()
end
