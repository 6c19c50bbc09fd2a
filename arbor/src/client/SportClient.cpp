#include "client/SportClient.h"

namespace Arbor {
namespace Client {

SportClient::SportClient() = default;
SportClient::~SportClient() = default;

} // namespace Client
} // namespace Arbor
