/*
 * Unwraps a session's proxy request, has the back-end dispatcher answer it and wraps the answer
 * under the same correlator. An answer without delay is returned at once from Handle; a delayed
 * one is stored with its stream and request until the server's loop collects it through TakeDue.
 * The stored answers are also what the limit per stream counts, so Forget has to run when a stream
 * closes.
 */
#include "server/ProxyService.h"

#include "library/dev/src/javanet/ProxyMessages.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Serializer.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace BriskServer {

namespace {

using JavaNET::Testing::BackEndAnswer;

const std::uint8_t kProxyErrorCommand = 255;

Reply ProxyReply(std::uint8_t type, const NET::Data& body)
{
    Reply reply;
    reply.type = type;
    reply.body = body;
    return reply;
}

} // namespace

ProxyService::ProxyService(BackEndDispatcher& backEnd_)
    : backEnd(backEnd_)
{
}

Replies ProxyService::Handle(Session& session, const Request& request)
{
    if (request.type != kToProxyType) {
        SYS_LOG_INFO(GetLogger(), "ProxyService", "not served: JPX command %u", static_cast<unsigned int>(request.type));
        return {};
    }
    MESSAGE::JavaNET::ToProxyMessage message;
    // A body that cannot be decoded leaves by an exception, which RequestRouter::Route catches and
    // logs.
    NET::Serializer::FromData(request.body, message);
    if (message.destination.size() != 3) {
        SYS_LOG_WARN(GetLogger(), "ProxyService", "proxy request of stream %u refused: destination of %u bytes",
                     session.id, static_cast<unsigned int>(message.destination.size()));
        return {};
    }
    // Only delayed answers count here. With 32 of them stored the next request is refused, and the
    // refusal carries its correlator so that the client can tell which one failed.
    if (CountWaiting(session.id) >= kPendingLimit) {
        SYS_LOG_WARN(GetLogger(), "ProxyService", "proxy request %u of stream %u refused: %u waiting", message.correlator,
                     session.id, static_cast<unsigned int>(kPendingLimit));
        MESSAGE::JavaNET::FromProxyErrorMessage refusal;
        refusal.correlator = message.correlator;
        NET::Data body;
        NET::Serializer::ToData(refusal, body);
        return {ProxyReply(kRefusalType, body)};
    }

    BackEndCall call;
    call.serviceCode = message.destination;
    call.command = static_cast<std::uint8_t>(message.command);
    call.correlator = message.correlator;
    call.body = message.body;
    const BackEndAnswer answer = backEnd.Answer(call, &session);
    if (answer.kind != BackEndAnswer::Kind::Reply && answer.kind != BackEndAnswer::Kind::Error) {
        // Silence, a dropped connection or an HTTP status have no form on
        // this road: the request waits for its time-out.
        return {};
    }
    MESSAGE::JavaNET::FromProxyMessage reply;
    // An error keeps its body and is told apart by the command alone; a normal reply repeats the
    // command of the request.
    reply.command = answer.kind == BackEndAnswer::Kind::Error ? static_cast<char>(kProxyErrorCommand) : message.command;
    reply.correlator = message.correlator;
    reply.body = NET::Data(static_cast<unsigned int>(answer.body.size()), answer.body.data());
    NET::Data body;
    NET::Serializer::ToData(reply, body);
    const Reply out = ProxyReply(kFromProxyType, body);
    if (answer.delayMs == 0)
        return {out};
    Due due;
    due.streamId = session.id;
    // The request is kept because the sender takes the correlator and the service code of the late
    // answer from it.
    due.request = request;
    due.reply = out;
    // The key is the due time: a delay of 200 ms at time 5000 is stored under 5200. Answers with
    // equal keys stay in the order they were added.
    delayed.emplace(NET::GetTime() + answer.delayMs, due);
    return {};
}

std::vector<ProxyService::Due> ProxyService::TakeDue(std::uint64_t now)
{
    std::vector<Due> due;
    // upper_bound includes entries due exactly now, so TakeDue(5200) returns the one stored under
    // 5200 and leaves 5201.
    const auto end = delayed.upper_bound(now);
    for (auto it = delayed.begin(); it != end; ++it)
        due.push_back(it->second);
    delayed.erase(delayed.begin(), end);
    return due;
}

void ProxyService::Forget(std::uint32_t streamId)
{
    // erase returns the following entry, so the walk goes on without touching the removed one.
    for (auto it = delayed.begin(); it != delayed.end();)
        it = it->second.streamId == streamId ? delayed.erase(it) : std::next(it);
}

// Walks the delayed answers of all streams, since the map is ordered by time and not by stream.
std::size_t ProxyService::CountWaiting(std::uint32_t streamId) const
{
    std::size_t count = 0;
    for (const auto& entry : delayed)
        count += entry.second.streamId == streamId ? 1 : 0;
    return count;
}

} // namespace BriskServer
