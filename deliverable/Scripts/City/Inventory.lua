-- The city's inventory and talents screens over GameEngine.Bag and
-- GameEngine.TalentsTree (Interface/Arbor/*.ui). A bag item
-- dropped on the slots equips it: the slot takes the item's colour and the
-- player's doll (Models/Dolls/CityAvatar.doll) the item's model in the slot
-- of that part. Attached by the city HUD.
Inventory = Inventory or {}
local Inv = Inventory

-- The sample's bag: two bound items, each for one slot, in its own colour,
-- each dressing the doll's slot of its part in its own model, each with its
-- picture (Models/Textures/Item*.png).
local kItems = {
  bagItemCap = { id = 70021, typeId = 311, quantity = 1, quality = 0, isBound = true, slotPart = "Head",
                 colour = "ffd02020", model = "AvatarHeadCap", textureName = "ItemCap" },
  bagItemShirt = { id = 70022, typeId = 412, quantity = 1, quality = 0, isBound = true, slotPart = "Torso",
                   colour = "ff20b040", model = "AvatarShirtGreen", textureName = "ItemShirt" },
}
local kSlots = {
  slotHead = { part = "Head", typeId = 1, id = 1 },
  slotTorso = { part = "Torso", typeId = 4, id = 4 },
}
Inv.equipped = Inv.equipped or {}

local function Log(text)
  print("Inventory: " .. text)
end

local function Widget(name)
  return GUI and GUI.Main and GUI.Main:Find(name) or nil
end

local function Load(file, names)
  local document = GUI:LoadUI(file)
  if not document then
    Log("cannot load " .. file)
    return false
  end
  for _, name in ipairs(names) do
    local widget = document:LoadWidgetInRoot(name, GUI.Main)
    if widget then
      widget:SetCollapsed(true)
    else
      Log("cannot load " .. name .. " of " .. file)
    end
  end
  return true
end

local function SlotNamed(slotId)
  for name, slot in pairs(kSlots) do
    if slot.id == slotId then
      return name, slot
    end
  end
end

local function PlayerAgent()
  return universe and universe.Level and universe.Level.All and universe.Level.All.Player
end

-- A slot's face in a colour: the worn item's, or the empty slot's.
local function PaintSlot(slotName, colour)
  local widget = Widget(slotName)
  local face = widget and widget:Find("slotFrame")
  if face then
    face:SetEnabledColor(colour)
  end
end

local function ItemWithId(itemId)
  for _, item in pairs(kItems) do
    if item.id == itemId then
      return item
    end
  end
end

-- The drop of a bag item on the slots (GameEngine.Bag's callback).
function Inv.Equip(drop)
  local name, slot = SlotNamed(drop.slotId)
  local item = ItemWithId(drop.itemId)
  if not (name and item) then
    Log("drop of item " .. tostring(drop.itemId) .. " on slot " .. tostring(drop.slotId) .. " ignored")
    return
  end
  Inv.equipped[slot.part] = item.id
  PaintSlot(name, item.colour)
  local player = PlayerAgent()
  if player and player.ChangeModel then
    player:ChangeModel(slot.part, item.model)
  end
  -- The zone and the other players see it too (nothing before the spawn).
  if player and player.ChangeItem and player.GetAvatarId and player:GetAvatarId() then
    player:ChangeItem(slot.id, item.id, false)
  end
  Log("slot " .. slot.part .. " holds item " .. tostring(item.id) .. " colour " .. item.colour)
end

-- An item put on again (the dress kept across a sport): the bag's view of
-- it as after a drag, the item's picture in its slot and the item marked
-- equipped, then the equip itself (the doll, the zone).
function Inv.Wear(slotId, itemId)
  local bag = GameEngine and GameEngine.Bag
  local slotName = SlotNamed(slotId)
  for name, item in pairs(kItems) do
    if item.id == itemId and slotName and bag and Inv.bagAttached then
      local worn = {}
      for key, value in pairs(item) do
        worn[key] = value
      end
      worn.installed = true
      bag:SetSlotItem(slotName, worn)
      bag:SetBagItem(name, true, false, true, worn)
      Log("the bag shows item " .. tostring(itemId) .. " in " .. slotName .. " again")
    end
  end
  if not Inv.bagAttached then
    Log("no bag to show item " .. tostring(itemId) .. " in")
  end
  Inv.Equip({ slotId = slotId, itemId = itemId })
end

-- The items worn by slot id (the session keeps them across a sport).
function Inv.Worn() local worn = {} for _, slot in pairs(kSlots) do worn[slot.id] = Inv.equipped[slot.part] end return worn end

-- What another player's doll (the player's own, Models/Dolls/CityAvatar.doll)
-- wears in a part when its item comes off.
local kUndressed = { Head = "AvatarHead", Torso = "AvatarShirtBlue" }
-- An empty slot's face (Interface/Arbor/Bag.ui).
local kEmptySlotColour = "ff505050"

-- Another player put an item on or took it off (the zone's item change):
-- their doll in this window changes to the same look. Items this sample
-- does not know are logged and left.
function Inv.DressOther(element, itemId, removed)
  local item = ItemWithId(itemId)
  if not (element and item) then
    Log("item " .. tostring(itemId) .. " of another player not shown")
    return
  end
  local model = removed and kUndressed[item.slotPart] or item.model
  element:ChangeModel(item.slotPart, model)
  Log("another player " .. (removed and "took off" or "wears") .. " item " .. tostring(itemId))
end

-- A worn item taken out of its slot (GameEngine.Bag's callback; the slot
-- has emptied itself): the slot's colour, the bag's mark and the doll's part
-- as before it was worn, and the zone and the other players hear of it.
function Inv.Unequip(grabbed)
  local name, slot = SlotNamed(grabbed and grabbed.slotId)
  local item = ItemWithId(grabbed and grabbed.id)
  if not (name and item) then
    Log("item " .. tostring(grabbed and grabbed.id) .. " taken out of slot " .. tostring(grabbed and grabbed.slotId)
      .. " ignored")
    return
  end
  Inv.equipped[slot.part] = nil
  PaintSlot(name, kEmptySlotColour)
  local bag = GameEngine and GameEngine.Bag
  for goodName, bagItem in pairs(kItems) do
    if bagItem == item and bag then
      bag:SetBagItem(goodName, true, false, true, bagItem)
    end
  end
  local player = PlayerAgent()
  if player and player.ChangeModel then
    player:ChangeModel(slot.part, kUndressed[slot.part])
  end
  if player and player.ChangeItem and player.GetAvatarId and player:GetAvatarId() then
    player:ChangeItem(slot.id, item.id, true)
  end
  Log("slot " .. slot.part .. " no longer holds item " .. tostring(item.id))
end

local function AttachBag()
  local bag = GameEngine and GameEngine.Bag
  if not (bag and Load("Interface/Arbor/Bag.ui", { "BagPanel", "BagScreen" })) then
    return
  end
  bag:CreateDragAndDropper(GUI.Main)
  bag:RegisterSlotDropZone(Widget("bagSlots"))
  for name, slot in pairs(kSlots) do
    bag:RegisterSlot(name, Widget(name))
    bag:SetSlotPart(name, slot.part, slot.typeId, slot.id)
  end
  for name, item in pairs(kItems) do
    bag:RegisterBagGood(name, Widget(name))
    bag:SetBagItem(name, true, false, true, item)
  end
  bag.DropInSlotCallback = Inv.Equip
  -- A worn item dragged from its slot back onto the bag's items comes off
  -- (the items alone: the slots are inside the screen too).
  for name in pairs(kItems) do
    bag:RegisterUnequipDropZone(Widget(name))
  end
  bag.GrabOutEquippedSlotCallback = Inv.Unequip
  Inv.bagAttached = true
end

-- The sample's talents: one learnt talent in the tree, two active slots.
-- What the slots hold is kept for the session (the screens are loaded
-- anew at each city level).
local kTalents = {
  talentSprint = { name = "Sprint", texture = "TalentSprint", state = "Learned", colour = "ff4070e0" },
}
local kActiveSlots = { talentSlot1 = { panel = "talentActive1", label = "Active 1" },
                       talentSlot2 = { panel = "talentActive2", label = "Active 2" } }
Inv.activeTalents = Inv.activeTalents or {}

-- An active slot shows the talent it holds, or its empty label.
local function ShowActiveSlot(talents, slotName)
  local slot, widget = kActiveSlots[slotName], Widget(slotName)
  if not (slot and widget) then
    return
  end
  local talent = kTalents[Inv.activeTalents[slotName] or ""]
  if talent then
    talents:SetActiveTalent(slotName, talent.texture, Inv.activeTalents[slotName])
    widget:SetText(talent.name)
    widget:SetEnabledColor(talent.colour)
  else
    Inv.activeTalents[slotName] = nil
    talents:EmptyActiveSlot(slotName)
    widget:SetText(slot.label)
    widget:SetEnabledColor("ff404040")
  end
end

local function AttachTalents()
  local talents = GameEngine and GameEngine.TalentsTree
  if not (talents and Load("Interface/Arbor/TalentsTreeWindow.ui", { "TalentsPanel", "TalentsScreen" })) then
    return
  end
  talents:CreateDragAndDropper(GUI.Main)
  talents:RegisterInactivationDropZone(Widget("talentTree"))
  for name, talent in pairs(kTalents) do
    talents:RegisterTreeSlotGrabZone(name, Widget(name))
    talents:SetTreeTalent(name, talent.state, talent.texture)
  end
  for name, slot in pairs(kActiveSlots) do
    talents:RegisterActiveSlotGrabZone(name, Widget(slot.panel))
    ShowActiveSlot(talents, name)
  end
  talents.DropInActiveSlotCallBack = function(slotName, talentId)
    -- A talent is active in one slot: placed in another, it moves there
    -- (a swap's second call then gives the first slot the other talent).
    for other, active in pairs(Inv.activeTalents) do
      if other ~= slotName and active == talentId then
        Inv.activeTalents[other] = nil
        ShowActiveSlot(talents, other)
      end
    end
    Inv.activeTalents[slotName] = talentId
    ShowActiveSlot(talents, slotName)
    Log("talent " .. tostring(talentId) .. " in " .. tostring(slotName))
  end
  Inv.talentsTree = talents
  talents.GrabOutActiveSlotCallBack = function(slotName)
    Inv.activeTalents[slotName] = nil
    ShowActiveSlot(talents, slotName)
    Log("talent out of " .. tostring(slotName))
  end
end

-- What the active slots hold as "slot:talent" pairs, and back (the session
-- keeps it across a sport); unknown slots and talents are left out.
function Inv.ActiveTalentsText()
  local pairsText = {}
  for slotName, talentId in pairs(Inv.activeTalents) do
    if kActiveSlots[slotName] and kTalents[talentId] then
      pairsText[#pairsText + 1] = slotName .. ":" .. talentId
    end
  end
  table.sort(pairsText)
  return table.concat(pairsText, ",")
end

function Inv.SetActiveTalentsText(text)
  for slotName, talentId in tostring(text or ""):gmatch("([%w_]+):([%w_]+)") do
    if kActiveSlots[slotName] and kTalents[talentId] then
      Inv.activeTalents[slotName] = talentId
      if Inv.talentsTree then
        ShowActiveSlot(Inv.talentsTree, slotName)
      end
    end
  end
end

function Inv.Attach()
  for _, attach in ipairs({ AttachBag, AttachTalents }) do
    local attached, message = pcall(attach)
    if not attached then
      Log("attach failed: " .. tostring(message))
    end
  end
end
