// Replies and refusals of the proxy service arrive from the main connection:
// arbitrary 96 and 141 bodies go through the receive path of a recording main
// interface to the proxy transport's two handlers, and what they route goes
// on to the reply handlers of the test service, whose result readers decode
// it. Four requests (correlators 0 to 3) are pending for every input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/javanet/ClientToProxy.h"
#include "javanet/TestService.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace {

class CountingListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++calls; }
    void HandleTimeout(unsigned int) override { ++calls; }
    void Ping(unsigned int) override { ++calls; }
    void Echo(unsigned int, const std::int32_t&) override { ++calls; }
    void Store(unsigned int) override { ++calls; }
    void Describe(unsigned int, const JavaNET::TestService::Point&) override { ++calls; }
    void Lookup(unsigned int, const std::map<std::string, std::string>&) override { ++calls; }
    unsigned long calls = 0;
};

struct Road
{
    // Before any member takes the process-wide reactor, which the start-up replaces.
    struct Started
    {
        Started()
        {
            log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
            NET::Initialize();
        }
    } started;
    NETTEST::RecordingClientInterface main;
    CountingListener listener;
    JavaNET::TestService::TestService tst{listener};
};

Road& SetupRoad()
{
    static Road* const road = new Road;
    return *road;
}

} // namespace

// Byte 0: bit 0 picks 141 over 96, bit 1 a stream other than the service's;
// the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    Road& road = SetupRoad();
    {
        // A fresh transport numbers the pending requests 0 to 3 again.
        JavaNET::ClientToProxy transport;
        transport.SetConnectionParameters(road.main, 1);
        road.tst.SetImplementation(&transport);
        road.tst.Connect();
        road.tst.Ping();
        road.tst.Echo(1, 2, "name", {3, 4});
        road.tst.Describe(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, "", JavaNET::TestService::Mood::Calm, {}, {}, {}, {});
        road.tst.Lookup(5);

        const std::uint8_t type = (data[0] & 1) ? 141 : 96;
        const std::uint32_t streamId = (data[0] & 2) ? 2 : 1;
        NET::Message packet;
        packet.GetApplicationLayer().AddMessage(
            type, NET::Data(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1)));
        road.main.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(2000 + streamId)), packet);
        road.main.HandleQueuedMessages();
        road.tst.Update();
        // The client leaves the transport before it goes.
        road.tst.SetImplementation(JavaNET::ClientToProxy::Instance());
    }
    road.tst.GetRequestManager().ForgetStream(1);
    road.main.ClearSent();
    return 0;
}
