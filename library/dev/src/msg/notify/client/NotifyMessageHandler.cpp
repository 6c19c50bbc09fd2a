/*
 * Gives the message handlers their common ground: a weak link to the client, the check of the
 * incoming stream, error logging and access to the correlator.
 */
#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// A null foreignStreamText selects the general warning in Admit.
NotifyMessageHandler::NotifyMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client_,
                                           const char* catalogueName_, const char* foreignStreamText_)
    : NET::MessageHandler(owner, type, 0, false)
    , client(client_->GetHandle())
    , catalogueName(catalogueName_)
    , foreignStreamText(foreignStreamText_)
{
}

// Returns the client if it still exists and the message came on its service stream, otherwise null
// after logging why.
Client* NotifyMessageHandler::Admit(unsigned int streamId) const
{
    Client* const target = client.lock().get();
    if (!target) {
        SYS_LOG_DEBUG(GetLogger(), "NotifyMessageHandler", "Dropping %s: its client is gone", catalogueName.c_str());
        return nullptr;
    }
    // With a service stream of 7, a message on stream 9 is refused.
    if (streamId == target->GetStreamId())
        return target;
    if (foreignStreamText)
        SYS_LOG_WARN(GetLogger(), "NotifyMessageHandler", "%s", foreignStreamText);
    else
        SYS_LOG_WARN(GetLogger(), "NotifyMessageHandler", "Refusing %s from streamId %u: not the service stream",
                     catalogueName.c_str(), streamId);
    return nullptr;
}

void NotifyMessageHandler::LogException(const std::exception& error) const
{
    SYS_LOG_ERROR(GetLogger(), "NotifyMessageHandler", "Exception [%s]", error.what());
}

unsigned int NotifyMessageHandler::CorrelatorOf(const NET::RefCountedMessage& message)
{
    const NET::SessionLayer& session = message.GetSessionLayer();
    // Zero matches no early request, since NextCorrelator counts from 1.
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

} // namespace Client
} // namespace Notify
