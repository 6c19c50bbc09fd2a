-- Game time of a ball-game match, for soccer and basketball alike. The engine
-- leaves it to the scripts: once a frame it
-- calls Arbor:Compute, and a match's frame script moves everything on from
-- there, in this order: the graphic loop's clock, the auto-updated
-- trajectories by the frame's delta, the due timers, then the state
-- machines with whatever came due.
MatchTime = MatchTime or {}
MatchTime.frames = MatchTime.frames or 0
MatchTime.backwards = MatchTime.backwards or 0

function MatchTime:Advance()
  local before = TimeModifier:GetEndLoopDateGraphic()
  TimeModifier:UpdateLoopGraphic()
  TrajectoryManager:AdvanceInTime(TimeModifier:GetGraphicDt())
  TimerManager:Compute()
  Dispatcher:Tick()
  self.frames = self.frames + 1
  if TimeModifier:GetEndLoopDateGraphic() < before then
    self.backwards = self.backwards + 1
  end
end

-- Printed by the samples at their end.
function MatchTime:Report()
  print(string.format("sample: game time advanced on %d frames, %d backwards", self.frames, self.backwards))
end
