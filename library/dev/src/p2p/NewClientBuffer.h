#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

#include "library/dev/src/p2p/ClientInfo.h"

namespace P2P {

// A peer's NewConnect as it arrived, with its stream.
struct NewClientInfo
{
    std::uint32_t streamId = 0;
    ClientInfo info;
};

// The NewConnect introductions of peers not expected yet, by client id. A
// peer is in both maps or in neither.
class NewClientBuffer
{
public:
    // Introductions come unsolicited from any sender: past this many peers
    // the oldest goes.
    static constexpr std::size_t kMaxClients = 256;

    NewClientBuffer() = default;
    virtual ~NewClientBuffer() = default;

    // A peer already buffered keeps its first introduction.
    void AddClient(std::uint32_t streamId, const ClientInfo& info);
    // The empty record (stream 0) for an unknown id, with a WARN.
    const NewClientInfo& GetNewClientInfo(std::uint32_t clientId) const;
    bool ContainsClientNewConnectResponse(std::uint32_t clientId) const;
    // Takes the lists out of the peer's; the peer goes with its last list.
    void RemoveClient(std::uint32_t clientId, const std::list<std::uint32_t>& lists);
    void Clear();
    std::size_t CountClients() const { return newClients.size(); }

private:
    void Forget(std::uint32_t clientId);

    std::map<std::uint32_t, std::list<std::uint32_t>> clientLists;
    std::map<std::uint32_t, NewClientInfo> newClients;
    NewClientInfo emptyNewClientInfo;
    // Client ids, oldest introduction first.
    std::list<std::uint32_t> arrivalOrder;
};

} // namespace P2P
