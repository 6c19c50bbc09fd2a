-- The ball sports' flow of two clients (ball-flow.sh), and the race
-- sports' (race-flow.sh), run at the start of
-- every module: Ada's (role A) and Bea's (role B) log in, select their
-- avatar and enter the city; in the sport's lobby A creates the game and B
-- joins it (the game number goes through the shared folder); both ready, A
-- starts it; in the sport both play the sample match with every player
-- driven by the statecharts (SampleMatch) to its result, then both go back
-- to the city. The step reached is kept in the run folder's "step" file, as
-- flow.lua keeps it.
local run = os.getenv("LUMEN_FLOW_RUN")
local shared = os.getenv("LUMEN_BALL_SHARED")
local role = os.getenv("LUMEN_BALL_ROLE")
local sport = os.getenv("LUMEN_BALL_SPORT")
-- The race sports (race-flow.sh) go the same way to their race.
local modules = {Soccer = "Golara", Basket = "Hoopra", Ski = "Alpena", Bobsleigh = "Sledra", Athletics = "Strida"}
local races = {Ski = true, Bobsleigh = true, Athletics = true}
if not run or not shared or (role ~= "A" and role ~= "B") or not modules[sport] then
  print("ball flow: LUMEN_FLOW_RUN, LUMEN_BALL_SHARED, LUMEN_BALL_ROLE or LUMEN_BALL_SPORT is not set")
  return
end
local account = role == "A" and "Ada" or "Bea"
local avatarId = role == "A" and 1001 or 1003
local otherId = role == "A" and 1003 or 1001
local stepFile = run .. "/step"
local cityLevel = "City"

local function ReadStep()
  local file = io.open(stepFile, "r")
  if not file then
    return "login"
  end
  local last = "login"
  for line in file:lines() do
    if line ~= "" and line:sub(1, 1) ~= "#" then
      last = line
    end
  end
  file:close()
  return last
end

local function Note(text)
  local file = io.open(stepFile, "a")
  if file then
    file:write(text, "\n")
    file:close()
  end
  print("ball flow: " .. text)
end

local current = ReadStep()
local function SetStep(step)
  current = step
  Note(step)
end

local function Fail(text)
  Note("# failed in " .. current .. ": " .. text)
  SetStep("failed")
end

local function Guarded(what, f, ...)
  local ok, message = pcall(f, ...)
  if not ok then
    Fail(what .. ": " .. tostring(message))
  end
  return ok
end

local function Shared(name, text)
  local path = shared .. "/" .. name
  if text then
    local file = io.open(path .. ".tmp", "w")
    if file then
      file:write(text)
      file:close()
      os.rename(path .. ".tmp", path)
    end
    return text
  end
  local file = io.open(path, "r")
  if not file then
    return nil
  end
  local value = file:read("*a")
  file:close()
  return value
end

Note("# module start at step " .. current)
if CityHud then
  CityHud.requestsOnAttach = false
end

if current == "login" then
  local login = Client.Login
  login:RegisterLoginCallback(function(result)
    Guarded("login callback", function()
      if current ~= "login" then
        return
      end
      if result.status ~= 0 then
        Fail("login status " .. tostring(result.status))
        return
      end
      SetStep("select")
      universe:SelectAvatar(avatarId)
    end)
  end)
  login.ReplySelectAvatar = function()
    Guarded("selection", function()
      if current ~= "select" then
        return
      end
      SetStep("spawn")
      universe:ClearLevel()
      universe:LoadLevel(cityLevel)
      local player = universe.Level and universe.Level.All and universe.Level.All.Player
      if not player then
        Fail("the city level has no player agent")
        return
      end
      universe:SetPlayerAgent(player)
      player:SetAvatarId(avatarId)
      player:Spawn("City")
    end)
  end
  login.ReplySelectAvatarError = function(_, code)
    Fail("selection refused with code " .. tostring(code))
  end
  Guarded("authentication", function()
    login:Authentication(account, os.getenv("LUMEN_FLOW_PASSWORD") or "", "")
  end)

  local lobby = GameEngine.Network.Arenex
  HandleAgentEntry = function(id, ...)
    local fromSpawnReply = select(11, ...)
    Guarded("agent entry", function()
      if current == "spawn" and id == 900 and fromSpawnReply then
        SetStep("lobby")
        lobby:Enter(sport)
      end
    end)
  end
  local ready = {}
  -- B joins once A's game number is in the shared folder.
  local waitingForGame = false
  local function TryJoin()
    local id = tonumber(Shared("game") or "")
    if not id then
      GameEngine.RealTime:AddLuaCallback(function() Guarded("join", TryJoin) end, 200)
      return
    end
    SetStep("joining")
    Note("# joining game " .. id)
    lobby:JoinGame(id, false)
  end
  lobby.connected = function()
    Guarded("lobby", function()
      if current ~= "lobby" then
        return
      end
      if role == "A" then
        lobby:CreateGame({name = "Sample match", numberOfTeams = 2, playersPerTeam = 1})
      elseif not waitingForGame then
        waitingForGame = true
        TryJoin()
      end
    end)
  end
  lobby.gameCreated = function(result, id)
    Guarded("game created", function()
      if current ~= "lobby" then
        return
      end
      if result ~= 0 then
        Fail("game creation answered " .. tostring(result))
        return
      end
      Note("# game " .. tostring(id) .. " created")
      Shared("game", tostring(id))
      SetStep("waiting room")
      lobby:SendReady(true)
    end)
  end
  lobby.gameJoined = function(result)
    Guarded("game joined", function()
      if current ~= "joining" then
        return
      end
      if result ~= 0 then
        Fail("join answered " .. tostring(result))
        return
      end
      SetStep("waiting room")
      lobby:SendReady(true)
    end)
  end
  lobby.onAvatarReady = function(id, isReady)
    Guarded("ready", function()
      if current ~= "waiting room" then
        return
      end
      ready[id] = isReady
      if role == "A" and ready[avatarId] and ready[otherId] then
        lobby:StartGame()
      end
    end)
  end
  lobby.onStartGameFailed = function(code)
    Fail("the game did not start: " .. tostring(code))
  end
  lobby.gameStarted = function()
    Guarded("game started", function()
      if current ~= "waiting room" then
        return
      end
      GameEngine:SaveSessionInfo({screenToGo = 0, levelName = cityLevel, avatarId = avatarId})
      SetStep("match")
      StartGame(modules[sport])
    end)
  end
elseif current == "match" and races[sport] then
  -- The sample race through the match host, each client's racer driven by
  -- the automatic driver; back to the city once the race has its result
  -- and the host has ended the match.
  local names = {[1001] = "Ada Quill", [1003] = "Bea Strand"}
  local raced, ended = false, false
  local function Back()
    if current == "match" and raced and ended then
      SetStep("back")
      GameEngine:SetMustExitToCity()
    end
  end
  SampleAutoRace = true
  RaceSample = RaceSample or {}
  RaceSample.online = {me = avatarId, other = otherId, names = names}
  RaceSample.onFinished = function(race)
    Guarded("race end", function()
      local order = {}
      for rank, c in ipairs(race and race.order or {}) do
        order[rank] = c.label
      end
      Note("# result " .. table.concat(order, ", "))
      raced = true
      Back()
    end)
  end
  local network = GameEngine.Network
  function network:OnRankAndLearnUpdated()
    Guarded("match end", function()
      ended = true
      Back()
    end)
  end
elseif current == "match" then
  -- The sample match through the match host, every player by its statechart.
  SampleMatch = {online = true, autoPlay = true, onFinished = function(match)
    Guarded("match end", function()
      if current ~= "match" then
        return
      end
      Note(string.format("# final score %d - %d, result winner %s", match.score[1], match.score[2],
        tostring(match.result and match.result.winningTeamId)))
      SetStep("back")
      GameEngine:SetMustExitToCity()
    end)
  end}
elseif current == "back" then
  Guarded("back", function()
    if not GameEngine:IsBackFromSport() then
      Fail("the city does not know it is back from a sport")
      return
    end
    GameEngine.Network.Arenex:ReturnedFromGame()
    SetStep("done")
  end)
end
