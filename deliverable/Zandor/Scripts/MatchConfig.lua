-- The sample match's settings; a start script's SampleMatch table overrides
-- any of them (see BallMatch.lua).
return {
  -- The statecharts play every player, the local avatar too (CI); false:
  -- the local avatar follows the keys of Commands/GameCommands.xml.
  autoPlay = false,
  -- Milliseconds of game time after the kick-off, unless the sport says.
  timeLimit = 20000,
  -- The score that ends the match at once, unless the sport says.
  scoreLimit = 9,
  -- Online, the masters' events are stamped this many milliseconds ahead.
  lead = 300,
  -- Wall-clock seconds before the match gives up.
  patience = 150,
}
