/*
 * Gives the quest and pool answers empty bodies, so a handler without use for one of them drops it
 * silently and needs no override. The destructor is defined here too, out of line, for the whole
 * hierarchy below.
 */
#include "library/dev/src/npc/client/RequestHandler.h"

namespace npc {
namespace client {

RequestHandler::~RequestHandler() = default;

void RequestHandler::HandleQuest(unsigned int, unsigned int)
{
}

void RequestHandler::HandleQuestByPool(unsigned int, const std::map<std::int32_t, std::int32_t>&)
{
}

void RequestHandler::HandleComboQuests(unsigned int, const common::ComboQuestStates&)
{
}

void RequestHandler::HandlePoolPrerequisites(unsigned int, bool)
{
}

void RequestHandler::HandlePoolsPrerequisites(unsigned int, const std::map<std::int32_t, bool>&)
{
}

void RequestHandler::HandlePoolAvailable(unsigned int, bool)
{
}

void RequestHandler::HandlePrerequisitesCompleted(unsigned int, const std::map<std::int32_t, bool>&)
{
}

} // namespace client
} // namespace npc
