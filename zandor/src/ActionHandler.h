#pragma once

#include <string>

#include "client/ActionHandler.h"

namespace Zandor {

class Network;

// The ball game's handling of the match host's messages.
class ActionHandler : public Arbor::Client::ActionHandler
{
public:
    explicit ActionHandler(Network& network);
    ~ActionHandler() override;

    void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart) override;
    void HandlePlayerEntry(std::uint32_t avatarId) override;
    // Referee events (8) and avatar events (9); a body that does not decode
    // throws to the match client's handler, which logs it.
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                            std::uint32_t streamId) override;
    void HandleGameResult(const NET::Data& body, std::uint32_t streamId) override;
    void HandleGameFinished() override;
    // The client's own start-load handling only while no "Referee_LUA" agent
    // is registered; then the sport's start-load handler, whose failures end
    // in an "Exception [" line.
    void HandleStartLoadGame(const NET::Data& body) override;

    Network& GetNetwork() const { return network; }

    // The payload as text, a byte outside printable ASCII as \xNN, at most
    // 256 bytes.
    static std::string PrintablePayload(const NET::Data& body);

private:
    Network& network;
};

} // namespace Zandor
