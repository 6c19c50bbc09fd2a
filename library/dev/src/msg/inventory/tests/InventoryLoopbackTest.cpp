// The inventory client against a canned "INV"/"VEH" responder listening on
// 127.0.0.1, over real sockets on one reactor.
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/msg/inventory/InventoryClient.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/ServerNetworkInterface.h"

namespace {

// Bases are constructed before members, so inheriting from this brings the network layer up before
// the fixture creates its reactor and interfaces.
struct LayerUp
{
    LayerUp() { NET::Initialize(); }
};

// The four bytes of the value in host order, without any alignment; callers write the padding
// themselves.
std::string Word(std::uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Answers one command: the canned reply type and the body after the
// correlator, which is copied from the request.
struct Canned
{
    std::string service;
    std::uint8_t replyType;
    std::string versionWord;
    // Starts at offset 8 of the reply, behind the version word and the correlator, so its padding
    // has to be worked out from there.
    std::string fields;
};

// Plays the service for one command. It records the request, takes over the correlator and sends
// the canned reply on the stream the request came from.
class Responder : public NET::MessageHandler
{
public:
    Responder(NET::ServerNetworkInterface* server_, std::uint8_t command, Canned canned_,
              std::vector<std::string>& journal_)
        : NET::MessageHandler(server_, command, false)
        , server(server_)
        , canned(std::move(canned_))
        , journal(journal_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const std::string service(message.GetSessionLayer().GetServiceCode(), 3);
        const NET::Data& body = message.GetEntry()->second;
        // Recorded before the checks, so a request with the wrong service code still shows in the
        // journal although it gets no answer.
        journal.push_back(service + " " + std::to_string(GetType()));
        // Eight bytes cover the version and the correlator; with fewer, the copy below would read
        // past the body.
        if (service != canned.service || body.GetSize() < 8)
            return;
        // Bytes 4 to 7 of the request are its correlator. Sending them back unchanged lets the
        // client match the reply to its request.
        const std::string reply = canned.versionWord + std::string(body.GetBytes() + 4, 4) + canned.fields;
        NET::Message answer;
        answer.GetApplicationLayer().AddMessage(canned.replyType,
                                                NET::Data(static_cast<unsigned int>(reply.size()), reply.data()));
        server->PushMessage(streamId, answer, true);
    }

private:
    NET::ServerNetworkInterface* server;
    Canned canned;
    std::vector<std::string>& journal;
};

// Passes connection events on to the client. A failed attempt and a later error both become
// ConnectionError, while completion is what lets the client send the requests it has held back.
class Completion : public NET::ConnectionHandler
{
public:
    explicit Completion(Inventory::Client::InventoryClient& client_)
        : client(client_)
    {
    }
    void ConnectionError(std::uint32_t) override { client.ConnectionError(); }
    void ConnectionAttemptFailed(std::uint32_t) override { client.ConnectionError(); }
    void ConnectionDrop(std::uint32_t) override {}
    void ConnectionComplete(std::uint32_t) override
    {
        // Kept for the test, which checks that the replies really came after a completed
        // connection.
        complete = true;
        client.ConnectionComplete();
    }
    bool complete = false;

private:
    // A reference, so the client has to be created first and outlive this object.
    Inventory::Client::InventoryClient& client;
};

class Listener : public Inventory::Client::RequestHandler
{
public:
    void RequestError(unsigned int c, unsigned int code) override { Add("error", c, code); }
    void RequestTimeout(unsigned int c) override { Add("timeout", c); }
    void ReplyGetEquippedItemsByAvatar(unsigned int c, unsigned int, MESSAGE::InventoryService::EquippedItems&) override
    {
        Add("byAvatar", c);
    }
    void ReplyGetEquippedItemsByEquipmentId(unsigned int c, unsigned int,
                                            MESSAGE::InventoryService::EquippedItems&) override
    {
        Add("byEquipment", c);
    }
    void ReplyGetVehicles(unsigned int c, const std::vector<Inventory::Vehicle>& v) override
    {
        Add("vehicles", c, static_cast<unsigned int>(v.size()));
    }
    void ReplyCreateVehicle(unsigned int c, const Inventory::Vehicle&) override { Add("createVehicle", c); }
    // Overrides the base default so that the active vehicle's id becomes visible; a list of
    // vehicles is recorded by its size instead.
    void ReplyGetActiveVehicle(unsigned int c, const Inventory::Vehicle& v) override { Add("active", c, v.id); }
    void ReplyCountOwnedItemByTypeId(unsigned int c, unsigned int count) override { Add("count", c, count); }

    void Add(const std::string& what, unsigned int a, unsigned int b = 0)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
    std::vector<std::string> calls;
};

class InventoryLoopbackTest : public ::testing::Test, private LayerUp
{
protected:
    // The body runs before any member is destroyed, so both sides are closed while the reactor
    // they were given still exists.
    ~InventoryLoopbackTest() override
    {
        connection.CloseAll();
        server.CloseAll();
    }
    // Drives client and server in turn on one thread until the condition holds, and returns false
    // after about five seconds. The condition is tested first, so one that already holds costs no
    // turn.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Created anew in each turn because handle_events reduces it by the time spent. Five
            // milliseconds keep the loop responsive without spinning.
            ACE_Time_Value wait(0, 5000);
            reactor.handle_events(&wait);
            // Server first: a request that has just arrived is answered in this turn, and its
            // reply can be picked up in a following one.
            server.HandleQueuedMessages();
            connection.HandleQueuedMessages();
        }
        return true;
    }

    // The second argument makes the reactor delete the select implementation. It is declared
    // before the two interfaces, so it outlives them.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ServerNetworkInterface server{&reactor};
    NET::ClientNetworkInterface connection{&reactor};
    std::vector<std::string> journal;
    Listener listener;
};

TEST_F(InventoryLoopbackTest, HeldRequestsGoOutOnCompletionAndTheirRepliesComeBack)
{
    // A vehicle of id 31 without properties, as the vehicle service sends it.
    const std::string vehicle = Word(31) + Word(32) + std::string(8, '\0') + Word(1) + "V" + std::string(3, '\0')
                                + Word(0) + Word(4);
    // In a list it starts at 12: its 8-byte type id needs four bytes of padding.
    const std::string listed = Word(1) + Word(31) + Word(32) + std::string(12, '\0') + Word(1) + "V"
                               + std::string(3, '\0') + Word(0) + Word(4);
    // Each command has its own reply type: 75 and 6 answer with the same number, 53 is answered by
    // 118, and 55 by the error type 74 with code 26.
    server.AddMessageHandler(new Responder(&server, 75, {"VEH", 75, Word(2), listed}, journal));
    server.AddMessageHandler(new Responder(&server, 6, {"VEH", 6, Word(2), vehicle}, journal));
    server.AddMessageHandler(new Responder(&server, 53, {"INV", 118, Word(0), Word(3)}, journal));
    server.AddMessageHandler(new Responder(&server, 55, {"INV", 74, Word(1), Word(26)}, journal));
    // Port 0 lets the system choose a free one. The same address object is used for connecting
    // below, so it must hold the chosen port once ListenTCP returns.
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_TRUE(server.ListenTCP(address, 16, nullptr, nullptr));

    Inventory::Client::InventoryClient client(&listener);
    Completion completion(client);
    // Issued before the client has a connection. Each call still returns its correlator, and the
    // four messages wait in the client.
    const unsigned int vehicles = client.GetVehicles(7);
    const unsigned int active = client.GetActiveVehicle(7);
    const unsigned int count = client.CountOwnedItemByTypeId(2);
    const unsigned int unequip = client.UnequipSlotById(9);
    EXPECT_EQ(client.CountPendingMessages(), 4u);

    const std::uint32_t stream = connection.ConnectNonBlocking(address, 0x20000, 0x20000, &completion, false);
    ASSERT_NE(stream, 0u);
    // Follows directly on the connect, with no reactor turn in between, since the stream id is
    // only known from that call.
    client.Initialize(&connection, stream);
    // Waits for exactly four calls; on failure the calls received so far are printed.
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 4; })) << ::testing::PrintToString(listener.calls);
    EXPECT_TRUE(completion.complete);
    // The held requests arrive in the order they were made, each under its own service code.
    EXPECT_EQ(journal, (std::vector<std::string>{"VEH 75", "VEH 6", "INV 53", "INV 55"}));
    // The listener sees the same order. The last reply is an error and ends its request just as
    // the typed replies do, so no timer is left below.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{
                                  "vehicles " + std::to_string(vehicles) + " 1",
                                  "active " + std::to_string(active) + " 31",
                                  "count " + std::to_string(count) + " 3",
                                  "error " + std::to_string(unequip) + " 26",
                              }));
    EXPECT_EQ(client.CountRequestTimers(), 0u);
    EXPECT_STREQ(Inventory::Client::GetErrorString(26), "Slot not found");
}

} // namespace
