/*
 * Builds, queries and compares the member lists of a destination together with its broadcast
 * server. A list has to be created with AddDiffusionList before AddMember can fill it, because
 * members of an unknown id are dropped.
 */
#include "library/dev/src/p2p/DiffusionListState.h"

#include <algorithm>

namespace P2P {

DiffusionListState::DiffusionListState(const std::string& destination)
    : destination(destination)
{
}

std::list<std::uint32_t> DiffusionListState::GetDiffusionListIds() const
{
    std::list<std::uint32_t> ids;
    for (const auto& entry : members)
        ids.push_back(entry.first);
    return ids;
}

const DiffusionListState::MemberList& DiffusionListState::GetMembers(std::uint32_t id) const
{
    const auto found = members.find(id);
    // Refers to a member that stays empty, not to a temporary, so the result lives as long as this
    // object.
    return found == members.end() ? noMembers : found->second;
}

bool DiffusionListState::IsEmpty() const
{
    // Lists without members do not count: a state with only list 5, empty, and no server is empty.
    const bool noneListed = std::all_of(members.begin(), members.end(),
                                        [](const Members::value_type& entry) { return entry.second.empty(); });
    return noneListed && broadcastServer.serverStreamId == 0;
}

void DiffusionListState::AddDiffusionList(std::uint32_t id)
{
    // The emplace leaves an existing list and its members alone.
    members.emplace(id, MemberList());
}

void DiffusionListState::AddMember(std::uint32_t id, const MemberPair& member)
{
    // Uses find because operator[] would create the missing list. The same pair added twice is
    // kept twice.
    const auto found = members.find(id);
    if (found != members.end())
        found->second.push_back(member);
}

void DiffusionListState::SetBroadcastServer(std::uint32_t serverStreamId, std::uint32_t ipAddress,
                                            std::uint16_t port)
{
    broadcastServer.serverStreamId = serverStreamId;
    broadcastServer.ipAddress = ipAddress;
    broadcastServer.port = port;
}

bool DiffusionListState::operator==(const DiffusionListState& other) const
{
    return members == other.members && broadcastServer == other.broadcastServer
           && destination == other.destination;
}

} // namespace P2P
