#pragma once

#include <string>

#include "arbor/src/client/Initializer.h"

namespace Racqel {

// The tennis module's initializer: the client's, with the tennis engine and
// the physics loop's time modifier that the level component steps.
class Initializer : public Arbor::Client::Initializer
{
public:
    Initializer();
    ~Initializer() override;

    GAF::GameEngine* CreateGameEngine() override;
    std::string GetGameName() const override { return "Racqel"; }
    GAF::AbstractTimeModifier* CreateLoopTimeModifier() override;
};

} // namespace Racqel
