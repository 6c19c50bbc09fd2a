#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/net/Timer.h"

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

    // Any command answers a request recorded without one.
    static constexpr int kAnyCommand = -1;
    // The command id of the back end's error replies, which answer any request.
    static constexpr int kErrorCommand = 255;

    // Correlators issued and not yet answered, newest kept: what replies may answer.
    static constexpr std::size_t kIssuedLimit = 10000;

    // timeout 0 arms no timer. A correlator already recorded keeps its record.
    // A request recorded is issued too (with any command, unless issued before).
    void RegisterRequest(std::uint32_t correlator, std::uint32_t streamId, std::uint64_t timeout,
                         int command = kAnyCommand);
    // A correlator handed out for a request of that command, sent or not yet.
    void Issue(std::uint32_t correlator, int command);
    // Answered otherwise (an error the transport reports, a final time-out).
    void Retire(std::uint32_t correlator);
    bool IsIssued(std::uint32_t correlator) const { return issued.count(correlator) != 0; }
    std::size_t CountIssued() const { return issued.size(); }

    // What a reply is to the requests in flight. Only an expected one reaches
    // its listener as a result: the others were never asked (a peer's
    // invention, a late or second reply) or answer under another command.
    enum class ReplyCheck
    {
        Expected,
        Unasked,
        WrongCommand
    };
    ReplyCheck CheckReply(std::uint32_t correlator, int command) const;
    // The command a request was recorded with; kAnyCommand when none or unknown.
    int GetCommand(std::uint32_t correlator) const;
    // Before a reply is decoded: an expected reply is settled (RegisterResponse);
    // one under another command is settled too, and its caller tells the
    // listener HandleError(c, 0, 2, WrongCommandText(...)) in place of a
    // result; an unasked one is logged and dropped, nothing else happens.
    ReplyCheck AcceptReply(std::uint32_t correlator, int command);
    static std::string WrongCommandText(int command, int asked);
    // Before a reply under a command the service has no handler for: one
    // that answers a request in flight is logged and settled, and its caller
    // tells the listener HandleError(c, 0, 2, UnhandledCommandText(command))
    // (true); an unasked one is logged and dropped (false).
    bool AcceptUnhandledReply(std::uint32_t correlator, int command);
    static std::string UnhandledCommandText(int command);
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
    // At most kDroppedLinesPerWindow lines a second about dropped replies.
    bool MayLogDropped();
    void LogUnasked(std::uint32_t correlator, int command);

    static constexpr std::uint32_t kDroppedLinesPerWindow = 10;
    static constexpr std::uint64_t kDroppedWindow = 1000;
    std::uint64_t droppedWindowStart = 0;
    std::uint32_t droppedLines = 0;
    std::uint32_t droppedUnlogged = 0;

    Client* client;
    ResponseHandler* listener;
    std::unique_ptr<NET::TimerHandler> timers;
    std::unordered_map<std::uint32_t, RequestRecord> requests;
    std::unordered_map<std::uint32_t, std::uint32_t> timerCorrelators;
    std::multimap<std::uint32_t, std::uint32_t> streamTimers;
    struct IssuedRecord
    {
        int command;
        std::uint64_t order;
    };
    std::unordered_map<std::uint32_t, IssuedRecord> issued;
    // Issue order to correlator: the oldest go first past the limit.
    std::map<std::uint64_t, std::uint32_t> issueOrder;
    std::uint64_t nextIssue = 0;
};

} // namespace JavaNET
