#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace P2P {
class P2pClient;
}

namespace ZoneManagement {

// The zone service client: its service code, the peer-to-peer client of the
// zone and the per-avatar sequence numbers that drop stale zone copies.
class Client
{
public:
    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Zone chat goes to its first three characters.
    const std::string& GetServiceCode() const { return serviceCode; }
    void SetServiceCode(const std::string& code) { serviceCode = code; }

    // Owned; null when the zone has no peer-to-peer broadcast.
    P2P::P2pClient* GetP2pClient() const { return p2pClient.get(); }
    void SetP2pClient(P2P::P2pClient* client);

    // Sequence counter of this client's own broadcast messages, 0 first.
    std::uint32_t& GetSendCounter() { return sendCounter; }

    std::uint32_t GetLocalAvatarId() const { return localAvatarId; }
    void SetLocalAvatarId(std::uint32_t id) { localAvatarId = id; }

    // False for a sequence that is not 0 and not above the avatar's last.
    bool SetSequenceNumber(unsigned int avatarId, unsigned int sequence);

private:
    std::string serviceCode;
    std::unique_ptr<P2P::P2pClient> p2pClient;
    std::uint32_t sendCounter = 0;
    std::uint32_t localAvatarId = 0;
    std::map<std::uint32_t, std::uint32_t> sequenceNumbers;
};

} // namespace ZoneManagement
