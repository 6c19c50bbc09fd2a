#include "nfw/ActionHandler.h"

namespace NFW {
namespace Client {

ActionHandler::~ActionHandler() = default;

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
