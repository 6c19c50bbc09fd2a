-- The tennis flow of one of two clients, run at the start of every module
-- (--run-script-at-start): login, avatar selection, the city zone, the tennis
-- lobby where Ada's client creates the game and Bea's joins it, the match
-- played point by point by both players' statecharts, the result and the
-- return to the city. The step reached is kept in the client's run folder
-- ("step", as flow.lua keeps it); Bea's client, started once Ada's is in its
-- waiting room, reads the game's number from the shared folder.
local run = os.getenv("LUMEN_FLOW_RUN")
local shared = os.getenv("LUMEN_TENNIS_SHARED")
local role = os.getenv("LUMEN_TENNIS_ROLE")
if not run or not shared or (role ~= "A" and role ~= "B") then
  print("tennis flow: LUMEN_FLOW_RUN, LUMEN_TENNIS_SHARED or LUMEN_TENNIS_ROLE is not set")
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
  print("tennis flow: " .. text)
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

local function SharedFile(name)
  return shared .. "/" .. name
end

local function WriteShared(name, text)
  local file = io.open(SharedFile(name), "w")
  if file then
    file:write(text)
    file:close()
  end
end

local function ReadShared(name)
  local file = io.open(SharedFile(name), "r")
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  return text
end

-- The sport engine's frame hook, after whatever the module's scripts do in it.
local function OnFrame(f)
  Arbor = Arbor or {}
  local before = Arbor.Compute
  Arbor.Compute = function(...)
    if before then
      before(...)
    end
    Guarded("frame", f)
  end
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
  -- The spawn is acknowledged with the instance's residents: on to the lobby.
  HandleAgentEntry = function(id, ...)
    local fromSpawnReply = select(11, ...)
    Guarded("agent entry", function()
      if current == "spawn" and id == 900 and fromSpawnReply then
        SetStep("lobby")
        lobby:Enter("Tennis")
      end
    end)
  end
  local ready = {}
  local gameId
  lobby.connected = function()
    Guarded("lobby", function()
      if current ~= "lobby" then
        return
      end
      if role == "A" then
        lobby:CreateGame({name = "Sample set", numberOfTeams = 2, playersPerTeam = 1})
      else
        -- Bea's client is started once Ada's has written the game's number.
        SetStep("joining")
        gameId = tonumber(ReadShared("game") or "")
        if not gameId then
          Fail("no game number in the shared folder")
          return
        end
        Note("# joining game " .. gameId)
        lobby:JoinGame(gameId, false)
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
      WriteShared("game", tostring(id))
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
      SetStep("tennis")
      StartGame("Racqel")
    end)
  end
elseif current == "tennis" then
  local network = GameEngine.Network
  if not Racqel then
    Fail("the tennis module has no Racqel table")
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
    Note("# result winning team " .. tostring(result and result.winningTeamId))
    resultSeen = true
  end
  function network:OnRankAndLearnUpdated()
    rankSeen = true
  end
  Guarded("connect", function()
    network:Connect()
    network:SendEntry()
  end)
  OnFrame(function()
    if current ~= "tennis" then
      return
    end
    if startLoad and not readySent and GameEngine:IsTimeSynchronized() then
      readySent = true
      network:SendReady()
    end
    if resultSeen and rankSeen then
      SetStep("back")
      GameEngine:SetMustExitToCity()
    end
  end)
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
