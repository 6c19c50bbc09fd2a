#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/net/MessageHandler.h"

namespace P2P {

class P2pClient;

// Base of the peer-to-peer handlers: queued to the loop thread, reaching
// their client through its weak handle (the zone client may replace the
// client while the interface lives on).
class P2pMessageHandler : public NET::MessageHandler
{
public:
    P2pMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, const std::weak_ptr<P2pClient>& client,
                      const char* name, bool serverOnly);

protected:
    // The client when the message is to be handled: still alive and, for
    // what only the zone server may say, from the main stream.
    P2pClient* Admit(unsigned int streamId) const;

    std::weak_ptr<P2pClient> client;
    const char* name;
    bool serverOnly;
};

// 50: the server takes a client (maybe this one) off a list.
class RemoveDiffusionListHandler : public P2pMessageHandler
{
public:
    RemoveDiffusionListHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 53: the server removes a client from every list.
class RemoveClientMessageHandler : public P2pMessageHandler
{
public:
    RemoveClientMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 54: the server names this client's id.
class OkConnectMessageHandler : public P2pMessageHandler
{
public:
    OkConnectMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 56: a peer introduces itself on a direct stream.
class NewConnectMessageHandler : public P2pMessageHandler
{
public:
    NewConnectMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 188: a broadcast server accepted this client.
class ConnectAckMessageHandler : public P2pMessageHandler
{
public:
    ConnectAckMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 191: answered with two keep-alives when asked to.
class KeepAliveMessageHandler : public P2pMessageHandler
{
public:
    KeepAliveMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 200: the members and broadcast server of the listed lists.
class DiffusionListStateMessageHandler : public P2pMessageHandler
{
public:
    DiffusionListStateMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace P2P
