-- The sample the ball sports share: the sport's callbacks and a few checks
-- of the engine, each printed as "sample: ...", then the exit; or, when a
-- start script set SampleMatch, the sport's sample match.
-- The sport's Scripts/InitGame.lua fills BallSample with what is its own,
-- then loads this file:
--   sport         the module ("Golara"), whose table gets the callbacks
--   match         its sample match script ("Scripts/SoccerMatch.lua")
--   PlaySport()   the sport's event on the court: ghost Mmax_B landing
--                 ("OnGhostLanding") or the referee's "OnBallEnterBasket"
--   timing        {playerAt, ballFrom, ballSpeed, Check(player, ball)}: a
--                 player timing of Mmax_B against a ball in flight
--   MoreChecks(holder)  optional, further checks with ghost Mmax_B
-- It gives the sport's functions Trajectory, CourtFlight, Standing and Near.
BallSample = BallSample or {}
local S = BallSample
local sport = S.sport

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
  return ghostB
end

-- A trajectory of one function `kind` (reset with `params` when given, from
-- `origin` at `speed` when given) and the collision callbacks, each
-- {function, callback, data}; it keeps no stop datum of its own.
function S.Trajectory(name, callbacks, kind, params, origin, speed)
  local trajectory = TrajectoryManager:CreateTrajectory(name)
  function trajectory:GetStopCollisionData() return nil end
  for _, callback in ipairs(callbacks) do
    trajectory:AddCollisionCallbackByName(callback[1], callback[2], callback[3])
  end
  local flight = TrajectoryManager:CreateTrajectoryFunction(kind)
  if params then
    flight:Reset(params)
  end
  if origin then
    flight:SetOrigin(origin)
  end
  if speed then
    flight:SetOriginSpeed(speed)
  end
  trajectory:Create(flight)
  return trajectory, flight
end

local courtRebound = {groundRestitution = 0.5, groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1,
  rollingBallFriction = 0.0008}

-- A ball dropped on the court: its rebound, filed when the trajectory is
-- built, reaches the referee on the game-time timers.
local function ThrowBall()
  local toReferee = {eventSource = "Ball", eventDest = "Referee_LUA"}
  for key, value in pairs(courtRebound) do
    toReferee[key] = value
  end
  local ball = S.Trajectory("SampleBall", {{"BallFunction", "BallCourtCollision", toReferee}}, "BallFunction",
    {ballRadius = 10}, {0, 60, 0}, {0.5, 0, 0})
  ball:ProcessStoredCollisionData()
end

-- A ball's flight from `origin` at `speed` until it meets the court (no event).
function S.CourtFlight(name, origin, speed)
  return S.Trajectory(name, {{"BallFunction", "BallCourtCollision", courtRebound}}, "BallFunction",
    {ballRadius = 11}, origin, speed)
end

-- Someone standing at `position` for good.
function S.Standing(name, position)
  return (S.Trajectory(name, {}, "StopFunction", nil, position))
end

function S.Near(a, b, within)
  within = within or 0.01
  return math.abs(a[1] - b[1]) < within and math.abs(a[2] - b[2]) < within and math.abs(a[3] - b[3]) < within
end

local function TimePlayers()
  local timing = S.timing
  local player = S.Standing("SampleTimedPlayer", timing.playerAt)
  local ball = S.CourtFlight("SampleTimedBall", timing.ballFrom, timing.ballSpeed)
  timing.Check(player, ball)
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
    dofile(S.match)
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
    -- Each sport numbers the agent names in its own order, alike on every
    -- client of a match.
    if GameEngine:GetHsmDictionaryVersion() == 1 then
      print("sample: dictionary " .. tostring(DictionaryIndex("Mmax_A")) .. " Mmax_A")
    end
    local holder = CreateAgents()
    ThrowBall()
    S.PlaySport()
    TimePlayers()
    if S.MoreChecks then
      S.MoreChecks(holder)
    end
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
