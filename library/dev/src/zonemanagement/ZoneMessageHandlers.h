#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/net/MessageHandler.h"

namespace NET {
class NetworkInterface;
}

namespace ZoneManagement {

class Client;

// Base of the 16 zone handlers: queued, run on the loop thread, holding the
// zone client by a handle that expires with it. A body that does not decode
// is logged and the rest of its handling skipped.
class ZoneMessageHandler : public NET::MessageHandler
{
public:
    ZoneMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, std::weak_ptr<Client> client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    virtual void Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message) = 0;
    // Server answers count only from the client's stream: a peer could
    // otherwise forge them.
    bool IsFromServiceStream(const Client& client, unsigned int streamId) const;
    // The session correlator, 0 without one.
    static std::uint32_t SequenceOf(const NET::RefCountedMessage& message);
    // Peers may not speak for the local avatar.
    static bool NamesLocalAvatar(const Client& client, std::uint32_t avatarId);

private:
    std::weak_ptr<Client> client;
};

#define ZONE_MESSAGE_HANDLER(Name)                                                                      \
    class Name : public ZoneMessageHandler                                                              \
    {                                                                                                   \
    public:                                                                                             \
        Name(NET::NetworkInterface* owner, std::weak_ptr<Client> client);                               \
                                                                                                        \
    protected:                                                                                          \
        void Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message) override; \
    };

// 236: the zone server's answer to a spawn, zone change or instance change.
class SpawnACKMessageHandler : public ZoneMessageHandler
{
public:
    SpawnACKMessageHandler(NET::NetworkInterface* owner, std::weak_ptr<Client> client);
    std::string GetDescription() const override;

protected:
    void Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 209: the answer to a plane command, with the command's number.
class PlaneReplyMessageHandler : public ZoneMessageHandler
{
public:
    PlaneReplyMessageHandler(NET::NetworkInterface* owner, std::weak_ptr<Client> client);
    std::string GetDescription() const override;

protected:
    void Handle(Client& client, unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 237 between players.
ZONE_MESSAGE_HANDLER(MoveMessageHandler)
// 238.
ZONE_MESSAGE_HANDLER(EmoteMessageHandler)
// 251.
ZONE_MESSAGE_HANDLER(ChangeItemMessageHandler)
// 221.
ZONE_MESSAGE_HANDLER(ChangeDataMessageHandler)
// 222.
ZONE_MESSAGE_HANDLER(ChangeStringDataMessageHandler)
// 28.
ZONE_MESSAGE_HANDLER(JoinClubMessageHandler)
// 29.
ZONE_MESSAGE_HANDLER(LeaveClubMessageHandler)
// 250: one avatar already in the instance.
ZONE_MESSAGE_HANDLER(SpawnReplyMessageHandler)
// 248.
ZONE_MESSAGE_HANDLER(EnterMachineMessageHandler)
// 249.
ZONE_MESSAGE_HANDLER(ExitMachineMessageHandler)
// 88: an avatar leaves.
ZONE_MESSAGE_HANDLER(ExitMessageHandler)
// 225: a player's spawn record.
ZONE_MESSAGE_HANDLER(SpawnMessageHandler)
// 232.
ZONE_MESSAGE_HANDLER(InstanceFullMessageHandler)
// 172.
ZONE_MESSAGE_HANDLER(SpawnForbiddenMessageHandler)

#undef ZONE_MESSAGE_HANDLER

// The 16 handlers into the interface's table, in the zone's order.
void RegisterZoneMessageHandlers(NET::NetworkInterface& networkInterface, Client& client);

} // namespace ZoneManagement
