-- What the city's lobby hands to the sport it starts, through the session's
-- string attributes (the session outlives the switch of modules, the Lua
-- state does not): for a race, the two racers of the room, this client's and
-- the other's, with their names. The city saves them as the game starts; the
-- race sample reads them once, as RaceSample.online, before its race.
LobbyHandoff = LobbyHandoff or {}
local H = LobbyHandoff

H.races = { Ski = true, Bobsleigh = true, Athletics = true }

local function Session()
  return type(SessionInfo) == "table" and SessionInfo.SetCurStringAttributes and SessionInfo or nil
end

-- players: the room's players by avatar id ({name = ...}).
function H.Save(sport, me, players)
  local session = Session()
  if not session then
    return false
  end
  local other
  for id in pairs(type(players) == "table" and players or {}) do
    if id ~= me and (not other or id < other) then
      other = id
    end
  end
  local race = H.races[sport] and me and other
  local names = players or {}
  session:SetCurStringAttributes({
    raceMe = race and tostring(me) or "",
    raceOther = race and tostring(other) or "",
    raceMeName = race and names[me] and names[me].name or "",
    raceOtherName = race and names[other] and names[other].name or "",
  })
  return race and true or false
end

-- The racers for RaceSample.online ({me =, other =, names =}), or nil when
-- the city started no race of two; read once.
function H.RaceEntrants()
  local session = Session()
  local saved = session and session:GetCurStringAttributes() or {}
  local me, other = tonumber(saved.raceMe or ""), tonumber(saved.raceOther or "")
  if not (me and other) or me == other then
    return nil
  end
  session:SetCurStringAttributes({ raceMe = "", raceOther = "" })
  local names = {}
  names[me] = saved.raceMeName ~= "" and saved.raceMeName or nil
  names[other] = saved.raceOtherName ~= "" and saved.raceOtherName or nil
  return { me = me, other = other, names = names }
end
