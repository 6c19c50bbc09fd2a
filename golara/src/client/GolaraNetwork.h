#pragma once

#include "src/Network.h"

namespace Golara {

// The soccer match's network client ("Soccer").
class Network : public Zandor::Network
{
public:
    Network();
    ~Network() override;
};

} // namespace Golara
