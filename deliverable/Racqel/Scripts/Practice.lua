-- A start script for a person: after the tennis sample's checks, a rally on
-- the court, the near player on the keys of Commands/GameCommands.xml (the
-- arrows or W, A, S, D run; Space serves and strikes), the far one by its
-- statechart; Escape asks whether to leave. The path is the module
-- folder's:
--   Brisk_START_GAME=Racqel ./run.sh --nomenu --window \
--     --run-script-at-start=Scripts/Practice.lua
SampleHoldExit = true
SamplePracticeKeys = true
