#include "nfw/ActionHandler.h"

#include "nfw/NFWLog.h"

namespace NFW {
namespace Client {

ActionHandler::~ActionHandler() = default;

void ActionHandler::HandleActionMessage(const NET::Data& body, std::uint32_t avatarId)
{
    if (body.GetSize() == 0) {
        SYS_LOG_WARN(GetLogger(), "ActionHandler", "Action message without action type from avatar %u, dropped", avatarId);
        return;
    }
    const NET::Data rest(body.GetSize() - 1, body.GetBytes() + 1);
    HandlePlayerAction(static_cast<Common::ActionBase::Type>(body.GetBytes()[0]), rest, avatarId);
}

void ActionHandler::HandlePlayerEntry(std::uint32_t)
{
}

void ActionHandler::HandleGameResult(const NET::Data&, std::uint32_t)
{
}

void ActionHandler::HandleStartLoadGame(const NET::Data&)
{
}

void ActionHandler::HandleIngameStatus(const NET::Data&)
{
}

void ActionHandler::HandlePlayerAction(Common::ActionBase::Type, const NET::Data&, std::uint32_t)
{
}

} // namespace Client
} // namespace NFW
