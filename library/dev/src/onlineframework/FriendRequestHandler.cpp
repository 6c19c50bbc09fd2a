#include "onlineframework/FriendRequestHandler.h"

namespace OnlineFramework {

void FriendRequestHandler::HandleReply(unsigned int, unsigned int)
{
}

void FriendRequestHandler::HandleFriendList(unsigned int, const std::vector<std::uint32_t>&)
{
}

} // namespace OnlineFramework
