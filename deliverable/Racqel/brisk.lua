-- The tennis sample's scripts: the table "Racqel" that the court's physics
-- loop calls, and the checks of the sample run. Each check prints a line
-- beginning "sample: "; after "sample: done" the program leaves.
Racqel = {
  config = { Game = { FixedDt = 10 } },
  steps = 0,
  frames = 0,
}

function Racqel:StartGame(avatarId, date)
  print(string.format("sample: StartGame %d %d", avatarId, date))
end

function Racqel:UpdatePhysics(dt)
  self.steps = self.steps + 1
  if self.steps == 1 then
    print(string.format("sample: UpdatePhysics dt %g", dt))
  end
end

function Racqel:UpdateGraphics(frameDt, remainder)
  self.frames = self.frames + 1
  if self.steps > 0 and not self.done then
    self.done = true
    print("sample: done")
    StartGame("Exit")
  end
end
