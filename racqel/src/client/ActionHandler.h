#pragma once

#include <cstdint>

#include "arbor/src/client/ActionHandler.h"

namespace Racqel {

class Network;

// Decodes the tennis bodies of the match server's messages and hands them to
// the network object. A body that does not decode, or an event that cannot be
// made, is logged ("Exception [...]") and reaches no script.
class ActionHandler : public Arbor::Client::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    // "Racqel".StartGame; a script error goes up to the caller.
    void HandleGameStart(std::uint32_t avatarId, std::uint64_t date) override;
    void HandlePlayerEntry(std::uint32_t avatarId) override;
    void HandleGameResult(const NET::Data& body, std::uint32_t streamId) override;
    // The client's start, then only a server with the client's event
    // dictionary gives the match its rules and reaches "OnStartLoading".
    void HandleStartLoadGame(const NET::Data& body) override;
    void HandleIngameStatus(const NET::Data& body) override;
    // Server events (6) go to "HandleRefereeEvent", avatar events (7) to
    // "HandleAvatarEvent"; the stream id is not read.
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                            std::uint32_t streamId) override;

private:
    Network& network;
};

} // namespace Racqel
