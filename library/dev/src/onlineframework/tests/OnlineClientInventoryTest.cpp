/*
 * Checks that the script tables registered by the hub lead to the clients the hub itself owns, and
 * that those clients share the hub's data. The test writes a zone file, configures and initializes
 * the hub, then registers the tables in a fresh Lua state. A script makes the request, and the C++
 * side plays the service's reply and reads the result from the hub's own store.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

// The hub's own wiring of the inventory, data backup, avatar back-end,
// health and tournament clients.
class HubInventoryTest : public OFWTEST::HubTest
{
protected:
    HubInventoryTest() : state(LuaPlus::LuaState::Create(true)) {}
    ~HubInventoryTest() override
    {
        // The base class still has the hub at this point, so it can drop its references into the
        // Lua state before that state is destroyed.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }
    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }

    LuaPlus::LuaState* state;
};

TEST_F(HubInventoryTest, TablesLookAndZonesGoThroughTheHub)
{
    WriteCityZone("[Zone]\n12=Park\n");
    Configure(OFWTEST::ServerSection("", 0, "http://h:0/a"));
    hub->Initialize();
    // InventoryService starts as a string, so registration has to put a table in its place.
    ASSERT_EQ(state->DoString("Client = {InventoryService = 'old'}"), 0);
    hub->RegisterLuaObjects(state);
    EXPECT_EQ(Run("assert(type(Client.InventoryService.GetVehicles) == 'function') "
                  "assert(type(Client.Inventory.GetBagTypeMap) == 'function') "
                  "assert(type(Client.DataBackup.SaveAvatarValues) == 'function') "
                  "assert(type(Client.AvatarJavaNet.SetAvatarPosition) == 'function') "
                  "assert(type(Client.Health.UseHealthItem) == 'function') "
                  "assert(type(GameEngine.Network.Tournament.GetTournament) == 'function')"),
              "");

    // The own look reaches the hub's equipment store.
    EXPECT_EQ(Run("a = Client.InventoryService:GetEquippedItemsByAvatar(5, 'Identity')"), "");
    MESSAGE::InventoryService::EquippedItems items;
    items[3].typeId = 30;
    OnlineFramework::InventoryRequestHandler& handler = hub->GetInventoryClient().GetRequestHandler();
    // The global holds the request number returned to the script. The items are stored under 41,
    // the number in the reply, not under avatar 5 of the request.
    handler.ReplyGetEquippedItemsByAvatar(static_cast<unsigned int>(state->GetGlobal("a").ToNumber()), 41, items);
    ASSERT_EQ(hub->GetEquipment(41).size(), 1u);
    EXPECT_EQ(hub->GetEquipment(41)[3].typeId, 30u);

    // Level names by the hub's zone map, both ways.
    OnlineFramework::AvatarJavaNetClient& avatar = hub->GetAvatarJavaNetClient();
    EXPECT_EQ(avatar.LevelText("Park"), "12");
    EXPECT_EQ(avatar.LevelText("Nowhere"), "0");
    EXPECT_EQ(avatar.GetHandler().LevelName("12"), "Park");
    EXPECT_EQ(avatar.GetHandler().LevelName("0"), "");

    // The destructor releases once more, so a second release must do no harm.
    hub->ReleaseScriptReferences();
    EXPECT_EQ(handler.GetLuaState(), nullptr);
    EXPECT_TRUE(avatar.GetHandler().GetCallbackTable().IsNil());
}

} // namespace
