/*
 * Checks how two inventory clients carry requests and replies between Lua scripts and the server
 * side. The message-layer tests issue requests from Lua, then hand replies, errors and timeouts
 * straight to the request handler under the ids that Lua got back. A script logs each callback as
 * text, and a sink notes the equipment passed to the hub, so content and order can both be
 * compared. The table tests convert items and goods directly. The back-end tests run the other
 * client against a fake server and must pump the network until the answers arrive.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/InventoryClient.h"
#include "library/dev/src/onlineframework/InventoryClientV2.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::FakeBackEnd;

// As a base class it is constructed before the fixture's own members, so the network is running
// before a client or the fake back end is built.
struct InventoryNetworkStarted
{
    InventoryNetworkStarted() { OFWTEST::StartNetwork(); }
};

// Every callback of Client.InventoryService appends "<name> <arguments>" to `log`.
const char* const kInventoryServiceScript = R"(
log = {}
local function text(v)
  if type(v) ~= 'table' then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = tostring(k) end
  table.sort(keys)
  local parts = {}
  for _, k in ipairs(keys) do
    local value = v[k] if value == nil then value = v[tonumber(k)] end
    parts[#parts + 1] = k .. '=' .. text(value)
  end
  return '{' .. table.concat(parts, ',') .. '}'
end
for _, name in ipairs({'ReplyGetEquippedItemsByAvatar', 'ReplyGetEquippedItemsByEquipmentId', 'ReplyGetVehicles',
                       'ReplyGetActiveVehicle', 'ReplyCountOwnedItemByTypeId', 'CreateItemSuccess',
                       'ReplyEquipSlotByCodeAndItemCode', 'ReplyUnequipSlotByCode', 'HandleReply', 'HandleError',
                       'HandleTimeout', 'RequestError', 'RequestTimeout'}) do
  Client.InventoryService[name] = function(...)
    local parts = {name}
    for i = 1, select('#', ...) do parts[#parts + 1] = text(select(i, ...)) end
    log[#log + 1] = table.concat(parts, ' ')
  end
end
IS = Client.InventoryService
)";

// The message-layer client unbound: its requests get their ids and wait;
// the replies are handed to its handler here.
class InventoryServiceTest : public ::testing::Test, private InventoryNetworkStarted
{
protected:
    InventoryServiceTest() : state(LuaPlus::LuaState::Create(true))
    {
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Client");
        table.SetNumber("InventoryService", 5); // not a table: replaced
        client.RegisterLua(table);
        // The script replaces functions inside Client.InventoryService, so it can only run once
        // RegisterLua has put a table there.
        EXPECT_EQ(state->DoString(kInventoryServiceScript), 0);
        // Each entry holds the id, the number of items and how many script lines existed at that
        // moment. That last number shows whether the hub or the script was told first.
        Handler().SetEquipmentSink([this](std::uint32_t id, const MESSAGE::InventoryService::EquippedItems& items) {
            applied.push_back(std::to_string(id) + ":" + std::to_string(items.size()) + " after " +
                              std::to_string(LogSize()));
        });
    }
    ~InventoryServiceTest() override
    {
        // The client still exists when this body runs, as members are destroyed later, so its
        // references into the state have to go before the state does.
        client.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    unsigned int Correlator(const char* name) { return static_cast<unsigned int>(state->GetGlobal(name).ToNumber()); }
    // Reading also empties the log, so each expectation covers only what happened since the
    // previous call. The script sorts table keys as strings, which makes the text independent of
    // Lua's table order.
    std::string Log()
    {
        EXPECT_EQ(state->DoString("logText = table.concat(log, ';') log = {}"), 0);
        return state->GetGlobal("logText").ToString();
    }
    int LogSize()
    {
        EXPECT_EQ(state->DoString("logSize = #log"), 0);
        return static_cast<int>(state->GetGlobal("logSize").ToNumber());
    }
    OnlineFramework::InventoryRequestHandler& Handler() { return client.GetRequestHandler(); }

    LuaPlus::LuaState* state;
    OnlineFramework::InventoryClient client;
    std::vector<std::string> applied;
};

TEST_F(InventoryServiceTest, ErrorRepliesOfEquipUnequipAndCreate)
{
    ASSERT_TRUE(state->GetGlobal("IS").IsTable());
    EXPECT_EQ(Run("e1 = IS:EquipSlotByCodeAndItemCode('hat', 'red') e2 = IS:EquipSlotByIdAndItemType(3, 4) "
                  "u1 = IS:UnequipSlotById(3) u2 = IS:UnequipSlotByCode('hat') k = IS:CreateItem(1, 'x') "
                  "v = IS:GetVehicles(9)"),
              "");
    // Six requests were made but five are pending: two equips, two unequips and the create.
    // GetVehicles leaves no record, which is why its error further down takes a different path.
    EXPECT_EQ(Handler().CountPendingRequests(), 5u);
    const std::string e1 = std::to_string(Correlator("e1"));
    const std::string e2 = std::to_string(Correlator("e2"));
    Handler().RequestError(Correlator("e1"), 12);
    EXPECT_EQ(Log(), "HandleReply " + e1 + " 12;HandleError " + e1 +
                         " {details=Unequipable item,errorCode=12,errorType=0}");
    // For an equip, code 0 in an error reply means success, so the success callback follows
    // HandleReply. The request by id and item type ends in the same callback as the one by codes.
    Handler().RequestError(Correlator("e2"), 0);
    EXPECT_EQ(Log(), "HandleReply " + e2 + " 0;ReplyEquipSlotByCodeAndItemCode " + e2);
    Handler().RequestError(Correlator("u1"), 0);
    // 99 has no text of its own, so the details fall back to the general sentence while the code
    // is passed on unchanged.
    Handler().RequestError(Correlator("u2"), 99);
    const std::string u1 = std::to_string(Correlator("u1"));
    const std::string u2 = std::to_string(Correlator("u2"));
    EXPECT_EQ(Log(), "HandleReply " + u1 + " 0;ReplyUnequipSlotByCode " + u1 + ";HandleReply " + u2 +
                         " 99;HandleError " + u2 + " {details=Unknown error received,errorCode=99,errorType=0}");
    // Code 0 of a create is a failure all the same.
    const std::string k = std::to_string(Correlator("k"));
    Handler().RequestError(Correlator("k"), 0);
    EXPECT_EQ(Log(), "HandleReply " + k + " 0;HandleError " + k + " {details=Succeeded,errorCode=0,errorType=0}");
    const std::string v = std::to_string(Correlator("v"));
    // A request without a record gets RequestError with the bare code, not HandleError with a
    // table.
    Handler().RequestError(Correlator("v"), 27);
    EXPECT_EQ(Log(), "HandleReply " + v + " 27;RequestError " + v + " 27");
    EXPECT_EQ(Handler().CountPendingRequests(), 0u);

    // A failing "HandleReply" ends the error reply: the equip stays recorded.
    EXPECT_EQ(Run("e3 = IS:EquipSlotByIdAndItemType(1, 1) "
                  "IS.HandleReply = function() error('no') end"),
              "");
    Handler().RequestError(Correlator("e3"), 0);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Handler().CountPendingRequests(), 1u);
}

TEST_F(InventoryServiceTest, TimeOutsByKindOfRequest)
{
    EXPECT_EQ(Run("k = IS:CreateItem(1, 'x') v = IS:GetVehicles(9) u = IS:UnequipSlotById(2) "
                  "a = IS:GetEquippedItemsByAvatar(5, 'Identity')"),
              "");
    // Create and unequip end in HandleTimeout, but the vehicle query ends in RequestTimeout, the
    // same split as with errors.
    Handler().RequestTimeout(Correlator("k"));
    Handler().RequestTimeout(Correlator("v"));
    Handler().RequestTimeout(Correlator("u"));
    EXPECT_EQ(Log(), "HandleTimeout " + std::to_string(Correlator("k")) + ";RequestTimeout " +
                         std::to_string(Correlator("v")) + ";HandleTimeout " + std::to_string(Correlator("u")));
    // The late reply of a timed-out look: the scripts hear of it, the hub does not.
    Handler().RequestTimeout(Correlator("a"));
    EXPECT_EQ(Log(), "RequestTimeout " + std::to_string(Correlator("a")));
    MESSAGE::InventoryService::EquippedItems items;
    // Indexing creates the entry with default values, so id and durability appear as 0 in the
    // logged table.
    items[1].typeId = 8;
    Handler().ReplyGetEquippedItemsByAvatar(Correlator("a"), 5, items);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(Log(), "ReplyGetEquippedItemsByAvatar " + std::to_string(Correlator("a")) +
                         " 5 {1={durability=0,id=0,typeId=8}}");
}

TEST_F(InventoryServiceTest, OwnLookIsAppliedBeforeTheScriptsHearOfIt)
{
    // Four looks, of which only the first two reach the hub. The 'Tennis' look and the one by
    // equipment id are reported to the scripts alone.
    EXPECT_EQ(Run("a = IS:GetEquippedItemsByAvatar(5, 'Identity') b = IS:GetEquippedItemsByAvatar(6, '') "
                  "c = IS:GetEquippedItemsByAvatar(7, 'Tennis') d = IS:GetEquippedItemsByEquipmentId(70)"),
              "");
    MESSAGE::InventoryService::EquippedItems items;
    // Each value would break in a narrower or signed type: slot 0x80000001 is 2147483649, the type
    // id lies above the signed 32-bit range, and the durability needs more than 32 bits. The id is
    // negative to show that its sign is kept.
    items[0x80000001u] = MESSAGE::InventoryService::ItemV2{-3, 4000000000u, 5000000000};
    for (const char* name : {"a", "b", "c"})
        Handler().ReplyGetEquippedItemsByAvatar(Correlator(name), 5, items);
    // Each before its own call: the second after the first reply's one line.
    EXPECT_EQ(applied, (std::vector<std::string>{"5:1 after 0", "5:1 after 1"}));
    Handler().ReplyGetEquippedItemsByEquipmentId(Correlator("d"), 70, items);
    const std::string table = "{2147483649={durability=5000000000,id=-3,typeId=4000000000}}";
    EXPECT_EQ(Log(), "ReplyGetEquippedItemsByAvatar " + std::to_string(Correlator("a")) + " 5 " + table +
                         ";ReplyGetEquippedItemsByAvatar " + std::to_string(Correlator("b")) + " 5 " + table +
                         ";ReplyGetEquippedItemsByAvatar " + std::to_string(Correlator("c")) + " 5 " + table +
                         ";ReplyGetEquippedItemsByEquipmentId " + std::to_string(Correlator("d")) + " 70 " + table);
    EXPECT_EQ(Handler().CountPendingRequests(), 0u);
}

TEST_F(InventoryServiceTest, VehiclesCountsAndCreatedItems)
{
    Inventory::Vehicle vehicle;
    vehicle.id = 3;
    vehicle.inventoryId = 4;
    // Only the low 32 bits of the type id reach the script, so 2^32 + 6 is expected as 6.
    vehicle.typeId = (std::int64_t(1) << 32) + 6;
    vehicle.name = "Kart";
    vehicle.durability = 90;
    // Properties are written into the same table as the fields. "name" therefore replaces "Kart"
    // with "Red kart", and "color" becomes an additional key.
    vehicle.properties = {{"name", "Red kart"}, {"color", "red"}};
    // The ids 11 to 14 belong to no request made here. These replies are delivered all the same,
    // so they do not depend on a record.
    Handler().ReplyGetVehicles(11, {vehicle, Inventory::Vehicle()});
    Handler().ReplyGetActiveVehicle(12, vehicle);
    Handler().ReplyCountOwnedItemByTypeId(13, 4000000000u);
    Handler().ReplyCreateItem(14, MESSAGE::InventoryService::ItemInfo{9, "cap", true});
    const std::string kart = "{color=red,durability=90,id=3,inventoryId=4,name=Red kart,typeId=6}";
    EXPECT_EQ(Log(), "ReplyGetVehicles 11 {1=" + kart + ",2={durability=0,id=0,inventoryId=0,name=,typeId=0}}" +
                         ";ReplyGetActiveVehicle 12 " + kart + ";ReplyCountOwnedItemByTypeId 13 4000000000" +
                         ";CreateItemSuccess 14 {code=cap,id=9,installed=true}");
}

TEST_F(InventoryServiceTest, TypedArgumentsAndNoScriptSide)
{
    // Dot call: the table is argument 1, the unused number argument 2.
    const std::string error = Run("IS.CreateItem(IS, 'x', 'c')");
    EXPECT_NE(error.find("bad argument #2"), std::string::npos) << error;
    // Types are checked strictly: the string '1' is not taken as a number, and in the next call
    // the number 2 is not taken as a string, although Lua itself would convert both.
    EXPECT_NE(Run("IS:EquipSlotByIdAndItemType('1', 2)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("IS:GetEquippedItemsByAvatar(1, 2)").find("bad argument"), std::string::npos);
    // The arguments are checked before anything is recorded, so a rejected call leaves no pending
    // request behind.
    EXPECT_EQ(Handler().CountPendingRequests(), 0u);
    EXPECT_NE(Run("n = IS:CountOwnedItemByTypeId(-1.5)").find("number out of range"), std::string::npos);
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value, and must still be accepted, while
    // a negative number is out of range.
    EXPECT_EQ(Run("n = IS:CountOwnedItemByTypeId(4294967295)"), "");
    EXPECT_GT(state->GetGlobal("n").ToNumber(), 0);

    // Released: nothing calls into the state, the hub still gets the look.
    EXPECT_EQ(Run("a = IS:GetEquippedItemsByAvatar(5, '')"), "");
    const unsigned int a = Correlator("a");
    client.ResetScriptReferences();
    MESSAGE::InventoryService::EquippedItems items;
    Handler().ReplyGetEquippedItemsByAvatar(a, 5, items);
    Handler().RequestTimeout(99);
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(Log(), "");
}

std::string Bytes(const NET::Data& data)
{
    return std::string(data.GetBytes(), data.GetSize());
}

// Uses the project's own serializer, so the fake server's replies have the layout that the client
// reads.
template <class T>
std::string Body(const T& value)
{
    NET::Data data;
    NET::Serializer::ToData(value, data);
    return Bytes(data);
}

// The avatar bimap's activities for the bonus names; none again after.
struct ActivityNames
{
    ActivityNames()
    {
        MESSAGE::AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
            MESSAGE::AvatarBiMap::NameToId{}, MESSAGE::AvatarBiMap::NameToId{{"Golf", 1}, {"Polo", 2}, {"Sail", 7}},
            MESSAGE::AvatarBiMap::NameToId{}));
    }
    // The bimap is shared static state. Setting it back to null keeps these names out of later
    // tests.
    ~ActivityNames() { MESSAGE::AvatarCharacteristicsMessage::SetBimap(nullptr); }
};

TEST(InventoryTablesTest, BonusesDatesAndBindingBehaviour)
{
    const ActivityNames names;
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    JavaNET::InventoryService::Item item;
    item.kind = static_cast<JavaNET::InventoryService::ItemKind>(4);
    // For this kind the pairs are read by position in meaning: the value under 1 is an activity
    // id, so 7 becomes "Sail", and the value under 2 is the gain, 15.
    item.bonuses = {{1, 7}, {2, 15}};
    // Dates are divided by 1000 and cut towards zero: 1999 gives 1 and -1999 gives -1, where
    // rounding down would give -2.
    item.acquisitionDateInS = 1999;
    item.expirationDateInS = -1999;
    // 2^40 + 1 fits exactly into a Lua double, while a 32-bit conversion on the way would leave
    // only 1.
    item.id = (std::int64_t(1) << 40) + 1;
    item.bindingBehaviour = JavaNET::InventoryService::BindingBehaviour::NEVER;
    LuaPlus::LuaObject table = OnlineFramework::InventoryItemTable(state, item);
    EXPECT_EQ(std::string(table["bonuses"]["xpBuffActivity"].ToString()), "Sail");
    EXPECT_EQ(table["bonuses"]["xpBuffGain"].ToNumber(), 15);
    EXPECT_EQ(table["acquisitionDateInS"].ToNumber(), 1);
    EXPECT_EQ(table["expirationDateInS"].ToNumber(), -1);
    EXPECT_EQ(table["id"].ToNumber(), static_cast<double>(item.id));
    EXPECT_EQ(std::string(table["bindingBehaviour"].ToString()), "NEVER");

    item.kind = static_cast<JavaNET::InventoryService::ItemKind>(10);
    // The same pairs mean something else for this kind: the key is the activity and the value its
    // gain. 1 becomes Golf = 7, 2 becomes Polo = 15, and key 0 stands for "All".
    item.bonuses = {{1, 7}, {2, 15}, {0, 3}};
    // 3 has no name in the conversion, so the field is left out and no placeholder text is
    // written.
    item.bindingBehaviour = static_cast<JavaNET::InventoryService::BindingBehaviour>(3);
    table = OnlineFramework::InventoryItemTable(state, item);
    EXPECT_EQ(table["bonuses"]["Golf"].ToNumber(), 7);
    EXPECT_EQ(table["bonuses"]["Polo"].ToNumber(), 15);
    EXPECT_EQ(table["bonuses"]["All"].ToNumber(), 3);
    EXPECT_TRUE(table["bindingBehaviour"].IsNil());

    JavaNET::InventoryService::Good good;
    good.kind = static_cast<JavaNET::InventoryService::ItemKind>(8);
    // Here the value 0 under key 3 names the activity "All", the value under key 0 is given as
    // healthPoints, and key 9 ends up under "default".
    good.bonuses = {{3, 0}, {0, 50}, {9, 1}};
    table = OnlineFramework::InventoryGoodTable(state, good);
    EXPECT_EQ(std::string(table["bonuses"]["goldBuffActivity"].ToString()), "All");
    EXPECT_EQ(table["bonuses"]["healthPoints"].ToNumber(), 50);
    EXPECT_EQ(table["bonuses"]["default"].ToNumber(), 1);
    EXPECT_TRUE(table["bindingBehaviour"].IsNil());
    LuaPlus::LuaState::Destroy(state);
}

// The back-end client straight on the fake back end.
class InventoryBackEndTest : public ::testing::Test, private InventoryNetworkStarted
{
protected:
    InventoryBackEndTest() : state(LuaPlus::LuaState::Create(true))
    {
        client.SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), backEnd.GetPath(), 1, false,
                                           ACE_INET_Addr(), false);
        // Gives the client the bag ids used below, Shoes = 3 and Hats = 12. A name that is not
        // listed here has no id to send.
        client.ReadBagTypes(dir.WriteFile("bimap.cfg", "[Activity]\r\nSail = 7\r\n[BagType]\r\nShoes = 3\r\n"
                                                       "Hats = 12\r\n"));
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Client");
        client.RegisterLua(table);
    }
    ~InventoryBackEndTest() override
    {
        client.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }
    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    // Runs client and network on the test's own thread and checks the condition after each turn,
    // so at least one turn happens. The limit counts the 5 ms sleeps, not real time: 5000 allows
    // 1000 turns, which may take longer.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        for (int waited = 0; waited < milliseconds; waited += 5) {
            client.Update();
            NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
            if (done())
                return true;
            ACE_OS::sleep(ACE_Time_Value(0, 5000));
        }
        return false;
    }

    TST::TempDir dir;
    FakeBackEnd backEnd;
    LuaPlus::LuaState* state;
    OnlineFramework::InventoryClientV2 client;
};

TEST_F(InventoryBackEndTest, BagsIdsAndUnknownBags)
{
    EXPECT_EQ(Run("none = Client.Inventory:GetBagContent(1, 'Gloves', 0, 10) "
                  "noCount = Client.Inventory:CountBagContent(1, 'Gloves') "
                  "map = Client.Inventory:GetBagTypeMap() map.Shoes = 99 again = Client.Inventory:GetBagTypeMap()"),
              "");
    // 'Gloves' is not in the bag file, so both calls return 0 and send nothing. The request count
    // below confirms the latter.
    EXPECT_EQ(Global("none").ToNumber(), 0);
    EXPECT_EQ(Global("noCount").ToNumber(), 0);
    // The script set Shoes to 99 in the first map. Reading 3 here shows that each call returns a
    // new table and that scripts cannot change the client's ids.
    EXPECT_EQ(Global("again")["Shoes"].ToNumber(), 3);
    EXPECT_EQ(Global("again")["Hats"].ToNumber(), 12);
    EXPECT_EQ(Run("c1 = Client.Inventory:EquipItemOnSlotById(1, 2, 2^31 + 5) "
                  "c2 = Client.Inventory:CountBagContent(1, 'Hats')"),
              "");
    EXPECT_NE(Run("Client.Inventory:EquipItemOnSlotById(1, '2', 3)").find("bad argument"), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 2u; }));
    // The condition is never true, so this simply pumps for another 100 ms. An unwanted third
    // request would have time to arrive and fail the next count.
    PumpUntil([] { return false; }, 100);
    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequestsInSentOrder();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, 21);
    std::int64_t item = 0;
    // Must stop the test if the body is short, since the subtraction below would otherwise wrap
    // round and point outside the body.
    ASSERT_GE(requests[0].body.size(), 8u);
    std::memcpy(&item, requests[0].body.data() + requests[0].body.size() - 8, 8);
    // The item id fills the last eight bytes. 2^31 + 5 does not fit a signed 32-bit number, so
    // this shows that it travels as 64 bits.
    EXPECT_EQ(item, (std::int64_t(1) << 31) + 5);
    EXPECT_EQ(requests[1].command, 27);
    // The body ends with the bag's id, not its name: 0C 00 00 00 is 12 in little-endian order, the
    // id of Hats.
    EXPECT_EQ(requests[1].body.substr(requests[1].body.size() - 4), std::string("\x0c\0\0\0", 4));
}

TEST_F(InventoryBackEndTest, RepliesReachTheTablesFunctions)
{
    JavaNET::InventoryService::Slot slot;
    slot.id = 4;
    slot.typeId = -2;
    slot.type = "Head";
    slot.equippedItem.quantity = 2;
    // The answers must be in place before the script sends its requests. Each is chosen by service
    // and command number, and the three cover a normal reply, a reply whose callback raises an
    // error, and a server error.
    backEnd.SetAnswer("INV", 13, BackEndAnswer::Reply(Body(std::vector<JavaNET::InventoryService::Slot>{slot})));
    backEnd.SetAnswer("INV", 28, BackEndAnswer::Reply(Body(JavaNET::InventoryService::Amount{30, 4})));
    backEnd.SetAnswer("INV", 30, BackEndAnswer::Error(0, 12, "used up"));
    ASSERT_EQ(state->DoString("function Client.Inventory.getAllSlotsByOwnerAndActivityCallback(c, s) slots = s end "
                              "function Client.Inventory.calculateResellPriceCallback(c, a) error('boom') end "
                              "function Client.Inventory.inventoryError(c, t, k, d) failed = {c, t, k, d} end"),
              0);
    TST::LogCapture log;
    EXPECT_EQ(Run("Client.Inventory:GetAllSlotsByOwnerAndActivity(1, 'Tennis') "
                  "Client.Inventory:CalculateResellPrice(77) u = Client.Inventory:UseConsumableGood(1, 2)"),
              "");
    // Waits for all three outcomes together, so the test does not depend on the order in which the
    // answers come in.
    ASSERT_TRUE(PumpUntil([&] {
        return Global("slots").IsTable() && Global("failed").IsTable() && log.Contains("CalculateResellPrice:");
    }));
    EXPECT_EQ(Global("slots")[1]["id"].ToNumber(), 4);
    EXPECT_EQ(Global("slots")[1]["typeId"].ToNumber(), -2);
    EXPECT_EQ(std::string(Global("slots")[1]["type"].ToString()), "Head");
    EXPECT_EQ(Global("slots")[1]["equippedItem"]["quantity"].ToNumber(), 2);
    // The slot above never sets this field, so the name seen here is that of the item's default
    // value.
    EXPECT_EQ(std::string(Global("slots")[1]["equippedItem"]["bindingBehaviour"].ToString()), "WHEN_EQUIPPED");
    // The error callback gets the same id that UseConsumableGood returned, which lets a script
    // match a failure to its call. The third argument is the 12 from the server's error.
    EXPECT_EQ(Global("failed")[1].ToNumber(), Global("u").ToNumber());
    EXPECT_EQ(Global("failed")[3].ToNumber(), 12);
    // The 'boom' raised in the callback is caught and logged once under the method's name, and the
    // other replies are still delivered.
    EXPECT_EQ(log.Count("CalculateResellPrice:", "ERROR", "Quarrow.OFW"), 1);
}

} // namespace
