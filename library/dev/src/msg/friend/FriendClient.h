#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class NetworkInterface;
}

namespace Friend {

// The friend list answer (26): version, then the ids.
struct FriendListBody
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & ids;
    }

    std::vector<std::uint32_t> ids;
};

// Told of the friend service's answers; reply code 3 also stands for an
// answer that did not come in time.
class RequestHandler
{
public:
    virtual ~RequestHandler();
    virtual void HandleReply(unsigned int correlator, unsigned int replyCode) = 0;
    virtual void HandleFriendList(unsigned int correlator, const std::vector<std::uint32_t>& ids) = 0;
};

// The friend service "FRI": numbers its requests itself and watches each
// with a one-shot time-out on the process-wide reactor.
class Client : public NET::Timer, private boost::noncopyable
{
public:
    Client();
    ~Client() override;

    void SetNetworkInterface(NET::NetworkInterface* value) { networkInterface = value; }
    void SetStreamId(std::uint32_t value) { streamId = value; }
    void SetListener(RequestHandler* value) { listener = value; }
    void SetRequestTimeout(std::uint64_t milliseconds) { requestTimeout = milliseconds; }

    // Call once the interface and the stream id are set.
    void RegisterHandlers();

    // 0 when unbound; otherwise the request's correlator.
    unsigned int RequestFriendList();
    unsigned int SendRequest(char command, std::uint32_t avatarId);
    unsigned int AddFriendInCache(std::uint32_t avatarId);
    unsigned int AddFriendInDB(std::uint32_t avatarId);
    unsigned int RemoveFriend(std::uint32_t avatarId);

    void RemoveRequestTimer(unsigned int correlator);
    void SetFriendList(unsigned int correlator, const std::vector<std::uint32_t>& ids);
    void HandleScheduledEvent(std::uint32_t timerId) override;

    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }
    RequestHandler* GetListener() const { return listener; }
    const std::set<std::uint32_t>& GetFriends() const { return friends; }
    std::size_t CountPendingRequests() const { return pendingRequests.size(); }

    // Handlers reach the client through this: empty once it is destroyed.
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    unsigned int Send(std::uint8_t command, const NET::Data& body);

    NET::NetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    std::map<std::uint32_t, std::uint32_t> pendingRequests;
    NET::TimerHandler timerHandler;
    std::uint64_t requestTimeout = 60000;
    RequestHandler* listener = nullptr;
    std::uint32_t correlatorCounter = 0;
    std::set<std::uint32_t> friends;
    // Owns nothing: the count only tells the handlers whether the client lives.
    std::shared_ptr<Client> self;
};

// A reply handler of the friend client: queued, bound to the client through
// its handle and to the stream the client was bound to.
class FriendReplyHandler : public NET::MessageHandler
{
public:
    FriendReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, Client* client, const char* catalogueName);

    // Null once the client is gone.
    Client* GetClient() const { return client.lock().get(); }

protected:
    // Null when the message is to be dropped (client gone, foreign stream).
    Client* Admit(unsigned int streamId) const;

    std::weak_ptr<Client> client;
    std::string catalogueName;
};

class FriendListMessageHandler : public FriendReplyHandler
{
public:
    FriendListMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class ReplyMessageHandler : public FriendReplyHandler
{
public:
    ReplyMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Friend
