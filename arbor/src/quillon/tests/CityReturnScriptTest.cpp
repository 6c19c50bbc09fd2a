// The city's start script (deliverable/brisk.lua) on the road back from a
// sport, over recording stand-ins of the engine, the session and the level:
// what it saves before the sport (the login, the avatar, where it stood, what
// it wore), and, back at the session's city level, the player agent given the
// session's avatar and spawned into the zone before the HUD attaches, placed
// at its return point and dressed again, once a Lua state.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

const char* const kFakes = R"LUA(
calls = {}
function Record(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring(select(i, ...)) end
  calls[#calls + 1] = table.concat(parts, " ")
end
function Calls() return table.concat(calls, "\n") end
local plainDofile = dofile
dofile = function(path) return plainDofile(deliverable .. "/" .. path) end
print = function() end

player = { id = nil, pos = { 40, 0, -100 }, angle = { 0, 0, 0 } }
function player:SetAvatarId(id) Record("SetAvatarId", id) self.id = id end
function player:GetAvatarId() return self.id end
function player:Spawn(zone) Record("Spawn", zone, self.pos[1], self.pos[3]) end
function player:GetPos() return self.pos end
function player:GetPhysicAngle() return self.angle end
function player:SetPhysicPos(p) self.pos = { p[1], p[2], p[3] } end
function player:SetPos(x, y, z) self.pos = { x, y, z } end
function player:SetPhysicAngle(a) self.angle = { a[1], a[2], a[3] } end
function player:SetAngle() end
universe = { Level = { All = { Player = player } } }
function universe:SetPlayerAgent(p) Record("SetPlayerAgent", p == player) self.agent = p end
function universe:GetPlayerAgent() return self.agent end

-- The engine's session: what SaveSessionInfo and the string attributes keep.
session = { attributes = {} }
backFromSport = false
GameEngine = {
  IsBackFromSport = function() return backFromSport end,
  SaveSessionInfo = function(_, t) session.saved = t end,
}
SessionInfo = {
  GetAvatarId = function() return session.saved and session.saved.avatarId or 0 end,
  GetCurrentLogin = function() return session.saved and session.saved.currentLogin or "" end,
  HasReturnPoint = function() return session.saved and session.saved.hasReturnPoint or false end,
  GetReturnPointPosition = function() return session.saved.returnPoint end,
  GetReturnPointAngles = function() return session.saved.returnPointAngles end,
  SetCurStringAttributes = function(_, t) for k, v in pairs(t) do session.attributes[k] = v end end,
  GetCurStringAttributes = function() return session.attributes end,
}
CityHud = { chat = {}, Attach = function(level) Record("Attach", level) end,
            AddChatLine = function(line) Record("Chat", line.name, line.message) end }
Inventory = {
  worn = {},
  talents = "",
  Worn = function() return Inventory.worn end,
  Wear = function(slotId, itemId) Record("Wear", slotId, itemId) end,
  ActiveTalentsText = function() return Inventory.talents end,
  SetActiveTalentsText = function(text) Record("Talents", text) end,
}
dofile("brisk.lua")
)LUA";

class CityReturnScriptTest : public ::testing::Test
{
protected:
    CityReturnScriptTest()
    {
        lua = LUA::CreateGlobalState();
        lua->GetGlobals().SetString("deliverable", LUMEN_DELIVERABLE_DIR);
        EXPECT_EQ(lua->DoString(kFakes), 0);
    }
    ~CityReturnScriptTest() override { LUA::DestroyGlobalState(); }

    void Run(const std::string& chunk) { ASSERT_EQ(lua->DoString(chunk.c_str()), 0) << chunk; }
    std::string Text(const std::string& expression)
    {
        if (lua->DoString(("text = tostring(" + expression + ")").c_str()) != 0)
            return "(error)";
        return lua->GetGlobal("text").GetString();
    }

    // Ada's login with her two avatars, 1001 chosen and spawned at (250, -40)
    // facing 90 degrees, in the cap and the green shirt.
    void InTheCityBeforeASport()
    {
        Run("LoginScreen.account = 'Ada'"
            "SaveLoginInfos({avatarsIdsList = {1001, 1002},"
            "  avatarInfoList = {[1001] = {name = 'Ada Quill'}, [1002] = {name = 'Ada Vane'}}})"
            "universe:SetPlayerAgent(player) player.id = 1001 player.pos = {250, 0, -40} player.angle = {0, 90, 0}"
            "Inventory.worn = {[1] = 70021, [4] = 70022} Inventory.talents = 'talentSlot1:talentSprint'"
            "CityHud.chat = {'Bea Quill: hello', 'Ada Quill: a match?'}");
    }

    LuaPlus::LuaState* lua = nullptr;
};

TEST_F(CityReturnScriptTest, TheSessionKeepsTheLoginTheAvatarItsPlaceAndItsDress)
{
    InTheCityBeforeASport();
    Run("LoginScreen.SaveSession('City', 1001)");
    EXPECT_EQ(Text("session.saved.screenToGo .. ' ' .. session.saved.levelName .. ' ' .. session.saved.avatarId"),
              "0 City 1001");
    EXPECT_EQ(Text("session.saved.currentLogin"), "Ada");
    EXPECT_EQ(Text("session.saved.avatars[1002].name"), "Ada Vane");
    EXPECT_EQ(Text("tostring(session.saved.hasReturnPoint) .. ' ' .. table.concat(session.saved.returnPoint, ' ') .. "
                   "' ' .. session.saved.returnPointAngles[2]"),
              "true 250 0 -40 90");
    EXPECT_EQ(Text("session.attributes.cityDress"), "1:70021,4:70022");
    EXPECT_EQ(Text("session.attributes.cityTalents"), "talentSlot1:talentSprint");
    EXPECT_EQ(Text("session.attributes.cityChat"), "Bea Quill: hello\nAda Quill: a match?");

    // Nothing worn is saved as nothing, not as what was worn before.
    Run("Inventory.worn = {} Inventory.talents = '' LoginScreen.SaveSession('City', 1001)");
    EXPECT_EQ(Text("session.attributes.cityDress"), "");
    EXPECT_EQ(Text("session.attributes.cityTalents"), "");
}

TEST_F(CityReturnScriptTest, BackAtTheCityLevelTheSessionsAvatarEntersTheZoneWhereItStoodAndDressesAgain)
{
    InTheCityBeforeASport();
    Run("LoginScreen.SaveSession('City', 1001)");
    // The sport's switch: a new Lua state, the same session; the engine's
    // fake login gives the avatars again.
    Run("LoginScreen.avatars = {} LoginScreen.account = nil LoginScreen.returned = nil universe.agent = nil "
        "player.id = nil player.pos = {40, 0, -100} player.angle = {0, 0, 0} Inventory.worn = {} "
        "backFromSport = true calls = {}"
        "SaveLoginInfos({avatarsIdsList = {1001, 1002}, avatarInfoList = {[1001] = {name = 'Ada Quill'}}})");
    Run("InitNPCOnMaps('City')");
    EXPECT_EQ(Text("Calls()"), "SetPlayerAgent true\n"
                               "SetAvatarId 1001\n"
                               "Spawn City 250 -40\n"
                               "Attach City\n"
                               "Wear 1 70021\n"
                               "Wear 4 70022\n"
                               "Talents talentSlot1:talentSprint\n"
                               "Chat Bea Quill hello\n"
                               "Chat Ada Quill a match?");
    EXPECT_EQ(Text("player.angle[2]"), "90");
    EXPECT_EQ(Text("LoginScreen.chosen.name"), "Ada Quill");

    // A second load of the level in the same state spawns nothing again.
    Run("calls = {} InitNPCOnMaps('City')");
    EXPECT_EQ(Text("Calls()"), "Attach City");

    // The next sport from this state keeps the login and the avatars that
    // came back with the session.
    Run("LoginScreen.SaveSession('City', 1001)");
    EXPECT_EQ(Text("session.saved.currentLogin .. ' ' .. session.saved.avatarId"), "Ada 1001");
    EXPECT_EQ(Text("session.saved.avatars[1001].name"), "Ada Quill");
}

TEST_F(CityReturnScriptTest, OnlyTheSessionsCityLevelBackFromASportEntersTheZone)
{
    InTheCityBeforeASport();
    Run("LoginScreen.SaveSession('City', 1001) universe.agent = nil calls = {}");
    // The first start: the avatar screen's road spawns, not the level hook.
    Run("InitNPCOnMaps('City')");
    EXPECT_EQ(Text("Calls()"), "Attach City");
    // Back from a sport, the start level under the menus is not the city.
    Run("backFromSport = true calls = {} InitNPCOnMaps('Empty')");
    EXPECT_EQ(Text("Calls()"), "Attach Empty");
    // No avatar in the session: no spawn, the HUD still attaches.
    Run("session.saved.avatarId = 0 calls = {} InitNPCOnMaps('City')");
    EXPECT_EQ(Text("Calls()"), "Attach City");
}

// The city's inventory script itself (Scripts/City/Inventory.lua) over a
// recording bag, talents tree and widgets: a dress put on again shows in the
// bag as after a drag (the slot's picture, the item's equipped mark), and
// the active talents come back from their text.
const char* const kInventoryFakes = R"LUA(
local function NewWidget(name)
  local w = { name = name, text = "", children = {} }
  function w:SetCollapsed(c) self.collapsed = c end
  function w:SetText(t) self.text = t end
  function w:GetText() return self.text end
  function w:SetEnabledColor(c) self.colour = c end
  function w:Find(child) self.children[child] = self.children[child] or NewWidget(child) return self.children[child] end
  return w
end
local widgets = {}
GUI = { Main = { Find = function(_, name) widgets[name] = widgets[name] or NewWidget(name) return widgets[name] end } }
function GUI:LoadUI() return { LoadWidgetInRoot = function(_, name) return GUI.Main:Find(name) end } end
function Shown(name) return GUI.Main:Find(name):GetText() end
local recorder = {}
setmetatable(recorder, { __index = function(t, k) return function(_, ...) Record(k, ...) end end })
bag = setmetatable({}, { __index = recorder })
function bag:SetSlotItem(name, item) Record("SetSlotItem", name, item.id, item.installed) end
function bag:SetBagItem(name, equippable, _, _, item) Record("SetBagItem", name, equippable, item.id, item.installed) end
talents = setmetatable({}, { __index = recorder })
GameEngine.Bag = bag
GameEngine.TalentsTree = talents
Inventory = nil
dofile("Scripts/City/Inventory.lua")
Inventory.Attach()
calls = {}
)LUA";

TEST_F(CityReturnScriptTest, TheInventoryShowsTheDressAgainInTheBagAndKeepsTheActiveTalents)
{
    Run(kInventoryFakes);
    Run("Inventory.Wear(4, 70022) Inventory.Wear(1, 70021) Inventory.Wear(4, 99999)");
    // The unknown item is the inventory's own refusal; the known ones are
    // in their slots, marked equipped, and on the doll.
    EXPECT_EQ(Text("Calls()"), "SetSlotItem slotTorso 70022 true\nSetBagItem bagItemShirt true 70022 true\n"
                               "SetSlotItem slotHead 70021 true\nSetBagItem bagItemCap true 70021 true");
    EXPECT_EQ(Text("Inventory.equipped.Torso .. ' ' .. Inventory.equipped.Head"), "70022 70021");

    // A dragged talent, as the tree's drop reports it, is kept as text; the
    // text gives the slot back in a new state; unknown pairs are left out.
    Run("talents.DropInActiveSlotCallBack('talentSlot1', 'talentSprint')");
    EXPECT_EQ(Text("Inventory.ActiveTalentsText()"), "talentSlot1:talentSprint");
    EXPECT_EQ(Text("Shown('talentSlot1')"), "Sprint");
    // Placed in another slot, from the tree or from its own, it moves there.
    Run("talents.DropInActiveSlotCallBack('talentSlot2', 'talentSprint')");
    EXPECT_EQ(Text("Inventory.ActiveTalentsText()"), "talentSlot2:talentSprint");
    EXPECT_EQ(Text("Shown('talentSlot1') .. '|' .. Shown('talentSlot2')"), "Active 1|Sprint");
    Run("talents.DropInActiveSlotCallBack('talentSlot1', 'talentSprint')");
    EXPECT_EQ(Text("Inventory.ActiveTalentsText()"), "talentSlot1:talentSprint");
    EXPECT_EQ(Text("Shown('talentSlot1') .. '|' .. Shown('talentSlot2')"), "Sprint|Active 2");
    Run("Inventory.activeTalents = {} Inventory.SetActiveTalentsText('talentSlot9:talentSprint,talentSlot2:nothing') "
        "Inventory.SetActiveTalentsText('talentSlot1:talentSprint')");
    EXPECT_EQ(Text("Inventory.ActiveTalentsText()"), "talentSlot1:talentSprint");
    EXPECT_EQ(Text("Shown('talentSlot1')"), "Sprint");
}

} // namespace
