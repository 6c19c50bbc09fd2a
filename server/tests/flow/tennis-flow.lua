-- The tennis flow of one of two clients, run at the start of every module
-- (--run-script-at-start): login, avatar selection, the city zone, the tennis
-- lobby where Ada's client creates the game and Bea's joins it, the match
-- played point by point by both players' statecharts, the result and the
-- return to the city. The step reached is kept in the client's run folder
-- ("step", flow-common.lua); Bea's client, started once Ada's is in its
-- waiting room, reads the game's number from the shared folder.
local run = os.getenv("LUMEN_FLOW_RUN")
local shared = os.getenv("LUMEN_FLOW_SHARED")
local role = os.getenv("LUMEN_FLOW_ROLE")
if not run or not shared or (role ~= "A" and role ~= "B") then
  print("tennis flow: LUMEN_FLOW_RUN, LUMEN_FLOW_SHARED or LUMEN_FLOW_ROLE is not set")
  return
end
local Flow = require("flow-common")
local avatarId = role == "A" and 1001 or 1003
local otherId = role == "A" and 1003 or 1001
local flow = Flow.Start("tennis flow", run)

-- The sport engine's frame hook, after whatever the module's scripts do in it.
local function OnFrame(f)
  Arbor = Arbor or {}
  local before = Arbor.Compute
  Arbor.Compute = function(...)
    if before then
      before(...)
    end
    flow:Guarded("frame", f)
  end
end

if flow.current == "login" then
  flow:TwoClientLobby({role = role, avatarId = avatarId, otherId = otherId, sport = "Tennis",
    game = {name = "Sample set", numberOfTeams = 2, playersPerTeam = 1}, step = "tennis", module = "Racqel",
    shared = Flow.SharedFolder(shared), waitForGame = false})
elseif flow.current == "tennis" then
  local network = GameEngine.Network
  if not Racqel then
    flow:Fail("the tennis module has no Racqel table")
    return
  end
  -- The court sample's own checks end the program: not in this run. Both
  -- players are driven by their statecharts.
  Racqel.done = true
  Racqel.config.Game.AutoPlay = true
  Racqel.config.Names = {[1001] = "Ada Quill", [1003] = "Bea Strand"}
  local startLoad, readySent, resultSeen, rankSeen = false, false, false, false
  function network:OnStartLoadGameReceived()
    startLoad = true
  end
  function network:OnMatchResult(result)
    flow:Note("# result winning team " .. tostring(result and result.winningTeamId))
    resultSeen = true
  end
  function network:OnRankAndLearnUpdated()
    rankSeen = true
  end
  flow:Guarded("connect", function()
    network:Connect()
    network:SendEntry()
  end)
  OnFrame(function()
    if flow.current ~= "tennis" then
      return
    end
    if startLoad and not readySent and GameEngine:IsTimeSynchronized() then
      readySent = true
      network:SendReady()
    end
    if resultSeen and rankSeen then
      flow:SetStep("back")
      GameEngine:SetMustExitToCity()
    end
  end)
elseif flow.current == "back" then
  flow:Back()
end
