#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/sys/Log.h"

namespace NET {
class ClientNetworkInterface;
}

namespace MESSAGE {

// Told of the requests that end in an error reply or a time-out.
class BaseRequestHandler
{
public:
    virtual ~BaseRequestHandler();
    virtual void RequestError(unsigned int correlator, unsigned int errorCode) = 0;
    virtual void RequestTimeout(unsigned int correlator) = 0;
};

// A client of one server-side service on the main connection: numbers its
// requests, watches each with a one-shot time-out, holds back commands sent
// before it is bound, and installs the service's error-reply handler.
class BaseClient : public NET::Timer, private boost::noncopyable
{
public:
    // errorMessageType 0: the service has no error reply.
    BaseClient(const std::string& serviceCode, std::uint8_t errorMessageType, BaseRequestHandler* handler);
    ~BaseClient() override;

    void Initialize(NET::ClientNetworkInterface* networkInterface, unsigned int streamId);
    virtual void AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int streamId);

    // Serialization failures propagate as NET::Serializer::Exception.
    template <class T>
    void SendCommand(char command, const T& message, const char* serviceCode)
    {
        NET::Data body;
        NET::Serializer::ToData(message, body);
        SendBody(static_cast<std::uint8_t>(command), body, serviceCode);
    }

    void AddRequestTimer(unsigned int correlator, std::uint64_t delayMs);
    void RemoveRequestTimer(unsigned int correlator);
    void RemoveAllRequestTimers();
    void HandleScheduledEvent(std::uint32_t timerId) override;

    void ConnectionComplete();
    void ConnectionError();

    // The next correlator, 1 first.
    unsigned int NextCorrelator() { return ++requestCounter; }
    std::uint32_t GetRequestCounter() const { return requestCounter; }
    std::uint64_t GetRequestTimeout() const { return requestTimeout; }
    // Applies to the requests sent from now on.
    void SetRequestTimeout(std::uint64_t milliseconds) { requestTimeout = milliseconds; }
    BaseRequestHandler* GetRequestHandler() const { return requestHandler; }
    NET::ClientNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }
    const std::string& GetServiceCode() const { return serviceCode; }
    std::uint8_t GetErrorMessageType() const { return errorMessageType; }
    std::size_t CountPendingMessages() const { return pending.size(); }
    std::size_t CountRequestTimers() const { return requestTimers.size(); }
    NET::TimerHandler& GetTimerHandler() const { return *timerHandler; }

    // Handlers reach the client through this: empty once it is destroyed.
    std::weak_ptr<BaseClient> GetHandle() const { return self; }
    // Where the client's handlers log refusals.
    const SYS::LoggerPtr& GetClientLogger() const { return logger; }

protected:
    void SetClientLogger(const SYS::LoggerPtr& clientLogger) { logger = clientLogger; }

private:
    void SendBody(std::uint8_t command, const NET::Data& body, const char* serviceCode);

    std::uint32_t requestCounter = 0;
    std::uint64_t requestTimeout = 60000;
    BaseRequestHandler* requestHandler;
    NET::ClientNetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    std::unique_ptr<NET::TimerHandler> timerHandler;
    std::map<std::uint32_t, std::uint32_t> requestTimers;
    std::string serviceCode;
    std::uint8_t errorMessageType;
    std::vector<NET::RefCountedMessage> pending;
    // Owns nothing: the deleter does nothing, the count only tells the
    // handlers whether the client still lives.
    std::shared_ptr<BaseClient> self;
    SYS::LoggerPtr logger;
};

// The client behind a handle, or null with a DEBUG line when it is gone.
BaseClient* LockClient(const std::weak_ptr<BaseClient>& handle, const std::string& catalogueName);
// Peers share the main interface: a reply counts only from the stream the
// client was bound to; others are refused with a WARN on the client's logger.
bool IsFromServiceStream(const BaseClient& client, unsigned int streamId, const std::string& catalogueName);
// Both rules; the client when the message is to be handled.
BaseClient* AdmitReply(const std::weak_ptr<BaseClient>& handle, unsigned int streamId,
                       const std::string& catalogueName);

} // namespace MESSAGE
