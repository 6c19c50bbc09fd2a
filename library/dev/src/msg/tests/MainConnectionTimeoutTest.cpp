// Time-outs of a client bound to the main connection fire on its network
// thread and are delivered on the loop thread by the owner's pump.
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/MainConnectionPump.h"

namespace {

class TimeoutListener : public MESSAGE::BaseRequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override {}
    void RequestTimeout(unsigned int correlator) override
    {
        timeouts.push_back(correlator);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<unsigned int> timeouts;
    std::vector<std::thread::id> threads;
};

class ServiceClient : public MESSAGE::BaseClient
{
public:
    explicit ServiceClient(MESSAGE::BaseRequestHandler* handler)
        : MESSAGE::BaseClient("INV", 74, handler)
    {
    }
};

// Before the interface is built.
struct LayerStarted
{
    LayerStarted() { NET::Initialize(); }
};

class MainConnectionTimeoutTest : public ::testing::Test, private LayerStarted
{
protected:
    std::unique_ptr<NET::MtClientServerNetworkInterface> connection =
        std::make_unique<NET::MtClientServerNetworkInterface>();
    TimeoutListener listener;
};

// The network thread's firing is stood in for by queueing it as that thread
// does: a real expiry races the test's own bookkeeping.
TEST_F(MainConnectionTimeoutTest, AQueuedTimeOutReachesTheListenerOnTheLoopThread)
{
    ServiceClient client(&listener);
    client.Initialize(connection.get(), 1);
    client.AddRequestTimer(1, 60000);
    connection->QueueTimerEvent(&client, client.GetTimerId());
    EXPECT_TRUE(listener.timeouts.empty());
    NETTEST::PumpMainConnection(*connection);
    EXPECT_EQ(listener.timeouts, std::vector<unsigned int>{1});
    ASSERT_EQ(listener.threads.size(), 1u);
    EXPECT_EQ(listener.threads[0], std::this_thread::get_id());
}

TEST_F(MainConnectionTimeoutTest, ADestroyedClientsQueuedTimeOutIsPurged)
{
    auto client = std::make_unique<ServiceClient>(&listener);
    client->Initialize(connection.get(), 1);
    client->AddRequestTimer(1, 60000);
    connection->QueueTimerEvent(client.get(), client->GetTimerId());
    ASSERT_EQ(connection->CountPendingTimerEvents(), 1u);
    client.reset();
    EXPECT_EQ(connection->CountPendingTimerEvents(), 0u);
    NETTEST::PumpMainConnection(*connection);
    EXPECT_TRUE(listener.timeouts.empty());
}

} // namespace
