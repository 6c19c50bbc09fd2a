#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "library/dev/src/net/Timer.h"
#include "library/dev/src/nfw/KeepAliveMessages.h"

class SYS_Option;

namespace NET {
class NetworkInterface;
class Synchronizer;
} // namespace NET

namespace NFW {
namespace Common {

// Receiver of the lag manager's verdicts.
class LagActionHandler
{
public:
    virtual ~LagActionHandler();

    virtual void OnMaxLagThresholdReached(double averageLag);
    virtual void OnLowLagThresholdReached(double averageLag);
    virtual void OnTooMuchLag(unsigned int streamId, unsigned short averageLag, double averageDesync) = 0;
    virtual void OnTooMuchMedianLag(unsigned int streamId, unsigned short medianLag, double averageDesync);
    virtual void OnTooMuchDesync(unsigned int streamId, unsigned short averageLag, double averageDesync) = 0;
    virtual void OnKeepAliveTimeOut(unsigned int streamId) = 0;
    virtual std::uint32_t GetIdleTime();
    virtual void OnStreamNotice(unsigned int streamId);
};

// The lag samples of one stream, oldest first.
class LagInfo
{
public:
    virtual ~LagInfo();

    // The rounded mean; 0 for no samples.
    unsigned short ComputeAverageLagWithLagList() const;
    unsigned short GetMedianLag() const;
    // The cached average, or the computed one while the cache holds -1.
    double GetAverageLag() const;

    std::list<unsigned short> samples;
    double averageLag = -1.0;
};

// Watches the keep-alives of the streams it is told to: re-arms a time-out
// per stream, keeps a window of lag and desync samples and reports what
// crosses the configured limits. The avatar of a stream and the lag sample a
// keep-alive carries are the deriving side's.
class LagManager : public NET::Timer
{
public:
    // Past this many samples a stream's lists drop their oldest one even
    // when no window is configured, so a long match cannot grow them forever.
    static const std::size_t kMaxSamplesKept = 65536;

    LagManager();
    ~LagManager() override;
    LagManager(const LagManager&) = delete;
    LagManager& operator=(const LagManager&) = delete;

    void HandleScheduledEvent(std::uint32_t timerId) override;

    virtual void Initialize(SYS_Option& options, NET::Synchronizer* synchronizer, NET::NetworkInterface& networkInterface);
    virtual void StopForStreamId(unsigned int streamId);
    virtual void HandleKeepAliveMessage(unsigned int streamId, const KeepAliveMessage& message);
    virtual void HandleStopKeepAliveMessage(unsigned int streamId, const StopKeepAliveMessage& message);
    virtual void StopAllTimers();
    virtual bool ActivateForNewStreamId(unsigned int streamId, bool keepIfKnown);
    virtual unsigned int GetAvatarIdForStreamId(unsigned int streamId) = 0;
    virtual unsigned short GetLagEstimation(unsigned int streamId, const KeepAliveMessage& message) = 0;

    void SetLagActionHandler(LagActionHandler* handler) { lagActionHandler = handler; }
    LagActionHandler* GetLagActionHandler() const { return lagActionHandler; }
    bool IsActive(unsigned int streamId) const;
    double GetAverageLag(unsigned int streamId) const;
    unsigned short GetLastLag(unsigned int streamId) const;
    double GetAverageDesync(unsigned int streamId) const;
    std::uint64_t GetLowLagRange() const { return lowLagLimit; }
    std::uint64_t GetHighLagRange() const { return highLagLimit; }
    void UnregisterMessageHandlers(NET::NetworkInterface& networkInterface);

    std::uint64_t GetKeepAliveTimeOut() const { return keepAliveTimeOut; }
    std::uint64_t GetSamplesRequired() const { return samplesRequired; }
    std::uint64_t GetMaxAuthorizedPing() const { return maxAuthorizedPing; }
    std::uint64_t GetMaxAuthorizedDesynchro() const { return maxAuthorizedDesynchro; }
    bool IsTooMuchLag() const { return tooMuchLag; }
    std::size_t CountKeepAliveTimers() const { return keepAliveTimers.size(); }

protected:
    // A configured unsigned 32-bit value that is there and not 0.
    static bool ReadNonZero(SYS_Option& options, const char* key, std::uint64_t& value);
    void RearmKeepAliveTimer(unsigned int streamId);
    // The synchronised time when the engine runs, else the process clock.
    std::uint64_t GetNow() const;
    // The callbacks need a handler: without one the call is skipped with one WARN.
    LagActionHandler* HandlerFor(const char* what);

    NET::Synchronizer* synchronizer = nullptr;
    // Made again on the interface's reactor by Initialize.
    std::unique_ptr<NET::TimerHandler> timerHandler;
    std::uint64_t keepAliveTimeOut = 0;
    LagActionHandler* lagActionHandler = nullptr;
    std::map<unsigned int, LagInfo> lagInfos;
    KeepAliveMessageHandler* keepAliveHandler = nullptr;
    StopKeepAliveMessageHandler* stopKeepAliveHandler = nullptr;
    std::map<unsigned int, std::uint32_t> keepAliveTimers;
    std::map<unsigned int, std::list<double>> desyncSamples;
    std::map<unsigned int, double> averageDesync;
    std::map<unsigned int, bool> activeStreams;
    bool tooMuchLag = false;
    std::uint64_t lowLagLimit = 150;
    std::uint64_t highLagLimit = 200;
    std::uint64_t samplesRequired = 0;
    std::uint64_t maxAuthorizedPing = 0;
    std::uint64_t maxAuthorizedDesynchro = 0;
    std::uint32_t minLagToLog = 0;

private:
    void ComputeNewDesyncValue(unsigned int streamId, const KeepAliveMessage& message);
    void EvaluateLag(unsigned int streamId);
    void LogLagAndDesyncForStreamId(unsigned int streamId, unsigned short ping, unsigned short averagePing,
                                    double desync, double averageDesyncValue);
    template <class List>
    void BoundUnwindowed(List& samples);

    bool warnedNoHandler = false;
    bool warnedUnbounded = false;
};

} // namespace Common
} // namespace NFW
