/*
 * Binds a match client to a recorder in place of a network: connecting registers the stream there,
 * sent packets are read back from it, and injected ones wait for ProcessNetwork.
 */
#include "library/dev/src/nfw/testing/BoundClient.h"

namespace NFWTEST {

BoundClient::BoundClient() = default;

BoundClient::~BoundClient() = default;

void BoundClient::InitializeConnection()
{
    // With stream 0 the client gets a null interface and the recorder gets no stream.
    SetConnection(bindStream ? &recording : nullptr, bindStream);
    if (bindStream)
        recording.AddStream(bindStream, NETTEST::LoopbackAddress(9));
}

std::vector<std::pair<std::uint8_t, std::string>> BoundClient::SentMessages() const
{
    // Packet boundaries are lost: two packets of two entries give four pairs.
    std::vector<std::pair<std::uint8_t, std::string>> all;
    for (const NETTEST::SentPacket& packet : recording.GetSent())
        all.insert(all.end(), packet.messages.begin(), packet.messages.end());
    return all;
}

std::vector<std::string> BoundClient::SentBodies(std::uint8_t code) const
{
    std::vector<std::string> bodies;
    for (const auto& message : SentMessages())
        if (message.first == code)
            bodies.push_back(message.second);
    return bodies;
}

bool BoundClient::Receive(std::uint8_t code, const std::string& body)
{
    return recording.Inject(bindStream, NETTEST::LoopbackAddress(9), code, body);
}

void BoundClient::AwaitSynchronizationAttempt(bool startAgain)
{
    // Counted first, then the client's own wait runs as usual.
    ++syncAttempts;
    NFW::Client::Client::AwaitSynchronizationAttempt(startAgain);
}

} // namespace NFWTEST
