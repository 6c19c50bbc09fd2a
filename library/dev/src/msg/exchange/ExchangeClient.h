#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <boost/noncopyable.hpp>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/msg/exchange/ExchangeMessages.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class NetworkInterface;
}

namespace Exchange {

// Every event of a trade; what it means for the player is the listener's business.
class RequestHandler
{
public:
    virtual ~RequestHandler();
    virtual void HandleTimeout(unsigned int correlator) = 0;
    virtual void HandleExchange(unsigned int correlator, const ExchangeMsg& message) = 0;
    virtual void HandleAck(unsigned int correlator, const AckMsg& message) = 0;
    virtual void HandleFailed(unsigned int correlator, const FailedMsg& message) = 0;
    virtual void HandleMoney(const MoneyMsg& message) = 0;
    virtual void HandleAccept() = 0;
    virtual void HandleSucceeded(unsigned int correlator) = 0;
    virtual void HandleFinished() = 0;
    virtual void HandleAddItem(const ItemMsg& message) = 0;
    virtual void HandleRemoveItem(const ItemMsg& message) = 0;
    virtual void HandleCancel(const CancelMsg& message) = 0;
    virtual void HandleSetItem(const ItemMsg& message) = 0;
};

// The exchange service "EXC": correlators travel in the session header, and
// only trade requests (Start) are watched, for 10000 ms.
class Client : public NET::Timer, private boost::noncopyable, public virtual LuaPlus::Bound
{
public:
    template <class T>
    class MessageHandler;

    explicit Client(RequestHandler* listener);
    ~Client() override;

    void Initialize(NET::NetworkInterface* networkInterface, unsigned int streamId);

    unsigned int Start(unsigned int otherAvatarId, const std::string& text);
    void Ack(unsigned int correlator, unsigned int otherAvatarId);
    void SetMoney(unsigned int money);
    void AddItem(unsigned int id, unsigned int typeId, unsigned int quality, unsigned int quantity, std::uint16_t posX,
                 std::uint16_t posY);
    void RemoveItem(unsigned int id, unsigned int typeId, unsigned int quality, unsigned int quantity,
                    std::uint16_t posX, std::uint16_t posY);
    void SetItem(unsigned int id, unsigned int typeId, unsigned int quality, unsigned int quantity, std::uint16_t posX,
                 std::uint16_t posY);
    unsigned int Accept();
    void Cancel(unsigned int avatarId);

    void HandleScheduledEvent(std::uint32_t timerId) override;

    void HandleExchange(unsigned int correlator, const ExchangeMsg& message);
    void HandleFailed(unsigned int correlator, const FailedMsg& message);
    void HandleAck(unsigned int correlator, const AckMsg& message);
    void HandleSucceeded(unsigned int correlator, const NET::Empty& message);
    void HandleMoney(const MoneyMsg& message);
    void HandleAccept(const NET::Empty& message);
    void HandleFinished(const NET::Empty& message);
    void HandleAddItem(const ItemMsg& message);
    void HandleRemoveItem(const ItemMsg& message);
    void HandleSetItem(const ItemMsg& message);
    void HandleCancel(const CancelMsg& message);

    std::uint32_t GetStreamId() const { return streamId; }
    std::size_t CountPendingStarts() const { return pendingStarts.size(); }
    // Handlers reach the client through this: empty once it is destroyed.
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    template <class T>
    void Send(std::uint8_t command, const T& record, unsigned int correlator);
    void SendItem(std::uint8_t command, unsigned int id, unsigned int typeId, unsigned int quality,
                  unsigned int quantity, std::uint16_t posX, std::uint16_t posY);
    void ForgetStart(unsigned int correlator);

    RequestHandler* listener;
    NET::NetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    std::uint32_t correlatorCounter = 0;
    NET::TimerHandler timerHandler;
    std::uint64_t startTimeout = 10000;
    // correlator -> (schedule id, other avatar)
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> pendingStarts;
    std::shared_ptr<Client> self;
};

// Queued; reads one record and hands it to one receive method of the client,
// only for messages from the stream the client was bound to.
template <class T>
class Client::MessageHandler : public NET::MessageHandler
{
public:
    using PlainMethod = void (Client::*)(const T&);
    using CorrelatedMethod = void (Client::*)(unsigned int, const T&);

    MessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client, const char* catalogueName,
                   PlainMethod plain, CorrelatedMethod correlated);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    std::weak_ptr<Client> client;
    std::string catalogueName;
    PlainMethod plainMethod;
    CorrelatedMethod correlatedMethod;
};

} // namespace Exchange
