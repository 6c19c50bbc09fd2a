#pragma once

#include <exception>
#include <string>

#include "arbor/src/client/ActionHandler.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/sys/Log.h"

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

protected:
    // A sport's in-game status: the body copied into a buffer of its own (its
    // alignment counts from its first byte), decoded into a fresh record and
    // handed to `deliver`. A failure while decoding or delivering logs
    // "Exception [<text>]" on the sport's logger; the record is dropped and
    // nothing more runs.
    template <class Status, class Deliver>
    static void DecodeIngameStatus(const NET::Data& body, const SYS::LoggerPtr& logger, Deliver&& deliver)
    {
        try {
            const NET::Data own = body.DeepCopy();
            Status status;
            NET::Serializer::FromData(own, status);
            deliver(status);
        } catch (const std::exception& exception) {
            SYS_LOG_ERROR(logger, "ActionHandler::HandleIngameStatus", "Exception [%s]", exception.what());
        }
    }

private:
    Network& network;
};

} // namespace Zandor
