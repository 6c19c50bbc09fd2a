#pragma once

#include <string>

#include "arbor/src/client/Initializer.h"

namespace Sledra {

// The bobsleigh module's initializer: the client's, with the race engine.
class Initializer : public Arbor::Client::Initializer
{
public:
    Initializer();
    ~Initializer() override;

    // Null when the engine cannot be made; new dolls load their slots' models
    // from then on either way.
    GAF::GameEngine* CreateGameEngine() override;
    std::string GetGameName() const override { return "Sledra"; }
};

} // namespace Sledra
