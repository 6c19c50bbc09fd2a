/*
 * Paces the lag probes on the main connection and configures its bandwidth logging.
 * EstimateLagIfDue is written to be called repeatedly and lets a probe through once the current
 * interval has passed, measured on a clock that ResetLagClock starts afresh.
 */
#include <ace/Guard_T.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Option.h"

namespace OnlineFramework {

namespace {

// Process-wide: the probe rhythm survives module switches with the hub.
struct LagClock
{
    bool started = false;
    std::uint64_t lastProbeTime = 0;
};

LagClock& GetLagClock()
{
    static LagClock clock;
    return clock;
}

} // namespace

void OnlineClient::ResetLagClock()
{
    // This clears the started flag too, so the next EstimateLagIfDue takes its own time as the
    // starting point.
    GetLagClock() = LagClock();
}

void OnlineClient::EstimateLagIfDue()
{
    LagClock& clock = GetLagClock();
    const std::uint64_t now = NET::GetTime();
    if (!clock.started) {
        clock.started = true;
        clock.lastProbeTime = now;
    }
    const std::uint32_t elapsed = static_cast<std::uint32_t>(now - clock.lastProbeTime);
    // More than the interval must have passed: with 5000, an elapsed 5000 returns and 5001 goes
    // on.
    if (static_cast<std::int64_t>(elapsed) <= static_cast<std::int64_t>(currentLagInterval))
        return;
    const std::string& serviceCode = zoneClient.GetServiceCode();
    if (loggedIn && !serviceCode.empty())
        mainConnection.SendLagProbe(connectionId, serviceCode);
    // Moves forward even if no probe was sent, so a client that is not logged in waits a full
    // interval before the next try.
    clock.lastProbeTime = now;
}

double OnlineClient::GetLag() const
{
    return mainConnection.GetLag(connectionId);
}

// The keys only from [NetworkBandwidth]: without it, the defaults.
void OnlineClient::ReadNetworkBandwidthOptions()
{
    GAF::GameInitializer* const initializer = GetConfiguration();
    SYS_Option* const options = initializer ? &initializer->GetOptions() : nullptr;
    // The Get calls below name no section and depend on this selection. A true result also implies
    // that options is not null.
    const bool hasSection = options && options->SetSection("NetworkBandwidth");
    if (hasSection && !options->GetBool("LogBandwith", true))
        return;
    using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;
    {
        Guard guard(mainConnection.GetLock());
        mainConnection.SetAverageLogging(true);
    }
    const std::int32_t window =
        hasSection ? ReadNonNegative(*options, "NetworkBandwidth", "WindowHistorySizeInMs", 10000) : 10000;
    const std::int32_t period = hasSection ? options->Get("BandwidthLogPeriodicityInMs", std::int32_t(10000)) : 10000;
    // The default of 10000 bits becomes 10000 / 8 = 1250 bytes below.
    const std::int32_t warningBits =
        hasSection ? options->Get("MessageSizeWarningLevelInBits", std::int32_t(10000)) : 10000;
    {
        Guard guard(mainConnection.GetLock());
        mainConnection.SetBandwidthLogPeriod(static_cast<std::uint32_t>(period));
    }
    mainConnection.SetBandwidthWindow(static_cast<std::uint64_t>(static_cast<std::int64_t>(window)));
    {
        Guard guard(mainConnection.GetLock());
        // The network layer counts the level in bytes.
        mainConnection.SetLargeMessageThreshold(static_cast<std::uint32_t>(warningBits) / 8);
    }
}

} // namespace OnlineFramework
