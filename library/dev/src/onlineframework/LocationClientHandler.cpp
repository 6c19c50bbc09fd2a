#include "onlineframework/LocationClientHandler.h"

namespace OnlineFramework {

void LocationClientHandler::RequestError(unsigned int, unsigned int)
{
}

void LocationClientHandler::RequestTimeout(unsigned int)
{
}

void LocationClientHandler::HandleLocationGetResponse(unsigned int, std::uint16_t, std::uint64_t)
{
}

void LocationClientHandler::HandleInstanceServiceIdResponse(const std::string&)
{
}

void LocationClientHandler::HandleAvatarPositionResponse(const SPM::V3d&, const SPM::V3d&)
{
}

} // namespace OnlineFramework
