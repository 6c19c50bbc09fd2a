#pragma once

#include <cstdint>
#include <map>

#include "library/dev/src/p2p/ClientInfo.h"

namespace P2P {

// The members of one server destination, each under the stream that reaches
// it; searches by id take the first in stream order.
class ClientRepository
{
public:
    using Clients = std::map<std::uint32_t, ClientInfo>;

    ClientRepository() = default;
    virtual ~ClientRepository() = default;

    // An entry already on the stream stays, and false.
    bool AddClient(std::uint32_t streamId, const ClientInfo& info);
    bool RemoveStream(std::uint32_t streamId);
    // The first member of that id and, unless listId is 0, in that list.
    bool RemoveClient(std::uint32_t listId, std::uint32_t clientId);
    // A default record for an unknown stream.
    ClientInfo GetClientInfo(std::uint32_t streamId) const;
    bool FindByStream(std::uint32_t streamId, ClientInfo*& out);
    bool GetClient(std::uint32_t clientId, ClientInfo*& out);
    Clients GetAll() const { return clients; }
    Clients GetAllBut(std::uint32_t streamId) const;
    Clients GetMembersOf(std::uint32_t listId) const;

private:
    Clients clients;
};

} // namespace P2P
