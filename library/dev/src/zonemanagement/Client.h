#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/msg/chat/ZoneLink.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/spm/V3d.h"

namespace NET {
class ClientServerNetworkInterface;
class Message;
} // namespace NET

namespace P2P {
class P2pClient;
}

namespace ZoneMessages {
struct ExitMessage;
}

namespace ZoneManagement {

class AgentManager;
class Avatar;
class EventHandlerBase;

// The zone service client: sends the local avatar's requests to the zone
// server under a three-byte service code, carries its state changes to the
// instance's players through the peer-to-peer client, and keeps for every
// avatar seen its last sequence number and position. Zone and instance codes
// are raw bytes ('Z', 0x00, 0x01 for zone 256): kept as 3-byte strings.
// It is the zone chat goes through.
class Client : public Chat::ZoneLink
{
public:
    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The first call stores its arguments and registers the 16 handlers;
    // every call makes a fresh peer client, false when the stream is 0.
    bool Initialize(NET::ClientServerNetworkInterface* networkInterface, std::uint32_t streamId,
                    EventHandlerBase* listener, AgentManager* agentManager);
    // The main connection dropped.
    void Reset();

    // Shares the ownership: the city's player agent holds it too, and either
    // may let go first.
    void SetAvatar(std::shared_ptr<Avatar> avatar);
    // Borrowed, not owned: the caller keeps it alive while it is set.
    void SetAvatar(Avatar* borrowed);
    Avatar* GetAvatar() const { return avatar.get(); }
    const std::shared_ptr<Avatar>& GetSharedAvatar() const { return avatar; }
    // 0 without avatar.
    std::uint32_t GetAvatarId() const;
    EventHandlerBase* GetListener() const { return listener; }
    NET::ClientServerNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    bool IsInitialized() const { return initialized; }

    void SetStreamId(std::uint32_t id);
    std::uint32_t GetStreamId() const { return streamId; }

    void SetZoneCode(std::uint16_t zoneId);
    const std::string& GetZoneCode() const { return zoneCode; }
    // The current one becomes the last one.
    void SetInstanceCode(const std::string& code);
    // The current instance's code; zone chat goes there too.
    const std::string& GetServiceCode() const override { return instanceCode; }
    // Only the current code; the last one stays.
    void SetServiceCode(const std::string& code) { instanceCode = code; }
    std::string GetLastInstanceCode() const { return lastInstanceCode; }

    void SetVisibilityPerimeterSize(std::uint32_t size);
    std::uint32_t GetVisibilityPerimeterSize() const { return visibilityPerimeter; }
    void SetExtendedVisibility(bool on);
    bool GetExtendedVisibility() const { return extendedVisibility; }

    // False for a sequence that is not 0 and not above the avatar's last.
    bool SetSequenceNumber(std::uint32_t avatarId, std::uint32_t sequence) override;
    void RemoveSequenceNumber(std::uint32_t avatarId);
    void ClearSequenceNumbers();
    bool HasSequenceNumber(std::uint32_t avatarId) const { return sequenceNumbers.count(avatarId) != 0; }

    // False (and a WARN) for an avatar without position.
    bool SetAvatarPosition(std::uint32_t avatarId, const SPM::V3d& position);
    // True when inserted; an existing entry stays.
    bool AddAvatarPosition(std::uint32_t avatarId, const SPM::V3d& position);
    void RemoveAvatarPosition(std::uint32_t avatarId);
    bool HasAvatarPosition(std::uint32_t avatarId) const { return positions.count(avatarId) != 0; }
    void ClearAvatarPositions();
    // The agent manager's when there is one, else the stored one or zero.
    SPM::V3d GetAvatarPosition(std::uint32_t avatarId) const;
    std::size_t CountAvatarPositions() const { return positions.size(); }

    bool IsAvatarInVisibilityPerimeter(std::uint32_t avatarId) const;
    // Before a zone change: the avatars that stay visible; the others exit.
    std::vector<std::uint32_t> ExtendedVisibilityChangeZone();

    // An empty message under the instance code, numbered by the send
    // counter incremented first; the number it carries.
    std::uint32_t SendEmptyCommand(std::uint8_t type);
    // Under the last instance code; nothing (and an INFO) without one.
    void SendCommandToLastZoneInstance(std::uint8_t type, const ZoneMessages::ExitMessage& exit);
    // One message of that type and body under the code to the zone server.
    void SendToServer(std::uint8_t type, const NET::Data& body, const std::string& code);
    // To the instance's players, numbered by the send counter; nothing
    // without peer client.
    void Broadcast(std::uint8_t type, const NET::Data& body);
    // The own spawn record, queued for the broadcast server.
    void BufferizeToBroadcastServer(std::uint8_t type, const NET::Data& body);

    // Owned; deletes the one it replaces.
    void CreateP2pClient();
    P2P::P2pClient* GetP2pClient() const override { return p2pClient.get(); }
    void SetP2pClient(P2P::P2pClient* client);
    void SubscribeZoneDiffusionList(std::uint32_t listId);
    void LeaveZoneDiffusionLists();
    void LeaveExtendedDiffusionList(std::uint32_t avatarId);
    void LeaveLastInstanceExtendedList(std::uint32_t ownAvatarId);
    std::uint32_t GetZoneDiffusionListId() const { return zoneDiffusionListId; }
    void SetZoneDiffusionListId(std::uint32_t id) { zoneDiffusionListId = id; }

    // Sequence counter of this client's own messages: the next broadcast
    // carries its value, then it is incremented.
    std::uint32_t& GetSendCounter() override { return sendCounter; }

    // c0 * 65535 + c1 * 255 + c2 over the code's signed bytes, wrapping.
    static std::uint32_t ZoneDiffusionListId(const std::string& code);
    static std::uint32_t ExtendedDiffusionListId(const std::string& code, std::uint32_t avatarId);

    // What the handlers hold: it expires with this client.
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    void Push(NET::Message& message, const std::string& code);
    NET::Message NumberedForPeers(std::uint8_t type, const NET::Data& body);

    NET::ClientServerNetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    std::shared_ptr<Avatar> avatar;
    EventHandlerBase* listener = nullptr;
    std::unique_ptr<P2P::P2pClient> p2pClient;
    std::uint32_t zoneDiffusionListId = 0;
    std::string instanceCode;
    std::string lastInstanceCode;
    std::string zoneCode;
    bool initialized = false;
    std::uint32_t visibilityPerimeter = 0;
    bool extendedVisibility = false;
    std::map<std::uint32_t, std::uint32_t> sequenceNumbers;
    std::map<std::uint32_t, SPM::V3d> positions;
    AgentManager* agentManager = nullptr;
    std::uint32_t sendCounter = 0;
    // Owns nothing: the deleter does nothing.
    std::shared_ptr<Client> self;
};

} // namespace ZoneManagement
