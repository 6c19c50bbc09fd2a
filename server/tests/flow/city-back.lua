-- Back in the city after a sport, as the window checks look at it (loaded
-- with require("city-back") by a flow's "back" step; city-back.sh reads
-- it): the HUD asks the back end for the money and the quest as a player's
-- does, and every 100 ms of the real clock RUN/city is written whole with
-- what the engine holds: the player agent's avatar id and place, the other
-- player's element ("Avatar_<id>") and its place, the window points of both
-- shirts through the current camera, and the HUD's money and quest lines
-- (rectangle and text), the HUD's buttons and panels over the level
-- (rectangles), and the bag's view of the shirt worn (its torso
-- slot's picture and the item's equipped mark, and where the picture
-- stands once SHARED/showbag asked for the bag). The flow ends ("done")
-- once the shell has looked (SHARED/city.done).
local Back = {}

-- The shirt stands this high above an avatar's feet (Models/Dolls), the
-- name label's text this high (over the head, 190 high, and the label's gap).
local kShirt = 120
local kLabel = 235

local function Exists(path)
  local file = io.open(path, "r")
  if file then
    file:close()
  end
  return file ~= nil
end

-- The last step of a flow's step file ("#" lines are notes), or nil.
local function StepOf(path)
  local file = io.open(path, "r")
  if not file then
    return nil
  end
  local last
  for line in file:lines() do
    if line:sub(1, 1) ~= "#" then
      last = line
    end
  end
  file:close()
  return last
end

local function Widget(name)
  return GUI and GUI.Main and GUI.Main:Find(name) or nil
end

-- The lines of RUN/city, or nil while the city is not there yet.
local function Describe(otherId, otherStill)
  if not (universe and universe:GetLevelName() == "City" and GUI and GUI.Main) then
    return nil
  end
  local all = universe.Level and universe.Level.All
  local player = all and all.Player
  local camera = CameraDirector and CameraDirector:GetCurrentCameraman()
  if not (player and camera) then
    return nil
  end
  local w, h = GUI.Main:GetWidth(), GUI.Main:GetHeight()
  local agent = universe:GetPlayerAgent()
  local p = player:GetPos()
  local lines = {
    string.format("self %d %.1f %.1f %.1f", agent and agent:GetAvatarId() or 0, p[1], p[2], p[3]),
    string.format("selfshirt %d %d", SportProject(camera, { p[1], p[2] + kShirt, p[3] }, w, h)),
    string.format("selflabel %d %d", SportProject(camera, { p[1], p[2] + kLabel, p[3] }, w, h)),
  }
  local other = all["Avatar_" .. tostring(otherId)]
  if other then
    local q = other:GetPos()
    lines[#lines + 1] = string.format("other %d %.1f %.1f %.1f", otherId, q[1], q[2], q[3])
    lines[#lines + 1] = string.format("othershirt %d %d", SportProject(camera, { q[1], q[2] + kShirt, q[3] }, w, h))
    lines[#lines + 1] = string.format("otherlabel %d %d", SportProject(camera, { q[1], q[2] + kLabel, q[3] }, w, h))
  end
  -- The talents screen's first active slot, and the bag's view of the
  -- shirt: its picture in the torso slot and its equipped mark (shown: 1).
  local slot = Widget("talentSlot1")
  lines[#lines + 1] = "talent1 " .. tostring(slot and slot:GetText() or "")
  -- The "New mission" button: 1 while shown.
  local notice = Widget("hudNotice")
  lines[#lines + 1] = "notice " .. (notice and not notice:IsCollapsed() and 1 or 0)
  local function Shown(parent, child)
    local widget = Widget(parent)
    local part = widget and widget:Find(child)
    return part and not part:IsCollapsed() and 1 or 0
  end
  lines[#lines + 1] = string.format("shirtbag %d %d", Shown("slotTorso", "itemBack"),
    Shown("bagItemShirt", "equippedFrame"))
  -- Where the torso slot's item picture stands, once the bag is shown.
  local screen, slot = Widget("BagScreen"), Widget("slotTorso")
  local picture = slot and slot:Find("itemFrame")
  if screen and not screen:IsCollapsed() and picture and picture:GetWidth() > 0 then
    lines[#lines + 1] = string.format("shirtslot %d %d %d %d", picture:GlobalPositionX(), picture:GlobalPositionY(),
      picture:GetWidth(), picture:GetHeight())
  end
  -- Seen in this level while the other still played its match (its step
  -- "tennis"): a player in a sport must not stand in the city.
  if otherStill then
    lines[#lines + 1] = "otherwhileplaying " .. tostring(otherStill)
  end
  -- The HUD's buttons and panels drawn over the level: a name label behind
  -- one cannot be seen.
  for _, name in ipairs({ "hudNotice", "hudBag", "hudRoom", "hudTalents", "chatBack", "minimapMap" }) do
    local widget = Widget(name)
    if widget and not widget:IsCollapsed() and widget:GetWidth() > 0 then
      lines[#lines + 1] = string.format("cover %s %d %d %d %d", name, widget:GlobalPositionX(),
        widget:GlobalPositionY(), widget:GetWidth(), widget:GetHeight())
    end
  end
  for key, name in pairs({ money = "hudMoney", quest = "hudQuest" }) do
    local label = Widget(name)
    if label and not label:IsCollapsed() then
      lines[#lines + 1] = string.format("%s %d %d %d %d %s", key, label:GlobalPositionX(), label:GlobalPositionY(),
        label:GetWidth(), label:GetHeight(), tostring(label:GetText()))
    end
  end
  return table.concat(lines, "\n") .. "\n"
end

-- flow: the Flow of flow-common.lua at its "back" step; run, shared: its
-- folders; otherId: the other client's avatar.
function Back.Look(flow, run, shared, otherId)
  if CityHud then
    CityHud.requestsOnAttach = true
  end
  dofile("Scripts/SportStates.lua")
  flow:SetStep("city")
  local otherStepFile = run:gsub("[^/]+$", function(role) return role == "A" and "B" or "A" end) .. "/step"
  -- How often the other's avatar stood here while it played, and how
  -- often this level was looked at then.
  local seenPlaying, looksPlaying = 0, 0
  local bagOpened = false
  local function Tick()
    local ok, problem = pcall(function()
      -- Asked by the shell: the bag shown, as the player's "Bag" shows it.
      if not bagOpened and Exists(shared .. "/showbag") and CityHud and CityHud.ToggleScreen and
         universe and universe:GetLevelName() == "City" then
        bagOpened = true
        CityHud.ToggleScreen("BagScreen")
      end
      if StepOf(otherStepFile) == "tennis" and universe and universe:GetLevelName() == "City" then
        looksPlaying = looksPlaying + 1
        local all = universe.Level and universe.Level.All
        if all and all["Avatar_" .. tostring(otherId)] then
          seenPlaying = seenPlaying + 1
        end
      end
      local text = Describe(otherId, looksPlaying > 0 and string.format("%d %d", seenPlaying, looksPlaying) or nil)
      if text then
        flow.WriteWhole(run .. "/city", text)
      end
    end)
    if not ok then
      flow:Fail("city look: " .. tostring(problem))
      return
    end
    if Exists(shared .. "/city.done") then
      flow:Back()
      return
    end
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  end
  Tick()
end

return Back
