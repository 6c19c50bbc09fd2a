-- Runs each time a level is reset, before its components read "Racqel".
local level = universe and universe.Level
local components = level and level.Components
if components and components.RacqelLevelComponent then
  print("sample: component RacqelLevelComponent")
else
  print("sample: no RacqelLevelComponent on this level")
end
