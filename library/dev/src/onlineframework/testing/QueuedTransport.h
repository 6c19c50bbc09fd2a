#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/javanet/ClientBaseImpl.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/PacketQueue.h"

namespace OnlineFramework {
namespace Testing {

// A back-end transport that sends nothing: it keeps each request and gives
// correlators counting from a chosen one (0 is skipped), so that tests and
// fuzzers reach any correlator without a socket. Not owned by the client.
class QueuedTransport : public JavaNET::ClientBaseImpl
{
public:
    struct Request
    {
        std::string serviceCode;
        std::uint8_t command;
        unsigned int correlator;
        std::string body;
    };

    explicit QueuedTransport(unsigned int firstCorrelator = 1) : nextCorrelator(firstCorrelator) {}

    void Connect() override {}
    void RegisterClient(JavaNET::Client&) override {}
    void FlushQueue() override {}
    unsigned int QueueMessage(char commandId, const NET::Data& body, const std::string& serviceCode,
                              const unsigned int oldCorrelator) override
    {
        unsigned int correlator = oldCorrelator;
        if (correlator == 0) {
            if (nextCorrelator == 0)
                ++nextCorrelator;
            correlator = nextCorrelator++;
        }
        requests.push_back({serviceCode, static_cast<std::uint8_t>(commandId), correlator,
                            std::string(body.GetBytes(), body.GetSize())});
        return correlator;
    }

    const std::vector<Request>& GetRequests() const { return requests; }
    void SetNextCorrelator(unsigned int correlator) { nextCorrelator = correlator; }

    // A reply of the command under the correlator, as a transport hands it
    // on; the client's next Update decodes it.
    static void Deliver(JavaNET::Client& client, std::uint8_t command, std::uint32_t correlator,
                        const std::string& body)
    {
        NET::Message message;
        message.Create();
        message.GetApplicationLayer().AddMessage(command,
                                                 NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        message.GetSessionLayer().SetCorrelator(correlator);
        client.GetNetworkInterface().GetPacketQueue()->Push(0, NET::RefCountedMessage(message, 0), 0);
    }

private:
    unsigned int nextCorrelator;
    std::vector<Request> requests;
};

} // namespace Testing
} // namespace OnlineFramework
