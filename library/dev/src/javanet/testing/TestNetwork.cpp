#include "library/dev/src/javanet/testing/TestNetwork.h"

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/testsupport/WaitUntil.h"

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

NET::MessageHandler* OwnHandler(JavaNET::Client& client, std::uint8_t command)
{
    NET::ClientNetworkInterface& network = client.GetNetworkInterface();
    NET::MessageHandler* const handler = network.GetMessageHandler(command);
    return handler != network.GetDefaultMessageHandler() ? handler : nullptr;
}

unsigned int RecordAsSent(JavaNET::Client& client, unsigned int correlator)
{
    client.GetRequestManager().RegisterRequest(correlator, 0, client.GetRequestTimeout());
    return correlator;
}

NET::Data Body(const std::string& bytes)
{
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

std::string LongTextReply(std::size_t size, std::size_t mark, std::string& text)
{
    text.assign(size - 8, 'a');
    text[mark] = 'b';
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    std::string body(4, '\0');
    for (int i = 0; i < 4; ++i)
        body += static_cast<char>((length >> (8 * i)) & 0xff);
    return body + text;
}

bool PumpUntil(JavaNET::Client& client, const std::function<bool()>& done, int milliseconds)
{
    return TST::WaitUntil(
        [&] {
            client.HandleEvents(ACE_Time_Value(0, 2000));
            return done();
        },
        milliseconds);
}

NET::Data HexBody(const std::string& hex)
{
    std::string digits;
    for (const char c : hex)
        if (c != ' ')
            digits += c;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return Body(bytes);
}

NET::RefCountedMessage ReplyWithoutMessage(const std::string& serviceCode, std::uint32_t correlator)
{
    NET::Message message;
    message.Create();
    message.GetSessionLayer().SetServiceCode(serviceCode.c_str());
    message.GetSessionLayer().SetCorrelator(correlator);
    return NET::RefCountedMessage(message, 0);
}

NET::RefCountedMessage Reply(const std::string& serviceCode, std::uint32_t correlator, std::uint8_t type,
                             const std::string& hex)
{
    NET::RefCountedMessage message = ReplyWithoutMessage(serviceCode, correlator);
    message.GetApplicationLayer().AddMessage(type, HexBody(hex));
    return message;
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
