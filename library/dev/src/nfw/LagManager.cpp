/*
 * Judges the connection of each active stream from its keep-alives. A keep-alive re-arms the
 * stream's time-out, then adds one desync and one lag sample, and EvaluateLag trims both windows,
 * refreshes the averages and calls the action handler when a limit is crossed. Per-stream state
 * sits in maps keyed by stream id, while the high-lag flag and the limits are shared by all
 * streams. Initialize must run before keep-alives can arrive, since it registers the message
 * handlers, and a stream must be activated before its keep-alives count.
 */
#include "library/dev/src/nfw/LagManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/NFWLog.h"
#include "library/dev/src/sys/Option.h"

namespace NFW {
namespace Common {

namespace {

unsigned short RoundToUShort(double value)
{
    // Halves round up: 100.5 gives 101 and 100.4 gives 100. The callers pass a mean or median of
    // unsigned short values, so the result fits the type.
    return static_cast<unsigned short>(std::floor(value + 0.5));
}

} // namespace

LagActionHandler::~LagActionHandler() = default;

// The callbacks with empty bodies are optional; a handler has to implement only the pure virtual
// ones.
void LagActionHandler::OnMaxLagThresholdReached(double)
{
}

void LagActionHandler::OnLowLagThresholdReached(double)
{
}

void LagActionHandler::OnTooMuchMedianLag(unsigned int, unsigned short, double)
{
}

std::uint32_t LagActionHandler::GetIdleTime()
{
    return 0;
}

void LagActionHandler::OnStreamNotice(unsigned int)
{
}

LagInfo::~LagInfo() = default;

unsigned short LagInfo::ComputeAverageLagWithLagList() const
{
    if (samples.empty())
        return 0;
    double sum = 0.0;
    for (const unsigned short sample : samples)
        sum += sample;
    const double mean = sum / static_cast<double>(samples.size());
    SYS_LOG_INFO(GetLagLogger(), "LagInfo", "Average lag: %g, samples: %zu", mean, samples.size());
    return RoundToUShort(mean);
}

unsigned short LagInfo::GetMedianLag() const
{
    if (samples.empty())
        return 0;
    // Sorts a copy, because the list's order is the samples' age and the window drops from its
    // front.
    std::vector<unsigned short> sorted(samples.begin(), samples.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1)
        return sorted[middle];
    // An even count takes the mean of the two middle values: 10, 30, 40, 200 gives 35.
    return RoundToUShort((static_cast<double>(sorted[middle - 1]) + sorted[middle]) * 0.5);
}

double LagInfo::GetAverageLag() const
{
    // -1 can mark an empty cache because a computed average is never negative. EvaluateLag fills
    // the cache only when a window is configured; without one, each call computes the mean anew.
    return averageLag == -1.0 ? ComputeAverageLagWithLagList() : averageLag;
}

bool LagManager::ReadNonZero(SYS_Option& options, const char* key, std::uint64_t& value)
{
    std::uint32_t read = 0;
    const std::uint32_t none = 0;
    // On failure `value` keeps what it held, so a limit that was never configured stays 0, which
    // switches its feature off.
    if (!options.Get(key, &read, 1, &none) || read == 0)
        return false;
    value = read;
    return true;
}

LagManager::LagManager()
    : timerHandler(std::make_unique<NET::TimerHandler>())
{
}

// The message handlers keep a raw pointer to this object, so UnregisterMessageHandlers has to be
// called before destruction; the destructor has no interface to do it with.
LagManager::~LagManager()
{
    keepAliveTimers.clear();
    lagInfos.clear();
    desyncSamples.clear();
    averageDesync.clear();
    activeStreams.clear();
    timerHandler.reset();
}

void LagManager::Initialize(SYS_Option& options, NET::Synchronizer* synchronizer_,
                            NET::NetworkInterface& networkInterface)
{
    // Without the section the limits keep their current values, and the handlers and timers below
    // are still set up.
    if (!options.SetSection("LagManager")) {
        SYS_LOG_INFO(GetLagLogger(), "LagManager", "LagManager options not specified");
    } else {
        if (ReadNonZero(options, "AliveTimeOut", keepAliveTimeOut))
            SYS_LOG_DEBUG(GetLagLogger(), "LagManager", "Setting KeepAliveTimeOut: %llu",
                          static_cast<unsigned long long>(keepAliveTimeOut));
        else
            SYS_LOG_ERROR(GetLagLogger(), "LagManager", "Could not read KeepAlive TimeOut value");
        if (ReadNonZero(options, "MaxAuthorizedPing", maxAuthorizedPing))
            SYS_LOG_DEBUG(GetLagLogger(), "LagManager", "Setting MaxAuthorizedPing: %llu",
                          static_cast<unsigned long long>(maxAuthorizedPing));
        else
            SYS_LOG_ERROR(GetLagLogger(), "LagManager", "Could not read MaxAuthorizedPing value");
        // The desync limit falls back to the ping limit when Get returns false. Unlike the values
        // read through ReadNonZero, a 0 that Get accepts is taken as the limit.
        maxAuthorizedDesynchro = maxAuthorizedPing;
        std::uint32_t desynchro = 0;
        const std::uint32_t none = 0;
        if (options.Get("MaxAuthorizedDesynchro", &desynchro, 1, &none))
            maxAuthorizedDesynchro = desynchro;
        SYS_LOG_DEBUG(GetLagLogger(), "LagManager", "Setting MaxAuthorizedDesynchro: %llu",
                      static_cast<unsigned long long>(maxAuthorizedDesynchro));
        if (ReadNonZero(options, "SamplesRequired", samplesRequired))
            SYS_LOG_DEBUG(GetLagLogger(), "LagManager", "Setting SamplesRequired: %llu",
                          static_cast<unsigned long long>(samplesRequired));
        else
            SYS_LOG_ERROR(GetLagLogger(), "LagManager", "Could not read SamplesRequired value");
        std::uint32_t minimum = 0;
        if (options.Get("MinLagToLog", &minimum, 1, &none))
            minLagToLog = minimum;
    }
    synchronizer = synchronizer_;
    // The pointers kept here later tell UnregisterMessageHandlers that there is something to
    // remove; this class does not delete the handlers itself.
    keepAliveHandler = new KeepAliveMessageHandler(&networkInterface, this);
    stopKeepAliveHandler = new StopKeepAliveMessageHandler(&networkInterface, this);
    networkInterface.AddMessageHandler(keepAliveHandler);
    networkInterface.AddMessageHandler(stopKeepAliveHandler);
    // Timers of the old handler would name ids the new one never gave.
    keepAliveTimers.clear();
    timerHandler = std::make_unique<NET::TimerHandler>(&networkInterface);
}

void LagManager::UnregisterMessageHandlers(NET::NetworkInterface& networkInterface)
{
    if (keepAliveHandler)
        networkInterface.RemoveMessageHandler(Client::kKeepAliveMessage);
    if (stopKeepAliveHandler)
        networkInterface.RemoveMessageHandler(Client::kStopKeepAliveMessage);
    // Cleared so that a second call removes nothing.
    keepAliveHandler = nullptr;
    stopKeepAliveHandler = nullptr;
}

bool LagManager::ActivateForNewStreamId(unsigned int streamId, bool keepIfKnown)
{
    const auto found = activeStreams.find(streamId);
    // With `keepIfKnown` a stopped stream stays stopped and the call returns false. Without it, a
    // known stream is switched on again, and samples it already has stay in its window.
    if (found != activeStreams.end() && keepIfKnown)
        return found->second;
    SYS_LOG_INFO(GetLagLogger(), "LagManager", "Activating LagManager for streamId %u", streamId);
    activeStreams[streamId] = true;
    return true;
}

void LagManager::StopForStreamId(unsigned int streamId)
{
    const auto found = activeStreams.find(streamId);
    if (found == activeStreams.end()) {
        SYS_LOG_WARN(GetLagLogger(), "LagManager", "Trying to stop LagManager for unknown streamId %u", streamId);
        return;
    }
    // The entry is set to false, not erased, so that ActivateForNewStreamId can still tell a
    // stopped stream from a new one. The samples stay too, but GetAverageLag and GetLastLag no
    // longer report them.
    found->second = false;
    const auto timer = keepAliveTimers.find(streamId);
    if (timer != keepAliveTimers.end()) {
        timerHandler->CancelTimer(timer->second);
        keepAliveTimers.erase(timer);
    }
}

void LagManager::StopAllTimers()
{
    for (const auto& timer : keepAliveTimers)
        timerHandler->CancelTimer(timer.second);
    // Streams remain active: the next keep-alive arms a new timer, if a time-out is configured,
    // and starts the windows from empty.
    keepAliveTimers.clear();
    desyncSamples.clear();
    averageDesync.clear();
    lagInfos.clear();
}

// Does nothing by default, so the stream stays active and its time-out keeps running unless an
// override acts on the message.
void LagManager::HandleStopKeepAliveMessage(unsigned int, const StopKeepAliveMessage&)
{
}

bool LagManager::IsActive(unsigned int streamId) const
{
    const auto found = activeStreams.find(streamId);
    return found != activeStreams.end() && found->second;
}

double LagManager::GetAverageLag(unsigned int streamId) const
{
    // -1 means no average is known, which keeps it apart from a real average of 0. GetLastLag has
    // no such mark: its 0 can be a sample or the lack of one.
    if (!IsActive(streamId))
        return -1.0;
    const auto found = lagInfos.find(streamId);
    if (found == lagInfos.end())
        return -1.0;
    return found->second.GetAverageLag();
}

unsigned short LagManager::GetLastLag(unsigned int streamId) const
{
    if (!IsActive(streamId))
        return 0;
    const auto found = lagInfos.find(streamId);
    if (found == lagInfos.end() || found->second.samples.empty())
        return 0;
    return found->second.samples.back();
}

double LagManager::GetAverageDesync(unsigned int streamId) const
{
    const auto found = desyncSamples.find(streamId);
    if (found == desyncSamples.end() || found->second.empty())
        return 0.0;
    // Samples keep their sign, so 50 and -50 average to 0. Stopped streams are answered as well,
    // as there is no activity check.
    double sum = 0.0;
    for (const double sample : found->second)
        sum += sample;
    return sum / static_cast<double>(found->second.size());
}

void LagManager::RearmKeepAliveTimer(unsigned int streamId)
{
    const auto found = keepAliveTimers.find(streamId);
    // Cancelling first keeps one timer per stream, so the time-out counts from the latest
    // keep-alive and not from an earlier one.
    if (found != keepAliveTimers.end())
        timerHandler->CancelTimer(found->second);
    keepAliveTimers[streamId] = timerHandler->ScheduleTimer(this, keepAliveTimeOut);
}

void LagManager::HandleScheduledEvent(std::uint32_t timerId)
{
    const auto byTimer = [timerId](const std::pair<const unsigned int, std::uint32_t>& entry) {
        return entry.second == timerId;
    };
    const auto found = std::find_if(keepAliveTimers.begin(), keepAliveTimers.end(), byTimer);
    // An id no longer in the map belongs to a timer that was cancelled or replaced, so its event
    // is ignored.
    if (found == keepAliveTimers.end())
        return;
    // Copied before the callback, which may erase the entry `found` points to.
    const unsigned int streamId = found->first;
    SYS_LOG_TRACE(GetLagLogger(), "LagManager", "keep alive timer %u for streamId %u", timerId, streamId);
    if (LagActionHandler* const handler = HandlerFor("keep-alive time-out"))
        handler->OnKeepAliveTimeOut(streamId);
    // The callback may have changed the map.
    const auto again = std::find_if(keepAliveTimers.begin(), keepAliveTimers.end(), byTimer);
    // The second search goes by timer id. If the callback re-armed the stream, the entry holds a
    // new id, is not matched and survives; if it stopped the stream, nothing is left to erase.
    if (again != keepAliveTimers.end())
        keepAliveTimers.erase(again);
}

LagActionHandler* LagManager::HandlerFor(const char* what)
{
    // One flag covers all callbacks, so only the first one skipped is named in the log.
    if (!lagActionHandler && !warnedNoHandler) {
        warnedNoHandler = true;
        SYS_LOG_WARN(GetLagLogger(), "LagManager", "No lag action handler set yet: %s callback skipped", what);
    }
    return lagActionHandler;
}

std::uint64_t LagManager::GetNow() const
{
    if (synchronizer && synchronizer->GetEngine())
        return synchronizer->GetTimeInMs();
    return NET::GetTime();
}

void LagManager::HandleKeepAliveMessage(unsigned int streamId, const KeepAliveMessage& message)
{
    SYS_LOG_INFO(GetLagLogger(), "LagManager", "Handling KeepAliveMessage:  sent date=%llu idle time=%ums lag estimation=%ums",
                 static_cast<unsigned long long>(message.sentDate), message.idleTime,
                 static_cast<unsigned int>(message.lagEstimation));
    if (!IsActive(streamId)) {
        SYS_LOG_WARN(GetLagLogger(), "LagManager", "Received KeepAlive for Deactived stream %u", streamId);
        return;
    }
    // The time-out works on its own: with a ping limit of 0 the timer is still re-armed, but no
    // samples are taken and no lag or desync verdicts follow.
    if (keepAliveTimeOut != 0)
        RearmKeepAliveTimer(streamId);
    if (maxAuthorizedPing == 0)
        return;
    // Both lists must grow by one before EvaluateLag runs, since it trims at most one sample from
    // each and needs both to exist.
    ComputeNewDesyncValue(streamId, message);
    LagInfo& info = lagInfos[streamId];
    info.samples.push_back(GetLagEstimation(streamId, message));
    EvaluateLag(streamId);
}

template <class List>
void LagManager::BoundUnwindowed(List& samples)
{
    if (samples.size() <= kMaxSamplesKept)
        return;
    // Dropping one is enough, as a keep-alive adds one sample to each list: 65537 becomes 65536.
    samples.pop_front();
    if (!warnedUnbounded) {
        warnedUnbounded = true;
        SYS_LOG_WARN(GetLagLogger(), "LagManager",
                     "More than %zu lag samples without a window: the oldest ones are dropped", kMaxSamplesKept);
    }
}

void LagManager::ComputeNewDesyncValue(unsigned int streamId, const KeepAliveMessage& message)
{
    const std::uint64_t now = GetNow();
    // The unsigned difference is read as signed, so a sender whose clock is ahead gives a small
    // negative value: now 1000 and sent 1200 give -200, not a huge number. The value contains the
    // travel time as well as the clock offset.
    const double desync = static_cast<double>(static_cast<std::int64_t>(now - message.sentDate));
    SYS_LOG_INFO(GetLagLogger(), "LagManager", "Desync: %g (now=%llu, sent date=%llu)", desync,
                 static_cast<unsigned long long>(now), static_cast<unsigned long long>(message.sentDate));
    desyncSamples[streamId].push_back(desync);
}

void LagManager::EvaluateLag(unsigned int streamId)
{
    if (!IsActive(streamId))
        return;
    const auto desyncs = desyncSamples.find(streamId);
    const auto info = lagInfos.find(streamId);
    if (desyncs == desyncSamples.end() || info == lagInfos.end())
        return;
    // Without a window the samples are only collected and bounded; no verdict is ever reached.
    if (samplesRequired == 0) {
        BoundUnwindowed(desyncs->second);
        BoundUnwindowed(info->second.samples);
        return;
    }
    std::list<unsigned short>& samples = info->second.samples;
    if (desyncs->second.size() > samplesRequired)
        desyncs->second.pop_front();
    if (samples.size() > samplesRequired)
        samples.pop_front();
    const unsigned short average = info->second.ComputeAverageLagWithLagList();
    // The averages are refreshed before the check for a full window, so the getters already answer
    // while it is filling.
    info->second.averageLag = average;
    const double averageDesyncValue = GetAverageDesync(streamId);
    averageDesync[streamId] = averageDesyncValue;
    // Verdicts wait for a full window, so a few early samples cannot raise an alarm: with 5
    // required, the first four keep-alives end here.
    if (samples.size() != samplesRequired || samples.empty() || desyncs->second.empty())
        return;
    LogLagAndDesyncForStreamId(streamId, samples.back(), average, desyncs->second.back(), averageDesyncValue);
    // High lag takes precedence, so desync is reported only when the average lag is within its
    // limit. The call repeats on each keep-alive while the average stays above it.
    if (average > maxAuthorizedPing) {
        if (LagActionHandler* const handler = HandlerFor("too much lag"))
            handler->OnTooMuchLag(streamId, average, averageDesyncValue);
    } else if (std::fabs(averageDesyncValue) > static_cast<double>(maxAuthorizedDesynchro)) {
        if (LagActionHandler* const handler = HandlerFor("too much desync"))
            handler->OnTooMuchDesync(streamId, average, averageDesyncValue);
    }
    // Tested apart from the average because one spike moves the mean far more than the median: 50,
    // 50, 50, 50, 2000 has an average of 440 but a median of 50.
    const unsigned short median = info->second.GetMedianLag();
    if (median > maxAuthorizedPing) {
        if (LagActionHandler* const handler = HandlerFor("too much median lag"))
            handler->OnTooMuchMedianLag(streamId, median, averageDesyncValue);
    }
    // Two limits keep the state from flickering. With 200 and 150, an average of 210 sets the
    // flag, 180 leaves it set and 140 clears it, and each change is reported once.
    if (!tooMuchLag && average > highLagLimit) {
        if (LagActionHandler* const handler = HandlerFor("high lag"))
            handler->OnMaxLagThresholdReached(average);
        // Changes even without a handler, so IsTooMuchLag stays correct.
        tooMuchLag = true;
    } else if (tooMuchLag && average < lowLagLimit) {
        if (LagActionHandler* const handler = HandlerFor("low lag"))
            handler->OnLowLagThresholdReached(average);
        tooMuchLag = false;
    }
}

void LagManager::LogLagAndDesyncForStreamId(unsigned int streamId, unsigned short ping, unsigned short averagePing,
                                            double desync, double averageDesyncValue)
{
    const unsigned int avatarId = GetAvatarIdForStreamId(streamId);
    // Ordinary values go to DEBUG and the rest to INFO. With `minLagToLog` at 100, ping 80 with
    // desync 40 is quiet, while desync 60, a negative desync or a ping of 0 is not. At 0 nothing
    // is quiet.
    const bool quiet = static_cast<std::uint16_t>(ping) > 0 && static_cast<std::uint16_t>(ping) <= static_cast<std::uint16_t>(minLagToLog) &&
                       desync > 0 && desync <= minLagToLog * 0.5;
    if (quiet)
        SYS_LOG_DEBUG(GetLagLogger(), "LagManager", "streamId %u (ava %u) Ping %u, avg %u - Desync %.0f, avg %.0f",
                      streamId, avatarId, static_cast<unsigned int>(ping), static_cast<unsigned int>(averagePing),
                      desync, averageDesyncValue);
    else
        SYS_LOG_INFO(GetLagLogger(), "LagManager", "streamId %u (ava %u) Ping %u, avg %u - Desync %.0f, avg %.0f",
                     streamId, avatarId, static_cast<unsigned int>(ping), static_cast<unsigned int>(averagePing),
                     desync, averageDesyncValue);
}

} // namespace Common
} // namespace NFW
