#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include <boost/noncopyable.hpp>

#include "library/dev/src/net/MessageHandler.h"

namespace NET {
class NetworkInterface;
}

namespace Achievement {

// One achievement event: the avatar and its achievements.
struct AchievementData
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & achievements;
    }

    std::uint32_t avatarId = 0;
    std::set<std::uint32_t> achievements;
};

class RequestHandler
{
public:
    virtual ~RequestHandler();
    virtual void HandleAchievementEvent(const AchievementData& data) = 0;
};

// Only listens: the achievement service pushes events (93) on the main connection.
class Client : private boost::noncopyable
{
public:
    Client();
    ~Client();

    void SetNetworkInterface(NET::NetworkInterface* value) { networkInterface = value; }
    void SetStreamId(std::uint32_t value) { streamId = value; }
    void SetListener(RequestHandler* value) { listener = value; }

    // Call once the connection exists.
    void RegisterHandlers();

    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }
    RequestHandler* GetListener() const { return listener; }
    // Handlers reach the receiver through this: empty once it is destroyed.
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    NET::NetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    RequestHandler* listener = nullptr;
    std::shared_ptr<Client> self;
};

// Queued; acts only on events from the stream the receiver was bound to.
class AchievementMessageHandler : public NET::MessageHandler
{
public:
    AchievementMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    std::weak_ptr<Client> client;
};

} // namespace Achievement
