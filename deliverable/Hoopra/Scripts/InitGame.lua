-- The sample match of the basketball module: the sport's callbacks and a few
-- checks of the engine, each printed as "sample: ...", then the exit.
local sport = "Hoopra"

_G[sport] = _G[sport] or {}
local Sport = _G[sport]

function Sport:StartMatchOnline(startDate, avatarId)
  print(string.format("sample: StartMatchOnline %d %d", startDate, avatarId))
end

function Sport:OnWindowFocusActivated()
  print("sample: focus activated")
end

function Sport:OnWindowFocusDeactivated()
  print("sample: focus deactivated")
end

ZandorInst = ZandorInst or {}

Arbor = Arbor or {}
local frames = 0
function Arbor:Compute()
  frames = frames + 1
  if frames ~= 3 then
    return
  end
  GameEngine:StartGame(3, 7)
  print("sample: IsPrimaryClient " .. tostring(GameEngine:IsPrimaryClient()))
  print("sample: done")
  -- A check looking at the court on screen ends the run itself.
  if SampleHoldExit then
    SampleDone = true
    return
  end
  StartGame("Exit")
end
