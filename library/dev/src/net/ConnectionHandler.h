#pragma once

#include <cstdint>

class ACE_INET_Addr;

namespace NET {

class ClientIdentificationData;

// Told by a stream's socket handler how its connection goes.
class ConnectionHandler
{
public:
    // Its events still queued for the loop thread are dropped.
    virtual ~ConnectionHandler();
    // No connection will be made (any more).
    virtual void ConnectionError(std::uint32_t streamId) = 0;
    // One attempt failed; another follows.
    virtual void ConnectionAttemptFailed(std::uint32_t streamId) = 0;
    // A connected stream dropped.
    virtual void ConnectionDrop(std::uint32_t streamId) = 0;
    virtual void ConnectionComplete(std::uint32_t streamId) = 0;
};

// The interface-wide listener of closed streams, owned by the interface.
class CloseHandler
{
public:
    virtual ~CloseHandler() = default;
    // By default the identity is not used.
    virtual void StreamClosed(std::uint32_t streamId, const ClientIdentificationData& identity);
    virtual void StreamClosed(std::uint32_t streamId) = 0;
    virtual void StreamTimedOut(std::uint32_t streamId) = 0;
};

// Which senders an unconnected handler takes datagrams from.
class AcceptHandler
{
public:
    virtual ~AcceptHandler() = default;
    virtual bool Accept(const ACE_INET_Addr& sender) = 0;
};

} // namespace NET
