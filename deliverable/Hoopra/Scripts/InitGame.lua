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

-- The referee's holder tells when it goes.
function ZandorInst:SetReferee(referee)
  self.referee = referee
end

Arbor = Arbor or {}

-- The match's agents: referee, master, mission and a ghost a team, each
-- given one idle state; the master's event reaches the local ghost.
local function CreateAgents()
  Event:RegisterEventDef("SampleKick", {{name = "_triggerDate", type = Event.Number()}})
  local referee = GameEngine:CreateReferee("Referee_LUA")
  local master = GameEngine:CreateMaster("Master_A")
  local mission = GameEngine:CreateMission("Mission")
  local ghostA = GameEngine:CreateGhost("Mmax_A", 1)
  local ghostB = GameEngine:CreateGhost("Mmax_B", 2)
  for _, agent in ipairs({referee, master, mission, ghostA, ghostB}) do
    GameEngine:InitHsm(agent, function(root)
      local idle = State:New("Idle", root, true)
      idle:EventCallbackRegister("SampleKick", function()
        print("sample: ghost replayed master event")
      end)
    end)
  end
  print("sample: agents " .. #GameEngine:GetAnimAgentList())
  SendGhostNetworkMessageToLocal = true
  GameEngine.ZandorGame:UpdatePreprocessorFlags()
  master:SendMaster2GhostNetworkEvent(Event.SampleKick:New("Master_A", "Mmax_B", {_triggerDate = 0}))
  Dispatcher:SendNetworkEventList()
  Dispatcher:ReceiveNetworkEventList()
  GameEngine:DeleteHsmAgent(ghostA)
end

local frames = 0
function Arbor:Compute()
  frames = frames + 1
  if frames == 3 then
    GameEngine:StartGame(3, 7)
    print("sample: IsPrimaryClient " .. tostring(GameEngine:IsPrimaryClient()))
    CreateAgents()
  end
  if frames >= 3 then
    Dispatcher:Tick()
  end
  if frames == 6 then
    print("sample: done")
    StartGame("Exit")
  end
end
