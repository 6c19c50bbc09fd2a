#include "library/dev/src/msg/friend/FriendClient.h"

#include "library/dev/src/msg/friend/FriLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Serializer.h"

namespace Friend {

namespace {

unsigned int CorrelatorOf(const NET::RefCountedMessage& message)
{
    const NET::SessionLayer& session = message.GetSessionLayer();
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

} // namespace

RequestHandler::~RequestHandler() = default;

Client::Client()
    : self(this, [](Client*) {})
{
}

Client::~Client()
{
    self.reset();
    while (!pendingRequests.empty()) {
        timerHandler.CancelTimer(pendingRequests.begin()->second);
        pendingRequests.erase(pendingRequests.begin());
    }
}

void Client::RegisterHandlers()
{
    if (!networkInterface)
        return;
    networkInterface->AddMessageHandler(new FriendListMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new ReplyMessageHandler(networkInterface, this));
}

unsigned int Client::Send(std::uint8_t command, const NET::Data& body)
{
    if (!networkInterface || streamId == 0)
        return 0;
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetServiceCode("FRI");
    const std::uint32_t correlator = ++correlatorCounter;
    message.GetSessionLayer().SetCorrelator(correlator);
    pendingRequests[correlator] = timerHandler.ScheduleTimer(this, requestTimeout);
    networkInterface->PushMessageToStream(streamId, message);
    return correlator;
}

unsigned int Client::RequestFriendList()
{
    return Send(26, NET::Data());
}

unsigned int Client::SendRequest(char command, std::uint32_t avatarId)
{
    NET::Data body;
    NET::Serializer::ToData(avatarId, body);
    return Send(static_cast<std::uint8_t>(command), body);
}

unsigned int Client::AddFriendInCache(std::uint32_t avatarId)
{
    friends.insert(avatarId);
    return SendRequest(30, avatarId);
}

unsigned int Client::AddFriendInDB(std::uint32_t avatarId)
{
    return SendRequest(66, avatarId);
}

unsigned int Client::RemoveFriend(std::uint32_t avatarId)
{
    friends.erase(avatarId);
    return SendRequest(31, avatarId);
}

void Client::RemoveRequestTimer(unsigned int correlator)
{
    const auto it = pendingRequests.find(correlator);
    if (it == pendingRequests.end())
        return;
    timerHandler.CancelTimer(it->second);
    pendingRequests.erase(it);
}

void Client::SetFriendList(unsigned int correlator, const std::vector<std::uint32_t>& ids)
{
    friends = std::set<std::uint32_t>(ids.begin(), ids.end());
    if (listener)
        listener->HandleFriendList(correlator, ids);
}

void Client::HandleScheduledEvent(std::uint32_t timerId)
{
    for (auto it = pendingRequests.begin(); it != pendingRequests.end(); ++it) {
        if (it->second != timerId)
            continue;
        const std::uint32_t correlator = it->first;
        pendingRequests.erase(it);
        SYS_LOG_ERROR(GetLogger(), "FriendClient", "Timeout [Correlator %u]", correlator);
        if (listener)
            listener->HandleReply(correlator, 3);
        return;
    }
}

FriendReplyHandler::FriendReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, Client* client_,
                                       const char* catalogueName_)
    : NET::MessageHandler(owner, filter, 0, false)
    , client(client_->GetHandle())
    , catalogueName(catalogueName_)
{
}

Client* FriendReplyHandler::Admit(unsigned int streamId) const
{
    Client* const target = client.lock().get();
    if (!target) {
        SYS_LOG_DEBUG(GetLogger(), "FriendClient", "Dropping %s: its client is gone", catalogueName.c_str());
        return nullptr;
    }
    if (streamId != target->GetStreamId()) {
        SYS_LOG_WARN(GetLogger(), "FriendClient", "Refusing %s from streamId %u: not the service stream",
                     catalogueName.c_str(), streamId);
        return nullptr;
    }
    return target;
}

FriendListMessageHandler::FriendListMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : FriendReplyHandler(owner, 26, client_, "[FRI] GetFriendList")
{
}

void FriendListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Client* const target = Admit(streamId);
    if (!target)
        return;
    const unsigned int correlator = CorrelatorOf(message);
    target->RemoveRequestTimer(correlator);
    try {
        FriendListBody list;
        if (!message.Read(list))
            return;
        SYS_LOG_DEBUG(GetLogger(), "FriendClient", "Receive Friends[%zu]", list.ids.size());
        target->SetFriendList(correlator, list.ids);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "FriendClient", "Exception [%s]", error.what());
    }
}

ReplyMessageHandler::ReplyMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : FriendReplyHandler(owner, 37, client_, "[FRI] Reply")
{
}

void ReplyMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Client* const target = Admit(streamId);
    if (!target)
        return;
    const unsigned int correlator = CorrelatorOf(message);
    target->RemoveRequestTimer(correlator);
    try {
        std::uint32_t code = 0;
        if (!message.Read(code))
            return;
        if (RequestHandler* const listener = target->GetListener())
            listener->HandleReply(correlator, code);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "FriendClient", "Exception [%s]", error.what());
    }
}

} // namespace Friend
