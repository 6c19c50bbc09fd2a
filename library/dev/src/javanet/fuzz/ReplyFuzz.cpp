// Replies of every back-end call: the first byte picks one of the reply
// handlers that the proxies of the table of calls (and of the test service)
// register, found through their interfaces, so a service added to the table
// is covered as it lands; the rest is the reply body. Past 256 handlers the
// first two bytes pick. The proxies' listeners
// write down what they are told.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <ace/Reactor.h>
#include <log4cxx/logger.h>

#include "javanet/TestService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/tools/CallCatalog.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"

namespace {

struct Target
{
    JavaNET::Client* client;
    NET::MessageHandler* handler;
};

struct Proxies
{
    // Before any proxy takes the process-wide reactor, which the start-up replaces.
    struct Started
    {
        Started()
        {
            log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
            NET::Initialize();
        }
    } started;

    Proxies()
    {
        for (const JavaNETTool::ServiceEntry& service : JavaNETTool::GetServices())
            holders.push_back(service.make(log, ACE_Reactor::instance()));
        JavaNET::Client bare(nullptr, "NON", ACE_Reactor::instance());
        std::vector<JavaNET::Client*> clients;
        for (const auto& holder : holders)
            clients.push_back(&holder->GetClient());
        clients.push_back(&tst);
        // The network layer's own handlers sit on every interface, and so
        // does the default one of commands without a handler: not replies.
        NET::NetworkInterface& plain = bare.GetNetworkInterface();
        for (JavaNET::Client* client : clients) {
            NET::NetworkInterface& network = client->GetNetworkInterface();
            for (int type = 0; type < 256; ++type) {
                const std::uint8_t id = static_cast<std::uint8_t>(type);
                NET::MessageHandler* const handler = network.GetMessageHandler(id);
                NET::MessageHandler* const builtIn = plain.GetMessageHandler(id);
                if (handler && handler != network.GetDefaultMessageHandler() &&
                    (!builtIn || builtIn == plain.GetDefaultMessageHandler()))
                    targets.push_back({client, handler});
            }
        }
    }

    JavaNETTool::ReplyLog log;
    std::vector<std::unique_ptr<JavaNETTool::ProxyHolder>> holders;
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService tst{listener};
    std::vector<Target> targets;
};

Proxies& GetProxies()
{
    static Proxies* const proxies = new Proxies;
    return *proxies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    Proxies& proxies = GetProxies();
    const std::size_t count = proxies.targets.size();
    if (count == 0)
        return 0;
    const std::size_t selector = count <= 256 ? 1 : 2;
    if (size < selector)
        return 0;
    const std::size_t pick = selector == 1 ? data[0] : data[0] | (data[1] << 8);
    const Target& target = proxies.targets[pick % count];
    data += selector;
    size -= selector;
    // A pending request, so that the reply settles something.
    JavaNET::RequestManager& requests = target.client->GetRequestManager();
    requests.RegisterRequest(7, 5, 100000);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(target.handler->GetType(),
                                            NET::Data(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data)));
    packet.GetSessionLayer().SetCorrelator(7);
    target.handler->HandleMessage(5, NET::RefCountedMessage(packet, 0));
    requests.ForgetStream(5);
    proxies.log.lines.clear();
    proxies.listener.calls.clear();
    return 0;
}
