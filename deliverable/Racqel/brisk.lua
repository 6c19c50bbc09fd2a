-- The tennis sample's scripts: the table "Racqel" that the court's physics
-- loop calls, and the checks of the sample run. Each check prints a line
-- beginning "sample: "; after "sample: done" the program leaves.
Racqel = {
  -- AutoPlay: the local player is driven by its statechart alone, not by
  -- the keys of Commands/GameCommands.xml. Practice: a run that holds its
  -- exit (SampleHoldExit) plays a rally of both players on this client; a
  -- start script may ask for it before this file runs (SamplePractice), or
  -- for one where the near player follows the keys (SamplePracticeKeys).
  config = { Game = { FixedDt = 10, AutoPlay = false, Practice = SamplePractice == true or SamplePracticeKeys == true,
    PracticeKeys = SamplePracticeKeys == true } },
  steps = 0,
}
dofile("Scripts/Match/TennisMatch.lua")

-- The match runs in the engine's frame hook, which runs with or without a
-- display (the court's loop runs only where the level is drawn).
Arbor = Arbor or {}
local engineFrame = Arbor.Compute
function Arbor:Compute(...)
  if engineFrame then
    engineFrame(self, ...)
  end
  if Racqel.match then
    Racqel.match:Frame()
  end
end

-- The court's physics loop runs once the level is loaded and reset; the
-- checks wait for its first step, up to this many wall-clock seconds.
local patience = 200
local waitingSince = os.time()
print("sample: waiting for the court's first physics step")

-- The match host's start: the match begins at its start date.
function Racqel:StartGame(avatarId, date)
  print(string.format("sample: StartGame %d %d", avatarId, date))
  self.match = Racqel.TennisMatch.New(avatarId, date)
  -- The other client's master events, for the match.
  function GameEngine.Network:HandleAvatarEvent(event)
    if Racqel.match then
      Racqel.match:OnAvatarEvent(event)
    end
  end
end

function Racqel:UpdatePhysics(dt)
  self.steps = self.steps + 1
  if self.steps == 1 then
    print(string.format("sample: UpdatePhysics dt %g", dt))
  end
end

function Racqel:UpdateGraphics(frameDt, remainder)
  if self.done then
    return
  end
  if self.steps == 0 then
    if os.time() - waitingSince > patience then
      self.done = true
      print("sample: timed out waiting for the court's first physics step")
      StartGame("Exit")
    end
    return
  end
  if not self.done then
    self.done = true
    local ball = universe.Level and universe.Level.All and universe.Level.All.SampleBall
    if ball then
      print(string.format("sample: ball radius %.3f", ball:GetRadius()))
      local shadow = ball:GetShadow()
      print("sample: ball shadow " .. (shadow and shadow:GetName() or "none"))
    else
      print("sample: no SampleBall on the court")
    end
    -- A lob of the game design: from 1 m down to the ground over a 5 m top.
    local lob = TrajectoryManager:NewBallFunction({ SP = {0, 100, -1000}, EP = {0, 0, 1000}, effect = 5,
      type = 3, zone = 3, lobTimeScale = 1, strikeHitPowerValue = 0, collidesWithNet = true, maxRebounds = 1 })
    print(string.format("sample: lob %.3f", lob:GetDurationToReachGroundInSec(0)))
    print("sample: done")
    -- A check looking at the court on screen ends the run itself.
    if SampleHoldExit then
      SampleDone = true
      -- Practice: the two players rally on this client alone.
      if self.config.Game.Practice or SamplePractice == true or SamplePracticeKeys == true then
        self.match = Racqel.TennisMatch.New(0, GameEngine.Network:GetTime(), true,
          self.config.Game.PracticeKeys or SamplePracticeKeys == true)
      end
      return
    end
    StartGame("Exit")
  end
end

-- Escape asks whether to leave (the menu "ConfirmExit" of Interface/Menus.ui).
dofile("../Scripts/SportExit.lua")
