-- The states of a sport's module, the same for the six sport samples (loaded
-- with Scripts/SportExit.lua), and where the level's points stand in the
-- window for the state files the window checks read. Started from the lobby (not with --nomenu) a
-- module opens its menu once its level is loaded; the lobby has already
-- chosen the match, so the menu is left for the in-game state.
-- SportInGame(holder, say, noStates): true once the in-game state is current;
-- noStates is the answer of an engine without states. holder.leftMenu keeps
-- the leave, which say(text) tells once.
function SportInGame(holder, say, noStates)
  local engine = GameEngine
  local states = engine and engine.States
  if not (states and states.Game and engine.GetCurrentState) then
    return noStates
  end
  local current = engine:GetCurrentState()
  if current == states.Game then
    return true
  end
  if states.Menu and current == states.Menu then
    if not holder.leftMenu then
      holder.leftMenu = true
      say("from the menu to the in-game state")
    end
    engine:SetNextState(states.Game)
  end
  return false
end

-- SportProject(camera, p, w, h): the window pixel (x, y) of the level's point
-- p seen by camera, in a window of w x h.
function SportProject(camera, p, w, h)
  local m = camera:GetMatrix()
  local d = { p[1] - m.pos[1], p[2] - m.pos[2], p[3] - m.pos[3] }
  local function Dot(r) return d[1] * r[1] + d[2] * r[2] + d[3] * r[3] end
  local x, y, z = Dot(m.right), Dot(m.up), Dot(m.at)
  local t = math.tan(math.rad(camera:GetFOV()) / 2)
  local nx, ny = -x / (z * t * w / h), y / (z * t)
  return math.floor((nx + 1) / 2 * w + 0.5), math.floor((1 - ny) / 2 * h + 0.5)
end

-- The players' names by avatar id, as the start-load record's avatars (the
-- accounts') have them: control characters blanked, a name longer than the
-- panels show cut, never in the middle of a character.
local kLongestName = 40
function SportAvatarNames(record)
  local names = {}
  for _, avatar in ipairs(type(record) == "table" and type(record.avatars) == "table" and record.avatars or {}) do
    if type(avatar) == "table" and type(avatar.id) == "number" and type(avatar.Name) == "string" and
      avatar.Name ~= "" then
      local name = avatar.Name:gsub("%c", " ")
      if #name > kLongestName then
        name = name:sub(1, kLongestName):gsub("[\192-\255][\128-\191]*$", "")
      end
      names[avatar.id] = name
    end
  end
  return names
end
