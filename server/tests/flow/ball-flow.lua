-- The ball sports' flow of two clients (ball-flow.sh), and the race
-- sports' (race-flow.sh), run at the start of
-- every module: Ada's (role A) and Bea's (role B) log in, select their
-- avatar and enter the city; in the sport's lobby A creates the game and B
-- joins it (the game number goes through the shared folder); both ready, A
-- starts it; in the sport both play the sample match with every player
-- driven by the statecharts (SampleMatch) to its result, then both go back
-- to the city. The step reached is kept in the run folder's "step" file
-- (flow-common.lua).
local run = os.getenv("LUMEN_FLOW_RUN")
local shared = os.getenv("LUMEN_FLOW_SHARED")
local role = os.getenv("LUMEN_FLOW_ROLE")
local sport = os.getenv("LUMEN_FLOW_SPORT")
-- The race sports (race-flow.sh) go the same way to their race.
local modules = {Soccer = "Golara", Basket = "Hoopra", Ski = "Alpena", Bobsleigh = "Sledra", Athletics = "Strida"}
local races = {Ski = true, Bobsleigh = true, Athletics = true}
if not run or not shared or (role ~= "A" and role ~= "B") or not modules[sport] then
  print("ball flow: LUMEN_FLOW_RUN, LUMEN_FLOW_SHARED, LUMEN_FLOW_ROLE or LUMEN_FLOW_SPORT is not set")
  return
end
local Flow = require("flow-common")
local avatarId = role == "A" and 1001 or 1003
local otherId = role == "A" and 1003 or 1001
local flow = Flow.Start("ball flow", run)

if flow.current == "login" then
  -- The other joins once the creator's (A's, or LUMEN_FLOW_CREATOR's) game
  -- number is in the shared folder.
  flow:TwoClientLobby({role = role, avatarId = avatarId, otherId = otherId, sport = sport,
    game = {name = "Sample match", numberOfTeams = 2, playersPerTeam = 1}, step = "match",
    module = modules[sport],
    shared = Flow.SharedFolder(shared), waitForGame = true, creator = os.getenv("LUMEN_FLOW_CREATOR")})
elseif flow.current == "match" and races[sport] then
  -- The sample race through the match host, each client's racer driven by
  -- the automatic driver; back to the city once the race has its result
  -- and the host has ended the match.
  local names = {[1001] = "Ada Quill", [1003] = "Bea Strand"}
  local raced, ended = false, false
  local function Back()
    if flow.current == "match" and raced and ended then
      flow:SetStep("back")
      GameEngine:SetMustExitToCity()
    end
  end
  SampleAutoRace = true
  RaceSample = RaceSample or {}
  RaceSample.online = {me = avatarId, other = otherId, names = names}
  -- The race's states (and in a window, race-flow.sh ... gl, its projected
  -- points) for the checks that look at it.
  RaceSample.statePath = run .. "/state"

  RaceSample.onFinished = function(race)
    flow:Guarded("race end", function()
      local order = {}
      for rank, c in ipairs(race and race.order or {}) do
        order[rank] = c.label
      end
      flow:Note("# result " .. table.concat(order, ", "))
      raced = true
      Back()
    end)
  end
  local network = GameEngine.Network
  function network:OnRankAndLearnUpdated()
    flow:Guarded("match end", function()
      ended = true
      Back()
    end)
  end
elseif flow.current == "match" then
  -- The sample match through the match host, every player by its statechart;
  -- the match shows its result and goes back to the city by itself. Its
  -- states (and in a window, ball-flow.sh ... gl, its projected points) and
  -- each frame's positions for the checks that look at it.
  SampleMatch = {online = true, autoPlay = true, statePath = run .. "/state",
    trackPath = run .. "/track", onFinished = function(match)
    flow:Guarded("match end", function()
      if flow.current ~= "match" then
        return
      end
      flow:Note(string.format("# final score %d - %d, result winner %s", match.score[1], match.score[2],
        tostring(match.result and match.result.winningTeamId)))
      flow:SetStep("back")
    end)
  end}
elseif flow.current == "back" then
  flow:Back()
end
