-- What the flow scripts share (loaded with require("flow-common"); the
-- client puts the started script's folder on package.path): the step kept in
-- the run folder's "step" file, the login to the city zone, the two clients'
-- lobby and the way back from the sport. The Lua state goes at a module
-- switch, so the step reached is read back from the file at every module
-- start: its last line not beginning with "#" is the step; the "#" lines say
-- what happened (the shell drivers print a failed step's).
local Flow = {}
Flow.__index = Flow

local cityLevel = "City"
Flow.cityLevel = cityLevel

local function ReadStep(stepFile)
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

-- A flow in the run folder RUN, its lines printed after LABEL; the step
-- reached is in flow.current.
function Flow.Start(label, run)
  local flow = setmetatable({label = label, stepFile = run .. "/step"}, Flow)
  flow.current = ReadStep(flow.stepFile)
  flow:Note("# module start at step " .. flow.current)
  -- The flows make the back-end requests themselves, in their own order.
  if CityHud then
    CityHud.requestsOnAttach = false
  end
  return flow
end

-- Appends a line; the step is the last one written by SetStep.
function Flow:Note(text)
  local file = io.open(self.stepFile, "a")
  if file then
    file:write(text, "\n")
    file:close()
  end
  print(self.label .. ": " .. text)
end

function Flow:SetStep(step)
  self.current = step
  self:Note(step)
end

function Flow:Fail(text)
  self:Note("# failed in " .. self.current .. ": " .. text)
  self:SetStep("failed")
end

-- Runs a function and notes its error rather than losing the step.
function Flow:Guarded(what, f, ...)
  local ok, message = pcall(f, ...)
  if not ok then
    self:Fail(what .. ": " .. tostring(message))
  end
  return ok
end

-- The login of ACCOUNT, the selection of AVATARID and its spawn in the city;
-- once the spawn is acknowledged with the instance's resident (900),
-- onResident() runs at step "spawn".
function Flow:Login(account, avatarId, onResident)
  local login = Client.Login
  login:RegisterLoginCallback(function(result)
    self:Guarded("login callback", function()
      if self.current ~= "login" then
        return
      end
      if result.status ~= 0 then
        self:Fail("login status " .. tostring(result.status))
        return
      end
      -- What the login screen keeps for the session (brisk.lua).
      LoginScreen.account = account
      SaveLoginInfos(result.loginInfos)
      -- The city engine selects the avatar.
      self:SetStep("select")
      universe:SelectAvatar(avatarId)
    end)
  end)
  login.ReplySelectAvatar = function()
    self:Guarded("selection", function()
      if self.current ~= "select" then
        return
      end
      self:SetStep("spawn")
      universe:ClearLevel()
      universe:LoadLevel(cityLevel)
      local player = universe.Level and universe.Level.All and universe.Level.All.Player
      if not player then
        self:Fail("the city level has no player agent")
        return
      end
      universe:SetPlayerAgent(player)
      player:SetAvatarId(avatarId)
      player:Spawn("City")
    end)
  end
  login.ReplySelectAvatarError = function(_, code)
    self:Fail("selection refused with code " .. tostring(code))
  end
  -- The password comes from the environment and goes nowhere else.
  self:Guarded("authentication", function()
    login:Authentication(account, os.getenv("LUMEN_FLOW_PASSWORD") or "", "")
  end)

  -- The spawn is acknowledged with the instance's residents.
  HandleAgentEntry = function(id, ...)
    local fromSpawnReply = select(11, ...)
    self:Guarded("agent entry", function()
      if self.current == "spawn" and id == 900 and fromSpawnReply then
        onResident()
      end
    end)
  end
end

-- Writes the file whole, renamed into place, so that a reader (the other
-- client, the shell) never reads half of it.
function Flow.WriteWhole(path, text)
  local file = io.open(path .. ".tmp", "w")
  if file then
    file:write(text)
    file:close()
    os.rename(path .. ".tmp", path)
  end
end

-- The shared folder of two clients: Shared(name) reads a file, nil when it
-- is not there; Shared(name, text) writes it whole.
function Flow.SharedFolder(folder)
  return function(name, text)
    local path = folder .. "/" .. name
    if text then
      Flow.WriteWhole(path, text)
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
end

-- The lobby of two clients, entered from the city once the spawn is
-- acknowledged. Role "A" creates the game (options.game) and writes its
-- number into the shared folder, role "B" joins it: at once when
-- options.waitForGame is false (its client starts once A's is in its waiting
-- room), else once the number is there. Both ready, A starts the game; both
-- then go to step options.step and start options.module.
-- options: role, avatarId, otherId, sport, game, step, module, shared
-- (a SharedFolder), waitForGame, creator (the role that makes the room and
-- starts it, "A" when not given); onSpawned, when given, runs in the city
-- before the lobby is entered.
function Flow:TwoClientLobby(options)
  self:Login(options.role == "A" and "Ada" or "Bea", options.avatarId, function()
    if options.onSpawned then
      options.onSpawned()
    end
    self:EnterLobby(options)
  end)
end

-- The lobby part of TwoClientLobby, from a city already entered (after the
-- login, or back from a sport for another game): step "lobby", the game
-- made or joined (its number in the shared file options.gameFile, "game"
-- when not given), both ready, the sport started.
function Flow:EnterLobby(options)
  local lobby = GameEngine.Network.Arenex
  local gameFile = options.gameFile or "game"
  local creator = options.creator or "A"
  local ready = {}
  local waitingForGame = false
  local function TryJoin()
    local id = tonumber(options.shared(gameFile) or "")
    if not id then
      if not options.waitForGame then
        self:Fail("no game number in the shared folder")
        return
      end
      GameEngine.RealTime:AddLuaCallback(function() self:Guarded("join", TryJoin) end, 200)
      return
    end
    self:SetStep("joining")
    self:Note("# joining game " .. id)
    lobby:JoinGame(id, false)
  end
  lobby.connected = function()
    self:Guarded("lobby", function()
      if self.current ~= "lobby" then
        return
      end
      if options.role == creator then
        lobby:CreateGame(options.game)
      elseif not waitingForGame then
        waitingForGame = true
        TryJoin()
      end
    end)
  end
  lobby.gameCreated = function(result, id)
    self:Guarded("game created", function()
      if self.current ~= "lobby" then
        return
      end
      if result ~= 0 then
        self:Fail("game creation answered " .. tostring(result))
        return
      end
      self:Note("# game " .. tostring(id) .. " created")
      options.shared(gameFile, tostring(id))
      self:SetStep("waiting room")
      lobby:SendReady(true)
    end)
  end
  lobby.gameJoined = function(result)
    self:Guarded("game joined", function()
      if self.current ~= "joining" then
        return
      end
      if result ~= 0 then
        self:Fail("join answered " .. tostring(result))
        return
      end
      self:SetStep("waiting room")
      lobby:SendReady(true)
    end)
  end
  lobby.onAvatarReady = function(id, isReady)
    self:Guarded("ready", function()
      if self.current ~= "waiting room" then
        return
      end
      ready[id] = isReady
      if options.role == creator and ready[options.avatarId] and ready[options.otherId] then
        lobby:StartGame()
      end
    end)
  end
  lobby.onStartGameFailed = function(code)
    self:Fail("the game did not start: " .. tostring(code))
  end
  lobby.gameStarted = function()
    self:Guarded("game started", function()
      if self.current ~= "waiting room" then
        return
      end
      self:StartSport(options.avatarId, options.step, options.module)
    end)
  end
  self:SetStep("lobby")
  lobby:Enter(options.sport)
end

-- What the city's scripts leave for the sport, as its lobby leaves it: the
-- session with the selected avatar (the sport's entry names it) and the way
-- back, straight to the city level; then step STEP and the sport's MODULE.
function Flow:StartSport(avatarId, step, module)
  LoginScreen.SaveSession(cityLevel, avatarId)
  self:SetStep(step)
  StartGame(module)
end

-- Step "back": the city again, straight from the sport; then "done" once
-- the city's level has a player agent with an avatar (the city entered the
-- zone with it), or 10 s later without (the drivers' checks say what is
-- missing). With ONBACK, that runs then instead of the step "done".
function Flow:Back(onBack)
  self:Guarded("back", function()
    if not GameEngine:IsBackFromSport() then
      self:Fail("the city does not know it is back from a sport")
      return
    end
    GameEngine.Network.Arenex:ReturnedFromGame()
    local began = os.time()
    local function Done()
      local player = universe and universe:GetLevelName() == cityLevel and universe:GetPlayerAgent()
      local avatarId = player and player:GetAvatarId()
      if not avatarId and os.time() - began < 10 then
        GameEngine.RealTime:AddLuaCallback(function() self:Guarded("back", Done) end, 100)
        return
      end
      self:Note("# back in the city, the player agent's avatar " .. tostring(avatarId))
      if onBack then
        onBack()
        return
      end
      self:SetStep("done")
    end
    Done()
  end)
end

return Flow
