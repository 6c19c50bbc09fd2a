#pragma once

#include <cstdint>

#include "nfw/ActionHandler.h"

namespace Racqel {

class Network;

// Decodes the tennis bodies of the match server's messages and hands them to
// the network object. A body that does not decode, or an event that cannot be
// made, is logged and reaches no script.
class ActionHandler : public NFW::Client::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    void HandlePlayerEntry(std::uint32_t avatarId) override;
    void HandleGameResult(const NET::Data& body, std::uint32_t avatarId) override;
    // Only a server with the client's event dictionary reaches the scripts.
    void HandleStartLoadGame(const NET::Data& body) override;
    void HandleIngameStatus(const NET::Data& body) override;
    // Server events (6) go to "HandleRefereeEvent", avatar events (7) to
    // "HandleAvatarEvent".
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                            std::uint32_t avatarId) override;

private:
    Network& network;
};

} // namespace Racqel
