// Error replies (command 255) of a back-end service: arbitrary bodies under
// the correlator of a pending request go through the test service's error
// handler.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "javanet/TestService.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/PacketQueue.h"

namespace {

class ErrorCountingListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string& text) override { bytes += text.size(); }
    void HandleTimeout(unsigned int) override {}
    std::size_t bytes = 0;
};

struct Service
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
    ErrorCountingListener listener;
    JavaNET::TestService::TestService tst{listener};
};

Service& SetupService()
{
    static Service* const service = new Service;
    return *service;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    Service& service = SetupService();
    service.tst.GetRequestManager().RegisterRequest(1, 5, 100000);
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(
        255, NET::Data(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data)));
    message.GetSessionLayer().SetCorrelator(1);
    service.tst.GetNetworkInterface().GetPacketQueue()->Push(0, NET::RefCountedMessage(message, 0), 0);
    service.tst.Update();
    service.tst.GetRequestManager().ForgetStream(5);
    return 0;
}
