/*
 * Sends group requests as one-byte commands on one stream of a network interface and passes the
 * decoded incoming messages to a listener. A correlated request takes the next number of a shared
 * counter and leaves an entry in the pending table, which goes when a reply with that number
 * arrives or its timer fires. Messages without a correlator go straight to the listener and leave
 * the table alone. Initialize has to run first with an interface and a nonzero stream id; until
 * then requests send nothing. Without a listener, replies still settle their pending entries but
 * are otherwise dropped.
 */
#include "library/dev/src/groupclient/Client.h"

#include "library/dev/src/groupclient/GroupLog.h"
#include "library/dev/src/groupclient/RequestHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace Group {

namespace {

// The types of the 28 handlers, in the order they are added.
const std::uint8_t kIncomingTypes[] = {241, 242, 240, 243, 245, 244, 246, 247, 224, 226, 253, 84, 87, 86,
                                       190, 43,  44,  45,  140, 89,  61,  218, 193, 138, 112, 131, 142, 143};

} // namespace

// Keeps a raw pointer to the client, so a handler must not be run after its client is gone; the
// client's destructor takes its handlers out of the table for this reason.
Client::HandlerBase::HandlerBase(NET::NetworkInterface* owner_, std::uint8_t type, Client* client_)
    : NET::MessageHandler(owner_, type, 0, false)
    , client(client_)
{
}

bool Client::HandlerBase::IsFromServiceStream(unsigned int streamId) const
{
    // Compares with the client's present stream id, not one stored when the handler was made, so a
    // new id given to Initialize counts at once for handlers already in place.
    if (streamId == client->GetStreamId())
        return true;
    // HandleMessage tests the stream before it decodes, so a refused message leaves this warning
    // and its body is never read.
    SYS_LOG_WARN(GetLogger(), "Client", "Refusing %s from streamId %u: not the service stream",
                 NET::MessageDescriptions::GetInstance().Describe(filter).c_str(), streamId);
    return false;
}

Client::Client() = default;

// The interface is held by raw pointer and is called here, so it must still exist when a bound
// client is destroyed.
Client::~Client()
{
    RemoveHandlers();
    pending.clear();
}

// Called from the catch block in MessageHandler::HandleMessage: a std::exception thrown while
// decoding, or by the listener, ends here as a log line and does not reach the code that runs the
// handlers.
void Client::LogException(const std::exception& error)
{
    SYS_LOG_ERROR(GetLogger(), "Client", "Exception [%s]", error.what());
}

void Client::RemoveHandlers()
{
    // Null before Initialize, or after Initialize was given null: there is no table to clean.
    if (!networkInterface)
        return;
    // Goes by kIncomingTypes, so a type added in Initialize must be added to that array too;
    // otherwise its handler would stay behind with a pointer to a destroyed client.
    for (const std::uint8_t type : kIncomingTypes) {
        // The cast gives null both for a type without a handler and for a handler of some foreign
        // class, so one test below covers both.
        const auto* const handler = dynamic_cast<const HandlerBase*>(networkInterface->GetMessageHandler(type));
        // Another Client may have put its own handler under the same type on this interface; that
        // one has to stay.
        if (handler && handler->GetClient() == this)
            networkInterface->RemoveMessageHandler(type);
    }
}

// May be called again: the correlator counter goes on from its last value and requests already
// pending keep their entries and timers.
void Client::Initialize(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    // Both values are stored before the null test, so that passing null unbinds the client and
    // later requests return 0.
    networkInterface = networkInterface_;
    streamId = streamId_;
    // Only the interface is tested. With an interface and stream id 0 the handlers are still
    // placed, while IsBound stays false and requests are refused.
    if (!networkInterface)
        return;
    NET::NetworkInterface* const owner = networkInterface;
    // Each line ties a wire type to the struct it is decoded into and the member that receives it.
    // The client keeps no pointer to these handlers; RemoveHandlers finds them again by type
    // number.
    owner->AddMessageHandler(new MessageHandler<IdMessage>(owner, 241, this, &Client::HandleId));
    owner->AddMessageHandler(new MessageHandler<ReplyMessage>(owner, 242, this, &Client::HandleReply));
    owner->AddMessageHandler(new MessageHandler<ClubInfoMessage>(owner, 240, this, &Client::HandleClubCreationInfo));
    owner->AddMessageHandler(new MessageHandler<ClubsMessage>(owner, 243, this, &Client::HandleClubs));
    owner->AddMessageHandler(new MessageHandler<EventLeaveGroupMessage>(owner, 245, this, &Client::HandleLeaveGroup));
    owner->AddMessageHandler(new MessageHandler<EventJoinGroupMessage>(owner, 244, this, &Client::HandleJoinGroup));
    owner->AddMessageHandler(new MessageHandler<GroupListMessage>(owner, 246, this, &Client::HandleGroupList));
    owner->AddMessageHandler(new MessageHandler<GroupDisbandMessage>(owner, 247, this, &Client::HandleGroupDisband));
    owner->AddMessageHandler(new MessageHandler<Search>(owner, 224, this, &Client::HandleBeginSearch));
    // A message that is one bare integer is decoded without a struct. The template argument must
    // agree with the parameter of the member operation, or the line does not compile.
    owner->AddMessageHandler(new MessageHandler<std::uint32_t>(owner, 226, this, &Client::HandleCancelSearch));
    owner->AddMessageHandler(new MessageHandler<JoinGame>(owner, 253, this, &Client::HandleEventJoinGame));
    owner->AddMessageHandler(new MessageHandler<TGInvitation>(owner, 84, this, &Client::HandleInvitation));
    owner->AddMessageHandler(
        new MessageHandler<std::uint32_t>(owner, 87, this, &Client::HandleInvitationCancelled));
    owner->AddMessageHandler(new MessageHandler<std::uint32_t>(owner, 86, this, &Client::HandleInvitationTimeout));
    owner->AddMessageHandler(new MessageHandler<std::uint32_t>(owner, 190, this, &Client::HandleInvitationDeclined));
    // 43, 44, 45, 61, 138 and 193 are used in both directions: as commands this client sends and
    // as types it receives here.
    owner->AddMessageHandler(
        new MessageHandler<std::uint32_t>(owner, 43, this, &Client::HandleClubNotifyAvatarKicked));
    owner->AddMessageHandler(new MessageHandler<std::uint32_t>(owner, 44, this, &Client::HandleClubNotifyAvatarLeft));
    owner->AddMessageHandler(
        new MessageHandler<std::uint32_t>(owner, 45, this, &Client::HandleClubNotifyAvatarStatusChanged));
    owner->AddMessageHandler(new MessageHandler<ClubServicePointsUpdatedMessage>(
        owner, 140, this, &Client::HandleClubServicePointsUpdated));
    owner->AddMessageHandler(
        new MessageHandler<std::uint32_t>(owner, 89, this, &Client::HandleGroupAvatarCacheUpdated));
    // One byte, unlike the four-byte integers around it; ClubNotifyInfoChanged sends 61 with a
    // one-byte value as well.
    owner->AddMessageHandler(new MessageHandler<std::uint8_t>(owner, 61, this, &Client::HandleClubNotifyInfoChanged));
    owner->AddMessageHandler(new MessageHandler<TGClubInfoMessage>(owner, 218, this, &Client::HandleTGClubInfo));
    owner->AddMessageHandler(
        new MessageHandler<TGTournamentInvitation>(owner, 193, this, &Client::HandleTGTournamentInvitation));
    owner->AddMessageHandler(new MessageHandler<TGGameInvitation>(owner, 138, this, &Client::HandleTGGameInvitation));
    owner->AddMessageHandler(new MessageHandler<TGNotification>(owner, 112, this, &Client::HandleTGNotification));
    owner->AddMessageHandler(new MessageHandler<std::uint32_t>(owner, 131, this, &Client::HandleBusy));
    owner->AddMessageHandler(
        new MessageHandler<ClubMemberConnect>(owner, 142, this, &Client::HandleClubMemberConnect));
    owner->AddMessageHandler(
        new MessageHandler<ClubMemberDisconnect>(owner, 143, this, &Client::HandleClubMemberDisconnect));
}

// The table is keyed by correlator and holds the timer id as value, so finding the request of a
// timer takes a walk through it. With pending {7: 31}, timer 31 removes entry 7 and the listener
// gets HandleTimeout(7). A timer id that is not in the table does nothing.
void Client::HandleScheduledEvent(std::uint32_t timerId)
{
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->second != timerId)
            continue;
        // Copied first, because erasing the entry invalidates the iterator.
        const std::uint32_t correlator = it->first;
        // Erased before the listener is told, so that in the callback the request no longer counts
        // as pending and a new request may be sent, which changes the table.
        pending.erase(it);
        if (listener)
            listener->HandleTimeout(correlator);
        // The loop must end here: its iterator points to the erased entry and cannot be advanced.
        return;
    }
}

// Starts the 60000 ms timer and stores its id under the correlator, which is what CancelTimeOut
// needs later to stop it.
void Client::ArmTimeOut(std::uint32_t correlator)
{
    pending[correlator] = timerHandler.ScheduleTimer(this, kRequestTimeOut);
}

// Settles a request when its reply arrives. An unknown correlator is ignored, for instance when
// the timer fired first; the calling handler still passes such a late reply on, so a listener can
// get HandleTimeout and then a reply for the same number.
void Client::CancelTimeOut(std::uint32_t correlator)
{
    const auto found = pending.find(correlator);
    if (found == pending.end())
        return;
    timerHandler.CancelTimer(found->second);
    pending.erase(found);
}

// The one way out for requests. It does not test the interface before using it, so callers must
// have checked IsBound.
void Client::Push(std::uint8_t command, const NET::Data& body, std::uint32_t correlator, bool correlatorInHeader)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetServiceCode("GRP");
    // When the flag is false the correlator argument is unused: the number is already among the
    // body bytes, or the request has none and the caller passes 0.
    if (correlatorInHeader)
        message.GetSessionLayer().SetCorrelator(correlator);
    networkInterface->PushMessageToStream(streamId, message);
}

// T needs a correlator field and a Write overload. The body is taken by value because the number
// is filled in here. Being defined in this source file, the template can be used only by the
// requests below.
template <class T>
std::uint32_t Client::SendCorrelatedInBody(std::uint8_t command, T body)
{
    if (!IsBound())
        return 0;
    // Incremented before use: the counter starts at 0, so the first request gets 1, and 0 is left
    // to mean that nothing was sent. The number must be set before Write turns the body into
    // bytes.
    body.correlator = ++correlatorCounter;
    Push(command, Write(body), body.correlator, false);
    ArmTimeOut(body.correlator);
    return body.correlator;
}

// Unlike the body variant it does not test IsBound, so each caller does; otherwise an unbound call
// would use up a number and reach Push with no interface.
std::uint32_t Client::SendCorrelatedInHeader(std::uint8_t command, const NET::Data& body)
{
    const std::uint32_t correlator = ++correlatorCounter;
    // The entry is in the table before the message is pushed; the body variant arms its timer
    // after the push.
    ArmTimeOut(correlator);
    Push(command, body, correlator, true);
    return correlator;
}

namespace {

// Wraps the number in a request struct for Write, while PlainU32 serializes the bare integer.
// Commands use one or the other, so keep the helper that a command already has.
U32Request U32Of(std::uint32_t value)
{
    U32Request request;
    request.value = value;
    return request;
}

NET::Data PlainU32(std::uint32_t value)
{
    NET::Data data;
    NET::Serializer::ToData(value, data);
    return data;
}

// Leaves the correlator unset; SendCorrelatedInBody fills it in its own copy.
CorrelatedIdRequest IdRequest(std::uint32_t id)
{
    CorrelatedIdRequest request;
    request.id = id;
    return request;
}

// Shared by commands 78 and 110, whose bodies have the same form.
TGNotifyRequest NotifyRequest(std::uint32_t notif, std::uint32_t value)
{
    TGNotifyRequest request;
    request.notif = notif;
    request.value = value;
    return request;
}

} // namespace

// The test comes before the call so that an unbound client returns 0 without taking a correlator.
// An incoming 43 does not settle this request; that takes a reply carrying its correlator, or the
// time-out.
std::uint32_t Client::ClubNotifyAvatarKicked(std::uint32_t kickedId)
{
    return IsBound() ? SendCorrelatedInHeader(43, Write(U32Of(kickedId))) : 0;
}

std::uint32_t Client::ClubNotifyAvatarLeft(std::uint32_t leaverId)
{
    return IsBound() ? SendCorrelatedInHeader(44, Write(U32Of(leaverId))) : 0;
}

std::uint32_t Client::ClubNotifyAvatarStatusChanged(std::uint32_t avatarId)
{
    return IsBound() ? SendCorrelatedInHeader(45, Write(U32Of(avatarId))) : 0;
}

// Needs no test of its own, since SendCorrelatedInBody checks IsBound; the same holds for the
// other requests sent that way.
std::uint32_t Client::GroupLeave()
{
    return SendCorrelatedInBody(52, CorrelatedRequest());
}

std::uint32_t Client::GroupKick(std::uint32_t avatarId)
{
    return SendCorrelatedInBody(53, IdRequest(avatarId));
}

std::uint32_t Client::GroupDisband()
{
    return SendCorrelatedInBody(54, CorrelatedRequest());
}

// Sent without a correlator, so it never becomes pending or times out, and the caller is not told
// whether it went out.
void Client::GroupGet()
{
    if (IsBound())
        Push(55, Write(U32Of(0)), 0, false);
}

std::uint32_t Client::ClubNotifyInfoChanged(std::uint8_t infoType)
{
    if (!IsBound())
        return 0;
    U8Request request;
    request.value = infoType;
    return SendCorrelatedInHeader(61, Write(request));
}

// Uncorrelated like GroupGet: no entry, no time-out and no result.
void Client::SendBusy(std::uint32_t avatarId)
{
    if (IsBound())
        Push(66, PlainU32(avatarId), 0, false);
}

std::uint32_t Client::ClubCreate(const std::string& first, const std::string& second)
{
    ClubCreateRequest request;
    request.first = first;
    request.second = second;
    return SendCorrelatedInBody(67, request);
}

std::uint32_t Client::GetAvatarClubIds(std::uint32_t avatarId)
{
    return SendCorrelatedInBody(71, IdRequest(avatarId));
}

std::uint32_t Client::GetClubCreationInfos()
{
    return SendCorrelatedInBody(73, CorrelatedRequest());
}

std::uint32_t Client::JoinClub(std::uint32_t clubId)
{
    return SendCorrelatedInBody(74, IdRequest(clubId));
}

// Differs from TGNotify only in the command number, 78 here and 110 there.
std::uint32_t Client::TGNotifyLeader(std::uint32_t notif, std::uint32_t value)
{
    return IsBound() ? SendCorrelatedInHeader(78, Write(NotifyRequest(notif, value))) : 0;
}

std::uint32_t Client::RemoveInvitation(std::uint32_t id)
{
    return SendCorrelatedInBody(82, IdRequest(id));
}

std::uint32_t Client::UpdateClub(std::uint32_t clubId)
{
    return SendCorrelatedInBody(85, IdRequest(clubId));
}

// The timeout travels inside the invitation and has no effect on this client's own timer, which
// runs 60000 ms as for other correlated requests.
std::uint32_t Client::SendInvitation(std::uint32_t avatarId, const std::string& name, std::uint32_t timeout)
{
    if (!IsBound())
        return 0;
    TGInvitation invitation;
    invitation.avatarId = avatarId;
    invitation.name = name;
    invitation.timeout = timeout;
    return SendCorrelatedInHeader(97, Write(invitation));
}

std::uint32_t Client::CancelInvitation(std::uint32_t avatarId)
{
    return IsBound() ? SendCorrelatedInHeader(98, PlainU32(avatarId)) : 0;
}

std::uint32_t Client::DeclineInvitation(std::uint32_t avatarId)
{
    return IsBound() ? SendCorrelatedInHeader(100, PlainU32(avatarId)) : 0;
}

std::uint32_t Client::AcceptInvitation(std::uint32_t avatarId)
{
    return IsBound() ? SendCorrelatedInHeader(101, PlainU32(avatarId)) : 0;
}

std::uint32_t Client::GetTGClubInfo(std::uint32_t id)
{
    return IsBound() ? SendCorrelatedInHeader(102, PlainU32(id)) : 0;
}

std::uint32_t Client::TGNotify(std::uint32_t notif, std::uint32_t value)
{
    return IsBound() ? SendCorrelatedInHeader(110, Write(NotifyRequest(notif, value))) : 0;
}

std::uint32_t Client::TGInviteForGame(const TGGameInvitation& invitation)
{
    if (!IsBound())
        return 0;
    // Works on a copy, so the sender id is cleared only in what is sent and the caller's
    // invitation stays as it was.
    TGGameInvitation sent = invitation;
    sent.senderId = 0;
    return SendCorrelatedInHeader(138, Write(sent));
}

// Goes out with the same struct that HandleTGTournamentInvitation receives, under the same number
// 193.
std::uint32_t Client::TGInviteForTournament(std::uint32_t activityId, std::uint32_t tournamentId)
{
    if (!IsBound())
        return 0;
    TGTournamentInvitation invitation;
    invitation.activityId = activityId;
    invitation.tournamentId = tournamentId;
    return SendCorrelatedInHeader(193, Write(invitation));
}

// Commands 49 and 88 carry nothing but the correlator; 50, 51 and 69 add an id.
std::uint32_t Client::SendCommand49()
{
    return SendCorrelatedInBody(49, CorrelatedRequest());
}

std::uint32_t Client::SendCommand50(std::uint32_t id)
{
    return SendCorrelatedInBody(50, IdRequest(id));
}

std::uint32_t Client::SendCommand51(std::uint32_t id)
{
    return SendCorrelatedInBody(51, IdRequest(id));
}

std::uint32_t Client::SendCommand69(std::uint32_t id)
{
    return SendCorrelatedInBody(69, IdRequest(id));
}

std::uint32_t Client::SendCommand88()
{
    return SendCorrelatedInBody(88, CorrelatedRequest());
}

// The time-out is cancelled first and whether or not a listener is set, so the request is settled
// before the callback runs and its timer does not report it later.
void Client::HandleId(const IdMessage& message)
{
    CancelTimeOut(message.correlator);
    if (listener)
        listener->HandleId(message.correlator, message.id);
}

void Client::HandleReply(const ReplyMessage& message)
{
    CancelTimeOut(message.correlator);
    if (listener)
        listener->HandleReply(message.correlator, message.code);
}

void Client::HandleClubCreationInfo(const ClubInfoMessage& message)
{
    CancelTimeOut(message.correlator);
    if (listener)
        listener->HandleClubCreationInfo(message.correlator, message.value1, message.value2, message.flag1,
                                         message.flag2);
}

// The club list belongs to the decoded message, a local of HandleMessage that is gone once this
// call returns.
void Client::HandleClubs(const ClubsMessage& message)
{
    CancelTimeOut(message.correlator);
    if (listener)
        listener->HandleClubs(message.correlator, message.avatarId, message.clubs);
}

// An event, not an answer: it touches no pending entry, and without a listener it is dropped.
void Client::HandleLeaveGroup(const EventLeaveGroupMessage& message)
{
    if (listener)
        listener->HandleLeaveGroup(message.avatarId);
}

void Client::HandleJoinGroup(const EventJoinGroupMessage& message)
{
    if (listener)
        listener->HandleJoinGroup(message.avatarId);
}

void Client::HandleGroupList(const GroupListMessage& message)
{
    if (listener)
        listener->HandleGroupList(message.memberIds);
}

// The message has no content to pass on, but it is still decoded first, so one that fails to read
// does not get here.
void Client::HandleGroupDisband(const GroupDisbandMessage&)
{
    if (listener)
        listener->HandleGroupDisband();
}

void Client::HandleBeginSearch(const Search& message)
{
    if (listener)
        listener->HandleBeginSearch(message.first, message.second, message.third, message.fourth, message.fifth);
}

void Client::HandleCancelSearch(const std::uint32_t& value)
{
    if (listener)
        listener->HandleCancelSearch(value);
}

void Client::HandleEventJoinGame(const JoinGame& message)
{
    // The flag is turned into 1 or 0 to match %d in the format.
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleEventJoinGame: avatarId:%u activity:%u gameId:%u official:%d stake:%u",
                  message.avatarId, message.activity, message.gameId, message.official ? 1 : 0, message.stake);
    if (listener)
        listener->HandleJoinGame(message);
}

// The listener gets the sender and the name; the timeout field of the invitation is not passed on.
void Client::HandleInvitation(const TGInvitation& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleInvitation From [%s][%u]", message.name.c_str(), message.avatarId);
    if (listener)
        listener->HandleInvitation(message.avatarId, message.name);
}

void Client::HandleInvitationCancelled(const std::uint32_t& avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleInvitationCancelled From or to [%u]", avatarId);
    if (listener)
        listener->HandleInvitationCancelled(avatarId);
}

void Client::HandleInvitationTimeout(const std::uint32_t& avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleInvitationTimeout From or to [%u]", avatarId);
    if (listener)
        listener->HandleInvitationTimeout(avatarId);
}

void Client::HandleInvitationDeclined(const std::uint32_t& avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleInvitationDeclined From or to [%u]", avatarId);
    if (listener)
        listener->HandleInvitationDeclined(avatarId);
}

void Client::HandleClubNotifyAvatarKicked(const std::uint32_t& kickedId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleClubNotifyAvatarKicked [kickedId %u]", kickedId);
    if (listener)
        listener->HandleClubNotifyAvatarKicked(kickedId);
}

void Client::HandleClubNotifyAvatarLeft(const std::uint32_t& leaverId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleClubNotifyAvatarLeft [leaverId %u]", leaverId);
    if (listener)
        listener->HandleClubNotifyAvatarLeft(leaverId);
}

void Client::HandleClubNotifyAvatarStatusChanged(const std::uint32_t& avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleClubNotifyAvatarStatusChanged  [avatarId %u]", avatarId);
    if (listener)
        listener->HandleClubNotifyAvatarStatusChanged(avatarId);
}

void Client::HandleClubServicePointsUpdated(const ClubServicePointsUpdatedMessage& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client",
                  "HandleClubServicePointsUpdated [ClubId %d][ServicePointsDelta %d][servicePointsFinal %d]",
                  message.clubId, message.servicePointsDelta, message.servicePointsFinal);
    if (listener)
        listener->HandleClubServicePointsUpdated(message);
}

void Client::HandleGroupAvatarCacheUpdated(const std::uint32_t& avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleGroupAvatarCacheUpdated [avatarId %u]", avatarId);
    if (listener)
        listener->HandleGroupAvatarCacheUpdated(avatarId);
}

void Client::HandleClubNotifyInfoChanged(const std::uint8_t& infoType)
{
    // Written as a character, so an info type of 65 shows as A in the log; the listener still gets
    // the number.
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleClubNotifyInfoChanged [infoType %c]", static_cast<char>(infoType));
    if (listener)
        listener->HandleClubNotifyInfoChanged(infoType);
}

void Client::HandleTGClubInfo(const TGClubInfoMessage& message)
{
    // One of the five handlers that settle a pending request, with HandleId, HandleReply,
    // HandleClubCreationInfo and HandleClubs. A new correlated reply type needs this call too, or
    // its request would be reported as timed out after it was answered.
    CancelTimeOut(message.correlator);
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleTGClubInfo [Correlator %u][ClubId %u][ClubName %s]",
                  message.correlator, message.clubId, message.clubName.c_str());
    if (listener)
        listener->HandleTGClubInfo(message.correlator, message.clubId, message.clubName);
}

void Client::HandleTGTournamentInvitation(const TGTournamentInvitation& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleTGTournamentInvitation [ActivityId %u][TournamentId %u]",
                  message.activityId, message.tournamentId);
    if (listener)
        listener->HandleTGTournamentInvitation(message.activityId, message.tournamentId);
}

void Client::HandleTGGameInvitation(const TGGameInvitation& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleTGGameInvitation[ActivityId %u][official %d][stake %u][stakeInRealMoney %u]",
                  message.activityId, message.official ? 1 : 0, message.stake, message.stakeInRealMoney);
    if (listener)
        listener->HandleTGGameInvitation(message);
}

// Hands over the whole struct, so a field added to it reaches the listener without a change here.
void Client::HandleTGNotification(const TGNotification& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleTGNotification [SenderId %u][Notif %u][Value %u]", message.senderId,
                  message.notif, message.value);
    if (listener)
        listener->HandleTGNotification(message);
}

void Client::HandleBusy(const std::uint32_t& senderId)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleBusy [SenderId %u]", senderId);
    if (listener)
        listener->HandleBusy(senderId);
}

void Client::HandleClubMemberConnect(const ClubMemberConnect& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleClubMemberConnect [ClubId %u][Id %u]", message.clubId, message.id);
    if (listener)
        listener->HandleClubMemberConnect(message);
}

void Client::HandleClubMemberDisconnect(const ClubMemberDisconnect& message)
{
    SYS_LOG_DEBUG(GetLogger(), "Client", "HandleClubMemberDisconnect [ClubId %u][Id %u]", message.clubId,
                  message.id);
    if (listener)
        listener->HandleClubMemberDisconnect(message);
}

} // namespace Group
