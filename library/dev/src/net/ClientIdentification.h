#pragma once

#include <cstdint>

#include <ace/INET_Addr.h>

namespace NET {

class EventHandler;

// Who a stream is: the peer key (the first session entry of the peer's
// packets, 0 for a connected socket) and the handler that carries it.
class ClientIdBase
{
public:
    ClientIdBase() = default;
    ClientIdBase(std::uint32_t peerKey_, EventHandler* handler_)
        : peerKey(peerKey_)
        , handler(handler_)
    {
    }

    std::uint32_t peerKey = 0;
    EventHandler* handler = nullptr;
};

// The identity of a stream with the peer's address.
class ClientIdentificationData : public ClientIdBase
{
public:
    ClientIdentificationData() = default;
    ClientIdentificationData(std::uint32_t peerKey_, EventHandler* handler_, const ACE_INET_Addr& address_)
        : ClientIdBase(peerKey_, handler_)
        , address(address_)
    {
    }

    ACE_INET_Addr address;
};

} // namespace NET
