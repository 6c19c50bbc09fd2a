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

    virtual void HandlePlayerEntry(std::uint32_t avatarId);
    virtual void HandleGameResult(const NET::Data& body, std::uint32_t avatarId);
    virtual void HandleStartLoadGame(const NET::Data& body);
    virtual void HandleIngameStatus(const NET::Data& body);
    // The body is what follows the action type byte.
    virtual void HandlePlayerAction(Common::ActionBase::Type type, const NET::Data& body, std::uint32_t avatarId);
};

} // namespace Client
} // namespace NFW
