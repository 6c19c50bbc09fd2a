#pragma once

#include <cstdint>

#include "arbor/src/client/ActionHandler.h"

namespace Strida {

class Network;

// Turns the match events of a race into calls of GameEngine.Network. The
// entry counter numbers the entries this handler has seen, from 1.
class ActionHandler : public Arbor::Client::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart) override;
    void HandlePlayerEntry(std::uint32_t avatarId) override;
    // Input (3), endurance (4) and move (5) actions; a body that does not
    // decode throws the serializer's exception to the message dispatch.
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                            std::uint32_t streamId) override;
    // Only noted: the avatar has finished.
    void HandleGameResult(const NET::Data& body, std::uint32_t streamId) override;
    // A body that does not decode is logged and reaches no script.
    void HandleStartLoadGame(const NET::Data& body) override;

    std::uint32_t GetEntryCount() const { return entryCount; }

private:
    Network& network;
    std::uint32_t entryCount = 0;
};

} // namespace Strida
