-- The sample city, run at each load of Levels/City.lvl: the player's avatar
-- walks under the bound keys (Commands/GameCommands.xml), the level's
-- following camera behind it, and the zone's other avatars stand and move
-- where the zone service puts them.
CityWalk = CityWalk or {}
local W = CityWalk

-- Units and degrees a second; the floor is 3000 units wide.
W.speed = 450
W.turnSpeed = 120
-- Degrees a pixel of mouse motion while the right button is held: across
-- turns the avatar, up and down tilts the camera.
W.mouseTurn = 0.3
W.mousePitch = 0.2
-- Seconds between two position updates to the zone while walking.
W.sendEvery = 0.1
-- The floor's half width less the avatar's: no walking off the edge.
W.limit = 1440
-- The walk is the city agent's: its physics steps (W.stepsPerSecond of
-- them a second, CurrentSpeed units each) toward a target W.reach ahead,
-- pushed out of the level's blockers; the agent's stall rule stops it
-- against one.
W.stepsPerSecond = 60
W.reach = 200
-- The avatars' name labels' size and colour (Label): every avatar's, the
-- player's own too, in the city agent's name colour, which a reloaded model
-- (a dressed doll) sets again, so a label never changes colour.
W.labelScale = 2.5
W.labelColour = "fffffc9e"

W.held = {}
W.others = {}
W.sinceSent = 0

local function Player()
  return universe and universe.Level and universe.Level.All and universe.Level.All.Player
end

-- The zone hears of it only once the avatar has an avatar id (the city
-- module's agent, spawned by the login's flow).
local function Networked(player)
  return player.GetAvatarId and player:GetAvatarId() ~= nil
end

local function Running()
  return 0
end

local startOf = {
  forward = "SendMoveForwardStart", backward = "SendMoveBackwardStart",
  left = "SendMoveLeftStart", right = "SendMoveRightStart",
}
local stopOf = {
  forward = "SendMoveForwardStop", backward = "SendMoveBackwardStop",
  left = "SendMoveLeftStop", right = "SendMoveRightStop",
}

function W.Press(direction)
  if W.held[direction] then return end
  W.held[direction] = true
  local player = Player()
  if player and Networked(player) and player[startOf[direction]] then
    player[startOf[direction]](player, Running())
  end
end

function W.Release(direction)
  if not W.held[direction] then return end
  W.held[direction] = nil
  local player = Player()
  if player and Networked(player) and player[stopOf[direction]] then
    player[stopOf[direction]](player, Running())
    player:SendPosAndAngle(0)
  end
end

-- Focus lost or level left: nothing stays held.
function W.ReleaseAll()
  for direction in pairs(startOf) do W.Release(direction) end
  W.mouse = nil
end

-- The right button down starts reading the mouse's motion, up ends it.
function W.MouseTurn(on)
  if on and IPT and IPT.Mouse then
    local x, y = IPT.Mouse:GetPos()
    W.mouse = { x, y }
  else
    W.mouse = nil
  end
end

-- The mouse's motion since the last frame, while the right button is held.
local function MouseMotion()
  if not W.mouse then return 0, 0 end
  local x, y = IPT.Mouse:GetPos()
  local dx, dy = x - W.mouse[1], y - W.mouse[2]
  W.mouse[1], W.mouse[2] = x, y
  return dx, dy
end

function W.Zoom(steps)
  if CityHud and CityHud.MapWheel and CityHud.MapWheel(steps) then return end
  local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
  if cameraman and cameraman.IncZoom then cameraman:IncZoom(steps) end
end

local function Clamp(v)
  if v > W.limit then return W.limit end
  if v < -W.limit then return -W.limit end
  return v
end

-- The player's compute function, once a frame.
function W.Step(player)
  -- The real clock (milliseconds): the game clock stands still in the city.
  local now = GameEngine:GetAccurateTime()
  local dt = W.lastStep and (now - W.lastStep) / 1000 or 0
  W.lastStep = now
  if dt <= 0 then return end
  -- A long stall (a load, a dragged window) is not a long walk.
  if dt > 0.25 then dt = 0.25 end
  local turn = (W.held.left and 1 or 0) - (W.held.right and 1 or 0)
  local walk = (W.held.forward and 1 or 0) - (W.held.backward and 1 or 0)
  -- Mouse to the right turns right, as the right arrow does.
  local dx, dy = MouseMotion()
  local yaw = turn * W.turnSpeed * dt - dx * W.mouseTurn
  if dy ~= 0 then
    local cameraman = CameraDirector and CameraDirector:GetCurrentCameraman()
    if cameraman and cameraman.ModifyPitch then cameraman:ModifyPitch(-dy * W.mousePitch) end
  end
  -- The walk's end ends its target too: left set, the agent's next
  -- unforced step would find it stalled short of it and place it there, a
  -- reach ahead, through whatever stopped it.
  if walk == 0 and W.walking then
    W.walking = nil
    player:SetTargetPos(player:GetPhysicPos())
    player:SetTargetAngle(player:GetPhysicAngle())
  end
  if yaw == 0 and walk == 0 then
    W.sinceSent = 0
    W.due = 0
    player:ComputePhysic(0, 1, false)
    return
  end
  if yaw ~= 0 then
    local angle = player:GetPhysicAngle()
    player:SetPhysicAngle({ 0, angle[2] + yaw, 0 })
  end
  local steps = 0
  if walk ~= 0 then
    W.due = (W.due or 0) + dt * W.stepsPerSecond
    steps = math.floor(W.due)
    W.due = W.due - steps
    local at = player:GetPhysicDirAt()
    local pos = player:GetPhysicPos()
    local reach = walk * W.reach
    player.attributes.CurrentSpeed = W.speed / W.stepsPerSecond
    player:SetTargetPos({ Clamp(pos[1] + at[1] * reach), pos[2], Clamp(pos[3] + at[3] * reach) })
    player:SetTargetAngle(player:GetPhysicAngle())
    W.walking = true
  end
  -- Forced while walking: a stalled walk stops where it is.
  player:ComputePhysic(steps, 1, walk ~= 0)
  W.sinceSent = W.sinceSent + dt
  if W.sinceSent >= W.sendEvery and Networked(player) then
    W.sinceSent = 0
    player:SendPosAndAngle(0)
  end
end

-- An avatar's label over its head (the player's own too): its name as the
-- zone announced it, in the city's font (Interface/Arbor/CityFonts.qrc).
-- That font is registered by the HUD's document, and back from some sports
-- the first labels come before the HUD has loaded it: load it here first.
local kFontsDocument = "Interface/Arbor/CityHud.ui"
local function Label(element, id)
  local avatars = Client and Client.Avatar
  local labelled, problem = pcall(function()
    if GUI and GUI.LoadUI then GUI:LoadUI(kFontsDocument) end
    local board = element.components and element.components.Billboard
    if not (avatars and avatars.GetAvatarNameById and board) then return end
    local name = avatars:GetAvatarNameById(id)
    board:SetRealName(name)
    -- The font's units are world units: two and a half times its pixels read as
    -- about its size from the following camera.
    board:SetNameScale(W.labelScale)
    board:SetNameColor(W.labelColour)
    board:EnableRenderName()
    print("city: avatar " .. tostring(id) .. " is " .. tostring(name))
  end)
  if not labelled then
    print("city: no label for avatar " .. tostring(id) .. ": " .. tostring(problem))
  end
end

-- What another avatar already wears when this client meets it: the items
-- of its spawn record, kept in the online client's equipment cache under
-- its inventory, as item changes of that avatar.
local function Wear(element, id)
  local worn, problem = pcall(function()
    local avatars = Client and Client.Avatar
    if not (avatars and avatars.GetAvatarInfos and Client.GetInventory and Inventory and Inventory.DressOther) then
      return
    end
    local infos = avatars:GetAvatarInfos(id)
    local inventory = infos and infos.currentInventoryId or 0
    if inventory == 0 then return end
    for _, item in pairs(Client:GetInventory(inventory)) do
      if item.id and item.id ~= 0 then Inventory.DressOther(element, item.id, false) end
    end
  end)
  if not worn then
    print("city: the items of avatar " .. tostring(id) .. " not shown: " .. tostring(problem))
  end
end

-- The zone's other avatars, as level elements "Avatar_<id>".
local function Other(id, position)
  local element = W.others[id]
  if not element then
    element = universe:CreateElement("CityResident", "Avatar_" .. tostring(id))
    if not element then
      print("city: no element for avatar " .. tostring(id))
      return nil
    end
    W.others[id] = element
    Label(element, id)
    Wear(element, id)
    if CityHud and CityHud.TrackOnMap then
      CityHud.TrackOnMap("avatar" .. tostring(id), element)
    end
  end
  if position then
    element:SetPos(position[1], position[2], position[3])
  end
  return element
end

-- The zone put the player's own avatar at its spawn point: there it stands,
-- and the others hear of it.
local function PlaceSelf(player, position, direction)
  if not position then return end
  player:SetPhysicPos({ position[1], position[2], position[3] })
  player:SetPos(position[1], position[2], position[3])
  if direction then
    player:SetPhysicAngle({ direction[1], direction[2], direction[3] })
    player:SetAngle(direction[1], direction[2], direction[3])
  end
  player:ForceNextPhysicFrame()
  player:SendPosAndAngle(0)
  if not W.placedByZone then Label(player, player:GetAvatarId()) end
  W.placedByZone = true
  print(string.format("city: the zone put the avatar at %.0f %.0f %.0f", position[1], position[2], position[3]))
end

local function Place(id, position, direction, entry)
  local player = Player()
  if player and Networked(player) and player:GetAvatarId() == id then
    if entry then PlaceSelf(player, position, direction) end
    return
  end
  local element = Other(id, position)
  if element and direction then
    element:SetAngle(direction[1], direction[2], direction[3])
  end
end

-- Chained after any handler a flow script set before the level loaded.
local function Chain(name, own)
  local previous = rawget(_G, name)
  if previous and W.chained and W.chained[name] == previous then
    previous = W.previous[name]
  end
  W.previous = W.previous or {}
  W.chained = W.chained or {}
  W.previous[name] = previous
  local function handler(...)
    own(...)
    local before = W.previous[name]
    if before then return before(...) end
  end
  W.chained[name] = handler
  _G[name] = handler
end

Chain("HandleAgentEntry", function(id, position, direction)
  Place(id, position, direction, true)
end)
Chain("HandleAgentMove", function(id, position, direction)
  Place(id, position, direction)
end)
Chain("HandleChangeItemEvent", function(id, item, removed)
  local element = W.others[id]
  if element and Inventory and Inventory.DressOther then
    Inventory.DressOther(element, item, removed)
  end
end)
Chain("HandleAgentExit", function(id)
  local element = W.others[id]
  if element then
    W.others[id] = nil
    if CityHud and CityHud.UntrackOnMap then
      CityHud.UntrackOnMap("avatar" .. tostring(id))
    end
    universe:DeleteElement(element)
  end
end)

local player = Player()
if player then
  W.held = {}
  W.others = {}
  W.lastStep = nil
  W.walking = nil
  W.mouse = nil
  W.placedByZone = nil
  if universe:GetPlayerAgent() == nil then
    universe:SetPlayerAgent(player)
  end
  universe:FollowWithCamera(player)
  player:SetComputeFunction(W.Step)
  print("city: the avatar walks")
else
  print("city: the level has no element Player")
end
