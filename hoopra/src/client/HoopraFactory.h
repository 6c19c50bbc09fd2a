#pragma once

#include "src/Factory.h"

namespace Hoopra {

// The basketball engine's factory.
class Factory : public Zandor::Factory
{
};

} // namespace Hoopra
