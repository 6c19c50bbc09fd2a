#pragma once

#include "src/Network.h"

namespace Hoopra {

// The basketball match's network client ("Basket").
class Network : public Zandor::Network
{
public:
    Network();
    ~Network() override;
};

} // namespace Hoopra
