#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "library/dev/src/groupclient/GroupMessages.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class NetworkInterface;
}

namespace Group {

class RequestHandler;

// The group service client on the main connection: requests go out under
// "GRP" with a one-byte command, correlated ones numbered by the client's
// own counter and timed out after 60000 ms; the 28 incoming types reach the
// listener decoded. It is no message-layer client: it keeps its own counter,
// pending table and time-outs.
class Client : public NET::Timer
{
public:
    static const std::uint64_t kRequestTimeOut = 60000;

    // The base of the client's handlers: queued, run on the loop thread,
    // counted only from the client's stream.
    class HandlerBase : public NET::MessageHandler
    {
    public:
        HandlerBase(NET::NetworkInterface* owner, std::uint8_t type, Client* client);
        Client* GetClient() const { return client; }

    protected:
        bool IsFromServiceStream(unsigned int streamId) const;
        Client* client;
    };

    // Decodes a T and hands it to one member operation of the client.
    template <class T>
    class MessageHandler : public HandlerBase
    {
    public:
        using Operation = void (Client::*)(const T&);

        MessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client, Operation operation)
            : HandlerBase(owner, type, client)
            , operation(operation)
        {
        }

        void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
        {
            if (!IsFromServiceStream(streamId))
                return;
            try {
                T value{};
                if (!message.Read(value))
                    return;
                (client->*operation)(value);
            } catch (const std::exception& error) {
                LogException(error);
            }
        }

    private:
        Operation operation;
    };

    Client();
    // Takes its handlers out of the interface's table.
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void SetListener(RequestHandler* value) { listener = value; }
    RequestHandler* GetListener() const { return listener; }
    // Stores both and (re)places the 28 handlers.
    void Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }
    std::uint32_t GetCorrelatorCounter() const { return correlatorCounter; }
    std::size_t CountPending() const { return pending.size(); }
    bool IsPending(std::uint32_t correlator) const { return pending.count(correlator) != 0; }

    // A request's time-out.
    void HandleScheduledEvent(std::uint32_t timerId) override;

    // Requests: the correlator, 0 when nothing was sent (not initialized).
    std::uint32_t ClubNotifyAvatarKicked(std::uint32_t kickedId);
    std::uint32_t ClubNotifyAvatarLeft(std::uint32_t leaverId);
    std::uint32_t ClubNotifyAvatarStatusChanged(std::uint32_t avatarId);
    std::uint32_t GroupLeave();
    std::uint32_t GroupKick(std::uint32_t avatarId);
    std::uint32_t GroupDisband();
    void GroupGet();
    std::uint32_t ClubNotifyInfoChanged(std::uint8_t infoType);
    void SendBusy(std::uint32_t avatarId);
    std::uint32_t ClubCreate(const std::string& first, const std::string& second);
    std::uint32_t GetAvatarClubIds(std::uint32_t avatarId);
    std::uint32_t GetClubCreationInfos();
    std::uint32_t JoinClub(std::uint32_t clubId);
    std::uint32_t TGNotifyLeader(std::uint32_t notif, std::uint32_t value);
    std::uint32_t RemoveInvitation(std::uint32_t id);
    std::uint32_t UpdateClub(std::uint32_t clubId);
    std::uint32_t SendInvitation(std::uint32_t avatarId, const std::string& name, std::uint32_t timeout);
    std::uint32_t CancelInvitation(std::uint32_t avatarId);
    std::uint32_t DeclineInvitation(std::uint32_t avatarId);
    std::uint32_t AcceptInvitation(std::uint32_t avatarId);
    std::uint32_t GetTGClubInfo(std::uint32_t id);
    std::uint32_t TGNotify(std::uint32_t notif, std::uint32_t value);
    // The sender is the server's to fill: written as 0.
    std::uint32_t TGInviteForGame(const TGGameInvitation& invitation);
    std::uint32_t TGInviteForTournament(std::uint32_t activityId, std::uint32_t tournamentId);
    // Commands without a known caller.
    std::uint32_t SendCommand49();
    std::uint32_t SendCommand50(std::uint32_t id);
    std::uint32_t SendCommand51(std::uint32_t id);
    std::uint32_t SendCommand69(std::uint32_t id);
    std::uint32_t SendCommand88();

    // What the handlers call.
    void HandleId(const IdMessage& message);
    void HandleReply(const ReplyMessage& message);
    void HandleClubCreationInfo(const ClubInfoMessage& message);
    void HandleClubs(const ClubsMessage& message);
    void HandleLeaveGroup(const EventLeaveGroupMessage& message);
    void HandleJoinGroup(const EventJoinGroupMessage& message);
    void HandleGroupList(const GroupListMessage& message);
    void HandleGroupDisband(const GroupDisbandMessage& message);
    void HandleBeginSearch(const Search& message);
    void HandleCancelSearch(const std::uint32_t& value);
    void HandleEventJoinGame(const JoinGame& message);
    void HandleInvitation(const TGInvitation& message);
    void HandleInvitationCancelled(const std::uint32_t& avatarId);
    void HandleInvitationTimeout(const std::uint32_t& avatarId);
    void HandleInvitationDeclined(const std::uint32_t& avatarId);
    void HandleClubNotifyAvatarKicked(const std::uint32_t& kickedId);
    void HandleClubNotifyAvatarLeft(const std::uint32_t& leaverId);
    void HandleClubNotifyAvatarStatusChanged(const std::uint32_t& avatarId);
    void HandleClubServicePointsUpdated(const ClubServicePointsUpdatedMessage& message);
    void HandleGroupAvatarCacheUpdated(const std::uint32_t& avatarId);
    void HandleClubNotifyInfoChanged(const std::uint8_t& infoType);
    void HandleTGClubInfo(const TGClubInfoMessage& message);
    void HandleTGTournamentInvitation(const TGTournamentInvitation& message);
    void HandleTGGameInvitation(const TGGameInvitation& message);
    void HandleTGNotification(const TGNotification& message);
    void HandleBusy(const std::uint32_t& senderId);
    void HandleClubMemberConnect(const ClubMemberConnect& message);
    void HandleClubMemberDisconnect(const ClubMemberDisconnect& message);

private:
    static void LogException(const std::exception& error);
    bool IsBound() const { return networkInterface && streamId != 0; }
    // Correlator in the body, as its first field.
    template <class T>
    std::uint32_t SendCorrelatedInBody(std::uint8_t command, T body);
    // Correlator in the session header.
    std::uint32_t SendCorrelatedInHeader(std::uint8_t command, const NET::Data& body);
    void Push(std::uint8_t command, const NET::Data& body, std::uint32_t correlator, bool correlatorInHeader);
    void ArmTimeOut(std::uint32_t correlator);
    void CancelTimeOut(std::uint32_t correlator);
    void RemoveHandlers();

    std::map<std::uint32_t, std::uint32_t> pending;
    RequestHandler* listener = nullptr;
    NET::NetworkInterface* networkInterface = nullptr;
    NET::TimerHandler timerHandler;
    std::uint32_t streamId = 0;
    std::uint32_t correlatorCounter = 0;
};

} // namespace Group
