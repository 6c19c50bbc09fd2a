-- The sample's loopback match: this client and one other play a match on
-- the match server named under [Server], each printing "sample: ..." lines.
-- A start script (--run-script-at-start) chooses it; InitGame.lua then
-- loads this file last:
--   SampleLoopback = {role = "A"}   -- or "B"
-- Client A's master sends one event to its ghost on client B, which replays
-- it at the event's trigger date. The match ends when the server says so.
local config = SampleLoopback or {}
local role = config.role == "B" and "B" or "A"
local other = role == "A" and "B" or "A"
-- The local delay that stamps the event: more than the trip to the other
-- client, so the event is scheduled before its date.
local triggerLead = config.triggerLead or 1000
-- Client A kicks this long after the start; this client makes its agents
-- this long after it.
local kickAfter = config.kickAfter or 500
local agentsAfter = config.agentsAfter or 0
-- Wall-clock seconds before the match gives up.
local patience = config.patience or 100

local Sport = Golara
local Network = GameEngine.Network

local phase = "connect"
local began = os.time()
-- The ghost's "Avatar" element needs the court: the client connects once
-- the in-game state has started, the court loaded.
local courtReady = false
GameEngine.States.Game.OnStart = function()
  courtReady = true
end
local startDate
local agents = {}

-- The match runs online; no instantiated game type here.
Arbor = Arbor or {}
function Arbor:SetOnlineMode(online) end
ZandorInst = ZandorInst or {}
ZandorInst.GameMode = ZandorInst.GameMode or {}
function ZandorInst.GameMode:IsInGameTypeInstantiated() return false end

local function Now()
  return TimeModifier:GetEndLoopDateGraphic()
end

local function Finish(line)
  if phase == "done" then return end
  phase = "done"
  if line then print(line) end
  Network:SendExit()
  StartGame("Exit")
end

function Network:StartLoadingOnline(record)
  print(string.format("sample: start load %d players", record.nbrPlayer or -1))
  if phase == "entered" then phase = "loaded" end
end

function Sport:StartMatchOnline(date, avatarId)
  print(string.format("sample: match start %d for avatar %d", date, avatarId))
  startDate = date
  phase = "started"
end

-- From the start, so an event can be rebuilt before this client's agents
-- exist. A typed parameter: only those travel in event messages.
Event:RegisterEventDef("SampleKick", {Event:Number("_triggerDate")})

-- Each client has the master of its own player ("master_Mmax_" + its role)
-- and the ghost of the other's ("Mmax_" + the other role).
local function CreateAgents()
  agents.master = GameEngine:CreateMaster("master_Mmax_" .. role)
  agents.ghost = GameEngine:CreateGhost("Mmax_" .. other, role == "A" and 2 or 1)
  for _, agent in pairs(agents) do
    GameEngine:InitHsm(agent, function(root)
      local idle = State:New("Idle", root, true)
      if agent == agents.ghost then
        idle:EventCallbackRegister("SampleKick", function()
          print(string.format("sample: ghost replayed remote master event at %.3f frame %.3f", Now(),
            TimeModifier:GetGraphicDt()))
          phase = "replayed"
        end)
      end
    end)
  end
  GameEngine.ZandorGame:SetOnLine(true)
  SendGhostNetworkMessageToLocal = false
  GameEngine.ZandorGame:UpdatePreprocessorFlags()
  TimeModifier:SetLocalDelay(triggerLead)
end

-- Client A: the master's event for its ghosts, stamped and sent this frame.
local function Kick()
  local event = Event.SampleKick:New("master_Mmax_A", "Mmax_A", {_triggerDate = 0})
  agents.master:SendMaster2GhostNetworkEvent(event)
  Dispatcher:SendNetworkEventList()
  print(string.format("sample: master event sent _triggerDate %.3f", event:GetParameter("_triggerDate")))
end

-- Client B: the other client's event goes to the ghost it names, which
-- schedules it for its trigger date. One that comes before this client's
-- agents waits for them, as its name, ends and parameters: the received
-- event lives only for the callback.
local waiting = {}
local function Deliver(event)
  local target = agents.ghost
  if event:GetDestination() ~= target:GetName() then
    print("sample: avatar event for no ghost here: " .. tostring(event:GetDestination()))
    return
  end
  target:ReceiveMaster2GhostNetworkEvent(event)
  Dispatcher:ReceiveNetworkEventList()
end

function Network:HandleAvatarEvent(event)
  if agents.ghost then
    Deliver(event)
  else
    print("sample: avatar event waits for its ghost")
    waiting[#waiting + 1] = {event:GetName(), event:GetSource(), event:GetDestination(),
      event:GetParametersTable()}
  end
end

function Network:OnIngameStatus(status)
  local score = status.mainScore or {}
  print(string.format("sample: ingame status paused %s score %s %s", tostring(status.isGamePaused),
    tostring(score[1]), tostring(score[2])))
end

function Network:OnMatchEnd()
  print("sample: match end")
  Finish()
end

function Arbor:Compute()
  MatchTime:Advance()
  if phase == "done" then
    return
  end
  if os.time() - began > patience then
    Finish("sample: loopback gave up in phase " .. phase)
    return
  end
  if phase == "connect" and courtReady then
    Network:Connect()
    if not Network:IsConnected() then
      Finish("sample: loopback not connected")
      return
    end
    Network:SendEntry()
    phase = "entered"
  elseif phase == "loaded" then
    -- Waits for the clock synchronisation the start-load began.
    Network:SendReady()
    phase = "ready"
  elseif phase == "started" and Now() >= startDate + agentsAfter then
    CreateAgents()
    phase = "playing"
    for _, e in ipairs(waiting) do
      Deliver(Event[e[1]]:New(e[2], e[3], e[4]))
    end
    waiting = {}
  elseif phase == "playing" and role == "A" and Now() >= startDate + kickAfter then
    Kick()
    phase = "kicked"
  end
end
