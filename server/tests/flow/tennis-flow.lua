-- The tennis flow of one of two clients, run at the start of every module
-- (--run-script-at-start): login, avatar selection, the city zone, the tennis
-- lobby where Ada's client creates the game and Bea's joins it, the match
-- played point by point by both players' statecharts (or one by the keys,
-- LUMEN_FLOW_KEYS), the result and the
-- return to the city. The step reached is kept in the client's run folder
-- ("step", flow-common.lua); Bea's client, started once Ada's is in its
-- waiting room, reads the game's number from the shared folder.
-- With LUMEN_FLOW_CHEAT, Bea's client misbehaves in the match: "cheat" sends
-- a lob out of turn from far off before the first serve, a second stroke
-- of its own after each of its first three strokes, and a false result (its own
-- win) after the second point; "flood" sends 3000 Actions at once after the
-- second point and ends its flow there.
local run = os.getenv("LUMEN_FLOW_RUN")
local shared = os.getenv("LUMEN_FLOW_SHARED")
local role = os.getenv("LUMEN_FLOW_ROLE")
if not run or not shared or (role ~= "A" and role ~= "B") then
  print("tennis flow: LUMEN_FLOW_RUN, LUMEN_FLOW_SHARED or LUMEN_FLOW_ROLE is not set")
  return
end
local Flow = require("flow-common")
local avatarId = role == "A" and 1001 or 1003
local cheat = role == "B" and os.getenv("LUMEN_FLOW_CHEAT") or ""
if cheat == "" then
  cheat = nil
end
local otherId = role == "A" and 1003 or 1001
local flow = Flow.Start("tennis flow", run)
-- With LUMEN_FLOW_CITY=1 both clients stay in the city after the match while
-- the shell looks at it (city-back.lua); Ada's wears the green shirt into the
-- match.
local lookAtCity = os.getenv("LUMEN_FLOW_CITY") == "1"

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
    shared = Flow.SharedFolder(shared), waitForGame = false,
    onSpawned = lookAtCity and role == "A" and function()
      -- As the bag's and the tree's drops do: the shirt on, Sprint active.
      Inventory.Wear(4, 70022)
      GameEngine.TalentsTree.DropInActiveSlotCallBack("talentSlot1", "talentSprint")
      -- Quest 301 as the back end answers it (the flows' own requests come
      -- later), and its "New mission" button clicked.
      CityHud.ShowQuest(301, {{TranslationKey = "REWARD_GOLD", Quantity = 50}})
      local notice = GUI.Main:Find("hudNotice")
      if not (notice and notice:Click(0)) then
        error("the \"New mission\" button cannot be clicked")
      end
    end or nil})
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
  -- LUMEN_FLOW_KEYS names the client whose player a person plays by the
  -- keys (the gl flow presses them in its window).
  if os.getenv("LUMEN_FLOW_KEYS") == role then
    Racqel.config.Game.AutoPlay = false
  end
  -- The players' names are the accounts' (deliverable/server/avatars.json),
  -- given by the match host: the flow names nobody.
  -- Where the match writes its places for the window checks (gl).
  Racqel.statePath = run .. "/state"
  local resultSeen, rankSeen = false, false
  -- What the cheating client did, once each.
  local lobSent, lieSent, flooded, lastFlight, doubled = false, false, false, nil, 0
  local function SendAsMine(name, parameters)
    local match = Racqel.match
    network:SendAvatarEvent(Event[name]:New(match:MasterName(match.team), match:GhostName(match.team), parameters))
  end
  local function Cheat(match)
    local me = match.players[match.team]
    local side = match.team == 1 and -1 or 1
    -- Once the other client surely has its match too (both had the start
    -- date 3 s ahead), before the first serve.
    if cheat == "cheat" and not lobSent and network:GetTime() >= match.startDate - 1000 then
      lobSent = true
      SendAsMine("TennisStroke", {point = 0, stroke = 0, team = match.team, kind = 5, fromX = me.pos[1] + 900,
        fromY = 100, fromZ = me.pos[3], toX = 0, toZ = -side * 400, date = network:GetTime()})
      flow:Note("# lob sent from 900 cm before the first serve")
    end
    -- Its player's stroke just played: another one of its own, out of turn.
    local flight = match.flight
    if cheat == "cheat" and flight and flight ~= lastFlight and flight.team == match.team and doubled < 3 then
      doubled = doubled + 1
      SendAsMine("TennisStroke", {point = match.points, stroke = flight.stroke + 1, team = match.team, kind = 2,
        fromX = me.pos[1], fromY = 100, fromZ = me.pos[3], toX = 0, toZ = -side * 400, date = network:GetTime()})
      flow:Note("# stroke out of turn sent at point " .. (match.points + 1))
    end
    lastFlight = flight
    if cheat == "cheat" and not lieSent and match.points >= 2 and not match.over then
      lieSent = true
      network:SendMissionEnd({endReason = 1, winningTeamId = match.team})
      flow:Note("# false result sent at " .. match:ScoreText())
    end
    if cheat == "flood" and not flooded and match.points >= 2 then
      flooded = true
      for _ = 1, 3000 do
        SendAsMine("TennisMove", {team = match.team, x = me.pos[1], z = me.pos[3], toX = me.pos[1], toZ = me.pos[3],
          date = network:GetTime()})
      end
      flow:Note("# 3000 actions sent at " .. match:ScoreText())
      -- The host closes this client's stream: its flow ends here.
      flow:SetStep("done")
    end
  end
  -- The module enters the match itself (its entry and ready) and goes back
  -- to the city at its end, as for a player; the flow only listens, after
  -- the module's own callbacks.
  local function After(name, handler)
    local before = network[name]
    network[name] = function(self, ...)
      if before then
        before(self, ...)
      end
      handler(...)
    end
  end
  After("OnMatchResult", function(result)
    flow:Note("# result winning team " .. tostring(result and result.winningTeamId))
    resultSeen = true
  end)
  After("OnRankAndLearnUpdated", function()
    rankSeen = true
  end)
  -- What the engine did, for the shell's judge (not the sample's own lines):
  -- each frame the ball element's place in the level and the native score
  -- model's count, in "track" ("f DATE BX BY BZ P1X P1Z P2X P2Z SCORE",
  -- SCORE the games of each set and the game's points, "1-0,g2-1").
  -- Bounded: a stuck match cannot fill the disk.
  local trackFile = io.open(run .. "/track", "w")
  local trackLines, kMostTrackLines = 0, 60000
  local function Track()
    local match = Racqel.match
    if not (trackFile and match and match.started) or trackLines >= kMostTrackLines then
      return
    end
    local all = universe.Level and universe.Level.All or {}
    local ball, p1, p2 = all.SampleBall, all.Player1, all.Player2
    if not (ball and p1 and p2 and Match and Match.Score) then
      return
    end
    local b, a, c = ball:GetPos(), p1:GetPos(), p2:GetPos()
    local score = Match.Score:GetScore()
    local sets, game = score.sets or {}, score.game or {}
    local parts = {}
    for _, set in ipairs(sets) do
      parts[#parts + 1] = (set[1] or 0) .. "-" .. (set[2] or 0)
    end
    parts[#parts + 1] = "g" .. (game[1] or 0) .. "-" .. (game[2] or 0)
    -- The window checks hold the court still now and then ("state.hold",
    -- tennis-watch.sh): the ball does not fly then, the judge knows it.
    local held = io.open(run .. "/state.hold", "r")
    if held then
      held:close()
    end
    trackLines = trackLines + 1
    trackFile:write(string.format("%s %d %.1f %.1f %.1f %.1f %.1f %.1f %.1f %s\n", held and "h" or "f", network:GetTime(),
      b[1], b[2], b[3], a[1], a[3], c[1], c[3], table.concat(parts, ",")))
    trackFile:flush()
  end
  OnFrame(function()
    if flow.current ~= "tennis" then
      return
    end
    Track()
    if cheat and Racqel.match then
      Cheat(Racqel.match)
    end
    if resultSeen and rankSeen then
      -- The module leaves for the city by itself: the next module start is
      -- the city's.
      flow:SetStep("back")
    end
  end)
elseif flow.current == "back" and lookAtCity then
  require("city-back").Look(flow, run, shared, otherId)
elseif flow.current == "back" then
  flow:Back()
end
