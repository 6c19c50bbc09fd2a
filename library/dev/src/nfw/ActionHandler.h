#pragma once

#include <cstdint>

#include "net/Data.h"
#include "nfw/MatchRecords.h"

namespace NFW {
namespace Client {

// What the match client hands a sport as it processes the match server's
// messages; every operation does nothing unless the sport replaces it.
class ActionHandler
{
public:
    virtual ~ActionHandler();

    // An Action message: its first byte is the action type, the rest goes to
    // HandlePlayerAction in a buffer of its own, as the body decoder aligns
    // by address. An empty body is dropped with a warning.
    void HandleActionMessage(const NET::Data& body, std::uint32_t avatarId);

    virtual void HandlePlayerEntry(std::uint32_t avatarId);
    virtual void HandleGameResult(const NET::Data& body, std::uint32_t avatarId);
    virtual void HandleStartLoadGame(const NET::Data& body);
    virtual void HandleIngameStatus(const NET::Data& body);
    // The body is what follows the action type byte.
    virtual void HandlePlayerAction(Common::ActionBase::Type type, const NET::Data& body, std::uint32_t avatarId);
};

} // namespace Client
} // namespace NFW
