#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Timer.h"

class ACE_INET_Addr;
class ACE_Time_Value;

namespace NET {
class ClientNetworkInterface;
class NetworkInterface;
} // namespace NET

namespace MESSAGE {
struct ExperienceFailedMessage;
struct LearnResultMessage;
} // namespace MESSAGE

namespace Avatar {

class AvatarService;
class RequestHandler;

// The stream events of the service's own connection.
class ConnectionHandler : public NET::ConnectionHandler
{
public:
    explicit ConnectionHandler(AvatarService* service);
    ~ConnectionHandler() override;
    void ConnectionError(std::uint32_t streamId) override;
    void ConnectionAttemptFailed(std::uint32_t streamId) override;
    void ConnectionDrop(std::uint32_t streamId) override;
    void ConnectionComplete(std::uint32_t streamId) override;

private:
    AvatarService* service;
};

// The binding of the avatar service "AVA" to an interface and stream, its
// correlators and request time-outs, the Lua table "Avatar" with "Learn" and
// the learn results. Everything runs on the loop thread: the time-outs are
// armed through the bound interface, which calls them back there.
//
// The interface in use is not owned (but for Connect's) and must outlive the
// service or be left by binding elsewhere first.
class AvatarService : public NET::Timer, public virtual LuaPlus::Bound
{
public:
    using LearnSuccessObserver = std::function<void(const MESSAGE::LearnResultMessage&)>;
    using LearnFailedObserver = std::function<void(const MESSAGE::ExperienceFailedMessage&)>;

    explicit AvatarService(RequestHandler* requestHandler);
    ~AvatarService() override;
    AvatarService(const AvatarService&) = delete;
    AvatarService& operator=(const AvatarService&) = delete;

    // A request's time-out.
    void HandleScheduledEvent(std::uint32_t timerId) override;
    // The table "Avatar" of `parent` (made when missing) with "__object" and "Learn".
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& parent);

    // Binds without registering the reply handlers.
    void Attach(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    // A connection of the service's own, on an interface it owns.
    void Connect(const ACE_INET_Addr& address);

    void SetRequestHandler(RequestHandler* handler) { requestHandler = handler; }
    RequestHandler* GetRequestHandler() const { return requestHandler; }
    void SetStreamId(std::uint32_t id) { streamId = id; }
    std::uint32_t GetStreamId() const { return streamId; }
    void SetServiceUser(bool on) { serviceUser = on; }
    void SetLearnSuccessObserver(LearnSuccessObserver observer) { learnSuccessObserver = std::move(observer); }
    void SetLearnFailedObserver(LearnFailedObserver observer) { learnFailedObserver = std::move(observer); }
    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }

    // Own-connection mode: one reactor pass of at most maxWait, then the
    // received messages; or only the latter.
    void HandleEvents(const ACE_Time_Value& maxWait);
    void DispatchMessages();

    // The pending request of that correlator (the one of the lowest timer id)
    // ends: its time-out is cancelled. False when none is pending.
    bool RemoveRequest(unsigned int correlator);
    std::size_t CountPendingRequests() const { return pendingRequests.size(); }
    unsigned int GetLastReplyCode() const { return lastReplyCode; }
    void SetLastReplyCode(unsigned int code) { lastReplyCode = code; }

    // Lua: Avatar:Learn(value, name, first table, second table, callback).
    void Learn(double value, const std::string& name, LuaPlus::LuaObject first, LuaPlus::LuaObject second,
               LuaPlus::LuaObject callback);
    const LuaPlus::LuaObject& GetLearnCallback() const { return learnCallback; }
    // The answers of the learn requests (80 and 144).
    void OnLearnSuccess(const MESSAGE::LearnResultMessage& result);
    void OnLearnFailed(const MESSAGE::ExperienceFailedMessage& failure);

protected:
    enum class Push { Plain, Reliable };
    enum class Timeout { None, BeforePush, AfterPush };

    // Binds, and readies the interface's retransmitter for the reliable
    // requests.
    void Bind(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    // Leaves the interface in use: its pending requests time out now.
    void Detach();
    // Removes the handler of the type when it is one of this service's.
    void RemoveOwnHandler(std::uint8_t type);

    // The sending steps of a request: 0 unbound, else the correlator, which
    // `makeBody` gets to write into the body.
    template <class MakeBody>
    unsigned int SendRequest(std::uint8_t command, Timeout timeout, Push push, MakeBody makeBody)
    {
        if (streamId == 0)
            return 0;
        const unsigned int correlator = ++correlatorCounter;
        if (!networkInterface)
            return 0;
        const NET::Data body = makeBody(correlator);
        SendMessage(command, body, correlator, timeout, push);
        return correlator;
    }
    void SendMessage(std::uint8_t command, const NET::Data& body, unsigned int correlator, Timeout timeout,
                     Push push);

private:
    void AddRequestTimer(unsigned int correlator);
    void FailPendingRequests();

    NET::NetworkInterface* networkInterface = nullptr;
    // Outlives the owned interface, which may still report to it.
    std::unique_ptr<ConnectionHandler> connectionHandler;
    std::unique_ptr<NET::ClientNetworkInterface> ownedInterface;
    RequestHandler* requestHandler;
    // Bound to the interface in use; null while detached.
    std::unique_ptr<NET::TimerHandler> requestTimers;
    // Timer id to correlator.
    std::map<std::uint32_t, std::uint32_t> pendingRequests;
    std::uint32_t streamId = 0;
    std::uint32_t correlatorCounter = 0;
    std::uint32_t lastReplyCode = 0;
    std::uint64_t requestTimeout = 60000;
    bool serviceUser = false;
    LearnSuccessObserver learnSuccessObserver;
    LearnFailedObserver learnFailedObserver;
    LuaPlus::LuaObject learnCallback;
};

} // namespace Avatar
