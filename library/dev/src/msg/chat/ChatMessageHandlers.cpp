/*
 * Turns six incoming chat commands into calls on the chat listener. Each handler checks that its
 * client still exists, decodes the body inside a try block, and then calls the listener if there
 * is one. Four of them use Admit to accept only the client's own stream before decoding; chat
 * lines and announcements are decoded first and test the stream afterwards. The client is held
 * weakly and the listener as a plain pointer, so the listener is touched only after the client was
 * found alive.
 */
#include <exception>

#include "library/dev/src/msg/chat/ChatLog.h"
#include "library/dev/src/msg/chat/Client.h"

namespace Chat {

namespace {

// Gives 0 when the header carries no correlator, so a missing one and an explicit 0 look alike to
// callers.
unsigned int SessionCorrelatorOf(const NET::RefCountedMessage& message)
{
    const NET::SessionLayer& session = message.GetSessionLayer();
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

// The U32 after the version of the private-chat and reply bodies.
struct ValueBody
{
    std::uint32_t value = 0;

    // The version is left unnamed because the layout does not depend on it.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value;
    }
};

} // namespace

// Reads the handle and the listener from the client once, here, so client_ must not be null and a
// listener is fixed for the handler's life. The name is copied and serves only the log lines.
ChatMessageHandler::ChatMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client_,
                                       const char* catalogueName_)
    : NET::MessageHandler(owner, type, 0, false)
    , client(client_->GetHandle())
    , listener(client_->GetListener())
    , catalogueName(catalogueName_)
{
}

// The returned pointer does not keep the client alive, since the shared pointer behind the handle
// owns nothing.
Client* ChatMessageHandler::Lock() const
{
    Client* const target = client.lock().get();
    if (!target)
        SYS_LOG_DEBUG(GetLogger(), "ChatMessageHandler", "Dropping %s: its client is gone", catalogueName.c_str());
    return target;
}

void ChatMessageHandler::Refuse(unsigned int streamId) const
{
    SYS_LOG_WARN(GetLogger(), "ChatMessageHandler", "Refusing %s from streamId %u: not the service stream",
                 catalogueName.c_str(), streamId);
}

// Callers get null both for a gone client and for another stream, and simply return; the log line
// is already written by then.
Client* ChatMessageHandler::Admit(unsigned int streamId) const
{
    Client* const target = Lock();
    if (target && streamId != target->GetStreamId()) {
        Refuse(streamId);
        return nullptr;
    }
    return target;
}

ClientMessageHandler::ClientMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : ChatMessageHandler(owner, 99, client_, "[MEW] Chat Command")
{
}

// Uses Lock and not Admit: whether another stream is allowed depends on the type inside the body,
// so the body has to be decoded first.
void ClientMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Client* const target = Lock();
    if (!target)
        return;
    try {
        Message chat;
        if (!message.Read(chat))
            return;
        if (streamId != target->GetStreamId()) {
            // Peers carry the zone copies of the broadcast, nothing else.
            if (chat.type != Zone) {
                Refuse(streamId);
                return;
            }
            // In a peer's copy the flag is only the peer's claim, so it is cleared before the
            // listener sees the line.
            chat.gamemaster = false;
        }
        if (chat.type == Zone) {
            const unsigned int sequence = SessionCorrelatorOf(message);
            ZoneLink* const zone = target->GetZoneClient();
            // Applies to both streams. If the avatar's last sequence is 5, another 5 is dropped,
            // while 6 and the unnumbered 0 pass. Without a zone client nothing is filtered.
            if (zone && !zone->SetSequenceNumber(chat.avatarId, sequence))
                return;
            if (listener)
                listener->HandleMessage(chat, false);
        } else if (chat.type == GameMaster) {
            if (listener)
                listener->HandleGMMessage(chat);
        } else if (listener) {
            listener->HandleMessage(chat, false);
        }
    } catch (const std::exception& error) {
        // A decoding error ends here and costs only this message; MayLogFailure decides whether it
        // reaches the log.
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ClientMessageHandler", "Chat::ClientMsgHandler Exception[%s]", error.what());
    }
}

ErrorMessageHandler::ErrorMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : ChatMessageHandler(owner, 110, client_, "[MEW] Error Command")
{
}

void ErrorMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!Admit(streamId))
        return;
    try {
        Message chat;
        if (!message.Read(chat))
            return;
        if (listener)
            listener->HandleError(chat);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ErrorMessageHandler", "ErrorMsgHandler Exception[%s]", error.what());
    }
}

OpenPrivateChatMessageHandler::OpenPrivateChatMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : ChatMessageHandler(owner, 85, client_, "[MEW] Open Private Chat Command")
{
}

void OpenPrivateChatMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!Admit(streamId))
        return;
    try {
        ValueBody body;
        if (!message.Read(body))
            return;
        if (listener)
            listener->HandleOpenPrivateChat(body.value);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "OpenPrivateChatMessageHandler", "OpenPrivateChatMsgHandler Exception[%s]",
                          error.what());
    }
}

ClosePrivateChatMessageHandler::ClosePrivateChatMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : ChatMessageHandler(owner, 8, client_, "[MEW] Close Private Chat Command")
{
}

void ClosePrivateChatMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!Admit(streamId))
        return;
    try {
        ValueBody body;
        if (!message.Read(body))
            return;
        if (listener)
            listener->HandleClosePrivateChat(body.value);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ClosePrivateChatMessageHandler", "ClosePrivateChatMsgHandler Exception[%s]",
                          error.what());
    }
}

ReplyMessageHandler::ReplyMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : ChatMessageHandler(owner, 103, client_, "[MEW] ReplyCommand")
{
}

void ReplyMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!Admit(streamId))
        return;
    try {
        ValueBody body;
        if (!message.Read(body))
            return;
        // The correlator is the number the sending method returned, which lets the listener match
        // the code to its command; a reply without one is reported as 0.
        if (listener)
            listener->HandleReply(SessionCorrelatorOf(message), body.value);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ReplyMessageHandler", "Exception[%s]", error.what());
    }
}

AnnounceMessageHandler::AnnounceMessageHandler(NET::NetworkInterface* owner, Client* client_)
    : ChatMessageHandler(owner, 234, client_, "[MEW] GM Announce")
{
}

// Decodes before it looks at the stream, so a broken body from a peer is logged as a decoding
// error and not as an announcement from the wrong sender.
void AnnounceMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Client* const target = Lock();
    if (!target)
        return;
    try {
        Announce announce;
        if (!message.Read(announce))
            return;
        if (streamId != target->GetStreamId()) {
            SYS_LOG_ERROR(GetLogger(), "AnnounceMessageHandler", "GM Announce not Received from Server");
            return;
        }
        if (listener)
            listener->HandleAnnounce(announce);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "AnnounceMessageHandler", "Chat::ClientMsgHandler Exception[%s]", error.what());
    }
}

std::string AnnounceMessageHandler::GetDescription() const
{
    return "[Chat] GM Announce";
}

} // namespace Chat
