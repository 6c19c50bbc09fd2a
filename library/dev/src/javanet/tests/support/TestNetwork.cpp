#include "javanet/tests/support/TestNetwork.h"

#include "javanet/Client.h"
#include "net/Message.h"
#include "net/Network.h"
#include "net/PacketQueue.h"

namespace JAVANETTEST {

void QueueReply(JavaNET::Client& client, std::uint8_t command, std::uint32_t correlator, const NET::Data& body,
                unsigned int streamId)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetCorrelator(correlator);
    client.GetNetworkInterface().GetPacketQueue()->Push(streamId, NET::RefCountedMessage(message, 0), 0);
}

NET::Data Body(const std::string& bytes)
{
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

void StartNetwork()
{
    static const bool started = [] {
        NET::Initialize();
        return true;
    }();
    (void)started;
}

} // namespace JAVANETTEST
