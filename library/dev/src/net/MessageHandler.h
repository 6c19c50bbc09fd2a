#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/Message.h"

namespace NET {

class NetworkInterface;

// Base of every message handler, registered in its interface's table under
// the one message type (its filter) it serves. Plain objects owned by that
// table, never collected.
class MessageHandler
{
public:
    // handleAtOnce: handled on the reading thread while the packet is read;
    // otherwise queued (with queueFlag) and handled when the interface drains
    // its queue on the loop thread.
    MessageHandler(NetworkInterface* owner, std::uint8_t filter, std::uint8_t queueFlag, bool handleAtOnce);
    // queueFlag 0.
    MessageHandler(NetworkInterface* owner, std::uint8_t filter, bool handleAtOnce = false);
    virtual ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // The message is the one at the handle's index.
    virtual void HandleMessage(unsigned int streamId, const RefCountedMessage& message) = 0;
    // As soon as a message of this type has been read, before it is queued
    // or handled; may change the bodies in place.
    virtual void OnMessageRead(unsigned int streamId, Message& message);
    // Last step before an outgoing packet holding this type is encoded, and
    // again for every resend.
    virtual void OnMessageSend(std::uint32_t streamId, Message& message);
    // An unacknowledged packet holding this type is sent again (after
    // OnMessageSend).
    virtual void OnMessageResent(unsigned int streamId, Message& message);
    // The type's catalogue entry, else "Unknown description".
    virtual std::string GetDescription() const;

    NetworkInterface* GetOwner() const { return owner; }
    std::uint8_t GetType() const { return filter; }
    std::uint8_t GetQueueFlag() const { return queueFlag; }
    bool GetHandleAtOnce() const { return handleAtOnce; }

protected:
    // A failure this handler caught itself (an undecodable body) may be
    // logged: a flood of them costs a bounded log.
    bool MayLogFailure() const;

    NetworkInterface* owner;
    std::uint8_t filter;
    std::uint8_t queueFlag;
    bool handleAtOnce;
};

// 64: the peer acknowledged one of our reliable packets.
class AckMessageHandler : public MessageHandler
{
public:
    explicit AckMessageHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

// 62: a server tells the address of the peer behind a stream.
class AddressForwardingHandler : public MessageHandler
{
public:
    explicit AddressForwardingHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

// 206: a lag probe, answered with a 207 carrying the same body.
class LagEstimationMessageHandler : public MessageHandler
{
public:
    explicit LagEstimationMessageHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

// 207: the answer to our lag probe.
class LagResponseMessageHandler : public MessageHandler
{
public:
    explicit LagResponseMessageHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

// 90: a server reports a peer disconnected; what was sent to it is lost.
class ServerDiscNotifMessageHandler : public MessageHandler
{
public:
    explicit ServerDiscNotifMessageHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

// 204: a server's keep-alive probe, answered with a 205 that retraces the
// probe's last forwarding hop.
class InactivityProbeMessageHandler : public MessageHandler
{
public:
    explicit InactivityProbeMessageHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

} // namespace NET
