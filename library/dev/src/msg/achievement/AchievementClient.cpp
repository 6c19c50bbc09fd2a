/*
 * Passes achievement events pushed by the service to one listener. RegisterHandlers puts a handler
 * on the connection, so the interface must be set before it. For each event the handler finds the
 * client through its weak handle, checks the stream and decodes the body; stream and listener are
 * read at that moment, so later changes to them take effect.
 */
#include "library/dev/src/msg/achievement/AchievementClient.h"

#include "library/dev/src/msg/achievement/AchLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Serializer.h"

namespace Achievement {

RequestHandler::~RequestHandler() = default;

Client::Client()
    : self(this, [](Client*) {})
{
}

Client::~Client()
{
    // Drops the one owning reference, so a handler that outlives the client finds an empty handle.
    self.reset();
}

void Client::RegisterHandlers()
{
    if (networkInterface)
        networkInterface->AddMessageHandler(new AchievementMessageHandler(networkInterface, this));
}

AchievementMessageHandler::AchievementMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : NET::MessageHandler(owner, 93, 0, false)
    , client(client_->GetHandle())
{
}

void AchievementMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // The raw pointer keeps nothing alive: the client must not be destroyed while this method
    // still uses it.
    Client* const target = client.lock().get();
    if (!target) {
        SYS_LOG_DEBUG(GetLogger(), "AchievementClient", "Dropping [ACH] Achievement: its client is gone");
        return;
    }
    if (streamId != target->GetStreamId()) {
        SYS_LOG_WARN(GetLogger(), "AchievementClient",
                     "Refusing [ACH] Achievement from streamId %u: not the service stream", streamId);
        return;
    }
    // An exception thrown by the listener ends up in the same catch as a decoding failure.
    try {
        AchievementData data;
        if (message.Read(data) && target->GetListener())
            target->GetListener()->HandleAchievementEvent(data);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "AchievementClient", "Exception [%s]", error.what());
    }
}

} // namespace Achievement
