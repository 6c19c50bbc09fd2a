-- Runs each time a city level is loaded: the city's own overlay is shown
-- (the character screens choose theirs), and a level's own script, when it
-- has one, prepares it.
if GameEngine and GameEngine.SetCityHUD then
  GameEngine:SetCityHUD()
end
local name = universe and universe.GetLevelName and universe:GetLevelName()
if name == "City" then
  dofile("Scripts/Levels/City.lua")
end
