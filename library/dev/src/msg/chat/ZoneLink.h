#pragma once

#include <cstdint>
#include <string>

namespace P2P {
class P2pClient;
}

namespace Chat {

// What chat needs of the zone the own avatar stands in: zone chat goes to its
// peers too, numbered by the zone's send counter, under its service code, and
// a peer's copy is taken once, by its sequence. The zone client is one: chat
// sits below the zone layer and knows only this.
class ZoneLink
{
public:
    virtual P2P::P2pClient* GetP2pClient() const = 0;
    virtual std::uint32_t& GetSendCounter() = 0;
    virtual const std::string& GetServiceCode() const = 0;
    // False for a sequence that is not 0 and not above the avatar's last.
    virtual bool SetSequenceNumber(std::uint32_t avatarId, std::uint32_t sequence) = 0;

protected:
    ~ZoneLink() = default;
};

} // namespace Chat
