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

-- The sport of the race: each stride (a press) adds speed, the runner's own
-- loss takes a part of it back every second, up to a top speed.
local kStartX, kFinishX = -950, 900

local Sprint = {
  name = "Strida",
  player = { name = "runnerBlue", label = "Blue", class = "RunnerBlue", lane = 0 },
  -- Where a check looks for the track, clear of the competitors, and the
  -- height of a competitor\'s body above its origin.
  trackPoint = { 0, 0, 250 },
  bodyHeight = 110,
  others = { { name = "runnerYellow", label = "Yellow", class = "RunnerYellow", lane = 1, driver = "auto" } },
}

function Sprint.Reset(c)
  c.x, c.y, c.z = kStartX, 0, c.lane == 0 and 150 or -150
  c.v, c.heading = 0, 0
end

function Sprint.Step(c, inputs, dt)
  if inputs.run == "pressed" then
    c.v = math.min(c.v + 40, 400)
  end
  c.v = c.v - 1.2 * c.v * dt
  c.x = c.x + c.v * dt
end

-- The automatic drivers: the blue runner strides every 120 ms, the yellow
-- one every 130 ms.
function Sprint.Auto(c, step)
  local every = c.lane == 0 and 12 or 13
  if step % every == 1 then
    return { run = "pressed" }
  end
  return {}
end

function Sprint.Finished(c)
  return c.x >= kFinishX
end

dofile("../Scripts/Race/RaceSample.lua")

function Athletics.OnLoadingEnded()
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
