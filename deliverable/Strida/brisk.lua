-- The athletics sample: once the level is loaded, build a straight track and
-- a rail and show where they place things (lines beginning "sample: "), then
-- a sprint of two runners to the result (Scripts/Race/RaceSample.lua): each
-- press of Space is a stride of the blue runner, the yellow one runs by
-- itself.
print("brisk.lua loaded (athletics sample)")

-- The city world's level engine asks for this after each level load.
function InitNPCOnMaps(levelName)
end

Athletics = {}
-- The in-game state calls it when it starts, the level loaded.
print("sample: waiting for Athletics.OnLoadingEnded")

-- The sport of the race: the athletics kinematics (the training state's
-- ComputeAvatarDistance) give each runner's distance at the race's time, a
-- rail of its lane the place: each stride (a press) starts a phase of
-- acceleration towards a target speed a little higher, up to a top speed.
local kStartX, kFinishX = -950, 900
local kStride, kTopSpeed, kAcceleration = 40, 400, 800

local Sprint = {
  name = "Strida",
  player = { name = "runnerBlue", label = "Blue", class = "RunnerBlue", lane = 0 },
  -- Where a check looks for the track, clear of the competitors, and the
  -- height of a competitor\'s body above its origin.
  trackPoint = { 0, 0, 250 },
  bodyHeight = 110,
  others = { { name = "runnerYellow", label = "Yellow", class = "RunnerYellow", lane = 1, driver = "auto" } },
  -- The engine places the runners on their rails.
  engineMoves = true,
  -- The race view slides with the local runner, so that neither end of the
  -- course cuts him; its middle (the track's checked point) stays in view.
  followCamera = { minX = -450, maxX = 450 },
}

local function Training()
  return GameEngine:GetTrainingState()
end

function Sprint.Reset(c)
  c.x, c.y, c.z = kStartX, 0, c.lane == 0 and 150 or -150
  c.heading, c.t, c.d = 0, 0, 0
  c.rail = 11 + c.lane
  -- The lane's rail runs past the finish, so that a runner never leaves it.
  Training():CreateRail(c.rail, { kStartX, 0, c.z }, { kFinishX + 1000, 0, c.z })
  c.avatar = { accelerationStateStartTime = 0, currentAcceleration = 0, speedAtAccelerationStateStartTime = 0,
               targetSpeed = 0, distanceAtAccelerationStateStartTime = 0, speed = 0 }
end

function Sprint.Step(c, inputs, dt)
  local training = Training()
  local a = c.avatar
  if inputs.run == "pressed" then
    -- A new phase from where and how fast the runner is now.
    a.accelerationStateStartTime = c.t
    a.distanceAtAccelerationStateStartTime = c.d
    a.speedAtAccelerationStateStartTime = a.speed
    a.targetSpeed = math.min(a.speed + kStride, kTopSpeed)
    a.currentAcceleration = a.targetSpeed > a.speed and kAcceleration or 0
  end
  c.t = c.t + dt
  c.d = training:ComputeAvatarDistance(a, c.t)
  if c.element then
    training:SetAvatarPositionOnPath(c.element, c.rail, c.d)
    local p = c.element:GetPos()
    c.x, c.y, c.z = p[1], p[2], p[3]
  end
end

-- The automatic drivers: the blue runner strides every 120 ms, the yellow
-- one every 150 ms (he finishes a few strides behind).
function Sprint.Auto(c, step)
  local every = c.lane == 0 and 12 or 15
  if step % every == 1 then
    return { run = "pressed" }
  end
  return {}
end

function Sprint.Finished(c)
  return c.d >= kFinishX - kStartX
end

-- Through the match host: the other runner is shown where his moves put
-- him, his time comes with his result. Each lane has its runner of the
-- level (no runner stands idle at the start): the first racer runs blue on
-- lane 0, the other yellow on lane 1, on both screens.
Sprint.remoteName = "runnerYellow"
Sprint.remoteClass = "RunnerYellow"
Sprint.lanes = { [0] = { name = "runnerBlue", class = "RunnerBlue" },
                 [1] = { name = "runnerYellow", class = "RunnerYellow" } }
Sprint.online = {
  startLoad = "OnStartLoading",
  gameStart = "OnGameStart",
  result = "OnGameResult",
  ReadResult = function(id, seconds) return id, seconds end,
  move = "OnPlayerMoveAction",
  ReadMove = function(id, position, speed) return id, position, speed end,
  Connect = function() GameEngine.Network:Connect() end,
}
function Sprint.SendMove(c)
  GameEngine.Network:SendMoveAction({ position = { c.x, c.y, c.z }, speed = { c.avatar.speed or 0, 0, 0 },
                                      dirAt = { 1, 0, 0 }, dirRight = { 0, 0, 1 }, inputs = "" })
end
function Sprint.SendFinish(c, seconds)
  GameEngine.Network:SendFinalResult(seconds)
end

dofile("../Scripts/Race/RaceSample.lua")

-- Started on the menu (from the lobby), the sample goes to the in-game
-- state, whose start calls Athletics.OnLoadingEnded.
Arbor = Arbor or {}
function Arbor:Compute()
  if not Athletics.started then
    RaceSample.InGame()
  end
end

function Athletics.OnLoadingEnded()
    if Athletics.started then
      return
    end
    Athletics.started = true
    print("sample: loading ended")
    local track = {}
    GameEngine:RegisterRaceTrackHelper(track)
    track:ConstructLinear(10000)
    local center = track:GetCenter()
    print("sample: center " .. center[1] .. " " .. center[2] .. " " .. center[3])
    local training = GameEngine:GetTrainingState()
    training:CreateRail(1, {0, 0, 0}, {100, 0, 0})
    local placed = training:GetPositionAtDistance(1, 25)
    print("sample: rail " .. placed.pos[1] .. " " .. placed.pos[2] .. " " .. placed.pos[3])
    print("sample: commands " .. type(training:GetCommands()))
    print("sample: done")
    RaceSample.Run(Sprint)
end

-- Escape asks whether to leave (the menu "ConfirmExit" of Interface/Menus.ui).
dofile("../Scripts/SportExit.lua")
