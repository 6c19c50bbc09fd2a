-- A start script for a person: the sample match offline, the local avatar
-- (team 1's "Mmax_A") on the keys of Commands/GameCommands.xml (a held arrow
-- or W, A, S, D runs; X passes, or asks the team-mate for the ball; C or
-- Space shoots), every other player on its statechart. From deliverable/
-- (the path is the module folder's):
--   Brisk_START_GAME=Golara LumenfieldPark --nomenu --window \
--     --run-script-at-start=../Zandor/Scripts/PlayMatch.lua
SampleMatch = SampleMatch or {autoPlay = false, timeLimit = 60000}
