/*
 * Stores member records by stream and finds them either directly by that key or by walking the map
 * for a member id. FindByStream and GetClient hand out pointers into the map, through which the
 * stored record can be changed; the other lookups return copies.
 */
#include "library/dev/src/p2p/ClientRepository.h"

namespace P2P {

bool ClientRepository::AddClient(std::uint32_t streamId, const ClientInfo& info)
{
    return clients.emplace(streamId, info).second;
}

bool ClientRepository::RemoveStream(std::uint32_t streamId)
{
    return clients.erase(streamId) != 0;
}

bool ClientRepository::RemoveClient(std::uint32_t listId, std::uint32_t clientId)
{
    for (auto entry = clients.begin(); entry != clients.end(); ++entry) {
        // With id 7 on streams 4 and 9, RemoveClient(0, 7) removes stream 4 only.
        if (entry->second.serverStreamId == clientId && (listId == 0 || entry->second.HasDiffusionList(listId))) {
            clients.erase(entry);
            return true;
        }
    }
    return false;
}

ClientInfo ClientRepository::GetClientInfo(std::uint32_t streamId) const
{
    const auto found = clients.find(streamId);
    return found == clients.end() ? ClientInfo() : found->second;
}

bool ClientRepository::FindByStream(std::uint32_t streamId, ClientInfo*& out)
{
    const auto found = clients.find(streamId);
    if (found == clients.end())
        return false;
    // Stays valid while other streams come and go, as std::map does not move its entries, but not
    // after this one is removed. On false, out is left untouched.
    out = &found->second;
    return true;
}

bool ClientRepository::GetClient(std::uint32_t clientId, ClientInfo*& out)
{
    for (auto& entry : clients) {
        if (entry.second.serverStreamId == clientId) {
            out = &entry.second;
            return true;
        }
    }
    return false;
}

ClientRepository::Clients ClientRepository::GetAllBut(std::uint32_t streamId) const
{
    Clients copy = clients;
    // For an unknown stream nothing is erased and the copy holds everyone.
    copy.erase(streamId);
    return copy;
}

ClientRepository::Clients ClientRepository::GetMembersOf(std::uint32_t listId) const
{
    Clients members;
    for (const auto& entry : clients) {
        if (entry.second.HasDiffusionList(listId))
            members.emplace(entry);
    }
    return members;
}

} // namespace P2P
