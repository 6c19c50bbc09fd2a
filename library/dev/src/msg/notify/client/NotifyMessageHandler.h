#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "library/dev/src/msg/notify/client/Client.h"
#include "library/dev/src/msg/notify/client/NotLog.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"

namespace Notify {
namespace Client {

// Base of the notification handlers: queued, bound to the client through
// its handle, and taken only from the client's stream (peers share the
// interface).
class NotifyMessageHandler : public NET::MessageHandler
{
public:
    // foreignStreamText: the WARN of a server-only event from another
    // stream; null for the service stream rule's line.
    NotifyMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client, const char* catalogueName,
                         const char* foreignStreamText = nullptr);

    // Null once the client is gone.
    Client* GetClient() const { return client.lock().get(); }

protected:
    // Null when the message is to be dropped (client gone, foreign stream).
    Client* Admit(unsigned int streamId) const;
    void LogException(const std::exception& error) const;

    // Admits, decodes the current entry into a fresh record and acts on it;
    // a body that does not decode is logged and dropped.
    template <class Record, class Action>
    void Handle(unsigned int streamId, const NET::RefCountedMessage& message, Action action)
    {
        Client* const target = Admit(streamId);
        if (!target)
            return;
        try {
            Record record{};
            if (!message.Read(record))
                return;
            action(*target, record);
        } catch (const std::exception& error) {
            LogException(error);
        }
    }

    // 0 without flag 0x40.
    static unsigned int CorrelatorOf(const NET::RefCountedMessage& message);

private:
    std::weak_ptr<Client> client;
    std::string catalogueName;
    const char* foreignStreamText;
};

} // namespace Client
} // namespace Notify
