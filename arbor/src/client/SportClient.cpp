#include "client/SportClient.h"

namespace Arbor {
namespace Client {

SportClient::SportClient() = default;
SportClient::~SportClient() = default;

bool SportClient::HasHeaderExtension()
{
    return false;
}

std::string SportClient::GetHeaderExtension()
{
    return std::string(3, '\0');
}

void SportClient::InitializeConnection()
{
}

} // namespace Client
} // namespace Arbor
