-- Runs each time a city level is loaded: the city's own overlay is shown
-- (the character screens choose theirs).
if GameEngine and GameEngine.SetCityHUD then
  GameEngine:SetCityHUD()
end
