-- Run once the script layer is up, before the game engine starts.
print("brisk.lua loaded")

-- The city's level hook: the sample city places no NPCs on its maps.
function InitNPCOnMaps(levelName)
end
