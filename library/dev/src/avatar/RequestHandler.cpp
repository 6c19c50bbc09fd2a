/*
 * Gives the listener's optional callbacks empty bodies, so a derived class overrides only the
 * answers it wants; the pure virtual ones must still be implemented there.
 */
#include "library/dev/src/avatar/RequestHandler.h"

namespace Avatar {

RequestHandler::~RequestHandler() = default;

void RequestHandler::ReplyActivity(unsigned int, unsigned int, int) {}

// The message types are only forward-declared here, which is enough for bodies that never read
// their arguments.
void RequestHandler::ReplyAvatarList(const MESSAGE::AvatarIdListMessage&) {}

void RequestHandler::ReplyActivitiesStatistics(unsigned int, const MESSAGE::ActivitiesStatisticsMessage&) {}

void RequestHandler::ReplyCreateAvatar(unsigned int, unsigned int, unsigned int) {}

void RequestHandler::ReplyBlocked(unsigned int, const std::vector<unsigned int>&) {}

void RequestHandler::ReplyFriend(unsigned int, const std::vector<unsigned int>&) {}

void RequestHandler::ReplyChangeLook(unsigned int) {}

void RequestHandler::ReplySetCharacteristics(unsigned int) {}

void RequestHandler::ReplyAvatarUpdated(const MESSAGE::AvatarCharacteristicsMessage&) {}

void RequestHandler::BlockReply(unsigned int, const MESSAGE::BlockReply&) {}

void RequestHandler::UnblockReply(unsigned int, const MESSAGE::UnblockReply&) {}

} // namespace Avatar
