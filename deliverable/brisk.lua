-- Run once the script layer is up, before the game engine starts.
print("brisk.lua loaded")

-- The city's HUD scripts.
local hudLoaded, hudError = pcall(require, "City.CityHud")
if not hudLoaded then
  print("brisk.lua: no city HUD: " .. tostring(hudError))
end

-- The city's level hook: the sample city places no NPCs on its maps; the HUD
-- attaches to each level.
function InitNPCOnMaps(levelName)
  if CityHud and CityHud.Attach then
    local attached, message = pcall(CityHud.Attach, levelName)
    if not attached then
      print("brisk.lua: the city HUD failed on " .. tostring(levelName) .. ": " .. tostring(message))
    end
  end
end

-- The back end's road: through the game server's proxy when the environment
-- asks for it (LUMEN_CONNECTED_MODE=1), else straight to [Server] BaseUrl.
function IsConnectedMode()
  return os.getenv("LUMEN_CONNECTED_MODE") == "1"
end
