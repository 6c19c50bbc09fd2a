-- The offline flow, run at the start of every module (--run-script-at-start):
-- login, avatar selection, the city zone, chat, the money, a quest, the
-- missions and the group service, a tennis lobby, the match to its result and
-- the return to the city. The step reached is kept in the run folder's
-- "step" file (flow-common.lua); run-flow.sh prints a failed step's.
local run = os.getenv("LUMEN_FLOW_RUN")
if not run then
  print("flow: LUMEN_FLOW_RUN is not set")
  return
end
local flow = require("flow-common").Start("flow", run)

if flow.current == "login" then
  -- 1.-3. The login, the city engine's selection of the avatar and its spawn;
  -- once the spawn is acknowledged with the instance's residents, a zone line.
  flow:Login("Ada", 1001, function()
    flow:SetStep("chat")
    GameEngine.Network.Chat:Zone("hello")
  end)
  Meridel = Meridel or {}
  Meridel.Chat = Meridel.Chat or {}
  Meridel.Chat.HandleMessage = function(line)
    flow:Guarded("chat line", function()
      if flow.current == "chat" and line.avatarId == 900 and line.message == "echo: hello" then
        -- 4. The back end and the city's services, one answer after the other
        -- so that the stand-in logs them in one order on either road.
        flow:SetStep("services")
        Client.Money:GetAvatarMoney(1001)
      end
    end)
  end
  local function ToLobby()
    -- 5. The tennis lobby: a game created, ready, started.
    flow:SetStep("lobby")
    GameEngine.Network.Arenex:Enter("Tennis")
  end
  Client.Money.getAvatarMoneyCallback = function(_, gold, credit)
    flow:Guarded("money", function()
      if flow.current ~= "services" then
        return
      end
      flow:Note("# money " .. tostring(gold) .. " " .. tostring(credit))
      if CityHud then
        CityHud.ShowMoney(gold)
      end
      Client:GetQuestRewardsForAvatar(1001, 301)
    end)
  end
  Client.Money.moneyError = function(_, _, code, text)
    flow:Fail("money refused: " .. tostring(code) .. " " .. tostring(text))
  end
  OnGetQuestRewards = function(_, rewards)
    flow:Guarded("quest", function()
      if flow.current ~= "services" then
        return
      end
      local first = rewards[1]
      flow:Note("# quest 301 rewards " .. #rewards .. " first " .. tostring(first and first.TranslationKey))
      if CityHud then
        CityHud.ShowQuest(301, rewards)
      end
      MissionServer:Entry(1001)
    end)
  end
  OnGetQuestRewardsError = function(_, _, code, text)
    flow:Fail("quest rewards refused: " .. tostring(code) .. " " .. tostring(text))
  end
  MissionServer.HandleReply = function(_, _, code)
    flow:Guarded("missions", function()
      if flow.current ~= "services" then
        return
      end
      if code ~= 0 then
        flow:Fail("mission entry answered " .. tostring(code))
        return
      end
      flow:Note("# missions entered")
      Client.Group:GetAvatarClubIds(1001)
    end)
  end
  GroupHandleClubs = function(_, clubs, avatarId)
    flow:Guarded("clubs", function()
      if flow.current ~= "services" then
        return
      end
      local count = 0
      for _ in pairs(clubs or {}) do
        count = count + 1
      end
      flow:Note("# clubs of " .. tostring(avatarId) .. ": " .. count)
      Client.Group:Enable()
      Client.Group:GroupGet()
    end)
  end
  Client.Group:SetGroupListCallback(function(members)
    flow:Guarded("group", function()
      if flow.current ~= "services" then
        return
      end
      flow:Note("# group members " .. #members)
      -- The resident is nobody's player: the invitation is answered, not relayed.
      Client.Group:SendInvitation(900, "a set?")
    end)
  end)
  GroupHandleReply = function(_, code)
    flow:Guarded("invitation", function()
      if flow.current ~= "services" then
        return
      end
      flow:Note("# invitation answered " .. tostring(code))
      ToLobby()
    end)
  end
  GroupHandleTimeout = function(correlator)
    flow:Fail("group request " .. tostring(correlator) .. " timed out")
  end
  local lobby = GameEngine.Network.Arenex
  lobby.connected = function()
    flow:Guarded("lobby", function()
      if flow.current == "lobby" then
        lobby:CreateGame({})
      end
    end)
  end
  lobby.gameCreated = function(result)
    flow:Guarded("game created", function()
      if flow.current ~= "lobby" then
        return
      end
      if result ~= 0 then
        flow:Fail("game creation answered " .. tostring(result))
        return
      end
      lobby:SendReady(true)
    end)
  end
  lobby.onAvatarReady = function(id, ready)
    flow:Guarded("ready", function()
      if flow.current == "lobby" and id == 1001 and ready then
        lobby:StartGame()
      end
    end)
  end
  lobby.onStartGameFailed = function(code)
    flow:Fail("the game did not start: " .. tostring(code))
  end
  lobby.gameStarted = function()
    flow:Guarded("game started", function()
      if flow.current ~= "lobby" then
        return
      end
      flow:StartSport(1001, "tennis", "Racqel")
    end)
  end
elseif flow.current == "tennis" then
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
  flow:Guarded("connect", function()
    network:Connect()
    network:SendEntry()
  end)
  Arbor = Arbor or {}
  Arbor.Compute = function()
    if flow.current ~= "tennis" then
      return
    end
    flow:Guarded("match", function()
      if startLoad and not readySent and GameEngine:IsTimeSynchronized() then
        readySent = true
        network:SendReady()
      end
      if startSeen and not endSent and startDate and network:GetTime() >= startDate then
        endSent = true
        network:SendMissionEnd()
      end
      if resultSeen and rankSeen then
        flow:SetStep("back")
        GameEngine:SetMustExitToCity()
      end
    end)
  end
elseif flow.current == "back" then
  -- 7. The city again, straight from the sport.
  flow:Back()
end
