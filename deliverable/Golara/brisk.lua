-- The soccer module's start script, run before the engine starts; the
-- sample's checks and match are Scripts/InitGame.lua's, run with the court.
-- Escape asks whether to leave the match (../Scripts/SportExit.lua).
dofile("../Scripts/SportExit.lua")
