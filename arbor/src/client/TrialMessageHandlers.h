#pragma once

#include <cstdint>

#include "library/dev/src/nfw/MatchHandlers.h"

namespace Arbor {
namespace Client {

class TimeTrialClient;

// Base of the two queued time-trial handlers, a match handler of the sport
// client: a body that does not decode, or a failure further on, is logged
// "Exception [...]" and the message dropped, so the next one is still
// handled.
class TrialMessageHandler : public NFW::Client::MatchMessageHandler
{
public:
    TrialMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, TimeTrialClient* timeTrial);

    TimeTrialClient* GetTimeTrialClient() const { return timeTrial; }

protected:
    TimeTrialClient* timeTrial;
};

// 24: the action handler's OnTrialStart.
class StartTrialMessageHandler : public TrialMessageHandler
{
public:
    StartTrialMessageHandler(NET::NetworkInterface* owner, TimeTrialClient* timeTrial);

protected:
    void Process(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 25: the action handler's OnTrialOver.
class TrialOverMessageHandler : public TrialMessageHandler
{
public:
    TrialOverMessageHandler(NET::NetworkInterface* owner, TimeTrialClient* timeTrial);

protected:
    void Process(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Arbor
