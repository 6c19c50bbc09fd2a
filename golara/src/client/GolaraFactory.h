#pragma once

#include "src/Factory.h"

namespace Golara {

// The soccer engine's factory.
class Factory : public Zandor::Factory
{
};

} // namespace Golara
