/*
 * Carries a network message to a service and the service's replies back to the streams. A
 * ServiceMessageHandler passes each message to the RequestDispatcher, which decodes it, finds the
 * stream's session and asks the RequestRouter for replies; a ReplySender then pushes them. The
 * router applies the login and avatar rules before a service sees the request, and its services
 * are owned by its map. Closing a stream is split in two: Send notes the time and CloseDueStreams,
 * called regularly, carries it out.
 */
#include "server/RequestRouter.h"

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Serializer.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace BriskServer {

void RequestRouter::AddService(std::unique_ptr<Service> service)
{
    const std::string code = service->GetCode();
    // Replacing an entry destroys the earlier service of that code, so pointers obtained from
    // FindService before are no longer valid.
    services[code] = std::move(service);
}

Service* RequestRouter::FindService(const std::string& code) const
{
    const auto found = services.find(code);
    if (found != services.end())
        return found->second.get();
    // The map is sorted by code, so when several services accept a foreign code the one with the
    // lowest own code wins, not the one added first.
    for (const auto& entry : services)
        if (entry.second->ServesCode(code))
            return entry.second.get();
    return nullptr;
}

Replies RequestRouter::Route(std::uint32_t streamId, Session& session, const Request& request) const
{
    // Type 1 is taken as a registration whatever service code it carries, and goes to the
    // registrar instead of that service.
    const bool registration = request.type == 1 && !registrarCode.empty();
    Service* const service = FindService(registration ? registrarCode : request.serviceCode);
    // A registration needs a login even though its service also serves before the login. Before
    // the login an unknown code is refused here too, so it never reaches the "not served" line
    // below.
    if (!session.IsLoggedIn() && !(service && service->ServesBeforeLogin() && !registration)) {
        SYS_LOG_WARN(GetLogger(), "RequestRouter", "refused from stream %u: not logged in", streamId);
        return {};
    }
    // Two tests can ask for an avatar: the one on the code and the service's own. A registration
    // is exempt, as it may come before the selection.
    if (!registration && !session.HasSelectedAvatar() &&
        (NeedsSelectedAvatar(request.serviceCode) || (service && service->NeedsSelectedAvatar()))) {
        SYS_LOG_WARN(GetLogger(), "RequestRouter", "refused from stream %u: no avatar selected", streamId);
        return {};
    }
    if (!service) {
        SYS_LOG_INFO(GetLogger(), "RequestRouter", "not served: %s command %u",
                     DescribeCode(request.serviceCode).c_str(), unsigned(request.type));
        return {};
    }
    // An exception from a service costs only this request: it is logged, no reply is sent and the
    // session goes on.
    try {
        return service->Handle(session, request);
    } catch (const std::exception& e) {
        // The reason names a field type, never the body.
        SYS_LOG_WARN(GetLogger(), "RequestRouter", "bad request to %s command %u: %s",
                     DescribeCode(request.serviceCode).c_str(), unsigned(request.type), e.what());
    }
    return {};
}

RequestDispatcher::RequestDispatcher(SessionTable& sessions, const RequestRouter& router, ReplySender& sender)
    : sessions(sessions)
    , router(router)
    , sender(sender)
{
}

void RequestDispatcher::Dispatch(std::uint32_t streamId, const NET::Message& packet, std::uint32_t index)
{
    Request request;
    // A message that gives no request is dropped without a log line.
    if (!Request::FromPacket(packet, index, request))
        return;
    Session* const session = sessions.Find(streamId);
    if (!session) {
        SYS_LOG_WARN(GetLogger(), "RequestDispatcher", "dropped from stream %u: no session", streamId);
        return;
    }
    const Replies replies = router.Route(streamId, *session, request);
    if (!replies.empty())
        sender.Send(streamId, request, replies);
}

void InterfaceReplySender::Send(std::uint32_t streamId, const Request& request, const Replies& replies)
{
    for (const Reply& reply : replies) {
        // Stream 0 in a reply means the stream that asked.
        const std::uint32_t target = reply.streamId == 0 ? streamId : reply.streamId;
        // This stands before the type test so that a reply of type 0 can close a stream without
        // sending anything. A later closing reply to the same stream moves the time back: with 100
        // ms, one at 1000 and one at 1050 give 1150.
        if (reply.closeStream)
            closing[target] = NET::GetTime() + closeDelayMs;
        if (reply.type == 0)
            continue;
        NET::Message message;
        message.GetApplicationLayer().AddMessage(reply.type, reply.body);
        const std::string& code = reply.serviceCode.empty() ? request.serviceCode : reply.serviceCode;
        // An empty code, or one of NUL characters only, leaves the message without a service code.
        if (code.find_first_not_of('\0') != std::string::npos) {
            // At most three characters are copied, so the fourth byte stays the terminating NUL.
            char field[4] = {0, 0, 0, 0};
            code.copy(field, 3);
            message.GetSessionLayer().SetServiceCode(field);
        }
        // A correlator set by the reply itself goes before that of the request, and such a message
        // is pushed plainly, not as a kept response.
        if (reply.correlator != 0) {
            message.GetSessionLayer().SetCorrelator(reply.correlator);
            owner.PushMessageToStream(target, message);
        } else if (request.hasCorrelator && target == streamId && !reply.uncorrelated) {
            message.GetSessionLayer().SetCorrelator(request.correlator);
            // Only a retransmitting peer's requests are filtered as repeats:
            // other answers are not kept, since each service client of the
            // peer numbers its requests from 1 and a kept answer would be
            // replayed for another service's request of the same number.
            if (request.flags & NET::SessionLayer::kRequestFlag)
                owner.PushResponseMessage(message, streamId);
            else
                owner.PushMessageToStream(streamId, message);
        } else {
            owner.PushMessageToStream(target, message);
        }
    }
}

void InterfaceReplySender::CloseDueStreams(std::uint64_t now)
{
    for (auto entry = closing.begin(); entry != closing.end();) {
        if (entry->second > now) {
            ++entry;
            continue;
        }
        // The entry is erased right after, so each noted close is scheduled once.
        owner.ScheduleStreamDrop(entry->first, closeHandler);
        entry = closing.erase(entry);
    }
}

ServiceMessageHandler::ServiceMessageHandler(NET::NetworkInterface* owner, std::uint8_t type,
                                             RequestDispatcher& dispatcher)
    : NET::MessageHandler(owner, type, false)
    , dispatcher(dispatcher)
{
}

void ServiceMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    dispatcher.Dispatch(streamId, message, message.GetIndex());
}

void InstallServiceHandlers(NET::NetworkInterface& owner, RequestDispatcher& dispatcher)
{
    // The counter is wider than the type it stands for: an 8-bit one would wrap from 255 to 0 and
    // never end the loop. Types that already have a handler keep it, so special handlers must be
    // added before this call.
    for (unsigned type = 0; type < 256; ++type)
        if (!owner.GetMessageHandler(static_cast<std::uint8_t>(type)))
            owner.AddMessageHandler(new ServiceMessageHandler(&owner, static_cast<std::uint8_t>(type), dispatcher));
}

} // namespace BriskServer
