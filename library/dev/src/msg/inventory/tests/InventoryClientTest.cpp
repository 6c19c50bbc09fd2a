/*
 * Checks the inventory client without sockets, against a recording connection and a clock moved by
 * hand. A test issues requests and compares the recorded packets, or injects a hand-built reply
 * and drains the queue, after which the listener holds one line per call. Expected bytes come from
 * Body rather than from the serializer, so a change of layout on the client's side shows up as a
 * failure. Log capture covers the paths that end without a listener call: truncated replies,
 * foreign streams, a null listener and a destroyed client.
 */
#include "library/dev/src/msg/inventory/InventoryClient.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using MESSAGE::InventoryService::EquippedItems;

// Every listener call as one line.
class RecordingListener : public Inventory::Client::RequestHandler
{
public:
    void RequestError(unsigned int c, unsigned int code) override { Add("error", c, code); }
    void RequestTimeout(unsigned int c) override { Add("timeout", c); }
    void ReplyGetEquippedItemsByAvatar(unsigned int c, unsigned int owner, EquippedItems& items) override
    {
        Add("byAvatar", c, owner);
        // Copied because the map is only lent for the call; the tests look at it after the handler
        // has returned.
        lastItems = items;
    }
    void ReplyGetEquippedItemsByEquipmentId(unsigned int c, unsigned int owner, EquippedItems& items) override
    {
        Add("byEquipment", c, owner);
        lastItems = items;
    }
    void ReplyGetVehicles(unsigned int c, const std::vector<Inventory::Vehicle>& vehicles) override
    {
        Add("vehicles", c, static_cast<unsigned int>(vehicles.size()));
        lastVehicles = vehicles;
    }
    void ReplyCreateVehicle(unsigned int c, const Inventory::Vehicle&) override { Add("createVehicle", c); }
    void ReplyCountOwnedItemByTypeId(unsigned int c, unsigned int count) override { Add("count", c, count); }
    void ReplyCreateItem(unsigned int c, const MESSAGE::InventoryService::ItemInfo& item) override
    {
        Add("item", c, item.id);
        lastItem = item;
    }

    // Calls with a single number get 0 as the second, so a time-out of request 3 reads "timeout 3
    // 0".
    void Add(const std::string& what, unsigned int a, unsigned int b = 0)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }

    std::vector<std::string> calls;
    EquippedItems lastItems;
    std::vector<Inventory::Vehicle> lastVehicles;
    MESSAGE::InventoryService::ItemInfo lastItem;
};

// Only the pure operations: the defaults of the others do nothing.
class QuietListener : public Inventory::Client::RequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override {}
    void RequestTimeout(unsigned int) override {}
    void ReplyGetEquippedItemsByAvatar(unsigned int, unsigned int, EquippedItems&) override {}
    void ReplyGetEquippedItemsByEquipmentId(unsigned int, unsigned int, EquippedItems&) override {}
    void ReplyGetVehicles(unsigned int, const std::vector<Inventory::Vehicle>&) override {}
    void ReplyCreateVehicle(unsigned int, const Inventory::Vehicle&) override {}
};

// Little-endian body bytes by hand, so that offsets are the test's own;
// numbers are aligned to their size from the first byte.
class Body
{
public:
    // Aligns before writing, so callers rarely pad by hand: after the 7 bytes of "HAT" with its
    // length, one zero byte is added and the number starts at 8.
    Body& U32(std::uint32_t v) { return Align(4).Raw(&v, 4); }
    Body& S64(std::int64_t v) { return Align(8).Raw(&v, 8); }
    // The outer remainder turns a full step into none: at size 5 with n 4 it pads 3, and at size 8
    // it pads 0 instead of 4.
    Body& Align(std::size_t n) { return Pad((n - bytes.size() % n) % n); }
    // Writes an aligned length and then the bare characters, without terminator or trailing
    // padding. Whatever follows does its own aligning, which is why a one-byte flag can sit right
    // behind the text.
    Body& Str(const std::string& s)
    {
        U32(static_cast<std::uint32_t>(s.size()));
        bytes += s;
        return *this;
    }
    Body& Pad(std::size_t n)
    {
        bytes.append(n, '\0');
        return *this;
    }
    Body& Raw(const void* p, std::size_t n)
    {
        // Copies the value as it lies in memory, so the result has the byte order of the host.
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string bytes;
};

constexpr std::uint32_t kStream = 5;

class InventoryClientTest : public ::testing::Test
{
protected:
    // Binds the client to the stream before each test, so requests go out at once and replies are
    // accepted from kStream only.
    void SetUp() override { client->Initialize(&connection, kStream); }

    // Leaves the session correlator unset. An ASSERT that fails in here ends only this helper; the
    // test body runs on.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t streamId = kStream)
    {
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(6000 + streamId)),
                                      type, body));
        // The reply handlers are queued, so injecting alone calls nobody; this step runs them.
        connection.HandleQueuedMessages();
    }
    // For replies 63 and 71, whose body has no correlator: it is put in the session header of a
    // complete packet instead.
    void DeliverWithCorrelator(std::uint8_t type, const std::string& body, std::uint32_t correlator)
    {
        NET::Message packet;
        packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(connection.Inject(kStream, NETTEST::LoopbackAddress(6005), packet));
        connection.HandleQueuedMessages();
    }
    std::string LastBody() const { return connection.GetSent().back().messages.at(0).second; }

    // Members are destroyed in reverse order, so the client goes before the listener and the
    // connection it points to, and the connection goes before the clock whose reactor it uses.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingListener listener;
    // Held by pointer so that a test can destroy the client while the connection and its handlers
    // live on.
    std::unique_ptr<Inventory::Client::InventoryClient> client =
        std::make_unique<Inventory::Client::InventoryClient>(&listener);
    TST::LogCapture capture;
};

TEST_F(InventoryClientTest, InitializeInstallsSevenHandlersPointingAtTheClient)
{
    // These five share InventoryReplyHandler. Types 75 and 74 have other base classes and are
    // checked separately below, which makes seven.
    for (const int type : {63, 71, 118, 6, 77}) {
        SCOPED_TRACE(type);
        auto* const handler =
            dynamic_cast<Inventory::Client::InventoryReplyHandler*>(connection.GetMessageHandler(type));
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->GetClient(), client.get());
        EXPECT_FALSE(handler->GetHandleAtOnce());
        EXPECT_EQ(handler->GetQueueFlag(), 0);
    }
    auto* const vehicles = dynamic_cast<Inventory::Client::VehiclesMessageHandler*>(connection.GetMessageHandler(75));
    ASSERT_NE(vehicles, nullptr);
    EXPECT_EQ(vehicles->GetClient(), client.get());
    auto* const errors = dynamic_cast<MESSAGE::ErrorMessageHandler*>(connection.GetMessageHandler(74));
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->GetClient(), client.get());
    // The error handler keeps the listener itself as well as the client, so both pointers are
    // checked.
    EXPECT_EQ(errors->GetRequestHandler(), &listener);
}

TEST_F(InventoryClientTest, RequestsCarryTheirCorrelatorAndGoToTheirService)
{
    struct Row
    {
        std::function<unsigned int()> call;
        int command;
        const char* service;
        // Built as if starting at offset 0. That gives the right padding because the two words in
        // front take 8 bytes, a multiple of the largest alignment used.
        std::string fields;  // after the version and the correlator
        std::uint32_t version;
    };
    auto& c = *client;
    // The rows run in order on one client, so each request must get the next correlator, starting
    // at 1. Pad(1) after "HAT" stands for the false flag of CreateItemMessage.
    const std::vector<Row> rows = {
        {[&] { return c.GetEquippedItemsByAvatar(9, "ab"); }, 63, "INV", Body().U32(9).Str("ab").bytes, 3},
        {[&] { return c.GetEquippedItemsByEquipmentId(4); }, 71, "INV", Body().U32(4).bytes, 3},
        {[&] { return c.GetVehicles(7); }, 75, "VEH", Body().U32(7).bytes, 2},
        {[&] { return c.GetActiveVehicle(7); }, 6, "VEH", Body().U32(7).bytes, 2},
        {[&] { return c.CreateItem("HAT"); }, 49, "INV", Body().Str("HAT").Pad(1).bytes, 0},
        {[&] { return c.CreateItemsByType(1, 2); }, 50, "INV", Body().U32(1).U32(2).bytes, 0},
        {[&] { return c.EquipSlotByCodeAndItemType("S", "T"); }, 51, "INV", Body().Str("S").Pad(3).Str("T").bytes, 0},
        {[&] { return c.UnequipSlotByCode("S"); }, 52, "INV", Body().Str("S").bytes, 0},
        {[&] { return c.CountOwnedItemByTypeId(8); }, 53, "INV", Body().U32(8).bytes, 0},
        {[&] { return c.EquipSlotByIdAndItemType(3, 4); }, 54, "INV", Body().U32(3).U32(4).bytes, 0},
        {[&] { return c.UnequipSlotById(3); }, 55, "INV", Body().U32(3).bytes, 0},
    };
    unsigned int expected = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const unsigned int correlator = row.call();
        EXPECT_EQ(correlator, ++expected);
        const NETTEST::SentPacket sent = connection.GetSent().back();
        EXPECT_EQ(sent.streamId, kStream);
        EXPECT_EQ(sent.serviceCode, row.service);
        ASSERT_EQ(sent.messages.size(), 1u);
        EXPECT_EQ(sent.messages[0].first, row.command);
        EXPECT_EQ(sent.messages[0].second, Body().U32(row.version).U32(correlator).bytes + row.fields);
    }
    // No reply was delivered, so every request still has its time-out running.
    EXPECT_EQ(client->CountRequestTimers(), rows.size());
    // The two vehicle requests differ only in their command.
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    // Skips the version and the correlator; the correlators differ from one request to the next.
    EXPECT_EQ(sent[2].messages[0].second.substr(8), sent[3].messages[0].second.substr(8));
}

TEST_F(InventoryClientTest, EquippedItemsAreReadAtTheirAlignedOffsets)
{
    // Needed so that a time-out exists for the reply to stop, which the last check relies on.
    const unsigned int correlator = client->GetEquippedItemsByAvatar(1, "x");
    Body body;
    // Version 1, owner 500 and a count of two items.
    body.U32(1).U32(500).U32(2);
    body.U32(10).U32(111).U32(7);
    // The size checks pin the offsets: the first durability starts at 24 without padding, while
    // the second item needs four bytes to get from 44 to 48.
    ASSERT_EQ(body.bytes.size(), 24u);
    body.S64(-9);
    ASSERT_EQ(body.bytes.size(), 32u);
    body.U32(20).U32(222).U32(8).Pad(4);
    ASSERT_EQ(body.bytes.size(), 48u);
    // A value beyond 32 bits, so reading only half of it would be noticed.
    body.S64(1LL << 40);
    DeliverWithCorrelator(63, body.bytes, correlator);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"byAvatar 1 500"});
    ASSERT_EQ(listener.lastItems.size(), 2u);
    EXPECT_EQ(listener.lastItems.at(10).id, 111);
    EXPECT_EQ(listener.lastItems.at(10).typeId, 7u);
    EXPECT_EQ(listener.lastItems.at(10).durability, -9);
    EXPECT_EQ(listener.lastItems.at(20).durability, 1LL << 40);
    EXPECT_EQ(client->CountRequestTimers(), 0u);
}

TEST_F(InventoryClientTest, ARepeatedKeyKeepsItsFirstItemAndAnEmptyMapStillCarriesTheOwner)
{
    // Both entries use key 10, with ids 1 and 2. The second is still read in full but does not
    // replace the first, so one item with id 1 remains.
    Body body;
    body.U32(3).U32(77).U32(2);
    body.U32(10).U32(1).U32(1).S64(5);
    body.U32(10).U32(2).U32(2).Pad(4).S64(6);
    DeliverWithCorrelator(71, body.bytes, 4);
    ASSERT_EQ(listener.lastItems.size(), 1u);
    EXPECT_EQ(listener.lastItems.at(10).id, 1);

    // A count of zero still leads to a call, with owner 88 and an empty map that replaces the one
    // recorded before.
    DeliverWithCorrelator(71, Body().U32(3).U32(88).U32(0).bytes, 5);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"byEquipment 4 77", "byEquipment 5 88"}));
    EXPECT_TRUE(listener.lastItems.empty());
}

TEST_F(InventoryClientTest, AnEquippedReplyWithAnUnknownOrMissingCorrelatorIsStillDelivered)
{
    // Correlator 999 belongs to no request, and the second reply carries none, which the listener
    // sees as 0. Unmatched replies of this kind are passed on and not dropped.
    DeliverWithCorrelator(63, Body().U32(3).U32(1).U32(0).bytes, 999);
    Deliver(63, Body().U32(3).U32(2).U32(0).bytes);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"byAvatar 999 1", "byAvatar 0 2"}));
}

// Three requests are open at once, and each reply finds its own through the correlator in its
// body.
TEST_F(InventoryClientTest, TypedRepliesStopTheirTimeOutAndReachTheListener)
{
    const unsigned int vehicles = client->GetVehicles(7);
    const unsigned int count = client->CountOwnedItemByTypeId(2);
    const unsigned int item = client->CreateItem("HAT");
    Body vehicleReply;
    vehicleReply.U32(2).U32(vehicles).U32(2);
    // The list starts at 12, so typeId is aligned to 24; the text "Car" ends at 39, and the
    // property count follows at 40. Durability 90 ends the first vehicle at 68.
    vehicleReply.U32(31).U32(32).S64(33).Str("Car").U32(1).Str("color").Str("red").U32(90);
    // An empty name and an empty map each shrink to a zero word, and the vehicle still reads
    // cleanly at its unrelated offset: typeId moves from 76 to 80.
    vehicleReply.U32(4).U32(5).S64(6).Str("").U32(0).U32(1);
    Deliver(75, vehicleReply.bytes);
    Deliver(118, Body().U32(0).U32(count).U32(3).bytes);
    // The installed flag is appended by hand as one byte, since Body's numbers would align to
    // four.
    Deliver(77, Body().U32(0).U32(item).U32(12).Str("HAT").bytes + std::string(1, '\x01'));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"vehicles " + std::to_string(vehicles) + " 2",
                                                        "count " + std::to_string(count) + " 3",
                                                        "item " + std::to_string(item) + " 12"}));
    ASSERT_EQ(listener.lastVehicles.size(), 2u);
    EXPECT_EQ(listener.lastVehicles[0].typeId, 33);
    EXPECT_EQ(listener.lastVehicles[0].name, "Car");
    EXPECT_EQ(listener.lastVehicles[0].properties.at("color"), "red");
    EXPECT_EQ(listener.lastVehicles[0].durability, 90);
    EXPECT_TRUE(listener.lastVehicles[1].properties.empty());
    EXPECT_EQ(listener.lastItem.code, "HAT");
    EXPECT_TRUE(listener.lastItem.installed);
    EXPECT_EQ(client->CountRequestTimers(), 0u);
    // Runs past the point where an unanswered request times out; the count staying at three shows
    // that no stopped timer still fires.
    clock.RunFor(70000, 10000);
    EXPECT_EQ(listener.calls.size(), 3u);
}

TEST_F(InventoryClientTest, TheActiveVehicleReplyStopsItsTimeOutWithTheDefaultListener)
{
    // QuietListener leaves ReplyGetActiveVehicle to its default, so only the timer count and the
    // log can show that the reply was handled.
    QuietListener quiet;
    NETTEST::RecordingClientInterface other{clock.GetReactor()};
    // Declared after the listener and the connection it uses, so it is destroyed before them.
    Inventory::Client::InventoryClient own(&quiet);
    own.Initialize(&other, 1);
    const unsigned int correlator = own.GetActiveVehicle(7);
    ASSERT_TRUE(other.Inject(1, NETTEST::LoopbackAddress(6001), 6,
                             Body().U32(2).U32(correlator).U32(1).U32(2).S64(3).Str("V").Pad(3).U32(0).U32(4).bytes));
    other.HandleQueuedMessages();
    EXPECT_EQ(own.CountRequestTimers(), 0u);
    EXPECT_FALSE(capture.Contains("Request Handler NULL"));
}

TEST_F(InventoryClientTest, ATruncatedReplyIsLoggedAndItsRequestLaterTimesOut)
{
    const unsigned int item = client->CreateItem("HAT");
    // The code claims 10 characters and only 2 follow. The correlator was readable, yet the
    // request is not counted as answered.
    Deliver(77, Body().U32(0).U32(item).U32(12).U32(10).bytes + "HA");
    EXPECT_EQ(capture.Count("ItemMessage [Read Failed: std::string (wrong size)]", "ERROR", "Quarrow.INV"), 1)
        << capture.Dump();
    EXPECT_TRUE(listener.calls.empty());
    // The failed read left the timer running, so the listener still learns the outcome, as a
    // time-out.
    clock.RunFor(60000, 10000);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"timeout " + std::to_string(item) + " 0"});

    const std::vector<std::pair<int, std::string>> rows = {
        {6, "VehicleMessage [Read Failed: U32]"},
        {118, "CountItemMessage [Read Failed: U32]"},
        {63, "EquippedItemsByAvatarMessageHandler [Read Failed: std::hash_map]"},
        {71, "EquippedItemsByEquipmentIdMessageHandler [Read Failed: std::hash_map]"},
        {75, "Error during message deserialization: Read Failed: std::vector"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        // The bodies stop where the named read fails. One word leaves types 6 and 118 without a
        // correlator; two words leave 63, 71 and 75 without the count of their map or list.
        const std::string body = row.first == 63 || row.first == 71 || row.first == 75 ? Body().U32(0).U32(1).bytes
                                                                                       : Body().U32(0).bytes;
        Deliver(static_cast<std::uint8_t>(row.first), body);
        EXPECT_EQ(capture.Count(row.second, "ERROR"), 1) << capture.Dump();
    }
}

TEST_F(InventoryClientTest, WithoutListenerEveryReplyIsLoggedAndNothingIsCalled)
{
    NETTEST::RecordingClientInterface other{clock.GetReactor()};
    // A null listener is allowed: replies are still read, and each ends in one ERROR line instead
    // of a call.
    Inventory::Client::InventoryClient lonely(nullptr);
    lonely.Initialize(&other, 1);
    const std::vector<std::pair<int, std::string>> replies = {
        {63, Body().U32(3).U32(1).U32(0).bytes},
        {71, Body().U32(3).U32(1).U32(0).bytes},
        {75, Body().U32(2).U32(1).U32(0).bytes},
        {6, Body().U32(2).U32(1).U32(1).U32(2).S64(3).Str("V").Pad(3).U32(0).U32(4).bytes},
        {118, Body().U32(0).U32(1).U32(3).bytes},
        {77, Body().U32(0).U32(1).U32(12).Str("HAT").bytes + std::string(1, '\0')},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.first);
        // Cleared for each reply, so the count of 1 belongs to this type and not to the rows
        // before.
        capture.Clear();
        ASSERT_TRUE(other.Inject(1, NETTEST::LoopbackAddress(6001), static_cast<std::uint8_t>(reply.first),
                                 reply.second));
        other.HandleQueuedMessages();
        EXPECT_EQ(capture.Count("Request Handler NULL", "ERROR", "Quarrow.INV"), 1) << capture.Dump();
    }
}

TEST_F(InventoryClientTest, RepliesFromAPeerStreamAreRefused)
{
    // Leaves one request open whose correlator the foreign replies will quote.
    const unsigned int count = client->CountOwnedItemByTypeId(2);
    const std::vector<std::pair<int, std::string>> rows = {
        {63, "[Inventory] GetEquippedItemsByAvatar"}, {71, "[Inventory] GetEquippedItemsByEquipmentId"},
        {75, "[Inventory] GetVehicles"},              {6, "[Inventory] GetActiveVehicle"},
        {118, "[Inventory] CountItem"},               {77, "[Inventory] Item"},
        {74, "[Inventory] InventoryError"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        // Comes from stream 8 instead of 5. The second word is a live correlator, so a matching
        // number alone must not get a reply accepted.
        Deliver(static_cast<std::uint8_t>(row.first), Body().U32(0).U32(count).U32(0).U32(0).bytes, 8);
        EXPECT_EQ(capture.Count("Refusing " + row.second + " from streamId 8: not the service stream", "WARN",
                                "Quarrow.INV"),
                  1)
            << capture.Dump();
    }
    EXPECT_TRUE(listener.calls.empty());
    // The refused replies did not stop the timer, so the request is still open for an answer from
    // the proper stream.
    EXPECT_EQ(client->CountRequestTimers(), 1u);
}

TEST_F(InventoryClientTest, AHandlerOutlivingItsClientDropsALateReply)
{
    const unsigned int count = client->CountOwnedItemByTypeId(2);
    // The handlers stay installed in the connection and hold the client weakly, so a late reply
    // finds it gone and is dropped with a DEBUG line.
    client.reset();
    Deliver(118, Body().U32(0).U32(count).U32(3).bytes);
    // Type 75 goes through a different base handler than 118, so both paths are tried.
    Deliver(75, Body().U32(0).U32(count).U32(0).bytes);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(capture.Contains("Dropping [Inventory] CountItem: its client is gone", "DEBUG"));
    EXPECT_TRUE(capture.Contains("Dropping [Inventory] GetVehicles: its client is gone", "DEBUG"));
    // Its time-out went with it.
    clock.RunFor(70000, 10000);
    EXPECT_TRUE(listener.calls.empty());
}

// Tests both ends of the table, 0 and 27, the first code past it, and the largest unsigned value,
// which must not be used as an index.
TEST(InventoryErrorStringTest, CodesZeroToTwentySevenHaveTextsAndOthersAreUnknown)
{
    const std::vector<std::pair<unsigned int, std::string>> rows = {
        {0, "Succeeded"},      {1, "Generic error"},         {15, "Item not found"},
        {24, "ItemType is an abomination"}, {27, "Not Connected"}, {28, "Unknown error received"},
        {0xFFFFFFFFu, "Unknown error received"}};
    for (const auto& row : rows)
        EXPECT_EQ(Inventory::Client::GetErrorString(row.first), row.second) << row.first;
}

} // namespace
