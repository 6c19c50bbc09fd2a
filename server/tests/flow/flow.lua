-- The offline flow, run at the start of every module (--run-script-at-start):
-- login, avatar selection, the city zone, chat, the money, a quest, the
-- missions and the group service, a tennis lobby, the match to its result and
-- the return to the city. The Lua state goes at a module
-- switch, so the step reached is kept in the run folder's "step" file: its
-- last line not beginning with "#" is the step; the "#" lines say what
-- happened (run-flow.sh prints a failed step's).
local run = os.getenv("LUMEN_FLOW_RUN")
if not run then
  print("flow: LUMEN_FLOW_RUN is not set")
  return
end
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

-- Appends a line; the step is the last one written by SetStep.
local function Note(text)
  local file = io.open(stepFile, "a")
  if file then
    file:write(text, "\n")
    file:close()
  end
  print("flow: " .. text)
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

-- Runs a function and notes its error rather than losing the step.
local function Guarded(what, f, ...)
  local ok, message = pcall(f, ...)
  if not ok then
    Fail(what .. ": " .. tostring(message))
  end
  return ok
end

Note("# module start at step " .. current)
-- The flow makes the back-end requests itself, in its own order.
if CityHud then
  CityHud.requestsOnAttach = false
end

if current == "login" then
  -- 1. The login functions, then the account's login.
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
      -- 2. The city engine selects the avatar.
      SetStep("select")
      universe:SelectAvatar(1001)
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
      player:SetAvatarId(1001)
      player:Spawn("City")
    end)
  end
  login.ReplySelectAvatarError = function(_, code)
    Fail("selection refused with code " .. tostring(code))
  end
  -- The password comes from the environment and goes nowhere else.
  Guarded("authentication", function()
    login:Authentication("Ada", os.getenv("LUMEN_FLOW_PASSWORD") or "", "")
  end)

  -- 3. The spawn is acknowledged with the instance's residents: a zone line.
  HandleAgentEntry = function(id, ...)
    local fromSpawnReply = select(11, ...)
    Guarded("agent entry", function()
      if current == "spawn" and id == 900 and fromSpawnReply then
        SetStep("chat")
        GameEngine.Network.Chat:Zone("hello")
      end
    end)
  end
  Meridel = Meridel or {}
  Meridel.Chat = Meridel.Chat or {}
  Meridel.Chat.HandleMessage = function(line)
    Guarded("chat line", function()
      if current == "chat" and line.avatarId == 900 and line.message == "echo: hello" then
        -- 4. The back end and the city's services, one answer after the other
        -- so that the stand-in logs them in one order on either road.
        SetStep("services")
        Client.Money:GetAvatarMoney(1001)
      end
    end)
  end
  local function ToLobby()
    -- 5. The tennis lobby: a game created, ready, started.
    SetStep("lobby")
    GameEngine.Network.Arenex:Enter("Tennis")
  end
  Client.Money.getAvatarMoneyCallback = function(_, gold, credit)
    Guarded("money", function()
      if current ~= "services" then
        return
      end
      Note("# money " .. tostring(gold) .. " " .. tostring(credit))
      if CityHud then
        CityHud.ShowMoney(gold)
      end
      Client:GetQuestRewardsForAvatar(1001, 301)
    end)
  end
  Client.Money.moneyError = function(_, _, code, text)
    Fail("money refused: " .. tostring(code) .. " " .. tostring(text))
  end
  OnGetQuestRewards = function(_, rewards)
    Guarded("quest", function()
      if current ~= "services" then
        return
      end
      local first = rewards[1]
      Note("# quest 301 rewards " .. #rewards .. " first " .. tostring(first and first.TranslationKey))
      if CityHud then
        CityHud.ShowQuest(301, rewards)
      end
      MissionServer:Entry(1001)
    end)
  end
  OnGetQuestRewardsError = function(_, _, code, text)
    Fail("quest rewards refused: " .. tostring(code) .. " " .. tostring(text))
  end
  MissionServer.HandleReply = function(_, _, code)
    Guarded("missions", function()
      if current ~= "services" then
        return
      end
      if code ~= 0 then
        Fail("mission entry answered " .. tostring(code))
        return
      end
      Note("# missions entered")
      Client.Group:GetAvatarClubIds(1001)
    end)
  end
  GroupHandleClubs = function(_, clubs, avatarId)
    Guarded("clubs", function()
      if current ~= "services" then
        return
      end
      local count = 0
      for _ in pairs(clubs or {}) do
        count = count + 1
      end
      Note("# clubs of " .. tostring(avatarId) .. ": " .. count)
      Client.Group:Enable()
      Client.Group:GroupGet()
    end)
  end
  Client.Group:SetGroupListCallback(function(members)
    Guarded("group", function()
      if current ~= "services" then
        return
      end
      Note("# group members " .. #members)
      -- The resident is nobody's player: the invitation is answered, not relayed.
      Client.Group:SendInvitation(900, "a set?")
    end)
  end)
  GroupHandleReply = function(_, code)
    Guarded("invitation", function()
      if current ~= "services" then
        return
      end
      Note("# invitation answered " .. tostring(code))
      ToLobby()
    end)
  end
  GroupHandleTimeout = function(correlator)
    Fail("group request " .. tostring(correlator) .. " timed out")
  end
  local lobby = GameEngine.Network.Arenex
  lobby.connected = function()
    Guarded("lobby", function()
      if current == "lobby" then
        lobby:CreateGame({})
      end
    end)
  end
  lobby.gameCreated = function(result)
    Guarded("game created", function()
      if current ~= "lobby" then
        return
      end
      if result ~= 0 then
        Fail("game creation answered " .. tostring(result))
        return
      end
      lobby:SendReady(true)
    end)
  end
  lobby.onAvatarReady = function(id, ready)
    Guarded("ready", function()
      if current == "lobby" and id == 1001 and ready then
        lobby:StartGame()
      end
    end)
  end
  lobby.onStartGameFailed = function(code)
    Fail("the game did not start: " .. tostring(code))
  end
  lobby.gameStarted = function()
    Guarded("game started", function()
      if current ~= "lobby" then
        return
      end
      -- What the city's scripts leave for the sport: the selected avatar (the
      -- sport's entry names it) and the way back, straight to the city level.
      GameEngine:SaveSessionInfo({screenToGo = 0, levelName = cityLevel, avatarId = 1001})
      SetStep("tennis")
      StartGame("Racqel")
    end)
  end
elseif current == "tennis" then
  -- 6. The match: entry, ready after the level and the clock, the result.
  local network = GameEngine.Network
  -- The court sample's own checks end the program: not in this run.
  if Racqel then
    Racqel.done = true
  end
  local startLoad, readySent, startSeen, endSent, resultSeen, rankSeen = false, false, false, false, false, false
  -- The match host takes no result before the start date it gave.
  local startDate
  function network:OnStartLoadGameReceived()
    startLoad = true
  end
  function network:OnMatchResult()
    resultSeen = true
  end
  function network:OnRankAndLearnUpdated()
    rankSeen = true
  end
  local startGame = Racqel and Racqel.StartGame
  if Racqel then
    function Racqel:StartGame(avatarId, date)
      startSeen = true
      startDate = date
      if startGame then
        startGame(self, avatarId, date)
      end
    end
  end
  Guarded("connect", function()
    network:Connect()
    network:SendEntry()
  end)
  Arbor = Arbor or {}
  Arbor.Compute = function()
    if current ~= "tennis" then
      return
    end
    Guarded("match", function()
      if startLoad and not readySent and GameEngine:IsTimeSynchronized() then
        readySent = true
        network:SendReady()
      end
      if startSeen and not endSent and startDate and network:GetTime() >= startDate then
        endSent = true
        network:SendMissionEnd()
      end
      if resultSeen and rankSeen then
        SetStep("back")
        GameEngine:SetMustExitToCity()
      end
    end)
  end
elseif current == "back" then
  -- 7. The city again, straight from the sport.
  Guarded("back", function()
    if not GameEngine:IsBackFromSport() then
      Fail("the city does not know it is back from a sport")
      return
    end
    GameEngine.Network.Arenex:ReturnedFromGame()
    SetStep("done")
  end)
end
