#include "client/HoopraNetwork.h"

namespace Hoopra {

Network::Network()
    : Zandor::Network("Basket")
{
}

Network::~Network() = default;

} // namespace Hoopra
