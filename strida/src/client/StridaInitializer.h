#pragma once

#include <string>

#include "arbor/src/client/Initializer.h"

namespace Strida {

// The athletics module's initializer: the client's, with the race engine.
class Initializer : public Arbor::Client::Initializer
{
public:
    Initializer();
    ~Initializer() override;

    // Null when the engine cannot be made.
    GAF::GameEngine* CreateGameEngine() override;
    std::string GetGameName() const override { return "Strida"; }
};

} // namespace Strida
