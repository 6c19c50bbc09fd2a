/*
 * Carries the local avatar's traffic along two paths: Push stamps a service code on a message and
 * puts it on the zone server's stream, while Broadcast and BufferizeToBroadcastServer hand
 * numbered messages to the peer client. Both paths draw numbers from sendCounter. Two maps keep
 * the last sequence number and position of the other avatars. Order matters in an instance change:
 * ExtendedVisibilityChangeZone works on the current instance code and so comes before
 * SetInstanceCode, while the calls that leave the old instance use the last code and so come after
 * it.
 */
#include "library/dev/src/zonemanagement/Client.h"

#include <cmath>
#include <limits>

#include "library/dev/src/msg/ZoneCode.h"
#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/p2p/Destination.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/ServerInfo.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/zonemanagement/EventHandlerBase.h"
#include "library/dev/src/zonemanagement/ZoneLog.h"
#include "library/dev/src/zonemanagement/ZoneMessageHandlers.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace ZoneManagement {

namespace {

// The peer client's keep-alive on silent member streams, in ms.
const unsigned int kPeerKeepAlive = 20000;

} // namespace

Client::Client()
    : self(this, [](Client*) {})
{
}

Client::~Client()
{
    // The handles given out by GetHandle expire first, so a handler that locks one from here on
    // gets null instead of a client half torn down.
    self.reset();
    if (avatar && avatar->GetClient() == this)
        avatar->SetClient(nullptr);
    sequenceNumbers.clear();
    positions.clear();
}

// Later calls ignore their arguments and only rebuild the peer client. A first call with stream 0
// still registers the handlers and returns false; after SetStreamId(7), a second call creates the
// peer client and returns true.
bool Client::Initialize(NET::ClientServerNetworkInterface* networkInterface_, std::uint32_t streamId_,
                        EventHandlerBase* listener_, AgentManager* agentManager_)
{
    if (!initialized) {
        listener = listener_;
        networkInterface = networkInterface_;
        streamId = streamId_;
        agentManager = agentManager_;
        initialized = true;
        SetExtendedVisibility(true);
        if (networkInterface)
            RegisterZoneMessageHandlers(*networkInterface, *this);
    }
    if (streamId == 0)
        return false;
    CreateP2pClient();
    return true;
}

void Client::Reset()
{
    // The codes, the send counter and the peer client itself survive. Clearing the sequence
    // numbers lets peers be heard again whatever number they resume with, and the avatar counts as
    // not spawned until its flag is set again.
    zoneDiffusionListId = 0;
    sequenceNumbers.clear();
    positions.clear();
    if (p2pClient)
        p2pClient->EraseAllDiffusionLists();
    if (avatar)
        avatar->SetHasSpawned(false);
}

void Client::SetAvatar(std::shared_ptr<Avatar> avatar_)
{
    // The one let go no longer sends through this client (its other owner
    // may outlive it); it may be deleted here, and finds itself no longer set.
    if (avatar && avatar != avatar_ && avatar->GetClient() == this)
        avatar->SetClient(nullptr);
    avatar = std::move(avatar_);
    if (!avatar)
        return;
    avatar->SetClient(this);
    if (p2pClient)
        p2pClient->SetAvatarId(avatar->GetAvatarId());
}

// The aliasing constructor gives a shared pointer with a use count of 0 whose get() is still the
// borrowed avatar, so tests like "if (avatar)" hold and nothing is deleted. The avatar must be
// alive when it is replaced or this client is destroyed, because both read its client.
void Client::SetAvatar(Avatar* borrowed)
{
    // An empty owner: the pointer is only held.
    SetAvatar(std::shared_ptr<Avatar>(std::shared_ptr<Avatar>(), borrowed));
}

std::uint32_t Client::GetAvatarId() const
{
    return avatar ? avatar->GetAvatarId() : 0;
}

void Client::SetStreamId(std::uint32_t id)
{
    streamId = id;
    if (p2pClient)
        p2pClient->SetMainStreamId(id);
}

void Client::SetZoneCode(std::uint16_t zoneId)
{
    const std::array<char, 4> code = MESSAGE::ZoneCodeFromZoneId(zoneId);
    // The length is given because the code may hold zeros: for zone 256 a plain C string copy
    // would stop after 'Z'.
    zoneCode.assign(code.data(), 3);
}

void Client::SetInstanceCode(const std::string& code)
{
    // Saved before it is overwritten. Setting the same code twice makes the last and the current
    // code equal, and the earlier one is lost.
    lastInstanceCode = instanceCode;
    instanceCode = code;
}

void Client::SetVisibilityPerimeterSize(std::uint32_t size)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "[EV] setting visibility perimeter : %u", size);
    visibilityPerimeter = size;
}

void Client::SetExtendedVisibility(bool on)
{
    extendedVisibility = on;
    SYS_LOG_DEBUG(GetLogger(), "Client", "Setting Extended Visibility flag : %d", on ? 1 : 0);
}

bool Client::SetSequenceNumber(std::uint32_t avatarId, std::uint32_t sequence)
{
    const std::uint32_t localId = GetAvatarId();
    const auto found = sequenceNumbers.find(avatarId);
    // With 5 stored, 5 and 4 are dropped and 6 passes. 0 passes too and is stored, so any number
    // is accepted after it. The first message of an unknown avatar passes with any number.
    if (found != sequenceNumbers.end() && sequence != 0 && found->second >= sequence) {
        SYS_LOG_DEBUG(GetLogger(), "Client",
                      "Avatar[%u] receive old sequence number %u from avatar[%u], dropping message", localId, sequence,
                      avatarId);
        return false;
    }
    // One line a message from a peer: DEBUG, or a busy zone floods the log.
    SYS_LOG_DEBUG(GetLogger(), "Client", "Avatar[%u] receive sequence number %u from avatar[%u]", localId, sequence,
                  avatarId);
    sequenceNumbers[avatarId] = sequence;
    return true;
}

void Client::RemoveSequenceNumber(std::uint32_t avatarId)
{
    sequenceNumbers.erase(avatarId);
}

void Client::ClearSequenceNumbers()
{
    sequenceNumbers.clear();
}

// Updates known avatars only, so a late move of an avatar already removed does not bring its entry
// back.
bool Client::SetAvatarPosition(std::uint32_t avatarId, const SPM::V3d& position)
{
    const auto found = positions.find(avatarId);
    if (found == positions.end()) {
        SYS_LOG_WARN(GetLogger(), "Client", "SetAvatarPosition: Avatar[%u] not found", avatarId);
        return false;
    }
    found->second = position;
    return true;
}

bool Client::AddAvatarPosition(std::uint32_t avatarId, const SPM::V3d& position)
{
    return positions.emplace(avatarId, position).second;
}

void Client::RemoveAvatarPosition(std::uint32_t avatarId)
{
    positions.erase(avatarId);
}

void Client::ClearAvatarPositions()
{
    positions.clear();
}

SPM::V3d Client::GetAvatarPosition(std::uint32_t avatarId) const
{
    // With an agent manager the stored positions are not consulted here, not even when it answers
    // zero. The map still decides which avatars ExtendedVisibilityChangeZone goes through.
    if (agentManager)
        return agentManager->GetAgentPosition(avatarId);
    const auto found = positions.find(avatarId);
    return found == positions.end() ? SPM::V3d() : found->second;
}

bool Client::IsAvatarInVisibilityPerimeter(std::uint32_t avatarId) const
{
    const SPM::V3d position = GetAvatarPosition(avatarId);
    // Zero stands for "no position known", so such an avatar is never counted as visible.
    if (SPM::V3d::IsRelativelyEqual(SPM::V3d::Zero(), position))
        return false;
    const SPM::V3d mine = avatar ? avatar->GetPosition() : SPM::V3d();
    // Peer positions are outside input: a distance that is no number is far.
    const float squared = SPM::V3d::SquaredDistance(mine, position);
    if (!std::isfinite(squared))
        return false;
    const float distance = squared < 0.0001f ? 0.0f : SPM::V3d::Distance(mine, position);
    if (!std::isfinite(distance))
        return false;
    // Casting a float beyond the integer's range is undefined, hence the clamp. The fraction is
    // cut off: with a perimeter of 50, a distance of 49.9 becomes 49 and is inside, 50.0 is
    // outside. A perimeter of 0 holds nobody.
    const std::uint32_t d = distance >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(distance);
    SYS_LOG_INFO(GetLogger(), "Client", "[EV] Distance between me ( avatarId[%u] ) and avatarId[%u] = %u",
                 GetAvatarId(), avatarId, d);
    return d < visibilityPerimeter;
}

std::vector<std::uint32_t> Client::ExtendedVisibilityChangeZone()
{
    std::vector<std::uint32_t> kept;
    // A copy, so the lists cleared below belong to the instance being left even if the listener
    // sets a new code during the loop.
    const std::string leaving = instanceCode;
    for (auto it = positions.begin(); it != positions.end();) {
        const std::uint32_t id = it->first;
        if (extendedVisibility && IsAvatarInVisibilityPerimeter(id)) {
            SYS_LOG_INFO(GetLogger(), "Client", "Add Avatar[%u] to extended visibility", id);
            kept.push_back(id);
            ++it;
            continue;
        }
        if (extendedVisibility && p2pClient) {
            const std::uint32_t listId = ExtendedDiffusionListId(leaving, id);
            if (p2pClient->HasDiffusionList(leaving, listId))
                p2pClient->ClearDiffusionList(leaving, listId);
        }
        // Told before the erase, so the listener can still look up the position. It must not
        // remove this entry itself, as the iterator is used again right after.
        if (listener)
            listener->HandleAgentExit(id);
        it = positions.erase(it);
        // Forgotten as well, so the avatar is accepted with any number if it is met again.
        sequenceNumbers.erase(id);
    }
    return kept;
}

void Client::Push(NET::Message& message, const std::string& code)
{
    if (!networkInterface)
        return;
    // Three raw bytes: the code may hold zeros.
    P2P::SetDestinationServiceCode(message, code);
    networkInterface->PushMessageToStream(streamId, message);
}

void Client::SendToServer(std::uint8_t type, const NET::Data& body, const std::string& code)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(type, body);
    Push(message, code);
}

std::uint32_t Client::SendEmptyCommand(std::uint8_t type)
{
    // Incremented first, unlike for peers: with the counter at 4 this command carries 5, while a
    // broadcast would carry 4; both leave 5. The number is used up and returned even when Push has
    // no network interface to send through.
    const std::uint32_t sequence = ++sendCounter;
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(type, NET::Data());
    message.GetSessionLayer().SetCorrelator(sequence);
    Push(message, instanceCode);
    return sequence;
}

void Client::SendCommandToLastZoneInstance(std::uint8_t type, const ZoneMessages::ExitMessage& exit)
{
    const NET::Data body = ZoneMessages::Write(exit);
    // Empty until SetInstanceCode has replaced a first code, so there is no instance to leave yet.
    if (lastInstanceCode.empty()) {
        SYS_LOG_INFO(GetLogger(), "Client", "Last destination not found");
        return;
    }
    SendToServer(type, body, lastInstanceCode);
}

NET::Message Client::NumberedForPeers(std::uint8_t type, const NET::Data& body)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(type, body);
    // The callers check for a peer client before coming here, so a message that cannot be sent
    // uses up no number.
    message.GetSessionLayer().SetCorrelator(sendCounter++);
    return message;
}

void Client::Broadcast(std::uint8_t type, const NET::Data& body)
{
    if (!p2pClient)
        return;
    p2pClient->Broadcast(NumberedForPeers(type, body));
}

void Client::BufferizeToBroadcastServer(std::uint8_t type, const NET::Data& body)
{
    if (!p2pClient)
        return;
    p2pClient->BufferizeTCPMessageToBroadcastServer(NumberedForPeers(type, body));
}

void Client::CreateP2pClient()
{
    // The old one goes first: the new one takes over its handler types.
    p2pClient.reset();
    p2pClient.reset(new P2P::P2pClient(networkInterface, streamId, 0, kPeerKeepAlive));
    if (avatar)
        p2pClient->SetAvatarId(avatar->GetAvatarId());
    // The fresh peer client has no subscriptions, so the old list id no longer applies.
    zoneDiffusionListId = 0;
}

void Client::SetP2pClient(P2P::P2pClient* client)
{
    p2pClient.reset(client);
}

void Client::SubscribeZoneDiffusionList(std::uint32_t listId)
{
    if (!p2pClient)
        CreateP2pClient();
    // Subscribes under the current instance code, which must be set before. An id of 0 is just
    // recorded and ends no subscription.
    if (listId != 0)
        p2pClient->Subscribe(instanceCode, listId);
    zoneDiffusionListId = listId;
}

void Client::LeaveZoneDiffusionLists()
{
    if (p2pClient)
        p2pClient->UnsubscribeAll();
    zoneDiffusionListId = 0;
}

void Client::LeaveExtendedDiffusionList(std::uint32_t avatarId)
{
    if (!extendedVisibility || !p2pClient)
        return;
    // Built from the last code, so this finds the list only once SetInstanceCode has moved the
    // left instance there.
    const std::uint32_t listId = ExtendedDiffusionListId(lastInstanceCode, avatarId);
    if (p2pClient->HasDiffusionList(lastInstanceCode, listId))
        p2pClient->Unsubscribe(lastInstanceCode, listId);
}

void Client::LeaveLastInstanceExtendedList(std::uint32_t ownAvatarId)
{
    if (!p2pClient)
        return;
    P2P::ServerInfo* const server = p2pClient->GetServerByDestination(lastInstanceCode);
    if (!server)
        return;
    const std::uint32_t listId = ExtendedDiffusionListId(lastInstanceCode, ownAvatarId);
    // The server is told first, then the local list is cleared. Without a known server for the
    // last instance neither happens.
    server->SendRemoveDiffusionList(listId);
    p2pClient->ClearDiffusionList(lastInstanceCode, listId);
}

std::uint32_t Client::ZoneDiffusionListId(const std::string& code)
{
    return P2P::DestinationCodeValue(code);
}

std::uint32_t Client::ExtendedDiffusionListId(const std::string& code, std::uint32_t avatarId)
{
    // For zone 256 the code gives 90 * 65535 + 0 * 255 + 1 = 5898151, so avatar 1000 gets list
    // 5899151. The sum wraps at 32 bits.
    return ZoneDiffusionListId(code) + avatarId;
}

} // namespace ZoneManagement
