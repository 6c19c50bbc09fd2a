#pragma once

#include <cstdint>

namespace Arbor {
namespace Client {

class SportClient;

// Turns the server's time-trial messages into the callbacks "OnTrialStart"
// and "OnTrialOver" of GameEngine.Network. The stream id tells injected
// messages (0) from network ones; only a replaying variant uses it.
class TimeTrialActionHandler
{
public:
    explicit TimeTrialActionHandler(SportClient* client);
    virtual ~TimeTrialActionHandler();

    // {avatarId, startDateInMs}; the date is exact up to 2^53.
    virtual void OnTrialStart(std::uint32_t avatarId, std::uint64_t startDateInMs, std::uint32_t streamId);
    virtual void OnTrialOver(std::uint32_t avatarId, std::uint32_t streamId);

    SportClient* GetClient() const { return client; }

private:
    SportClient* client;
};

} // namespace Client
} // namespace Arbor
