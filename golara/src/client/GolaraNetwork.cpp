#include "client/GolaraNetwork.h"

namespace Golara {

Network::Network()
    : Zandor::Network("Soccer")
{
}

Network::~Network() = default;

} // namespace Golara
