-- The athletics sample: once the level is loaded, build a straight track and
-- a rail, show where they place things, then leave.
print("brisk.lua loaded (athletics sample)")

-- The city world's level engine asks for this after each level load.
function InitNPCOnMaps(levelName)
end

Athletics = {}
-- The in-game state calls it when it starts, the level loaded.
print("sample: waiting for Athletics.OnLoadingEnded")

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
    StartGame("Exit")
end
