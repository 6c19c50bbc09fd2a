#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/Timer.h"

namespace NET {
class ClientNetworkInterface;
}

namespace JavaNET {

class Client;
class ResponseHandler;

// A client's record of its requests on the wire: stream, send time and a
// one-shot time-out timer on the client's interface for each correlator.
// Settles a request when its reply arrives and turns an expired timer into
// a resend or the listener's HandleTimeout. Runs on the thread that pumps
// the interface; no reference into a table is held across a call out, as
// the client and its transport may come back here.
class RequestManager : public NET::Timer
{
public:
    RequestManager(ResponseHandler* listener, Client* client, NET::ClientNetworkInterface& networkInterface);
    ~RequestManager() override;
    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    // timeout 0 arms no timer. A correlator already recorded keeps its record.
    void RegisterRequest(std::uint32_t correlator, std::uint32_t streamId, std::uint64_t timeout);
    // Before a reply is decoded; an unknown correlator is logged only.
    void RegisterResponse(std::uint32_t correlator);
    void HandleScheduledEvent(std::uint32_t timerId) override;
    // The correlators still timed on the stream, in the order they were sent.
    void GetPendingCorrelators(std::uint32_t streamId, std::vector<std::uint32_t>& out) const;
    // Drops the timed requests of an ended stream.
    void ForgetStream(std::uint32_t streamId);

    bool IsRegistered(std::uint32_t correlator) const { return requests.count(correlator) != 0; }
    // The armed time-out timer of a request, 0 when none (tests fire it by hand).
    std::uint32_t GetTimerId(std::uint32_t correlator) const;
    std::size_t CountRequests() const { return requests.size(); }
    std::size_t CountTimers() const { return timerCorrelators.size(); }
    std::size_t CountStreamTimers() const { return streamTimers.size(); }

private:
    struct RequestRecord
    {
        std::uint32_t timerId;
        std::uint32_t streamId;
        std::uint64_t sendTime;
    };

    void EraseStreamTimer(std::uint32_t streamId, std::uint32_t timerId);

    Client* client;
    ResponseHandler* listener;
    std::unique_ptr<NET::TimerHandler> timers;
    std::unordered_map<std::uint32_t, RequestRecord> requests;
    std::unordered_map<std::uint32_t, std::uint32_t> timerCorrelators;
    std::multimap<std::uint32_t, std::uint32_t> streamTimers;
};

} // namespace JavaNET
