#include "library/dev/src/javanet/RequestManager.h"

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/javanet/JavaNETLog.h"
#include "library/dev/src/javanet/ResponseHandler.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"

namespace JavaNET {

RequestManager::RequestManager(ResponseHandler* listener_, Client* client_,
                               NET::ClientNetworkInterface& networkInterface)
    : client(client_)
    , listener(listener_)
    , timers(std::make_unique<NET::TimerHandler>(&networkInterface))
{
}

RequestManager::~RequestManager()
{
    for (const auto& entry : timerCorrelators)
        timers->CancelTimer(entry.first);
    timerCorrelators.clear();
    requests.clear();
    streamTimers.clear();
}

void RequestManager::RegisterRequest(std::uint32_t correlator, std::uint32_t streamId, std::uint64_t timeout,
                                     int command)
{
    if (requests.count(correlator) != 0)
        return;
    if (!IsIssued(correlator) || command != kAnyCommand)
        Issue(correlator, command);
    std::uint32_t timerId = 0;
    if (timeout != 0) {
        timerId = timers->ScheduleTimer(this, timeout);
        if (timerId != 0) {
            timerCorrelators[timerId] = correlator;
            streamTimers.emplace(streamId, timerId);
        }
    }
    requests.emplace(correlator, RequestRecord{timerId, streamId, NET::GetTime()});
}

void RequestManager::Issue(std::uint32_t correlator, int command)
{
    Retire(correlator);
    issued.emplace(correlator, IssuedRecord{command, nextIssue});
    issueOrder.emplace(nextIssue++, correlator);
    while (issued.size() > kIssuedLimit) {
        issued.erase(issueOrder.begin()->second);
        issueOrder.erase(issueOrder.begin());
    }
}

void RequestManager::Retire(std::uint32_t correlator)
{
    const auto found = issued.find(correlator);
    if (found == issued.end())
        return;
    issueOrder.erase(found->second.order);
    issued.erase(found);
}

RequestManager::ReplyCheck RequestManager::CheckReply(std::uint32_t correlator, int command) const
{
    const auto found = issued.find(correlator);
    if (found == issued.end())
        return ReplyCheck::Unasked;
    const int asked = found->second.command;
    if (asked == kAnyCommand || command == kErrorCommand || command == asked)
        return ReplyCheck::Expected;
    return ReplyCheck::WrongCommand;
}

bool RequestManager::MayLogDropped()
{
    const std::uint64_t now = NET::GetTime();
    if (droppedLines == 0 || now - droppedWindowStart >= kDroppedWindow) {
        droppedWindowStart = now;
        droppedLines = 0;
    }
    if (droppedLines >= kDroppedLinesPerWindow) {
        ++droppedUnlogged;
        return false;
    }
    ++droppedLines;
    return true;
}

void RequestManager::LogUnasked(std::uint32_t correlator, int command)
{
    if (!MayLogDropped())
        return;
    SYS_LOG_ERROR(GetLogger(), "RequestManager",
                  "response received to unregistered correlator: %u (command %d, dropped; %u more not logged)",
                  correlator, command, droppedUnlogged);
    droppedUnlogged = 0;
}

std::string RequestManager::WrongCommandText(int command, int asked)
{
    return "Reply of command " + std::to_string(command) + " to a request of command " + std::to_string(asked);
}

RequestManager::ReplyCheck RequestManager::AcceptReply(std::uint32_t correlator, int command)
{
    const ReplyCheck check = CheckReply(correlator, command);
    if (check == ReplyCheck::Unasked) {
        LogUnasked(correlator, command);
        return check;
    }
    if (check == ReplyCheck::WrongCommand && MayLogDropped()) {
        SYS_LOG_ERROR(GetLogger(), "RequestManager", "[%s] Correlator [%u]: %s, the call fails (%u more not logged)",
                      client->GetServiceCode().c_str(), correlator,
                      WrongCommandText(command, GetCommand(correlator)).c_str(), droppedUnlogged);
        droppedUnlogged = 0;
    }
    RegisterResponse(correlator);
    return check;
}

std::string RequestManager::UnhandledCommandText(int command)
{
    return "Reply of command " + std::to_string(command) + ", which the service does not handle";
}

bool RequestManager::AcceptUnhandledReply(std::uint32_t correlator, int command)
{
    if (CheckReply(correlator, command) == ReplyCheck::Unasked) {
        LogUnasked(correlator, command);
        return false;
    }
    if (MayLogDropped()) {
        SYS_LOG_ERROR(GetLogger(), "RequestManager", "[%s] Correlator [%u]: %s, the call fails (%u more not logged)",
                      client->GetServiceCode().c_str(), correlator, UnhandledCommandText(command).c_str(),
                      droppedUnlogged);
        droppedUnlogged = 0;
    }
    RegisterResponse(correlator);
    return true;
}

int RequestManager::GetCommand(std::uint32_t correlator) const
{
    const auto found = issued.find(correlator);
    return found == issued.end() ? kAnyCommand : found->second.command;
}

void RequestManager::RegisterResponse(std::uint32_t correlator)
{
    Retire(correlator);
    const auto found = requests.find(correlator);
    if (found == requests.end()) {
        SYS_LOG_ERROR(GetLogger(), "RequestManager", "response received to unregistered correlator: %u", correlator);
        return;
    }
    const RequestRecord record = found->second;
    if (record.timerId != 0)
        timers->CancelTimer(record.timerId);
    client->AcknowledgeResponse(record.streamId, correlator);
    SYS_LOG_DEBUG(GetLogger(), "RequestManager", "STAT Service [%s] Correlator [%u] Request time [%llu ms]",
                  client->GetServiceCode().c_str(), correlator,
                  static_cast<unsigned long long>(NET::GetTime() - record.sendTime));
    timerCorrelators.erase(record.timerId);
    client->RemoveRequestByCorrelator(correlator);
    EraseStreamTimer(record.streamId, record.timerId);
    // The call outs may have dropped the stream's requests, or registered
    // this correlator afresh: only the record settled here goes.
    const auto settled = requests.find(correlator);
    if (settled != requests.end() && settled->second.timerId == record.timerId &&
        settled->second.streamId == record.streamId)
        requests.erase(settled);
}

void RequestManager::HandleScheduledEvent(std::uint32_t timerId)
{
    const auto timer = timerCorrelators.find(timerId);
    const auto found = timer != timerCorrelators.end() ? requests.find(timer->second) : requests.end();
    if (found == requests.end()) {
        SYS_LOG_ERROR(GetLogger(), "RequestManager", "request timeout on unknown schedule id!? : %u", timerId);
        if (timer != timerCorrelators.end())
            timerCorrelators.erase(timer);
        return;
    }
    const std::uint32_t correlator = timer->second;
    const RequestRecord record = found->second;
    SYS_LOG_WARN(GetLogger(), "RequestManager", "Request timeout  [%s] Correlator [%u] Stream[%u]",
                 client->GetServiceCode().c_str(), correlator, record.streamId);
    timerCorrelators.erase(timer);
    requests.erase(found);
    // The fired pair would otherwise stay until the stream's end is reported,
    // which for some streams is never.
    EraseStreamTimer(record.streamId, timerId);
    if (!client->HandleRequestTimeout(record.streamId, correlator))
        return;
    // Answered by its time-out: a reply after it has nobody waiting.
    Retire(correlator);
    if (listener)
        listener->HandleTimeout(correlator);
}

std::uint32_t RequestManager::GetTimerId(std::uint32_t correlator) const
{
    const auto found = requests.find(correlator);
    return found != requests.end() ? found->second.timerId : 0;
}

void RequestManager::EraseStreamTimer(std::uint32_t streamId, std::uint32_t timerId)
{
    const auto range = streamTimers.equal_range(streamId);
    for (auto it = range.first; it != range.second;) {
        if (it->second == timerId)
            it = streamTimers.erase(it);
        else
            ++it;
    }
}

void RequestManager::GetPendingCorrelators(std::uint32_t streamId, std::vector<std::uint32_t>& out) const
{
    const auto range = streamTimers.equal_range(streamId);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == 0)
            continue;
        const auto timer = timerCorrelators.find(it->second);
        if (timer != timerCorrelators.end())
            out.push_back(timer->second);
    }
}

void RequestManager::ForgetStream(std::uint32_t streamId)
{
    const auto range = streamTimers.equal_range(streamId);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == 0)
            continue;
        timers->CancelTimer(it->second);
        const auto timer = timerCorrelators.find(it->second);
        if (timer != timerCorrelators.end()) {
            requests.erase(timer->second);
            timerCorrelators.erase(timer);
        }
    }
    streamTimers.erase(streamId);
}

} // namespace JavaNET
